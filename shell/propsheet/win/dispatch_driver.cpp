/*
 * Drives COM applications late-bound, through IDispatch alone. DispatchStarter sets up COM for the
 * thread and turns a program identifier into a DispatchObject; that object's invoke turns Values
 * into variants, makes the call and turns the answer back, wrapping a returned object in another
 * DispatchObject. Call initialize before create, on the same thread, and let the objects go before
 * the starter, whose destructor may shut COM down. A failed start gives null, while a failed call
 * throws automation::Failure.
 */
#include "shell/propsheet/win/dispatch_driver.h"

#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <vector>

#include "platform/codepage.h"

namespace propsheet {
namespace {

using automation::Value;

std::wstring wide(const std::string& text) { return platform::to_wide(text, platform::CodePage::utf8); }
std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

// The text of a failed call: the application's own description, else the
// system's text of the code, else the code.
std::string failure_text(HRESULT result, EXCEPINFO& exception) {
  // A server may put off filling in the strings until asked, so this has to run before any of them
  // is read.
  if (exception.pfnDeferredFillIn != nullptr) exception.pfnDeferredFillIn(&exception);
  std::string text;
  if (exception.bstrDescription != nullptr) text = utf8(exception.bstrDescription);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);
  // DISP_E_EXCEPTION says only that the server raised something; its scode, when set, is the code
  // worth looking up.
  if (result == DISP_E_EXCEPTION && exception.scode != 0) result = exception.scode;
  if (text.empty()) {
    wchar_t* system_text = nullptr;
    if (FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&system_text), 0,
                       nullptr) != 0) {
      // FormatMessageW allocated this buffer, so it is copied first and then freed with LocalFree.
      // System texts end in a line break, which the loop below cuts off.
      text = utf8(system_text);
      LocalFree(system_text);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    }
  }
  if (text.empty()) {
    char code[32];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    text = code;
  }
  return text;
}

// A value as a variant; strings are the caller's to clear.
VARIANT variant_of(const Value& value) {
  VARIANT out;
  VariantInit(&out);
  switch (value.kind) {
    case Value::Kind::boolean:
      out.vt = VT_BOOL;
      // VARIANT_TRUE is -1, not 1, so the number is mapped rather than copied.
      out.boolVal = value.number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case Value::Kind::short_int:
      out.vt = VT_I2;
      // Only the low 16 bits survive: 65537 would arrive as 1.
      out.iVal = static_cast<SHORT>(value.number);
      break;
    case Value::Kind::whole:
      out.vt = VT_I4;
      out.lVal = value.number;
      break;
    case Value::Kind::text:
      out.vt = VT_BSTR;
      out.bstrVal = SysAllocString(wide(value.text).c_str());
      break;
    case Value::Kind::omitted:
      out.vt = VT_ERROR;
      out.scode = DISP_E_PARAMNOTFOUND;
      break;
    case Value::Kind::object:
    case Value::Kind::empty:
      break;
  }
  return out;
}

// Owns one reference to the interface: the constructor takes over the caller's without AddRef and
// the destructor releases it. Copying is deleted because two copies would release the same
// reference twice. The pointer must not be null.
class DispatchObject : public automation::Object {
 public:
  explicit DispatchObject(IDispatch* dispatch) : dispatch_(dispatch) {}
  ~DispatchObject() override { dispatch_->Release(); }
  DispatchObject(const DispatchObject&) = delete;
  DispatchObject& operator=(const DispatchObject&) = delete;

  Value invoke(std::int32_t id, automation::Call call, const std::vector<Value>& arguments) override {
    const std::size_t count = arguments.size();
    // The values, and beside them the variants the call sees: in reverse
    // order, a by-reference one pointing at its value.
    std::vector<VARIANT> values(count), passed(count);
    for (std::size_t i = 0; i < count; ++i) {
      values[i] = variant_of(arguments[i]);
      // IDispatch expects arguments last first: of three, arguments[0] lands in passed[2].
      VARIANT& slot = passed[count - 1 - i];
      if (arguments[i].by_reference) {
        VariantInit(&slot);
        slot.vt = VT_VARIANT | VT_BYREF;
        slot.pvarVal = &values[i];
      } else {
        slot = values[i];
      }
    }
    // A property put must name its new value DISPID_PROPERTYPUT. The single name applies to
    // passed[0], so the new value has to be the last of the arguments.
    DISPID put_name = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{passed.data(), nullptr, static_cast<UINT>(count), 0};
    WORD flags = DISPATCH_METHOD;
    if (call == automation::Call::get) flags = DISPATCH_PROPERTYGET;
    if (call == automation::Call::put) {
      flags = DISPATCH_PROPERTYPUT;
      parameters.rgdispidNamedArgs = &put_name;
      parameters.cNamedArgs = 1;
    }
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    UINT argument_error = 0;
    const HRESULT answer = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                                             call == automation::Call::put ? nullptr : &result, &exception,
                                             &argument_error);
    // Only values is cleared. The slots in passed share its strings or point into it, so clearing
    // them as well would free a string twice.
    for (VARIANT& value : values) VariantClear(&value);
    if (FAILED(answer)) {
      VariantClear(&result);
      throw automation::Failure(failure_text(answer, exception));
    }
    Value out;
    if (result.vt == VT_DISPATCH && result.pdispVal != nullptr) {
      out.kind = Value::Kind::object;
      out.object = std::make_shared<DispatchObject>(result.pdispVal);
      // The new DispatchObject needs a reference of its own, because VariantClear below gives up
      // the one held by result.
      result.pdispVal->AddRef();
    } else if (result.vt != VT_EMPTY && VariantChangeType(&result, &result, 0, VT_I4) == S_OK) {
      // Other answers survive only as whole numbers: a true boolean comes back as -1, the text
      // "12" as 12. What cannot be converted leaves out as it was constructed.
      out = Value::integer(result.lVal);
    }
    VariantClear(&result);
    return out;
  }

 private:
  IDispatch* dispatch_;
};

}  // namespace

DispatchStarter::~DispatchStarter() {
  if (uninitialize_) CoUninitialize();
}

bool DispatchStarter::initialize() {
  if (uninitialize_) return true;
  const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // COM is usable here, but this call added nothing to undo, so uninitialize_ stays false.
  if (result == RPC_E_CHANGED_MODE) return true;
  if (FAILED(result)) return false;
  // S_FALSE, for a thread already initialized the same way, also gets here and also needs its
  // CoUninitialize.
  uninitialize_ = true;
  return true;
}

automation::ObjectRef DispatchStarter::create(const std::string& program_id) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(wide(program_id).c_str(), &clsid))) return nullptr;
  IDispatch* dispatch = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&dispatch))) ||
      dispatch == nullptr)
    return nullptr;
  // The reference from CoCreateInstance passes to the object, so there is no Release here.
  return std::make_shared<DispatchObject>(dispatch);
}

}  // namespace propsheet

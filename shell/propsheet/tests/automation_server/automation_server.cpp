// A COM automation server for the Wine tests, registered under the
// programmatic identifiers "Excel.Application" and "Word.Application": each
// IDispatch::Invoke is turned back into the portable call it carries (its
// variants' types, by-reference and omitted arguments read as COM hands
// them over) and played on the recording application of the native tests,
// so that the transcript through COM can be compared with the one made
// directly. The test reads the transcript and the objects still held
// through this module's exports.
#include <windows.h>
#include <oleauto.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "../recording_automation.h"

namespace {

using propsheet::automation::Call;
using propsheet::automation::Value;

// {6A3D8E41-2B7C-4F0A-9C55-1E2D3F405161} and {...62}: the test's classes.
const CLSID excel_class = {0x6a3d8e41, 0x2b7c, 0x4f0a, {0x9c, 0x55, 0x1e, 0x2d, 0x3f, 0x40, 0x51, 0x61}};
const CLSID word_class = {0x6a3d8e41, 0x2b7c, 0x4f0a, {0x9c, 0x55, 0x1e, 0x2d, 0x3f, 0x40, 0x51, 0x62}};

// Held wherever starter, transcript_text or a recorded object is touched. It is not recursive, so
// nothing called under it may drop the last reference to a Dispatch on the same thread: Release
// would wait for itself.
std::mutex lock;
propsheet_test::RecordingStarter starter;
std::string transcript_text;
// Counts living Dispatch objects, not references: a client's extra AddRef does not change it.
std::atomic<long> module_references{0};
std::atomic<unsigned long> invoke_thread{0};

// With length -1 the converted size includes the terminator, which is popped at the end: "abc"
// gives size 4 and a string of 3. With an explicit length there is no terminator to remove; null
// or a length of 0 gives an empty string.
std::string utf8(const wchar_t* text, int length = -1) {
  if (text == nullptr) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], size, nullptr, nullptr);
  if (length == -1 && !out.empty()) out.pop_back();
  return out;
}

// Converts by the exact size, so no terminator is counted and none is removed; empty text stays
// empty.
std::wstring wide(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(size, L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size);
  return out;
}

// A variant as the portable value it stands for; anything else keeps its
// type number in the text, so that a transcript shows it.
Value value_of(const VARIANT& in) {
  const VARIANT* v = &in;
  bool by_reference = false;
  // One level of reference is followed, and only for a variant pointing at a variant. A BSTR by
  // reference (8 + 0x4000) falls to the default case and reads "VT 16392".
  if (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal != nullptr) {
    by_reference = true;
    v = v->pvarVal;
  }
  Value out;
  switch (v->vt) {
    // VARIANT_TRUE is -1; a VT_BOOL holding 1 is recorded as false.
    case VT_BOOL: out = Value::flag(v->boolVal == VARIANT_TRUE); break;
    case VT_I2:
      // The short flag gives the kind, then the raw number replaces its value, so that an unusual
      // one such as 1 is not folded into true or false.
      out = Value::short_flag(false);
      out.number = v->iVal;
      break;
    case VT_I4: out = Value::integer(v->lVal); break;
    case VT_BSTR: out = Value::string(utf8(v->bstrVal, static_cast<int>(SysStringLen(v->bstrVal)))); break;
    case VT_ERROR:
      // An omitted optional argument travels as VT_ERROR with this code; another error code falls
      // through and is shown as "VT 10".
      if (v->scode == DISP_E_PARAMNOTFOUND) {
        out = Value::missing();
        break;
      }
      [[fallthrough]];
    default:
      out.text = "VT " + std::to_string(v->vt);
  }
  // Set last, because the cases above replace the whole value and would lose it.
  out.by_reference = by_reference;
  return out;
}

// Wraps one object of the recording application for COM. It starts with one reference, which
// belongs to whoever created it, and deletes itself when the count reaches zero.
class Dispatch final : public IDispatch {
 public:
  explicit Dispatch(propsheet::automation::ObjectRef object) : object_(std::move(object)) { ++module_references; }
  ~Dispatch() { --module_references; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    // The lock is taken for the final release only, since destroying object_ may touch recorded
    // state. The guard outlives the deleted object, which works because the mutex is a global and
    // not a member.
    if (left == 0) {
      std::lock_guard<std::mutex> guard(lock);
      delete this;
    }
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // No name is ever resolved: a client has to call Invoke with the numeric identifiers, which are
  // passed on as they come.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                   EXCEPINFO* exception, UINT*) override {
    std::lock_guard<std::mutex> guard(lock);
    invoke_thread = GetCurrentThreadId();
    Call call = Call::method;
    std::vector<Value> arguments;
    // The flags are compared whole. A combined method and get (3) stays a method call and gains a
    // "(flags 3)" argument, so that the transcript differs from the direct one.
    if (flags == DISPATCH_PROPERTYGET) call = Call::get;
    if (flags == DISPATCH_PROPERTYPUT) {
      if (parameters->cNamedArgs != 1 || parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
        arguments.push_back(Value::string("(a put without its named argument)"));
      call = Call::put;
    } else if (flags != DISPATCH_METHOD && flags != DISPATCH_PROPERTYGET) {
      arguments.push_back(Value::string("(flags " + std::to_string(flags) + ")"));
    }
    // COM stores arguments last first: for f(a, b) rgvarg[0] is b. Counting down restores the
    // written order, and puts the new value of a property put at the end.
    for (UINT i = parameters->cArgs; i-- > 0;) arguments.push_back(value_of(parameters->rgvarg[i]));
    try {
      const Value answer = object_->invoke(id, call, arguments);
      if (result != nullptr) {
        // An answer that is neither an object nor a whole number leaves the result VT_EMPTY.
        VariantInit(result);
        if (answer.kind == Value::Kind::object) {
          result->vt = VT_DISPATCH;
          // The new object's initial reference passes to the caller, so there is no AddRef here.
          result->pdispVal = new Dispatch(answer.object);
        } else if (answer.kind == Value::Kind::whole) {
          result->vt = VT_I4;
          result->lVal = answer.number;
        }
      }
      return S_OK;
    } catch (const propsheet::automation::Failure& failure) {
      // A recorded failure becomes a COM error carrying its text. The caller owns the two strings
      // and frees them.
      if (exception != nullptr) {
        *exception = EXCEPINFO{};
        exception->scode = DISP_E_EXCEPTION;
        exception->bstrSource = SysAllocString(L"zarn test automation");
        exception->bstrDescription = SysAllocString(wide(failure.what()).c_str());
      }
      return DISP_E_EXCEPTION;
    }
  }

 private:
  std::atomic<ULONG> references_{1};
  propsheet::automation::ObjectRef object_;
};

// Both factories are static objects, so their reference counts are constants and QueryInterface
// has no need to call AddRef.
class Factory final : public IClassFactory {
 public:
  explicit Factory(const char* program_id) : program_id_(program_id) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    propsheet::automation::ObjectRef root;
    {
      // The lock ends with this block: the Release below may be the last one, and takes the same
      // lock.
      std::lock_guard<std::mutex> guard(lock);
      root = starter.create(program_id_);
    }
    if (!root) return E_FAIL;
    Dispatch* dispatch = new Dispatch(root);
    const HRESULT result = dispatch->QueryInterface(iid, out);
    // Drops the creation reference. If QueryInterface succeeded the client's own remains; if it
    // failed, this deletes the object.
    dispatch->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  const char* program_id_;
};

Factory excel_factory("Excel.Application");
Factory word_factory("Word.Application");

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (clsid == excel_class) return excel_factory.QueryInterface(iid, out);
  if (clsid == word_class) return word_factory.QueryInterface(iid, out);
  *out = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

// The module never agrees to be unloaded, so the static factories and the transcript outlive the
// clients, and LockServer has nothing to count.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }

// A new recording: the nth call from now fails (0: none).
extern "C" __declspec(dllexport) void AutomationReset(int fail_call) {
  std::lock_guard<std::mutex> guard(lock);
  // A new recording is put in place instead of emptying the old one, so anyone still sharing the
  // old one keeps it unchanged.
  starter.recording = std::make_shared<propsheet_test::Recording>();
  starter.recording->fail_call = fail_call;
}

// The transcript so far, one call a line; valid until the next call here.
extern "C" __declspec(dllexport) const char* AutomationTranscript() {
  std::lock_guard<std::mutex> guard(lock);
  transcript_text.clear();
  for (const std::string& line : starter.recording->transcript) transcript_text += line + "\n";
  return transcript_text.c_str();
}

// The objects the clients still hold.
extern "C" __declspec(dllexport) long AutomationLiveObjects() { return module_references.load(); }

// The thread the last Invoke ran on.
extern "C" __declspec(dllexport) unsigned long AutomationInvokeThread() { return invoke_thread.load(); }

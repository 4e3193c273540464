/*
 * Serves Explorer's context menu for a file selection. Initialize copies the selected paths into
 * the object, QueryContextMenu inserts the planned items, and InvokeCommand turns the chosen
 * item's offset into a Command and runs it over those paths. The encryption support found while
 * the menu is built and the single ".p7s" flag pass through the module state, so Initialize has to
 * come before the menu, and the menu before its help texts.
 */
#include "shell/contextmenu/win/shell_ext.h"

#include <shellapi.h>

#include "shell/com/object_count.h"
#include "shell/contextmenu/encryption_support.h"
#include "shell/contextmenu/menu_plan.h"
#include "shell/contextmenu/win/module_state.h"
#include "shell/contextmenu/win/resource.h"
#include "winui/module.h"

namespace contextmenu {

// DllGetClassObject, registration and unregistration all use this id. Changing it leaves earlier
// registrations naming a class that the module no longer serves.
const CLSID extension_clsid = {0xC14F7681, 0x33D8, 0x11D3, {0xA0, 0x9B, 0x00, 0x50, 0x04, 0x02, 0xF3, 0x0B}};

namespace {

// The paths of a CF_HDROP, each whole; a path that cannot be fetched stays
// empty.
std::vector<std::wstring> dropped_paths(HDROP drop) {
  // The index 0xFFFFFFFF asks for the number of files instead of a path.
  std::vector<std::wstring> paths(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
  for (UINT i = 0; i < paths.size(); ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    if (length == 0) continue;
    std::wstring path(length + 1, L'\0');
    // The length excludes the terminator, so the buffer has one more character and the result is
    // cut to what was copied. For "C:\\a.txt", written with one backslash on disk, the length is
    // 8, the buffer 9 and the final string 8.
    path.resize(DragQueryFileW(drop, i, &path[0], length + 1));
    paths[i] = path;
  }
  return paths;
}

}  // namespace

ShellExt::ShellExt() {
  shellcom::object_created();
  bitmap_ = LoadBitmapW(winui::current_module(), MAKEINTRESOURCEW(IDB_MENU_BITMAP));
}

ShellExt::~ShellExt() {
  if (data_ != nullptr) data_->Release();
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  shellcom::object_destroyed();
}

// COM needs the same pointer for each IUnknown request on an object, so that interface is always
// answered through the IShellExtInit base. The casts matter because the two bases have separate
// vtables. The count starts at 0, and a successful query adds the caller's reference.
STDMETHODIMP ShellExt::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(riid, IID_IShellExtInit) || IsEqualIID(riid, IID_IUnknown))
    *out = static_cast<IShellExtInit*>(this);
  else if (IsEqualIID(riid, IID_IContextMenu))
    *out = static_cast<IContextMenu*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) ShellExt::AddRef() { return static_cast<ULONG>(++references_); }

STDMETHODIMP_(ULONG) ShellExt::Release() {
  const long left = --references_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP ShellExt::Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY) {
  if (data_ != nullptr) data_->Release();
  // Cleared at once, so that a return just below cannot leave the destructor a pointer already
  // released.
  data_ = nullptr;
  if (data == nullptr) return E_FAIL;
  data_ = data;
  data_->AddRef();
  paths_.clear();
  module_state().single_p7s = false;
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  if (FAILED(data_->GetData(&format, &medium))) return E_FAIL;
  HDROP drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
  if (drop != nullptr) {
    paths_ = dropped_paths(drop);
    GlobalUnlock(medium.hGlobal);
  }
  module_state().single_p7s = single_p7s(paths_);
  // The paths are copied strings by now, so the medium can be freed. If the lock failed, the
  // selection stays empty and the call still succeeds.
  ReleaseStgMedium(&medium);
  return S_OK;
}

STDMETHODIMP ShellExt::QueryContextMenu(HMENU menu, UINT index, UINT first, UINT, UINT flags) {
  if (!builds_menu(flags)) return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
  ModuleState& module = module_state();
  // Asked anew for each menu and kept, because GetCommandString and the run started by
  // InvokeCommand read the stored value later.
  module.encryption_support = IsEncryptionSupported();
  const MenuPlan plan = plan_menu(flags, module.encryption_support, module.single_p7s);
  if (!plan.popup) {
    if (menu == nullptr) return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
    // The lone item takes `first` itself, so Explorer hands it back to InvokeCommand as 0.
    InsertMenuW(menu, index, MF_BYPOSITION | MF_STRING, first, winui::wide(plan.items[0].text).c_str());
    SetMenuItemBitmaps(menu, index, MF_BYPOSITION, bitmap_, bitmap_);
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, plan.count());
  }
  HMENU popup = CreatePopupMenu();
  if (popup == nullptr) return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
  UINT position = 0;
  for (const MenuItem& item : plan.items) {
    // Explorer subtracts `first` again when an item is chosen. With `first` at 100, an offset of 2
    // gives the id 102 and reaches InvokeCommand as 2, which is cast to Command; offsets and
    // Command values must therefore agree.
    InsertMenuW(popup, position, MF_BYPOSITION | MF_STRING, first + item.offset, winui::wide(item.text).c_str());
    if (item.bitmap) SetMenuItemBitmaps(popup, position, MF_BYPOSITION, bitmap_, bitmap_);
    ++position;
  }
  // Once attached, the popup is destroyed along with the menu that holds it, so its handle is not
  // kept.
  InsertMenuW(menu, index, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup),
              winui::wide(popup_text).c_str());
  return MAKE_HRESULT(SEVERITY_SUCCESS, 0, plan.count());
}

STDMETHODIMP ShellExt::GetCommandString(UINT_PTR id, UINT type, UINT*, CHAR* buffer, UINT size) {
  const char* text = command_string(static_cast<unsigned>(id), type, module_state().encryption_support);
  if (text == nullptr) return S_OK;
  // The buffer is declared as CHAR for both forms; with GCS_UNICODE set it holds wide characters,
  // hence the cast.
  if (type & GCS_UNICODE)
    copy_command_string(text, reinterpret_cast<wchar_t*>(buffer), size);
  else
    copy_command_string(text, buffer, size);
  return S_OK;
}

STDMETHODIMP ShellExt::InvokeCommand(CMINVOKECOMMANDINFO* info) {
  // A non-zero high word means that lpVerb points to a verb string; just numeric offsets are
  // accepted here.
  if (info == nullptr || HIWORD(reinterpret_cast<UINT_PTR>(info->lpVerb)) != 0) return E_INVALIDARG;
  const UINT number = LOWORD(reinterpret_cast<UINT_PTR>(info->lpVerb));
  if (number > 3) return E_INVALIDARG;
  switch (run_extension_command(static_cast<Command>(number), paths_, info->hwnd)) {
    case RunResult::done: return S_OK;
    case RunResult::refused: return E_FAIL;
    case RunResult::invalid_argument: break;
  }
  return E_INVALIDARG;
}

}  // namespace contextmenu

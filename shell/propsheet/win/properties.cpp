/*
 * Implements the COM object behind the extra page in Explorer's Properties dialog. Explorer first
 * calls Initialize, which keeps the path of the single selected file, then AddPages, which
 * prepares the settings and hands over a SignaturePage if the file is signed. The page lives on
 * its own after that and does not refer back to this object.
 */
#include "shell/propsheet/win/properties.h"

#include <shellapi.h>

#include "platform/message_box.h"
#include "shell/com/object_count.h"
#include "shell/propsheet/page_start.h"
#include "shell/propsheet/win/signature_page.h"
#include "winui/module.h"

namespace propsheet {

// Registration writes this identifier and DllGetClassObject compares against it, so changing it
// cuts off existing registrations.
const CLSID properties_clsid = {0x383E87E3, 0x8751, 0x4F2F, {0xBC, 0x7D, 0x74, 0xA2, 0xE2, 0xC9, 0xCB, 0x56}};

namespace {

// The one dropped file's whole path; empty unless exactly one is there.
std::wstring single_path(HDROP drop) {
  if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) != 1) return {};
  const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
  if (length == 0) return {};
  // The length leaves out the terminating null: C:\a.doc gives 8, needs a buffer of 9 and is cut
  // back to 8.
  std::wstring path(length + 1, L'\0');
  path.resize(DragQueryFileW(drop, 0, &path[0], length + 1));
  return path;
}

}  // namespace

Properties::Properties() { shellcom::object_created(); }
Properties::~Properties() { shellcom::object_destroyed(); }

STDMETHODIMP Properties::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Both bases derive from IUnknown, so one of them is picked for it: COM requires the same
  // IUnknown pointer on every query.
  if (IsEqualIID(riid, IID_IShellExtInit) || IsEqualIID(riid, IID_IUnknown))
    *out = static_cast<IShellExtInit*>(this);
  else if (IsEqualIID(riid, IID_IShellPropSheetExt))
    *out = static_cast<IShellPropSheetExt*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

// The count starts at zero, so whoever creates the object must take a reference before releasing
// one.
STDMETHODIMP_(ULONG) Properties::AddRef() { return static_cast<ULONG>(++references_); }

STDMETHODIMP_(ULONG) Properties::Release() {
  // Copied because references_ is gone after delete this.
  const long left = --references_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP Properties::Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY) {
  // Cleared first, so that after a failed Initialize AddPages refuses instead of showing an
  // earlier file.
  path_.clear();
  if (data == nullptr) return E_FAIL;
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  if (FAILED(data->GetData(&format, &medium))) return E_FAIL;
  std::wstring path;
  if (HDROP drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
    path = single_path(drop);
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  if (path.empty()) return E_FAIL;
  path_ = winui::utf8(path);
  return S_OK;
}

STDMETHODIMP Properties::AddPages(LPFNSVADDPROPSHEETPAGE add, LPARAM lparam) {
  if (add == nullptr || path_.empty()) return E_FAIL;
  CheckSettings settings;
  if (!PreparePage(nullptr, settings)) return E_FAIL;
  if (!FileSigned(settings, path_)) return S_OK;
  auto* page = new SignaturePage(path_, false);
  HPROPSHEETPAGE handle = page->create_page();
  if (handle == nullptr) {
    // Never thrown into Explorer: the box, and the page let go.
    platform::message_box({nullptr, "CreatePropertySheetPage failed!", error_caption, platform::MessageIcon::error,
                           platform::MessageButtons::ok});
    delete page;
    return E_FAIL;
  }
  // A refused page is destroyed; its release deletes the object.
  if (!add(handle, lparam)) DestroyPropertySheetPage(handle);
  return S_OK;
}

STDMETHODIMP Properties::ReplacePage(EXPPS, LPFNSVADDPROPSHEETPAGE, LPARAM) { return E_FAIL; }

}  // namespace propsheet

// The extension object Explorer makes for a selection: IShellExtInit takes
// the selected paths, IContextMenu builds the menu, names its commands and
// runs the one chosen.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace contextmenu {

// {C14F7681-33D8-11D3-A09B-00500402F30B}
extern const CLSID extension_clsid;

class ShellExt : public IContextMenu, public IShellExtInit {
 public:
  ShellExt();
  virtual ~ShellExt();

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY program_key) override;

  STDMETHODIMP QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) override;
  STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* info) override;
  STDMETHODIMP GetCommandString(UINT_PTR id, UINT type, UINT* reserved, CHAR* buffer, UINT size) override;

 private:
  long references_ = 0;
  IDataObject* data_ = nullptr;
  std::vector<std::wstring> paths_;
  HBITMAP bitmap_ = nullptr;
};

}  // namespace contextmenu

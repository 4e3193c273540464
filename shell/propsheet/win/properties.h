// The object Explorer makes for a Properties dialog: IShellExtInit takes
// the one selected file, IShellPropSheetExt adds the signatures page when
// that file carries signatures.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace propsheet {

// {383E87E3-8751-4F2F-BC7D-74A2E2C9CB56}
extern const CLSID properties_clsid;

class Properties : public IShellExtInit, public IShellPropSheetExt {
 public:
  Properties();
  virtual ~Properties();

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY program_key) override;

  STDMETHODIMP AddPages(LPFNSVADDPROPSHEETPAGE add, LPARAM lparam) override;
  STDMETHODIMP ReplacePage(EXPPS page, LPFNSVADDPROPSHEETPAGE replace, LPARAM lparam) override;

 private:
  long references_ = 0;
  std::string path_;  // UTF-8
};

}  // namespace propsheet

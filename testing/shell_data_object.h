#pragma once

// The shell's own data object for files of one folder, as Explorer hands it
// to an extension's Initialize. Windows test programs only; the caller
// releases the object.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

inline IDataObject* shell_data_object(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  std::vector<PCUITEMID_CHILD> children;
  std::vector<PIDLIST_ABSOLUTE> absolute;
  IShellFolder* parent = nullptr;
  for (const std::string& name : names) {
    PIDLIST_ABSOLUTE pidl = nullptr;
    EXPECT_EQ(SHParseDisplayName((folder / name).wstring().c_str(), nullptr, &pidl, 0, nullptr), S_OK);
    absolute.push_back(pidl);
    PCUITEMID_CHILD child = nullptr;
    if (parent == nullptr) SHBindToParent(pidl, IID_IShellFolder, reinterpret_cast<void**>(&parent), &child);
    children.push_back(ILFindLastID(pidl));
  }
  IDataObject* data = nullptr;
  EXPECT_EQ(parent->GetUIObjectOf(nullptr, static_cast<UINT>(children.size()),
                                  const_cast<PCUITEMID_CHILD_ARRAY>(children.data()), IID_IDataObject, nullptr,
                                  reinterpret_cast<void**>(&data)),
            S_OK);
  parent->Release();
  for (PIDLIST_ABSOLUTE pidl : absolute) CoTaskMemFree(pidl);
  return data;
}

}  // namespace testing_support

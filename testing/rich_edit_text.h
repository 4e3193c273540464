// What Wine's (or Windows') RichEdit shows for an RTF file: the printouts'
// and cards' tests read each file back as a user would see it.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

std::wstring rich_edit_text(const std::filesystem::path& file);

}  // namespace testing_support

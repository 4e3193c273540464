/*
 * Reads the data held in a signed file with two calls to the core, the first for its size and the
 * second for its bytes, and writes them under the path less its last four characters. The checks
 * come in a fixed order: a core error or empty data stops the work before the user is asked about
 * overwriting, and the bytes are fetched before the old file is touched.
 */
#include "shell/contextmenu/extract_operation.h"

#include <cstdint>
#include <vector>

#include "base/whole_file.h"
#include "operations/files/core_text.h"
#include "platform/message_box.h"
#include "shell/contextmenu/commands.h"
#include "shell/contextmenu/file_helpers.h"
#include "shell/contextmenu/formatted.h"

namespace contextmenu {
namespace {

constexpr int result_bad_argument = 32;
constexpr std::size_t p7s_ending = 4;
constexpr std::uint32_t spare_bytes = 10;

int ask(platform::WindowHandle progress, const std::string& text, const char* caption, platform::MessageIcon icon,
        platform::MessageButtons buttons = platform::MessageButtons::ok) {
  return platform::message_box({progress, text, caption, icon, buttons});
}

void tell_error(platform::WindowHandle progress, const std::string& text) {
  ask(progress, text, error_caption, platform::MessageIcon::error);
}

// The signed data's size (content none) or the data itself.
int data_of(const CommandState& state, const std::string& ansi_path, std::uint8_t* content, std::uint32_t* size) {
  return state.cms.GetCmsDataAndInformation(ansi_path.c_str(), content, size, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
}

}  // namespace

void ExtractP7sData(platform::WindowHandle progress, CommandState& state, const std::string& path) {
  std::string ansi_path;
  std::uint32_t size = 0;
  // When the path cannot be converted for the core, the core is not called and 32 is reported in
  // its place.
  int result = operations::core_path_exact(path, ansi_path) ? data_of(state, ansi_path, nullptr, &size)
                                                            : result_bad_argument;
  if (result != 0) {
    tell_error(progress, formatted("Ошибка номер %d при обработке файла %s", result, path.c_str()));
    return;
  }
  if (size == 0) {
    tell_error(progress, "Файл p7s не содержит данных!\n\nИзвлечение не произведено.");
    return;
  }
  // At least one character must be left for the output: "a.p7s" has 5 and gives "a", while ".p7s"
  // has 4 and ends here without a box. The ending itself is not compared, so the caller must pass
  // a path that has it.
  if (path.size() < p7s_ending + 1) return;
  const std::string output = path.substr(0, path.size() - p7s_ending);
  if (FileReadable(output) == 0 &&
      ask(progress, formatted("Файл с данными %s уже существует!\n\nХотите перезаписать файл?", output.c_str()),
          error_caption, platform::MessageIcon::none, platform::MessageButtons::yes_no) != platform::answer_yes)
    return;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size) + spare_bytes);
  // The buffer is larger than the size reported: 100 bytes give room for 110. The second call gets
  // that capacity through fetched, and the count it leaves there is what is written and told to
  // the user.
  std::uint32_t fetched = size + spare_bytes;
  result = data_of(state, ansi_path, data.data(), &fetched);
  if (result != 0) {
    tell_error(progress, formatted("Ошибка номер %d при обработке файла %s", result, output.c_str()));
    return;
  }
  // The old file is replaced only by a complete new one.
  if (write_whole_file(operations::wide_path(output), data.data(), fetched) != WHOLE_FILE_OK) {
    tell_error(progress, formatted("Ошибка создания файла %s", output.c_str()));
    return;
  }
  ask(progress, formatted("Данные из p7s (%d байт) извлечены в файл с именем %s", static_cast<int>(fetched),
                          output.c_str()),
      "Данные извлечены", platform::MessageIcon::information);
}

}  // namespace contextmenu

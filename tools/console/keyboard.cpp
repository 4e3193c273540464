/*
 * Turns key codes from the tool's console into a yes/no answer or an edited line. A line is
 * collected as wide characters, so that backspace removes a whole letter and not one byte, and is
 * converted to UTF-8 only after Enter. Until then the caller's text is unchanged, also when ESC
 * gives the line up. Buffers that held typed text are overwritten before they are released.
 */
#include "tools/console/keyboard.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/codepage.h"
#include "tools/console/exit_codes.h"
#include "tools/console/tool.h"

namespace console {
namespace {

constexpr int longest_line = 200;

// The two tables are matched by position and must keep the same order and length: "ф" and "a" both
// stand at index 12.
const wchar_t russian_keys[] = L"йцукенгшщзхъфывапролджэячсмитьбюЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ";
const char latin_keys[] = "qwertyuiop[]asdfghjkl;'zxcvbnm,.QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.";

std::string utf8_of(wchar_t c) { return platform::from_wide(std::wstring(1, c), platform::CodePage::utf8); }

}  // namespace

int confirm_key(Tool& tool) {
  for (;;) {
    const int key = tool.io().read_key();
    if (key == key_enter || key == key_line_feed) {
      tool.print("\n");
      return 1;
    }
    if (key == key_escape || key < 0) {
      tool.print(" - нажат ESC\n");
      return 0;
    }
    // The second code is taken here, or a scan code equal to 13 or 27 would pass for Enter or ESC.
    if (key == 0 || key == key_extended) tool.io().read_key();
  }
}

void input_line(Tool& tool, operations::SecretText& line, int max, bool secret) {
  if (max >= longest_line || !read_line(tool, line, max, secret)) tool.exit_with_code(SIGN_EXIT_PARAM_ERROR);
}

bool read_line(Tool& tool, operations::SecretText& line, int max, bool secret) {
  if (max >= longest_line) return false;
  // The working copy holds characters; it is wiped on every way out.
  std::vector<wchar_t> typed;
  // Room for the longest line is taken at once, because growing the vector would leave an unwiped
  // copy of the characters in freed memory.
  typed.reserve(longest_line);
  struct Wipe {
    std::vector<wchar_t>& chars;
    // The whole capacity is wiped, which also covers characters removed by backspace. Being
    // declared after the vector, this runs before its memory is freed.
    ~Wipe() { operations::wipe_bytes(chars.data(), chars.capacity() * sizeof(wchar_t)); }
  } wipe{typed};
  {
    std::wstring start = platform::to_wide(line.text(), platform::CodePage::utf8);
    if (start.size() > static_cast<std::size_t>(max)) start.resize(static_cast<std::size_t>(max));
    typed.assign(start.begin(), start.end());
    operations::wipe_bytes(&start[0], start.size() * sizeof(wchar_t));
    tool.write(secret ? std::string(typed.size(), '*') : line.text().substr(0, line.text().size()));
  }
  for (;;) {
    int key = tool.io().read_key();
    if (key == 0 || key == key_extended) {
      tool.io().read_key();
      continue;
    }
    if (key == key_escape || key < 0) {
      tool.print(secret ? "\n\nПароль неверен!" : "\n\nВвод неверен!");
      return false;
    }
    if (key == key_backspace) {
      if (!typed.empty()) {
        typed.pop_back();
        tool.print("\b \b");
      }
      continue;
    }
    if (key == key_enter) break;
    if (key < key_space || key > 0xFFFF) continue;
    // A full line replaces its last character: with a max of 5, "12345" and then "6" gives
    // "12346".
    if (typed.size() >= static_cast<std::size_t>(max)) {
      if (typed.empty()) continue;  // a line of no characters takes none
      typed.pop_back();
      tool.print("\b \b");
    }
    const wchar_t c = static_cast<wchar_t>(key);
    tool.write(secret ? std::string("*") : utf8_of(c));
    typed.push_back(c);
  }
  tool.print("\n\n");
  line.clear();
  for (wchar_t c : typed) line.text() += utf8_of(c);
  if (secret) map_layout_to_latin(line.text());
  return true;
}

void map_layout_to_latin(std::string& utf8) {
  std::wstring wide = platform::to_wide(utf8, platform::CodePage::utf8);
  std::string out;
  // A mapped letter shrinks from two bytes to one, so the text fits the reserved room and is not
  // copied while it grows.
  out.reserve(utf8.capacity());
  for (wchar_t c : wide) {
    const wchar_t* found = std::wcschr(russian_keys, c);
    // wcschr also finds the terminator, so a zero character has to be kept out of the table
    // lookup.
    if (c != 0 && found != nullptr)
      out += latin_keys[found - russian_keys];
    else
      out += utf8_of(c);
  }
  operations::wipe_bytes(&wide[0], wide.size() * sizeof(wchar_t));
  operations::wipe_bytes(&utf8[0], utf8.size());
  utf8.assign(out);
  operations::wipe_bytes(&out[0], out.size());
}

}  // namespace console

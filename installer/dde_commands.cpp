#include "installer/dde_commands.h"

#include "installer/template_fill.h"

namespace installer {

std::optional<std::vector<std::string>> dde_commands(std::string text, const std::string& folder) {
  const std::size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  std::vector<std::string> commands;
  std::size_t walk = 0;
  std::size_t close;
  while (walk < text.size() && (close = text.find(']', walk)) != std::string::npos) {
    // The character after "]" becomes the command's end, so that the next
    // command's backward search stops there.
    if (close + 1 < text.size()) text[close + 1] = '\0';
    std::size_t start = close;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) >= 32 || text[start - 1] == ' ')) --start;
    auto command = fill_template(text.substr(start, close + 1 - start), {folder});
    if (!command) return std::nullopt;
    commands.push_back(std::move(*command));
    walk = close + 2;
  }
  return commands;
}

}  // namespace installer

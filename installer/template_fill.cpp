/*
 * Fills the installer's text templates and prepares what goes into them. An argument is copied
 * without being scanned again, so escaping for the target format (doubled backslashes or percent
 * signs) has to be done beforehand and survives the filling. registr2_template works a step
 * earlier: it cuts a new template out of an unfilled one and leaves the places in it for
 * fill_template.
 */
#include "installer/template_fill.h"

namespace installer {

const char user_settings_removal[] = "\n\n[-HKEY_CURRENT_USER\\SOFTWARE\\Korvane\\Quillmark60]\n\n";

std::optional<std::string> fill_template(const std::string& text, const std::vector<std::string>& arguments) {
  std::string out;
  out.reserve(text.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' as the last character gives 0 here and makes the template unusable.
    const char directive = i + 1 < text.size() ? text[i + 1] : 0;
    if (directive == '%') {
      out += '%';
    } else if (directive == 's' && next < arguments.size()) {
      out += arguments[next++];
    } else {
      return std::nullopt;
    }
    ++i;
  }
  return out;
}

std::vector<std::string> repeated(const std::string& argument, std::size_t count) {
  return std::vector<std::string>(count, argument);
}

std::string registry_escaped(const std::string& folder) {
  std::string out;
  for (char c : folder) {
    out += c;
    if (c == '\\') out += '\\';
  }
  return out;
}

std::vector<std::string> batch_arguments(const std::string& folder) {
  // "Q:\Quillmark" gives "Q:", while a network folder such as "\\server\share" gives an empty
  // drive.
  std::string drive = folder.size() >= 2 && folder[1] == ':' ? folder.substr(0, 2) : std::string();
  std::string quoted = "\"";
  for (char c : folder) {
    quoted += c;
    if (c == '%') quoted += '%';
  }
  quoted += '"';
  return {drive, quoted};
}

std::string registr2_template(const std::string& registry_key) {
  std::string out = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\Quillmark50]\n";
  std::size_t start = 0;
  std::size_t cr;
  while ((cr = registry_key.find('\r', start)) != std::string::npos) {
    std::size_t end = cr + 1;
    if (end < registry_key.size() && registry_key[end] == '\n') ++end;
    const std::string line = registry_key.substr(start, end - start);
    // A line without a place is dropped, even a section header, so the kept values come under the
    // one key written above.
    if (line.find("%s") != std::string::npos) out += line;
    start = end;
  }
  out += registry_key.substr(start);
  return out;
}

}  // namespace installer

// The installer's templates: the substituter over any text with a few
// arguments, and registr2.key made from any registry.key. A fill that
// succeeds is checked against a plain model of "%s" and "%%".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "installer/template_fill.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = data[0] % 4;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string> arguments = installer::repeated("<A>", count);

  const auto filled = installer::fill_template(text, arguments);
  std::size_t places = 0;
  bool usable = true;
  std::string model;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      model += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '%') {
      model += '%', ++i;
    } else if (i + 1 < text.size() && text[i + 1] == 's') {
      model += "<A>", ++i, ++places;
    } else {
      usable = false;
    }
  }
  usable = usable && places <= count;
  if (filled.has_value() != usable || (filled && *filled != model)) std::abort();

  const std::string registr2 = installer::registr2_template(text);
  if (registr2.size() > text.size() + 64) std::abort();
  installer::fill_template(registr2, installer::repeated("x", installer::registr2_places));
  return 0;
}

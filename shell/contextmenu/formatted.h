// The extension's message texts filled printf-style.
#pragma once

#include <cstdio>
#include <string>

namespace contextmenu {

template <typename... Values>
std::string formatted(const char* format, Values... values) {
  char text[2048];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace contextmenu

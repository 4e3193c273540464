// The Russian texts of the result codes the suite's programs print and log
// (UTF-8). Codes without a text of their own give no_error_text.
#pragma once

#include <cstddef>

namespace common {

inline constexpr const char no_error_text[] = "Нет описания ошибки";

const char* CrErrorText(int code);

// How many codes have a text of their own.
std::size_t error_text_count();

}  // namespace common

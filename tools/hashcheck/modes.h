// The two ways of working, behind run().
#pragma once

#include <string>

#include "tools/hashcheck/checker.h"
#include "tools/hashcheck/options.h"

namespace hashcheck {

int run_per_file(const std::wstring& raw_arguments, HashEngine& engine);
int run_list_mode(const Options& options, ConsoleOut& console, HashEngine& engine);

// A wide name as UTF-8, for the console and the boxes.
std::string utf8_of(const std::wstring& text);

}  // namespace hashcheck

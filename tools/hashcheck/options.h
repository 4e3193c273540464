// The list-mode command line: options in any order, without regard to case
// (except /? and /help), the path+mask and the outfile.
#pragma once

#include <string>
#include <vector>

#include "tools/hashcheck/hash_text.h"

namespace hashcheck {

enum class ListMode { none, calculate, check, stream_check };  // -, /l, /t, /f

struct Options {
  int set = default_set;
  PrintForm form = PrintForm::bytes;
  bool stream = false;  // /m (and /f)
  bool recurse = false;
  ListMode list = ListMode::none;
  std::wstring list_file = L"hash.lst";
  std::wstring mask = L"*.*";
  std::wstring outfile;  // empty: none
};

enum class OptionsResult {
  run,
  help,              // /? or /help
  unknown_argument,  // `bad` holds it
  recurse_with_list,
};

struct ParsedOptions {
  OptionsResult result = OptionsResult::run;
  Options options;
  std::wstring bad;
};

// Whether an argument asks for per-file mode (/calc, /check, /info).
bool is_per_file_switch(const std::wstring& argument);

ParsedOptions parse_options(const std::vector<std::wstring>& arguments);

// The same letters folded as the Windows file system compares them.
std::wstring folded(const std::wstring& text);

}  // namespace hashcheck

/*
 * Turns the list-mode arguments into an Options value in one pass from left to right. The first
 * argument that asks for help or cannot be accepted ends the pass, and the result then says why;
 * the options read up to there stay filled in. Switches are compared in folded form, while names
 * are taken from the argument as typed. What a free argument means depends on whether a list
 * switch was given, before or after it.
 */
#include "tools/hashcheck/options.h"

#include "platform/registry_hive.h"

namespace hashcheck {
namespace {

struct ListSwitch {
  const wchar_t* name;
  ListMode mode;
};
const ListSwitch kListSwitches[] = {
    {L"/l", ListMode::calculate}, {L"/t", ListMode::check}, {L"/f", ListMode::stream_check}};

// Natively an absolute path begins with '/' too: one with a further '/' is
// a path, never an option.
bool is_native_absolute_path(const std::wstring& argument) {
#ifdef _WIN32
  (void)argument;
  return false;
#else
  // "/data/a.txt" is a path and "/r" is not; the search starts at 1 to pass over the leading '/'.
  return argument.find(L'/', 1) != std::wstring::npos;
#endif
}

}  // namespace

std::wstring folded(const std::wstring& text) { return platform::registry_fold(text); }

bool is_per_file_switch(const std::wstring& argument) {
  const std::wstring option = folded(argument);
  return option == folded(L"/calc") || option == folded(L"/check") || option == folded(L"/info");
}

ParsedOptions parse_options(const std::vector<std::wstring>& arguments) {
  ParsedOptions parsed;
  Options& options = parsed.options;
  bool mask_given = false;
  bool outfile_given = false;
  for (const std::wstring& argument : arguments) {
    if (argument == L"/?" || argument == L"/help") {
      parsed.result = OptionsResult::help;
      return parsed;
    }
    const std::wstring option = folded(argument);
    // Both sides are folded, so the comparison holds whichever case the fold yields.
    if (option == folded(L"/h0") || option == folded(L"/h1") || option == folded(L"/h2")) {
      options.set = option[2] - L'0';
      continue;
    }
    if (option == folded(L"/p1") || option == folded(L"/p2")) {
      options.form = option[2] == L'1' ? PrintForm::words : PrintForm::bytes;
      continue;
    }
    if (option == folded(L"/m")) {
      options.stream = true;
      continue;
    }
    if (option == folded(L"/r")) {
      // This catches "/l /r"; the list switches below catch "/r /l".
      if (options.list != ListMode::none) {
        parsed.result = OptionsResult::recurse_with_list;
        return parsed;
      }
      options.recurse = true;
      continue;
    }
    bool list_switch = false;
    for (const ListSwitch& s : kListSwitches) {
      const std::wstring name = folded(s.name);
      // Takes "/l" alone or "/l:" with a name after it; "/list" matches neither and goes on to be
      // refused.
      if (option != name && option.compare(0, 3, name + L":") != 0) continue;
      if (options.recurse) {
        parsed.result = OptionsResult::recurse_with_list;
        return parsed;
      }
      options.list = s.mode;
      if (s.mode == ListMode::stream_check) options.stream = true;
      // The name is cut from the argument, not from its folded text, so its case is kept. A bare
      // "/l:" has 3 characters and leaves the list file as it was.
      if (option.size() > 3) options.list_file = argument.substr(3);
      // With a list there is no mask, so a name given earlier was meant as the outfile: "out.txt
      // /l" ends with the same outfile as "/l out.txt".
      if (mask_given && !outfile_given) {
        options.outfile = options.mask;
        options.mask = L"*.*";
        mask_given = false;
        outfile_given = true;
      }
      list_switch = true;
    }
    if (list_switch) continue;
    if (!argument.empty() && argument[0] == L'/' && !is_native_absolute_path(argument)) {
      parsed.result = OptionsResult::unknown_argument;
      parsed.bad = argument;
      return parsed;
    }
    // Without a list, the first free argument is the mask and the second the outfile; with one,
    // the first is already the outfile. One more is refused.
    if (options.list == ListMode::none && !mask_given && !outfile_given) {
      options.mask = argument;
      mask_given = true;
    } else if (!outfile_given) {
      options.outfile = argument;
      outfile_given = true;
    } else {
      parsed.result = OptionsResult::unknown_argument;
      parsed.bad = argument;
      return parsed;
    }
  }
  return parsed;
}

}  // namespace hashcheck

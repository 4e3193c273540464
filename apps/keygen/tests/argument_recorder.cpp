// A stand-in for the programs a printout is handed to (Word, the shell's
// editor for ".rtf"): appends its arguments, one a line in UTF-8 after a
// line with their count, and then the folder it runs in, to the file named
// by ZARN_RECORDER_LOG.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? static_cast<std::size_t>(size - 1) : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t log[1024] = {};
  if (GetEnvironmentVariableW(L"ZARN_RECORDER_LOG", log, 1024) == 0) return 2;
  FILE* file = _wfopen(log, L"ab");
  if (file == nullptr) return 3;
  std::string text = std::to_string(argc - 1) + "\n";
  for (int i = 1; i < argc; ++i) text += utf8(argv[i]) + "\n";
  wchar_t folder[1024] = {};
  GetCurrentDirectoryW(1024, folder);
  text += "in " + utf8(folder) + "\n";
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  return 0;
}

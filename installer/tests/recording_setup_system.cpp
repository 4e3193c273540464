/*
 * Plays the system's part in the installer's tests by recording calls and returning scripted
 * answers. Extraction and registry import also touch real files, because the installer works on
 * the extracted templates. It deletes some of them before it ends, so the bytes are kept in memory
 * at import for the test to look at later.
 */
#include "recording_setup_system.h"

#include <fstream>
#include <iterator>

#include "platform/codepage.h"
#include "platform/drives.h"

namespace installer {
namespace {

std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

std::string name_of(const std::wstring& path) {
  const std::string text = utf8(path);
  // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
  return text.substr(text.rfind('\\') + 1);
}

std::filesystem::path place_of(const std::wstring& path) { return platform::native_path(path); }

}  // namespace

int RecordingSetupSystem::extract(const std::wstring& folder) {
  calls.push_back("extract");
  // Results are used up one per call: {2, 2} fails twice and a third call would succeed.
  const int result = extract_results.empty() ? 0 : extract_results.front();
  if (!extract_results.empty()) extract_results.pop_front();
  // The folder must exist by now, as copy_file does not create it.
  if (result == 0) {
    for (const auto& entry : std::filesystem::directory_iterator(ZARN_TEST_DATA_DIR)) {
      std::filesystem::copy_file(entry.path(), place_of(folder) / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  return result;
}

int RecordingSetupSystem::register_server(const std::wstring& library) {
  calls.push_back("register " + utf8(library));
  const auto exit = server_exits.find(library.substr(library.rfind(L'\\') + 1));
  return exit == server_exits.end() ? 0 : exit->second;
}

int RecordingSetupSystem::import_registry(const std::wstring& file) {
  calls.push_back("import " + utf8(file));
  std::ifstream in(place_of(file), std::ios::binary);
  imported[name_of(file)] = std::string(std::istreambuf_iterator<char>(in), {});
  return in.is_open() ? 0 : 1;
}

bool RecordingSetupSystem::program_manager(const std::vector<std::string>& commands) {
  // Recorded even when the scripted answer is a refusal.
  for (const auto& command : commands) calls.push_back("dde " + command);
  return program_manager_answers;
}

}  // namespace installer

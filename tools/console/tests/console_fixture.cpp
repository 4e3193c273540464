#include "console_fixture.h"

namespace console_test {

// External linkage comes from the extern declaration in the header; without it a namespace-scope
// const array would be local to this file.
const char banner[] = "QUILLMARK V5.7.5\nКонсольная программа подписи и шифрования файлов. (c) Korvane\n\n";

// The handlers capture this, so the recorder must outlive the returned table and stay at the same
// address.
console::ModeHandlers RecordingHandlers::table() {
  console::ModeHandlers handlers;
  handlers.open_context = [this](console::Tool&) { calls.push_back("open"); };
  handlers.load_sign_key = [this](console::Tool&) { calls.push_back("sign key"); };
  handlers.load_crypt_key = [this](console::Tool&) { calls.push_back("crypt key"); };
  for (char letter : std::string("abcdenps")) {
    // Results are looked up at call time, so they may be filled in after table() returns; with
    // only {'d', 43} set, d answers 43 and c answers 0.
    handlers.modes[letter] = [this, letter](console::Tool&) {
      calls.push_back(std::string(1, letter));
      auto found = results.find(letter);
      return found == results.end() ? 0 : found->second;
    };
  }
  return handlers;
}

void put_required_settings(testing_support::SettingsRegistry& registry) {
  using testing_support::number_value;
  using testing_support::text_value;
  // Empty entries are still written, so sys_key4 and sys_key5 are put as empty text, not skipped.
  const std::pair<const char*, const char*> texts[] = {
      {"dll_path", "C:\\Quillmark\\zarn_adm.dll"},
      {"dev_sys", "a:\\sign.key"},
      {"mask", "C:\\Quillmark\\mask.key"},
      {"log_file", "C:\\Quillmark\\logfile.txt"},
      {"gk_db3", "a:\\gk.db3"},
      {"uz_db3", "a:\\uz.db3"},
      {"skey", "C:\\Quillmark\\skl00001.001"},
      {"sys_key", "C:\\Quillmark\\sign.dat"},
      {"sys_key2", "C:\\Quillmark\\base2.dat"},
      {"sys_key3", "C:\\Quillmark\\base3.dat"},
      {"sys_key4", ""},
      {"sys_key5", ""},
  };
  for (const auto& [name, value] : texts) registry.machine(name, text_value(value));
  const std::pair<const char*, std::uint32_t> numbers[] = {
      {"log_use", 0}, {"tm_use", 0},        {"use_mask", 0}, {"ask_number", 0}, {"cr_number", 1},
      {"tm_gkuz", 0}, {"check_signdat", 0}, {"all_sign", 0}, {"numof_sign", 2},
  };
  for (const auto& [name, value] : numbers) registry.machine(name, number_value(value));
}

}  // namespace console_test

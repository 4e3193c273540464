// The console tool takes what the key generation wrote: /b registers the
// public key file in a key base, /a the certificate-of-key record in a
// certificate base, each entry the file's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/keygen/tests/one_component_fixture.h"
#include "testing/program_run.h"
#include "testing/settings_registry.h"

namespace {

using keygen_test::OneComponent;
using keygen_test::read_bytes;
using keygen_test::utf8;
using testing_support::FakeDialogView;

class Registration : public OneComponent {
 protected:
  // A new key with the wizard's output kind; the output's path.
  std::string generate(const wchar_t* identifier, int output_kind) {
    page_ = FakeDialogView();
    state_.wizard.kind = 1;
    state_.wizard.output_kind = output_kind;
    state_.wizard.identifier = identifier;
    state_.owner = {L"Иванов Иван Иванович", L"Бухгалтер", L"Банк"};
    auto r = request(0);
    r.identifier = identifier;
    r.key_path = path("keys/" + utf8(identifier).substr(0, 8) + ".key");
    keygen::GenerateOneComponentKeys(state_, page_, r);
    EXPECT_EQ(page_.boxes.back().caption, L"Ключи ЭП созданы успешно!");
    return "pub/" + utf8(identifier).substr(0, 8) + (output_kind == 0 ? ".key" : ".crt");
  }

  // A file of the test's folder as the tool takes it: relative to the
  // folder the tests run in (a leading '/' would read as a switch).
  std::string tool_path(std::string name) const {
    for (char& c : name)
      if (c == '/') c = '\\';
    return folder_.path().filename().u8string() + "\\" + name;
  }

  testing_support::ProgramRun quillmark(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {utf8(platform::program_directory() + L"quillmark")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return testing_support::run_program(command, true);
  }
};

TEST_F(Registration, TheConsoleRegistersTheKeyFileAndTheCertificateRecord) {
  const std::string key = generate(L"ABCD0001sIvanov", 0);
  const std::string record = generate(L"ABCD0002sPetrov", 1);

  testing_support::SettingsRegistry registry(folder_.path());
  const std::pair<const char*, std::string> texts[] = {
      {"dll_path", "C:\\Quillmark\\zarn_adm.dll"}, {"dev_sys", "a:\\sign.key"}, {"mask", "C:\\Quillmark\\mask.key"},
      {"log_file", "C:\\Quillmark\\logfile.txt"},  {"gk_db3", "a:\\gk.db3"},    {"uz_db3", "a:\\uz.db3"},
      {"skey", "C:\\Quillmark\\skl00001.001"},     {"sys_key", tool_path("keys.dat")},
      {"sys_key2", ""},                            {"sys_key3", ""},             {"sys_key4", ""},
      {"sys_key5", ""},
  };
  for (const auto& [name, value] : texts) registry.machine(name, testing_support::text_value(value));
  for (const char* name : {"log_use", "tm_use", "use_mask", "ask_number", "tm_gkuz", "check_signdat", "all_sign"})
    registry.machine(name, testing_support::number_value(0));
  registry.machine("cr_number", testing_support::number_value(1));
  registry.machine("numof_sign", testing_support::number_value(2));

  testing_support::ProgramRun run = quillmark({"/b", tool_path(key), tool_path("keys.dat")});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("\"ABCD0001sIvanov\""), std::string::npos) << run.output;
  EXPECT_EQ(read_bytes(path("keys.dat")), read_bytes(path(key)));

  run = quillmark({"/a", tool_path(record), tool_path("certs.dat")});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("\"ABCD0002sPetrov\""), std::string::npos) << run.output;
  std::string entry = read_bytes(path(record));
  entry.resize(864, '\0');
  EXPECT_EQ(read_bytes(path("certs.dat")), entry);
}

}  // namespace

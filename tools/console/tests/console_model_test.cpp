// The independent Python models as referees of what quillmark writes: a
// file it encrypted decrypts with the message model under the key set's
// main key, and a base it built equals the base model's from the same key
// files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console_modes_fixture.h"
#include "testing/program_run.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using console_test::key_set;

// Puts the main key's files on the drive and points the settings at them; prnd.db3 goes beside
// gk.db3 without a setting of its own.
class ConsoleModels : public console_test::ModesTest {
 protected:
  void SetUp() override {
    ModesTest::SetUp();
    for (const char* name : {"gk.db3", "uz.db3", "prnd.db3"}) drive_.put(name);
    set("gk_db3", drive_.path("gk.db3"));
    set("uz_db3", drive_.path("uz.db3"));
    set("cry_ext", 1u);
  }
  // A failing model is recorded with its output, but the test goes on to compare files.
  int python(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "python3");
    const testing_support::ProgramRun run = testing_support::run_program(arguments);
    EXPECT_EQ(run.code, 0) << run.output;
    return run.code;
  }
  std::string at(const std::string& name) const { return native(name).string(); }
};

// The tool encrypts with the sender's installed key and the model decodes with the recipient's, so
// the two must agree on both sides of the exchange.
TEST_F(ConsoleModels, EncryptedFilesDecryptWithTheMessageModel) {
  const fs::path keys = key_set().folder;
  std::string text;
  for (int i = 0; i < 60; ++i) text += "строка " + std::to_string(i * 37) + " платёжного поручения\n";
  make("a.txt", text);
  struct Case {
    int sender, recipient;
  };
  for (const Case c : {Case{2, 1}, Case{1, 7}}) {
    // Packs the pair into one number: sender 2 and recipient 1 show as 21.
    SCOPED_TRACE(c.sender * 10 + c.recipient);
    set("skey", (keys / ("net" + std::to_string(c.sender) + ".skl")).string());
    const console_test::ToolRun run = process({"/c=" + std::to_string(c.recipient), file("a.txt")});
    ASSERT_EQ(run.code, 0) << run.output;
    // Clears the earlier round's output, so a decode that wrote nothing cannot pass on it.
    fs::remove(native("model.out"));
    python({NETCRYPT_MODEL, "decode", (keys / "gk.db3").string(), (keys / "uz.db3").string(),
            (keys / ("net" + std::to_string(c.recipient) + ".skl")).string(), at("a.txt.CRY"), at("model.out")});
    EXPECT_EQ(console_test::read_bytes(native("model.out")), Bytes(text.begin(), text.end()));
  }
}

// The tool gets a wildcard and the model the same files by name; a.key and c.key share an id, so
// four files make three records.
TEST_F(ConsoleModels, BasesEqualTheBaseModels) {
  key_file("a.key", "USER0001");
  key_file("b.key", "MKUSER04", 576, 0x33);
  key_file("c.key", "USER0001", 300, 0xA7);  // replaces a.key's entry
  key_file("d.key", "ADMIN003", 1);
  const std::vector<std::string> key_files = {at("a.key"), at("b.key"), at("c.key"), at("d.key")};
  for (const bool certificates : {false, true}) {
    SCOPED_TRACE(certificates);
    const std::string base = certificates ? "cert.dat" : "keys.dat";
    ASSERT_EQ(run({certificates ? "/a" : "/b", file("*.key"), file(base)}), 0) << io_.output;
    std::vector<std::string> arguments = {PKBASE_MODEL, "build", certificates ? "576" : "0", at("model.dat")};
    arguments.insert(arguments.end(), key_files.begin(), key_files.end());
    python(arguments);
    EXPECT_EQ(console_test::read_bytes(native(base)), console_test::read_bytes(native("model.dat")));
    // Without certificates a record is 288 bytes, 864 for three. With them it is 288 + 576 = 864
    // bytes, 2592 for three, though the extra fields given were 0, 576, 300 and 1 bytes long.
    EXPECT_EQ(console_test::read_bytes(native(base)).size(), 3u * (certificates ? 864 : 288));
  }
}

}  // namespace

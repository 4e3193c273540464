// The control values the other tests expect, made again from outside: the
// digest by `openssl dgst -md_gost94` (the GOST engine), the CRC by an
// independent model; they equal the frozen ones and the suite's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/binding/core_linked.h"
#include "operations/keys/control_value.h"
#include "testing/openssl_program.h"
#include "testing/test_folder.h"

namespace {

// Looks for the line that starts with the name and a tab and returns what follows the tab, hence
// size() + 1. An absent name or file gives an empty text, so the comparison fails instead of the
// helper.
std::string frozen(const std::string& name) {
  std::ifstream file(SETTINGS_DATA_DIR "/control_values.txt");
  for (std::string line; std::getline(file, line);)
    if (line.rfind(name + "\t", 0) == 0) return line.substr(name.size() + 1);
  return "";
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

TEST(ControlValueOpenssl, FrozenValuesAreOpensslsDigestWithTheModelsCrc) {
  testing_support::TestFolder folder("settings-openssl");
  const std::pair<const char*, std::string> inputs[] = {{"empty", ""},
                                                        {"message", "This is message, length=32 bytes"},
                                                        {"zeros256", std::string(256, '\0')},
                                                        {"zeros16384", std::string(16384, '\0')}};
  for (const auto& [name, bytes] : inputs) {
    SCOPED_TRACE(name);
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    // With -r openssl prints the hex digest first and the file's name after it. The digest has 32
    // bytes, so the first 64 characters of the output are exactly what the CRC model takes.
    const testing_support::ProgramRun digest = testing_support::run_openssl_with_engine(
        (folder / "openssl.cnf").string(), {"dgst", "-md_gost94", "-r", path});
    ASSERT_EQ(digest.code, 0) << digest.output;
    const testing_support::ProgramRun model =
        testing_support::run_program({"python3", CRC_MODEL, "value", digest.output.substr(0, 64)});
    ASSERT_EQ(model.code, 0);
    EXPECT_EQ(trimmed(model.output), frozen(name));
    unsigned char value[operations::control_value_size];
    ASSERT_EQ(operations::computed_control_value(binding::linked_core(), path, value), 0);
    std::string hex;
    char two[3];
    // The byte is taken as unsigned: a negative char such as F7 would be widened to FFFFFFF7, and
    // the three-character buffer would keep just "FF".
    for (unsigned char c : value) {
      std::snprintf(two, sizeof two, "%02X", c);
      hex += two;
    }
    EXPECT_EQ(hex, frozen(name));
  }
  // The model is tried on the usual CRC check text as well, so that an error shared by the model
  // and the frozen values would show here.
  const testing_support::ProgramRun check = testing_support::run_program({"python3", CRC_MODEL, "crc", "123456789"});
  EXPECT_EQ(trimmed(check.output), "BCC2");
}

}  // namespace

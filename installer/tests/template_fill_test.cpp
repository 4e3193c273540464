/*
 * Checks how installer templates become finished files. Small literal cases pin down the filling
 * rules, the reduced registry template and the escaping of a folder for registry and batch files.
 * The last test chains these steps over the payload templates, shaping the folder, filling the
 * places and comparing the result byte for byte with stored files.
 */
#include "installer/template_fill.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace installer {
namespace {

std::string file_bytes(const std::string& path) {
  // Binary mode keeps "\r\n" as it is, so a wrong line end shows up in a comparison.
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TemplateFill, PlacesAndPercentSigns) {
  struct Case {
    const char* text;
    std::vector<std::string> arguments;
    // nullopt means the template is refused, which differs from the empty string that an empty
    // template gives. Surplus arguments are no error.
    std::optional<std::string> out;
  } cases[] = {
      {"a%sb%sc", {"1", "2"}, "a1b2c"},
      {"100%% %s", {"x", "unused"}, "100% x"},
      {"%%s", {}, "%s"},
      {"", {"x"}, ""},
      {"%s%s", {"x"}, std::nullopt},  // more places than arguments
      {"%d", {"x"}, std::nullopt},
      {"%n", {"x"}, std::nullopt},
      {"%", {"x"}, std::nullopt},
      {"50%", {}, std::nullopt},
      {"%S", {"x"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fill_template(c.text, c.arguments), c.out);
  }
}

TEST(TemplateFill, Registr2KeepsLinesWithPlacesAndTheTail) {
  // The "b" line has no %s and is dropped. The new header ends its lines with "\n", while kept
  // lines retain "\r\n".
  EXPECT_EQ(registr2_template("REGEDIT4\r\n\r\n\"a\"=\"%s\"\r\n\"b\"=dword:1\r\n\"c\"=\"%s\\\\x\"\r\ntail %s"),
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\Quillmark50]\n"
            "\"a\"=\"%s\"\r\n\"c\"=\"%s\\\\x\"\r\ntail %s");
  // Text after the last line end stays even without a place.
  EXPECT_EQ(registr2_template("no line ends"),
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\Quillmark50]\nno line ends");
}

TEST(TemplateFill, ArgumentForms) {
  EXPECT_EQ(registry_escaped("C:\\a\\b"), "C:\\\\a\\\\b");
  // The drive comes first, then the quoted folder with its percent sign doubled; a network path
  // yields an empty drive.
  EXPECT_EQ(batch_arguments("C:\\100% a"), (std::vector<std::string>{"C:", "\"C:\\100%% a\""}));
  EXPECT_EQ(batch_arguments("\\\\srv\\s"), (std::vector<std::string>{"", "\"\\\\srv\\s\""}));
}

// The suite's own templates, filled for "C:\Program Files\Quillmark" and
// compared with fills made by Python's printf-style formatting.
TEST(TemplateFill, PayloadTemplatesMatchTheirGoldenFills) {
  const std::string payload = ZARN_TEST_DATA_DIR "/";
  const std::string golden = ZARN_TEST_DATA_DIR "/../tests/golden/";
  const std::string folder = "C:\\Program Files\\Quillmark";
  const std::string escaped = registry_escaped(folder);
  const std::string registry_key = file_bytes(payload + "registry.key");

  EXPECT_EQ(fill_template(file_bytes(payload + "testhash.cmd"), batch_arguments(folder)),
            file_bytes(golden + "testhash.cmd"));
  EXPECT_EQ(fill_template(registry_key, repeated(escaped, registry_key_places)), file_bytes(golden + "registry.key"));
  // The reduction must precede the fill, since it picks lines by their %s.
  EXPECT_EQ(fill_template(registr2_template(registry_key), repeated(escaped, registr2_places)),
            file_bytes(golden + "registr2.key"));
  EXPECT_EQ(*fill_template(file_bytes(payload + "install.reg"), repeated(escaped, install_reg_places)) +
                user_settings_removal,
            file_bytes(golden + "install.reg"));
  EXPECT_EQ(fill_template(file_bytes(payload + "uninstall.dat"), repeated(folder, uninstall_places)),
            file_bytes(golden + "uninstall.dat"));
}

}  // namespace
}  // namespace installer

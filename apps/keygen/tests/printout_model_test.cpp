// The printout of a new key against the independent model
// (common/tests/public_key_form_model.py) fed with the key's record, its
// digest by the core, the identifier and the carrier's number: a key file
// (no tablet line) with an identifier that needs escapes, a tablet key and
// a token key; and, without Office, the shell opens the printout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/keygen/tests/one_component_fixture.h"
#include "base/hex.h"
#include "testing/program_run.h"

namespace {

using keygen_test::OneComponent;
using keygen_test::read_bytes;
using keygen_test::utf8;
using testing_support::FakeDialogView;

std::string hex_of(const std::string& bytes) {
  return hex_encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), HexCase::lower);
}

TEST_F(OneComponent, ThePrintoutIsTheModels) {
  const struct {
    int mode;
    const char* identifier;  // UTF-8
    const char* name;        // the outputs' name
  } cases[] = {
      {0, "Аб{\\}В01sИванов", "Аб{_}В01"},
      {1, "ABCD0001sIvanov", "ABCD0001"},
      {2, "ABCD0002sPetrov", "ABCD0002"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    TearDown();
    SetUp();
    page_ = FakeDialogView();
    if (c.mode == 1) tablet();
    if (c.mode == 2) token();
    state_.owner = {L"Иванов Иван Иванович", L"Главный бухгалтер", L"ООО \"Ромашка\" {филиал}"};
    auto r = request(c.mode);
    r.identifier = platform::to_wide(c.identifier, platform::CodePage::utf8);
    keygen::GenerateOneComponentKeys(state_, page_, r);
    ASSERT_EQ(page_.boxes.back().caption, L"Ключи ЭП созданы успешно!");
    const std::string key = read_bytes(path(std::string("pub/") + c.name + ".key"));
    ASSERT_EQ(key.size(), 288u);
    const std::string record = key.substr(0, 256);

    // The carrier's number as the core reads it.
    std::string number = "-";
    if (c.mode != 0) {
      int flags = 0;
      cr_handle context = 0;
      ASSERT_EQ(cr_init(c.mode, "", "", "", nullptr, nullptr, &flags, &context), 0);
      unsigned char buffer[64] = {};
      int length = sizeof buffer;
      ASSERT_EQ(cr_get_tm_number(context, buffer, &length), 0);
      cr_uninit(context);
      ASSERT_GE(length, 8);
      number = hex_of(std::string(reinterpret_cast<const char*>(buffer), 8));
    }

    cr_handle hash = 0;
    ASSERT_EQ(cr_hash_open(&hash), 0);
    ASSERT_EQ(cr_hash_calc(hash, record.data(), 256), 0);
    unsigned char digest[32];
    int digest_size = sizeof digest;
    ASSERT_EQ(cr_hash_return(hash, digest, &digest_size), 0);
    cr_hash_close(hash);

    const std::string model_out = utf8(path("model.rtf"));
    const testing_support::ProgramRun run = testing_support::run_program_with_errors(
        {"python3", ZARN_FORM_MODEL, ZARN_SHIPPED_TEMPLATE, model_out, hex_of(record),
         hex_of(std::string(reinterpret_cast<const char*>(digest), 8)), c.identifier, number,
         "Иванов Иван Иванович", "Главный бухгалтер", "ООО \"Ромашка\" {филиал}"});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(read_bytes(path(std::string("pub/") + c.name + ".rtf")), read_bytes(path("model.rtf")));

    // No Office: asked, and on Yes the shell opens the printout from its folder.
    EXPECT_TRUE(page_.programs.empty());
    ASSERT_EQ(page_.opened.size(), 1u);
    EXPECT_EQ(page_.opened[0].file, platform::to_wide(std::string(c.name) + ".rtf", platform::CodePage::utf8));
  }
}

}  // namespace

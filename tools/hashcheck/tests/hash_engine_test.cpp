// The checker's engine: known answers for each set and form, the empty
// message without a padding block, chunked reads, the self-test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "testing/test_folder.h"
#include "tools/hashcheck/hash_engine.h"
#include "tools/hashcheck/hash_text.h"

namespace {

using hashcheck::Digest;
using hashcheck::PrintForm;

const char kMessage32[] = "This is message, length=32 bytes";
const char kMessage50[] = "Suppose the original message has length = 50 bytes";

std::wstring write_file(testing_support::TestFolder& folder, const std::string& name, const std::string& bytes) {
  std::ofstream(folder / name, std::ios::binary) << bytes;
  return folder.wide() + L"\\" + std::wstring(name.begin(), name.end());
}

// One table, natively and under Wine: the standard's Appendix A in word
// form for set 0, RFC 5831's CryptoPro answers for set 2, and the empty
// file, which gets only the length and sum blocks.
TEST(HashEngine, KnownAnswers) {
  struct Case {
    int set;
    PrintForm form;
    std::string message;
    const char* hash;
  };
  const Case cases[] = {
      {2, PrintForm::bytes, kMessage32, "2CEFC2F7B7BDC514E18EA57FA74FF357E7FA17D652C75F69CB1BE7893EDE48EB"},
      {2, PrintForm::bytes, kMessage50, "C3730C5CBCCACF915AC292676F21E8BD4EF75331D9405E5F1A61DC3130A65011"},
      {2, PrintForm::bytes, "", "981E5F3CA30C841487830F84FB433E13AC1101569B9C13584AC483234CD656C0"},
      {0, PrintForm::words, kMessage32,
       "FAFF 37A6 15A8 1669 1CFF 3EF8 B68C A247 E095 25F3 9F81 1983 2EB8 1975 D366 C4B1"},
      {0, PrintForm::words, kMessage50,
       "0852 F562 3B89 DD57 AEB4 781F E54D F14E EAFB C135 0613 763A 0D77 0AA6 57BA 1A47"},
      {0, PrintForm::bytes, "", "CE85B99CC46752FFFEE35CAB9A7B0278ABB4C2D2055CFF685AF4912C49490F8D"},
  };
  testing_support::TestFolder folder("hashcheck-known");
  hashcheck::HashEngine engine;
  for (const Case& c : cases) {
    const std::wstring path = write_file(folder, "m.bin", c.message);
    Digest digest;
    ASSERT_TRUE(engine.hash_file_with_set(path, digest, c.set));
    EXPECT_EQ(hashcheck::hash_text(digest, c.form, false), c.hash) << c.set << " " << c.message;
  }
}

// Updates in pieces of every size give the hash of the whole, across the
// 32-byte blocks and the engine's 128 KiB chunks.
TEST(HashEngine, PiecesGiveTheWhole) {
  std::string data(131072 + 65, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + 7);
  hashcheck::HashEngine engine;
  Digest whole, pieces;
  engine.init(1);
  engine.update(data.data(), data.size());
  engine.final(whole);
  engine.init(1);
  for (std::size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 97 + 1)
    engine.update(data.data() + at, std::min(step, data.size() - at));
  engine.final(pieces);
  EXPECT_EQ(std::memcmp(whole, pieces, sizeof whole), 0);
}

TEST(HashEngine, SetsDiffer) {
  hashcheck::HashEngine engine;
  Digest d[3];
  for (int set = 0; set < 3; ++set) {
    engine.init(set);
    engine.update(kMessage50, 50);
    engine.final(d[set]);
  }
  EXPECT_NE(std::memcmp(d[0], d[1], 32), 0);
  EXPECT_NE(std::memcmp(d[1], d[2], 32), 0);
  EXPECT_NE(std::memcmp(d[0], d[2], 32), 0);
}

// Set 1 is the cipher's built-in S-box: id-tc26-gost-28147-param-Z.
TEST(HashEngine, SetOneIsParamZ) {
  const gost28147_sbox z = hashcheck::sbox_of_set(1);
  const std::uint8_t first_row[16] = {12, 4, 6, 2, 10, 5, 11, 9, 14, 8, 13, 7, 0, 3, 15, 1};
  const std::uint8_t last_row[16] = {1, 7, 14, 13, 0, 5, 8, 3, 4, 15, 10, 6, 9, 12, 11, 2};
  EXPECT_EQ(std::memcmp(z.s[0], first_row, 16), 0);
  EXPECT_EQ(std::memcmp(z.s[7], last_row, 16), 0);
}

TEST(HashEngine, SelfTestFailsWithAnAlteredSetTwo) {
  hashcheck::HashEngine engine;
  EXPECT_EQ(engine.self_test(), 0);
  engine.table(0).t[0][0] ^= 1;  // another set does not matter
  EXPECT_EQ(engine.self_test(), 0);
  engine.table(2).t[3][0x5A] ^= 0x800;
  EXPECT_EQ(engine.self_test(), 1);
}

// The percentage: drawn only with a total, erased after the file.
TEST(HashEngine, PercentageOnlyWithATotal) {
  testing_support::TestFolder folder("hashcheck-progress");
  const std::wstring path = write_file(folder, "big.bin", std::string(3 * 131072, 'x'));
  hashcheck::HashEngine engine;
  std::string drawn;
  engine.set_progress_writer([&drawn](const std::string& text) { drawn += text; });
  Digest digest;
  engine.set_progress_total(0);
  ASSERT_TRUE(engine.hash_file_with_set(path, digest, 2));
  EXPECT_EQ(drawn, "");
  engine.set_progress_total(6 * 131072);
  ASSERT_TRUE(engine.hash_file_with_set(path, digest, 2));
  EXPECT_EQ(drawn, "16.67%\b\b\b\b\b\b33.33%\b\b\b\b\b\b50.00%\b \b\b \b\b \b\b \b\b \b\b \b");
}

TEST(HashEngine, MissingFileOrFolderIsNotHashed) {
  testing_support::TestFolder folder("hashcheck-missing");
  hashcheck::HashEngine engine;
  Digest digest;
  EXPECT_FALSE(engine.hash_file_with_set(folder.wide() + L"\\none", digest, 2));
  EXPECT_FALSE(engine.hash_file_with_set(folder.wide(), digest, 2));
}

}  // namespace

// The per-file operations and the summaries over the linked core and a key
// set of the console's tests: signature blocks appended and in ".sgn"
// files, the output names of encryption and decryption, round trips for
// subscribers of one network with its centre's retry, the texts of each
// failure, the log's entries on a fixed clock and the summaries' texts.
#include <sys/stat.h>

#include <openssl/evp.h>
#include <openssl/objects.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../../common/tests/message_box_recorder.h"
#include "../../../tools/console/tests/console_keyset.h"
#include "common/operation_log.h"
#include "core/binding/core_linked.h"
#include "operations/files/core_text.h"
#include "operations/signatures/own_blocks.h"
#include "platform/codepage.h"
#include "operations/binding/linked_libraries.h"
#include "platform/file_faults.h"
#include "shell/contextmenu/crypt_operations.h"
#include "shell/contextmenu/extract_operation.h"
#include "shell/contextmenu/extension_texts.h"
#include "shell/contextmenu/file_helpers.h"
#include "shell/contextmenu/number_words.h"
#include "shell/contextmenu/sign_operation.h"
#include "shell/contextmenu/summaries.h"
#include "testing/file_fault_table.h"
#include "testing/openssl_gost_engine.h"
#include "testing/openssl_program.h"
#include "testing/test_folder.h"

namespace contextmenu {
namespace {

namespace fs = std::filesystem;
using console_test::key_set;

// A file that is missing or does not open reads as an empty string, the same as an empty file, so
// tests that care about existence ask fs::exists separately.
std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Literals and paths here are UTF-8 while the log is compared in code page 1251, so expected log
// text goes through wide characters into that code page before the comparison.
std::string ansi(const std::string& utf8) {
  return platform::from_wide(platform::to_wide(utf8, platform::CodePage::utf8), platform::CodePage::cp1251);
}

// Clock handed to the log so that entries can be compared byte for byte. tm counts years from 1900
// and months from 0, so 126 and 11 mean December 2026. The weekday is filled in by hand, as
// nothing here normalises the structure: 18 December 2026 is a Friday, day 5.
std::tm fixed_time() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 18;
  t.tm_wday = 5;
  t.tm_hour = 12;
  t.tm_min = 1;
  t.tm_sec = 2;
  return t;
}

// Start of an expected log entry. It spells out the value of fixed_time, so the two have to change
// together.
const std::string heading = "\nFri Dec 18 12:01:02 2026\n\t";

// Fixture that runs the operations against a real core context. One CommandState carries handles,
// settings and counters through a whole test, so files_done and files_failed add up over all calls
// made in it.
class FileOperations : public ::testing::Test {
 protected:
  // Besides running before each test, this is called again inside tests that have released their
  // handles: it refills the core table and opens a new context, but leaves the counters and the
  // crypt settings as they were.
  void SetUp() override {
    const console_test::KeySet& keys = key_set();
    state_.core = binding::linked_core();
    int flags = 0;
    const std::string gk = (keys.folder / "gk.db3").string(), uz = (keys.folder / "uz.db3").string();
    ASSERT_EQ(state_.core.init(0, gk.c_str(), uz.c_str(), "", nullptr, nullptr, &flags, &state_.context), 0);
    install_error_texts();
    // The log has to be on and its clock fixed before the first operation, since the tests compare
    // whole entries including the time.
    common::operation_log().configure(true, log().u8string(), common::OperationLog::console_entry_cut,
                                      extension_log_lines);
    common::operation_log().set_time_source(fixed_time);
  }
  // The log is reached through a function and is not a member of the fixture, so it is switched
  // off here; otherwise it would stay configured with a journal path in this test's folder.
  void TearDown() override {
    state_.release_handles();
    common::operation_log().configure(false, "");
  }

  // Puts the password-protected user key into state_.private_key, which signing uses. A failing
  // ASSERT leaves just this helper and not the calling test, which then goes on without a key.
  void load_user_key() {
    const console_test::KeySet& keys = key_set();
    char id[40] = {};
    int id_size = 33;
    ASSERT_EQ(state_.core.cr_read_skey(state_.context, keys.password.c_str(), static_cast<int>(keys.password.size()),
                                       (keys.folder / "user.key").string().c_str(), id, &id_size, &state_.private_key),
              0);
  }
  // Keeps the table's path in crypt.skey as well as opening it: the handle goes to
  // state_.network_key, and the path is needed again when LoadCompositeKey is called with it. The
  // table decides which subscriber the test acts as.
  void load_network_key(const char* table) {
    state_.crypt.skey = (key_set().folder / table).u8string();
    ASSERT_EQ(state_.core.cr_netfile_load(state_.context, operations::core_path(state_.crypt.skey).c_str(), 1,
                                          &state_.network_key),
              0);
  }
  // Replaces a file of the same name. The temporary stream closes at the end of its statement, so
  // the bytes are written before the path is returned, and binary mode keeps "\r\n" as given. The
  // name is taken as UTF-8, which the Cyrillic and Japanese cases rely on.
  fs::path make(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_.path() / fs::u8path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string path(const std::string& name) const { return (folder_.path() / fs::u8path(name)).u8string(); }
  fs::path log() const { return folder_.path() / "journal.log"; }
  // Number of signature blocks at the end of a file, by the core's own reading. A failed count is
  // reported with the file's name but does not stop the test.
  int blocks(const std::string& file) {
    int count = 0;
    std::int64_t tail = 0;
    EXPECT_TRUE(operations::count_own_blocks(state_.core, state_.context, file, 10, count, tail)) << file;
    return count;
  }
  // The texts of the boxes shown since the last call.
  std::vector<std::string> box_texts() {
    std::vector<std::string> texts;
    // Caption and text are joined with "|" so that one string comparison covers both.
    for (const platform::MessageBoxCall& box : boxes_.boxes) texts.push_back(box.caption + "|" + box.text);
    // Emptying the recorder lets each check see just the boxes of the step before it. A call whose
    // result is dropped serves to discard them.
    boxes_.boxes.clear();
    return texts;
  }

  testing_support::TestFolder folder_{"ctxmenu-ops"};
  // Shared by every step of a test: settings are changed in place between operations, and what one
  // call loads or counts is seen by the next.
  CommandState state_;
  MessageBoxRecorder boxes_;
};

TEST_F(FileOperations, AppendedAndSgnSignaturesEachAddABlock) {
  load_user_key();
  make("a.txt", "платёжное поручение");
  make("b.txt", "выписка");
  // Without extsgn the block goes onto the end of the file itself, so signing twice must give two
  // blocks in a.txt and no .sgn beside it.
  SignOneFile(nullptr, state_, path("a.txt"));
  SignOneFile(nullptr, state_, path("a.txt"));
  EXPECT_EQ(blocks(path("a.txt")), 2);
  EXPECT_FALSE(fs::exists(path("a.txt.sgn")));

  // With extsgn the blocks collect in b.txt.sgn, and the signed file must keep its exact bytes.
  state_.sign.extsgn = 1;
  SignOneFile(nullptr, state_, path("b.txt"));
  SignOneFile(nullptr, state_, path("b.txt"));
  EXPECT_EQ(bytes_of(path("b.txt")), "выписка");
  EXPECT_EQ(blocks(path("b.txt.sgn")), 2);
  EXPECT_EQ(state_.files_done, 4);
  EXPECT_EQ(state_.files_failed, 0);
  EXPECT_TRUE(box_texts().empty());
  const std::string id = "\"" + key_set().user_id + "\"";
  // The entry names the signed file in both modes: line_b has b.txt, not b.txt.sgn.
  const std::string line_a = heading + ansi("Файл: \"" + path("a.txt") + "\"\n\t\tПодписал " + id + " - OK\n");
  const std::string line_b = heading + ansi("Файл: \"" + path("b.txt") + "\"\n\t\tПодписал " + id + " - OK\n");
  // Comparing the whole journal also proves the order of the entries and that nothing else was
  // written between them.
  EXPECT_EQ(bytes_of(log()), line_a + line_a + line_b + line_b);
}

TEST_F(FileOperations, AFailedDetachedSignatureLeavesNoEmptyFileAndKeepsAnOldOne) {
  load_user_key();
  make("a.txt", "данные");
  state_.sign.extsgn = 1;
  SignOneFile(nullptr, state_, path("a.txt"));  // an old .sgn with one block
  // Taken before the failing attempt, to show afterwards that a refused signature leaves an
  // existing .sgn byte for byte as it was.
  const std::string old_sgn = bytes_of(path("a.txt.sgn"));
  make("b.txt", "данные");
  state_.release_key();  // no key: cr_sign_hash refuses
  SignOneFile(nullptr, state_, path("a.txt"));
  // Here no .sgn existed before, so a file created for the signature must be gone again after the
  // refusal.
  SignOneFile(nullptr, state_, path("b.txt"));
  EXPECT_EQ(bytes_of(path("a.txt.sgn")), old_sgn);
  EXPECT_FALSE(fs::exists(path("b.txt.sgn")));
  // The one success is the first signature of a.txt; the two failures are both attempts made
  // without a key.
  EXPECT_EQ(state_.files_done, 1);
  EXPECT_EQ(state_.files_failed, 2);
  const std::vector<std::string> texts = box_texts();
  ASSERT_EQ(texts.size(), 2u);
  // rfind with position 0 returns 0 just when the text starts with the given prefix. The error
  // number after it comes from the core and is left out of the comparison. This failure names
  // b.txt itself, while failures to open the output name the .sgn.
  EXPECT_EQ(texts[1].rfind("Файл не подписан!|Файл: " + path("b.txt") + "\nНе подписан!\n\nОшибка номер ", 0), 0u)
      << texts[1];
}

TEST_F(FileOperations, AnOutputThatDoesNotOpenGivesTheTextsOf46And12) {
  load_user_key();
  make("a.txt", "данные");
  // Held by another program as far as an open for reading can tell: only
  // regular files open.
  ASSERT_EQ(mkfifo(path("a.txt.sgn").c_str(), 0600), 0);
  state_.sign.extsgn = 1;
  SignOneFile(nullptr, state_, path("a.txt"));
  // A detached file that cannot be created: its folder is missing.
  SignOneFile(nullptr, state_, path("missing/b.txt"));
  const std::vector<std::string> texts = box_texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Файл не подписан!|Файл: " + path("a.txt.sgn") + "\nНе подписан!\nИспользуется другим приложением\n");
  EXPECT_EQ(texts[1],
            "Файл не подписан!|Файл: " + path("missing/b.txt.sgn") + "\nНе подписан!\nНе могу открыть файл на запись!\n");
  EXPECT_TRUE(fs::exists(path("a.txt.sgn")));  // not ours to delete
  // The log carries the same reasons as the boxes, but on one line: the line break after the first
  // sentence of the box becomes a space.
  EXPECT_EQ(bytes_of(log()),
            heading + ansi("Файл: \"" + path("a.txt.sgn") + "\"\n\t\tНе подписан! Используется другим приложением\n") +
                heading +
                ansi("Файл: \"" + path("missing/b.txt.sgn") + "\"\n\t\tНе подписан! Не могу открыть файл на запись!\n"));
}

TEST_F(FileOperations, OutputNamesOfEncryptionAndDecryption) {
  // Both name suffixes on and no folders: encryption adds ".CRY" or takes off ".DECRY", and
  // decryption does the reverse.
  CryptSettings both;
  both.cry_ext = 1;
  both.decry_ext = 1;
  // Same suffix rules, with the folder part replaced. The configured folder ends in a backslash
  // and is put straight before the file name, so "c:\d\a.txt" becomes "c:\out\a.txt.CRY".
  CryptSettings folders = both;
  folders.cry_use_dir = 1;
  folders.decry_use_dir = 1;
  folders.cry_dir_ext = "c:\\out\\";
  folders.decry_dir_ext = "c:\\plain\\";
  // Default settings leave the name unchanged, so the output replaces the input.
  const CryptSettings in_place;
  // The rows fix the limits of taking a suffix off: the match is case-sensitive, so "a.cry" gains
  // ".DECRY", and the whole path has to be longer than the short names shown. "c:\d\a.CRY" loses
  // its suffix, while "a.CRY" keeps it and becomes "a.CRY.DECRY".
  const struct {
    const CryptSettings* settings;
    bool encrypt;
    const char* path;
    const char* output;
  } cases[] = {
      {&both, true, "c:\\d\\a.txt", "c:\\d\\a.txt.CRY"},
      {&both, true, "c:\\d\\a.txt.DECRY", "c:\\d\\a.txt"},
      {&both, true, "b.DECRY", "b.DECRY.CRY"},  // seven characters: too short to lose ".DECRY"
      {&both, true, "c:\\d\\a.decry", "c:\\d\\a.decry.CRY"},
      {&both, false, "c:\\d\\a.CRY", "c:\\d\\a"},
      {&both, false, "a.CRY", "a.CRY.DECRY"},  // five characters keep ".CRY"
      {&both, false, "c:\\d\\a.cry", "c:\\d\\a.cry.DECRY"},
      {&folders, true, "c:\\d\\a.txt", "c:\\out\\a.txt.CRY"},
      {&folders, false, "c:\\d\\a.txt.CRY", "c:\\plain\\a.txt"},
      {&folders, true, "a.txt", "c:\\out\\a.txt.CRY"},
      {&in_place, true, "c:\\d\\a.txt", "c:\\d\\a.txt"},
      {&in_place, false, "c:\\d\\a.CRY", "c:\\d\\a.CRY"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.encrypt ? EncryptedOutput(*c.settings, c.path) : DecryptedOutput(*c.settings, c.path), c.output)
        << c.path;
}

TEST_F(FileOperations, RoundTripsForTheNetworksSubscribersAndTheCentresRetry) {
  // The line break and the long run of control bytes show that the file is treated as binary and
  // comes back unchanged.
  const std::string plain = std::string("расчётный файл\r\n") + std::string(5000, '\x07');
  // The centre writes to subscriber 7: a named output, and one in place.
  load_network_key("net1.skl");
  state_.crypt.cry_ext = 1;
  state_.crypt.decry_ext = 1;
  state_.crypt.cr_number = 7;
  make("for7.txt", plain);
  EncryptOneFile(nullptr, state_, path("for7.txt"));
  // Without the suffixes the output name equals the input name, so the next file is encrypted over
  // itself.
  state_.crypt.cry_ext = 0;
  state_.crypt.decry_ext = 0;
  make("in place.txt", plain);
  EncryptOneFile(nullptr, state_, path("in place.txt"));
  // Compared inside EXPECT_TRUE so that a failure does not print thousands of bytes.
  EXPECT_TRUE(bytes_of(path("in place.txt")) != plain);
  EXPECT_EQ(box_texts(), std::vector<std::string>{});
  // Changes who is reading. The old handles are released first because SetUp overwrites the
  // context in state_. The counters are not reset, so the totals at the end of the test cover all
  // the readers. The suffix settings are switched back on because an earlier step may have turned
  // them off.
  const auto as_subscriber = [&](const char* table) {
    state_.release_handles();
    SetUp();
    load_network_key(table);
    state_.crypt.cry_ext = 1;
    state_.crypt.decry_ext = 1;
  };

  // Subscriber 2 cannot read it: the number text, not 42.
  as_subscriber("net2.skl");
  DecryptOneFile(nullptr, state_, path("for7.txt.CRY"));
  std::vector<std::string> texts = box_texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Файл не расшифрован!|Файл: " + path("for7.txt.CRY") +
                          "\n\nНе могу расшифровать файл!\nМой собственный криптономер не совпадает\nс криптономером "
                          "внутри файла\n");
  EXPECT_FALSE(fs::exists(path("for7.txt.CRY.DECRY")));

  // Subscriber 7 reads both, one of them in place.
  as_subscriber("net7.skl");
  // The source from the encryption step is still there under the name decryption will write.
  // Without removing it, the comparison below would pass even if nothing had been decrypted.
  fs::remove(path("for7.txt"));
  DecryptOneFile(nullptr, state_, path("for7.txt.CRY"));
  EXPECT_TRUE(bytes_of(path("for7.txt")) == plain);
  // "in place.txt" was encrypted without a suffix, so it has to be decrypted over itself too.
  state_.crypt.cry_ext = 0;
  state_.crypt.decry_ext = 0;
  DecryptOneFile(nullptr, state_, path("in place.txt"));
  EXPECT_TRUE(bytes_of(path("in place.txt")) == plain);
  EXPECT_EQ(box_texts(), std::vector<std::string>{});

  // The centre reads it with the entry of subscriber 7.
  as_subscriber("net1.skl");
  // Removed again, so that the match below can come from the centre's decryption and not from
  // subscriber 7's.
  fs::remove(path("for7.txt"));
  DecryptOneFile(nullptr, state_, path("for7.txt.CRY"));
  EXPECT_TRUE(bytes_of(path("for7.txt")) == plain);
  EXPECT_EQ(box_texts(), std::vector<std::string>{});

  // A recipient past the end of the centre's table: the load fails, 42.
  std::string bytes = bytes_of(path("for7.txt.CRY"));
  // Guards the two writes below, which index bytes 6 and 7.
  ASSERT_GE(bytes.size(), 8u);
  // The recipient's number sits in bytes 6 and 7 of the encrypted file, low byte first. 300 is
  // 0x012C, so byte 6 gets 0x2C and byte 7 gets 0x01.
  bytes[6] = static_cast<char>(300 & 0xff);
  bytes[7] = static_cast<char>(300 >> 8);
  make("far.CRY", bytes);
  // Starts as 1 so that the 0 checked below proves the failing load cleared the handle and did not
  // just leave it alone.
  cr_handle none = 1;
  EXPECT_EQ(LoadCompositeKey(state_, state_.crypt.skey, path("far.CRY"), 1, &none), 0);
  EXPECT_EQ(none, 0);
  DecryptOneFile(nullptr, state_, path("far.CRY"));
  texts = box_texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Файл не расшифрован!|Файл: " + path("far.CRY") +
                          "\n\nНе могу расшифровать файл!\nОшибка загрузки ключа\n");
  // A file that is not encrypted.
  make("plain.CRY", "не зашифрован, но длиннее заголовка файла");
  DecryptOneFile(nullptr, state_, path("plain.CRY"));
  texts = box_texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Файл не расшифрован!|Файл: " + path("plain.CRY") + "\n\nФайл не зашифрован");
  // Five successes: two encryptions by the centre, two decryptions by subscriber 7 and one by the
  // centre. The three failures are subscriber 2, far.CRY and plain.CRY; the direct
  // LoadCompositeKey call is not counted.
  EXPECT_EQ(state_.files_done, 5);
  EXPECT_EQ(state_.files_failed, 3);
}

TEST_F(FileOperations, EncryptionFailuresAndTheirLogLines) {
  load_network_key("net2.skl");
  state_.crypt.cr_number = 7;
  // Three failures follow, each at a different stage: the output cannot be created, the input
  // cannot be opened, and the subscriber's number is refused.
  state_.crypt.cry_ext = 1;
  state_.crypt.cry_use_dir = 1;
  state_.crypt.cry_dir_ext = path("missing") + "/";
  make("a.txt", "текст");
  EncryptOneFile(nullptr, state_, path("a.txt"));
  // Drops the missing output folder and the suffix, so the next two files are encrypted in place.
  // The loaded network key lies outside these settings and stays, but the recipient has to be set
  // again.
  state_.crypt = CryptSettings{};
  state_.crypt.cr_number = 7;
  ASSERT_EQ(mkfifo(path("held.txt").c_str(), 0600), 0);
  EncryptOneFile(nullptr, state_, path("held.txt"));
  make("b.txt", "текст");
  state_.crypt.cr_number = 300;
  EncryptOneFile(nullptr, state_, path("b.txt"));
  const std::vector<std::string> texts = box_texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Файл не зашифрован!|Файл: " + path("a.txt") + "\nНе зашифрован!\nНе могу создать выходной файл: " +
                          path("missing") + "/a.txt.CRY\n");
  EXPECT_EQ(texts[1], "Файл не зашифрован!|Файл: " + path("held.txt") + "\nНе зашифрован!\nИспользуется другим приложением\n");
  EXPECT_EQ(texts[2], "Файл не зашифрован!|Файл: " + path("b.txt") + "\nНе зашифрован! Ошибка в номере ключа!\n");
  // b.txt was to be overwritten in place, so a refused number must leave its content as it was.
  EXPECT_EQ(bytes_of(path("b.txt")), "текст");
  EXPECT_EQ(state_.files_failed, 3);
}

TEST_F(FileOperations, HashFilePrefixFailuresAndItsDigest) {
  make("a.bin", "0123456789");
  unsigned char digest[32] = {};
  // cut is the number of bytes left off the end of the file. For the ten bytes of a.bin, a cut of
  // 10 hashes an empty message and succeeds, while 11 reaches past the start and returns 46. A
  // missing file gives 12, and a missing context or path gives 32.
  const struct {
    const char* what;
    cr_handle context;
    std::string path;
    std::int64_t cut;
    int result;
  } cases[] = {
      {"no context", 0, path("a.bin"), 0, 32},  {"no path", state_.context, "", 0, 32},
      {"missing", state_.context, path("none.bin"), 0, 12}, {"cut past the start", state_.context, path("a.bin"), 11, 46},
      {"whole", state_.context, path("a.bin"), 0, 0},      {"all cut", state_.context, path("a.bin"), 10, 0},
  };
  // Checks return codes alone; the digest's value is compared with OpenSSL's in the next test.
  for (const auto& c : cases) EXPECT_EQ(HashFilePrefix(state_.core, c.context, c.path, c.cut, digest), c.result) << c.what;
}

// OpenSSL's md_gost94 of the same bytes, with and without a cut.
TEST_F(FileOperations, HashFilePrefixIsTheEnginesMdGost94) {
  ENGINE* engine = openssl_gost_engine();
  // The engine is an outside dependency, so where it does not load the test is skipped, not
  // failed.
  if (engine == nullptr) GTEST_SKIP() << "OpenSSL's GOST engine did not load";
  std::string bytes(200000, '\0');
  // i * 7 alone would repeat every 256 bytes. Adding i / 251 shifts the pattern: byte 251 is 222
  // and byte 507 is 223, so blocks read twice or in the wrong order change the digest.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  make("big.bin", bytes);
  // From nothing cut to everything cut. With 200000 the message is empty and must still match
  // OpenSSL; with 81920 the first 118080 bytes are hashed.
  for (std::int64_t cut : {0, 1, 96, 81920, 200000}) {
    unsigned char digest[32] = {};
    ASSERT_EQ(HashFilePrefix(state_.core, state_.context, path("big.bin"), cut, digest), 0) << cut;
    unsigned char expected[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    ASSERT_EQ(EVP_Digest(bytes.data(), bytes.size() - static_cast<std::size_t>(cut), expected, &size,
                         ENGINE_get_digest(engine, NID_id_GostR3411_94), engine),
              1);
    // Makes sure OpenSSL filled the 32 bytes that the comparison below reads.
    ASSERT_EQ(size, 32u);
    EXPECT_TRUE(std::equal(digest, digest + 32, expected)) << cut;
  }
}

TEST(CertificateWordEnding, FollowsTheNumber) {
  // Endings put after "сертификат". The last digit decides, except that 11 to 14 at the end take
  // "ов": 21 gives no ending, but 111 ends in 11 and gives "ов". Zero also takes "ов".
  const std::pair<int, const char*> cases[] = {{1, ""},   {2, "а"},  {4, "а"},  {5, "ов"},  {11, "ов"}, {12, "ов"},
                                               {14, "ов"}, {21, ""},  {22, "а"}, {111, "ов"}, {0, "ов"}};
  for (const auto& c : cases) EXPECT_STREQ(CertificateWordEnding(c.first), c.second) << c.first;
}

TEST_F(FileOperations, SummaryTexts) {
  // The counters are set by hand and no file is touched: the texts depend on state_ and the
  // arguments alone. The second argument chooses the form, counts for several files or the file's
  // name for one.
  state_.files_done = 2;
  state_.files_failed = 1;
  const std::string id = "USER0001";
  EXPECT_EQ(SignSummaryText(state_, 3, "", id), "Подписано файлов: 2\nОшибок при подписи файлов: 1\nПодписал: USER0001");
  // Without failures the line that counts errors disappears, instead of showing 0.
  state_.files_failed = 0;
  EXPECT_EQ(SignSummaryText(state_, 3, "", id), "Подписано файлов: 2\nПодписал: USER0001");
  state_.files_done = 1;
  EXPECT_EQ(SignSummaryText(state_, 1, "c:\\a.txt", id), "Подписан файл: c:\\a.txt\nПодписал: USER0001");
  state_.files_failed = 1;
  state_.files_done = 0;
  // For a single failed file the signer's line is left out, as nothing was signed.
  EXPECT_EQ(SignSummaryText(state_, 1, "c:\\a.txt", id), "Файл не был подписан: c:\\a.txt");
  // Turning certificates on must not add the P7S sentence when the one file failed.
  state_.with_certificates = true;
  EXPECT_EQ(SignSummaryText(state_, 1, "c:\\a.txt", id), "Файл не был подписан: c:\\a.txt");
  state_.files_failed = 0;
  state_.files_done = 1;
  const std::pair<int, const char*> words[] = {{1, "сертификат"}, {2, "сертификата"}, {12, "сертификатов"},
                                               {21, "сертификат"}};
  for (const auto& w : words) {
    // The number goes through the same word endings as above, now inside the full sentence: 12
    // gives "12 сертификатов" and 21 gives "21 сертификат".
    state_.embedded_certificates = w.first;
    EXPECT_EQ(SignSummaryText(state_, 1, "c:\\a.txt", id),
              "Подписан файл: c:\\a.txt\nПодписал: USER0001\n\nЭП и " + std::to_string(w.first) + " " + w.second +
                  " PKCS#7 записаны в отдельный файл P7S");
  }
  state_.embedded_certificates = 2;
  state_.files_done = 2;
  state_.files_failed = 1;
  // The validity text closes the summary on a line of its own; while it was empty, in the cases
  // above, no line was added for it.
  state_.validity_text = "Срок действия сертификата: осталось 22 дня";
  EXPECT_EQ(SignSummaryText(state_, 3, "", id),
            "Подписано файлов: 2\nОшибок при подписи файлов: 1\nПодписал: USER0001\n\nЭП и 2 сертификата PKCS#7 "
            "записаны в отдельный файл P7S\nСрок действия сертификата: осталось 22 дня");
  state_.files_failed = 0;
  EXPECT_EQ(SignSummaryText(state_, 2, "", id),
            "Подписано файлов: 2\nПодписал: USER0001\n\nЭП и 2 сертификата PKCS#7 записаны в отдельный файл "
            "P7S\nСрок действия сертификата: осталось 22 дня");

  state_.crypt.cr_number = 7;
  state_.files_done = 1;
  state_.files_failed = 0;
  EXPECT_EQ(EncryptSummaryText(state_, 1, "c:\\a.txt"), "Зашифрован файл: \"c:\\a.txt\"\nВ адрес абонента номер: 7");
  EXPECT_EQ(DecryptSummaryText(state_, 1, "c:\\a.txt"), "Расшифрован файл: c:\\a.txt");
  state_.files_done = 0;
  state_.files_failed = 1;
  // With nothing done the encryption and decryption summaries are empty, even when files failed,
  // for one file as well as for several.
  EXPECT_EQ(EncryptSummaryText(state_, 1, "c:\\a.txt"), "");
  EXPECT_EQ(EncryptSummaryText(state_, 3, ""), "");
  EXPECT_EQ(DecryptSummaryText(state_, 3, ""), "");
  state_.files_done = 2;
  EXPECT_EQ(EncryptSummaryText(state_, 3, ""),
            "Зашифровано файлов: 2\nОшибок при шифровании файлов: 1\nВ адрес абонента номер: 7");
  EXPECT_EQ(DecryptSummaryText(state_, 3, ""), "Расшифровано файлов: 2\nОшибок при шифровании файлов: 1");
  state_.files_failed = 0;
  EXPECT_EQ(EncryptSummaryText(state_, 2, ""), "Зашифровано файлов: 2\nВ адрес абонента номер: 7");
  EXPECT_EQ(DecryptSummaryText(state_, 2, ""), "Расшифровано файлов: 2");
}

TEST_F(FileOperations, ThreeFilesOneFailingThenTheSummaryReleases) {
  load_user_key();
  make("a.txt", "1");
  make("c.txt", "3");
  // b.txt is never created, so the middle file fails, and c.txt shows that the run goes on after a
  // failure.
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) SignOneFile(nullptr, state_, path(name));
  // Discards the box of the failed file so that the summary's box is the one left to count.
  box_texts();
  ShowSignSummary(nullptr, state_, 3, path("c.txt"));
  const std::vector<std::string> texts = box_texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Подпись завершена|Подписано файлов: 2\nОшибок при подписи файлов: 1\nПодписал: " +
                          key_set().user_id);
  // Showing the summary ends the command: key and context are released, and the table of core
  // functions is emptied as well. No operation can follow without a new set-up.
  EXPECT_EQ(state_.private_key, 0);
  EXPECT_EQ(state_.context, 0);
  EXPECT_EQ(state_.core.cr_init, nullptr);

  // -1 after a failed set-up: nothing shown, everything released.
  SetUp();
  load_network_key("net2.skl");
  // A count that would normally give a summary text, so the silence below comes from the -1.
  state_.files_done = 2;
  ShowDecryptSummary(nullptr, state_, -1, "");
  EXPECT_TRUE(box_texts().empty());
  // The handles are released even though nothing was shown. TearDown then releases the same state
  // once more, so release_handles has to accept handles that are already 0.
  EXPECT_EQ(state_.network_key, 0);
  EXPECT_EQ(state_.context, 0);
}

// CMS signatures with the chain walk's user: its suite key under the
// fixture master key, its certificate, the root and intermediate trusted.
class CmsOperations : public FileOperations {
 protected:
  // Replaces the base set-up and does not extend it: this context is opened on a different key
  // database, so the log and the clock have to be configured again here. TearDown is inherited and
  // releases the handles loaded below.
  void SetUp() override {
    key_set();  // seeds the process's generator
    state_.core = binding::linked_core();
    state_.asn1 = operations::linked_asn1();
    state_.cms = operations::linked_cms();
    const fs::path main_key = SUITE_MAIN_KEY_DIR, master = SUITE_MASTER_KEY_DIR, walk = WALK_PKI_DIR;
    int flags = 0;
    ASSERT_EQ(cr_init(0, (main_key / "gk_plain.db3").string().c_str(), (main_key / "uz.db3").string().c_str(), "",
                      nullptr, nullptr, &flags, &state_.context),
              0);
    // The master key record is passed to the loader as bytes in memory, while the user's key is
    // given as a path.
    const std::string record = bytes_of(master / "mask.key");
    char id[100] = {};
    int id_size = sizeof id;
    ASSERT_EQ(cr_load_elgkey_mk(state_.context, record.data(), static_cast<int>(record.size()),
                                (walk / "user_suite.key").string().c_str(), 0, nullptr, nullptr, id, &id_size,
                                &state_.private_key),
              0);
    // DER bytes of the signer's certificate. They belong to the key just loaded, and emptying them
    // makes signing fail, which a later test uses.
    const std::string certificate = bytes_of(walk / "user.der");
    state_.signer_certificate.assign(certificate.begin(), certificate.end());
    fs::create_directories(folder_.path() / "trusted");
    for (const char* name : {"root.der", "inter.der"}) fs::copy_file(walk / name, folder_.path() / "trusted" / name);
    // The store is given as a wildcard, so the folder it names is created for this test and holds
    // just the root and the intermediate.
    state_.ca_store_path = (folder_.path() / "trusted" / "*.der").u8string();
    // OpenSSL gets the same two certificates as one PEM file, so both verifiers trust the same
    // chain.
    std::ofstream(folder_.path() / "ca.pem", std::ios::binary) << bytes_of(walk / "root.pem")
                                                                << bytes_of(walk / "inter.pem");
    testing_support::write_gost_engine_configuration(path("openssl.cnf"));
    state_.sign.use_sertif = 1;
    state_.with_certificates = true;
    // The CMS library gets the same journal as the operations, so tests of this fixture search the
    // log for an entry and do not compare it whole.
    state_.sign.log_file = log().u8string();
    install_error_texts();
    common::operation_log().configure(true, log().u8string(), common::OperationLog::console_entry_cut,
                                      extension_log_lines);
    common::operation_log().set_time_source(fixed_time);
  }

  // Number of signers as the CMS library reads it from the .p7s; the other results are declined
  // with null pointers.
  std::uint32_t signers(const std::string& p7s) {
    std::uint32_t count = 0, content = 0;
    EXPECT_EQ(state_.cms.GetCmsDataAndInformation(operations::core_path(p7s).c_str(), nullptr, &content, nullptr,
                                                  nullptr, &count, nullptr, nullptr),
              0);
    return count;
  }
  // Independent check through the openssl program. An empty content means the data is inside the
  // .p7s; otherwise the detached file is passed with -content. -binary prevents line-end
  // conversion, and the verified data lands in verified.out. The program's output is returned, so
  // callers look for its success message.
  std::string openssl_verify(const std::string& p7s, const std::string& content) {
    std::vector<std::string> arguments = {"cms", "-verify", "-binary", "-inform", "DER", "-in", p7s, "-CAfile",
                                          path("ca.pem"), "-out", path("verified.out")};
    if (!content.empty()) {
      arguments.push_back("-content");
      arguments.push_back(content);
    }
    return testing_support::run_openssl_with_engine(path("openssl.cnf"), arguments).output;
  }
};

TEST_F(CmsOperations, P7sWithAndWithoutExtsgnSignedTwiceHoldsTwoSignersTheEngineVerifies) {
  make("a.txt", "платёжное поручение № 1");
  make("b.txt", "платёжное поручение № 2");
  // A read-only log is made writable first.
  make("journal.log", "");
  fs::permissions(log(), fs::perms::owner_read, fs::perm_options::replace);
  SignOneFile(nullptr, state_, path("a.txt"));
  // The owner's write permission has to be back after the first signature, or the entry could not
  // have been written.
  EXPECT_NE(fs::status(log()).permissions() & fs::perms::owner_write, fs::perms::none);
  // For CMS the setting makes no difference to the name: b.txt still gets b.txt.p7s.
  state_.sign.extsgn = 1;
  SignOneFile(nullptr, state_, path("b.txt"));
  ASSERT_TRUE(box_texts().empty());
  EXPECT_EQ(signers(path("a.txt.p7s")), 1u);
  // Read after b.txt was signed but used below in the entry for a.txt, so both signatures have to
  // carry the same number of certificates.
  const int carried = state_.embedded_certificates;
  EXPECT_GT(carried, 0);
  for (const char* name : {"a.txt", "b.txt"}) {
    EXPECT_NE(openssl_verify(path(name) + ".p7s", path(name)).find("Verification successful"), std::string::npos)
        << name;
    // The second signature must join the existing .p7s without breaking the first, so the file is
    // verified again with two signers in it.
    SignOneFile(nullptr, state_, path(name));
    EXPECT_EQ(signers(path(name) + ".p7s"), 2u) << name;
    EXPECT_NE(openssl_verify(path(name) + ".p7s", path(name)).find("Verification successful"), std::string::npos)
        << name;
  }
  EXPECT_EQ(bytes_of(path("a.txt")), "платёжное поручение № 1");
  EXPECT_EQ(state_.files_done, 4);
  const std::string line = heading + ansi("Файл: \"" + path("a.txt") + "\"\n\t\tПодписал \"" +
                                          SignerIdentifier(state_, 40) + "\" (" + std::to_string(carried) +
                                          " сертификат(-ов) PKCS#7 в файле *.p7s) - OK\n");
  // The CMS library's check reports share the log.
  EXPECT_NE(bytes_of(log()).find(line), std::string::npos);
}

TEST_F(CmsOperations, AnAttachedP7sExtractsTheOriginalBytes) {
  state_.sign.add_data_to_cms = 1;
  // The length is given because the literal contains a zero byte, where a plain conversion would
  // stop: 12 bytes of Cyrillic, "\r\n", the zero and 0x01 make 16. With the run of 'z' the file
  // has 70016 bytes.
  const std::string data = std::string("данные\r\n\0\x01", 16) + std::string(70000, 'z');
  make("doc.bin", data);
  SignOneFile(nullptr, state_, path("doc.bin"));
  const std::string verified = openssl_verify(path("doc.bin.p7s"), "");
  EXPECT_NE(verified.find("Verification successful"), std::string::npos) << verified;
  EXPECT_TRUE(bytes_of(path("verified.out")) == data);
  // The original has to go first, or the extraction would ask about overwriting it and the
  // comparison would prove nothing.
  fs::remove(path("doc.bin"));
  ExtractP7sData(nullptr, state_, path("doc.bin.p7s"));
  EXPECT_TRUE(bytes_of(path("doc.bin")) == data);
  std::vector<std::string> texts = box_texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Данные извлечены|Данные из p7s (" + std::to_string(data.size()) +
                          " байт) извлечены в файл с именем " + path("doc.bin"));
}

TEST_F(CmsOperations, ExtractionFromOpenSslSignaturesAndItsRefusals) {
  const fs::path chain = fs::path(WALK_PKI_DIR).parent_path() / "cms_chain";
  fs::copy_file(chain / "one_attached.p7s", path("content.txt.p7s"));
  fs::copy_file(chain / "one_detached.p7s", path("detached.txt.p7s"));
  const std::string content = bytes_of(chain / "content.txt");
  // The output name is the .p7s name without that ending, so the data must appear as content.txt.
  ExtractP7sData(nullptr, state_, path("content.txt.p7s"));
  EXPECT_EQ(bytes_of(path("content.txt")), content);
  ExtractP7sData(nullptr, state_, path("detached.txt.p7s"));
  // A detached signature carries no data, and the refusal must not leave an empty file behind.
  EXPECT_FALSE(fs::exists(path("detached.txt")));
  std::vector<std::string> texts = box_texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], "Ошибка|Файл p7s не содержит данных!\n\nИзвлечение не произведено.");

  // An existing output: No keeps it, as does every failing step of the
  // write after Yes.
  make("content.txt", "старый файл");
  boxes_.boxes.clear();
  // The recorder's hook is replaced by one that still records but also chooses the answer: No to a
  // yes/no question and OK to the rest. The previous hook is kept to be put back at the end.
  platform::MessageBoxHook previous = platform::set_message_box_hook([this](const platform::MessageBoxCall& call) {
    boxes_.boxes.push_back(call);
    return call.buttons == platform::MessageButtons::yes_no ? platform::answer_no : platform::answer_ok;
  });
  ExtractP7sData(nullptr, state_, path("content.txt.p7s"));
  texts = box_texts();
  // After No there is just the question and no further box.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Ошибка|Файл с данными " + path("content.txt") +
                          " уже существует!\n\nХотите перезаписать файл?");
  EXPECT_EQ(bytes_of(path("content.txt")), "старый файл");
  // Same hook with Yes. Its return value is ignored because previous already holds the hook to
  // restore.
  platform::set_message_box_hook([this](const platform::MessageBoxCall& call) {
    boxes_.boxes.push_back(call);
    return call.buttons == platform::MessageButtons::yes_no ? platform::answer_yes : platform::answer_ok;
  });
  // Makes writing, syncing and renaming fail in turn. The old file is restored before a run, the
  // caption of the last box tells success (0) from failure (1), and a failed run must leave the
  // old bytes, show the creation error and leave no file whose name starts with "content.txt.new".
  file_faults::run_table(
      {platform::FileStep::write, platform::FileStep::sync, platform::FileStep::rename},
      [&] { make("content.txt", "старый файл"); },
      [&] {
        boxes_.boxes.clear();
        ExtractP7sData(nullptr, state_, path("content.txt.p7s"));
        return boxes_.boxes.back().caption == "Данные извлечены" ? 0 : 1;
      },
      [&](const file_faults::Fault& fault, int result) {
        EXPECT_EQ(result, 1) << file_faults::describe(fault);
        EXPECT_EQ(bytes_of(path("content.txt")), "старый файл") << file_faults::describe(fault);
        EXPECT_EQ(boxes_.boxes.back().text, "Ошибка создания файла " + path("content.txt"))
            << file_faults::describe(fault);
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_.path()))
          EXPECT_EQ(entry.path().filename().u8string().rfind("content.txt.new", 0), std::string::npos)
              << file_faults::describe(fault);
      });
  // The old text was put back before each run, so finding the new content here shows that the last
  // run went through.
  EXPECT_EQ(bytes_of(path("content.txt")), content);
  // The hooks above capture this fixture, so they must not outlive the test.
  platform::set_message_box_hook(previous);
}

TEST_F(CmsOperations, AFailedCmsSignatureLeavesNoEmptyP7s) {
  make("a.txt", "данные");
  state_.signer_certificate.clear();  // no certificate: the library refuses
  SignOneFile(nullptr, state_, path("a.txt"));
  EXPECT_FALSE(fs::exists(path("a.txt.p7s")));
  EXPECT_EQ(state_.files_failed, 1);
  // A name the ANSI code page cannot hold is refused, not mangled.
  state_.signer_certificate.assign(1, 0);
  make("日本.txt", "данные");
  SignOneFile(nullptr, state_, path("日本.txt"));
  EXPECT_FALSE(fs::exists(path("日本.txt.p7s")));
  // The name a lossy conversion would give, with "?" for each of the two characters. Its absence
  // shows that the signature was not written under a changed name.
  EXPECT_FALSE(fs::exists(path("??.txt.p7s")));
  const std::vector<std::string> texts = box_texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], "Файл не подписан!|Файл: " + path("日本.txt") +
                          "\nНе подписан!\n\nОшибка номер 32\nОшибка в параметрах функции");
}

}  // namespace
}  // namespace contextmenu

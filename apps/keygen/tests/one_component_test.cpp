// One-component keys over the linked core and simulated carriers: a key
// file, a tablet and a token, each area; the key written loads (a key file
// with the password shown) and signs, and its public key file holds the
// record and the identifier. The password dialog's three ways, the
// questions for what is there already, a tablet taken away, the output
// names and folders, and the output that cannot be written.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/keygen/ca_certificate.h"
#include "apps/keygen/key_outputs.h"
#include "apps/keygen/tests/one_component_fixture.h"
#include "platform/file_faults.h"

namespace {

using keygen_test::OneComponent;
using keygen_test::read_bytes;
using keygen_test::utf8;
using testing_support::FakeDialogView;

// Takes the generation from request to finished key and checks the boxes shown, the files left
// behind and whether the key works. Errors are brought about by replacing entries of the state's
// core table with functions that count calls and pass them on to the real core, or by arming a
// file fault from the password hook. Those functions have plain C signatures and cannot hold
// state, so their counters and settings are globals that a test sets before it generates. Tests
// with several cases run TearDown and SetUp between them for fresh files and carriers. The
// remaining tests check the output names and the certificate's owner part without generating a
// key.
std::function<void()> take_tablet_away;
int generation_calls = 0;
// Takes the tablet away first and then calls the real function, so the error that the generation
// handles comes from the core itself. The arguments pass through unchanged.
cr_result generation_without_tablet(cr_handle context, const char* id, char* password, int* password_size,
                                    const char* key_path, int reserved, int slot, cr_handle* pubkey, void* rom_id,
                                    int* rom_length) {
  ++generation_calls;
  take_tablet_away();
  return cr_gen_elgkey_ext(context, id, password, password_size, key_path, reserved, slot, pubkey, rom_id,
                           rom_length);
}

TEST_F(OneComponent, KeysOnEachCarrierAndAreaLoadAndSign) {
  struct Case {
    int mode;
    bool reserve;
  };
  // Mode 0 writes a key file and has a single case. Modes 1 and 2 run once for the main area and
  // once for the reserve one.
  for (const Case c : {Case{0, false}, Case{1, false}, Case{1, true}, Case{2, false}, Case{2, true}}) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.reserve ? " reserve" : " main"));
    // The framework has already run SetUp once and will run TearDown after the body. Tearing down
    // first in each round keeps the two paired.
    TearDown();
    SetUp();
    // SetUp leaves the page and the recorded calls alone. Without these resets the counts below
    // would include the earlier cases.
    page_ = FakeDialogView();
    prnd_calls_.clear();
    passwords_.clear();
    if (c.mode == 1) tablet();
    if (c.mode == 2) token();
    keygen::GenerateOneComponentKeys(state_, page_, request(c.mode, c.reserve));
    ASSERT_FALSE(page_.boxes.empty());
    const auto& last = page_.boxes.back();
    EXPECT_EQ(last.caption, L"Ключи ЭП созданы успешно!");
    EXPECT_NE(last.text.find(c.reserve ? L"Идентификатор дополнительного ключа:\n\"ABCD0001sIvanov\""
                                       : L"Идентификатор ключа:\n\"ABCD0001sIvanov\""),
              std::wstring::npos);
    EXPECT_EQ(prnd_calls_.size(), 1u);
    if (c.mode == 0) {
      ASSERT_EQ(passwords_.size(), 1u);
      EXPECT_EQ(passwords_[0].size(), 6u);
      EXPECT_NE(last.text.find(L"Пароль:      " + platform::to_wide(passwords_[0], platform::CodePage::utf8)),
                std::wstring::npos);
      // The key file's path reaches the generator's seeding only in mode 0. For a carrier the path
      // is empty although the request holds one.
      EXPECT_EQ(prnd_calls_[0], "0 0 " + utf8(path("keys/sign_ABCD0001.key")));
    } else {
      EXPECT_TRUE(passwords_.empty());
      EXPECT_EQ(last.text.find(L"Пароль"), std::wstring::npos);
      EXPECT_EQ(prnd_calls_[0], "0 " + std::to_string(c.mode) + " ");
    }
    // The last password shown is the accepted one. On a carrier none was shown, and the empty
    // string goes unused.
    expect_key_loads_and_signs(c.mode, c.reserve, passwords_.empty() ? std::string() : passwords_.back());
    // Zero shows that the generation closed its own context and did not leave that to TearDown.
    EXPECT_EQ(state_.context, 0);
  }
}

TEST_F(OneComponent, AnotherPasswordMakesAnotherKeyAndCancelKeepsTheFile) {
  // Two refusals and an OK show three passwords, and the key file must open with the third,
  // passwords_[2].
  password_answers_ = {NEW_PASSWORD_ANOTHER, NEW_PASSWORD_ANOTHER, common::id_ok};
  keygen::GenerateOneComponentKeys(state_, page_, request(0));
  ASSERT_EQ(passwords_.size(), 3u);
  expect_key_loads_and_signs(0, false, passwords_[2]);
  const std::string key_path = utf8(path("keys/sign_ABCD0001.key"));
  int flags = 0;
  cr_handle context = 0;
  ASSERT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context), 0);
  char id[100];
  int id_length = sizeof id;
  cr_handle key = 0;
  // Passwords are random, so the first and the third may happen to be equal. The first would then
  // rightly open the key, and the check is skipped.
  if (passwords_[0] != passwords_[2]) {
    EXPECT_NE(cr_read_skey(context, passwords_[0].c_str(), 6, key_path.c_str(), id, &id_length, &key), 0);
  }
  cr_uninit(context);

  // Cancel: the key file stays, nothing else is written.
  TearDown();
  SetUp();
  page_ = FakeDialogView();
  passwords_.clear();
  password_answers_ = {common::id_cancel};
  keygen::GenerateOneComponentKeys(state_, page_, request(0));
  // The key file is written before its password is shown, so a cancel comes too late to prevent
  // it. The public key file is written only after OK and is therefore absent.
  EXPECT_TRUE(platform::path_exists(path("keys/sign_ABCD0001.key")));
  EXPECT_FALSE(platform::path_exists(path("pub/ABCD0001.key")));
  ASSERT_EQ(page_.boxes.size(), 1u);
  EXPECT_EQ(page_.boxes[0].text, L"Внимание! Ключи ЭП не созданы!");
  EXPECT_EQ(state_.context, 0);
}

TEST_F(OneComponent, WhatIsThereAlreadyIsAskedFor) {
  // A key file kept: nothing more is said or made.
  keygen::GenerateOneComponentKeys(state_, page_, request(0));
  const std::string first = read_bytes(path("keys/sign_ABCD0001.key"));
  page_ = FakeDialogView();
  // The answer is for the question about the existing key file. No ends the run there, without the
  // box that says no keys were made.
  page_.box_answers = {common::id_no};
  keygen::GenerateOneComponentKeys(state_, page_, request(0));
  ASSERT_EQ(page_.boxes.size(), 1u);
  EXPECT_EQ(page_.boxes[0].caption, L"Файл уже существует");
  EXPECT_EQ(read_bytes(path("keys/sign_ABCD0001.key")), first);

  // A reserve key on the tablet refused.
  tablet();
  page_ = FakeDialogView();
  keygen::GenerateOneComponentKeys(state_, page_, request(1, true));
  // A new page drops the boxes of the first reserve key, so the count of two below covers the
  // refused run alone.
  page_ = FakeDialogView();
  page_.box_answers = {common::id_no};
  auto again = request(1, true);
  // With a different identifier in the request, the expected question shows that the name in it is
  // read from the tablet and not taken from the request.
  again.identifier = L"ABCD0002sPetrov";
  keygen::GenerateOneComponentKeys(state_, page_, again);
  ASSERT_EQ(box_texts().size(), 2u);
  EXPECT_EQ(box_texts()[0],
            L"На таблетке обнаружен дополнительный ключ с идентификатором:\n\"ABCD0001sIvanov\"\n\nВы хотите записать на "
            L"его место новый ключ?\nСтарый ключ будет удален безвозвратно!");
  EXPECT_EQ(box_texts()[1], L"Внимание! Ключи ЭП не созданы!");
  // Yes: the new key takes the place.
  page_ = FakeDialogView();
  page_.box_answers = {common::id_yes};
  keygen::GenerateOneComponentKeys(state_, page_, again);
  EXPECT_EQ(page_.boxes.back().caption, L"Ключи ЭП созданы успешно!");
  EXPECT_EQ(attach_prompts_.size(), 0u);  // the tablet answered every time
}

TEST_F(OneComponent, TheTabletTakenAwayEndsAfterFiveTries) {
  // The table entry is replaced after SetUp, which fills the whole table from the linked core.
  // Another SetUp would undo the replacement.
  tablet();
  // The tablet answers the first looks and is gone when the key is written.
  state_.core.cr_gen_elgkey_ext = generation_without_tablet;
  // The global keeps a pointer to this fixture after the test has ended, so any test that installs
  // generation_without_tablet must assign it anew.
  take_tablet_away = [this] { set_faults("t", "absent=1\n"); };
  generation_calls = 0;
  keygen::GenerateOneComponentKeys(state_, page_, request(1));
  // The tablet stays absent after the first call, so every try fails, and the count shows that the
  // generation stops at five.
  EXPECT_EQ(generation_calls, 5);
  EXPECT_EQ(box_texts(), (std::vector<std::wstring>{
                             L"Вы не плотно прижали таблетку к съемнику.\nПовторите генерацию ключей позже!",
                             L"Внимание! Ключи ЭП не созданы!"}));
  EXPECT_EQ(state_.context, 0);
}

int prnd_writes = 0;
int prnd_write_failures = 0;
int prnd_write_code = 0;
// The count goes up before the comparison. With two failures set, calls 1 and 2 return the code
// and call 3 reaches the core, three writes in all.
cr_result state_write_failing_first(cr_handle context, const char* state_path) {
  if (++prnd_writes <= prnd_write_failures) return prnd_write_code;
  return cr_write_prnd(context, state_path);
}

// The token's generator state is written before each try of the key: a
// failing write is tried again, five failures end the generation.
TEST_F(OneComponent, TheTokenStateWriteIsTriedFiveTimes) {
  // Two failures leave tries to spare, and five use them all up. Seven are more than the
  // generation will try, so the count of five in that case is its own limit. Code 35 has a message
  // of its own, while code 12 is reported by number.
  const struct {
    int failures;
    int code;
    const wchar_t* message;  // none: the key is made
  } cases[] = {{2, 35, nullptr},
               {5, 35, L"Вы не вставили Fobrix в съемник.\nПовторите генерацию ключей позже!"},
               {7, 12, L"Ошибка номер 12 ("}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failures);
    TearDown();
    SetUp();
    page_ = FakeDialogView();
    token();
    // This must follow SetUp in every round, because SetUp puts the real function back.
    state_.core.cr_write_prnd = state_write_failing_first;
    prnd_writes = 0;
    prnd_write_failures = c.failures;
    prnd_write_code = c.code;
    keygen::GenerateOneComponentKeys(state_, page_, request(2));
    if (c.message == nullptr) {
      EXPECT_EQ(prnd_writes, c.failures + 1);
      EXPECT_EQ(page_.boxes.back().caption, L"Ключи ЭП созданы успешно!");
      expect_key_loads_and_signs(2, false, "");
      continue;
    }
    EXPECT_EQ(prnd_writes, 5);
    const auto texts = box_texts();
    ASSERT_EQ(texts.size(), 2u);
    // rfind with position 0 matches only at the start, so the case gives just the opening of the
    // message and the error's text after the number stays unchecked.
    EXPECT_EQ(texts[0].rfind(c.message, 0), 0u) << utf8(texts[0]);
    EXPECT_EQ(texts[1], L"Внимание! Ключи ЭП не созданы!");
    EXPECT_FALSE(platform::path_exists(path("pub/ABCD0001.key")));
  }
}

// A write, sync or rename failing under the public key file: the file
// there before stays as it was, and nothing half-written is left beside it.
TEST_F(OneComponent, AFailingOutputWriteLeavesNoPartialFile) {
  for (const platform::FileStep step : {platform::FileStep::write, platform::FileStep::sync, platform::FileStep::rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    TearDown();
    SetUp();
    page_ = FakeDialogView();
    platform::make_folder(path("pub"));
    // Known contents make a lost or partly replaced file visible. The queued Yes answers the
    // question about overwriting it.
    platform::sim::write_file(path("pub/ABCD0001.key"), "the key before");
    page_.box_answers = {common::id_yes};
    // Armed only once the password is shown. By then the key file is written, so the fault cannot
    // hit that file and falls on the public key file.
    on_password = [step] { platform::file_fault_arm(step, 1); };
    keygen::GenerateOneComponentKeys(state_, page_, request(0));
    // Without this check a fault that never struck would go unnoticed. It is disarmed before the
    // test's own file access and the next case.
    EXPECT_TRUE(platform::file_fault_fired());
    platform::file_fault_disarm();
    EXPECT_EQ(read_bytes(path("pub/ABCD0001.key")), "the key before");
    std::vector<std::string> names;
    // The folder is listed because a temporary file left behind would have a name the test cannot
    // know.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path() / "pub"))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"ABCD0001.key"});
    EXPECT_TRUE(shown(L"Не могу создать файл с открытым ключом!\n\nОшибка номер 47"));
    EXPECT_EQ(box_texts().back(), L"Открытый ключ не записан!");
  }
}

// Three ways to end before a key is made. Without a reader the driver message is the only box.
// With an empty reader the fixture cancels the wait, and the box that no keys were made follows.
// An empty identifier is refused with one box.
TEST_F(OneComponent, NoCarrierGivesTheDriverMessageOrTheWait) {
  keygen::GenerateOneComponentKeys(state_, page_, request(1));
  ASSERT_EQ(page_.boxes.size(), 1u);
  EXPECT_EQ(page_.boxes[0].text, L"Не найден драйвер таблетки Hollet");
  // The reader without its tablet: the wait, given up.
  install_reader(1, "");
  page_ = FakeDialogView();
  keygen::GenerateOneComponentKeys(state_, page_, request(1));
  ASSERT_EQ(attach_prompts_.size(), 1u);
  EXPECT_EQ(attach_prompts_[0], L"Приложите таблетку для записи ключа ЭП");
  EXPECT_EQ(box_texts(), std::vector<std::wstring>{L"Внимание! Ключи ЭП не созданы!"});
  // An empty identifier.
  page_ = FakeDialogView();
  auto empty = request(0);
  empty.identifier.clear();
  keygen::GenerateOneComponentKeys(state_, page_, empty);
  EXPECT_EQ(box_texts(), std::vector<std::wstring>{L"Не задан идентификатор пользователя!"});
}

TEST(KeyOutputNames, NamesFromTheIdentifier) {
  struct Case {
    const wchar_t* identifier;
    int kind;
    const wchar_t* output;
    const wchar_t* printout;
  };
  // The first eight characters name both files, with dots and characters not allowed in file names
  // turned into underscores: "..\..\x\yz" is cut to "..\..\x\" and becomes "______x_", so an
  // identifier cannot lead out of the folder. With fewer than eight characters the fixed names
  // publ and hex_publ are used, except that kind 2 puts "cert" before the cleaned identifier.
  // Characters are counted, not bytes, as the Cyrillic case shows.
  const Case cases[] = {
      {L"ABCD0001sIvanov", 0, L"d\\ABCD0001.key", L"d\\ABCD0001.rtf"},
      {L"ABCD0001sIvanov", 1, L"d\\ABCD0001.crt", L"d\\ABCD0001.rtf"},
      {L"ABCD0001sIvanov", 2, L"d\\ABCD0001.req", L"d\\ABCD0001.rtf"},
      {L"ABCD001", 0, L"d\\publ.key", L"d\\hex_publ.rtf"},
      {L"ABCD001", 1, L"d\\publ.crt", L"d\\hex_publ.rtf"},
      {L"AB/D", 2, L"d\\certAB_D.req", L"d\\hex_publ.rtf"},
      {L"..\\..\\x\\yz", 0, L"d\\______x_.key", L"d\\______x_.rtf"},
      {L"A:*?\"<>|Z", 0, L"d\\A_______.key", L"d\\A_______.rtf"},
      {L"Иванов12x", 0, L"d\\Иванов12.key", L"d\\Иванов12.rtf"},
  };
  for (const Case& c : cases) {
    const auto names = keygen::output_names(L"d", c.identifier, c.kind);
    EXPECT_EQ(names.output, c.output) << utf8(c.identifier);
    EXPECT_EQ(names.printout, c.printout) << utf8(c.identifier);
  }
}

}  // namespace

namespace {

std::string data_file(const char* name) {
  std::string bytes;
  platform::sim::read_file(platform::to_wide(std::string(KEYGEN_DATA_DIR) + "/" + name, platform::CodePage::utf8),
                           bytes);
  return bytes;
}

TEST(CaRecord, OwnerPartMatchesTheModel) {
  struct Case {
    keygen::CaRecordOwner owner;
    const char* model;
  };
  // The part keeps its 470 bytes whether the name has 60 characters and the position 120, as in
  // the second case, or the position and the organisation are empty, as in the third.
  const Case cases[] = {
      {{L"Иванов Иван Иванович", L"Главный бухгалтер", L"ABCD", L"ООО \"Ромашка\"", {30, 11, 2026}},
       "ca_owner_30nov.bin"},
      {{L"Петров Пётр ПетровичПетров Пётр ПетровичПетров Пётр Петрович", std::wstring(120, L'Д'), L"ЖЗИК", L"Банк",
        {31, 1, 2027}},
       "ca_owner_31jan.bin"},
      {{L"A B C", L"", L"12", L"", {15, 5, 2026}}, "ca_owner_15may.bin"},
  };
  for (const Case& c : cases) {
    const auto part = keygen::ca_owner_part(c.owner);
    const std::string model = data_file(c.model);
    // The size is checked first, so a model file that is missing or cut short is reported by name
    // and not as a difference in contents.
    ASSERT_EQ(model.size(), 470u) << c.model;
    EXPECT_EQ(std::string(part.begin(), part.end()), model) << c.model;
  }
}

TEST_F(OneComponent, TheCertificateRecordIsSignedByTheNewKey) {
  state_.wizard.kind = 1;
  state_.wizard.output_kind = 1;
  // Twenty characters and the closing zero take bytes 256 to 276, within the 32 bytes before the
  // owner part at 288.
  state_.wizard.identifier = L"ABCD0001sIvanovIvanI";  // 20 characters
  state_.owner = {L"Иванов Иван Иванович", L"Бухгалтер", L"Банк"};
  auto r = request(0);
  r.identifier = state_.wizard.identifier;
  keygen::GenerateOneComponentKeys(state_, page_, r);
  EXPECT_EQ(page_.boxes.back().caption, L"Ключи ЭП созданы успешно!");
  const std::string crt = read_bytes(path("pub/ABCD0001.crt"));
  // 256 bytes of key record, 32 for the identifier and 470 for the owner make 758 signed bytes.
  // The signature block adds 91, which gives 849.
  ASSERT_EQ(crt.size(), 849u);
  EXPECT_EQ(crt.substr(256, 21), std::string("ABCD0001sIvanovIvanI") + '\0');
  const std::time_t now = std::time(nullptr);
  const std::tm local = *std::localtime(&now);
  // The record carries the local date of the generation. A tm counts months from 0 and years from
  // 1900, hence the two additions.
  keygen::CaRecordOwner owner{L"Иванов Иван Иванович", L"Бухгалтер", L"ABCD", L"Банк",
                              {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900}};
  const auto part = keygen::ca_owner_part(owner);
  EXPECT_EQ(crt.substr(288, 470), std::string(part.begin(), part.end()));

  const keygen_test::RecordSignature signed_by = keygen_test::record_signature(crt);
  ASSERT_EQ(signed_by.signature.size(), 64u);
  EXPECT_EQ(signed_by.block_length, 849 - 758);
  int flags = 0;
  cr_handle context = 0;
  ASSERT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context), 0);
  cr_handle public_key = 0;
  ASSERT_EQ(cr_pkey_put(crt.data(), "ABCD0001sIvanovIvanI", &public_key), 0);
  // The public key is taken from the certificate itself, so a signature that checks shows that the
  // new key signed its own record. Only the first 758 bytes are covered, as the block cannot sign
  // itself.
  EXPECT_EQ(cr_check_buf(context, public_key, crt.data(), 758, signed_by.signature.data(), 64), 0);
  cr_pkey_close(public_key);
  cr_uninit(context);
}

TEST_F(OneComponent, AnOutputThatCannotBeWritten) {
  // A file where the folder should be: the folder cannot be made, the file
  // not created; No ends with the failure text and the log line.
  platform::sim::write_file(path("pub"), "not a folder");
  page_.box_answers = {common::id_no};
  keygen::GenerateOneComponentKeys(state_, page_, request(0));
  const auto texts = box_texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind(L"Не могу создать файл с открытым ключом под именем\n\"", 0), 0u);
  EXPECT_EQ(texts[1], L"Открытый ключ не записан!");
  // The key file was finished before the public key's folder was needed, so it remains although
  // the output failed.
  EXPECT_TRUE(platform::path_exists(path("keys/sign_ABCD0001.key")));
}

}  // namespace

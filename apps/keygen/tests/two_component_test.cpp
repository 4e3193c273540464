// Two-component keys over the linked core and simulated carriers: made
// under the master-key record (read as the record, or as 64 raw bytes
// turned into it) to a key file, a tablet or a token, main or reserve
// area; each key loads under the record in a fresh context keyed with the
// same main key and signs. The two-component activation, and the master
// key's creation through a second load of the core.
#include <filesystem>

#include "apps/keygen/earlier_key.h"
#include "apps/keygen/master_key_creation.h"
#include "apps/keygen/tests/two_component_fixture.h"
#include "platform/file_faults.h"

namespace {

using keygen_test::data_dir;
using keygen_test::read_bytes;
using keygen_test::TwoComponent;
using keygen_test::utf8;

// Each row runs one whole generation from a fresh fixture. Whether the master key comes as
// mask.key or as mask.raw, the key must load under record_, which SetUp obtained by installing the
// same 64 bytes that mask.raw holds.
TEST_F(TwoComponent, KeysUnderTheMasterKeyOnEachCarrier) {
  struct Case {
    int mode;
    bool reserve;
    const char* file;
    bool installed;
  };
  // The installed flag, not the file's name or size, says how the file is read, so it has to match
  // the file here: true goes with the 108-byte mask.key, false with the 64-byte mask.raw.
  const Case cases[] = {
      {0, false, "mask.key", true},  {0, false, "mask.raw", false}, {1, false, "mask.key", true},
      {1, true, "mask.key", true},   {2, false, "mask.raw", false}, {2, true, "mask.key", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.reserve ? " reserve " : " main ") + c.file);
    // gtest has already run SetUp for the first row, so TearDown comes first to keep the calls
    // paired; gtest's own TearDown closes the last row. SetUp also rewrites record_, mask.key and
    // mask.raw, so nothing taken from them may be carried from one row to the next.
    TearDown();
    SetUp();
    // SetUp does not empty this list. Without the clear, the second row would see two prompts and
    // the comparison with a list of exactly one would fail.
    password_prompts_.clear();
    if (c.mode == 1) tablet();
    if (c.mode == 2) token();
    keygen::GenerateTwoComponentKeys(state_, page_, two_request(c.mode, c.reserve, c.file, c.installed));
    ASSERT_FALSE(page_.boxes.empty());
    EXPECT_EQ(page_.boxes.back().caption, L"Ключи ЭП созданы успешно!");
    // The key is loaded later with the record and no password, so the closing box must not mention
    // one.
    EXPECT_EQ(page_.boxes.back().text.find(L"Пароль"), std::wstring::npos);
    EXPECT_TRUE(passwords_.empty());
    // The main key from its files (the dialog closed by itself), the
    // generator seeded beside it.
    EXPECT_EQ(password_prompts_, std::vector<std::wstring>{L"Введите пароль для Главного Ключа:"});
    // The last seeding call is compared as text: for the token row it is "1 2 " followed by the
    // path of gk_plain.db3. The path is there because the main key comes from files; with the main
    // key on the tablet that part is empty.
    ASSERT_FALSE(prnd_calls_.empty());
    EXPECT_EQ(prnd_calls_.back(), "1 " + std::to_string(c.mode) + " " + state_.settings.gk_db3);
    expect_key_loads_under(record_, c.mode, c.reserve);
    // The check above used a context of its own. The handles in the shared state must all be
    // closed by the generation itself, or the next operation on state_ would start with stale
    // ones.
    EXPECT_TRUE(state_.context == 0 && state_.new_key == 0 && state_.found_key == 0);
  }
}

// Here the flag deliberately disagrees with the file: the 108-byte record is declared raw. The
// generation still reports success, but the key belongs to another master key, the one whose raw
// bytes are the record's first 64. It is therefore loaded under a record built from those bytes
// and not under record_.
TEST_F(TwoComponent, ARecordFileReadAsRawBytesGivesItsFirst64ToTheCore) {
  keygen::GenerateTwoComponentKeys(state_, page_, two_request(0, false, "mask.key", false));
  ASSERT_FALSE(page_.boxes.empty());
  EXPECT_EQ(page_.boxes.back().caption, L"Ключи ЭП созданы успешно!");
  expect_key_loads_under(record_of(record_.substr(0, 64)), 0, false);
}

// Whichever step fails, neither the secret key file nor the public key file may be left behind,
// since half a pair would look like a finished key.
TEST_F(TwoComponent, MasterKeyFilesTheCoreRefuses) {
  // A record cut to 100 bytes (zeros after it), a raw file missing.
  ASSERT_TRUE(platform::sim::write_file(path("short.key"), record_.substr(0, 100)));
  struct Case {
    int mode;
    const char* file;
    bool installed;
    std::wstring text;
  };
  // The same short record is reported differently by carrier: the key file gives a generation
  // error, the tablet a message about the mask file. The missing raw file is reported as a failed
  // read of the master key.
  const Case cases[] = {
      {0, "short.key", true, L"при генерации ключа"},
      {1, "short.key", true, L"Файл с маской не найден или неправильно установлен"},
      {0, "missing.raw", false, L"при чтении мастер-ключа"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TearDown();
    SetUp();
    if (c.mode == 1) tablet();
    keygen::GenerateTwoComponentKeys(state_, page_, two_request(c.mode, false, c.file, c.installed));
    ASSERT_FALSE(page_.boxes.empty());
    // The row's text is a fragment sought with shown(), not compared with the last box, because on
    // the tablet the last box is a general one saying that no keys were made.
    EXPECT_TRUE(shown(c.text)) << utf8(page_.boxes.front().text);
    EXPECT_NE(page_.boxes.back().caption, L"Ключи ЭП созданы успешно!");
    EXPECT_FALSE(platform::path_exists(path("keys/sign_ABCD0001.key")));
    EXPECT_FALSE(platform::path_exists(path("pub/ABCD0001.key")));
    if (c.mode == 1) {
      EXPECT_EQ(page_.boxes.back().text, L"Внимание! Ключи ЭП не созданы!");
    }
  }
}

// The replaced seeding step reports success, so the generation carries on past it. The absent main
// key has to be noticed afterwards and named in the message, with no public key file written.
TEST_F(TwoComponent, AContextWithoutTheMainKeyIsTold) {
  // The generator step leaves a context of its own without the main key.
  state_.operations.init_prnd_key = [](keygen::FerrowState& s, int, int, const std::string&) {
    // The old context, which holds the main key, must be closed before init stores a new handle in
    // the same field, or the old handle would be lost. The empty paths then give a context with no
    // main key in it.
    s.close_context();
    int flags = 0;
    s.core.init(0, "", "", "", nullptr, nullptr, &flags, &s.context);
    return keygen_test::seed_generator(s.context) == 0 ? 0 : 1;
  };
  keygen::GenerateTwoComponentKeys(state_, page_, two_request(0, false, "mask.key", true));
  ASSERT_FALSE(page_.boxes.empty());
  EXPECT_EQ(page_.boxes.back().text, L"Ошибка генерации ключа ЭП - не загружен Главный Ключ");
  EXPECT_FALSE(platform::path_exists(path("pub/ABCD0001.key")));
}

TEST_F(TwoComponent, TheMainKeyOnTheTabletThenTheNoticeThenTheTabletAgain) {
  tablet();
  // With this setting the main key is read from the tablet, although gk_db3 still names a file.
  // That is why the tablet is filled first, through a separate context closed before the
  // generation starts.
  state_.settings.tm_gkuz = 1;
  {
    // The main key on the tablet.
    std::string image;
    ASSERT_TRUE(platform::sim::read_file(platform::to_wide(data_dir + "/gk_plain.db3", platform::CodePage::utf8), image));
    int flags = 0;
    cr_handle context = 0;
    ASSERT_EQ(cr_init(1, state_.settings.gk_db3.c_str(), state_.settings.uz_db3.c_str(), "", nullptr, nullptr, &flags,
                      &context),
              0);
    ASSERT_EQ(cr_gk_copy_tm(context, image.data(), static_cast<int>(image.size()), nullptr, nullptr), 0);
    cr_uninit(context);
  }
  std::vector<std::string> events;
  // Each wait for a tablet is answered by putting "t" on the reader, and the notice box below is
  // answered by taking it off. Both handlers append to events, so the list shows the real order of
  // waits and boxes.
  on_attach = [&] {
    events.push_back("wait " + utf8(attach_prompts_.back()));
    install_reader(1, "t");
  };
  page_.on_box = [&](const std::wstring& text) {
    events.push_back("box " + utf8(text));
    // The user takes the tablet away as told.
    if (text.find(L"уберите таблетку") != std::wstring::npos) install_reader(1, "");
  };
  keygen::GenerateTwoComponentKeys(state_, page_, two_request(1, false, "mask.key", true));
  // Two waits, the removal notice and the success box make four events at least; the assertion
  // also guards the indexing that follows.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[0], "wait Приложите таблетку с Главным ключом");
  EXPECT_EQ(events[1], "box Главный ключ прочитан успешно!\nТеперь уберите таблетку от съемника!");
  EXPECT_EQ(events[2], "wait Приложите таблетку для записи ключа ЭП");
  EXPECT_EQ(page_.boxes.back().caption, L"Ключи ЭП созданы успешно!");
  // The generator is seeded exactly once over both tablet visits, and the path part is empty
  // because the main key did not come from a file.
  EXPECT_EQ(prnd_calls_, std::vector<std::string>{"1 1 "});
  expect_key_loads_under(record_, 1, false);
}

// The key is generated into the reserve area, then activated. The final load passes reserve as
// false, so it succeeds only if activation made the key available in the main area under the
// unchanged record.
TEST_F(TwoComponent, TheReserveKeyIsBroughtIntoForceUnderTheRecord) {
  tablet();
  keygen::GenerateTwoComponentKeys(state_, page_, two_request(1, true, "mask.key", true));
  ASSERT_EQ(page_.boxes.back().caption, L"Ключи ЭП созданы успешно!");
  page_.boxes.clear();
  keygen::MasterKeyFile place;
  place.path = path("mask.key");
  keygen::ActivateEarlierTwoComponentKey(state_, page_, place, [](unsigned) {});
  ASSERT_FALSE(page_.boxes.empty());
  EXPECT_EQ(page_.boxes.back().caption, L"Ключ введен в действие");
  // The new main key loads under the record.
  expect_key_loads_under(record_, 1, false);
}

// The master key made through a second load of the core.
class MasterKeyCreation : public TwoComponent {
 protected:
  // The result goes to made/mask.key, apart from the mask.key that SetUp writes, so the fixture's
  // own record cannot pass for a newly created one.
  keygen::MasterKeyPlace creation(const std::wstring& library) {
    keygen::MasterKeyPlace c;
    c.library_path = utf8(library);
    c.main_key_path = platform::to_wide(state_.settings.gk_db3, platform::CodePage::utf8);
    c.sbox_path = platform::to_wide(state_.settings.uz_db3, platform::CodePage::utf8);
    c.master_key_path = path("made/mask.key");
    return c;
  }
  std::wstring core_library() const { return platform::program_directory() + L"zarn_viz64.dll"; }

  // The record written (key material: owner-only) serves a key made under it.
  void expect_record_serves(int mode) {
    // The bytes are kept before the generation runs, and the key is later loaded under this copy,
    // which ties the key to the record as creation wrote it.
    const std::string made = read_bytes(path("made/mask.key"));
    ASSERT_EQ(made.size(), 108u);
#ifndef _WIN32
    namespace fs = std::filesystem;
    // The mask keeps the nine permission bits, so 0600 passes and 0644 fails.
    EXPECT_EQ(fs::status(folder_.path() / "made" / "mask.key").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
#endif
    // This looks at the box left by the creation, so it must come before the clear; after it, the
    // last box belongs to the key generation.
    EXPECT_TRUE(page_.boxes.back().caption == L"Мастер ключ сгенерирован");
    page_.boxes.clear();
    keygen::TwoComponentRequest r = two_request(mode, false, "made/mask.key", true);
    keygen::GenerateTwoComponentKeys(state_, page_, r);
    ASSERT_EQ(page_.boxes.back().caption, L"Ключи ЭП созданы успешно!");
    expect_key_loads_under(made, mode, false);
  }
};

TEST_F(MasterKeyCreation, FromTheMainKeyInFilesOnATabletAndOnTheToken) {
  for (const int where : {0, 1, 2}) {
    SCOPED_TRACE(where);
    TearDown();
    SetUp();
    // Creation loads the core a second time and swaps the shared table while it works. This copy
    // lets the test see that the first load's functions are put back.
    const binding::CoreTable first = state_.core;
    if (where == 1) {
      tablet();
      state_.settings.tm_gkuz = 1;
      state_.carrier_mode = 1;
      std::string image;
      ASSERT_TRUE(platform::sim::read_file(platform::to_wide(data_dir + "/gk_plain.db3", platform::CodePage::utf8), image));
      int flags = 0;
      cr_handle context = 0;
      cr_init(1, state_.settings.gk_db3.c_str(), state_.settings.uz_db3.c_str(), "", nullptr, nullptr, &flags, &context);
      ASSERT_EQ(cr_gk_copy_tm(context, image.data(), static_cast<int>(image.size()), nullptr, nullptr), 0);
      cr_uninit(context);
    } else if (where == 2) {
      token();
      state_.carrier_mode = 2;
    }
    keygen::CreateMasterKey(state_, page_, creation(core_library()));
    ASSERT_FALSE(page_.boxes.empty());
    EXPECT_EQ(page_.boxes.back().text, L"Мастер ключ сгенерирован успешно");
    // Only the tablet case has an empty path: "1 1 ". On the token the main key is still read from
    // the files, giving "1 2 " and the path.
    EXPECT_EQ(prnd_calls_.back(), where == 1 ? "1 1 " : "1 " + std::to_string(where) + " " + state_.settings.gk_db3);
    // The program-wide table is the first load's again, no context left.
    EXPECT_EQ(state_.core.cr_init, first.cr_init);
    EXPECT_EQ(state_.context, 0);
    // The generation that follows takes the main key from its files again. The record is not bound
    // to the carrier it was made with: the one from the token case serves a key file here.
    state_.settings.tm_gkuz = 0;
    expect_record_serves(where == 1 ? 1 : 0);
  }
}

// The protected file keeps the dialog open, so the fixture types the password, and one prompt must
// be enough. Afterwards the password must be gone from the shared state.
TEST_F(MasterKeyCreation, APasswordForTheMainKeyFiles) {
  state_.settings.gk_db3 = data_dir + "/gk_protected.db3";
  main_key_password_ = L"secret";
  keygen::CreateMasterKey(state_, page_, creation(core_library()));
  EXPECT_EQ(password_prompts_.size(), 1u);
  ASSERT_FALSE(page_.boxes.empty());
  EXPECT_EQ(page_.boxes.back().text, L"Мастер ключ сгенерирован успешно");
  EXPECT_EQ(read_bytes(path("made/mask.key")).size(), 108u);
  EXPECT_TRUE(state_.carrier_password.text().empty());
  // Cancel in the password dialog ends with nothing written.
  platform::delete_file(path("made/mask.key"));
  // An empty password makes the fixture's dialog handler click Cancel. Cancelling is silent: no
  // box at all, not even an error.
  main_key_password_.clear();
  page_.boxes.clear();
  keygen::CreateMasterKey(state_, page_, creation(core_library()));
  EXPECT_TRUE(page_.boxes.empty());
  EXPECT_FALSE(platform::path_exists(path("made/mask.key")));
}

TEST_F(MasterKeyCreation, TheOverwriteQuestionAndTheRetry) {
  platform::make_folder(path("made"));
  ASSERT_TRUE(platform::sim::write_file(path("made/mask.key"), "old"));
  // Answers are used in the order the boxes appear. No to the overwrite question ends at once, so
  // there is one box and the old content stays.
  page_.box_answers = {common::id_no};
  keygen::CreateMasterKey(state_, page_, creation(core_library()));
  ASSERT_EQ(page_.boxes.size(), 1u);
  EXPECT_EQ(page_.boxes[0].caption, L"Файл Мастер ключа уже существует");
  EXPECT_EQ(read_bytes(path("made/mask.key")), "old");

  // A folder in the file's place cannot be written: Yes tries again, No ends.
  page_.boxes.clear();
  keygen::MasterKeyPlace blocked = creation(core_library());
  blocked.master_key_path = path("made");
  // The first Yes accepts overwriting, the second retries after the failed write, and No gives up:
  // three boxes, the last two with the same error.
  page_.box_answers = {common::id_yes, common::id_yes, common::id_no};
  keygen::CreateMasterKey(state_, page_, blocked);
  ASSERT_EQ(page_.boxes.size(), 3u);
  EXPECT_EQ(page_.boxes[1].text.rfind(L"Ошибка создания файла с Мастер ключом!", 0), 0u);
  EXPECT_EQ(page_.boxes[2].text, page_.boxes[1].text);
}

TEST_F(MasterKeyCreation, AFailingWriteLeavesNoFile) {
  platform::make_folder(path("made"));
  page_.box_answers = {common::id_no};
  platform::file_fault_arm(platform::FileStep::write, 1);
  keygen::CreateMasterKey(state_, page_, creation(core_library()));
  EXPECT_TRUE(platform::file_fault_fired());
  // The fault is disarmed before the assertion below, which may leave the test early and would
  // otherwise pass the armed fault on to later tests.
  platform::file_fault_disarm();
  ASSERT_FALSE(page_.boxes.empty());
  EXPECT_EQ(page_.boxes.back().text.rfind(L"Ошибка создания файла с Мастер ключом!", 0), 0u);
  // The whole folder is checked, not just mask.key, so a partly written file under another name
  // would fail too.
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path() / "made"));
}

TEST_F(MasterKeyCreation, CoresThatCannotMakeIt) {
  // Each build under the core's name in a folder of its own.
  std::vector<std::wstring> libraries = {folder_.wide() + L"/nothing/x"};
  struct Row {
    const char* name;
    const wchar_t* file;
  };
  for (const Row row : {Row{"no_init", VARIANT_FILE}, Row{"three_arg_init", VARIANT_FILE},
                        Row{"keygen_no_master_key", CORE_FILE}}) {
    const std::filesystem::path variant = std::filesystem::path(VARIANTS_DIR) / row.name / row.file;
    // An unbuilt variant is skipped so that the others still run, but the count at the end expects
    // 1 + 3 = 4 libraries and fails if one was left out.
    if (!std::filesystem::exists(variant)) continue;
    std::filesystem::create_directories(folder_.path() / row.name);
    std::filesystem::copy_file(variant, folder_.path() / row.name / CORE_FILE);
    libraries.push_back((folder_.path() / row.name / "x").wstring());
  }
  for (const std::wstring& library : libraries) {
    SCOPED_TRACE(utf8(library));
    page_.boxes.clear();
    const binding::CoreTable first = state_.core;
    keygen::CreateMasterKey(state_, page_, creation(library));
    ASSERT_EQ(page_.boxes.size(), 1u);
    // The path without a core must give the "cannot find" text; the variants are found but lack
    // usable functions, which gives the loading error. Both texts end with the path as it was
    // passed in.
    EXPECT_EQ(page_.boxes[0].text, (library == libraries[0] ? L"Не могу найти zarn_adm.dll, имя файла:\n"
                                                             : L"Ошибка загрузки функций Торвекс dll\nИмя файла: ") +
                                       library);
    EXPECT_EQ(state_.core.cr_init, first.cr_init);
    EXPECT_FALSE(platform::path_exists(path("made/mask.key")));
  }
  EXPECT_EQ(libraries.size(), 4u);
}

}  // namespace

// Ferrow.exe's generation flows under Wine, through its own windows driven
// by posted messages: a one-component key file onto the removable A: and a
// key on a simulated tablet, from the tab sheet. The generator's input and
// the boxes are scripted; the new key's password dialog is the program's
// own window. The keys written load back and sign what their public key
// files check; pictures in build/test-artifacts/.
#include <gtest/gtest.h>

#include <windows.h>
#include <prsht.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "apps/keygen/resources/ferrow.rh"
#include "apps/keygen/tests/ferrow_program.h"
#include "apps/keygen/tests/key_signs.h"
#include "apps/keygen/tests/seeded_generator.h"
#include "core/cr_api.h"
#include "testing/carrier_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::number_value;
using testing_support::text_value;

std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The generator's input as a user's key presses.
std::wstring random_script() {
  std::wstring events;
  for (int i = 0; i < 80; ++i)
    events += L"key " + std::to_wstring(65 + i % 26) + L" " + std::to_wstring(1000 * i + 7 * i * i) + L";";
  return events;
}

// The tab sheet's current page (the one-component page when it opens).
HWND current_page(HWND window) {
  for (HWND sheet = FindWindowExW(window, nullptr, WC_DIALOG, nullptr); sheet != nullptr;
       sheet = FindWindowExW(window, sheet, WC_DIALOG, nullptr))
    if (HWND page = PropSheet_GetCurrentPageHwnd(sheet)) return page;
  return nullptr;
}

void set_text(HWND page, int control, const std::wstring& text) {
  SendDlgItemMessageW(page, control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

class FerrowFlows : public carrier_test::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    registry_.emplace(work_.path());
    ferrow_test::set_required(*registry_, platform::program_directory() + L"zarn_viz64.dll");
    registry_->user("flagUseWizardForFerrow", number_value(0));
    registry_->user("pathLastDirectoryForPKey", text_value(utf8((work_ / "pub").wstring()) + "\\"));
    registry_->user("filePKeyShablon", text_value(ZARN_SHIPPED_TEMPLATE));
    environment_.set("ZARN_RANDOM_SCRIPT", random_script());
    environment_.set("ZARN_MESSAGE_BOX_LOG", (work_ / "boxes.txt").wstring());
    // No Office: the printout is not opened in the shell's editor.
    environment_.set("ZARN_MESSAGE_BOX_ANSWERS", L"n");
  }
  void TearDown() override {
    registry_.reset();
    SimTest::TearDown();
  }

  std::string boxes() const { return read_file(work_ / "boxes.txt"); }
  bool boxed(const std::string& part) const { return boxes().find(part) != std::string::npos; }

  // Starts the program, turns to the page (0 one-, 1 two-component),
  // fills it with `fill`, takes its picture, presses "Генерировать ключи",
  // answers the new password's dialog when there is one (its text in
  // `password`) and closes the sheet once the success box is logged. False
  // when a step did not come.
  bool generate(int tab, const std::function<void(HWND page)>& fill, const std::string& picture,
                std::wstring* password) {
    PROCESS_INFORMATION process = ferrow_test::start_ferrow();
    HWND window = ferrow_test::window_of(process.dwProcessId, L"Quillmark 5.7.5");
    HWND page = nullptr;
    bool done = window != nullptr && winui_test::wait_until([&] { return (page = current_page(window)) != nullptr; });
    if (done && tab != 0) {
      PropSheet_SetCurSel(GetParent(page), nullptr, tab);
      done = winui_test::wait_until(
          [&] { return GetDlgItem(page = current_page(window), PAGE_TWO_MASTER_FILE) != nullptr; });
    }
    if (done) {
      fill(page);
      done = winui_test::screenshot(window, picture);
      winui_test::post_click(page, tab == 0 ? PAGE_ONE_GENERATE : PAGE_TWO_GENERATE);
    }
    if (done && password != nullptr) {
      HWND dialog = ferrow_test::window_of(process.dwProcessId, L"Запомните пароль");
      done = dialog != nullptr;
      if (done) {
        *password = winui_test::control_text(dialog, NEW_PASSWORD_TEXT);
        done = winui_test::screenshot(dialog, picture + "-new-password");
        winui_test::post_click(dialog, IDOK);
      }
    }
    if (done) done = winui_test::wait_until([&] { return boxed("Ключи ЭП созданы успешно!"); }, 60000);
    if (window != nullptr) PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    return ferrow_test::finish_ferrow(process) == 0 && done;
  }

  testing_support::TestFolder work_{"ferrow-flows"};
  std::optional<testing_support::SettingsRegistry> registry_;
};

TEST_F(FerrowFlows, AKeyFileOntoTheRemovableDrive) {
  // A folder of its own on A:, which other tests share.
  const fs::path on_a = L"A:\\ferrow-flow";
  fs::remove_all(on_a);
  fs::create_directories(on_a);
  std::wstring password;
  ASSERT_TRUE(generate(
      0,
      [&](HWND page) {
        set_text(page, PAGE_IDENTIFIER, L"FLOW0001sИванов");
        set_text(page, PAGE_DRIVES, L"A:\\ferrow-flow\\sign_FLOW0001.key");
      },
      "ferrow-flow-file", &password))
      << boxes();
  EXPECT_EQ(password.size(), 6u);
  EXPECT_TRUE(boxed("Ключи ЭП созданы успешно!\\n\\nИдентификатор ключа:\\n\"FLOW0001sИванов\"\\n\\nПароль:      " +
                    utf8(password)))
      << boxes();
  EXPECT_TRUE(fs::exists(on_a / "prnd.db3"));
  EXPECT_TRUE(fs::exists(work_ / "pub" / "FLOW0001.rtf"));
  const std::string public_file = read_file(work_ / "pub" / "FLOW0001.key");
  ASSERT_EQ(public_file.size(), 288u);

  int flags = 0;
  cr_handle context = 0;
  ASSERT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context), 0);
  ASSERT_EQ(keygen_test::seed_generator(context), 0);
  char id[100] = {};
  int id_length = sizeof id;
  cr_handle key = 0;
  const std::string secret = utf8(password);
  ASSERT_EQ(cr_read_skey(context, secret.c_str(), static_cast<int>(secret.size()),
                         "A:\\ferrow-flow\\sign_FLOW0001.key", id, &id_length, &key),
            0);
  EXPECT_EQ(std::string(id), platform::from_wide(L"FLOW0001sИванов", platform::CodePage::cp866));
  keygen_test::expect_key_signs(context, key, public_file, id);
  fs::remove_all(on_a);
}

TEST_F(FerrowFlows, AKeyOnATablet) {
  add_tablet("t", 0x0C);
  install_reader(1, "t");
  ASSERT_TRUE(generate(
      0,
      [&](HWND page) {
        SendDlgItemMessageW(page, PAGE_CARRIER_TABLET, BM_CLICK, 0, 0);
        set_text(page, PAGE_IDENTIFIER, L"FLOW0002sPetrov");
      },
      "ferrow-flow-tablet", nullptr))
      << boxes();
  EXPECT_TRUE(boxed("Ключи ЭП созданы успешно!\\n\\nИдентификатор ключа:\\n\"FLOW0002sPetrov\"\\n\\nСрок действия"))
      << boxes();
  const std::string public_file = read_file(work_ / "pub" / "FLOW0002.key");
  ASSERT_EQ(public_file.size(), 288u);

  int flags = 0;
  cr_handle context = 0;
  ASSERT_EQ(cr_init(1, "", "", "", nullptr, nullptr, &flags, &context), 0);
  ASSERT_EQ(keygen_test::seed_generator(context), 0);
  char id[100] = {};
  int id_length = sizeof id;
  unsigned char rom[100];
  int rom_length = sizeof rom;
  cr_handle key = 0;
  ASSERT_EQ(cr_load_elgkey_ext(context, nullptr, 0, nullptr, 0, rom, &rom_length, id, &id_length, 0, &key), 0);
  EXPECT_STREQ(id, "FLOW0002sPetrov");
  keygen_test::expect_key_signs(context, key, public_file, id);
}

// A two-component key from its page: the main key from its files (the
// password dialog closes by itself), the master-key record from its file,
// the key on the tablet under it.
TEST_F(FerrowFlows, ATwoComponentKeyOnATablet) {
  add_tablet("t", 0x0C);
  install_reader(1, "t");
  // The main key's files in the test's folder, where the generator's state
  // is kept beside them.
  const fs::path data = ZARN_TEST_DATA_DIR;
  fs::copy_file(data / "gk_plain.db3", work_ / "gk.db3");
  fs::copy_file(data / "uz.db3", work_ / "uz.db3");
  const std::string gk = utf8((work_ / "gk.db3").wstring());
  const std::string uz = utf8((work_ / "uz.db3").wstring());
  registry_->user("fileName_gk.db3", text_value(gk));
  registry_->user("fileName_uz.db3", text_value(uz));
  std::string record(108, '\0');
  {
    int flags = 0;
    cr_handle context = 0;
    ASSERT_EQ(cr_init(0, gk.c_str(), uz.c_str(), "", nullptr, nullptr, &flags, &context), 0);
    ASSERT_EQ(keygen_test::seed_generator(context), 0);
    unsigned char raw[64];
    int raw_length = sizeof raw;
    ASSERT_EQ(cr_gen_masterkey(context, raw, &raw_length), 0);
    int length = 108;
    ASSERT_EQ(cr_install_masterkey(context, raw, 64, &record[0], &length), 0);
    cr_uninit(context);
    std::ofstream(work_ / "mask.key", std::ios::binary) << record;
  }
  ASSERT_TRUE(generate(
      1,
      [&](HWND page) {
        SendDlgItemMessageW(page, PAGE_CARRIER_TABLET, BM_CLICK, 0, 0);
        set_text(page, PAGE_IDENTIFIER, L"FLOW0003sSidorov");
        set_text(page, PAGE_TWO_MASTER_FILE, (work_ / "mask.key").wstring());
      },
      "ferrow-flow-two-component", nullptr))
      << boxes();
  EXPECT_TRUE(boxed("Ключи ЭП созданы успешно!\\n\\nИдентификатор ключа:\\n\"FLOW0003sSidorov\"\\n\\nСрок действия"))
      << boxes();
  EXPECT_TRUE(fs::exists(work_ / "prnd.db3"));
  const std::string public_file = read_file(work_ / "pub" / "FLOW0003.key");
  ASSERT_EQ(public_file.size(), 288u);

  int flags = 0;
  cr_handle context = 0;
  ASSERT_EQ(cr_init(1, gk.c_str(), uz.c_str(), "", nullptr, nullptr, &flags, &context), 0);
  char id[100] = {};
  int id_length = sizeof id;
  unsigned char rom[100];
  int rom_length = sizeof rom;
  cr_handle key = 0;
  ASSERT_EQ(cr_load_elgkey_mk_ext(context, record.data(), 108, nullptr, 0, rom, &rom_length, id, &id_length, 0, &key),
            0);
  EXPECT_STREQ(id, "FLOW0003sSidorov");
  keygen_test::expect_key_signs(context, key, public_file, id);
}

}  // namespace

// The main key's copy from its files to a simulated tablet: plain and
// password-protected keys, the image's length, no carrier, no driver.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "apps/settings/gkuz_copy.h"
#include "apps/settings/tollend_core.h"
#include "apps/settings/tests/tollend_fixture.h"

namespace settings_test {
namespace {

// Each test starts with a key folder that holds "uz.db3"; main_key() adds the "gk.db3" of the
// wanted kind, so it has to run before copy().
class GkUzCopy : public TollendTest {
 protected:
  void SetUp() override {
    TollendTest::SetUp();
    // The base SetUp has to come first, since it stores the settings this reads. The optional is
    // dereferenced unchecked: without a stored "dll_path" there is nothing to bind the core with.
    state_.dll_path = *stored_text("dll_path");
    keys_ = folder_ / "keys";
    std::filesystem::create_directories(keys_);
    std::filesystem::copy_file(std::filesystem::path(MAIN_KEY_DIR) / "uz.db3", keys_ / "uz.db3");
  }
  // Puts the named key in place as "gk.db3". A nonzero keep cuts the file to that many bytes, and
  // extra is appended after the cut; with the defaults the file is copied unchanged.
  void main_key(const char* name, std::size_t keep = 0, const std::string& extra = "") {
    const std::filesystem::path target = keys_ / "gk.db3";
    std::filesystem::remove(target);  // MinGW's copy does not overwrite
    std::filesystem::copy_file(std::filesystem::path(MAIN_KEY_DIR) / name, target);
    if (keep != 0) std::filesystem::resize_file(target, keep);
    if (!extra.empty()) std::ofstream(target, std::ios::binary | std::ios::app) << extra;
  }
  void copy(testing_support::FakeDialogView& view) {
    settings::CopyGkUzToDevice(view, state_, settings::Carrier::tablet, utf8(keys_.wstring()));
  }
  std::filesystem::path keys_;
};

// Every file of the simulated tablet, by name.
std::map<std::string, std::string> tablet_files(const std::filesystem::path& tablet) {
  // Keyed by name, because a directory is listed in no fixed order and two tablets could otherwise
  // differ just by that.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(tablet)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// A "gk.db3" with more than its 262 bytes puts the same image on the
// tablet as the file of 262.
TEST_F(GkUzCopy, PlainAndLongerImagesGoOnTheTablet) {
  std::vector<std::map<std::string, std::string>> written;
  // The first pass writes the 262-byte file and the second one of 562, 300 bytes longer.
  for (const std::string& extra : {std::string(), std::string(300, 'z')}) {
    SCOPED_TRACE(extra.size());
    add_tablet("t", 0x0C);
    install_reader(1, "t");
    main_key("gk_plain.db3", 0, extra);
    testing_support::FakeDialogView view;
    copy(view);
    ASSERT_EQ(view.boxes.size(), 1u) << utf8(view.boxes[0].text);
    EXPECT_EQ(view.boxes[0].text, L"ГК и УЗ записаны в таблетку");
    // The copy must leave no context of its own open on the tablet, or the one opened below would
    // not be a fresh start.
    EXPECT_EQ(state_.tablet_context, 0);
    // A context on the tablet alone is keyed with what was copied.
    ASSERT_EQ(settings::BindCoreForSettings(nullptr, state_.dll_path, state_), 0);
    int flags = 0;
    cr_handle context = 0;
    EXPECT_EQ(state_.core.init(1, nullptr, nullptr, "", nullptr, nullptr, &flags, &context), 0);
    // The flag is the proof that counts: the message above says the copy was made, this says the
    // core can take its main key from it.
    EXPECT_NE(flags & CR_INIT_FLAG_MAIN_KEY, 0);
    // Closed before the tablet's files are listed and its folder removed. The handle is zero when
    // init failed, and then there is nothing to close.
    if (context != 0) state_.core.cr_uninit(context);
    written.push_back(tablet_files(folder_ / "t"));
    // The second pass needs an empty tablet. Files left from the first would make the comparison
    // below pass even if the longer image had been written differently.
    std::filesystem::remove_all(folder_ / "t");
  }
  EXPECT_EQ(written[0], written[1]);
  // Two tablets with nothing copied would be equal as well, so the comparison needs this to mean
  // anything.
  EXPECT_GT(written[0].size(), 1u);
}

// A cut main-key file does not key the context: nothing is copied.
TEST_F(GkUzCopy, AShortImageIsRefusedBeforeTheCopy) {
  add_tablet("t", 0x0C);
  install_reader(1, "t");
  // Keeps 100 of the 262 bytes.
  main_key("gk_plain.db3", 100);
  testing_support::FakeDialogView view;
  copy(view);
  ASSERT_EQ(view.boxes.size(), 1u);
  // The number after these words depends on the core, so the beginning alone is compared.
  EXPECT_EQ(utf8(view.boxes[0].text).rfind("Ошибка чтения номер ", 0), 0u) << utf8(view.boxes[0].text);
}

TEST_F(GkUzCopy, APasswordProtectedKeyAsksForItsPassword) {
  add_tablet("t", 0x0C);
  install_reader(1, "t");
  main_key("gk_protected.db3");
  testing_support::FakeDialogView cancelled;
  // The test has not put in its own password hook yet, so no password comes and the copy ends with
  // a message of its own, not with a read error.
  copy(cancelled);
  ASSERT_EQ(cancelled.boxes.size(), 1u);
  EXPECT_EQ(cancelled.boxes[0].text, L"Пароль главного ключа не введен.\nГК и УЗ не скопированы");

  int asked = 0;
  state_.ask_main_key_password = [&asked](std::string& password) {
    ++asked;
    password = "secret";
    return true;
  };
  testing_support::FakeDialogView view;
  copy(view);
  // One question for the whole copy: the password has to be kept from the keying of the context to
  // the writing of the tablet.
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, L"ГК и УЗ записаны в таблетку");
}

TEST_F(GkUzCopy, NoDriverAndNoTablet) {
  main_key("gk_plain.db3");
  testing_support::FakeDialogView no_driver;
  copy(no_driver);
  ASSERT_EQ(no_driver.boxes.size(), 1u);
  EXPECT_EQ(no_driver.boxes[0].text, L"Не найден драйвер Hollet!!!\nРабота с таблеткой невозможна");
  install_reader(1, "");
  // Stands for the user who cancels the waiting dialog. It both clicks Cancel and returns the
  // code, so the view and the caller agree.
  dialog_script = [](int, testing_support::FakeDialogView& view) {
    view.click(common::id_cancel);
    return common::id_cancel;
  };
  testing_support::FakeDialogView waiting;
  copy(waiting);
  EXPECT_EQ(dialogs_, (std::vector<int>{139}));
  // Giving up the wait is the user's own choice and brings no message, unlike the missing driver
  // above.
  EXPECT_TRUE(waiting.boxes.empty());
}

}  // namespace
}  // namespace settings_test

// Bringing a reserve key into force over the linked core and a simulated
// tablet: the swap (with and without a main key there), the question
// refused, no reserve key, a change that fails (the image put back, the
// carrier as it was), the restore's rounds, and an image of another size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/keygen/earlier_key.h"
#include "core/binding/core_linked.h"
#include "core/cr_api.h"
#include "platform/device_sim.h"
#include "testing/carrier_fixture.h"
#include "testing/fake_dialog_view.h"
#include "apps/keygen/tests/seeded_generator.h"

namespace {

using testing_support::FakeDialogView;

// The replacements below are free functions with no access to the fixture, so their counters live
// at file scope, and SetUp zeroes them to keep one test's counts out of the next.
int failing_writes = 0;
int writes_seen = 0;
// Fails the first failing_writes calls without touching the carrier, then passes calls on to the
// core. Failed calls are counted too.
cr_result counted_write_tmkey(const void* record, int size) {
  ++writes_seen;
  if (failing_writes > 0) {
    --failing_writes;
    return 30;
  }
  return cr_write_tmkey(record, size);
}
// A change that spoils the carrier's key pages and reports a write error.
cr_result spoiling_change(cr_handle, void*, int*) {
  // Calls the core directly, not through the replaced table, so this write succeeds and is not
  // counted even when counted_write_tmkey is installed. The damage is real, which gives the
  // restore something to undo.
  unsigned char zeros[160] = {};
  cr_write_tmkey(zeros, sizeof zeros);
  return 35;
}
// The read itself is genuine; only the reported length is changed to 128.
cr_result short_image(void* buffer, int* size) {
  const cr_result result = cr_read_tmkey(buffer, size);
  *size = 128;
  return result;
}

// Keys are placed and read back through contexts separate from the flow's own, so the checks see
// what is on the simulated tablet and not what state_ remembers. Area 0 holds the main key, area 1
// the reserve one.
class EarlierKey : public carrier_test::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    state_.core = binding::linked_core();
    failing_writes = 0;
    writes_seen = 0;
    add_tablet("t", 0x0C);
    install_reader(1, "t");
  }
  void TearDown() override {
    state_.close_flow();
    SimTest::TearDown();
  }
  void put_key(int area, const char* id) {
    int flags = 0;
    cr_handle context = 0;
    ASSERT_EQ(cr_init(1, "", "", "", nullptr, nullptr, &flags, &context), 0);
    // The generator must be seeded before a key can be generated in this fresh context.
    ASSERT_EQ(keygen_test::seed_generator(context), 0);
    cr_handle public_key = 0;
    unsigned char rom[100];
    int rom_length = sizeof rom;
    ASSERT_EQ(cr_gen_elgkey_ext(context, id, nullptr, nullptr, nullptr, 0, area, &public_key, rom, &rom_length), 0);
    cr_pkey_close(public_key);
    cr_uninit(context);
  }
  // The identifier of the key in `area`, empty when none loads.
  std::string key_in(int area) {
    int flags = 0;
    cr_handle context = 0;
    cr_init(1, "", "", "", nullptr, nullptr, &flags, &context);
    char id[100] = {};
    int id_length = sizeof id;
    unsigned char rom[100];
    int rom_length = sizeof rom;
    cr_handle key = 0;
    const int result =
        cr_load_elgkey_ext(context, nullptr, 0, nullptr, 0, rom, &rom_length, id, &id_length, area, &key);
    // The key belongs to the context, so it is closed first.
    if (result == 0) cr_elgkey_close(context, key);
    cr_uninit(context);
    return result == 0 ? id : "";
  }
  // The tablet's raw memory, for a byte-by-byte comparison that would also catch changes the key
  // loading does not notice.
  std::string carrier_pages() {
    std::string image;
    platform::sim::read_file(path("t/pages"), image);
    return image;
  }
  std::vector<std::wstring> texts() const {
    std::vector<std::wstring> all;
    for (const auto& box : view_.boxes) all.push_back(box.text);
    return all;
  }
  void activate() {
    // The pause is passed in as a function, so the restore's waits are added up instead of slept
    // through.
    keygen::ActivateEarlierKey(state_, view_, [this](unsigned ms) { paused_ms_ += ms; });
  }

  keygen::FerrowState state_;
  FakeDialogView view_;
  unsigned paused_ms_ = 0;
};

TEST_F(EarlierKey, TheReserveKeyBecomesTheMainKey) {
  put_key(1, "ABCD0002sReserve");
  activate();
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_EQ(view_.boxes[0].caption, L"Ключ введен в действие");
  EXPECT_EQ(texts()[0],
            L"Ключ с идентификатором:\n\"ABCD0002sReserve\"\n\nбыл успешно введен в действие в качестве основного "
            L"ключа!");
  EXPECT_EQ(key_in(0), "ABCD0002sReserve");
  // The flow closes its own context when it is done.
  EXPECT_EQ(state_.context, 0);
}

TEST_F(EarlierKey, AMainKeyThereIsAskedFor) {
  put_key(0, "ABCD0001sMain");
  put_key(1, "ABCD0002sReserve");
  view_.box_answers = {common::id_no};
  activate();
  ASSERT_EQ(texts().size(), 2u);
  EXPECT_EQ(texts()[0],
            L"На таблетке обнаружен основной ключ с идентификатором:\n\"ABCD0001sMain\"\n\nВы хотите вместо него "
            L"ввести в действие дополнительный ключ\nс идентификатором \"ABCD0002sReserve\"?\n\nОсновной ключ будет "
            L"удален безвозвратно!");
  EXPECT_EQ(texts()[1], L"Внимание! Ключ не введен в действие!");
  EXPECT_EQ(key_in(0), "ABCD0001sMain");

  // A new view drops the boxes and answers of the refused run; the tablet keeps both keys, so the
  // second run meets the same question.
  view_ = FakeDialogView();
  view_.box_answers = {common::id_yes};
  activate();
  EXPECT_EQ(view_.boxes.back().caption, L"Ключ введен в действие");
  EXPECT_EQ(key_in(0), "ABCD0002sReserve");
}

TEST_F(EarlierKey, NoReserveKey) {
  activate();
  ASSERT_EQ(texts().size(), 2u);
  EXPECT_EQ(texts()[1], L"Внимание! Ключ не введен в действие!");
  EXPECT_EQ(texts()[0], L"Дополнительный ключ на таблетке не обнаружен");
}

// Yes answers the question about the main key, then the change wipes pages and fails. Equal pages
// before and after show that the image read earlier was written back, and both keys still load.
TEST_F(EarlierKey, AFailedChangePutsTheImageBack) {
  put_key(0, "ABCD0001sMain");
  put_key(1, "ABCD0002sReserve");
  const std::string pages_before = carrier_pages();
  state_.core.cr_change_elgkey = spoiling_change;
  view_.box_answers = {common::id_yes};
  activate();
  EXPECT_EQ(carrier_pages(), pages_before);
  ASSERT_GE(texts().size(), 3u);
  EXPECT_EQ(texts()[texts().size() - 2], L"Ошибка записи ключа на таблетку");
  EXPECT_EQ(texts().back(), L"Внимание! Ключ не введен в действие!");
  EXPECT_EQ(key_in(0), "ABCD0001sMain");
  EXPECT_EQ(key_in(1), "ABCD0002sReserve");
}

TEST_F(EarlierKey, TheRestoreGoesOnInRoundsUntilTheUserStops) {
  put_key(1, "ABCD0002sReserve");
  state_.core.cr_change_elgkey = spoiling_change;
  state_.core.cr_write_tmkey = counted_write_tmkey;
  // Large enough to keep the writes failing through both rounds. OK after the first round starts
  // the second and Cancel ends it, so there are two rounds of restore_round writes, with one pause
  // for each write. With no main key on the tablet there is no question first: the three boxes are
  // two requests and the closing warning.
  failing_writes = 1000;
  view_.box_answers = {common::id_ok, common::id_cancel};
  activate();
  EXPECT_EQ(writes_seen, 2 * keygen::restore_round);
  EXPECT_EQ(paused_ms_, 2u * keygen::restore_round * keygen::restore_pause_ms);
  ASSERT_EQ(texts().size(), 3u);
  EXPECT_EQ(view_.boxes[0].caption, L"Идет процесс смены ключей");
  EXPECT_EQ(texts()[0], L"Пожалуйста, приложите ту же самую таблетку и не убирайте ее несколько секунд");
  EXPECT_EQ(texts()[2], L"Внимание! Ключ не введен в действие!");
}

// An image of unexpected length stops the flow before the change, so the reserve key is still in
// area 1.
TEST_F(EarlierKey, AnImageOfAnotherSizeNeedsANewerCore) {
  put_key(1, "ABCD0002sReserve");
  state_.core.cr_read_tmkey = short_image;
  activate();
  EXPECT_EQ(texts(), (std::vector<std::wstring>{L"Нужна версия Торвекс R.45+", L"Внимание! Ключ не введен в действие!"}));
  EXPECT_EQ(key_in(1), "ABCD0002sReserve");
}

}  // namespace

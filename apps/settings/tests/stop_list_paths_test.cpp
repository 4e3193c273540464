// The stop list's and its certificates' paths from the general page's slot
// texts: numbers 1 to 14 name a slot, others none, no number is slot 1; a
// missing one of slots 1 to 5 empties both.
#include <string>

#include "apps/settings/stop_list_paths.h"
#include "apps/settings/tests/tollend_fixture.h"

namespace settings_test {
namespace {

using testing_support::text_value;

class StopListPaths : public TollendTest {
 protected:
  void put_slots() {
    for (int k = 1; k <= 14; ++k)
      values_[k == 1 ? "fileSignPKBase" : "fileSignPKBase" + std::to_string(k)] = text_value("c:\\slot" + std::to_string(k));
    put_settings();
  }
};

TEST_F(StopListPaths, SlotTexts) {
  put_slots();
  struct Row {
    const char* text;
    const char* path;
  };
  const Row rows[] = {{"N 1", "c:\\slot1"}, {"N 14", "c:\\slot14"}, {"N 7", "c:\\slot7"}, {"N 15", ""},
                      {"N 0", ""},          {"N -2", ""},           {"N x", "c:\\slot1"}, {"N", "c:\\slot1"}};
  for (const Row& row : rows) {
    const settings::StopListPaths paths = settings::ResolveStopListPaths(state_, row.text, "N 2");
    EXPECT_EQ(paths.stop_list, row.path) << row.text;
    EXPECT_EQ(paths.certificates, "c:\\slot2") << row.text;
  }
  EXPECT_EQ(state_.key_slots[13], "c:\\slot14");
}

TEST_F(StopListPaths, AMissingSlotAmongTheFirstFiveEmptiesBoth) {
  for (const char* missing : {"fileSignPKBase", "fileSignPKBase5"}) {
    put_slots();
    values_.erase(missing);
    put_settings();
    const settings::StopListPaths paths = settings::ResolveStopListPaths(state_, "N 6", "N 7");
    EXPECT_EQ(paths.stop_list, "") << missing;
    EXPECT_EQ(paths.certificates, "") << missing;
  }
  // Slots 6 to 14 may be missing: empty, the others still found.
  put_slots();
  values_.erase("fileSignPKBase6");
  put_settings();
  const settings::StopListPaths paths = settings::ResolveStopListPaths(state_, "N 6", "N 7");
  EXPECT_EQ(paths.stop_list, "");
  EXPECT_EQ(paths.certificates, "c:\\slot7");
}

}  // namespace
}  // namespace settings_test

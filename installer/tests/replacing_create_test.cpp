/*
 * Checks create_replacing_locked, which makes a new file where the old one may be in use. It
 * drives the steps of ScriptedSteps, which takes the place of the file system, and the recorded
 * sequence shows their order. When the creation fails, the old file is moved to a temporary name
 * and scheduled for deletion at the next restart, and the creation is tried again.
 */
#include "installer/replacing_create.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace installer {
namespace {

// Scripted answers to each step, and the steps taken in order.
class ScriptedSteps : public ReplacingSteps {
 public:
  std::deque<bool> creates, moves, schedules;  // then false
  std::vector<std::wstring> taken;
  // Numbers the temporary names t1, t2 and so on; asking for one is not recorded as a step.
  int names = 0;

  bool create() override { return next(creates, L"create"); }
  std::optional<std::wstring> temp_name(const std::wstring&) override {
    return L"C:\\Q\\t" + std::to_wstring(++names);
  }
  bool move(const std::wstring& from, const std::wstring& to) override {
    return next(moves, L"move " + from + L" " + to);
  }
  bool delete_at_restart(const std::wstring& name) override { return next(schedules, L"at restart " + name); }

 private:
  // Records the step before answering. An exhausted queue answers false, so a test scripts answers
  // only up to the last success it needs.
  bool next(std::deque<bool>& answers, std::wstring step) {
    taken.push_back(std::move(step));
    const bool answer = !answers.empty() && answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
};

using Steps = std::vector<std::wstring>;

TEST(ReplacingCreate, FreeNameIsCreatedWithoutMoves) {
  ScriptedSteps steps;
  steps.creates = {true};
  const auto result = create_replacing_locked(L"C:\\Q\\a.dll", steps);
  EXPECT_TRUE(result.created);
  EXPECT_FALSE(result.restart_needed);
  EXPECT_EQ(steps.taken, Steps{L"create"});
}

TEST(ReplacingCreate, FileInUseIsMovedAsideAndDeletedAtRestart) {
  ScriptedSteps steps;
  steps.creates = {false, true};
  steps.moves = {true};
  steps.schedules = {true};
  const auto result = create_replacing_locked(L"C:\\Q\\a.dll", steps);
  EXPECT_TRUE(result.created);
  EXPECT_TRUE(result.restart_needed);
  EXPECT_EQ(steps.taken, (Steps{L"create", L"move C:\\Q\\a.dll C:\\Q\\t1", L"at restart C:\\Q\\t1", L"create"}));
}

TEST(ReplacingCreate, RefusedMoveEndsAfterTheFirstAttempt) {
  ScriptedSteps steps;
  // Nothing is scripted, so both the creation and the move are refused, and no deletion is
  // scheduled for a file that never moved.
  const auto result = create_replacing_locked(L"C:\\Q\\a.dll", steps);
  EXPECT_FALSE(result.created);
  EXPECT_EQ(steps.taken, (Steps{L"create", L"move C:\\Q\\a.dll C:\\Q\\t1"}));
}

// The old file comes back when the new one cannot be made after all, or
// its deletion cannot be scheduled: an installed file is never lost.
TEST(ReplacingCreate, OldFileMovedBackWhenTheReplacementFails) {
  ScriptedSteps steps;
  // The second creation fails, the move to t2 is refused, and the third answer lets t1 go back to
  // a.dll.
  steps.moves = {true, false, true};
  steps.schedules = {true};
  EXPECT_FALSE(create_replacing_locked(L"C:\\Q\\a.dll", steps).created);
  EXPECT_EQ(steps.taken, (Steps{L"create", L"move C:\\Q\\a.dll C:\\Q\\t1", L"at restart C:\\Q\\t1", L"create",
                                L"move C:\\Q\\a.dll C:\\Q\\t2", L"move C:\\Q\\t1 C:\\Q\\a.dll"}));

  ScriptedSteps unscheduled;
  // No schedule is scripted, so the deletion is refused and the second answer serves the move
  // back, with no further creation.
  unscheduled.moves = {true, true};
  EXPECT_FALSE(create_replacing_locked(L"C:\\Q\\a.dll", unscheduled).created);
  EXPECT_EQ(unscheduled.taken, (Steps{L"create", L"move C:\\Q\\a.dll C:\\Q\\t1", L"at restart C:\\Q\\t1",
                                      L"move C:\\Q\\t1 C:\\Q\\a.dll"}));
}

TEST(ReplacingCreate, ThirtyMovesAtMost) {
  ScriptedSteps steps;
  // Forty answers exceed the limit, so the count ends the loop and not a refusal. Thirty moves
  // aside go with 31 creations, and the 31st move brings t30 back.
  steps.moves.assign(40, true);
  steps.schedules.assign(40, true);
  EXPECT_FALSE(create_replacing_locked(L"C:\\Q\\a.dll", steps).created);
  EXPECT_EQ(steps.names, replacing_moves);
  EXPECT_EQ(std::count(steps.taken.begin(), steps.taken.end(), L"create"), replacing_moves + 1);
  EXPECT_EQ(steps.taken.back(), L"move C:\\Q\\t30 C:\\Q\\a.dll");
}

}  // namespace
}  // namespace installer

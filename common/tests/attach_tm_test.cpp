// The tablet wait in its three forms, on the virtual clock.
#include <gtest/gtest.h>

#include "common/attach_tm.h"
#include "testing/fake_dialog_view.h"

namespace {

using common::CAttachTM;
using testing_support::FakeDialogView;

// Plays the tablet: counts the polls, answers at the chosen one and keeps the last context and
// length it was given. The callback made by poll() points back to this object, which must
// therefore outlive the dialog.
struct SimulatedTablet {
  int answers_at_poll = 0;  // 0: never
  int polls = 0;
  std::intptr_t seen_context = -1;
  int seen_length = 0;

  common::TabletPoll poll(std::intptr_t context) {
    return {context, [this](std::intptr_t c, void*, int* length) {
              seen_context = c;
              seen_length = *length;
              // The count is raised before the comparison, so the value 3 answers the third call
              // with 0, while other calls get a non-zero code. A setting of 0 matches no call,
              // because the count starts at 1.
              return ++polls == answers_at_poll ? 0 : 5;
            }};
  }
};

struct WaitCase {
  const char* name;
  common::AttachTmForm form;
  std::intptr_t context;
  int answers_at_poll;
  // Polls made after 1000 ms on the virtual clock: 10 when nothing answers, 3 when the third poll
  // ends the wait, 0 when the form does not poll at all.
  int expected_polls_by_1s;
  bool ends_with_ok;
};

class AttachTmWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(AttachTmWait, PollsEvery100msUntilACarrierAnswers) {
  const WaitCase& c = GetParam();
  SimulatedTablet tablet;
  tablet.answers_at_poll = c.answers_at_poll;
  CAttachTM dialog(c.form, tablet.poll(c.context));
  FakeDialogView view;
  view.run(dialog);
  // The timer is expected in every case, even where the missing context keeps the form from
  // calling the core.
  EXPECT_TRUE(view.timer_running(CAttachTM::poll_timer));
  view.advance(1000);
  // This also shows that the timer has stopped: seven more ticks fit into the second after an
  // answer at 300 ms and would raise the count to 10.
  EXPECT_EQ(tablet.polls, c.expected_polls_by_1s);
  if (c.ends_with_ok) {
    ASSERT_TRUE(view.ended());
    EXPECT_EQ(*view.result, common::id_ok);
    // Three polls at 100 ms each; the first comes after one full interval, not at the start.
    EXPECT_EQ(view.ended_at_ms, 300u);
    EXPECT_FALSE(view.timer_running(CAttachTM::poll_timer));
    EXPECT_EQ(tablet.seen_context, c.context);
    EXPECT_EQ(tablet.seen_length, 20);
  } else {
    EXPECT_FALSE(view.ended());
    EXPECT_TRUE(view.timer_running(CAttachTM::poll_timer));
  }
  EXPECT_TRUE(view.boxes.empty());
}

// The two cases without context set the tablet to answer at poll 3 as well, so their zero count
// comes from the dialog and not from a silent tablet. The keygen row has the same context 0 and
// yet polls, which is the difference polls_without_context makes.
INSTANTIATE_TEST_SUITE_P(
    Forms, AttachTmWait,
    ::testing::Values(WaitCase{"SettingsWithoutContextNeverCallsTheCore", common::settings_attach_tm, 0, 3, 0, false},
                      WaitCase{"PropsheetWithoutContextNeverCallsTheCore", common::propsheet_attach_tm, 0, 3, 0, false},
                      WaitCase{"SettingsTabletAtThirdPoll", common::settings_attach_tm, 0x51, 3, 3, true},
                      WaitCase{"PropsheetTabletAtThirdPoll", common::propsheet_attach_tm, 0x52, 3, 3, true},
                      WaitCase{"KeygenPollsWithoutContext", common::keygen_attach_tm, 0, 3, 3, true},
                      WaitCase{"NoCarrierWaitsOn", common::settings_attach_tm, 0x51, 0, 10, false}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

TEST(AttachTm, CancelEndsTheWaitAndOnlyTheKeygenFormLeavesItsTimer) {
  for (const common::AttachTmForm& form :
       {common::settings_attach_tm, common::propsheet_attach_tm, common::keygen_attach_tm}) {
    SimulatedTablet tablet;
    CAttachTM dialog(form, tablet.poll(0x51));
    FakeDialogView view;
    view.run(dialog);
    // Ticks fall at 100 and 200 ms, hence the two polls expected below. The tablet is left at its
    // default of not answering, so only the click can end the dialog.
    view.advance(250);
    view.click(common::id_cancel);
    ASSERT_TRUE(view.ended()) << form.dialog;
    EXPECT_EQ(*view.result, common::id_cancel);
    EXPECT_EQ(view.timer_running(CAttachTM::poll_timer), !form.cancel_kills_timer) << form.dialog;
    EXPECT_EQ(tablet.polls, 2);
  }
}

TEST(AttachTm, TheKeygenPromptIsSetBeforeTheRunAndTheOthersKeepTheResourceText) {
  SimulatedTablet tablet;
  CAttachTM keygen(common::keygen_attach_tm, tablet.poll(0), L"Приложите таблетку для записи ключа ЭП №2");
  FakeDialogView view;
  view.run(keygen);
  EXPECT_EQ(view.text(common::keygen_attach_tm.prompt_control), L"Приложите таблетку для записи ключа ЭП №2");

  CAttachTM settings(common::settings_attach_tm, tablet.poll(0));
  FakeDialogView settings_view;
  settings_view.run(settings);
  // The view holds no entry for the prompt, which shows that the dialog set no text there when it
  // was given none.
  EXPECT_EQ(settings_view.controls.count(common::settings_attach_tm.prompt_control), 0u);
}

}  // namespace

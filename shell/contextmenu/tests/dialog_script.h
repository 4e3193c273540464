// The extension's dialogs played by a script: each dialog shown gets a
// recording view of its own, runs its initialisation, then the script's
// next step acts on it (types, clicks, moves the clock on).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "shell/contextmenu/enter_passw.h"
#include "shell/contextmenu/key_dialog_session.h"
#include "testing/fake_dialog_view.h"

namespace contextmenu_test {

class DialogScript {
 public:
  using Step = std::function<void(testing_support::FakeDialogView&)>;

  int play(int dialog, common::DialogBehaviour& behaviour) {
    shown.push_back(dialog);
    testing_support::FakeDialogView view;
    view.run(behaviour);
    if (!steps.empty()) {
      const Step step = steps.front();
      steps.pop_front();
      step(view);
    }
    return view.result.value_or(-1);
  }
  contextmenu::RunDialog runner() {
    return [this](int dialog, common::DialogBehaviour& behaviour) { return play(dialog, behaviour); };
  }

  // A password typed into the password dialog, then OK.
  void type(const std::wstring& password) {
    steps.push_back([password](testing_support::FakeDialogView& view) {
      view.type(IDC_PASSW_EDIT, password);
      view.click(common::id_ok);
    });
  }
  // The clock moved on in the tablet dialog's polls until it ends.
  void wait() {
    steps.push_back([](testing_support::FakeDialogView& view) {
      for (int i = 0; i < 50 && !view.ended(); ++i) view.advance(100);
    });
  }

  std::deque<Step> steps;
  std::vector<int> shown;
};

}  // namespace contextmenu_test

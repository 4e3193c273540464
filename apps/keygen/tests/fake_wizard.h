// A wizard sheet for tests of the wizard's pages: the sheet's pages in
// order, a fake view per page made when the page is first shown after
// being added (as a sheet makes the page's window), and Next, Back,
// Finish and Cancel as the system's sheet runs them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "apps/keygen/wizard_sheet.h"
#include "testing/fake_dialog_view.h"

namespace keygen_test {

class FakeWizard : public keygen::WizardSheetView {
 public:
  explicit FakeWizard(keygen::CWizardSheet& sheet) : sheet_(sheet) {}

  // The first page becomes active.
  void start() { activate(0); }
  // True when the wizard moved on.
  bool next() {
    if (!sheet_.page(page()).on_wizard_next(view(), *this)) return false;
    sheet_.page(page()).on_kill_active(view());
    activate(current_ + 1);
    return true;
  }
  void back() {
    sheet_.page(page()).on_kill_active(view());
    activate(current_ - 1);
  }
  bool finish() {
    finished = sheet_.page(page()).on_wizard_finish(view());
    return finished;
  }
  void cancel() { sheet_.on_cancel(); }

  int page() const { return pages[current_]; }
  testing_support::FakeDialogView& view() { return *views_.at(page()); }
  testing_support::FakeDialogView& view(int number) { return *views_.at(number); }

  // keygen::WizardSheetView
  void set_buttons(unsigned value) override { buttons = value; }
  void add_page(int number) override {
    views_.erase(number);
    pages.push_back(number);
  }
  void remove_page(int index) override {
    views_.erase(pages[index]);
    pages.erase(pages.begin() + index);
  }

  std::vector<int> pages{1, 2, 3};
  // Called with each new view before the page's initialisation runs.
  std::function<void(int number, testing_support::FakeDialogView&)> prepare;
  unsigned buttons = 0;
  bool finished = false;

 private:
  void activate(int index) {
    current_ = index;
    auto& made = views_[page()];
    if (!made) {
      made = std::make_unique<testing_support::FakeDialogView>();
      if (prepare) prepare(page(), *made);
      made->run(sheet_.page(page()));
    }
    sheet_.page(page()).on_set_active(*made, *this);
  }

  keygen::CWizardSheet& sheet_;
  int current_ = 0;
  std::map<int, std::unique_ptr<testing_support::FakeDialogView>> views_;
};

}  // namespace keygen_test

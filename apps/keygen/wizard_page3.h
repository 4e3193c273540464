// The personal-data page: the owner's data, the certification centre's code
// and the serial compose the key identifier as they are typed; saved with
// the serial counter on Next (the wizard) or OK (the identifier dialog),
// each with its set of checks. One class for both hosts.
#pragma once

#include "apps/keygen/ferrow_state.h"
#include "apps/keygen/key_identifier.h"
#include "apps/keygen/resources/ferrow.rh"
#include "common/dialog_view.h"

namespace keygen {

class CWizardPage3 : public common::DialogBehaviour {
 public:
  explicit CWizardPage3(FerrowState& state) : state_(state) {}

  void on_init(common::DialogView& view) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;

  // The wizard's Next: saves, checks; true lets the wizard go on.
  bool on_wizard_next(common::DialogView& view);
  // OK inside the identifier dialog: saves, checks; true when the
  // identifier was stored as the wizard's.
  bool on_ok(common::DialogView& view);

  // Each field's longest text (the shell limits the edits).
  struct Limit {
    int control;
    int max;
  };
  static const Limit limits[8];

 private:
  void compose(common::DialogView& view);
  void save(common::DialogView& view);
  bool checked(common::DialogView& view, CheckSet set);

  FerrowState& state_;
};

// The identifier dialog: its own page 3; "Сохранить" clears the stored
// identifier, runs the page's OK and ends with OK when one was stored.
class CDialogForSheet : public common::DialogBehaviour {
 public:
  CDialogForSheet(FerrowState& state, CWizardPage3& page, common::DialogView& page_view)
      : state_(state), page_(page), page_view_(page_view) {}
  void on_init(common::DialogView& view) override { view.show(common::id_ok, false); }
  void on_command(common::DialogView& view, int control, common::Notice notice) override;

 private:
  FerrowState& state_;
  CWizardPage3& page_;
  common::DialogView& page_view_;
};

}  // namespace keygen

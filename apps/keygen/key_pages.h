// The tab sheet's two pages (one-component 102, two-component 135): their
// start values, the carrier radios' enabled states, the folder button, the
// identifier dialog, and the generation and activation buttons, which reach
// the program's operation table.
#pragma once

#include "apps/keygen/ferrow_state.h"
#include "apps/keygen/resources/ferrow.rh"
#include "common/dialog_view.h"

namespace keygen {

class CarrierPage : public common::DialogBehaviour {
 public:
  enum class Kind { one_component, two_component };
  CarrierPage(FerrowState& state, Kind kind) : state_(state), kind_(kind) {}

  void on_init(common::DialogView& view) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;

  // The carrier mode its radios show.
  int carrier_mode(common::DialogView& view) const;

 private:
  int token_radio() const { return kind_ == Kind::one_component ? PAGE_ONE_CARRIER_TOKEN : PAGE_TWO_CARRIER_TOKEN; }
  int generate_button() const { return kind_ == Kind::one_component ? PAGE_ONE_GENERATE : PAGE_TWO_GENERATE; }
  int identifier_button() const {
    return kind_ == Kind::one_component ? PAGE_ONE_IDENTIFIER_WIZARD : PAGE_TWO_IDENTIFIER_WIZARD;
  }
  void show_carrier(common::DialogView& view, int mode);
  void update_states(common::DialogView& view);
  void generate(common::DialogView& view);

  FerrowState& state_;
  Kind kind_;
};

}  // namespace keygen

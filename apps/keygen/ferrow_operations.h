// What a page's buttons and the dialogs reach: the program's operations,
// one table on the program-wide state. The generation and activation
// flows fill their rows as they come; a row left empty does nothing.
#pragma once

#include <functional>
#include <string>

#include "common/dialog_view.h"

namespace keygen {

struct FerrowState;

struct FerrowOperations {
  // Seeds the context's random generator (0) or tells the user the keys
  // are not made (1). Subject 0 the signature key, 1 the main key; the key
  // path empty when the generator lives on the carrier.
  std::function<int(FerrowState&, int subject, int carrier_mode, const std::string& key_path)> init_prnd_key;
  // The pages' OK and activation buttons, with the page's view.
  std::function<void(FerrowState&, common::DialogView&)> generate_one_component;
  std::function<void(FerrowState&, common::DialogView&)> generate_two_component;
  std::function<void(FerrowState&, common::DialogView&)> activate_one_component;
  std::function<void(FerrowState&, common::DialogView&)> activate_two_component;
  // The identifier dialog: true when it stored an identifier (the
  // wizard's identifier).
  std::function<bool(FerrowState&)> run_identifier_dialog;
  // Shows a dialog of the program's resources with a behaviour, modally;
  // the result it ended with.
  std::function<int(int dialog, common::DialogBehaviour&)> run_dialog;
};

}  // namespace keygen

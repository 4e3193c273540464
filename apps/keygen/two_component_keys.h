// Two-component signature keys: made under the master-key record, which
// only a context holding the main key can use; the page's OK and the
// generation behind it.
#pragma once

#include <string>

#include "apps/keygen/ferrow_state.h"
#include "apps/keygen/one_component_keys.h"
#include "common/dialog_view.h"

namespace keygen {

struct TwoComponentRequest : OneComponentRequest {
  std::wstring master_key_path;
  // Box 1017: the file holds the 108-byte record (else the 64 raw bytes).
  bool master_key_installed = true;
};

// The page's OK: its values taken, the key file's place read from the
// drive list, the folder remembered, the generation run.
void RunTwoComponentPage(FerrowState& state, common::DialogView& page);

// The page's activation button, with the page's master-key file.
void RunTwoComponentActivation(FerrowState& state, common::DialogView& page);

void GenerateTwoComponentKeys(FerrowState& state, common::DialogView& view, const TwoComponentRequest& request);

}  // namespace keygen

// Bringing into force a key that was written to the reserve area of a
// tablet or token: the reserve key becomes the main key, the carrier's key
// image saved first and put back when the change does not hold.
#pragma once

#include <functional>
#include <string>

#include "apps/keygen/ferrow_state.h"
#include "common/dialog_view.h"

namespace keygen {

inline constexpr int key_image_size = 160;
// The restore's writes: rounds of this many, this far apart, each round
// followed by the question whether to go on.
inline constexpr int restore_round = 15;
inline constexpr unsigned restore_pause_ms = 100;

using Pause = std::function<void(unsigned ms)>;

// The page's button (and the wizard's page 2).
void ActivateEarlierKey(FerrowState& state, common::DialogView& view, const Pause& pause = {});

// The master-key file of a two-component key, and whether it holds the
// record (else the 64 raw bytes).
struct MasterKeyFile {
  std::wstring path;
  bool installed = true;
};

// The two-component page's button: the main key loaded and the master-key
// record read before the carrier is asked for; the keys looked for and
// checked under the record.
void ActivateEarlierTwoComponentKey(FerrowState& state, common::DialogView& view, const MasterKeyFile& master_key,
                                    const Pause& pause = {});

}  // namespace keygen

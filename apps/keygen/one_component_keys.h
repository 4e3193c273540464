// One-component signature keys: the page's OK and the generation behind it
// (a key file protected by a drawn password, or a key on a tablet or token,
// in its main or reserve area), then the public-key outputs.
#pragma once

#include <string>

#include "apps/keygen/ferrow_state.h"
#include "common/dialog_view.h"

namespace keygen {

struct OneComponentRequest {
  std::wstring identifier;
  int carrier_mode = 0;  // 0 key file, 1 tablet, 2 token
  bool reserve_area = false;
  std::wstring public_key_folder;
  std::wstring key_path;  // the private key's file (carrier mode 0)
};

// A page's values for its OK (`token_radio` its token radio): the key
// file's place read from the drive list unless the wizard decided it, the
// public-key folder remembered. False when no place was chosen.
bool ReadPageRequest(FerrowState& state, common::DialogView& page, int token_radio, OneComponentRequest& request);

// The page's OK: its values taken, the key file's place read from the drive
// list, the folder remembered, the generation run.
void RunOneComponentPage(FerrowState& state, common::DialogView& page);

void GenerateOneComponentKeys(FerrowState& state, common::DialogView& view, const OneComponentRequest& request);

// Waits for the tablet or token of the current carrier mode (CAttachTM2
// with `prompt` unless it answers already), its number in `number`
// (100 bytes, `length` in and out). False when the user gave up.
bool wait_for_carrier(FerrowState& state, const std::wstring& prompt, unsigned char* number, int& length);

}  // namespace keygen

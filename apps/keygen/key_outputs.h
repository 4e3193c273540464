// What is written for a new public key (after the private key is on its
// carrier): the output the wizard chose (the public key file from the tab
// sheet) under a name made from the key's identifier, in the public-key
// folder.
#pragma once

#include <string>

#include "apps/keygen/ferrow_state.h"
#include "common/dialog_view.h"

namespace keygen {

inline constexpr int public_key_record_size = 256;
inline constexpr int identifier_field_size = 32;

struct OutputNames {
  std::wstring output;    // the kind's file
  std::wstring printout;  // the RTF printout
};

// The names in `folder` for output kind 0, 1 or 2: the identifier's first
// eight characters with the kind's extension, or the default names when
// it is shorter. Characters a file name cannot hold (and "..") become '_'.
OutputNames output_names(const std::wstring& folder, const std::wstring& identifier, int kind);

// The output kind of this generation: the wizard's only when the wizard
// started it.
int current_output_kind(const FerrowState& state);

// Writes the outputs for `public_key` (the new key `new_key` signs what
// needs signing); `carrier_number` is the tablet's or token's number
// buffer, null for a key file. True when written; false after the
// messages, and the generation ends.
bool WriteKeyOutputs(FerrowState& state, common::DialogView& view, cr_handle new_key, cr_handle public_key,
                     const unsigned char* carrier_number, const std::wstring& folder);

}  // namespace keygen

// The printout of a new public key: the form filled into the template the
// settings name (filePKeyShablon), written beside the key's outputs and
// handed to Word, or to the program the shell opens RTF files with.
#pragma once

#include <cstdint>
#include <string>

#include "apps/keygen/ferrow_state.h"
#include "common/dialog_view.h"

namespace keygen {

// `record` is the 256-byte public-key record, `identifier` the key's
// identifier in code page 1251, `carrier_number` the tablet's or token's
// eight number bytes (null for a key file). 0 when the printout was
// written and handed on; 1 otherwise, after its messages. The generation
// has succeeded either way.
int PrintPublicKeyForm(FerrowState& state, common::DialogView& view, const std::uint8_t* record,
                       const std::string& identifier, const std::uint8_t* carrier_number, const std::wstring& path);

}  // namespace keygen

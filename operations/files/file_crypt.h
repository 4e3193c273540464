// One file encrypted for a subscriber of the user's network, or decrypted,
// with the network key loaded from the settings' key file; the central
// subscriber reads a file written to another subscriber with the one-entry
// key of its installed key file.
#pragma once

#include <string>

#include "core/binding/core_table.h"

namespace operations {

// `input` to `output` (the same path: in place, once it opens): 0 or the
// core's code.
int encrypt_one_file(const binding::CoreTable& core, cr_handle net_key, int recipient, const std::string& input,
                     const std::string& output);

// What a file for another subscriber ends with when the user is not the
// network's centre: the console's 42, or the first answer kept (4 tells
// the context menu's user the file is someone else's).
enum class OffCentre { network_key_error, first_answer };

// `input` to `output` with `net_key`; a file for another subscriber (4, 42)
// is tried with the central subscriber's key from `key_file`, 42 when none
// can be made (off the centre as `off_centre` says). 0 or the core's code.
int decrypt_one_file(const binding::CoreTable& core, cr_handle context, cr_handle net_key, const std::string& key_file,
                     const std::string& input, const std::string& output,
                     OffCentre off_centre = OffCentre::network_key_error);

}  // namespace operations

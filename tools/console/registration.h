// The /b and /a modes: public keys (or the key-management centre's
// certificate records) from the files of a mask added to a public-key base,
// or put in place of the records with their identifiers, after the base's
// signature blocks are cut off; /bs and /as sign the base afterwards.
#pragma once

#include <string>

#include "operations/files/key_base_layout.h"

namespace console {

class Tool;

// Key files are 288 to 864 bytes: a 256-byte record, a 32-byte identifier
// and an extra field of the rest.
constexpr int key_file_min = operations::base_entry_size;
constexpr int key_file_max = operations::certificate_record_size;
constexpr int certificate_extra = operations::certificate_extra_size;

// 0, or 1 after a failure with a key file or the base's signatures; ends
// the run when the arguments are missing or the base cannot be opened or
// saved.
int register_keys_in_base(Tool& tool, const std::string& base, const std::string& key_mask, bool certificates);

// The modes: /a into a certificate base (extra field 576), /b into a key
// base (none).
int register_certificates(Tool& tool);
int register_keys(Tool& tool);

}  // namespace console

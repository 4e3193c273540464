// Public-key bases as other parts of the core use them (signature checks
// look a signer up by identifier while they hold the context's busy flag).
#pragma once

#include <cstdint>

#include "core/cr_api.h"
#include "core/pubkey/key_objects.h"

struct cr_pkbase;

namespace core {

// Scans the base from its first record for a used record whose identifier
// equals `id` in its first 32 characters and copies its 256-byte public-key
// record (and, when `extra` is not null, its E bytes of extra data). 19 when
// there is none; read errors give their codes. The record is not checked:
// the caller reads it with pubkey_record_read.
cr_result pkbase_find_record(cr_pkbase& base, const char* id, std::uint8_t record[PUBLIC_KEY_RECORD_SIZE],
                             std::uint8_t* extra);

}  // namespace core

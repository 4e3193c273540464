// Administrators sign a base by appending signature blocks to it, stacked
// one after another, each ending in "NIMB":
//
//   0 check word (2)   2 signature (64)   66 identifier (n)   66+n n (1)   67+n "NIMB"
//
// A block is intact when crc16_raw(signature || identifier) plus the check
// word is 0 modulo 65536. These bytes are not entries of the base.
#pragma once

#include <cstdint>

#include "core/cr_api.h"
#include "core/pkbase/pkbase_object.h"

namespace core {

// Where the chain of intact signature blocks at the end of the base starts:
// blocks are peeled off from the end while each is whole and intact. The
// base's length when it ends in none, or when it is a whole number of
// entries: a certificate-of-key record read as a one-entry base ends in its
// own signature block, which is part of its entry. 46 when the file cannot
// be read.
cr_result pkbase_entries_end(cr_pkbase& base, std::int64_t* end);

}  // namespace core

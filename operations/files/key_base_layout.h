// Public-key bases and certificate bases as programs read and write them
// whole: entries of a 256-byte public-key record and a 32-byte identifier,
// in a certificate base each followed by a 576-byte extra part.
#pragma once

namespace operations {

inline constexpr int base_entry_size = 288;
inline constexpr int base_identifier_offset = 256;
inline constexpr int base_identifier_size = 32;
inline constexpr int certificate_extra_size = 576;
inline constexpr int certificate_record_size = base_entry_size + certificate_extra_size;

}  // namespace operations

// The certificate-of-key record in the key-management centre's format: 758
// bytes (public-key record, identifier field, the owner's part with its
// dates), signed with the new key, the signature block appended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/key_end_date.h"
#include "core/binding/core_table.h"

namespace keygen {

inline constexpr int ca_record_size = 758;
inline constexpr int ca_owner_offset = 288;
inline constexpr int ca_file_limit = 864;

using CalendarDate = civil_date;

struct CaRecordOwner {
  std::wstring full_name;
  std::wstring position;
  std::wstring organisation_code;  // the identifier's first four characters
  std::wstring organisation;
  CalendarDate created{1, 1, 2000};
};

// Bytes 288-757 of the record: text fields in code page 866, cut to their
// width and padded with blanks.
std::vector<std::uint8_t> ca_owner_part(const CaRecordOwner& owner);

// The record completed with the public-key record and identifier field,
// signed with `new_key`, the signature block appended; `after_header` gets
// the bytes from offset 288 to the end. 0, or the core's code.
int WriteCaCertificate(const binding::CoreTable& core, cr_handle context, cr_handle new_key,
                       const std::uint8_t* public_key_record, int record_length, const char* identifier_field,
                       const std::vector<std::uint8_t>& owner_part, std::vector<std::uint8_t>& after_header);

}  // namespace keygen

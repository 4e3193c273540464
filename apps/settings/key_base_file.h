// Public-key bases and certificate bases as the settings program's viewer
// reads them: 288-byte pieces (a 256-byte public-key record and a 32-byte
// identifier in code page 866), in a certificate base each followed by a
// 576-byte extra part, so that a certificate record is three pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "operations/files/key_base_layout.h"

namespace settings {

inline constexpr std::size_t base_piece_size = operations::base_entry_size;
inline constexpr std::size_t certificate_extra_size = operations::certificate_extra_size;
inline constexpr std::size_t certificate_record_size = operations::certificate_record_size;
inline constexpr std::size_t base_identifier_offset = operations::base_identifier_offset;
inline constexpr std::size_t base_identifier_size = operations::base_identifier_size;
// The fewest bytes of an extra part that hold the fields up to the dates.
inline constexpr std::size_t certificate_extra_minimum = 348;

using BaseRecord = std::array<std::uint8_t, certificate_record_size>;

struct BaseEntry {
  std::wstring identifier;   // cut at its first zero
  std::wstring start, end;   // validity DD.MM.YYYY (certificate bases)
};

struct BaseListing {
  enum class Outcome { listed, empty, short_record };
  Outcome outcome = Outcome::listed;
  bool certificates = false;
  std::vector<BaseEntry> entries;
};

// A certificate base when the first record's two validity dates stand at
// their places in DD.MM.20YY form (and two pieces are there at least).
bool is_certificate_base(const std::uint8_t* bytes, std::size_t size);

// Every 288-byte piece of a key base, or every record of a certificate
// base with its dates; a record cut short within its second piece ends
// the listing as short_record.
BaseListing list_base(const std::uint8_t* bytes, std::size_t size);

enum : int { record_found = 0, base_unreadable = 1, record_extra_short = 2, record_not_found = 3 };

// The record whose identifier field (up to its first zero, within its 32
// bytes) is the identifier in code page 866, cut to 32 bytes; in a
// certificate base only pieces at record starts are compared. The record
// is zeroed first; on a match it gets the piece and, for a certificate
// base, what there is of the extra part.
int find_base_record(const std::uint8_t* bytes, std::size_t size, const std::string& identifier_866,
                     bool certificates, BaseRecord& record);
// The same over a file: base_unreadable when it cannot be read.
int FindBaseRecord(const std::wstring& path, const std::wstring& identifier, BaseRecord& record, bool certificates);

// A text field of a record: up to its first zero, from code page 866.
std::wstring record_text(const std::uint8_t* field, std::size_t width);
// The same with trailing blanks removed.
std::wstring record_field(const std::uint8_t* field, std::size_t width);

}  // namespace settings

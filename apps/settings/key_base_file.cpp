/*
 * Lists and searches a key base made of fixed-size pieces, where a plain record is one piece and a
 * certificate record three. list_base tells the two kinds apart by the dates in the first record,
 * while find_base_record takes the kind from its caller. Identifiers are compared as code page 866
 * bytes, so FindBaseRecord converts the wide one before searching.
 */
#include "apps/settings/key_base_file.h"

#include <algorithm>
#include <cstring>

#include "base/byte_reader.h"
#include "base/whole_file.h"
#include "platform/codepage.h"

namespace settings {
namespace {

// Offsets of the validity dates within a record's second piece (record
// offsets 548 and 558).
constexpr std::size_t start_in_piece = 260;
// A piece is 548 - 260 = 288 bytes, which puts record offset 558 at 270.
constexpr std::size_t end_in_piece = 270;
constexpr std::size_t date_size = 10;

bool date_at(const std::uint8_t* bytes, std::size_t at) {
  // Only the dots and the "20" are tested: 01.02.2024 passes and 01.02.1999 does not.
  return bytes[at + 2] == '.' && bytes[at + 5] == '.' && bytes[at + 6] == '2' && bytes[at + 7] == '0';
}

bool identifier_matches(const std::uint8_t* piece, const std::string& identifier_866) {
  const std::uint8_t* field = piece + base_identifier_offset;
  const std::size_t length = std::find(field, field + base_identifier_size, 0) - field;
  // The lengths must agree too, so AB does not match ABC.
  return length == identifier_866.size() && std::memcmp(field, identifier_866.data(), length) == 0;
}

}  // namespace

std::wstring record_text(const std::uint8_t* field, std::size_t width) {
  // A field filled to its width has no zero, and the search then stops at the width.
  const std::size_t length = std::find(field, field + width, 0) - field;
  return platform::to_wide(std::string(reinterpret_cast<const char*>(field), length), platform::CodePage::cp866);
}

std::wstring record_field(const std::uint8_t* field, std::size_t width) {
  std::wstring text = record_text(field, width);
  // For a text of spaces alone the search gives npos, npos + 1 wraps to 0 and everything is
  // erased.
  text.erase(text.find_last_not_of(L' ') + 1);
  return text;
}

bool is_certificate_base(const std::uint8_t* bytes, std::size_t size) {
  // The size test guards the reads: two pieces are 576 bytes, and the last offset looked at is 558
  // + 7 = 565.
  return size >= 2 * base_piece_size && date_at(bytes, 548) && date_at(bytes, 558);
}

BaseListing list_base(const std::uint8_t* bytes, std::size_t size) {
  BaseListing listing;
  listing.certificates = is_certificate_base(bytes, size);
  ByteReader file(bytes, size);
  const std::uint8_t* piece = nullptr;
  if (size < base_piece_size) {
    listing.outcome = BaseListing::Outcome::empty;
    return listing;
  }
  while (file.get_span(base_piece_size, &piece)) {
    // Added before the second piece is read, so a certificate cut off there is still listed, with
    // empty dates.
    listing.entries.push_back({record_text(piece + base_identifier_offset, base_identifier_size), {}, {}});
    if (!listing.certificates) continue;
    const std::uint8_t* second = nullptr;
    if (!file.get_span(base_piece_size, &second)) {
      listing.outcome = BaseListing::Outcome::short_record;
      break;
    }
    listing.entries.back().start = record_text(second + start_in_piece, date_size);
    listing.entries.back().end = record_text(second + end_in_piece, date_size);
    // A short third piece does not spoil the record: the rest is used up and the loop ends.
    if (!file.skip(base_piece_size)) file.take_rest();
  }
  return listing;
}

int find_base_record(const std::uint8_t* bytes, std::size_t size, const std::string& identifier_866,
                     bool certificates, BaseRecord& record) {
  record.fill(0);
  const std::string identifier = identifier_866.substr(0, base_identifier_size);
  ByteReader file(bytes, size);
  const std::uint8_t* piece = nullptr;
  for (std::size_t index = 0; file.get_span(base_piece_size, &piece); ++index) {
    // Pieces 0, 3, 6 and so on begin a certificate record; the others hold no identifier to
    // compare.
    if (certificates && index % 3 != 0) continue;
    if (!identifier_matches(piece, identifier)) continue;
    std::copy(piece, piece + base_piece_size, record.begin());
    if (!certificates) return record_found;
    // What the file still has is copied even when record_extra_short is returned, and the
    // remainder stays zero.
    const std::size_t extra = std::min(file.remaining(), certificate_extra_size);
    file.get_bytes(record.data() + base_piece_size, extra);
    return extra < certificate_extra_minimum ? record_extra_short : record_found;
  }
  return record_not_found;
}

int FindBaseRecord(const std::wstring& path, const std::wstring& identifier, BaseRecord& record, bool certificates) {
  // Cleared here as well, because an unreadable file returns before find_base_record is reached.
  record.fill(0);
  std::vector<std::uint8_t> bytes;
  if (read_whole_file(path, bytes) != WHOLE_FILE_OK) return base_unreadable;
  return find_base_record(bytes.data(), bytes.size(), platform::from_wide(identifier, platform::CodePage::cp866),
                          certificates, record);
}

}  // namespace settings

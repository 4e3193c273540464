/*
 * Seals and checks a page by running the CRC over the 30 bytes beside its check word; both
 * directions take their offsets from the same two helpers, so they agree on the layout.
 */
#include "base/checked_page.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/checksums.h"

namespace {

constexpr std::size_t covered = CHECKED_PAGE_SIZE - 2;

std::size_t word_offset(PageCheck where) { return where == PageCheck::at_end ? covered : 0; }
std::size_t covered_offset(PageCheck where) { return where == PageCheck::at_end ? 0 : 2; }

}  // namespace

void checked_page_seal(std::uint8_t page[CHECKED_PAGE_SIZE], PageCheck where) {
  const std::uint16_t crc = crc16_compute(page + covered_offset(where), covered);
  ByteWriter(page + word_offset(where), 2).put_u16_le(crc);
}

bool checked_page_intact(const std::uint8_t page[CHECKED_PAGE_SIZE], PageCheck where) {
  std::uint16_t stored = 0;
  // The reader spans exactly the word's two bytes, so this get cannot fail.
  ByteReader(page + word_offset(where), 2).get_u16_le(&stored);
  return stored == crc16_compute(page + covered_offset(where), covered);
}

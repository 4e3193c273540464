/*
 * Works out the layout of a message header and the figures that go with it. A writer picks the
 * long or short form, counts the key changes of a plain message and turns that count into a header
 * length before any body byte exists; a reader goes the other way, from the kind and form bytes to
 * the blocks that follow. The functions share no state.
 */
#include "core/netcrypt/message_format.h"

#include "base/byte_writer.h"

namespace core::netcrypt {

bool needs_long_form(std::int32_t network, std::int32_t sender, std::int32_t recipient) {
  return network > 99 || sender > 9999 || recipient > 9999;
}

// Kind 0xAF is 0xAA + 5: bit 4 announces a UKM, bit 2 is clear, so there is no table, and the base
// kind is 0xAB, compressed. Compression is read from the kind alone; the form decides only the
// length of the header.
HeaderShape header_shape(std::uint8_t kind, std::uint8_t form) {
  HeaderShape shape;
  shape.long_form = form == (FORM_PLAIN | FORM_LONG) || form == (FORM_COMPRESSED | FORM_LONG);
  shape.base_kind = kind;
  if (kind >= KIND_PLAIN && kind <= KIND_PLAIN + 7) {
    const int extra = kind - KIND_PLAIN;
    shape.table = (extra & KIND_WITH_TABLE) != 0;
    shape.ukm = (extra & KIND_WITH_UKM) != 0;
    shape.base_kind = static_cast<std::uint8_t>(kind - (extra & (KIND_WITH_TABLE | KIND_WITH_UKM)));
  }
  shape.compressed = shape.base_kind == KIND_COMPRESSED;
  return shape;
}

std::int64_t header_length(bool long_form, int table_entries, bool ukm) {
  std::int64_t length = long_form ? LONG_HEADER_SIZE : HEADER_SIZE;
  // Without entries the 4-byte count is left out too. A long header with one entry and a UKM takes
  // 60 + 4 + 36 + 32 = 132 bytes.
  if (table_entries > 0) length += TABLE_COUNT_SIZE + static_cast<std::int64_t>(TABLE_ENTRY_SIZE) * table_entries;
  if (ukm) length += UKM_SIZE;
  return length;
}

void write_header_start(std::uint8_t out[START_SIZE], bool compressed, bool long_form, std::int32_t network,
                        std::int32_t sender, std::int32_t recipient) {
  ByteWriter writer(out, START_SIZE);
  writer.put_u8(compressed ? KIND_COMPRESSED : KIND_PLAIN);
  writer.put_u8(static_cast<std::uint8_t>((compressed ? FORM_COMPRESSED : FORM_PLAIN) | (long_form ? FORM_LONG : 0)));
  // The casts keep the low 16 bits: 70000 is written as 4464.
  writer.put_u16_le(static_cast<std::uint16_t>(network));
  writer.put_u16_le(static_cast<std::uint16_t>(sender));
  writer.put_u16_le(static_cast<std::uint16_t>(recipient));
}

std::uint16_t chunk_sum(const std::uint8_t* block, std::size_t length) {
  std::uint32_t s = 0xF912;
  for (std::size_t i = 0; i < length; ++i) {
    // Bits 16 to 19 of t are added back at the bottom before the cut to 16 bits. For the single
    // byte 0x01, t is 0xF9121, s becomes 0x9130 and the result is 0xC49A.
    const std::uint32_t t = s * 16 + block[i];
    s = (t + ((t >> 16) & 0xF)) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(s ^ 0x55AA);
}

int plain_key_changes(std::int64_t length) {
  // Chunks per key: the most whose bytes stay within the limit.
  constexpr std::int64_t per_key = REKEY_AFTER / CHUNK * CHUNK;
  if (length <= REKEY_AFTER) return 0;
  // Each key takes whole chunks up to per_key bytes; the rest of the
  // message needs further keys, unless the last short piece still fits.
  int changes = 0;
  std::int64_t left = length;
  // For 8000000 bytes, 4002304 are left after one change, still over the limit, and 4608 after
  // two; 7997696 bytes leave exactly 4000000 and need only one.
  while (left > REKEY_AFTER) {
    left -= per_key;
    ++changes;
  }
  return changes;
}

}  // namespace core::netcrypt

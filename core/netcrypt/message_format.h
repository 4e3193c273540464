// The encrypted message format written for network subscribers (".CRY"
// files): the header, the re-keying table, the key-agreement block, and
// the chunks of the body. Integers are little-endian.
//
// Header (48 bytes; 60 in the long form):
//   0  kind: 0xAA plain, 0xAB compressed; + 2 when a re-keying table
//      follows, + 4 when a key-agreement block follows (0xAA..0xB1)
//   1  form: 'T' plain, 'O' compressed; + 0x20 in the long form
//   2  network, 4 sender, 6 recipient: the low 16 bits (recipient 0: every
//      subscriber of the network)
//   8  imitation value of the whole message, written last
//   12 key field K: the message key is K deciphered under the pair key
//   44 check value of the message key under the pair key
//   48 long form only: network, sender, recipient as 32-bit numbers
// Re-keying table: a 32-bit count (at most 2000), then per entry a key field
// and the check value of its key. Key-agreement block: the 32-byte UKM.
// Body: plain chunks of 16384 bytes (the last one shorter), or compressed
// chunks: a 16-bit length n and n enciphered bytes, a compressed block of
// at most 8704 data bytes followed by its 16-bit check sum.
#pragma once

#include <cstddef>
#include <cstdint>

namespace core::netcrypt {

constexpr std::uint8_t KIND_PLAIN = 0xAA;
constexpr std::uint8_t KIND_COMPRESSED = 0xAB;
constexpr std::uint8_t KIND_WITH_TABLE = 2;
constexpr std::uint8_t KIND_WITH_UKM = 4;
constexpr std::uint8_t FORM_PLAIN = 0x54;       // 'T'
constexpr std::uint8_t FORM_COMPRESSED = 0x4F;  // 'O'
constexpr std::uint8_t FORM_LONG = 0x20;

constexpr int HEADER_SIZE = 48;
constexpr int LONG_HEADER_SIZE = 60;
constexpr int KEY_FIELD_SIZE = 32;
constexpr int CHECK_SIZE = 4;
constexpr int TABLE_ENTRY_SIZE = KEY_FIELD_SIZE + CHECK_SIZE;
constexpr int TABLE_COUNT_SIZE = 4;
constexpr int TABLE_MAX = 2000;
constexpr int UKM_SIZE = 32;
constexpr int CHUNK_LENGTH_SIZE = 2;
constexpr int CHUNK_SUM_SIZE = 2;

constexpr int CHUNK = 16384;             // plain chunk; the longest compressed chunk taken
constexpr int PIECE = 8704;              // data bytes compressed into one chunk
constexpr std::int64_t REKEY_AFTER = 4000000;  // bytes enciphered under one key at most
constexpr int SYNCHRO_SIZE = 8;
constexpr int SYNCHRO_AT = 16;           // in the key field

// Header offsets.
constexpr int AT_KIND = 0;
constexpr int AT_FORM = 1;
constexpr int AT_NETWORK = 2;
constexpr int AT_SENDER = 4;
constexpr int AT_RECIPIENT = 6;
constexpr int AT_IMITO = 8;
constexpr int AT_KEY_FIELD = 12;
constexpr int AT_KEY_CHECK = 44;
constexpr int AT_LONG_NUMBERS = 48;
constexpr int START_SIZE = 8;  // bytes 0-7: what the first imitation value covers

// The long form serves networks above 99 and subscriber numbers above 9999.
bool needs_long_form(std::int32_t network, std::int32_t sender, std::int32_t recipient);

// What a header says of the blocks that follow it.
struct HeaderShape {
  bool long_form = false;
  bool table = false;
  bool ukm = false;
  bool compressed = false;
  std::uint8_t base_kind = 0;  // the kind without + 2 and + 4 (0xAA, 0xAB, or a stray kind as it is)
};

// Reads kind and form: a kind outside 0xAA..0xB1 is left as it is, with
// neither block following.
HeaderShape header_shape(std::uint8_t kind, std::uint8_t form);

// The whole header's length: 48 or 60, + 4 + 36 c with a table, + 32 with a UKM.
std::int64_t header_length(bool long_form, int table_entries, bool ukm);

// The header's start (bytes 0-7) as a message begins: the base kind, the
// form and the three low 16-bit numbers.
void write_header_start(std::uint8_t out[START_SIZE], bool compressed, bool long_form, std::int32_t network,
                        std::int32_t sender, std::int32_t recipient);

// The check sum of a compressed block.
std::uint16_t chunk_sum(const std::uint8_t* block, std::size_t length);

// How many times the key of a plain message of `length` bytes changes.
int plain_key_changes(std::int64_t length);

}  // namespace core::netcrypt

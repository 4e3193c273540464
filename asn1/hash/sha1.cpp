/*
 * Computes SHA-1 in one call, with no context kept between calls. Whole 64-byte blocks are
 * compressed straight from the input, then the remainder is padded in a local buffer and
 * compressed as one or two more blocks. The five state words carry the result from block to block
 * and are written out big-endian at the end.
 */
#include "asn1/hash/sha1.h"

#include <cstring>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace asn1 {

namespace {

uint32_t rotate_left(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void compress(uint32_t state[5], const uint8_t block[64]) {
  uint32_t w[80];
  ByteReader in(block, 64);
  for (int t = 0; t < 16; ++t) in.get_u32_be(&w[t]);
  // Each word needs the one 16 places back, so the block's own 16 words must be loaded first.
  for (int t = 16; t < 80; ++t) w[t] = rotate_left(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t temp = rotate_left(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = rotate_left(b, 30);
    b = a;
    a = temp;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

void sha1_digest(const uint8_t* data, std::size_t length, uint8_t digest[kSha1Size]) {
  uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::size_t done = 0;
  // Comparing the bytes left, not done + 64, keeps the test free of overflow.
  for (; length - done >= 64; done += 64) compress(state, data + done);
  // The last block or two: the rest, 0x80, zeros, the length in bits.
  uint8_t tail[128] = {};
  const std::size_t rest = length - done;
  // With length 0 data may be null, and memcpy must not be given a null pointer.
  if (rest != 0) std::memcpy(tail, data + done, rest);
  tail[rest] = 0x80;
  // The 0x80 byte and the 8 length bytes need 9 free places: a rest of 55 fills 64 bytes exactly,
  // a rest of 56 takes a second block.
  const std::size_t tail_length = rest < 56 ? 64 : 128;
  ByteWriter bits(tail + tail_length - 8, 8);
  // Length times 8 as 64 bits in two halves: 0x20000000 bytes are 2^32 bits, giving 1 here and 0
  // in the low word.
  bits.put_u32_be(static_cast<uint32_t>(static_cast<uint64_t>(length) >> 29));
  bits.put_u32_be(static_cast<uint32_t>(length << 3));
  compress(state, tail);
  if (tail_length == 128) compress(state, tail + 64);
  ByteWriter out(digest, kSha1Size);
  for (uint32_t word : state) out.put_u32_be(word);
}

}  // namespace asn1

extern "C" int sha1(const uint8_t* data, uint32_t length, uint8_t* out) {
  if (data == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  asn1::sha1_digest(data, length, out);
  return ASN1_OK;
}

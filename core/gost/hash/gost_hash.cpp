/*
 * Hashes a byte stream in 32-byte blocks, using a state that the caller owns. Whole blocks go
 * through absorb, which adds each to a running 256-bit sum and folds it into the chaining value; a
 * tail shorter than a block waits in the state for the next update. The final pads that tail,
 * folds in the bit length and then the sum as two more blocks, and writes out the chaining value.
 * Init must come first, then the updates, then one final, all with one table. The self-tests take
 * this same path.
 */
#include "core/gost/hash/gost_hash.h"

#include <cstring>

#include "core/gost/hash/gost_hash_mix.h"
#include "core/result_codes.h"

// GOST_HASH_PORTABLE forces the plain C++ key schedule (for testing it).
#if !defined(GOST_HASH_PORTABLE) && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define GOST_HASH_SSE2 1
#include <emmintrin.h>
#endif

namespace {
// The 32-byte message is exactly one block and leaves no tail; the 50-byte one leaves 50 - 32 = 18
// bytes, so finish has to pad it.
const char kMessage1[] = "This is message, length=32 bytes";
const char kMessage2[] = "Suppose the original message has length = 50 bytes";
const std::uint8_t kDigest1[GOST_HASH_SIZE] = {
    0x2c, 0xef, 0xc2, 0xf7, 0xb7, 0xbd, 0xc5, 0x14, 0xe1, 0x8e, 0xa5, 0x7f, 0xa7, 0x4f, 0xf3, 0x57,
    0xe7, 0xfa, 0x17, 0xd6, 0x52, 0xc7, 0x5f, 0x69, 0xcb, 0x1b, 0xe7, 0x89, 0x3e, 0xde, 0x48, 0xeb};
const std::uint8_t kDigest2[GOST_HASH_SIZE] = {
    0xc3, 0x73, 0x0c, 0x5c, 0xbc, 0xca, 0xcf, 0x91, 0x5a, 0xc2, 0x92, 0x67, 0x6f, 0x21, 0xe8, 0xbd,
    0x4e, 0xf7, 0x53, 0x31, 0xd9, 0x40, 0x5e, 0x5f, 0x1a, 0x61, 0xdc, 0x31, 0x30, 0xa6, 0x50, 0x11};
// sizeof counts the terminating NUL, hence the - 1. The lengths are repeated as literals in the
// table below and must match.
static_assert(sizeof kMessage1 - 1 == 32 && sizeof kMessage2 - 1 == 50, "message lengths");
}  // namespace

const gost_hash_known_answer gost_hash_known_answers[2] = {
    {kMessage1, 32, kDigest1},
    {kMessage2, 50, kDigest2},
};

// id-GostR3411-94-CryptoProParamSet (RFC 4357), S1 first.
constexpr gost28147_sbox gost_hash_sbox_cryptopro = {{
    {10, 4, 5, 6, 8, 1, 3, 7, 13, 12, 14, 0, 9, 2, 11, 15},
    {5, 15, 4, 0, 2, 13, 11, 9, 1, 7, 6, 3, 12, 14, 10, 8},
    {7, 15, 12, 14, 9, 4, 1, 0, 3, 11, 5, 2, 6, 10, 8, 13},
    {4, 10, 7, 12, 0, 15, 2, 8, 14, 1, 6, 5, 13, 11, 9, 3},
    {7, 6, 4, 11, 9, 12, 2, 10, 1, 8, 0, 14, 15, 13, 3, 5},
    {7, 6, 2, 4, 13, 9, 15, 0, 10, 1, 5, 11, 8, 14, 12, 3},
    {13, 14, 4, 1, 7, 0, 5, 10, 3, 12, 8, 15, 6, 2, 9, 11},
    {1, 3, 10, 9, 5, 11, 4, 15, 8, 6, 7, 14, 13, 0, 2, 12},
}};

// id-GostR3411-94-TestParamSet (RFC 4357), S1 first.
constexpr gost28147_sbox gost_hash_sbox_test = {{
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
}};

// Expanded at compile time: the tables live in read-only data.
constexpr gost_hash_table gost_hash_table_cryptopro = gost28147_expanded(gost_hash_sbox_cryptopro);
constexpr gost_hash_table gost_hash_table_test = gost28147_expanded(gost_hash_sbox_test);

namespace {

// The digest of the empty message with the CryptoPro set: one all-zero block,
// then the zero length and the zero sum, f(f(f(0, 0), 0), 0).
constexpr std::uint8_t kEmptyDigestCryptoPro[GOST_HASH_SIZE] = {
    0x3f, 0x25, 0xbc, 0x1f, 0xbb, 0xce, 0x27, 0xca, 0x10, 0xfb, 0x19, 0x58, 0xf3, 0x19, 0x47, 0x3a,
    0xe7, 0xe1, 0x74, 0x82, 0xc3, 0xb5, 0x3e, 0xcf, 0x47, 0xa7, 0xe2, 0xde, 0x8a, 0xab, 0xe4, 0xc8};

// C3 of the key generation as 64-bit parts (C2 and C4 are zero).
constexpr std::uint64_t kC3[4] = {0xff00ff00ff00ff00u, 0x00ff00ff00ff00ffu, 0xff0000ff00ffff00u,
                                  0xff00ffff000000ffu};

// memcpy accepts any alignment, which absorb needs because it loads straight from the caller's
// buffer. Where the byte-order macros are not defined, the host is taken to be little-endian.
inline std::uint64_t load_le64(const std::uint8_t* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
#else
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
#endif
}

// Shifting gives the same bytes on either host order: 0x0102 is stored as 02 01 and six zeros.
inline void store_le64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The byte permutation P of the key generation: key word k (little-endian)
// is byte k of each of the four 64-bit parts of w, from w0 up.
inline void key_from(std::uint64_t w0, std::uint64_t w1, std::uint64_t w2, std::uint64_t w3,
                     std::uint32_t key[8]) {
#ifdef GOST_HASH_SSE2
  // _mm_set_epi64x takes the high half first, so w1 stands before w0.
  const __m128i lo = _mm_set_epi64x(static_cast<long long>(w1), static_cast<long long>(w0));
  const __m128i hi = _mm_set_epi64x(static_cast<long long>(w3), static_cast<long long>(w2));
  const __m128i p01 = _mm_unpacklo_epi8(lo, _mm_srli_si128(lo, 8));  // w0.b0 w1.b0 w0.b1 ...
  const __m128i p23 = _mm_unpacklo_epi8(hi, _mm_srli_si128(hi, 8));
  // Interleaving the byte pairs as 16-bit units puts byte k of w0, w1, w2 and w3 side by side,
  // which is key word k. The low half yields words 0 to 3, the high half 4 to 7. The stores are
  // unaligned because key is only guaranteed 4-byte alignment.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(key), _mm_unpacklo_epi16(p01, p23));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(key + 4), _mm_unpackhi_epi16(p01, p23));
#else
  for (int k = 0; k < 8; ++k) {
    const int shift = 8 * k;
    key[k] = static_cast<std::uint32_t>((w0 >> shift) & 0xFF) |
             static_cast<std::uint32_t>((w1 >> shift) & 0xFF) << 8 |
             static_cast<std::uint32_t>((w2 >> shift) & 0xFF) << 16 |
             static_cast<std::uint32_t>((w3 >> shift) & 0xFF) << 24;
  }
#endif
}

// The step function: h = f(h, m).
inline void step(const gost_hash_table& table, std::uint64_t h[4], const std::uint64_t m[4]) {
  // All four keys are derived from copies of h and m, because h itself is still needed unchanged
  // as the text to encrypt and again for the final mix.
  std::uint32_t keys[4][8];
  std::uint64_t u0 = h[0], u1 = h[1], u2 = h[2], u3 = h[3];
  std::uint64_t v0 = m[0], v1 = m[1], v2 = m[2], v3 = m[3];
  key_from(u0 ^ v0, u1 ^ v1, u2 ^ v2, u3 ^ v3, keys[0]);
  for (int j = 1; j < 4; ++j) {
    // U = A(U) ^ Cj, V = A(A(V)), with A(y4|y3|y2|y1) = (y1^y2)|y4|y3|y2.
    const std::uint64_t u = u0 ^ u1;
    u0 = u1;
    u1 = u2;
    u2 = u3;
    u3 = u;
    // Only the third key has a nonzero constant. It stays in U, so it also affects the fourth key,
    // derived on the next pass.
    if (j == 2) {
      u0 ^= kC3[0];
      u1 ^= kC3[1];
      u2 ^= kC3[2];
      u3 ^= kC3[3];
    }
    // A applied once to (v0, v1, v2, v3), lowest first, gives (v1, v2, v3, v0^v1); applied again
    // it gives (v2, v3, v0^v1, v1^v2). Both XORs must be taken before v0 and v1 are overwritten.
    const std::uint64_t va = v0 ^ v1;
    const std::uint64_t vb = v1 ^ v2;
    v0 = v2;
    v1 = v3;
    v2 = va;
    v3 = vb;
    key_from(u0 ^ v0, u1 ^ v1, u2 ^ v2, u3 ^ v3, keys[j]);
  }

  std::uint32_t n1[4], n2[4];
  for (int i = 0; i < 4; ++i) {
    n1[i] = static_cast<std::uint32_t>(h[i]);
    n2[i] = static_cast<std::uint32_t>(h[i] >> 32);
  }
  gost28147_encrypt_lanes<4>(table, keys, n1, n2);
  std::uint64_t s[4];
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  for (int i = 0; i < 4; ++i) s[i] = n1[i] | static_cast<std::uint64_t>(n2[i]) << 32;

  gost_hash_mix(h, m, s);
}

// sum += m modulo 2^256.
inline void add_to_sum(std::uint64_t sum[4], const std::uint64_t m[4]) {
  // A part can carry out of either addition but not both: if sum + m wraps, a is at most 2^64 - 2,
  // and adding a carry of 1 cannot wrap again. For example, 2^64 - 1 plus 1 gives a = 0, which is
  // below m, so the carry is 1. The carry out of the last part is dropped, which is the reduction
  // modulo 2^256.
  std::uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t a = sum[i] + m[i];
    const std::uint64_t b = a + carry;
    carry = static_cast<std::uint64_t>(a < m[i]) | static_cast<std::uint64_t>(b < a);
    sum[i] = b;
  }
}

// Absorbs `blocks` whole 32-byte blocks.
void absorb(const gost_hash_table& table, const std::uint8_t* data, std::size_t blocks,
            gost_hash_state* state) {
  // h and sum are worked on as locals and written back once after the loop. count and filled are
  // left to the caller, and data may point at state->block because nothing here writes to it.
  std::uint64_t h[4], sum[4];
  std::memcpy(h, state->h, sizeof h);
  std::memcpy(sum, state->sum, sizeof sum);
  for (; blocks != 0; --blocks, data += 32) {
    const std::uint64_t m[4] = {load_le64(data), load_le64(data + 8), load_le64(data + 16),
                                load_le64(data + 24)};
    add_to_sum(sum, m);
    step(table, h, m);
  }
  std::memcpy(state->h, h, sizeof h);
  std::memcpy(state->sum, sum, sizeof sum);
}

// The result code starts at CR_SELFTEST_HASH and grows by one for each message that passes, so it
// tells which message failed first. Init selects the CryptoPro table, but the calls with `table`
// replace it.
int self_test(const gost_hash_table& table) {
  int failure = CR_SELFTEST_HASH;
  for (const gost_hash_known_answer& answer : gost_hash_known_answers) {
    gost_hash_state state;
    std::uint8_t digest[GOST_HASH_SIZE];
    gost_hash_init(&state);
    gost_hash_update_with(table, answer.message, answer.length, &state);
    gost_hash_final_with(table, digest, &state);
    if (std::memcmp(digest, answer.digest, GOST_HASH_SIZE) != 0) return failure;
    ++failure;
  }
  return 0;
}

}  // namespace

void gost_hash_init(gost_hash_state* state) {
  std::memset(state, 0, sizeof *state);
  state->table = &gost_hash_table_cryptopro;
}

void gost_hash_update(const void* data, std::int32_t length, gost_hash_state* state) {
  gost_hash_update_with(gost_hash_table_cryptopro, data, length, state);
}

void gost_hash_final(std::uint8_t digest[GOST_HASH_SIZE], gost_hash_state* state) {
  gost_hash_final_with(gost_hash_table_cryptopro, digest, state);
}

void gost_hash_update_with(const gost_hash_table& table, const void* data, std::int32_t length,
                           gost_hash_state* state) {
  // Recorded before the length check, so even an empty update sets the table.
  state->table = &table;
  // A negative length must stop here: converted to size_t it would become a huge count.
  if (length <= 0) return;
  const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
  std::size_t left = static_cast<std::size_t>(length);
  state->count += left;

  // Tops up a waiting tail first. With 20 bytes held and 50 coming in, 12 complete the block, 32
  // of the other 38 are absorbed directly, and 6 are kept.
  if (state->filled != 0) {
    const std::size_t room = static_cast<std::size_t>(GOST_HASH_SIZE - state->filled);
    const std::size_t take = left < room ? left : room;
    std::memcpy(state->block + state->filled, p, take);
    state->filled += static_cast<std::int32_t>(take);
    p += take;
    left -= take;
    // Without this return, the code below would reset filled to 0 and lose the bytes still
    // waiting.
    if (state->filled < GOST_HASH_SIZE) return;
    absorb(table, state->block, 1, state);
    state->filled = 0;
  }
  const std::size_t blocks = left / GOST_HASH_SIZE;
  if (blocks != 0) absorb(table, p, blocks, state);
  p += blocks * GOST_HASH_SIZE;
  left -= blocks * GOST_HASH_SIZE;
  // The tail goes to the start of the block, which is free by now; left is 0 to 31.
  std::memcpy(state->block, p, left);
  state->filled = static_cast<std::int32_t>(left);
}

namespace {

// The last partial block is zero-filled at its top; `empty_block` says
// whether an empty message is hashed as one all-zero block.
void finish(const gost_hash_table& table, std::uint8_t digest[GOST_HASH_SIZE], gost_hash_state* state,
            bool empty_block) {
  state->table = &table;
  // A nonempty message that is a multiple of 32 bytes gets no padding block. The padding does not
  // change count, so the length hashed below is that of the real message.
  if (state->filled != 0 || (state->count == 0 && empty_block)) {
    std::memset(state->block + state->filled, 0,
                static_cast<std::size_t>(GOST_HASH_SIZE - state->filled));
    absorb(table, state->block, 1, state);
  }
  // The bit length 8 * count as a 256-bit number.
  const std::uint64_t length_block[4] = {state->count << 3, state->count >> 61, 0, 0};
  // Calls step rather than absorb, so the length stays out of the sum. For 50 bytes the first part
  // is 400; the second takes the three bits that the shift pushes out.
  step(table, state->h, length_block);
  const std::uint64_t sum[4] = {state->sum[0], state->sum[1], state->sum[2], state->sum[3]};
  step(table, state->h, sum);
  for (int i = 0; i < 4; ++i) store_le64(digest + 8 * i, state->h[i]);
}

}  // namespace

void gost_hash_final_with(const gost_hash_table& table, std::uint8_t digest[GOST_HASH_SIZE],
                          gost_hash_state* state) {
  // The table is compared by address, so a copy of it, even an identical one, is really run
  // through the step function.
  if (state->count == 0 && &table == &gost_hash_table_cryptopro) {
    state->table = &table;
    std::memcpy(digest, kEmptyDigestCryptoPro, GOST_HASH_SIZE);
    return;
  }
  finish(table, digest, state, true);
}

void gost_hash_final_no_empty_block_with(const gost_hash_table& table, std::uint8_t digest[GOST_HASH_SIZE],
                                         gost_hash_state* state) {
  // Differs from the other final only when count is 0; any other message gives the same digest.
  finish(table, digest, state, false);
}

int gost_hash_self_test() { return self_test(gost_hash_table_cryptopro); }

int gost_hash_self_test_with(const gost_hash_table& table) { return self_test(table); }

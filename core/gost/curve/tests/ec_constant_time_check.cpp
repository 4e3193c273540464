// Private keys and nonces never choose a branch or a memory address: run
// under Valgrind's memcheck (label ct), this program marks every secret
// scalar undefined as it is drawn, then generates keys, signs and agrees
// keys on every parameter set. A conditional jump, a move or an address
// that depends on an undefined byte is reported, and memcheck's error exit
// code fails the test. The curve code is built with ZARN_EC_CT_CHECK, so the
// signature, the public key and the outcome of the range checks are marked
// defined again where they become public; this program marks the shared
// point defined only to compare it.
#include <valgrind/memcheck.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/gost/curve/ec_gost2001.h"

namespace {

int failures = 0;

void check(bool ok, const char* what, int set) {
  if (!ok) {
    std::fprintf(stderr, "set %d: %s\n", set, what);
    ++failures;
  }
}

// xorshift64* bytes, marked undefined: they become secret scalars.
int fill_secret(void* context, std::uint8_t* out, std::size_t length) {
  auto* s = static_cast<std::uint64_t*>(context);
  for (std::size_t i = 0; i < length; ++i) {
    *s ^= *s >> 12;
    *s ^= *s << 25;
    *s ^= *s >> 27;
    out[i] = static_cast<std::uint8_t>((*s * 0x2545F4914F6CDD1Dull) >> 56);
  }
  VALGRIND_MAKE_MEM_UNDEFINED(out, length);
  return 0;
}

struct key_pair {
  std::uint8_t d[32];
  std::uint8_t q[64];
};

bool generate(key_pair& key, std::uint64_t* seed, const ec_workspace* ws) {
  alignas(8) std::uint8_t buffer[EC_POINT_MIN_SIZE];
  ec_point* point = ec_point_init(buffer, sizeof buffer);
  if (ec_random_scalar(key.d, fill_secret, seed, ws) != EC_OK) return false;
  if (ec_scalar_mul_base(point, key.d, ws) != EC_OK) return false;
  std::memcpy(key.q, point->x, 32);
  std::memcpy(key.q + 32, point->y, 32);
  return true;
}

// q - small (below_q) or small itself, little-endian, marked undefined.
void scalar_near(std::uint8_t out[32], const std::uint8_t q[32], int small, bool below_q) {
  std::memset(out, 0, 32);
  if (below_q) {
    int borrow = small;
    for (int i = 0; i < 32; ++i) {
      const int v = q[i] - borrow;
      out[i] = static_cast<std::uint8_t>(v);
      borrow = v < 0 ? 1 : 0;
    }
  } else {
    out[0] = static_cast<std::uint8_t>(small);
  }
  VALGRIND_MAKE_MEM_UNDEFINED(out, 32);
}

void run_set(int set, std::uint64_t* seed) {
  alignas(8) std::uint8_t buffer[EC_WORKSPACE_MIN_SIZE];
  ec_workspace* ws = ec_workspace_init(buffer, sizeof buffer);
  check(ec_params_select(set, ws) == EC_OK, "select", set);
  const std::uint8_t digest[32] = {0x3c, 0x11, 0x9a, 0x42, 0x07, 0x5e, 0xd1, 0x88, 1, 2, 3, 4, 5, 6, 7, 8,
                                   9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  const std::uint8_t ukm[32] = {0x21, 0x43, 0x65, 0x87, 0xa9, 0xcb, 0xed, 0x0f};

  for (int round = 0; round < 4; ++round) {
    key_pair mine, theirs;
    check(generate(mine, seed, ws) && generate(theirs, seed, ws), "key generation", set);

    // Signing through the wrapper (which reduces d) and directly.
    std::uint8_t k[32], signature[64];
    check(ec_random_scalar(k, fill_secret, seed, ws) == EC_OK, "nonce", set);
    check(ec_sign_digest(mine.d, digest, signature, k, set) == 0, "ec_sign_digest", set);
    check(ec_verify(digest, signature, mine.q, ws) == EC_OK, "verify after ec_sign_digest", set);
    check(ec_random_scalar(k, fill_secret, seed, ws) == EC_OK, "nonce", set);
    check(ec_sign(signature, digest, k, mine.d, ws) == EC_OK, "ec_sign", set);
    check(ec_verify(digest, signature, mine.q, ws) == EC_OK, "verify after ec_sign", set);

    // Key agreement both ways.
    std::uint8_t ours[64], theirs_shared[64];
    check(ec_key_agreement(ours, mine.d, theirs.q, ukm, ws) == EC_OK, "agreement", set);
    check(ec_key_agreement(theirs_shared, theirs.d, mine.q, ukm, ws) == EC_OK, "agreement", set);
    VALGRIND_MAKE_MEM_DEFINED(ours, sizeof ours);
    VALGRIND_MAKE_MEM_DEFINED(theirs_shared, sizeof theirs_shared);
    check(std::memcmp(ours, theirs_shared, 64) == 0, "agreement both ways", set);
  }

  // Scalars at the ends of the range, where the last additions of the
  // multiplications meet their special cases.
  std::uint8_t q[32];
  {
    std::uint8_t top[32];
    std::memset(top, 0xFF, 32);  // reduced once modulo q: 2^256 - 1 - q
    std::uint8_t reduced[EC_NUMBER_SIZE];
    bn_load_mod_order(reduced, sizeof reduced, top, ws);
    // q = 2^256 - 1 - reduced
    for (int i = 0; i < 32; ++i) q[i] = static_cast<std::uint8_t>(~reduced[i]);
  }
  key_pair other;
  check(generate(other, seed, ws), "key generation", set);
  for (int small = 1; small <= 3; ++small) {
    for (bool below_q : {true, false}) {
      std::uint8_t scalar[32], signature[64], shared[64];
      alignas(8) std::uint8_t point_buffer[EC_POINT_MIN_SIZE];
      ec_point* point = ec_point_init(point_buffer, sizeof point_buffer);
      scalar_near(scalar, q, small, below_q);
      check(ec_scalar_mul_base(point, scalar, ws) == EC_OK, "public key near the ends", set);
      std::uint8_t pub[64];
      std::memcpy(pub, point->x, 32);
      std::memcpy(pub + 32, point->y, 32);
      std::uint8_t k[32];
      scalar_near(k, q, small + 1, !below_q);
      check(ec_sign(signature, digest, k, scalar, ws) == EC_OK, "signing near the ends", set);
      check(ec_verify(digest, signature, pub, ws) == EC_OK, "verify near the ends", set);
      check(ec_key_agreement(shared, scalar, other.q, ukm, ws) == EC_OK, "agreement near the ends", set);
    }
  }
  ec_workspace_release(ws);
}

}  // namespace

int main() {
  std::uint64_t seed = 0x6A09E667F3BCC908ull;
  for (int set = 1; set <= 5; ++set) run_set(set, &seed);
  if (failures != 0) return 1;
  std::printf("constant-time check: signing, key generation and key agreement on 5 sets\n");
  return 0;
}

// The engine's known-answer self-test, run when a library context opens.
#include <cstring>

#include "base/byte_reader.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/gost/cipher/gost_cipher_builtin.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace {

// Signed, as the length parameter of gost_cipher_process is a signed 32-bit count.
constexpr std::int32_t kDataSize = static_cast<std::int32_t>(GOST_CIPHER_SELFTEST_DATA_SIZE);

// The test data: state = state * 22695477 + 1 (mod 2^32), each byte bits
// 16..23 of the new state.
struct lcg {
  // The state carries over between fills, so consecutive calls on one generator continue a single
  // sequence.
  std::uint32_t state;
  void fill(std::uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      // Unsigned arithmetic gives the reduction modulo 2^32 by wrapping. From state 0 the first
      // step gives state 1 and byte 0; the second gives state 22695478, whose bits 16..23 are
      // 0x5A.
      state = state * 22695477u + 1u;
      out[i] = static_cast<std::uint8_t>(state >> 16);
    }
  }
};

// The imitation values of `data` under the two test keys: 0, or the code of
// the first that differs.
std::uint32_t imito_field(const std::uint8_t value[4]) {
  std::uint32_t field = 0;
  ByteReader(value, 4).get_u32_le(&field);
  return field;
}

// Loads each test key into slot 0 in turn, so whatever key the caller had there is gone
// afterwards. A refused call and a wrong value give the same code.
int check_imito(gost_cipher_ctx* ctx, const gost_cipher_selftest_values& v,
                const std::uint8_t* data, int code1, int code2) {
  std::uint8_t key[32];
  std::uint8_t value[4];
  std::memcpy(key, v.key1, sizeof key);
  gost_cipher_op(ctx, GOST_CIPHER_LOAD_0, key);
  if (gost_cipher_process(ctx, GOST_CIPHER_IMITO, data, value, kDataSize) != GOST_CIPHER_OK ||
      imito_field(value) != v.imito1) {
    return code1;
  }
  std::memcpy(key, v.key2, sizeof key);
  gost_cipher_op(ctx, GOST_CIPHER_LOAD_0, key);
  if (gost_cipher_process(ctx, GOST_CIPHER_IMITO, data, value, kDataSize) != GOST_CIPHER_OK ||
      imito_field(value) != v.imito2) {
    return code2;
  }
  return 0;
}

// The order of the steps matters: the load supplies the S-box for everything after it, and the two
// fills from one generator fix both the data and the CFB key.
int run(gost_cipher_ctx* ctx, const gost_cipher_selftest_values& v, std::uint8_t* data,
        std::uint8_t* output) {
  lcg generator{v.seed};
  generator.fill(data, GOST_CIPHER_SELFTEST_DATA_SIZE);
  // The built-in key record is of a plainly stored type, which loads only without a password;
  // hence the empty one.
  const int loaded = gost_cipher_load_key(ctx, v.key_record, v.key_record_size, v.sbox_record,
                                          v.sbox_record_size, "");
  // The loader's own code goes out unchanged, so a bad record can be told from a failed cipher
  // step.
  if (loaded != GOST_CIPHER_OK) return loaded;

  int code = check_imito(ctx, v, data, CR_SELFTEST_CIPHER + 0, CR_SELFTEST_CIPHER + 1);
  if (code != 0) return code;

  std::uint8_t key[32];
  // These 32 bytes follow the test data in the sequence. Drawing them earlier would change the
  // key, and the stored text would no longer match.
  generator.fill(key, sizeof key);
  gost_cipher_op(ctx, GOST_CIPHER_LOAD_0, key);
  if (gost_cipher_process(ctx, GOST_CIPHER_CFB_ENCRYPT, data, output, kDataSize) !=
          GOST_CIPHER_OK ||
      std::memcmp(output, v.text, GOST_CIPHER_SELFTEST_TEXT_SIZE) != 0) {
    return CR_SELFTEST_CIPHER + 4;
  }

  // Overwrites the plain text but keeps the 8 synchro bytes, which decipherment does not write.
  // What stands behind them afterwards must therefore come from the decipherment.
  std::memset(data + 8, 0xAA, GOST_CIPHER_SELFTEST_DATA_SIZE - 8);
  if (gost_cipher_process(ctx, GOST_CIPHER_CFB_DECRYPT, output, data + 8, kDataSize - 8) !=
      GOST_CIPHER_OK) {
    return CR_SELFTEST_CIPHER + 8;
  }

  code = check_imito(ctx, v, data, CR_SELFTEST_CIPHER + 6, CR_SELFTEST_CIPHER + 7);
  if (code != 0) return code;

  // The original data was overwritten, so it is generated again from the seed, into the output
  // buffer that is no longer needed.
  lcg again{v.seed};
  again.fill(output, GOST_CIPHER_SELFTEST_DATA_SIZE);
  if (std::memcmp(output, data, GOST_CIPHER_SELFTEST_DATA_SIZE) != 0) {
    return CR_SELFTEST_CIPHER + 8;
  }
  return 0;
}

}  // namespace

gost_cipher_selftest_values gost_cipher_builtin_selftest_values() {
  return gost_cipher_selftest_values{
      gost_cipher_builtin_key_record, GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE,
      gost_cipher_builtin_sbox_record, GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE,
      gost_cipher_selftest_key1, gost_cipher_selftest_key2,
      gost_cipher_selftest_seed, gost_cipher_selftest_imito1,
      gost_cipher_selftest_imito2, gost_cipher_selftest_text,
  };
}

int gost_cipher_self_test_with(const gost_cipher_selftest_values& values) {
  gost_cipher_ctx ctx{};
  std::uint8_t data[GOST_CIPHER_SELFTEST_DATA_SIZE];
  std::uint8_t output[GOST_CIPHER_SELFTEST_DATA_SIZE];
  const int result = run(&ctx, values, data, output);
  // Reached whatever run returns, so a failed step also leaves no key or data on the stack here.
  gost_cipher_wipe(&ctx);
  platform::secure_wipe(data, sizeof data);
  platform::secure_wipe(output, sizeof output);
  return result;
}

int gost_cipher_self_test() { return gost_cipher_self_test_with(gost_cipher_builtin_selftest_values()); }

// Master-key records (108 bytes, then 36 optional random bytes) from any
// bytes, opened under the main key of core/mainkey/tests/data (so that
// core/signkey/tests/data/mask.key is a seed that opens): nothing may crash
// or read outside the record, and a record that opens must build back into
// one that opens to the same master key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/gost/cipher/gost_cipher.h"
#include "core/gost/cipher/gost_cipher_builtin.h"
#include "core/signkey/master_key_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unique_ptr<gost_cipher_ctx> main = [] {
    std::unique_ptr<gost_cipher_ctx> ctx(new gost_cipher_ctx());
    if (gost_cipher_load_key(ctx.get(), gost_cipher_builtin_key_record, GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE,
                             gost_cipher_builtin_sbox_record, GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE, nullptr) != 0)
      std::abort();
    // The built-in S-box is the test data's; the key is key.txt's.
    std::uint8_t key[32];
    for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(0x3C + 7 * i);
    gost_cipher_key_set(ctx.get(), key);
    return ctx;
  }();
  if (size != MASTER_KEY_RECORD_SIZE && size != MASTER_KEY_RECORD_SIZE + 36) return 0;
  std::unique_ptr<std::uint8_t[]> record(new std::uint8_t[MASTER_KEY_RECORD_SIZE]);
  std::memcpy(record.get(), data, MASTER_KEY_RECORD_SIZE);
  std::uint8_t master[MASTER_KEY_SIZE];
  if (core::master_key_record_open(main.get(), record.get(), master) == 0) {
    std::uint8_t random[36] = {};
    if (size > MASTER_KEY_RECORD_SIZE) std::memcpy(random, data + MASTER_KEY_RECORD_SIZE, 36);
    std::uint8_t rebuilt[MASTER_KEY_RECORD_SIZE];
    std::uint8_t again[MASTER_KEY_SIZE];
    if (core::master_key_record_build_from(main.get(), master, random, rebuilt) != 0 ||
        core::master_key_record_open(main.get(), rebuilt, again) != 0 || std::memcmp(master, again, 64) != 0)
      std::abort();
  }
  return 0;
}

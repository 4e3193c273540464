// gk.db3 and uz.db3 records from any bytes: the count checks and the keying
// must neither crash nor read outside the records. Byte 0 splits the rest
// into the key record and the S-box record; byte 1 chooses the password.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/gost/cipher/gost_cipher.h"
#include "core/mainkey/main_key.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t rest = size - 2;
  std::size_t split = rest == 0 ? 0 : data[0] % (rest + 1);
  const std::uint8_t* key = data + 2;
  std::size_t key_size = split < core::MAIN_KEY_RECORD_MAX ? split : core::MAIN_KEY_RECORD_MAX;
  const std::uint8_t* sbox = data + 2 + split;
  std::size_t sbox_size = rest - split < core::SBOX_RECORD_MAX ? rest - split : core::SBOX_RECORD_MAX;
  static const char* const passwords[] = {nullptr, "", "secret"};
  static std::unique_ptr<gost_cipher_ctx> ctx(new gost_cipher_ctx());
  core::SboxCopy copy;
  if (core::main_key_load_records(ctx.get(), key, static_cast<int>(key_size), sbox, static_cast<int>(sbox_size),
                                  passwords[data[1] % 3], &copy) == 0) {
    std::uint8_t record[core::MAIN_KEY_RECORD_SIZE];
    core::main_key_generate(*ctx, "p", record);
  }
  gost_cipher_wipe(ctx.get());
  return 0;
}

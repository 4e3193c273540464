// Key and S-box records come from files and carriers: loading any bytes
// must neither crash nor read outside them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/gost/cipher/gost_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // First byte: where the key record ends; the rest of the input is split
  // into key record, S-box record and password.
  std::size_t key_size = data[0] % (size - 1);
  std::size_t rest = size - 1 - key_size;
  std::size_t sbox_size = rest > 0 ? data[1] % rest : 0;
  std::vector<std::uint8_t> key(data + 1, data + 1 + key_size);
  std::vector<std::uint8_t> sbox(data + 1 + key_size, data + 1 + key_size + sbox_size);
  std::string password(reinterpret_cast<const char*>(data + 1 + key_size + sbox_size), rest - sbox_size);
  password = password.c_str();  // up to the first zero
  auto ctx = std::make_unique<gost_cipher_ctx>();
  gost_cipher_load_key(ctx.get(), key.data(), key.size(), sbox.data(), sbox.size(), password.c_str());
  gost_cipher_wipe(ctx.get());
  return 0;
}

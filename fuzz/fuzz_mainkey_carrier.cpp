// A carrier's main-key pages from any bytes: the identifier (8 bytes) and
// the pages at 0, 32, 64, 96, 128, 160, 192 and 224 in turn. Loading,
// reading back as shares and writing (onto the same bytes) must neither
// crash nor read outside them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/generator/generator.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/mainkey/main_key.h"
#include "fuzz/bytes_carrier.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    if (generator_init() != 0) return false;
    std::uint8_t seed[72];
    for (int i = 0; i < 72; ++i) seed[i] = static_cast<std::uint8_t>(i * 151 + 7);
    return generator_seed(seed, 72) == 0;
  }();
  if (!ready || size < 1) return 0;
  BytesCarrier carrier(data + 1, size - 1);
  static std::unique_ptr<gost_cipher_ctx> ctx(new gost_cipher_ctx());
  core::MainKeySource source;
  source.password = (data[0] & 1) ? "secret" : "";
  source.carrier = &carrier;
  core::SboxCopy copy;
  bool loaded = false;
  core::main_key_load(ctx.get(), source, &copy, &loaded);
  gost_cipher_wipe(ctx.get());
  std::uint8_t key[core::MAIN_KEY_RECORD_SIZE];
  std::uint8_t sbox[core::SBOX_RECORD_SIZE];
  std::uint8_t rom[8];
  if (core::main_key_read_carrier(carrier, key, sbox, rom) == 0)
    core::main_key_write_carrier(carrier, key, sizeof key, sbox, sizeof sbox, rom);
  return 0;
}

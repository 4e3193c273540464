// A carrier's main-key pages from any bytes: the identifier (8 bytes) and
// the pages at 0, 32, 64, 96, 128, 160, 192 and 224 in turn. Loading,
// reading back as shares and writing (onto the same bytes) must neither
// crash nor read outside them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/carrier_pages.h"
#include "core/gost/gost_cipher.h"
#include "core/mainkey/main_key.h"
#include "core/random/prng.h"

namespace {

class BytesCarrier : public CarrierPages {
 public:
  BytesCarrier(const std::uint8_t* data, std::size_t size) : image_(data, data + size) {}
  cr_result read_rom_id(std::uint8_t id[8]) override { return copy(0, 8, id) ? 0 : 30; }
  cr_result read(int address, int count, std::uint8_t* out) override {
    if (address < 0 || address % 32 != 0 || address > 224 || count < 1 || count > 32) return 31;
    return copy(8 + static_cast<std::size_t>(address), static_cast<std::size_t>(count), out) ? 0 : 31;
  }
  cr_result write(int address, const std::uint8_t page[32]) override {
    std::size_t at = 8 + static_cast<std::size_t>(address);
    if (address < 0 || address > 224 || at + 32 > image_.size()) return 35;
    std::memcpy(image_.data() + at, page, 32);
    return 0;
  }

 private:
  bool copy(std::size_t at, std::size_t count, std::uint8_t* out) const {
    if (at + count > image_.size()) return false;
    std::memcpy(out, image_.data() + at, count);
    return true;
  }
  std::vector<std::uint8_t> image_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    if (prng_init() != 0) return false;
    std::uint8_t seed[72];
    for (int i = 0; i < 72; ++i) seed[i] = static_cast<std::uint8_t>(i * 151 + 7);
    return prng_seed(seed, 72) == 0;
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

// The generator's stored state comes from a file ("prnd.db3") and from
// carrier pages: reading either from any bytes must neither crash nor read
// outside them. The first byte chooses the source; the rest is the file,
// or the carrier's identifier and pages 128, 448 and 480.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/carrier/carrier_pages.h"
#include "core/generator/generator.h"
#include "core/generator/generator_testing.h"

namespace {

class BytesCarrier : public CarrierPages {
 public:
  BytesCarrier(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  cr_result read_rom_id(std::uint8_t id[8]) override { return copy(0, 8, id) ? 0 : 30; }
  cr_result read(int address, int count, std::uint8_t* out) override {
    int slot = address == 128 ? 0 : address == 448 ? 1 : address == 480 ? 2 : -1;
    if (slot < 0 || count < 1 || count > 32) return 31;
    return copy(8 + 32 * static_cast<std::size_t>(slot), static_cast<std::size_t>(count), out) ? 0 : 31;
  }
  cr_result write(int, const std::uint8_t*) override { return 35; }

 private:
  bool copy(std::size_t at, std::size_t count, std::uint8_t* out) const {
    if (at + count > size_) return false;
    std::memcpy(out, data_ + at, count);
    return true;
  }
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = generator_init() == 0;
  if (!ready || size < 1) return 0;
  generator_testing::forget_seed();
  if (data[0] & 1) {
    BytesCarrier carrier(data + 1, size - 1);
    std::uint8_t id[8];
    generator_state_read_carrier(carrier, id);
    return 0;
  }
  static const std::string path = "/tmp/fuzz_generator_state." + std::to_string(getpid());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);
  generator_state_read_file(std::wstring(path.begin(), path.end()));
  std::remove(path.c_str());
  return 0;
}

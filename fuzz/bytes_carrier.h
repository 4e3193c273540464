// A carrier made of the fuzzer's bytes: the ROM identifier (8 bytes), then
// the pages from address 0 on. Reads and writes outside the bytes fail as a
// carrier's do; writes land in the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/carrier/context_carrier.h"

class BytesCarrier : public core::Carrier {
 public:
  BytesCarrier(const std::uint8_t* data, std::size_t size) : image_(data, data + size) {}

  cr_result read_rom_id(std::uint8_t id[8]) override { return copy(0, 8, id) ? 0 : 30; }
  cr_result read(int address, int count, std::uint8_t* out) override {
    if (address < 0 || count < 1 || count > 32 || address % 32 + count > 32) return 32;
    return copy(8 + static_cast<std::size_t>(address), static_cast<std::size_t>(count), out) ? 0 : 31;
  }
  cr_result write(int address, const std::uint8_t page[32]) override {
    std::size_t at = 8 + static_cast<std::size_t>(address);
    if (address < 0 || address % 32 != 0 || at + 32 > image_.size()) return 35;
    std::memcpy(image_.data() + at, page, 32);
    return 0;
  }
  bool present() override { return image_.size() >= 8; }

 private:
  bool copy(std::size_t at, std::size_t count, std::uint8_t* out) const {
    if (at + count > image_.size()) return false;
    std::memcpy(out, image_.data() + at, count);
    return true;
  }
  std::vector<std::uint8_t> image_;
};

/*
 * Computes bitwise CRCs without tables, keeping no state between calls; crc16_compute is crc16_raw
 * with its result inverted.
 */
#include "base/checksums.h"

std::uint16_t crc16_raw(const void* data, std::size_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::uint16_t crc = 0x90F1;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    // In the reflected form the low bit leaves first, and the polynomial is folded in when that
    // bit was 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

std::uint16_t crc16_compute(const void* data, std::size_t length) {
  return static_cast<std::uint16_t>(crc16_raw(data, length) ^ 0xFFFF);
}

std::uint8_t crc8_onewire(const void* data, std::size_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : crc >> 1;
  }
  // With no inversion, appending the CRC to its own data cancels the register to 0.
  return crc;
}

// The two small checksums of the carriers and key files.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16, reflected polynomial 0xA001, initial value 0x90F1, result inverted.
// Check characters of key passwords, check words of carrier pages, the CRC
// of the administrators' control value. "abc" gives 0x9BFA.
std::uint16_t crc16_compute(const void* data, std::size_t length);

// The same without the final inversion (the signature block's check word).
std::uint16_t crc16_raw(const void* data, std::size_t length);

// The 1-Wire CRC-8 of a ROM identifier: polynomial x^8 + x^5 + x^4 + 1,
// reflected, initial value 0. "123456789" gives 0xA1.
std::uint8_t crc8_onewire(const void* data, std::size_t length);

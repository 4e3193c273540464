// A key carrier as the core's services see it: an 8-byte ROM identifier and
// 32-byte pages named by byte address (page number x 32). Touch-memory
// tablets behind a reader driver and the USB token both present themselves
// this way, so the carrier page map applies to either.
#pragma once

#include <cstdint>

#include "core/cr_api.h"

class CarrierPages {
 public:
  virtual ~CarrierPages() = default;

  // The ROM identifier: byte 0 the family, byte 7 the 1-Wire CRC-8 of
  // bytes 0-6. 30 when the carrier is absent or its identifier unreadable
  // (31 from the token), 29 without a reader and a token.
  virtual cr_result read_rom_id(std::uint8_t id[8]) = 0;

  // Reads `count` (1..32) bytes at `address`; the address's offset within
  // its page plus the count must not pass the page's end (else 32).
  // 31 when the page cannot be read, 29 without a reader and a token.
  virtual cr_result read(int address, int count, std::uint8_t* out) = 0;

  // Writes the whole page at `address` (a multiple of 32). 35 when it cannot
  // be written (31 from the token), 29 without a reader and a token.
  virtual cr_result write(int address, const std::uint8_t page[32]) = 0;
};

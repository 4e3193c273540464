// The carrier operations over a context's reader kind and
// token flag: touch-memory tablets behind the reader drivers of kinds 1 to
// 3 (each operation opens the device, makes one device-control call and
// closes it) or the USB token (core/carrier/token.h).
#pragma once

#include <cstdint>

#include "core/carrier/carrier_settings.h"
#include "core/cr_api.h"

namespace core {

// The reader kinds' devices and control codes.
struct ReaderKind {
  const char* device;
  bool read_access;             // kind 3 opens for reading, kinds 1 and 2 with access 0
  std::uint32_t presence;
  std::uint32_t rom_id;
  std::uint32_t read_page;      // kind 2: + page number
  std::uint32_t write_page;     // kind 2: + page number
};
// Kinds 1 to 3; null for any other.
const ReaderKind* reader_kind(int kind);

// The first of kinds 1, 2, 3 whose device opens, or 0.
int tm_probe();

// With the token flag, asks the token; else the reader kind's presence call.
bool tm_present(const CarrierSettings& carrier);

// The 8-byte ROM identifier into `buffer`: 32 for missing arguments; 49
// with *length 8 when *length is below 8. Token: one read (its error).
// Touch memory: 29 without a reader kind; read, and again up to 10 more
// times without delay; 30 when all fail. *length becomes 8, or 0 on any
// other failure. A tablet's CRC-8 is not checked.
cr_result tm_read_rom_id(const CarrierSettings& carrier, std::uint8_t* buffer, int* length);

// Reads `count` bytes at byte address `address`: the token first when the
// flag is set, else the reader kind; 31 on failure, 29 with neither. 32
// when the count is outside 1..32 or the offset within the page plus the
// count passes the page's end (or the page number passes 255).
cr_result tm_read_page(const CarrierSettings& carrier, int address, int count, std::uint8_t* buffer);

// Writes the page at `address`: 35 when the count is not 32; 32 for an
// address that is not a page's start; token (31 on failure) or reader kind
// (35 on failure); 29 with neither.
cr_result tm_write_page(const CarrierSettings& carrier, int address, int count, const std::uint8_t* data);

// How often a tablet's identifier is read before 30.
constexpr int tm_rom_id_tries = 11;

}  // namespace core

// The workers of the raw page exports over a carrier; their
// cr_ wrappers add the call frame and the library context.
#pragma once

#include <cstdint>

#include "core/carrier/context_carrier.h"
#include "core/cr_api.h"

namespace core {

// Byte addresses of the carrier page map used here.
constexpr int page_directory = 0;
constexpr int page_slot0_identifier = 64;
constexpr int page_slot0_value = 96;
constexpr int page_slot1_identifier = 192;
constexpr int page_slot1_value = 224;
constexpr int page_control_value = 256;
constexpr int page_three = 416;

// How often the raw exports try.
constexpr int raw_page_tries = 3;

// cr_read_three_tm_page: zeroes the 96 bytes, then reads pages 416, 64 and
// 96 into their thirds in that order, stopping with 0 after the first read
// that succeeds; 31 when none does. 32 without a buffer.
cr_result read_three_tm_page(Carrier& carrier, std::uint8_t* buffer);

// cr_get_tm_number: the ROM identifier. 32 for missing arguments; 49 with
// *length 8 when it is below 8; on any other failure *length becomes 0.
cr_result get_tm_number(Carrier& carrier, std::uint8_t* buffer, int* length);

// cr_read_tm: the control-value page (256). 49 with *size 32 when it is
// below 32; the identifier is read once (30); family (31); the page is read
// up to 3 times (31); its CRC-16 over bytes 0-29 must be bytes 30-31, low
// byte first (26). *size becomes 32.
cr_result read_tm(Carrier& carrier, std::uint8_t* buffer, int* size);

// cr_write_tm: the size must be 32 (32); identifier (30), family (31);
// bytes 30-31 of `data` are set to the CRC-16 of bytes 0-29; up to 3
// writes, then up to 3 reads back that must match the written bytes and
// their CRC (35 otherwise).
cr_result write_tm(Carrier& carrier, std::uint8_t* data, int size);

// cr_read_tmkey: the key-slot forms by size: 64 = slot 0 stored value
// (page 96) then identifier (page 64); 66 = the same and directory bytes
// 20-21; 160 = slot 0 value, slot 0 identifier, directory page, slot 1
// value (224), slot 1 identifier (192). 49 with 64 below 64; above 160
// counts as 160; other sizes 32; identifier (its error); the 160-byte form
// checks the family (31); up to 3 tries to read all pages (31).
cr_result read_tmkey(Carrier& carrier, std::uint8_t* buffer, int* size);

// cr_write_tmkey: the same forms (exactly 64, 66 or 160, else 32);
// identifier and family as for reading; up to 3 presence tests (30); up to
// 3 tries to write all pages (the 66-byte form rewrites directory bytes
// 20-21 and the directory's CRC; the 160-byte form writes the directory
// page as given); the form is then read back and compared (35).
cr_result write_tmkey(Carrier& carrier, const std::uint8_t* record, int size);

}  // namespace core

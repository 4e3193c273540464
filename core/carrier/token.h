// The USB key token: found through its own driver
// (\\.\kestdrvDevice) or through a PC/SC reader whose name begins with
// "AMICON", and presented as a carrier of 32-byte pages with a ROM
// identifier of family 0x06. One token per process: every context shares
// this state, and releasing any context closes it for all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cr_api.h"

namespace core {

// Opens the driver device and the PC/SC context, finds the token and sends
// it the open command (control, parameter 30, byte 5). 0 when it answers 0,
// else 29, with everything it opened closed again. Any earlier token state
// is closed first.
cr_result token_open();

// With the driver open or a PC/SC token found: present in driver mode; in
// PC/SC mode when the identification command (0xA1) succeeds.
bool token_present();

// Reads `count` bytes at byte address `address` (within one page): selects
// the page (control, parameter 33), reads it (0x0A, 32 bytes). 31 on failure.
cr_result token_read_page(int address, int count, std::uint8_t* out);

// Writes the page at `address` (control, parameter 34, page number and 32
// bytes). 31 on failure.
cr_result token_write_page(int address, const std::uint8_t page[32]);

// The ROM identifier: 0x06, the serial's six bytes (PC/SC: bytes 1-6 of the
// 0xA1 answer; driver: the serial recorded when the token was opened), CRC-8.
// 31 when the identification cannot be read.
cr_result token_read_rom_id(std::uint8_t rom[8]);

// Disconnects the card or closes the driver's token, closes the driver
// device and releases the PC/SC context.
void token_close();

// What the tests look at: 0 driver, 1 PC/SC; whether a token was found.
int token_mode();
bool token_pcsc_found();

// One command, as sent in the current mode: the second status byte (0
// success) or, when the transmission fails, the low byte of its error.
// *answer_length is the capacity on entry, the answer's length on return.
int token_command(std::uint8_t instruction, std::uint16_t answer_length, std::uint16_t parameter,
                  const std::uint8_t* data, std::uint8_t data_length, std::uint8_t* answer, std::size_t* received);

// PC/SC transmissions are tried 5 times, this far apart (250 ms).
constexpr int token_transmit_tries = 5;
constexpr unsigned token_transmit_delay_ms = 250;

}  // namespace core

// The USB token's wire formats, kept apart from the transport so that each
// parse of outside bytes is bounded and can be fuzzed: the commands built
// for PC/SC and for the token's driver, the answers' status words, the
// PC/SC reader list and the driver's token list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace core::token_protocol {

constexpr std::uint8_t command_class = 0xDD;
constexpr std::uint8_t ins_control = 0x0B;
constexpr std::uint8_t ins_read_page = 0x0A;
constexpr std::uint8_t ins_identify = 0xA1;

constexpr std::uint16_t param_open = 30;
constexpr std::uint16_t param_select_page = 33;
constexpr std::uint16_t param_write_page = 34;
constexpr std::uint8_t open_byte = 5;

// The driver's token list: a count byte and up to 4 records of 81 bytes.
constexpr std::size_t token_list_bytes = 325;

// The longest answer taken: 256 data bytes and the status word.
constexpr std::size_t max_answer = 258;

// The APDU of a command. Control (0x0B): CLA INS, the parameter low byte
// first as P1 P2, then Lc and the data (no Le). Others: P1 P2 the data
// length (0), then Le = the expected answer length.
std::vector<std::uint8_t> pcsc_command(std::uint8_t instruction, std::uint16_t answer_length,
                                       std::uint16_t parameter, const std::uint8_t* data, std::uint8_t data_length);

// The input of the driver's send command (0x80002024): command byte,
// answer length, data length and parameter (16-bit, low byte first), then
// the data.
std::vector<std::uint8_t> driver_command(std::uint8_t instruction, std::uint16_t answer_length,
                                         std::uint16_t parameter, const std::uint8_t* data, std::uint8_t data_length);

// A command's result from its answer: the second status byte (0 success);
// 0xFF for an answer too short to hold a status word.
int answer_status(const std::uint8_t* answer, std::size_t length);

// Whether an answer that succeeded carries exactly `data_length` bytes
// before its status word.
bool answer_has_data(std::size_t length, std::size_t data_length);

// The result of a failed transmission: the low byte of the PC/SC or system
// error (0xFF when that byte is 0, so that it never reads as success).
int transport_status(std::uint32_t error);

// The first reader of a PC/SC reader list (zero-ended names, ended by an
// empty name or the buffer's end) whose first six characters are
// "AMICON", case as written. False when none is.
bool pick_reader(const char* names, std::size_t length, std::string& reader);

// A token record of the driver's list.
struct DriverToken {
  std::int32_t index = -1;
  std::uint16_t serial[6] = {};
};

// The first record of the driver's token list (count byte, records of 81
// bytes: index, six serial words, taken byte) whose taken byte is 0, among
// the records the count names and `length` holds (at most 4). False when
// none is free.
bool pick_driver_token(const std::uint8_t* list, std::size_t length, DriverToken& token);

// The token's ROM identifier: family 0x06, six serial bytes, CRC-8.
void rom_from_serial(const std::uint8_t serial[6], std::uint8_t rom[8]);

}  // namespace core::token_protocol

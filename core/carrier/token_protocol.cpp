#include "core/carrier/token_protocol.h"

#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/checksums.h"

namespace core::token_protocol {

namespace {

// The longest command: four header bytes, Lc, 255 data bytes and Le.
constexpr std::size_t max_command = 4 + 1 + 255 + 1;

// Lc and the data, when there is data.
void put_data(ByteWriter& writer, const std::uint8_t* data, std::uint8_t data_length) {
  if (data_length == 0) return;
  writer.put_u8(data_length);
  writer.put_bytes(data, data_length);
}

std::vector<std::uint8_t> written(const std::uint8_t* buffer, const ByteWriter& writer) {
  return std::vector<std::uint8_t>(buffer, buffer + writer.length());
}

}  // namespace

std::vector<std::uint8_t> pcsc_command(std::uint8_t instruction, std::uint16_t answer_length,
                                       std::uint16_t parameter, const std::uint8_t* data, std::uint8_t data_length) {
  std::uint8_t apdu[max_command];
  ByteWriter writer(apdu, sizeof apdu);
  writer.put_u8(command_class);
  writer.put_u8(instruction);
  if (instruction == ins_control) {
    writer.put_u16_le(parameter);
    put_data(writer, data, data_length);
  } else {
    writer.put_u8(data_length);
    writer.put_u8(0);
    put_data(writer, data, data_length);
    writer.put_u8(static_cast<std::uint8_t>(answer_length));
  }
  return written(apdu, writer);
}

std::vector<std::uint8_t> driver_command(std::uint8_t instruction, std::uint16_t answer_length,
                                         std::uint16_t parameter, const std::uint8_t* data, std::uint8_t data_length) {
  std::uint8_t input[7 + 255];
  ByteWriter writer(input, sizeof input);
  writer.put_u8(instruction);
  writer.put_u16_le(answer_length);
  writer.put_u16_le(data_length);
  writer.put_u16_le(parameter);
  writer.put_bytes(data, data_length);
  return written(input, writer);
}

int answer_status(const std::uint8_t* answer, std::size_t length) {
  if (answer == nullptr || length < 2) return 0xFF;
  return answer[length - 1];
}

bool answer_has_data(std::size_t length, std::size_t data_length) { return length == data_length + 2; }

int transport_status(std::uint32_t error) {
  int low = static_cast<int>(error & 0xFF);
  return low != 0 ? low : 0xFF;
}

bool pick_reader(const char* names, std::size_t length, std::string& reader) {
  reader.clear();
  if (names == nullptr) return false;
  std::size_t start = 0;
  while (start < length) {
    const void* zero = std::memchr(names + start, '\0', length - start);
    std::size_t end = zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - names) : length;
    if (end == start) break;  // the empty name that ends the list
    if (end - start >= 6 && std::memcmp(names + start, "AMICON", 6) == 0) {
      // A name cut off by the buffer's end is no name.
      if (zero == nullptr) return false;
      reader.assign(names + start, end - start);
      return true;
    }
    start = end + 1;
  }
  return false;
}

bool pick_driver_token(const std::uint8_t* list, std::size_t length, DriverToken& token) {
  token = DriverToken{};
  ByteReader reader(list, list != nullptr ? length : 0);
  std::uint8_t count = 0;
  if (!reader.get_u8(&count)) return false;
  for (int i = 0; i < count && i < 4; ++i) {
    ByteReader record;
    if (!reader.get_reader(81, &record)) break;
    std::uint32_t index = 0;
    std::uint16_t serial[6] = {};
    std::uint8_t taken = 1;
    record.get_u32_le(&index);
    for (std::uint16_t& word : serial) record.get_u16_le(&word);
    record.get_u8(&taken);
    if (taken != 0) continue;
    token.index = static_cast<std::int32_t>(index);
    std::memcpy(token.serial, serial, sizeof serial);
    return true;
  }
  return false;
}

void rom_from_serial(const std::uint8_t serial[6], std::uint8_t rom[8]) {
  ByteWriter writer(rom, 8);
  writer.put_u8(0x06);
  writer.put_bytes(serial, 6);
  writer.put_u8(crc8_onewire(rom, 7));
}

}  // namespace core::token_protocol

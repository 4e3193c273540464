#include "core/carrier/token_protocol.h"

#include <cstring>

#include "base/checksums.h"

namespace core::token_protocol {

std::vector<std::uint8_t> pcsc_command(std::uint8_t instruction, std::uint16_t answer_length,
                                       std::uint16_t parameter, const std::uint8_t* data, std::uint8_t data_length) {
  std::vector<std::uint8_t> apdu = {command_class, instruction};
  if (instruction == ins_control) {
    apdu.push_back(static_cast<std::uint8_t>(parameter));
    apdu.push_back(static_cast<std::uint8_t>(parameter >> 8));
    if (data_length > 0) {
      apdu.push_back(data_length);
      apdu.insert(apdu.end(), data, data + data_length);
    }
  } else {
    apdu.push_back(data_length);
    apdu.push_back(0);
    if (data_length > 0) {
      apdu.push_back(data_length);
      apdu.insert(apdu.end(), data, data + data_length);
    }
    apdu.push_back(static_cast<std::uint8_t>(answer_length));
  }
  return apdu;
}

std::vector<std::uint8_t> driver_command(std::uint8_t instruction, std::uint16_t answer_length,
                                         std::uint16_t parameter, const std::uint8_t* data, std::uint8_t data_length) {
  std::vector<std::uint8_t> input = {
      instruction,
      static_cast<std::uint8_t>(answer_length), static_cast<std::uint8_t>(answer_length >> 8),
      data_length, 0,
      static_cast<std::uint8_t>(parameter), static_cast<std::uint8_t>(parameter >> 8),
  };
  if (data_length > 0) input.insert(input.end(), data, data + data_length);
  return input;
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
  if (list == nullptr || length < 1) return false;
  std::size_t count = list[0];
  if (count > 4) count = 4;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = 1 + i * 81;
    if (at + 81 > length) break;
    const std::uint8_t* record = list + at;
    if (record[16] != 0) continue;
    std::uint32_t index = record[0] | (record[1] << 8) | (record[2] << 16) | (static_cast<std::uint32_t>(record[3]) << 24);
    token.index = static_cast<std::int32_t>(index);
    for (int w = 0; w < 6; ++w) token.serial[w] = static_cast<std::uint16_t>(record[4 + 2 * w] | (record[5 + 2 * w] << 8));
    return true;
  }
  return false;
}

void rom_from_serial(const std::uint8_t serial[6], std::uint8_t rom[8]) {
  rom[0] = 0x06;
  std::memcpy(rom + 1, serial, 6);
  rom[7] = crc8_onewire(rom, 7);
}

}  // namespace core::token_protocol

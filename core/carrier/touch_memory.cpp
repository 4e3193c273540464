#include "core/carrier/touch_memory.h"

#include <cstring>

#include "base/byte_writer.h"
#include "core/carrier/token.h"
#include "core/result_codes.h"
#include "platform/device.h"
#include "platform/secure_wipe.h"

namespace core {

namespace {

const ReaderKind kinds[3] = {
    {"\\\\.\\TMDEV0", false, 0x222008, 0x22200C, 0x222010, 0x222014},
    {"\\\\.\\VHOLLETD", false, 0x9000, 0x9500, 0x9C00, 0x9D00},
    {"\\\\.\\touchm0", true, 0x222A8B, 0x226A90, 0x226A9A, 0x226AA1},
};

// Open, one device-control call, close: 0 or the system error.
std::uint32_t reader_call(int kind, std::uint32_t code, const void* in, std::uint32_t in_length, void* out,
                          std::uint32_t out_length) {
  const ReaderKind* reader = reader_kind(kind);
  if (reader == nullptr) return platform::device_error_file_not_found;
  platform::DeviceOpenMode mode;
  mode.read = reader->read_access;
  platform::Device* device = nullptr;
  std::uint32_t error = platform::device_open(reader->device, mode, &device);
  if (error != 0) return error;
  std::uint32_t returned = 0;
  error = platform::device_control(device, code, in, in_length, out, out_length, &returned);
  platform::device_close(device);
  return error;
}

bool page_range_ok(int address, int count) {
  return address >= 0 && count >= 1 && count <= 32 && address % 32 + count <= 32 && address / 32 <= 255;
}

}  // namespace

const ReaderKind* reader_kind(int kind) { return kind >= 1 && kind <= 3 ? &kinds[kind - 1] : nullptr; }

int tm_probe() {
  for (int kind = 1; kind <= 3; ++kind) {
    platform::DeviceOpenMode mode;
    mode.read = kinds[kind - 1].read_access;
    platform::Device* device = nullptr;
    if (platform::device_open(kinds[kind - 1].device, mode, &device) == 0) {
      platform::device_close(device);
      return kind;
    }
  }
  return 0;
}

bool tm_present(const CarrierSettings& carrier) {
  if (carrier.token) return token_present();
  const ReaderKind* reader = reader_kind(carrier.reader_kind);
  if (reader == nullptr) return false;
  return reader_call(carrier.reader_kind, reader->presence, nullptr, 0, nullptr, 0) == 0;
}

cr_result tm_read_rom_id(const CarrierSettings& carrier, std::uint8_t* buffer, int* length) {
  if (buffer == nullptr || length == nullptr) return CR_ERR_PARAM;
  if (*length < 8) {
    *length = 8;
    return CR_ERR_BUFFER;
  }
  if (carrier.token) {
    cr_result result = token_read_rom_id(buffer);
    *length = result == CR_OK ? 8 : 0;
    return result;
  }
  const ReaderKind* reader = reader_kind(carrier.reader_kind);
  if (reader == nullptr) {
    *length = 0;
    return CR_ERR_NO_TM_DRIVER;
  }
  for (int attempt = 0; attempt < tm_rom_id_tries; ++attempt) {
    std::uint8_t rom[8] = {};
    if (reader_call(carrier.reader_kind, reader->rom_id, nullptr, 0, rom, sizeof rom) == 0) {
      std::memcpy(buffer, rom, 8);
      *length = 8;
      return CR_OK;
    }
  }
  *length = 0;
  return CR_ERR_NO_TM;
}

cr_result tm_read_page(const CarrierSettings& carrier, int address, int count, std::uint8_t* buffer) {
  if (buffer == nullptr || !page_range_ok(address, count)) return CR_ERR_PARAM;
  if (carrier.token) return token_read_page(address, count, buffer) == CR_OK ? CR_OK : CR_ERR_READ_TM;
  const ReaderKind* reader = reader_kind(carrier.reader_kind);
  if (reader == nullptr) return CR_ERR_NO_TM_DRIVER;
  const std::uint32_t page_number = static_cast<std::uint32_t>(address / 32);
  std::uint8_t page[32] = {};
  std::uint32_t error;
  cr_result result = CR_ERR_READ_TM;
  switch (carrier.reader_kind) {
    case 1: {
      std::uint8_t input[4];
      ByteWriter(input, sizeof input).put_u32_le(page_number);
      error = reader_call(1, reader->read_page, input, sizeof input, page, sizeof page);
      // Kind 1: "path not found" counts as done.
      if (error == 0 || error == platform::device_error_path_not_found) {
        std::memcpy(buffer, page + address % 32, static_cast<std::size_t>(count));
        result = CR_OK;
      }
      break;
    }
    case 2:
      error = reader_call(2, reader->read_page + page_number, nullptr, 0, page, sizeof page);
      if (error == 0) {
        std::memcpy(buffer, page + address % 32, static_cast<std::size_t>(count));
        result = CR_OK;
      }
      break;
    default: {
      // Kind 3 reads the wanted bytes at their byte address.
      std::uint8_t input[4];
      ByteWriter(input, sizeof input).put_u32_le(static_cast<std::uint32_t>(address));
      error = reader_call(3, reader->read_page, input, sizeof input, page, static_cast<std::uint32_t>(count));
      if (error == 0) {
        std::memcpy(buffer, page, static_cast<std::size_t>(count));
        result = CR_OK;
      }
      break;
    }
  }
  platform::secure_wipe(page, sizeof page);
  return result;
}

cr_result tm_write_page(const CarrierSettings& carrier, int address, int count, const std::uint8_t* data) {
  if (count != 32) return CR_ERR_WRITE_TM;
  if (data == nullptr || !page_range_ok(address, count)) return CR_ERR_PARAM;
  if (carrier.token) return token_write_page(address, data) == CR_OK ? CR_OK : CR_ERR_READ_TM;
  const ReaderKind* reader = reader_kind(carrier.reader_kind);
  if (reader == nullptr) return CR_ERR_NO_TM_DRIVER;
  const std::uint32_t page_number = static_cast<std::uint32_t>(address / 32);
  std::uint32_t error;
  switch (carrier.reader_kind) {
    case 1: {
      std::uint8_t input[33];
      ByteWriter page_input(input, sizeof input);
      page_input.put_u8(static_cast<std::uint8_t>(page_number));
      page_input.put_bytes(data, 32);
      error = reader_call(1, reader->write_page, input, sizeof input, nullptr, 0);
      platform::secure_wipe(input, sizeof input);
      break;
    }
    case 2:
      error = reader_call(2, reader->write_page + page_number, data, 32, nullptr, 0);
      break;
    default: {
      // Kind 3: the byte address, and the 32 bytes as the second buffer.
      std::uint8_t input[4];
      ByteWriter(input, sizeof input).put_u32_le(static_cast<std::uint32_t>(address));
      std::uint8_t page[32];
      std::memcpy(page, data, 32);
      error = reader_call(3, reader->write_page, input, sizeof input, page, sizeof page);
      platform::secure_wipe(page, sizeof page);
      break;
    }
  }
  return error == 0 ? CR_OK : CR_ERR_WRITE_TM;
}

}  // namespace core

#include "core/carrier/token.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "core/carrier/token_protocol.h"
#include "core/result_codes.h"
#include "platform/device.h"
#include "platform/lock.h"
#include "platform/pcsc.h"
#include "platform/secure_wipe.h"

namespace core {

namespace {

namespace tp = token_protocol;

constexpr const char* driver_device = "\\\\.\\kestdrvDevice";
constexpr std::uint32_t code_list = 0x80002000;
constexpr std::uint32_t code_open = 0x8000200C;
constexpr std::uint32_t code_close = 0x80002010;
constexpr std::uint32_t code_send = 0x80002024;

enum { mode_driver = 0, mode_pcsc = 1 };

// The process-wide token state.
struct TokenState {
  int mode = mode_driver;
  platform::Device* driver = nullptr;          // the driver device, when open
  platform::pcsc::Context* pcsc = nullptr;     // the PC/SC context, when established
  platform::pcsc::Card* card = nullptr;        // the connected reader's card
  bool card_failed = false;                    // the connection to the AMICON reader failed
  bool pcsc_found = false;
  std::int32_t index = -1;                     // driver mode: the open token
  std::uint16_t serial[6] = {};
};

TokenState& state() {
  static TokenState token;
  return token;
}

// Every use runs under some context's busy flag, but two contexts on two
// threads share this state: the lock keeps them from tearing it.
platform::Lock& token_lock() {
  static platform::Lock lock;
  return lock;
}

void close_locked() {
  TokenState& token = state();
  if (token.card != nullptr) platform::pcsc::disconnect(token.card);
  token.card = nullptr;
  token.card_failed = false;
  if (token.driver != nullptr && token.index != -1) {
    std::uint8_t input[4];
    ByteWriter(input, sizeof input).put_u32_le(static_cast<std::uint32_t>(token.index));
    platform::device_control(token.driver, code_close, input, sizeof input, nullptr, 0, nullptr);
  }
  token.index = -1;
  std::memset(token.serial, 0, sizeof token.serial);
  if (token.driver != nullptr) platform::device_close(token.driver);
  token.driver = nullptr;
  if (token.pcsc != nullptr) platform::pcsc::release_context(token.pcsc);
  token.pcsc = nullptr;
  token.pcsc_found = false;
  token.mode = mode_driver;
}

// Finding the token: an open one, then the driver's, then a PC/SC reader.
bool find_locked() {
  TokenState& token = state();
  if (token.card != nullptr || token.card_failed || token.index != -1) return true;
  if (token.driver != nullptr) {
    std::uint8_t list[tp::token_list_bytes] = {};
    std::uint32_t got = 0;
    tp::DriverToken found;
    if (platform::device_control(token.driver, code_list, nullptr, 0, list, sizeof list, &got) == 0 &&
        tp::pick_driver_token(list, got, found) && found.index != -1) {
      std::uint8_t input[8];
      ByteWriter open_input(input, sizeof input);
      open_input.put_u32_le(1);
      open_input.put_u32_le(static_cast<std::uint32_t>(found.index));
      std::uint8_t output[4] = {};
      if (platform::device_control(token.driver, code_open, input, sizeof input, output, sizeof output, nullptr) == 0) {
        token.index = found.index;
        std::memcpy(token.serial, found.serial, sizeof token.serial);
        token.mode = mode_driver;
        return true;
      }
      token.index = -1;
    }
  }
  if (token.pcsc == nullptr) return false;
  std::vector<char> names;
  if (platform::pcsc::list_readers(token.pcsc, names) != platform::pcsc::status_success || names.empty()) return false;
  std::string reader;
  if (!tp::pick_reader(names.data(), names.size(), reader)) return false;
  token.mode = mode_pcsc;
  token.pcsc_found = true;
  std::uint32_t protocol = 0;
  if (platform::pcsc::connect(token.pcsc, reader.c_str(), &token.card, &protocol) != platform::pcsc::status_success) {
    token.card = nullptr;
    token.card_failed = true;
  }
  return true;
}

int command_locked(std::uint8_t instruction, std::uint16_t answer_length, std::uint16_t parameter,
                   const std::uint8_t* data, std::uint8_t data_length, std::uint8_t* answer, std::size_t* received) {
  TokenState& token = state();
  const std::size_t capacity = *received;
  *received = 0;
  if (token.mode == mode_pcsc) {
    // A reader whose connection failed has no card to send to.
    if (token.card == nullptr) return tp::transport_status(platform::pcsc::status_no_smartcard);
    std::vector<std::uint8_t> apdu = tp::pcsc_command(instruction, answer_length, parameter, data, data_length);
    platform::pcsc::Status status = platform::pcsc::status_internal_error;
    std::uint32_t got = 0;
    for (int attempt = 0; attempt < token_transmit_tries; ++attempt) {
      if (attempt > 0) platform::sleep_ms(token_transmit_delay_ms);
      got = static_cast<std::uint32_t>(capacity);
      status = platform::pcsc::transmit(token.card, apdu.data(), static_cast<std::uint32_t>(apdu.size()), answer, &got);
      if (status == platform::pcsc::status_success) break;
    }
    platform::secure_wipe(apdu.data(), apdu.size());
    if (status != platform::pcsc::status_success) return tp::transport_status(status);
    *received = got;
    return tp::answer_status(answer, got);
  }
  if (token.driver == nullptr || token.index == -1) return tp::transport_status(platform::device_error_invalid_handle);
  std::vector<std::uint8_t> input = tp::driver_command(instruction, answer_length, parameter, data, data_length);
  std::uint32_t got = 0;
  std::uint32_t error = platform::device_control(token.driver, code_send, input.data(),
                                                 static_cast<std::uint32_t>(input.size()), answer,
                                                 static_cast<std::uint32_t>(capacity), &got);
  platform::secure_wipe(input.data(), input.size());
  if (error != 0) return tp::transport_status(error);
  *received = got;
  return tp::answer_status(answer, got);
}

int control_locked(std::uint16_t parameter, const std::uint8_t* data, std::uint8_t data_length) {
  std::uint8_t answer[tp::max_answer];
  std::size_t received = sizeof answer;
  return command_locked(tp::ins_control, 0, parameter, data, data_length, answer, &received);
}

// The 0xA1 identification: 8 bytes.
bool identify_locked(std::uint8_t ident[8]) {
  std::uint8_t answer[tp::max_answer];
  std::size_t received = sizeof answer;
  if (command_locked(tp::ins_identify, 8, 0, nullptr, 0, answer, &received) != 0) return false;
  if (!tp::answer_has_data(received, 8)) return false;
  std::memcpy(ident, answer, 8);
  return true;
}

bool token_known_locked() {
  const TokenState& token = state();
  return token.driver != nullptr || token.pcsc_found;
}

}  // namespace

cr_result token_open() {
  platform::LockGuard guard(token_lock());
  close_locked();
  TokenState& token = state();
  platform::DeviceOpenMode mode;
  mode.read = mode.write = mode.share_read_write = mode.overlapped = true;
  if (platform::device_open(driver_device, mode, &token.driver) != 0) token.driver = nullptr;
  if (platform::pcsc::establish_context(&token.pcsc) != platform::pcsc::status_success) token.pcsc = nullptr;
  token.mode = mode_driver;
  token.index = -1;
  token.card = nullptr;
  token.card_failed = false;
  std::uint8_t open = tp::open_byte;
  if (find_locked() && control_locked(tp::param_open, &open, 1) == 0) return CR_OK;
  // Nothing stays open after a failure: a card connected exclusively would
  // keep the reader from every other program until some context's release.
  close_locked();
  return CR_ERR_NO_TM_DRIVER;
}

bool token_present() {
  platform::LockGuard guard(token_lock());
  if (!token_known_locked()) return false;
  if (state().mode == mode_driver) return true;
  std::uint8_t ident[8];
  bool present = identify_locked(ident);
  platform::secure_wipe(ident, sizeof ident);
  return present;
}

cr_result token_read_page(int address, int count, std::uint8_t* out) {
  if (out == nullptr || address < 0 || count < 1 || count > 32 || address % 32 + count > 32 || address / 32 > 255)
    return CR_ERR_PARAM;
  platform::LockGuard guard(token_lock());
  std::uint8_t page = static_cast<std::uint8_t>(address / 32);
  if (control_locked(tp::param_select_page, &page, 1) != 0) return CR_ERR_READ_TM;
  std::uint8_t answer[tp::max_answer];
  std::size_t received = sizeof answer;
  int status = command_locked(tp::ins_read_page, 32, 0, nullptr, 0, answer, &received);
  cr_result result = CR_ERR_READ_TM;
  // The answer must be the page and its status word: 34 bytes.
  if (status == 0 && tp::answer_has_data(received, 32)) {
    std::memcpy(out, answer + address % 32, static_cast<std::size_t>(count));
    result = CR_OK;
  }
  platform::secure_wipe(answer, sizeof answer);
  return result;
}

cr_result token_write_page(int address, const std::uint8_t page[32]) {
  if (page == nullptr || address < 0 || address % 32 != 0 || address / 32 > 255) return CR_ERR_PARAM;
  platform::LockGuard guard(token_lock());
  std::uint8_t data[33];
  data[0] = static_cast<std::uint8_t>(address / 32);
  std::memcpy(data + 1, page, 32);
  int status = control_locked(tp::param_write_page, data, sizeof data);
  platform::secure_wipe(data, sizeof data);
  return status == 0 ? CR_OK : CR_ERR_READ_TM;
}

cr_result token_read_rom_id(std::uint8_t rom[8]) {
  if (rom == nullptr) return CR_ERR_PARAM;
  platform::LockGuard guard(token_lock());
  const TokenState& token = state();
  std::uint8_t serial[6];
  if (token.mode == mode_pcsc) {
    std::uint8_t ident[8];
    if (!identify_locked(ident)) return CR_ERR_READ_TM;
    std::memcpy(serial, ident + 1, 6);
  } else {
    if (token.driver == nullptr || token.index == -1) return CR_ERR_READ_TM;
    for (int w = 0; w < 6; ++w) serial[w] = static_cast<std::uint8_t>(token.serial[w]);
  }
  tp::rom_from_serial(serial, rom);
  return CR_OK;
}

void token_close() {
  platform::LockGuard guard(token_lock());
  close_locked();
}

int token_mode() {
  platform::LockGuard guard(token_lock());
  return state().mode;
}

bool token_pcsc_found() {
  platform::LockGuard guard(token_lock());
  return state().pcsc_found;
}

int token_command(std::uint8_t instruction, std::uint16_t answer_length, std::uint16_t parameter,
                  const std::uint8_t* data, std::uint8_t data_length, std::uint8_t* answer, std::size_t* received) {
  if (answer == nullptr || received == nullptr || (data == nullptr && data_length != 0)) return 0xFF;
  platform::LockGuard guard(token_lock());
  return command_locked(instruction, answer_length, parameter, data, data_length, answer, received);
}

}  // namespace core

#include "platform/device_sim.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/codepage.h"
#include "platform/device.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/lock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace platform::sim {

namespace {

#ifdef _WIN32
constexpr wchar_t separator = L'\\';
#else
constexpr wchar_t separator = L'/';
#endif

// The drivers' 32-bit fields, low byte first. The stand-in sits below the
// byte reader of the layers above, so it reads its few fields itself.
std::uint32_t load_le32(const std::uint8_t* in) {
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

void store_le32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// One simulated call at a time: the files are read, changed and saved whole.
Lock& sim_lock() {
  static Lock lock;
  return lock;
}

std::string hex_word(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

std::string trim(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The first line of a small text file, trimmed; empty when missing.
std::string first_line(const std::wstring& path) {
  std::string text;
  if (!read_file(path, text, 4096)) return "";
  std::vector<std::string> lines = lines_of(text);
  return lines.empty() ? "" : trim(lines[0]);
}

// The identifier as the carrier's rom file has it, no faults applied.
bool load_rom(const std::wstring& folder, std::uint8_t rom[8]) {
  std::vector<std::uint8_t> bytes;
  if (!parse_hex(first_line(join(folder, "rom")), bytes) || bytes.size() != 8) return false;
  std::memcpy(rom, bytes.data(), 8);
  return true;
}

}  // namespace

std::wstring root() { return environment("ZARN_CARRIER_SIM"); }

std::wstring join(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  std::wstring path = folder;
  if (path.back() != L'/' && path.back() != L'\\') path += separator;
  return path + name;
}

std::wstring join(const std::wstring& folder, const char* name) {
  return join(folder, to_wide(name, CodePage::utf8));
}

bool make_folder(const std::wstring& path) {
#ifdef _WIN32
  return CreateDirectoryW(path.c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
#else
  std::string native = from_wide(path, CodePage::utf8);
  std::replace(native.begin(), native.end(), '\\', '/');
  return mkdir(native.c_str(), 0700) == 0 || errno == EEXIST;
#endif
}

bool folder_exists(const std::wstring& path) {
#ifdef _WIN32
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
  std::string native = from_wide(path, CodePage::utf8);
  std::replace(native.begin(), native.end(), '\\', '/');
  struct stat status;
  return stat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

bool write_file(const std::wstring& path, const std::string& bytes) {
  std::FILE* file = open_file(path, "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

bool append_file(const std::wstring& path, const std::string& bytes) {
  std::FILE* file = open_file(path, "ab");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

bool read_file(const std::wstring& path, std::string& bytes, std::size_t limit) {
  bytes.clear();
  std::FILE* file = open_file(path, "rb");
  if (file == nullptr) return false;
  char buffer[4096];
  while (bytes.size() < limit) {
    std::size_t want = std::min(sizeof buffer, limit - bytes.size());
    std::size_t got = std::fread(buffer, 1, want, file);
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  std::fclose(file);
  return true;
}

void log(const std::string& line) {
  std::wstring folder = root();
  if (folder.empty()) return;
  append_file(join(folder, "log"), line + "\n");
}

std::vector<std::pair<std::string, std::string>> parse_fields(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (const std::string& raw : lines_of(text)) {
    std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    std::string key = trim(line.substr(0, equals));
    std::string value = trim(line.substr(equals + 1));
    if (key.empty()) continue;
    bool replaced = false;
    for (auto& field : fields) {
      if (field.first == key) {
        field.second = value;
        replaced = true;
      }
    }
    if (!replaced) fields.emplace_back(key, value);
  }
  return fields;
}

bool parse_hex(const std::string& text, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  int half = -1;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    if (half < 0) {
      half = digit;
    } else {
      if (bytes.size() >= 8) return false;
      bytes.push_back(static_cast<std::uint8_t>(half << 4 | digit));
      half = -1;
    }
  }
  return half < 0;
}

Faults::Faults(std::wstring path) : path_(std::move(path)) {
  std::string text;
  if (read_file(path_, text, 1 << 14)) fields_ = parse_fields(text);
}

long Faults::get(const std::string& key, long otherwise) const {
  for (const auto& field : fields_) {
    if (field.first != key) continue;
    char* end = nullptr;
    long value = std::strtol(field.second.c_str(), &end, 0);
    return end != field.second.c_str() ? value : otherwise;
  }
  return otherwise;
}

std::string Faults::text(const std::string& key) const {
  for (const auto& field : fields_)
    if (field.first == key) return field.second;
  return "";
}

void Faults::set(const std::string& key, const std::string& value) {
  changed_ = true;
  for (auto& field : fields_) {
    if (field.first == key) {
      field.second = value;
      return;
    }
  }
  fields_.emplace_back(key, value);
}

void Faults::erase(const std::string& key) {
  auto end = std::remove_if(fields_.begin(), fields_.end(), [&](const auto& field) { return field.first == key; });
  if (end != fields_.end()) changed_ = true;
  fields_.erase(end, fields_.end());
}

bool Faults::take(const std::string& key) {
  long count = get(key);
  if (count <= 0) return false;
  set(key, std::to_string(count - 1));
  save();
  return true;
}

void Faults::save() {
  if (!changed_) return;
  std::string text;
  for (const auto& field : fields_) text += field.first + "=" + field.second + "\n";
  write_file(path_, text);
  changed_ = false;
}

std::wstring carrier_path(const std::string& name) {
  std::string trimmed = trim(name);
  if (trimmed.empty()) return L"";
  return join(root(), to_wide(trimmed, CodePage::utf8));
}

Carrier::Carrier(std::wstring folder, bool counted_call) : folder_(std::move(folder)) {
  // A swapped carrier: moved_to names the one now in its place (a few hops at most).
  for (int hop = 0; hop < 4 && !folder_.empty(); ++hop) {
    Faults faults(join(folder_, "faults"));
    if (counted_call && !faults.text("swap_to").empty()) {
      long left = faults.get("swap_after");
      if (left > 0) {
        faults.set("swap_after", std::to_string(left - 1));
        faults.save();
      } else {
        write_file(join(folder_, "moved_to"), faults.text("swap_to") + "\n");
        faults.erase("swap_after");
        faults.erase("swap_to");
        faults.save();
      }
    }
    std::string moved = first_line(join(folder_, "moved_to"));
    if (moved.empty()) break;
    folder_ = carrier_path(moved);
  }
}

bool Carrier::present() {
  if (folder_.empty() || !folder_exists(folder_)) return false;
  return faults().get("absent") == 0;
}

std::uint32_t Carrier::read_rom(std::uint8_t rom[8]) {
  if (!present()) return device_error_not_ready;
  if (faults().take("rom_fail")) return device_error_gen_failure;
  return load_rom(folder_, rom) ? device_ok : device_error_gen_failure;
}

std::uint32_t Carrier::read(std::uint32_t offset, std::uint32_t count, std::uint8_t* out) {
  if (!present()) return device_error_not_ready;
  if (offset > capacity || count > capacity - offset) return device_error_invalid_parameter;
  Faults faults = this->faults();
  if (faults.take("read_fail")) {
    long error = faults.get("read_error", device_error_gen_failure);
    return error > 0 ? static_cast<std::uint32_t>(error) : device_error_gen_failure;
  }
  std::string image;
  read_file(join(folder_, "pages"), image, capacity);
  for (std::uint32_t i = 0; i < count; ++i)
    out[i] = offset + i < image.size() ? static_cast<std::uint8_t>(image[offset + i]) : 0;
  if (count > 0 && faults.take("bad_readback")) out[0] = static_cast<std::uint8_t>(~out[0]);
  return device_ok;
}

std::uint32_t Carrier::write(std::uint32_t offset, const std::uint8_t* data, std::uint32_t count) {
  if (!present()) return device_error_not_ready;
  if (offset > capacity || count > capacity - offset) return device_error_invalid_parameter;
  if (faults().take("write_fail")) return device_error_write_fault;
  std::string image;
  read_file(join(folder_, "pages"), image, capacity);
  if (image.size() < offset + count) image.resize(offset + count, '\0');
  std::memcpy(&image[offset], data, count);
  return write_file(join(folder_, "pages"), image) ? device_ok : device_error_write_fault;
}

// ---- the token's command set ----

void TokenCommands::reset() {
  opened_ = false;
  selected_page_ = -1;
}

bool TokenCommands::reachable() {
  Carrier carrier(carrier_folder_, false);
  if (!carrier.present()) return false;
  return !carrier.faults().take("transmit_fail");
}

std::vector<std::uint8_t> TokenCommands::answer(const std::uint8_t* apdu, std::size_t length) {
  Carrier carrier(carrier_folder_);
  Faults faults = carrier.faults();
  std::vector<std::uint8_t> reply;
  if (faults.take("status_fault")) {
    std::vector<std::uint8_t> status;
    if (!parse_hex(faults.text("status"), status) || status.size() != 2) status = {0x6A, 0x82};
    reply = status;
  } else {
    reply = answer_command(apdu, length, carrier);
  }
  // Only answers that carry data are cut or stretched.
  if (reply.size() > 2 && carrier.faults().take("short_answer")) reply.erase(reply.begin());
  else if (reply.size() > 2 && carrier.faults().take("long_answer")) reply.insert(reply.begin(), 0xEE);
  return reply;
}

std::vector<std::uint8_t> TokenCommands::answer_command(const std::uint8_t* apdu, std::size_t length,
                                                        Carrier& carrier) {
  auto status = [](std::uint8_t sw1, std::uint8_t sw2) { return std::vector<std::uint8_t>{sw1, sw2}; };
  if (length < 4) return status(0x67, 0x00);
  if (apdu[0] != 0xDD) return status(0x6E, 0x00);
  const std::uint8_t instruction = apdu[1];
  if (instruction == 0x0B) {
    const unsigned parameter = apdu[2] | (apdu[3] << 8);
    std::size_t data_length = 0;
    const std::uint8_t* data = nullptr;
    if (length > 4) {
      data_length = apdu[4];
      data = apdu + 5;
      if (data_length == 0 || length != 5 + data_length) return status(0x67, 0x00);
    }
    switch (parameter) {
      case 30:
        if (data_length != 1 || data[0] != 5) return status(0x6A, 0x80);
        opened_ = true;
        selected_page_ = -1;
        return status(0x90, 0x00);
      case 33:
        if (!opened_) return status(0x69, 0x85);
        if (data_length != 1) return status(0x67, 0x00);
        selected_page_ = data[0];
        return status(0x90, 0x00);
      case 34: {
        if (!opened_) return status(0x69, 0x85);
        if (data_length != 33) return status(0x67, 0x00);
        std::uint32_t error = carrier.write(data[0] * 32u, data + 1, 32);
        return error == device_ok ? status(0x90, 0x00) : status(0x65, 0x81);
      }
      default:
        return status(0x6A, 0x86);
    }
  }
  if (instruction == 0x0A || instruction == 0xA1) {
    // P1 P2 carry the data length (none); then Le.
    if (apdu[2] != 0 || apdu[3] != 0) return status(0x6A, 0x86);
    if (length != 5) return status(0x67, 0x00);
    const std::size_t expected = apdu[4];
    std::vector<std::uint8_t> reply;
    if (instruction == 0x0A) {
      if (!opened_ || selected_page_ < 0) return status(0x69, 0x85);
      if (expected != 32) return status(0x6C, 0x20);
      reply.resize(32);
      if (carrier.read(static_cast<std::uint32_t>(selected_page_) * 32u, 32, reply.data()) != device_ok)
        return status(0x65, 0x81);
    } else {
      if (expected != 8) return status(0x6C, 0x08);
      reply.resize(8);
      if (carrier.read_rom(reply.data()) != device_ok) return status(0x65, 0x81);
    }
    reply.push_back(0x90);
    reply.push_back(0x00);
    return reply;
  }
  return status(0x6D, 0x00);
}

// ---- the simulated devices ----

namespace {

enum class DeviceKind { reader1, reader2, reader3, token_driver };

struct TokenSlot {
  std::string carrier;
  bool taken = false;
};

// kestdrv/tokens: at most 4 tokens.
std::vector<TokenSlot> token_slots(const std::wstring& folder) {
  std::vector<TokenSlot> slots;
  std::string text;
  if (!read_file(join(folder, "tokens"), text, 1 << 14)) return slots;
  for (const std::string& raw : lines_of(text)) {
    std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    if (slots.size() == 4) break;
    TokenSlot slot;
    std::size_t space = line.find_last_of(" \t");
    if (space != std::string::npos && trim(line.substr(space + 1)) == "taken") {
      slot.taken = true;
      line = trim(line.substr(0, space));
    }
    slot.carrier = line;
    slots.push_back(slot);
  }
  return slots;
}

bool equal_ignoring_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

}  // namespace

struct SimDevice {
  DeviceKind kind;
  std::wstring folder;    // tm1, tm2, tm3 or kestdrv
  std::string name;       // for the log
  int open_index = -1;    // token driver: the token opened through this handle
  std::unique_ptr<TokenCommands> token;
};

std::uint32_t sim_device_open(const char* name, SimDevice** device) {
  *device = nullptr;
  static const struct {
    const char* name;
    DeviceKind kind;
    const char* folder;
  } devices[] = {
      {"\\\\.\\TMDEV0", DeviceKind::reader1, "tm1"},
      {"\\\\.\\VHOLLETD", DeviceKind::reader2, "tm2"},
      {"\\\\.\\touchm0", DeviceKind::reader3, "tm3"},
      {"\\\\.\\kestdrvDevice", DeviceKind::token_driver, "kestdrv"},
  };
  LockGuard guard(sim_lock());
  std::wstring base = root();
  for (const auto& entry : devices) {
    if (!equal_ignoring_case(name, entry.name)) continue;
    std::wstring folder = join(base, entry.folder);
    if (base.empty() || !folder_exists(folder)) break;
    if (Faults(join(folder, "faults")).take("open_fail")) {
      log(std::string(entry.folder) + " open fail 5");
      return device_error_access_denied;
    }
    *device = new SimDevice{entry.kind, folder, entry.folder, -1, nullptr};
    return device_ok;
  }
  return device_error_file_not_found;
}

void sim_device_close(SimDevice* device) { delete device; }

namespace {

std::uint32_t reader_control(SimDevice* device, std::uint32_t code, const std::uint8_t* in, std::uint32_t in_length,
                             std::uint8_t* out, std::uint32_t out_length, std::uint32_t* returned,
                             std::string& operation) {
  Carrier carrier(carrier_path(first_line(join(device->folder, "carrier"))));
  enum { presence, rom, read, write, unknown } what = unknown;
  std::uint32_t offset = 0, count = 0;
  const std::uint8_t* data = nullptr;
  switch (device->kind) {
    case DeviceKind::reader1:
      if (code == 0x222008) what = presence;
      else if (code == 0x22200C) what = rom;
      else if (code == 0x222010) {
        if (in_length != 4) return device_error_invalid_parameter;
        what = read, offset = load_le32(in) * 32u, count = 32;
      } else if (code == 0x222014) {
        if (in_length != 33) return device_error_invalid_parameter;
        what = write, offset = in[0] * 32u, count = 32, data = in + 1;
      }
      break;
    case DeviceKind::reader2:
      if (code == 0x9000) what = presence;
      else if (code == 0x9500) what = rom;
      else if (code >= 0x9C00 && code < 0x9D00) what = read, offset = (code - 0x9C00) * 32u, count = 32;
      else if (code >= 0x9D00 && code < 0x9E00) {
        if (in_length != 32) return device_error_invalid_parameter;
        what = write, offset = (code - 0x9D00) * 32u, count = 32, data = in;
      }
      break;
    case DeviceKind::reader3:
      if (code == 0x222A8B) what = presence;
      else if (code == 0x226A90) what = rom;
      else if (code == 0x226A9A) {
        if (in_length != 4) return device_error_invalid_parameter;
        what = read, offset = load_le32(in), count = out_length;
      } else if (code == 0x226AA1) {
        // The 32 bytes come as the second buffer.
        if (in_length != 4 || out_length != 32) return device_error_invalid_parameter;
        what = write, offset = load_le32(in), count = 32, data = out;
      }
      break;
    default:
      break;
  }
  switch (what) {
    case presence:
      operation = "presence";
      return carrier.present() ? device_ok : device_error_not_ready;
    case rom:
      operation = "rom";
      if (out_length < 8) return device_error_insufficient_buffer;
      if (std::uint32_t error = carrier.read_rom(out)) return error;
      *returned = 8;
      return device_ok;
    case read:
      operation = "read " + std::to_string(offset);
      if (device->kind != DeviceKind::reader3 && out_length < 32) return device_error_insufficient_buffer;
      if (std::uint32_t error = carrier.read(offset, count, out)) return error;
      *returned = count;
      return device_ok;
    case write:
      operation = "write " + std::to_string(offset);
      return carrier.write(offset, data, count);
    default:
      operation = hex_word(code);
      return device_error_not_supported;
  }
}

std::uint32_t token_driver_control(SimDevice* device, std::uint32_t code, const std::uint8_t* in,
                                   std::uint32_t in_length, std::uint8_t* out, std::uint32_t out_length,
                                   std::uint32_t* returned, std::string& operation) {
  std::vector<TokenSlot> slots = token_slots(device->folder);
  switch (code) {
    case 0x80002000: {
      operation = "list";
      if (out_length < token_list_size) return device_error_insufficient_buffer;
      std::memset(out, 0, token_list_size);
      out[0] = static_cast<std::uint8_t>(slots.size());
      for (std::size_t i = 0; i < slots.size(); ++i) {
        std::uint8_t* record = out + 1 + i * token_record_size;
        store_le32(record, static_cast<std::uint32_t>(i));
        std::uint8_t rom[8] = {};
        load_rom(Carrier(carrier_path(slots[i].carrier), false).folder(), rom);
        for (int w = 0; w < 6; ++w) record[4 + 2 * w] = rom[1 + w];
        record[16] = slots[i].taken ? 1 : 0;
      }
      *returned = token_list_size;
      return device_ok;
    }
    case 0x8000200C: {
      operation = "open";
      if (in_length < 8 || load_le32(in) != 1 || out_length < 4) return device_error_invalid_parameter;
      std::uint32_t index = load_le32(in + 4);
      if (index >= slots.size() || slots[index].taken) return device_error_gen_failure;
      if (!Carrier(carrier_path(slots[index].carrier), false).present()) return device_error_not_ready;
      device->open_index = static_cast<int>(index);
      device->token = std::make_unique<TokenCommands>(carrier_path(slots[index].carrier));
      std::memset(out, 0, 4);
      *returned = 4;
      return device_ok;
    }
    case 0x80002010: {
      operation = "close";
      if (in_length < 4 || static_cast<int>(load_le32(in)) != device->open_index) return device_error_invalid_parameter;
      device->open_index = -1;
      device->token.reset();
      return device_ok;
    }
    case 0x80002024: {
      if (in_length < 7) return device_error_invalid_parameter;
      const std::uint8_t command = in[0];
      const unsigned answer_length = in[1] | (in[2] << 8);
      const unsigned data_length = in[3] | (in[4] << 8);
      const unsigned parameter = in[5] | (in[6] << 8);
      operation = "send " + hex_word(command) + " " + std::to_string(parameter);
      if (in_length != 7 + data_length || data_length > 255) return device_error_invalid_parameter;
      if (!device->token) return device_error_invalid_handle;
      if (!device->token->reachable()) return device_error_not_ready;
      std::vector<std::uint8_t> apdu = {0xDD, command};
      if (command == 0x0B) {
        apdu.push_back(static_cast<std::uint8_t>(parameter));
        apdu.push_back(static_cast<std::uint8_t>(parameter >> 8));
        if (data_length > 0) {
          apdu.push_back(static_cast<std::uint8_t>(data_length));
          apdu.insert(apdu.end(), in + 7, in + 7 + data_length);
        }
      } else {
        apdu.push_back(0);
        apdu.push_back(0);
        apdu.push_back(static_cast<std::uint8_t>(answer_length));
      }
      std::vector<std::uint8_t> reply = device->token->answer(apdu.data(), apdu.size());
      if (reply.size() > out_length) return device_error_insufficient_buffer;
      std::copy(reply.begin(), reply.end(), out);
      *returned = static_cast<std::uint32_t>(reply.size());
      return device_ok;
    }
    default:
      operation = hex_word(code);
      return device_error_not_supported;
  }
}

}  // namespace

std::uint32_t sim_device_control(SimDevice* device, std::uint32_t code, const void* in, std::uint32_t in_length,
                                 void* out, std::uint32_t out_length, std::uint32_t* returned) {
  std::uint32_t ignored = 0;
  if (returned == nullptr) returned = &ignored;
  *returned = 0;
  if (device == nullptr) return device_error_invalid_handle;
  if ((in == nullptr && in_length != 0) || (out == nullptr && out_length != 0)) return device_error_invalid_parameter;
  LockGuard guard(sim_lock());
  std::string operation;
  const auto* in_bytes = static_cast<const std::uint8_t*>(in);
  auto* out_bytes = static_cast<std::uint8_t*>(out);
  std::uint32_t error =
      device->kind == DeviceKind::token_driver
          ? token_driver_control(device, code, in_bytes, in_length, out_bytes, out_length, returned, operation)
          : reader_control(device, code, in_bytes, in_length, out_bytes, out_length, returned, operation);
  log(device->name + " " + operation + (error == device_ok ? " ok 0" : " fail " + std::to_string(error)));
  return error;
}

}  // namespace platform::sim

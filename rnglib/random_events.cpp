#include "rnglib/random_events.h"

#include <cstdio>
#include <cstring>

#include "base/byte_writer.h"
#include "core/gost/hash/gost_hash.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/secure_wipe.h"


namespace rnglib {

namespace {

// Splits on blanks; false when a field is not a decimal number in range.
bool read_number(const std::string& field, std::int64_t low, std::int64_t high, std::int64_t& out) {
  if (field.empty() || field.size() > 20) return false;
  std::size_t i = 0;
  bool negative = field[0] == '-';
  if (negative) i = 1;
  if (i >= field.size()) return false;
  std::uint64_t value = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    if (value > (std::uint64_t{1} << 62)) return false;
    value = value * 10 + static_cast<unsigned>(field[i] - '0');
  }
  if (value > (std::uint64_t{1} << 62)) return false;
  std::int64_t signed_value = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
  if (signed_value < low || signed_value > high) return false;
  out = signed_value;
  return true;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

void put32(gost_hash_state& state, std::uint32_t v) {
  std::uint8_t b[4];
  ByteWriter(b, sizeof b).put_u32_le(v);
  gost_hash_update(b, 4, &state);
}

}  // namespace

ScriptResult parse_script(const std::string& text, std::vector<InputEvent>& events) {
  events.clear();
  if (text.size() > max_script_bytes) return ScriptResult::malformed;
  std::size_t pos = 0;
  bool any = false;
  while (pos <= text.size()) {
    std::size_t end = text.find_first_of(";\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::vector<std::string> f = fields_of(line);
    if (f.empty()) continue;
    if (f[0] == "cancel" || f[0] == "escape") {
      if (f.size() != 1) return ScriptResult::malformed;
      return ScriptResult::cancel;
    }
    if (events.size() >= max_script_events) return ScriptResult::malformed;
    InputEvent event;
    std::int64_t a = 0, b = 0, t = 0;
    if (f[0] == "key" && f.size() == 3 && read_number(f[1], 0, 0xFFFF, a) &&
        read_number(f[2], 0, std::int64_t{1} << 62, t)) {
      event.kind = EventKind::key;
      event.code = static_cast<std::uint32_t>(a);
    } else if ((f[0] == "click" || f[0] == "move") && f.size() == 4 && read_number(f[1], -100000, 100000, a) &&
               read_number(f[2], -100000, 100000, b) && read_number(f[3], 0, std::int64_t{1} << 62, t)) {
      event.kind = f[0] == "click" ? EventKind::click : EventKind::move;
      event.x = static_cast<std::int32_t>(a);
      event.y = static_cast<std::int32_t>(b);
    } else {
      return ScriptResult::malformed;
    }
    event.time = static_cast<std::uint64_t>(t);
    events.push_back(event);
    any = true;
  }
  return any ? ScriptResult::events : ScriptResult::malformed;
}

bool scripted_input(std::string& text) {
  std::wstring value = platform::environment(script_variable);
  if (value.empty()) return false;
  // A file of that name holds the script; otherwise the value is the script.
  text = platform::from_wide(value, platform::CodePage::utf8);
  if (std::FILE* file = platform::open_file(value, "rb")) {
    std::string content(max_script_bytes + 1, '\0');
    std::size_t got = std::fread(&content[0], 1, content.size(), file);
    std::fclose(file);
    content.resize(got);
    text.swap(content);
  }
  return true;
}


void derive_random(const std::vector<InputEvent>& events, const std::uint8_t* os_bytes, std::size_t os_count,
                   std::uint8_t* out, std::size_t count) {
  static const char kLabel[] = "Zud64 user input";
  gost_hash_state state;
  gost_hash_init(&state);
  gost_hash_update(kLabel, sizeof kLabel - 1, &state);
  put32(state, static_cast<std::uint32_t>(os_count));
  gost_hash_update(os_bytes, static_cast<std::int32_t>(os_count), &state);
  put32(state, static_cast<std::uint32_t>(events.size()));
  for (const InputEvent& e : events) {
    put32(state, static_cast<std::uint32_t>(e.kind));
    put32(state, e.code);
    put32(state, static_cast<std::uint32_t>(e.x));
    put32(state, static_cast<std::uint32_t>(e.y));
    put32(state, static_cast<std::uint32_t>(e.time));
    put32(state, static_cast<std::uint32_t>(e.time >> 32));
  }
  std::uint8_t key[GOST_HASH_SIZE];
  gost_hash_final(key, &state);

  std::uint8_t block[GOST_HASH_SIZE];
  for (std::uint32_t i = 0; count > 0; ++i) {
    gost_hash_init(&state);
    gost_hash_update(key, GOST_HASH_SIZE, &state);
    put32(state, i);
    gost_hash_final(block, &state);
    std::size_t n = count < GOST_HASH_SIZE ? count : GOST_HASH_SIZE;
    std::memcpy(out, block, n);
    out += n;
    count -= n;
  }
  platform::secure_wipe(key, sizeof key);
  platform::secure_wipe(block, sizeof block);
  platform::secure_wipe_object(state);
}

}  // namespace rnglib

/*
 * Opens the two registry keys, reads parameters from them and closes them. Opening releases each
 * key from its owning pointer, so the caller holds raw handles, passes them to each read and must
 * hand them to ReeClose at the end. A value is checked for type and size before it is converted,
 * so a malformed value in the user's key counts as absent and the machine's key is tried next.
 */
#include <cstdint>
#include <memory>

#include "common/registry_params.h"
#include "platform/codepage.h"
#include "platform/registry_hive.h"

namespace common {
namespace {

std::wstring wide(const char* utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }

// A string value as the 260-byte buffer takes it: its zero must be there
// and fit. The text runs to the first zero.
bool take_text(const platform::RegistryValue& value, std::string& text) {
  const std::vector<std::uint8_t>& data = value.data;
  // The data is UTF-16, two bytes a unit, so an odd size or one too short for the zero is refused.
  // "C:" is stored as the six bytes 43 00 3A 00 00 00.
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  if (data[data.size() - 2] != 0 || data[data.size() - 1] != 0) return false;
  const std::wstring found = platform::registry_utf16_text(data.data(), data.size());
  // The limit counts wide characters, not UTF-8 bytes: 259 pass, while 260 make 261 with the zero
  // and fail.
  if (found.size() + 1 > ree_text_size) return false;
  text = platform::from_wide(found, platform::CodePage::utf8);
  return true;
}

bool take_number(const platform::RegistryValue& value, int& number) {
  if (value.data.size() != 4) return false;
  // The bytes are little-endian: 2C 01 00 00 gives 44 + 256 = 300. The top byte is made unsigned
  // first, because shifting 0x80 or more by 24 would overflow an int.
  const std::uint32_t bits = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                             (static_cast<std::uint32_t>(value.data[3]) << 24);
  number = static_cast<int>(bits);
  return true;
}

// One query: the value exists, has the expected type and fits.
bool query(ReeKey key, const char* name, std::string* text, int* number) {
  platform::RegistryValue value;
  if (!key->read(wide(name), value)) return false;
  if (text != nullptr) return value.type == platform::registry_sz && take_text(value, *text);
  return value.type == platform::registry_dword && take_number(value, *number);
}

}  // namespace

// A null pointer skips its key. The old content of a handle is overwritten without being closed,
// so it must not hold an open key.
int ReeOpenRead(ReeKey* machine, ReeKey* user) {
  if (machine != nullptr)
    *machine = platform::RegistryKey::open(platform::RegistryRoot::local_machine, wide(ree_machine_key), ree_view())
                   .release();
  if (user != nullptr)
    *user = platform::RegistryKey::open(platform::RegistryRoot::current_user, wide(ree_user_key), ree_view())
                .release();
  return 0;
}

int ReeReadParam(ReeKey machine, ReeKey user, const char* old_name, std::string* text, int* number) {
  // The two null tests are equal exactly when both outputs are given or both are missing.
  if ((text == nullptr) == (number == nullptr)) return 1;
  if (text != nullptr) text->clear();
  const char* new_name = ReeParamName(old_name, 1);
  // An unknown name would read each key's default value: it fails here.
  if (*new_name == 0) return 1;
  if (user != nullptr && query(user, new_name, text, number)) return 0;
  if (text != nullptr) text->clear();
  if (machine == nullptr) return 1;
  if (query(machine, ReeParamName(old_name, 0), text, number)) return 0;
  // A failed read empties *text but leaves *number as the caller set it.
  if (text != nullptr) text->clear();
  return 1;
}

int ReeClose(ReeKey* machine, ReeKey* user) {
  for (ReeKey* key : {machine, user}) {
    if (key == nullptr || *key == nullptr) continue;
    delete *key;
    *key = nullptr;
  }
  return 0;
}

}  // namespace common

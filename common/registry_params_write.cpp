/*
 * Creates the user's key and writes single parameters into it, reporting failures in an error box
 * owned by the caller's window. A write checks its arguments, finds the new name, packs the value
 * into registry bytes and only then touches the key. The handle from ReeOpenWrite belongs to the
 * caller, and ReeClose can free it.
 */
#include <cstdio>
#include <memory>
#include <string>

#include "common/registry_params.h"
#include "platform/codepage.h"
#include "platform/registry_hive.h"

namespace common {
namespace {

std::wstring wide(const char* utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }

void error_box(platform::WindowHandle owner, const std::string& text) {
  platform::MessageBoxCall box;
  box.owner = owner;
  box.text = text;
  box.caption = ree_error_caption;
  box.icon = platform::MessageIcon::error;
  platform::message_box(box);
}

}  // namespace

int ReeOpenWrite(platform::WindowHandle owner, ReeKey* user) {
  std::uint32_t error = 0;
  ReeKey key =
      platform::RegistryKey::create(platform::RegistryRoot::current_user, wide(ree_user_key), ree_view(), &error)
          .release();
  // On failure this stores a null, with which a later ReeWriteParam fails as an invalid handle
  // instead of using a stale pointer.
  if (user != nullptr) *user = key;
  if (key != nullptr) {
    // Without a place to store the handle the call only makes sure that the key exists and can be
    // opened, so the key is freed at once.
    if (user == nullptr) delete key;
    return 0;
  }
  error_box(owner,
            "Не могу открыть реестр для записи измененных параметров\n"
            "Ветка реестра: HKEY_CURRENT_USER\\SOFTWARE\\Korvane\\Quillmark60");
  return 1;
}

int ReeWriteParam(platform::WindowHandle owner, ReeKey user, const char* old_name, const char* text,
                  const int* number) {
  // The digit in the box tells the two misuses apart: 1 for both values given, 2 for neither.
  if (text != nullptr && number != nullptr) {
    error_box(owner, "ReeWriteParam(1)");
    return 1;
  }
  if (text == nullptr && number == nullptr) {
    error_box(owner, "ReeWriteParam(2)");
    return 1;
  }
  const std::string new_name = ReeParamName(old_name, 1);
  // An unknown name (its box shown) would write the key's default value.
  if (new_name.empty()) return 1;
  platform::RegistryValue value;
  if (text != nullptr) {
    value.type = platform::registry_sz;
    value.data = platform::registry_utf16_bytes(platform::to_wide(text, platform::CodePage::utf8));
  } else {
    const auto bits = static_cast<std::uint32_t>(*number);
    // The bytes go out lowest first, the order in which ReeReadParam puts them together: 300
    // becomes 2C 01 00 00. Working on the unsigned form also carries negative numbers through: -1
    // becomes FF FF FF FF.
    value.type = platform::registry_dword;
    value.data = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                  static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
  }
  // No key at all fails as a write to an invalid handle would.
  constexpr std::uint32_t invalid_handle = 6;
  const std::uint32_t error = user != nullptr ? user->write(wide(new_name.c_str()), value) : invalid_handle;
  if (error == 0) return 0;
  char message[512];
  // Only the message for a text carries the error number; the one for a number names just the
  // parameter.
  if (text != nullptr)
    std::snprintf(message, sizeof message,
                  "Ошибка %d записи параметра в реестр\nHCU\\SOFTWARE\\Korvane\\Quillmark60\\%s",
                  static_cast<int>(error), new_name.c_str());
  else
    std::snprintf(message, sizeof message, "Ошибка записи параметра в реестр\nHCU\\SOFTWARE\\Korvane\\Quillmark60\\%s",
                  new_name.c_str());
  error_box(owner, message);
  return 1;
}

}  // namespace common

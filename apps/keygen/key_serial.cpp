/*
 * Keeps the serial counters as text values under the current user's key, with the value name
 * derived from the code. Reading checks type and length before handing the text out, writing
 * creates the key when needed, and the advance after a new key joins the computed next serial to
 * the write.
 */
#include "apps/keygen/key_serial.h"

#include <memory>

#include "apps/keygen/key_identifier.h"
#include "common/registry_params.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "platform/registry_hive.h"

namespace keygen {
namespace {

constexpr std::size_t serial_buffer = 20;

std::wstring wide(const std::string& utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }

std::unique_ptr<platform::RegistryKey> user_key_for_writing() {
  std::uint32_t error = 0;
  return platform::RegistryKey::create(platform::RegistryRoot::current_user, wide(common::ree_user_key),
                                       common::ree_view(), &error);
}

}  // namespace

std::optional<std::wstring> ReadKeySerial(const std::wstring& code) {
  const auto key =
      platform::RegistryKey::open(platform::RegistryRoot::current_user, wide(common::ree_user_key), common::ree_view());
  platform::RegistryValue value;
  if (!key || !key->read(wide(KeySerialValueName(code)), value) || value.type != platform::registry_sz)
    return std::nullopt;
  const std::wstring text = platform::registry_utf16_text(value.data.data(), value.data.size());
  // The limit counts ANSI bytes with the terminator: 19 bytes make 20 and pass, 20 bytes make 21
  // and the value is treated as absent.
  if (platform::wide_to_ansi(text).size() + 1 > serial_buffer) return std::nullopt;
  return text;
}

bool WriteKeySerial(const std::wstring& serial, const std::wstring& code) {
  const auto key = user_key_for_writing();
  if (!key) return false;
  platform::RegistryValue value;
  value.type = platform::registry_sz;
  value.data = platform::registry_utf16_bytes(serial);
  return key->write(wide(KeySerialValueName(code)), value) == 0;
}

void IncrementKeySerial(const std::wstring& identifier, const std::wstring& page_code) {
  SerialAdvance next;
  if (!next_key_serial(identifier, page_code, next)) return;
  // Stored under the code next_key_serial returned, which need not be page_code. The write's
  // result is dropped, as the key already exists by now and a failed counter does not undo it.
  WriteKeySerial(next.serial, next.code);
}

}  // namespace keygen

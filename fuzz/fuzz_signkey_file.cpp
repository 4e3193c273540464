// Private key files from any bytes: the 64-, 66- and 69-byte forms (and
// every other length) are parsed and checked under a password and under a
// master key; nothing may crash or read outside the bytes. Byte 0 chooses
// the protection, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/generator/generator.h"
#include "core/signkey/key_protection.h"
#include "core/signkey/private_key_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = generator_init() == 0;
  if (!ready || size < 1 || size > 4096) return 0;
  // A copy of exactly the file's length, so that a read past it is seen.
  std::vector<std::uint8_t> file(data + 1, data + size);
  KeyFileContent content;
  if (core::key_file_parse(file.data(), static_cast<int>(file.size()), &content) != 0) return 0;
  std::uint8_t private_key[32];
  if (data[0] & 1) {
    core::key_protection_password("QwertG", content.stored, private_key);
  } else {
    for (int i = 0; i < STORED_KEY_SIZE; ++i) content.stored[i] ^= static_cast<std::uint8_t>(0xA5 + i);
    std::memcpy(private_key, content.stored, sizeof private_key);
  }
  core::key_file_verify(content, private_key);
  return 0;
}

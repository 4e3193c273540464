// What the network key fuzz targets share: a cipher engine keyed like the
// tests' main key K1 (core/mainkey/tests/data: the built-in S-box and
// key.txt's key), so that the files of core/netkey/tests/data are seeds
// that open, a seeded generator, and a folder of their own for files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/generator/generator.h"
#include "core/generator/generator_testing.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/gost/cipher/gost_cipher_builtin.h"

namespace netkey_fuzz {

inline gost_cipher_ctx* engine() {
  static std::unique_ptr<gost_cipher_ctx> main = [] {
    std::unique_ptr<gost_cipher_ctx> ctx(new gost_cipher_ctx());
    if (gost_cipher_load_key(ctx.get(), gost_cipher_builtin_key_record, GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE,
                             gost_cipher_builtin_sbox_record, GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE, nullptr) != 0)
      std::abort();
    std::uint8_t key[32];
    for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(0x3C + 7 * i);
    gost_cipher_key_set(ctx.get(), key);
    if (generator_init() != 0) std::abort();
    std::uint8_t state[GENERATOR_STATE_SIZE];
    for (std::size_t i = 0; i < sizeof state; ++i) state[i] = static_cast<std::uint8_t>(i * 53 + 7);
    generator_testing::set_state(state, true);
    generator_testing::set_system_entropy(false);
    return ctx;
  }();
  return main.get();
}

inline std::filesystem::path& folder_path() {
  static std::filesystem::path path;
  return path;
}

inline void remove_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_path(), ignored);
}

inline std::string folder() {
  static const std::string made = [] {
    std::filesystem::path& path = folder_path();
    path = std::filesystem::temp_directory_path() / ("zarn-fuzz-netkey-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    std::atexit(remove_folder);
    return path.string() + "/";
  }();
  return made;
}

inline void put(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// 32 key bytes start, start + step, ... (mod 256).
inline void stepped_key(std::uint8_t key[32], int start, int step) {
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(start + step * i);
}

// A 38-byte key file: two header bytes, the check value, the key.
inline std::vector<std::uint8_t> key_file_bytes(std::uint8_t first, std::uint8_t second, const std::uint8_t check[4],
                                                const std::uint8_t key[32]) {
  std::vector<std::uint8_t> made = {first, second, check[0], check[1], check[2], check[3]};
  made.insert(made.end(), key, key + 32);
  return made;
}

inline std::wstring wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }

}  // namespace netkey_fuzz

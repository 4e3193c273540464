// The network key object behind a CR_HANDLE_NETKEY handle: the entries of
// an installed network key file (each key under the owning context's main
// key with its check value), kept as loaded, or a pairwise key made from
// one's own private key and a correspondent's public key.
#pragma once

#include <cstdint>
#include <string>

#include "core/core_object.h"
#include "core/cr_api.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/netkey/netkey_format.h"

struct cr_context;

struct cr_netkey final : CoreObject {
  std::uint32_t network = 0;
  std::uint32_t subscriber = 0;  // own number
  std::uint32_t count = 0;
  core::netkey::Bytes entries;  // count + 1 entries of ENTRY_SIZE bytes
  cr_context* context = nullptr;
  bool compress = false;  // what is enciphered with the key is compressed first

  // A pairwise key: its own copies of the private scalar (with its
  // parameter set) and of the correspondent's point, the key-agreement
  // value the pair key was derived with, and how many messages it served.
  bool pairwise = false;
  std::uint8_t private_key[32] = {};
  int param_set = 0;
  std::uint8_t point[64] = {};  // x then y
  std::uint8_t ukm[32] = {};
  std::uint32_t uses = 0;

  cr_context* owner() const override { return context; }
  const std::uint8_t* entry(std::uint32_t index) const {
    return entries.data() + static_cast<std::size_t>(index) * core::netkey::ENTRY_SIZE;
  }
  // Overwrites the entries with 0xFF bytes, clears the rest and frees it.
  void release() override;
};

namespace core::netkey {

// Fills `key` from an installed buffer whose entries are checked under the
// engine's main key. 42 for a buffer shorter than its header or whose
// length after it is not (count + 1) x 36 bytes; 4 for a count outside
// 1..200000; 40 for subscriber 0, a subscriber other than 1 with another
// count than 1, or an entry whose check value is wrong.
cr_result installed_load(gost_cipher_ctx* engine, const std::uint8_t* data, std::size_t size, cr_netkey* key);

// The same from an installed file read whole: 37 when it does not open or
// read, 3 when its length is not found.
cr_result installed_file_load(gost_cipher_ctx* engine, const std::wstring& path, cr_netkey* key);

}  // namespace core::netkey

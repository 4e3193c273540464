// A network key made up in memory under the cipher engine's built-in main
// key, for the benchmarks and fuzz targets of network messages: network 5,
// subscriber `own`, entry i the 32 bytes `fills[i]` wrapped under the main
// key with its check value, so entries 0..fills.size()-1. Two subscribers
// whose entries for each other share a fill byte read each other's
// messages. Its "random" draws are the constant `random_fill`, so a run is
// repeatable.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/gost/cipher/gost_cipher_builtin.h"
#include "core/netcrypt/net_key_access.h"
#include "core/result_codes.h"

namespace testing_support {

class FixedNetKey final : public core::netcrypt::NetKeyAccess {
 public:
  FixedNetKey(std::int32_t own, std::vector<std::uint8_t> fills, std::uint8_t random_fill)
      : own_(own), fills_(std::move(fills)), random_fill_(random_fill) {
    loaded_ = gost_cipher_load_key(&main_, gost_cipher_builtin_key_record, GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE,
                                   gost_cipher_builtin_sbox_record, GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE,
                                   nullptr) == GOST_CIPHER_OK;
  }
  ~FixedNetKey() override { gost_cipher_wipe(&main_); }

  // Whether the main key loaded; nothing else works without it.
  bool loaded() const { return loaded_; }
  bool compress = false;

  std::int32_t network() const override { return 5; }
  std::int32_t own_number() const override { return own_; }
  std::int32_t count() const override { return static_cast<std::int32_t>(fills_.size()) - 1; }
  bool compressed() const override { return compress; }
  const gost_cipher_ctx& main_cipher() const override { return main_; }
  bool entry(std::int32_t index, std::uint8_t out[core::netcrypt::ENTRY_SIZE]) const override {
    if (index < 0 || index > count()) return false;
    gost_cipher_ctx ctx = main_;
    std::uint8_t key[32];
    std::memset(key, fills_[static_cast<std::size_t>(index)], sizeof key);
    gost_cipher_op(&ctx, GOST_CIPHER_LOAD_0, key);
    gost_cipher_op(&ctx, GOST_CIPHER_WRAP_0_WITH_2, key);
    std::memcpy(out, key, sizeof key);
    std::uint8_t check[4] = {};
    gost_cipher_op(&ctx, GOST_CIPHER_CHECK_0_WITH_2, check);
    std::memcpy(out + sizeof key, check, sizeof check);
    gost_cipher_wipe(&ctx);
    return true;
  }
  cr_result random32(std::uint8_t out[32]) override {
    std::memset(out, random_fill_, 32);
    return CR_OK;
  }
  bool pairwise() const override { return false; }
  void ukm(std::uint8_t out[32]) const override { std::memset(out, 0, 32); }
  std::int32_t uses() const override { return 0; }
  void set_uses(std::int32_t) override {}
  cr_result renew_ukm() override { return CR_ERR_NO_MEMORY; }
  cr_result adopt_ukm(const std::uint8_t*) override { return CR_ERR_FILE_KEY; }

 private:
  std::int32_t own_;
  std::vector<std::uint8_t> fills_;
  std::uint8_t random_fill_;
  gost_cipher_ctx main_ = {};
  bool loaded_ = false;
};

}  // namespace testing_support

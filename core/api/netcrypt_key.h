// A network key object as the message encoder and decoder see it, within
// a call that holds the key's context: the context's main key, its
// generator, and for pairwise keys the UKM, its use count and new
// derivations.
#pragma once

#include "core/api/context.h"
#include "core/netcrypt/net_key_access.h"
#include "core/netkey/netkey_object.h"

namespace core {

class NetKeyOfContext final : public netcrypt::NetKeyAccess {
 public:
  NetKeyOfContext(cr_netkey& key, cr_context& context) : key_(key), context_(context) {}

  std::int32_t network() const override;
  std::int32_t own_number() const override;
  std::int32_t count() const override;
  bool compressed() const override { return key_.compress; }
  const gost_cipher_ctx& main_cipher() const override { return context_.cipher; }
  bool entry(std::int32_t index, std::uint8_t out[netcrypt::ENTRY_SIZE]) const override;
  cr_result random32(std::uint8_t out[32]) override;
  bool pairwise() const override { return key_.pairwise; }
  void ukm(std::uint8_t out[32]) const override;
  std::int32_t uses() const override;
  void set_uses(std::int32_t uses) override;
  cr_result renew_ukm() override;
  cr_result adopt_ukm(const std::uint8_t ukm[32]) override;

 private:
  cr_netkey& key_;
  cr_context& context_;
};

}  // namespace core

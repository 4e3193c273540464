// Network keys for the message tests, under the "test" main key (the
// cipher engine's built-in records): from an installed buffer, made up for
// any network and subscriber, or pairwise from two private scalars.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/gost/cipher/gost_cipher.h"
#include "core/netcrypt/net_key_access.h"

namespace netcrypt_testing {

using bytes = std::vector<std::uint8_t>;
using key32 = std::array<std::uint8_t, 32>;

class TestNetKey final : public core::netcrypt::NetKeyAccess {
 public:
  TestNetKey();
  ~TestNetKey() override;

  // An installed network key (header and entries) as the model writes it.
  static std::unique_ptr<TestNetKey> installed(const bytes& buffer, bool compressed = false);
  // Subscriber `own` of a made-up network of `count` subscribers: the same
  // keys on every side for the same network.
  static std::unique_ptr<TestNetKey> made_up(std::int32_t network, std::int32_t count, std::int32_t own,
                                             bool compressed = false);
  // A pairwise key: network 81, subscriber 1, count 2, three entries of the
  // pair key derived from `own` and the public point of `peer` (set 2).
  static std::unique_ptr<TestNetKey> pairwise(const key32& own, const key32& peer, const key32& ukm,
                                              bool compressed = false);

  std::int32_t network() const override { return network_; }
  std::int32_t own_number() const override { return own_; }
  std::int32_t count() const override { return static_cast<std::int32_t>(entries_.size()) - 1; }
  bool compressed() const override { return compressed_; }
  const gost_cipher_ctx& main_cipher() const override { return *main_; }
  bool entry(std::int32_t index, std::uint8_t out[core::netcrypt::ENTRY_SIZE]) const override;
  cr_result random32(std::uint8_t out[32]) override;
  bool pairwise() const override { return pairwise_; }
  void ukm(std::uint8_t out[32]) const override;
  std::int32_t uses() const override { return uses_; }
  void set_uses(std::int32_t uses) override { uses_ = uses; }
  cr_result renew_ukm() override;
  cr_result adopt_ukm(const std::uint8_t ukm[32]) override;

  // Test handles.
  void set_network(std::int32_t network) { network_ = network; }
  void set_own(std::int32_t own) { own_ = own; }
  void spoil_entry(std::int32_t index) { entries_.at(static_cast<std::size_t>(index))[3] ^= 1; }
  int adoptions() const { return adoptions_; }
  // The next UKM renew_ukm draws.
  void set_next_ukm(const key32& ukm) { next_ukm_ = ukm; }
  // The installed entry of a plain key.
  std::array<std::uint8_t, core::netcrypt::ENTRY_SIZE> wrap(const key32& key) const;

 private:
  bool derive();

  std::unique_ptr<gost_cipher_ctx> main_;
  std::int32_t network_ = 0;
  std::int32_t own_ = 0;
  bool compressed_ = false;
  std::vector<std::array<std::uint8_t, core::netcrypt::ENTRY_SIZE>> entries_;
  bool pairwise_ = false;
  key32 own_scalar_ = {};
  std::uint8_t peer_point_[64] = {};
  key32 ukm_ = {};
  key32 next_ukm_ = {};
  std::int32_t uses_ = 0;
  int adoptions_ = 0;
  std::uint32_t random_state_ = 1;
};

// Key fields handed to the encoder in turn while it lives.
class FixedKeyFields {
 public:
  explicit FixedKeyFields(std::vector<key32> fields);
  ~FixedKeyFields();
  std::size_t used() const { return next_; }

 private:
  static bool give(void* self, std::uint8_t field[32]);
  std::vector<key32> fields_;
  std::size_t next_ = 0;
};

}  // namespace netcrypt_testing

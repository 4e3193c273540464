// What a message needs of the network key it is enciphered or deciphered
// with. The network key object gives this; tests give their own.
//
// Entries are the installed form: 32 bytes enciphered under the main key
// and the key's 4-byte check value under the main key. Entry 0 is the
// network entry, entry i the pair key with subscriber i (for a subscriber
// other than 1, entry 1 the pair key with subscriber 1).
#pragma once

#include <cstdint>

#include "core/cr_api.h"
#include "core/gost/cipher/gost_cipher.h"

namespace core::netcrypt {

constexpr int ENTRY_SIZE = 36;
constexpr int PAIRWISE_RENEW_AFTER = 125000;  // messages a pairwise key's UKM serves

class NetKeyAccess {
 public:
  virtual ~NetKeyAccess() = default;

  virtual std::int32_t network() const = 0;
  virtual std::int32_t own_number() const = 0;
  virtual std::int32_t count() const = 0;  // entries 0..count
  virtual bool compressed() const = 0;     // compress what is enciphered

  // The main key's engine: slot 2 the main key, with the S-box that all
  // the message's keys use. Messages work on copies of it.
  virtual const gost_cipher_ctx& main_cipher() const = 0;

  // Entry `index` (0..count); false when there is none.
  virtual bool entry(std::int32_t index, std::uint8_t out[ENTRY_SIZE]) const = 0;

  // 32 random bytes; the generator's code when none can be drawn.
  virtual cr_result random32(std::uint8_t out[32]) = 0;

  // Pairwise keys (made from one's private key and a correspondent's
  // public key) carry a UKM in every message.
  virtual bool pairwise() const = 0;
  virtual void ukm(std::uint8_t out[32]) const = 0;
  // Messages enciphered under the current UKM.
  virtual std::int32_t uses() const = 0;
  virtual void set_uses(std::int32_t uses) = 0;
  // A new random UKM and the pair key derived again: not 0 on failure.
  virtual cr_result renew_ukm() = 0;
  // Takes a correspondent's UKM and derives the pair key again: not 0 on
  // failure.
  virtual cr_result adopt_ukm(const std::uint8_t ukm[32]) = 0;
};

}  // namespace core::netcrypt

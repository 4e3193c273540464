/*
 * Gives the message tests a network key held in memory. A factory fills entries_ by copying an
 * installed buffer, by wrapping computed keys, or by key agreement; entry() then hands out the
 * wrapped forms, and main_cipher() the context they are wrapped under. A pairwise key rebuilds its
 * entries through derive() each time its UKM is renewed or adopted. Random bytes and key fields
 * come from fixed sequences, so a test run repeats exactly.
 */
#include "core/netcrypt/tests/test_net_key.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/gost/cipher/gost_cipher_builtin.h"
#include "core/gost/curve/ec_gost2001.h"
#include "core/gost/hash/gost_hash.h"
#include "core/netcrypt/message_keys.h"
#include "core/result_codes.h"

namespace netcrypt_testing {

using core::netcrypt::ENTRY_SIZE;

namespace {

std::uint32_t le(const bytes& b, std::size_t at, int width) {
  std::uint32_t v = 0;
  // Starts at the highest byte, so the bytes 05 01 with width 2 give 0x0105, 261. at() throws when
  // the buffer is too short.
  for (int i = width - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
  return v;
}

}  // namespace

TestNetKey::TestNetKey() : main_(new gost_cipher_ctx()) {
  EXPECT_EQ(gost_cipher_load_key(main_.get(), gost_cipher_builtin_key_record, GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE,
                                 gost_cipher_builtin_sbox_record, GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE, nullptr),
            GOST_CIPHER_OK);
}

TestNetKey::~TestNetKey() { gost_cipher_wipe(main_.get()); }

std::unique_ptr<TestNetKey> TestNetKey::installed(const bytes& buffer, bool compressed) {
  auto key = std::make_unique<TestNetKey>();
  // The short header is three 16-bit numbers, 6 bytes; the long one is the 8-byte magic and three
  // 32-bit numbers, 20 bytes.
  std::size_t at = 6;
  std::uint32_t count = 0;
  if (buffer.size() >= 20 && std::memcmp(buffer.data(), "KLGENFV2", 8) == 0) {
    key->network_ = static_cast<std::int32_t>(le(buffer, 8, 4));
    key->own_ = static_cast<std::int32_t>(le(buffer, 12, 4));
    count = le(buffer, 16, 4);
    at = 20;
  } else {
    key->network_ = static_cast<std::int32_t>(le(buffer, 0, 2));
    key->own_ = static_cast<std::int32_t>(le(buffer, 2, 2));
    count = le(buffer, 4, 2);
  }
  // The header's count leaves out entry 0, so a count of 2 means three entries, which is also why
  // count() is the vector's size less one.
  EXPECT_EQ(buffer.size(), at + (count + 1) * ENTRY_SIZE);
  for (std::uint32_t i = 0; i <= count; ++i) {
    std::array<std::uint8_t, ENTRY_SIZE> entry{};
    std::memcpy(entry.data(), buffer.data() + at + i * ENTRY_SIZE, ENTRY_SIZE);
    key->entries_.push_back(entry);
  }
  key->compressed_ = compressed;
  return key;
}

std::array<std::uint8_t, ENTRY_SIZE> TestNetKey::wrap(const key32& key) const {
  // Loading a key changes slot 0, so the work is done on a copy: main_ stays as the constructor
  // loaded it, and the copy is wiped before returning.
  gost_cipher_ctx ctx = *main_;
  std::array<std::uint8_t, ENTRY_SIZE> entry{};
  std::uint8_t buffer[32];
  std::memcpy(buffer, key.data(), 32);
  gost_cipher_op(&ctx, GOST_CIPHER_LOAD_0, buffer);
  gost_cipher_op(&ctx, GOST_CIPHER_WRAP_0_WITH_2, buffer);
  std::memcpy(entry.data(), buffer, 32);
  std::uint8_t check[4] = {};
  // The check value is taken while slot 0 still holds the plain key; it fills the 4 bytes after
  // the 32 wrapped ones.
  gost_cipher_op(&ctx, GOST_CIPHER_CHECK_0_WITH_2, check);
  std::memcpy(entry.data() + 32, check, 4);
  gost_cipher_wipe(&ctx);
  return entry;
}

std::unique_ptr<TestNetKey> TestNetKey::made_up(std::int32_t network, std::int32_t count, std::int32_t own,
                                                bool compressed) {
  auto key = std::make_unique<TestNetKey>();
  key->network_ = network;
  key->own_ = own;
  key->compressed_ = compressed;
  const auto made = [network](std::int32_t s, std::int32_t t) {
    key32 k{};
    // The seed depends on nothing but the network and the pair (s, t), so two objects of one
    // network compute equal keys without sharing state.
    std::uint32_t seed = static_cast<std::uint32_t>(network) * 2654435761u ^ static_cast<std::uint32_t>(s) * 40503u ^
                         static_cast<std::uint32_t>(t) * 2246822519u;
    for (auto& b : k) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(seed >> 16);
    }
    return k;
  };
  key->entries_.push_back(key->wrap(made(0, 0)));
  // Subscriber 1 holds a key for each number up to `count`; any other holds just its key with 1,
  // so its count() is 1 whatever `count` was. Entry 3 of subscriber 1 wraps the same key as entry
  // 1 of subscriber 3.
  if (own == 1) {
    for (std::int32_t t = 1; t <= count; ++t) key->entries_.push_back(key->wrap(made(1, t)));
  } else {
    key->entries_.push_back(key->wrap(made(1, own)));
  }
  return key;
}

std::unique_ptr<TestNetKey> TestNetKey::pairwise(const key32& own, const key32& peer, const key32& ukm,
                                                 bool compressed) {
  auto key = std::make_unique<TestNetKey>();
  key->network_ = 81;
  key->own_ = 1;
  key->compressed_ = compressed;
  key->pairwise_ = true;
  key->own_scalar_ = own;
  key->ukm_ = ukm;
  alignas(16) std::uint8_t space[EC_WORKSPACE_MIN_SIZE];
  alignas(16) std::uint8_t point_space[EC_POINT_MIN_SIZE];
  ec_workspace* workspace = ec_workspace_init(space, sizeof space);
  ec_point* point = ec_point_init(point_space, sizeof point_space);
  EXPECT_EQ(ec_scalar_mul_base(point, peer.data(), workspace), EC_OK);
  std::memcpy(key->peer_point_, point->x, 32);
  std::memcpy(key->peer_point_ + 32, point->y, 32);
  ec_point_release(point);
  ec_workspace_release(workspace);
  // Needs the scalar, the UKM and the peer's point already in place, as derive() reads all three
  // from the members.
  EXPECT_TRUE(key->derive());
  return key;
}

// The pair key is the hash of the 64-byte agreement result. When the agreement fails, the entries
// stay as they were.
bool TestNetKey::derive() {
  alignas(16) std::uint8_t space[EC_WORKSPACE_MIN_SIZE];
  ec_workspace* workspace = ec_workspace_init(space, sizeof space);
  std::uint8_t shared[64];
  const int agreed = ec_key_agreement(shared, own_scalar_.data(), peer_point_, ukm_.data(), workspace);
  ec_workspace_release(workspace);
  if (agreed != EC_OK) return false;
  gost_hash_state state;
  gost_hash_init(&state);
  gost_hash_update(shared, 64, &state);
  key32 pair{};
  gost_hash_final(pair.data(), &state);
  const auto entry = wrap(pair);
  // The same wrapped key at indexes 0, 1 and 2 makes count() 2.
  entries_.assign(3, entry);
  return true;
}

bool TestNetKey::entry(std::int32_t index, std::uint8_t out[ENTRY_SIZE]) const {
  if (index < 0 || index >= static_cast<std::int32_t>(entries_.size())) return false;
  std::memcpy(out, entries_[static_cast<std::size_t>(index)].data(), ENTRY_SIZE);
  return true;
}

cr_result TestNetKey::random32(std::uint8_t out[32]) {
  for (int i = 0; i < 32; ++i) {
    // The state starts at 1 in each new object, so every key yields the same stream; the first
    // state is 0x41C67EA6 and the first byte 0xC6.
    random_state_ = random_state_ * 1103515245u + 12345u;
    out[i] = static_cast<std::uint8_t>(random_state_ >> 16);
  }
  return CR_OK;
}

void TestNetKey::ukm(std::uint8_t out[32]) const { std::memcpy(out, ukm_.data(), 32); }

cr_result TestNetKey::renew_ukm() {
  // Takes the value left by set_next_ukm, so renewing twice without setting another derives the
  // same pair key again.
  ukm_ = next_ukm_;
  return derive() ? CR_OK : CR_ERR_NO_MEMORY;
}

cr_result TestNetKey::adopt_ukm(const std::uint8_t ukm[32]) {
  // Counted before the derivation, so a refused UKM shows in adoptions() too.
  ++adoptions_;
  std::memcpy(ukm_.data(), ukm, 32);
  return derive() ? CR_OK : CR_ERR_FILE_KEY;
}

FixedKeyFields::FixedKeyFields(std::vector<key32> fields) : fields_(std::move(fields)) {
  // Registers a plain pointer to this object, which must therefore stay at its address until the
  // destructor withdraws it.
  core::netcrypt::set_key_field_source(&FixedKeyFields::give, this);
}

FixedKeyFields::~FixedKeyFields() { core::netcrypt::set_key_field_source(nullptr, nullptr); }

bool FixedKeyFields::give(void* self, std::uint8_t field[32]) {
  auto* fixed = static_cast<FixedKeyFields*>(self);
  // Running out is reported as a failure rather than starting over, and used() does not move.
  if (fixed->next_ >= fixed->fields_.size()) return false;
  std::memcpy(field, fixed->fields_[fixed->next_++].data(), 32);
  return true;
}

}  // namespace netcrypt_testing

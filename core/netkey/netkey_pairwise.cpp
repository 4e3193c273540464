/*
 * Builds pairwise network keys and derives them again under a new UKM. pairwise_make first
 * installs a package of wrapped zero keys, so that installed_load can set up the object, then
 * stores the private key, parameter set and point in it and hands over to pairwise_derive. That
 * function computes the pair key, wraps it under the main key and puts the result over every
 * entry. Later derivations need only a UKM, since the other inputs stay in the object.
 */
#include "core/netkey/netkey_pairwise.h"

#include <atomic>
#include <cstring>

#include "core/generator/generator.h"
#include "core/gost/curve/ec_gost2001.h"
#include "core/gost/hash/gost_hash.h"
#include "core/netkey/netkey_keys.h"
#include "core/netkey/netkey_testing.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace {

std::atomic<bool> ukm_fixed{false};
std::uint8_t fixed_ukm[core::netkey::UKM_SIZE];

}  // namespace

void netkey_testing::set_fixed_ukm(const std::uint8_t* ukm) {
  if (ukm != nullptr) std::memcpy(fixed_ukm, ukm, sizeof fixed_ukm);
  // The flag follows the copy, so switching the hook on does not offer an unfilled buffer. Null
  // keeps the old bytes but stops draw_ukm from reading them.
  ukm_fixed = ukm != nullptr;
}

namespace core::netkey {
namespace {

cr_result draw_ukm(std::uint8_t ukm[UKM_SIZE]) {
  if (ukm_fixed) {
    std::memcpy(ukm, fixed_ukm, UKM_SIZE);
    return CR_OK;
  }
  return generator_fill(ukm, UKM_SIZE) == CR_OK ? CR_OK : CR_ERR_NO_RANDOM;
}

// The key under the main key, with its check value.
cr_result wrap_key(gost_cipher_ctx* engine, const std::uint8_t key[KEY_SIZE], std::uint8_t entry[ENTRY_SIZE]) {
  for (int attempt = 0; attempt < TRIES; ++attempt) {
    // Each attempt loads the key again instead of relying on what a failed wrap left in the slot.
    slot0_load(engine, key);
    if (wrap_under_main(engine, entry)) return CR_OK;
  }
  return CIPHER_NOT_STEADY;
}

}  // namespace

cr_result pairwise_key(const std::uint8_t private_key[32], int param_set, const std::uint8_t point[64],
                       const std::uint8_t ukm[UKM_SIZE], std::uint8_t pair_key[32]) {
  alignas(8) std::uint8_t buffer[EC_WORKSPACE_MIN_SIZE];
  ec_workspace* workspace = ec_workspace_init(buffer, sizeof buffer);
  std::uint8_t shared[64] = {};
  // Failure is the preset result: a refused parameter set and a failed agreement both return it,
  // with pair_key left unwritten.
  cr_result result = CR_ERR_LOAD_KEY;
  if (ec_params_select(param_set, workspace) == EC_OK &&
      ec_key_agreement(shared, private_key, point, ukm, workspace) == EC_OK) {
    gost_hash_state state;
    gost_hash_init(&state);
    gost_hash_update(shared, sizeof shared, &state);
    gost_hash_final(pair_key, &state);
    platform::secure_wipe_object(state);
    result = CR_OK;
  }
  platform::secure_wipe(shared, sizeof shared);
  ec_workspace_release(workspace);
  return result;
}

cr_result pairwise_derive(gost_cipher_ctx* engine, cr_netkey* key, const std::uint8_t* ukm) {
  std::uint8_t value[UKM_SIZE];
  cr_result result = CR_OK;
  // The UKM is copied before any work, so the caller may pass key->ukm itself.
  if (ukm != nullptr) std::memcpy(value, ukm, UKM_SIZE);
  else result = draw_ukm(value);
  std::uint8_t pair[KEY_SIZE] = {};
  std::uint8_t entry[ENTRY_SIZE] = {};
  if (result == CR_OK) result = pairwise_key(key->private_key, key->param_set, key->point, value, pair);
  if (result == CR_OK) result = wrap_key(engine, pair, entry);
  // Slots and the plain pair key are cleared before the result is tested, so failures are cleaned
  // up too.
  clear_work_slots(engine);
  platform::secure_wipe(pair, sizeof pair);
  if (result != CR_OK) return result;
  // The object is first touched here, after the last step that can fail. The bound is inclusive:
  // count 2 fills entries 0, 1 and 2.
  for (std::uint32_t i = 0; i <= key->count; ++i)
    std::memcpy(key->entries.data() + static_cast<std::size_t>(i) * ENTRY_SIZE, entry, ENTRY_SIZE);
  std::memcpy(key->ukm, value, UKM_SIZE);
  return CR_OK;
}

cr_result pairwise_make(gost_cipher_ctx* engine, const std::uint8_t private_key[32], int param_set,
                        const std::uint8_t point[64], cr_netkey* key) {
  constexpr std::uint32_t count = 2;
  Bytes installed;
  package_head_write(PAIRWISE_NETWORK, 1, count, &installed);
  const std::uint8_t zero[KEY_SIZE] = {};
  std::uint8_t entry[ENTRY_SIZE];
  cr_result result = wrap_key(engine, zero, entry);
  clear_work_slots(engine);
  if (result != CR_OK) return result;
  for (std::uint32_t i = 0; i <= count; ++i) installed.insert(installed.end(), entry, entry + ENTRY_SIZE);
  result = installed_load(engine, installed.data(), installed.size(), key);
  if (result != CR_OK) return result;
  key->pairwise = true;
  std::memcpy(key->private_key, private_key, sizeof key->private_key);
  key->param_set = param_set;
  std::memcpy(key->point, point, sizeof key->point);
  // Until this succeeds the entries are wrapped zeros, so the caller must check the result before
  // using the key.
  return pairwise_derive(engine, key, nullptr);
}

}  // namespace core::netkey

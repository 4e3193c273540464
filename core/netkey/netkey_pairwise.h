// Pairwise network keys: made from one's own private key and a
// correspondent's public point. The pair key is the GOST R 34.11-94 digest
// of the shared point x || y of GOST R 34.10-2001 key agreement (VKO) with a
// 32-byte key-agreement value (UKM), in the private key's parameter set; the
// key object is network 81, subscriber 1, count 2, all three entries
// holding the pair key.
#pragma once

#include <cstdint>

#include "core/cr_api.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/netkey/netkey_object.h"

namespace core::netkey {

constexpr std::uint32_t PAIRWISE_NETWORK = 81;
constexpr int UKM_SIZE = 32;

// Makes `key` (a new object) a pairwise key of the engine's main key with
// a drawn UKM: 25 when none can be drawn, 40 when the agreement fails (a
// point off the curve of the parameter set), 5 when a key does not come
// out steady.
cr_result pairwise_make(gost_cipher_ctx* engine, const std::uint8_t private_key[32], int param_set,
                        const std::uint8_t point[64], cr_netkey* key);

// Derives the pair key again with `ukm` (drawn when null) into all the
// entries, with the codes of pairwise_make; on a failure the key keeps its
// earlier UKM and entries.
cr_result pairwise_derive(gost_cipher_ctx* engine, cr_netkey* key, const std::uint8_t* ukm);

// The pair key itself: 0, or 40 when the agreement fails.
cr_result pairwise_key(const std::uint8_t private_key[32], int param_set, const std::uint8_t point[64],
                       const std::uint8_t ukm[UKM_SIZE], std::uint8_t pair_key[32]);

}  // namespace core::netkey

// The per-process user session: the crypto-core context and signature key
// through which signing and decryption reach the user's key. Plain globals,
// no lock: hosts call the library from one thread at a time.
#pragma once

#include <cstdint>

#include "core/cr_api.h"

namespace cms {

struct Session {
  cr_handle context = 0;
  cr_handle key = 0;
};

Session& session();

// The 64-byte public key (X then Y) of a private key, through
// cr_gen_pubkey and the 256-byte record of cr_pkey_getinfo.
int session_public_key(cr_handle context, cr_handle private_key, std::uint8_t* out64);

// cr_set_param(publicKey, 1, letter) for parameter sets 1..5 (A, B, C, X, Y).
int set_public_key_param_set(cr_handle public_key, int number);

}  // namespace cms

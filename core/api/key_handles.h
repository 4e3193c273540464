// New public-key and private-key objects under fresh handles.
#pragma once

#include <cstdint>

#include "core/cr_api.h"
#include "core/pubkey/key_objects.h"

namespace core {

// A new public-key object for a record that was read, with its identifier
// (at most 32 characters).
cr_result pubkey_register(const std::uint8_t record[PUBLIC_KEY_RECORD_SIZE], const char* id, int set,
                          cr_handle* out);

// The public key of a private key (see pubkey_record_from_private), named
// with the key's identifier.
cr_result pubkey_from_private(const std::uint8_t private_key[PRIVATE_KEY_SIZE], int set, const char* id,
                              cr_handle* out);

// A new private-key object of `context` for the 32-byte key.
cr_result elgkey_register(cr_context* context, const std::uint8_t key[PRIVATE_KEY_SIZE], const char* id, int set,
                          cr_handle* out);

// The set a letterless public-key record takes: the last context's, or B
// without one.
int letterless_record_set();

}  // namespace core

// A root certificate checked against the trusted public keys: a core
// public-key base image, or exactly 64 bytes holding one key (X then Y).
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace cms {

// 0 when the root's own signature verifies with a key of the base and the
// root is valid at the time; the matching key's identifier (code page 866)
// goes to `key_id` when it and its length are given. A bare key is taken
// with the root's own parameter set. The base is opened with no room for
// extra data per key. Otherwise the last answer of the base's enumeration,
// the signature check's, or 327.
int check_by_trusted_keys(const LibraryTime* time, Certificate* root, const uint8_t* base, uint32_t base_length,
                          char* key_id, int* key_id_length);

}  // namespace cms

// Signing and checking a buffer or a digest in memory: the work of the
// buffer and digest exports once their outer checks have passed.
#pragma once

#include <cstdint>

#include "core/cr_api.h"
#include "core/pubkey/key_objects.h"

namespace core {

// Hashes `length` bytes and signs the digest: the 64-byte signature goes
// to `signature` and 64 to *size; CR_ERR_NO_MEMORY when no signature came.
cr_result sign_buffer(const cr_elgkey& key, const void* data, int length, void* signature, int* size);

// Signs a 32-byte digest as it stands, with the same answers.
cr_result sign_hash(const cr_elgkey& key, const std::uint8_t digest[32], void* signature, int* size);

// Hashes `length` bytes and verifies the 64-byte signature against the
// public key: CR_OK or CR_ERR_SIGNATURE.
cr_result check_buffer(const cr_pubkey& key, const void* data, int length, const void* signature);

// Verifies a signature on a 32-byte digest.
cr_result check_hash(const cr_pubkey& key, const std::uint8_t digest[32], const void* signature);

}  // namespace core

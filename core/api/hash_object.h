// Hash objects: what a hash handle leads to. An object is open from creation
// until its first finish or set, then finished: its digest is fixed, further
// data is refused and finish returns the stored digest again.
//
// Every function returns a result code: CR_OK, CR_ERR_PARAM (null
// pointer), CR_ERR_NOT_INIT (not a live object), CR_ERR_USER_NUMBER (data
// after finish), CR_ERR_LENGTH (a digest of the wrong length),
// CR_ERR_NO_MEMORY. An object has no lock: one object must not be used from
// two threads at once.
#pragma once

#include <cstdint>

#include "core/core_object.h"
#include "core/gost/hash/gost_hash.h"
#include "core/result_codes.h"

struct hash_object final : CoreObject {
  std::uint8_t digest[GOST_HASH_SIZE];  // valid once finished
  gost_hash_state state;
  std::uint32_t finished;

  // Wipes the whole object to zeros and frees it.
  void release() override;
};

// Allocates an open object. On CR_ERR_NO_MEMORY *object is null.
cr_result_code hash_object_create(hash_object** object);

// Absorbs `length` bytes (0 allowed, also when finished; negative: CR_ERR_PARAM).
cr_result_code hash_object_update(hash_object* object, const void* data, std::int32_t length);

// Finishes the object if still open and copies the 32-byte digest to
// `digest` unless it is null.
cr_result_code hash_object_finish(hash_object* object, std::uint8_t* digest);

// Stores a caller's digest, which must be 32 bytes long, and marks the
// object finished.
cr_result_code hash_object_set(hash_object* object, const void* digest, std::int32_t length);
cr_result_code hash_object_set_digest(hash_object* object, const void* digest);

// A new object in exactly the source's state. The source's marker is not
// checked (its handle has been resolved already). On CR_ERR_NO_MEMORY *copy
// is null.
cr_result_code hash_object_dup(const hash_object* source, hash_object** copy);

// Wipes and frees the object.
cr_result_code hash_object_free(hash_object* object);

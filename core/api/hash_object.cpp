/*
 * Runs a hash object through its life: create, update, finish, and in the end free. The finished
 * flag steers it: while it is 0, data flows into the hash state; once it is 1, the stored digest
 * is the result and further data is refused. Setting a digest from outside leads to the same
 * finished state without hashing. A duplicate takes over state, digest and flag, so both objects
 * can go on separately.
 */
#include "core/api/hash_object.h"

#include <cstring>
#include <new>

#include "platform/secure_wipe.h"

void hash_object::release() {
  // The destructor has nothing to do; after it the storage is raw bytes,
  // marker and vtable pointer included, and all of it is wiped.
  void* storage = this;
  // The destructor is called by hand so that the memory can be wiped between destruction and
  // freeing, which a plain delete would not allow. The object must have come from new and can't be
  // used once this returns.
  this->~hash_object();
  platform::secure_wipe(storage, sizeof(hash_object));
  ::operator delete(storage);
}

namespace {

// Null or not a live object: the code to return, else CR_OK.
cr_result_code check(const hash_object* object) {
  if (object == nullptr) return CR_ERR_PARAM;
  if (!object->valid()) return CR_ERR_NOT_INIT;
  return CR_OK;
}

}  // namespace

cr_result_code hash_object_create(hash_object** object) {
  if (object == nullptr) return CR_ERR_PARAM;
  hash_object* created = new (std::nothrow) hash_object();  // value-initialised: zeros
  *object = created;
  if (created == nullptr) return CR_ERR_NO_MEMORY;
  created->marker = CR_OBJECT_VALID;
  created->finished = 0;
  gost_hash_init(&created->state);
  return CR_OK;
}

cr_result_code hash_object_update(hash_object* object, const void* data, std::int32_t length) {
  if (object == nullptr || data == nullptr) return CR_ERR_PARAM;
  if (!object->valid()) return CR_ERR_NOT_INIT;
  if (length < 0) return CR_ERR_PARAM;
  // An empty update succeeds even on a finished object, because this test comes before the one for
  // finished.
  if (length == 0) return CR_OK;
  if (object->finished != 0) return CR_ERR_USER_NUMBER;
  gost_hash_update(data, length, &object->state);
  return CR_OK;
}

cr_result_code hash_object_finish(hash_object* object, std::uint8_t* digest) {
  if (const cr_result_code rc = check(object)) return rc;
  // The state is finalised once only; later calls return the stored digest again. A null digest is
  // allowed and just finishes the hash.
  if (object->finished == 0) {
    gost_hash_final(object->digest, &object->state);
    object->finished = 1;
  }
  if (digest != nullptr) std::memcpy(digest, object->digest, GOST_HASH_SIZE);
  return CR_OK;
}

cr_result_code hash_object_set(hash_object* object, const void* digest, std::int32_t length) {
  if (const cr_result_code rc = check(object)) return rc;
  // The length is tested before the digest pointer, so a wrong length with a null digest gives
  // CR_ERR_LENGTH.
  if (length != GOST_HASH_SIZE) return CR_ERR_LENGTH;
  return hash_object_set_digest(object, digest);
}

cr_result_code hash_object_set_digest(hash_object* object, const void* digest) {
  if (const cr_result_code rc = check(object)) return rc;
  if (digest == nullptr) return CR_ERR_PARAM;
  std::memcpy(object->digest, digest, GOST_HASH_SIZE);
  // Marks the digest as final: hash_object_finish returns these bytes as they are, and an update
  // with data gets CR_ERR_USER_NUMBER.
  object->finished = 1;
  return CR_OK;
}

cr_result_code hash_object_dup(const hash_object* source, hash_object** copy) {
  if (source == nullptr || copy == nullptr) return CR_ERR_PARAM;
  hash_object* created = new (std::nothrow) hash_object();
  *copy = created;
  if (created == nullptr) return CR_ERR_NO_MEMORY;
  // The marker is copied, not set, so a copy is only as valid as its source.
  created->marker = source->marker;
  std::memcpy(created->digest, source->digest, GOST_HASH_SIZE);
  created->state = source->state;
  created->finished = source->finished;
  return CR_OK;
}

cr_result_code hash_object_free(hash_object* object) {
  if (const cr_result_code rc = check(object)) return rc;
  object->release();
  return CR_OK;
}

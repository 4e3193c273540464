#include "core/signature/buffer_signing.h"

#include <cstring>

#include "core/gost/hash/gost_hash.h"
#include "core/result_codes.h"
#include "core/signature/digest_signing.h"
#include "core/signature/signature_block.h"
#include "platform/secure_wipe.h"

namespace core {
namespace {

void buffer_digest(const void* data, int length, std::uint8_t digest[DIGEST_SIZE]) {
  gost_hash_state state;
  gost_hash_init(&state);
  gost_hash_update(data, length, &state);
  gost_hash_final(digest, &state);
}

}  // namespace

cr_result sign_hash(const cr_elgkey& key, const std::uint8_t digest[DIGEST_SIZE], void* signature, int* size) {
  std::uint8_t made[SIGNATURE_SIZE];
  cr_result result = sign_digest(key, digest, made);
  if (result == CR_OK) {
    std::memcpy(signature, made, sizeof made);
    *size = SIGNATURE_SIZE;
  }
  return result;
}

cr_result sign_buffer(const cr_elgkey& key, const void* data, int length, void* signature, int* size) {
  std::uint8_t digest[DIGEST_SIZE];
  buffer_digest(data, length, digest);
  cr_result result = sign_hash(key, digest, signature, size);
  platform::secure_wipe(digest, sizeof digest);
  return result;
}

cr_result check_hash(const cr_pubkey& key, const std::uint8_t digest[DIGEST_SIZE], const void* signature) {
  return verify_digest(key.record, key.param_set, digest, static_cast<const std::uint8_t*>(signature));
}

cr_result check_buffer(const cr_pubkey& key, const void* data, int length, const void* signature) {
  std::uint8_t digest[DIGEST_SIZE];
  buffer_digest(data, length, digest);
  return check_hash(key, digest, signature);
}

}  // namespace core

#include "core/signature/digest_signing.h"

#include "core/generator/generator.h"
#include "core/gost/curve/ec_gost2001.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace {

int fill_from_generator(void*, std::uint8_t* out, std::size_t length) {
  return generator_fill(out, static_cast<int>(length));
}

std::uint32_t record_check(const std::uint8_t* data, std::size_t length) {
  return record_check_value(data, length);
}

}  // namespace

namespace core {

cr_result draw_scalar(int set, std::uint8_t out[32]) {
  alignas(16) std::uint8_t buffer[EC_WORKSPACE_MIN_SIZE];
  ec_workspace* workspace = ec_workspace_init(buffer, sizeof buffer);
  cr_result result = ec_params_select(set, workspace) == EC_OK ? CR_OK : CR_ERR_PARAM;
  if (result == CR_OK && ec_random_scalar(out, fill_from_generator, nullptr, workspace) != EC_OK)
    result = CR_ERR_NO_RANDOM;
  ec_workspace_release(workspace);
  return result;
}

cr_result sign_digest(const cr_elgkey& key, const std::uint8_t digest[32], std::uint8_t signature[64]) {
  std::uint8_t k[32];
  cr_result result = CR_ERR_NO_MEMORY;
  for (int attempt = 0; attempt < SIGN_ATTEMPTS; ++attempt) {
    if (draw_scalar(key.param_set, k) != CR_OK) break;
    if (ec_sign_digest(key.key, digest, signature, k, key.param_set) == 0) {
      result = CR_OK;
      break;
    }
  }
  platform::secure_wipe(k, sizeof k);
  return result;
}

cr_result verify_digest(const std::uint8_t record[PUBLIC_KEY_RECORD_SIZE], int set, const std::uint8_t digest[32],
                        const std::uint8_t signature[64]) {
  return ec_verify_digest(record, digest, signature, set, record_check) == 0 ? CR_OK : CR_ERR_SIGNATURE;
}

cr_result verify_digest_with_record(const std::uint8_t record[PUBLIC_KEY_RECORD_SIZE], int letterless_set,
                                    const std::uint8_t digest[32], const std::uint8_t signature[64]) {
  int set = 0;
  cr_result result = pubkey_record_read(record, letterless_set, &set);
  return result != CR_OK ? result : verify_digest(record, set, digest, signature);
}

}  // namespace core

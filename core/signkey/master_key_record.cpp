#include "core/signkey/master_key_record.h"

#include <cstring>

#include "core/generator/generator.h"
#include "core/result_codes.h"
#include "platform/byte_order.h"
#include "platform/secure_wipe.h"

namespace core {
namespace {

constexpr int tries = 10;

// Slot 0 = W deciphered under the main key; its check value under the main key.
std::uint32_t load_working_key(gost_cipher_ctx* main, const std::uint8_t wrapped[32]) {
  std::uint8_t buffer[32];
  std::memcpy(buffer, wrapped, sizeof buffer);
  gost_cipher_op(main, GOST_CIPHER_UNWRAP_0_WITH_2, buffer);
  std::uint8_t check[4];
  gost_cipher_op(main, GOST_CIPHER_CHECK_0_WITH_2, check);
  platform::secure_wipe(buffer, sizeof buffer);
  return static_cast<std::uint32_t>(check[0]) | static_cast<std::uint32_t>(check[1]) << 8 |
         static_cast<std::uint32_t>(check[2]) << 16 | static_cast<std::uint32_t>(check[3]) << 24;
}

void clear_work_slots(gost_cipher_ctx* main) {
  std::uint8_t zero[32] = {};
  gost_cipher_op(main, GOST_CIPHER_LOAD_0, zero);
  std::memset(zero, 0, sizeof zero);
  gost_cipher_op(main, GOST_CIPHER_LOAD_1, zero);
}

}  // namespace

cr_result master_key_record_open(gost_cipher_ctx* main, const std::uint8_t record[MASTER_KEY_RECORD_SIZE],
                                 std::uint8_t master_key[MASTER_KEY_SIZE]) {
  cr_result result = CR_ERR_MASTER_KEY;
  for (int attempt = 0; attempt < tries; ++attempt) {
    std::uint8_t expected[4];
    platform::store_le32(expected, load_working_key(main, record));
    if (std::memcmp(expected, record + 32, 4) != 0) break;  // another main key: no use trying again
    std::uint8_t imito[4] = {};
    if (gost_cipher_process_direct(main, GOST_CIPHER_CFB_DECRYPT, record + 36, master_key, MASTER_KEY_SIZE) !=
            GOST_CIPHER_OK ||
        gost_cipher_process_direct(main, GOST_CIPHER_IMITO, master_key, imito, MASTER_KEY_SIZE) != GOST_CIPHER_OK)
      continue;
    if (std::memcmp(imito, record + 36, 4) == 0) result = CR_OK;
    break;
  }
  if (result != CR_OK) platform::secure_wipe(master_key, MASTER_KEY_SIZE);
  clear_work_slots(main);
  return result;
}

cr_result master_key_record_build_from(gost_cipher_ctx* main, const std::uint8_t master_key[MASTER_KEY_SIZE],
                                       const std::uint8_t random[36],
                                       std::uint8_t record[MASTER_KEY_RECORD_SIZE]) {
  std::uint8_t plain[8 + MASTER_KEY_SIZE];  // synchro (imitation value, random bytes), master key
  cr_result result = CR_ERR_DECRYPT;
  for (int attempt = 0; attempt < tries && result != CR_OK; ++attempt) {
    std::memcpy(record, random, 32);
    platform::store_le32(record + 32, load_working_key(main, random));
    if (gost_cipher_process_direct(main, GOST_CIPHER_IMITO, master_key, plain, MASTER_KEY_SIZE) != GOST_CIPHER_OK)
      continue;
    std::memcpy(plain + 4, random + 32, 4);
    std::memcpy(plain + 8, master_key, MASTER_KEY_SIZE);
    if (gost_cipher_process_direct(main, GOST_CIPHER_CFB_ENCRYPT, plain, record + 36, sizeof plain) ==
        GOST_CIPHER_OK)
      result = CR_OK;
  }
  if (result != CR_OK) std::memset(record, 0, MASTER_KEY_RECORD_SIZE);
  platform::secure_wipe(plain, sizeof plain);
  clear_work_slots(main);
  return result;
}

cr_result master_key_record_build(gost_cipher_ctx* main, const std::uint8_t master_key[MASTER_KEY_SIZE],
                                  std::uint8_t record[MASTER_KEY_RECORD_SIZE]) {
  std::uint8_t random[36];
  cr_result result = generator_fill(random, sizeof random);
  if (result == CR_OK) result = master_key_record_build_from(main, master_key, random, record);
  platform::secure_wipe(random, sizeof random);
  return result;
}

}  // namespace core

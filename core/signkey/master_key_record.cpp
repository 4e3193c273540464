#include "core/signkey/master_key_record.h"

#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "core/generator/generator.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace core {
namespace {

constexpr int tries = 10;
constexpr int wrapped_size = 32;
constexpr int synchro_size = 8;  // the imitation value and the record's random bytes

// Slot 0 = W deciphered under the main key; its check value under the main key.
std::uint32_t load_working_key(gost_cipher_ctx* main, const std::uint8_t wrapped[32]) {
  std::uint8_t buffer[32];
  std::memcpy(buffer, wrapped, sizeof buffer);
  gost_cipher_op(main, GOST_CIPHER_UNWRAP_0_WITH_2, buffer);
  std::uint8_t check[4];
  gost_cipher_op(main, GOST_CIPHER_CHECK_0_WITH_2, check);
  platform::secure_wipe(buffer, sizeof buffer);
  std::uint32_t value = 0;
  ByteReader(check, sizeof check).get_u32_le(&value);
  return value;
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
  ByteReader reader(record, MASTER_KEY_RECORD_SIZE);
  const std::uint8_t* wrapped = nullptr;
  const std::uint8_t* enciphered = nullptr;  // the synchro, then the master key
  std::uint32_t working_check = 0;
  reader.get_span(wrapped_size, &wrapped);
  reader.get_u32_le(&working_check);
  reader.get_span(synchro_size + MASTER_KEY_SIZE, &enciphered);
  cr_result result = CR_ERR_MASTER_KEY;
  for (int attempt = 0; attempt < tries; ++attempt) {
    if (load_working_key(main, wrapped) != working_check) break;  // another main key: no use trying again
    std::uint8_t imito[4] = {};
    if (gost_cipher_process_direct(main, GOST_CIPHER_CFB_DECRYPT, enciphered, master_key, MASTER_KEY_SIZE) !=
            GOST_CIPHER_OK ||
        gost_cipher_process_direct(main, GOST_CIPHER_IMITO, master_key, imito, MASTER_KEY_SIZE) != GOST_CIPHER_OK)
      continue;
    if (std::memcmp(imito, enciphered, sizeof imito) == 0) result = CR_OK;
    break;
  }
  if (result != CR_OK) platform::secure_wipe(master_key, MASTER_KEY_SIZE);
  clear_work_slots(main);
  return result;
}

cr_result master_key_record_build_from(gost_cipher_ctx* main, const std::uint8_t master_key[MASTER_KEY_SIZE],
                                       const std::uint8_t random[36],
                                       std::uint8_t record[MASTER_KEY_RECORD_SIZE]) {
  ByteReader drawn(random, 36);
  const std::uint8_t* wrapped = nullptr;
  const std::uint8_t* record_random = nullptr;
  drawn.get_span(wrapped_size, &wrapped);
  drawn.get_span(4, &record_random);
  std::uint8_t plain[synchro_size + MASTER_KEY_SIZE];  // synchro (imitation value, random bytes), master key
  cr_result result = CR_ERR_DECRYPT;
  for (int attempt = 0; attempt < tries && result != CR_OK; ++attempt) {
    ByteWriter writer(record, MASTER_KEY_RECORD_SIZE);
    std::uint8_t* enciphered = nullptr;
    writer.put_bytes(wrapped, wrapped_size);
    writer.put_u32_le(load_working_key(main, wrapped));
    writer.reserve(sizeof plain, &enciphered);
    ByteWriter synchro(plain, sizeof plain);
    std::uint8_t* imito = nullptr;
    synchro.reserve(4, &imito);
    synchro.put_bytes(record_random, 4);
    synchro.put_bytes(master_key, MASTER_KEY_SIZE);
    if (gost_cipher_process_direct(main, GOST_CIPHER_IMITO, master_key, imito, MASTER_KEY_SIZE) != GOST_CIPHER_OK)
      continue;
    if (gost_cipher_process_direct(main, GOST_CIPHER_CFB_ENCRYPT, plain, enciphered, sizeof plain) ==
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

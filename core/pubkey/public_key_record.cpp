/*
 * Builds, stamps and reads public-key records, and derives them from private keys.
 * pubkey_record_make lays out the point and passes it to pubkey_record_stamp, which fills the last
 * 16 bytes. pubkey_record_read computes the integrity value again before it turns a nonzero letter
 * into a set. The two private-key functions reduce the key modulo q in the same way, so they work
 * on the same scalar.
 */
#include "core/pubkey/public_key_record.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "core/generator/generator.h"
#include "core/gost/curve/ec_gost2001.h"
#include "core/pubkey/param_set_letter.h"
#include "core/result_codes.h"
#include "platform/clock.h"
#include "platform/secure_wipe.h"

namespace {

std::uint32_t integrity_value(const std::uint8_t record[PUBLIC_KEY_RECORD_SIZE]) {
  // The value is defined with its own field zero, so the work is done on a copy: the caller's
  // record stays as it is, and old contents of the field do not count.
  std::uint8_t copy[PUBLIC_KEY_RECORD_SIZE];
  std::memcpy(copy, record, sizeof copy);
  std::memset(copy + PKREC_CHECK, 0, 4);
  return record_check_value(copy, sizeof copy);
}

// The fields a reader of the record needs: its integrity value and letter.
void read_check_and_letter(const std::uint8_t record[PUBLIC_KEY_RECORD_SIZE], std::uint32_t* check,
                           std::uint8_t* letter) {
  ByteReader reader(record, PUBLIC_KEY_RECORD_SIZE);
  reader.skip(PKREC_CHECK);
  reader.get_u32_le(check);
  // The reader stands at 244 after the integrity value, so ten more bytes lead to the letter at
  // 254.
  reader.skip(PKREC_LETTER - PKREC_END_DATE);
  reader.get_u8(letter);
}

}  // namespace

namespace core {

civil_date today() {
  platform::LocalDate date = platform::local_date_today();
  return {date.day, date.month, date.year};
}

void pubkey_record_stamp(std::uint8_t record[PUBLIC_KEY_RECORD_SIZE], int letter, civil_date stamped) {
  civil_date end = key_end_date(stamped);
  char digits[16];
  // The remainders keep the text at 8 digits: 5 March 2031 gives 05032031.
  std::snprintf(digits, sizeof digits, "%02d%02d%04d", end.day % 100, end.month % 100, end.year % 10000);
  ByteWriter tail(record + PKREC_CHECK, PUBLIC_KEY_RECORD_SIZE - PKREC_CHECK);
  std::uint8_t* check = nullptr;
  tail.reserve(4, &check);
  tail.put_bytes(digits, 8);
  tail.put_u8('v');
  tail.put_u8('5');
  tail.put_u8(static_cast<std::uint8_t>(letter));
  tail.put_u8(0);
  // This must come last, because the value covers the date, marker and letter written above.
  ByteWriter(check, 4).put_u32_le(integrity_value(record));
}

void pubkey_record_make(std::uint8_t record[PUBLIC_KEY_RECORD_SIZE], const std::uint8_t x[32],
                        const std::uint8_t y[32], int set) {
  ByteWriter writer(record, PUBLIC_KEY_RECORD_SIZE);
  writer.put_bytes(x, 32);
  writer.put_filled(0, PKREC_Y - 32);
  writer.put_bytes(y, 32);
  writer.put_filled(0, PUBLIC_KEY_RECORD_SIZE - (PKREC_Y + 32));
  // A set outside 1..5 gives letter 0, and pubkey_record_read then accepts the record without
  // checking its integrity value.
  pubkey_record_stamp(record, param_letter_from_set(set), today());
}

cr_result pubkey_record_read(const std::uint8_t record[PUBLIC_KEY_RECORD_SIZE], int letterless_set, int* set) {
  std::uint32_t check = 0;
  std::uint8_t letter = 0;
  read_check_and_letter(record, &check, &letter);
  if (letter == 0) {
    *set = letterless_set;
    return CR_OK;
  }
  // On a mismatch the caller's set is left unchanged.
  if (integrity_value(record) != check) return CR_ERR_LOAD_KEY;
  int found = param_set_from_letter(letter);
  *set = found > 0 ? found : CR_PARAMSET_DEFAULT;
  return CR_OK;
}

cr_result pubkey_record_from_private(const std::uint8_t private_key[32], int set,
                                     std::uint8_t record[PUBLIC_KEY_RECORD_SIZE]) {
  alignas(16) std::uint8_t workspace_buffer[EC_WORKSPACE_MIN_SIZE];
  alignas(16) std::uint8_t point_buffer[EC_POINT_MIN_SIZE];
  ec_workspace* workspace = ec_workspace_init(workspace_buffer, sizeof workspace_buffer);
  ec_point* point = ec_point_init(point_buffer, sizeof point_buffer);
  // Signing reduces the private key modulo q; its public key must match,
  // also for keys stored before values at or above q were drawn again.
  std::uint8_t reduced[EC_NUMBER_SIZE];
  int ec = ec_params_select(set, workspace);
  // Each step runs only if the one before succeeded. A failure in one of them ends as
  // CR_ERR_NO_MEMORY with the record not written.
  if (ec == EC_OK) ec = bn_load_mod_order(reduced, sizeof reduced, private_key, workspace);
  if (ec == EC_OK) ec = ec_scalar_mul_base(point, reduced, workspace);
  platform::secure_wipe(reduced, sizeof reduced);
  cr_result result = CR_ERR_NO_MEMORY;
  if (ec == EC_OK) {
    pubkey_record_make(record, point->x, point->y, set);
    result = CR_OK;
  }
  ec_point_release(point);
  ec_workspace_release(workspace);
  return result;
}

cr_result private_key_check(const std::uint8_t private_key[32], int set) {
  alignas(16) std::uint8_t workspace_buffer[EC_WORKSPACE_MIN_SIZE];
  ec_workspace* workspace = ec_workspace_init(workspace_buffer, sizeof workspace_buffer);
  std::uint8_t reduced[EC_NUMBER_SIZE];
  int ec = ec_params_select(set, workspace);
  if (ec == EC_OK) ec = bn_load_mod_order(reduced, sizeof reduced, private_key, workspace);
  // ORing the bytes gives 0 only for a zero scalar: a key equal to q reduces to 0 and is refused.
  // This has to happen before the wipe.
  std::uint8_t bits = 0;
  for (std::uint8_t byte : reduced) bits |= byte;
  platform::secure_wipe(reduced, sizeof reduced);
  ec_workspace_release(workspace);
  return ec == EC_OK && bits != 0 ? CR_OK : CR_ERR_NO_MEMORY;
}

}  // namespace core

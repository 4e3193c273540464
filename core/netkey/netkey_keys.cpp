/*
 * Wraps and unwraps keys inside the engine's slots and makes their check values. For an entry,
 * slot 0 holds the key being worked on and slot 1 or slot 2 the key it is enciphered with, so
 * callers must load the right slots first and expect slot 0 to be replaced. The slot 1 and main
 * key variants differ only in the modes they pass to two shared helpers. Keys stay in the work
 * slots between calls until clear_work_slots is called.
 */
#include "core/netkey/netkey_keys.h"

#include <cstring>

#include "platform/secure_wipe.h"

namespace core::netkey {
namespace {

void op(gost_cipher_ctx* engine, int mode, std::uint8_t* buffer) { gost_cipher_op(engine, mode, buffer); }

// `entry` is filled before the check is made, so its content counts only when the result is true.
bool wrap_checked(gost_cipher_ctx* engine, int wrap, int check, int unwrap, std::uint8_t entry[ENTRY_SIZE]) {
  std::uint8_t field[KEY_SIZE] = {};
  std::uint8_t value[CHECK_SIZE] = {};
  op(engine, wrap, field);
  op(engine, check, value);
  std::memcpy(entry, field, KEY_SIZE);
  std::memcpy(entry + KEY_SIZE, value, CHECK_SIZE);
  // This replaces slot 0 with the key recovered from the field, so the second check value is that
  // of the key a later reader of the entry would get.
  op(engine, unwrap, field);
  std::uint8_t again[CHECK_SIZE] = {};
  op(engine, check, again);
  return std::memcmp(again, value, CHECK_SIZE) == 0;
}

bool unwrap_checked(gost_cipher_ctx* engine, int unwrap, int check, const std::uint8_t entry[ENTRY_SIZE]) {
  std::uint8_t field[KEY_SIZE];
  std::memcpy(field, entry, KEY_SIZE);
  // Slot 0 is overwritten even when the check then fails, so after a false result its key must not
  // be used.
  op(engine, unwrap, field);
  std::uint8_t value[CHECK_SIZE] = {};
  op(engine, check, value);
  return std::memcmp(value, entry + KEY_SIZE, CHECK_SIZE) == 0;
}

}  // namespace

void clear_work_slots(gost_cipher_ctx* engine) {
  std::uint8_t zero[KEY_SIZE] = {};
  op(engine, GOST_CIPHER_LOAD_0, zero);
  // The engine's operation takes a writable buffer, so the zeros are set again before the second
  // load.
  std::memset(zero, 0, sizeof zero);
  op(engine, GOST_CIPHER_LOAD_1, zero);
}

void table_key_load(gost_cipher_ctx* engine, const std::uint8_t w[KEY_SIZE], std::uint8_t check[CHECK_SIZE]) {
  std::uint8_t buffer[KEY_SIZE];
  std::memcpy(buffer, w, KEY_SIZE);
  op(engine, GOST_CIPHER_UNWRAP_1_WITH_2, buffer);
  std::memset(check, 0, CHECK_SIZE);
  op(engine, GOST_CIPHER_CHECK_1_WITH_2, check);
}

void slot1_load(gost_cipher_ctx* engine, const std::uint8_t key[KEY_SIZE]) {
  std::uint8_t buffer[KEY_SIZE];
  std::memcpy(buffer, key, KEY_SIZE);
  op(engine, GOST_CIPHER_LOAD_1, buffer);
  platform::secure_wipe(buffer, sizeof buffer);
}

void slot0_load(gost_cipher_ctx* engine, const std::uint8_t key[KEY_SIZE]) {
  std::uint8_t buffer[KEY_SIZE];
  std::memcpy(buffer, key, KEY_SIZE);
  op(engine, GOST_CIPHER_LOAD_0, buffer);
  platform::secure_wipe(buffer, sizeof buffer);
}

// No check value is compared here; the caller must have the right key in slot 1 already.
void slot0_unwrap_slot1(gost_cipher_ctx* engine, const std::uint8_t value[KEY_SIZE]) {
  std::uint8_t buffer[KEY_SIZE];
  std::memcpy(buffer, value, KEY_SIZE);
  op(engine, GOST_CIPHER_UNWRAP_0_WITH_1, buffer);
}

bool wrap_under_slot1(gost_cipher_ctx* engine, std::uint8_t entry[ENTRY_SIZE]) {
  return wrap_checked(engine, GOST_CIPHER_WRAP_0_WITH_1, GOST_CIPHER_CHECK_0_WITH_1, GOST_CIPHER_UNWRAP_0_WITH_1,
                      entry);
}

bool wrap_under_main(gost_cipher_ctx* engine, std::uint8_t entry[ENTRY_SIZE]) {
  return wrap_checked(engine, GOST_CIPHER_WRAP_0_WITH_2, GOST_CIPHER_CHECK_0_WITH_2, GOST_CIPHER_UNWRAP_0_WITH_2,
                      entry);
}

bool unwrap_under_slot1(gost_cipher_ctx* engine, const std::uint8_t entry[ENTRY_SIZE]) {
  return unwrap_checked(engine, GOST_CIPHER_UNWRAP_0_WITH_1, GOST_CIPHER_CHECK_0_WITH_1, entry);
}

bool unwrap_under_main(gost_cipher_ctx* engine, const std::uint8_t entry[ENTRY_SIZE]) {
  return unwrap_checked(engine, GOST_CIPHER_UNWRAP_0_WITH_2, GOST_CIPHER_CHECK_0_WITH_2, entry);
}

// Loads a zero key into slot 0, so a key held there is lost.
void zero_check_under_slot1(gost_cipher_ctx* engine, std::uint8_t check[CHECK_SIZE]) {
  std::uint8_t zero[KEY_SIZE] = {};
  op(engine, GOST_CIPHER_LOAD_0, zero);
  std::memset(check, 0, CHECK_SIZE);
  op(engine, GOST_CIPHER_CHECK_0_WITH_1, check);
}

}  // namespace core::netkey

// The key work of network keys on a context's cipher engine, whose slot 2
// holds the main key: slots 0 and 1 serve as work slots and are cleared by
// the callers when they are done. A key "under" another key is enciphered
// with it (ECB over its 32 bytes); its check value under that key is the
// imitation value of its 32 bytes.
//
// Every wrapping is checked by unwrapping it again: the steps are
// deterministic, so a difference means the computation itself went wrong,
// and the callers try again (up to TRIES times) before they give up.
#pragma once

#include <cstdint>

#include "core/gost/cipher/gost_cipher.h"
#include "core/netkey/netkey_format.h"

namespace core::netkey {

constexpr int TRIES = 10;

void clear_work_slots(gost_cipher_ctx* engine);

// Slot 1 = W deciphered under the main key (the table key); `check` its
// check value under the main key.
void table_key_load(gost_cipher_ctx* engine, const std::uint8_t w[KEY_SIZE], std::uint8_t check[CHECK_SIZE]);

// Slot 1 = the key as given.
void slot1_load(gost_cipher_ctx* engine, const std::uint8_t key[KEY_SIZE]);
// Slot 0 = the key as given.
void slot0_load(gost_cipher_ctx* engine, const std::uint8_t key[KEY_SIZE]);

// Slot 0 = the value deciphered under slot 1.
void slot0_unwrap_slot1(gost_cipher_ctx* engine, const std::uint8_t value[KEY_SIZE]);

// Slot 0 under slot 1 into `entry` (key field and check value), checked by
// unwrapping: false when that does not give the check value back. Slot 0
// is then the unwrapped key.
bool wrap_under_slot1(gost_cipher_ctx* engine, std::uint8_t entry[ENTRY_SIZE]);
// The same under the main key.
bool wrap_under_main(gost_cipher_ctx* engine, std::uint8_t entry[ENTRY_SIZE]);

// Slot 0 = the entry's key field deciphered under slot 1 (or the main
// key); whether its check value is the entry's.
bool unwrap_under_slot1(gost_cipher_ctx* engine, const std::uint8_t entry[ENTRY_SIZE]);
bool unwrap_under_main(gost_cipher_ctx* engine, const std::uint8_t entry[ENTRY_SIZE]);

// The check value of 32 zero bytes under slot 1.
void zero_check_under_slot1(gost_cipher_ctx* engine, std::uint8_t check[CHECK_SIZE]);

}  // namespace core::netkey

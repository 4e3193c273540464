// The keys of one message, moved between the slots of a copy of the main
// key's engine (slot 2 the main key): the pair key P in slot 1, the current
// message key M in slot 0, which the cipher stream uses. M is also kept
// enciphered under the main key, and slot 0 is checked against that copy
// before each chunk.
#pragma once

#include <cstdint>

#include "core/gost/cipher/gost_cipher.h"
#include "core/netcrypt/message_format.h"
#include "core/netcrypt/net_key_access.h"

namespace core::netcrypt {

// Slot 1 = the entry's key deciphered under the main key; false when its
// check value differs.
bool load_pair_key(gost_cipher_ctx& ctx, const std::uint8_t entry[ENTRY_SIZE]);

// Slot 0 = M, the key field deciphered under slot 1; `check` = its check
// value under slot 1.
void open_message_key(gost_cipher_ctx& ctx, const std::uint8_t field[KEY_FIELD_SIZE],
                      std::uint8_t check[CHECK_SIZE]);

// A new key field: random bytes enciphered under the main key. Leaves slot
// 0 spent. The generator's code when it cannot draw; 5 when the two
// encipherments differ.
cr_result draw_key_field(NetKeyAccess& key, gost_cipher_ctx& ctx, std::uint8_t field[KEY_FIELD_SIZE]);

// Slot 0 enciphered under the main key, with its check value.
struct KeptKey {
  std::uint8_t wrapped[KEY_FIELD_SIZE];
  std::uint8_t check[CHECK_SIZE];
};
void keep_message_key(gost_cipher_ctx& ctx, KeptKey& kept);

// Slot 0 holds the kept key (reloaded from its copy when it does not);
// false when it cannot be made to.
bool ensure_message_key(gost_cipher_ctx& ctx, const KeptKey& kept);

// Test hook: key fields given in turn in place of drawn ones (null: drawn).
// The source gives false when it has none left (the message then fails 5).
using KeyFieldSource = bool (*)(void* argument, std::uint8_t field[KEY_FIELD_SIZE]);
void set_key_field_source(KeyFieldSource source, void* argument);

}  // namespace core::netcrypt

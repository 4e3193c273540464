// Storing a new signature key (in a key file or a carrier slot) and loading
// one back, with its protection: a key password (files), the carrier's ROM
// identifier (carriers), a master key (either), or none (files).
#pragma once

#include <cstdint>
#include <string>

#include "core/carrier/context_carrier.h"
#include "core/cr_api.h"
#include "core/signkey/key_protection.h"
#include "core/signkey/master_key_record.h"

namespace core {

struct KeyGuard {
  const char* password = nullptr;            // six characters, file keys only
  const std::uint8_t* master_key = nullptr;  // MASTER_KEY_SIZE bytes
};

struct SignatureKeyTarget {
  const std::wstring* path = nullptr;  // a key file, or null for the carrier
  Carrier* carrier = nullptr;
  int slot = 0;
};

// Draws a new key named `id` in parameter set `set`, stores it at `target`
// and gives its public-key record. The carrier's ROM
// identifier goes to `rom_id` (carrier keys). Codes: the generator's; 1 when
// no usable private key came out of 128 draws; the key file's 12 and 47;
// the carrier's 31 and 35 and its identifier's error; 1 for memory.
cr_result signature_key_store(const SignatureKeyTarget& target, const KeyGuard& guard, const char* id, int set,
                            std::uint8_t rom_id[8], std::uint8_t record[PUBLIC_KEY_RECORD_SIZE]);

struct LoadedKey {
  std::uint8_t private_key[PRIVATE_KEY_SIZE] = {};
  std::uint8_t id_field[KEY_ID_FIELD_SIZE] = {};
  int set = 2;
};

// A key file: 12 and 46 of reading it, 9 for a wrong letter or check, 32
// without a password or master key.
cr_result signature_key_load_file(const std::wstring& path, const KeyGuard& guard, LoadedKey* key);

// A carrier slot: key_slot_load's codes.
cr_result signature_key_load_carrier(Carrier& carrier, int slot, const KeyGuard& guard, LoadedKey* key,
                                   std::uint8_t rom_id[8]);

// The 64-byte in-memory form (private key, identifier field), taken as it stands.
void signature_key_from_image(const std::uint8_t image[STORED_KEY_SIZE], int set, LoadedKey* key);

// The identifier text of an identifier field (at most 32 characters).
void key_id_from_field(const std::uint8_t field[KEY_ID_FIELD_SIZE], char out[KEY_ID_FIELD_SIZE + 1]);

}  // namespace core

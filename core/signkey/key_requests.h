// Generating and loading a signature key for the key exports, once their
// outer checks have passed: the protection is opened (a new key password,
// a master key from its record under the context's main key), the key is
// stored or read, and secrets are wiped before the answer.
#pragma once

#include <cstdint>
#include <string>

#include "core/carrier/context_carrier.h"
#include "core/cr_api.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/pubkey/key_objects.h"
#include "core/signkey/key_password.h"
#include "core/signkey/signature_keys.h"

namespace core {

// What a key request takes from its library context.
struct KeyContext {
  gost_cipher_ctx* cipher = nullptr;  // keyed with the main key
  Carrier* carrier = nullptr;
  int param_set = 2;
};

struct GenerateRequest {
  const char* id = nullptr;
  const std::uint8_t* master_record = nullptr;  // master-key forms
  bool make_password = false;                   // a file key under a new key password
  const std::wstring* path = nullptr;           // a key file, or null for the carrier
  int slot = 0;
};

struct GeneratedKey {
  char password[KEY_PASSWORD_LENGTH + 1] = {};
  std::uint8_t record[PUBLIC_KEY_RECORD_SIZE] = {};
  std::uint8_t rom_id[8] = {};
};

// CR_ERR_MASTER_KEY for a master-key record that does not open, the
// password generator's codes, then signature_key_store's.
cr_result generate_signature_key(const KeyContext& context, const GenerateRequest& request, GeneratedKey* out);

struct LoadRequest {
  const std::uint8_t* image = nullptr;          // a 64-byte key image, taken as it stands
  const std::uint8_t* master_record = nullptr;  // master-key forms
  const char* password = nullptr;               // a file key's key password
  const std::wstring* path = nullptr;           // a key file, or null for the carrier
  int slot = 0;
};

// CR_ERR_MASTER_KEY for a master-key record that does not open, the
// file's or carrier's codes, and CR_ERR_NO_MEMORY for a key of 0 modulo q,
// which has no public key. The carrier's ROM identifier goes to rom_id.
cr_result load_signature_key(const KeyContext& context, const LoadRequest& request, LoadedKey* out,
                           std::uint8_t rom_id[8]);

}  // namespace core

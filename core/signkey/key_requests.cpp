/*
 * Prepares the protection for a signature key and passes it on to the code that stores or loads
 * the key. Both functions keep the opened secrets in a local Secrets object and let a KeyGuard
 * point into it, so the secrets must outlive the guard's use. A step that fails ends the work
 * before the key is stored or loaded.
 */
#include "core/signkey/key_requests.h"

#include <cstring>

#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"
#include "core/signkey/master_key_record.h"
#include "platform/secure_wipe.h"

namespace core {
namespace {

// Secrets of one request, wiped together.
struct Secrets {
  char password[KEY_PASSWORD_LENGTH + 1] = {};
  std::uint8_t master_key[MASTER_KEY_SIZE] = {};

  // Being a destructor, this covers the early error returns as well as the normal end.
  ~Secrets() { platform::secure_wipe_object(*this); }
};

cr_result open_master_key(const KeyContext& context, const std::uint8_t* record, Secrets& secrets,
                          KeyGuard& guard) {
  // The guard keeps a pointer and is set before the record is opened, so it may be used only when
  // the result is CR_OK.
  guard.master_key = secrets.master_key;
  return master_key_record_open(context.cipher, record, secrets.master_key);
}

}  // namespace

cr_result generate_signature_key(const KeyContext& context, const GenerateRequest& request, GeneratedKey* out) {
  Secrets secrets;
  KeyGuard guard;
  cr_result result = CR_OK;
  // A master-key record takes precedence over make_password; with neither, the guard stays as
  // constructed.
  if (request.master_record != nullptr) {
    result = open_master_key(context, request.master_record, secrets, guard);
  } else if (request.make_password) {
    result = key_password_generate(secrets.password);
    guard.password = secrets.password;
  }
  if (result != CR_OK) return result;
  SignatureKeyTarget target;
  target.path = request.path;
  target.carrier = context.carrier;
  target.slot = request.slot;
  result = signature_key_store(target, guard, request.id, context.param_set, out->rom_id, out->record);
  // The password is handed out only after the key is stored, so a failed store does not give the
  // caller a password for a key that does not exist.
  if (result == CR_OK && request.make_password) std::memcpy(out->password, secrets.password, sizeof out->password);
  return result;
}

cr_result load_signature_key(const KeyContext& context, const LoadRequest& request, LoadedKey* out,
                           std::uint8_t rom_id[8]) {
  cr_result result = CR_OK;
  if (request.image != nullptr) {
    // An image needs no guard and reports no result here, so the private key check at the end is
    // what can still refuse it.
    signature_key_from_image(request.image, context.param_set, out);
  } else {
    Secrets secrets;
    KeyGuard guard;
    if (request.master_record != nullptr) {
      result = open_master_key(context, request.master_record, secrets, guard);
    } else if (request.path != nullptr) {
      // Copies six characters without a terminator; the buffer began as zeros, so the seventh byte
      // already ends the string.
      std::memcpy(secrets.password, request.password, KEY_PASSWORD_LENGTH);
      guard.password = secrets.password;
    }
    if (result == CR_OK && request.path != nullptr) {
      result = signature_key_load_file(*request.path, guard, out);
    } else if (result == CR_OK) {
      result = signature_key_load_carrier(*context.carrier, request.slot, guard, out, rom_id);
    }
  }
  // A key of 0 modulo q would sign with a zero scalar: refused as
  // cr_gen_pubkey refuses it.
  if (result == CR_OK) result = private_key_check(out->private_key, out->set);
  return result;
}

}  // namespace core

// Signature keys through the exports, first half: generating key pairs
// (into a key file with a new key password, under a master key, or into a
// carrier slot), the master key and its record, and the reserve key.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/api/call_frame.h"
#include "core/api/carrier_arguments.h"
#include "core/api/context.h"
#include "core/api/key_context.h"
#include "core/api/key_handles.h"
#include "core/api/library_state.h"
#include "core/api/wide_path.h"
#include "core/cr_api.h"
#include "core/generator/generator.h"
#include "core/result_codes.h"
#include "core/signkey/key_password.h"
#include "core/signkey/key_slots.h"
#include "core/signkey/master_key_record.h"
#include "core/signkey/signature_keys.h"
#include "platform/secure_wipe.h"

namespace {

// Generates signature key pairs and handles the master key and the carrier's reserve key. The six
// generating exports pack their arguments into a GenerateCall, and generate() checks it, takes the
// context with just the devices needed, makes the key, registers its public half and hands out the
// password or ROM identifier. A null key_path sends the key to a carrier slot, otherwise it goes
// to a file. Outputs are filled only after the steps before them succeeded, and local copies of
// secrets are wiped before returning.
struct GenerateCall {
  cr_handle context = 0;
  const char* id = nullptr;
  bool master_form = false;
  char* password = nullptr;  // password forms
  int* password_size = nullptr;
  const void* record = nullptr;  // master-key forms
  int record_length = 0;
  const char* key_path = nullptr;
  int slot = 0;
  cr_handle* pubkey = nullptr;
  void* rom_id = nullptr;
  int* rom_length = nullptr;
};

// The fields both generation forms share.
GenerateCall generate_call(cr_handle context, const char* id, const char* key_path, int slot, cr_handle* pubkey,
                           void* rom_id, int* rom_length) {
  GenerateCall call;
  call.context = context;
  call.id = id;
  call.key_path = key_path;
  call.slot = slot;
  call.pubkey = pubkey;
  call.rom_id = rom_id;
  call.rom_length = rom_length;
  return call;
}

// Tests what can be tested without a context, and tells through make_password whether a new key
// password is to be handed out. It writes to the caller's outputs, zeroing the public-key handle
// and possibly setting the required password size.
cr_result check_generate_arguments(const GenerateCall& call, std::wstring& path, bool* make_password) {
  *make_password = false;
  if (call.pubkey == nullptr || call.id == nullptr) return CR_ERR_PARAM;
  *call.pubkey = 0;
  // An empty identifier is a length error, while a missing one is a parameter error.
  if (call.id[0] == '\0') return CR_ERR_LENGTH;
  // The slot is tested even when the key goes to a file, so file callers must pass a valid one
  // too; the short forms pass 0.
  if (call.slot < 0 || call.slot >= KEY_SLOT_COUNT) return CR_ERR_PARAM;
  if (call.key_path != nullptr) {
    cr_result result = core::wide_path_from_ansi(call.key_path, path);
    if (result != CR_OK) return result;
  }
  // The master form does not look at the password fields, and neither does a password form without
  // a key file. In both cases make_password stays false and nothing is written to them.
  if (call.master_form) {
    if (call.record == nullptr) return CR_ERR_PARAM;
    if (call.record_length != MASTER_KEY_RECORD_SIZE) return CR_ERR_LENGTH;
  } else if (call.key_path != nullptr) {
    // Password and size pointer go together: a buffer without a size is refused, and so is a size
    // without a buffer. With both null the call passes and no password is made.
    if (call.password != nullptr) {
      if (call.password_size == nullptr) return CR_ERR_PARAM;
      // The buffer must hold the password and its terminating zero. A size equal to
      // KEY_PASSWORD_LENGTH is therefore one too small, and the caller gets the size to try again
      // with.
      if (*call.password_size <= KEY_PASSWORD_LENGTH) {
        *call.password_size = KEY_PASSWORD_LENGTH + 1;
        return CR_ERR_BUFFER;
      }
      *make_password = true;
    } else if (call.password_size != nullptr) {
      return CR_ERR_PARAM;
    }
  }
  // Only a key on a carrier has a ROM identifier to return, so for a file the ROM arguments are
  // not examined.
  if (call.key_path == nullptr) return core::check_rom_buffer(call.rom_id, call.rom_length);
  return CR_OK;
}

cr_result generate(const GenerateCall& call) {
  core::CallFrame frame;
  std::wstring path;
  bool make_password = false;
  // The ok() test matters because the argument is evaluated before check_result is entered:
  // without it, a frame that had already failed would still have the caller's outputs written.
  if (frame.ok()) frame.check_result(check_generate_arguments(call, path, &make_password));
  core::ContextNeeds needs;
  // The needs follow from the form of the call: the carrier only without a key file, the main key
  // only under a master key, the generator in both forms.
  needs.carrier = call.key_path == nullptr;
  needs.generator = true;
  needs.main_key = call.master_form;
  if (!frame.take_context(call.context, needs).ok()) return frame.result();

  cr_context& context = frame.context();
  core::ContextCarrier carrier = core::carrier_of(context);
  core::GenerateRequest request;
  request.id = call.id;
  if (call.master_form) request.master_record = static_cast<const std::uint8_t*>(call.record);
  request.make_password = make_password;
  request.path = call.key_path != nullptr ? &path : nullptr;
  request.slot = call.slot;
  core::GeneratedKey made;
  cr_result result = core::generate_signature_key(core::key_context_of(context, carrier), request, &made);
  // The public key is stamped with the context's parameter set. From here on, each step runs only
  // if the one before succeeded.
  if (result == CR_OK) result = core::pubkey_register(made.record, call.id, context.param_set, call.pubkey);
  if (result == CR_OK && make_password) {
    // Copies the terminating zero as well, which the size test made room for; the size reported
    // afterwards leaves that zero out.
    std::memcpy(call.password, made.password, KEY_PASSWORD_LENGTH + 1);
    *call.password_size = KEY_PASSWORD_LENGTH;
  }
  if (result == CR_OK && call.key_path == nullptr) core::give_rom_id(made.rom_id, call.rom_id, call.rom_length);
  // The struct holds the new password in clear. There is no return between its creation and this
  // line, so it is wiped after failures too.
  platform::secure_wipe_object(made);
  return result;
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_gen_elgkey_ext(cr_handle context, const char* id, char* password, int* password_size,
                                      const char* key_path, int reserved, int slot, cr_handle* pubkey,
                                      void* rom_id, int* rom_length) {
  // Tested before a frame exists, so a nonzero value gets this answer whatever the state of the
  // library or the other arguments.
  if (reserved != 0) return CR_ERR_NOT_AVAILABLE;
  GenerateCall call = generate_call(context, id, key_path, slot, pubkey, rom_id, rom_length);
  call.password = password;
  call.password_size = password_size;
  return generate(call);
}

CR_EXPORT cr_result cr_gen_elgkey(cr_handle context, char* password, int* password_size, const char* key_path,
                                  int reserved, cr_handle* pubkey, const char* id, void* rom_id, int* rom_length) {
  return cr_gen_elgkey_ext(context, id, password, password_size, key_path, reserved, 0, pubkey, rom_id,
                           rom_length);
}

CR_EXPORT cr_result cr_gen_keypair(cr_handle context, char* password, int* password_size, const char* key_path,
                                   cr_handle* pubkey, const char* id) {
  // This form has no ROM arguments and so offers no carrier. Before start-up the test is skipped,
  // which leaves the answer to the frame in generate().
  if (core::library_initialised() && key_path == nullptr) return CR_ERR_PARAM;
  return cr_gen_elgkey_ext(context, id, password, password_size, key_path, 0, 0, pubkey, nullptr, nullptr);
}

CR_EXPORT cr_result cr_gen_elgkey_mk_ext(cr_handle context, const char* id, const void* mk_record, int mk_length,
                                         const char* key_path, int reserved, int slot, cr_handle* pubkey,
                                         void* rom_id, int* rom_length) {
  if (reserved != 0) return CR_ERR_NOT_AVAILABLE;
  GenerateCall call = generate_call(context, id, key_path, slot, pubkey, rom_id, rom_length);
  call.master_form = true;
  call.record = mk_record;
  call.record_length = mk_length;
  return generate(call);
}

CR_EXPORT cr_result cr_gen_elgkey_mk(cr_handle context, const void* mk_record, int mk_length, const char* key_path,
                                     int reserved, cr_handle* pubkey, const char* id, void* rom_id,
                                     int* rom_length) {
  return cr_gen_elgkey_mk_ext(context, id, mk_record, mk_length, key_path, reserved, 0, pubkey, rom_id,
                              rom_length);
}

CR_EXPORT cr_result cr_gen_keypair_mk(cr_handle context, const void* mk_record, int mk_length,
                                      const char* key_path, cr_handle* pubkey, const char* id) {
  // As in cr_gen_keypair, a key file is required, but the refusal is given only once the library
  // is initialised.
  if (core::library_initialised() && key_path == nullptr) return CR_ERR_PARAM;
  return cr_gen_elgkey_mk_ext(context, id, mk_record, mk_length, key_path, 0, 0, pubkey, nullptr, nullptr);
}

CR_EXPORT cr_result cr_gen_masterkey(cr_handle context, void* master_key, int* size) {
  core::CallFrame frame;
  if (!frame.ok()) return frame.result();
  if (master_key == nullptr || size == nullptr) return CR_ERR_PARAM;
  // A buffer that is too small is answered with the size needed, before the context and the
  // generator are taken.
  if (*size < MASTER_KEY_SIZE) {
    *size = MASTER_KEY_SIZE;
    return CR_ERR_BUFFER;
  }
  core::ContextNeeds needs;
  needs.generator = true;
  cr_result result = frame.take_context(context, needs).result();
  if (result != CR_OK) return result;
  // Fills the caller's buffer directly. If that fails, the buffer is wiped so that no partly
  // filled key is left behind, and the size stays as it was.
  result = generator_fill(static_cast<std::uint8_t*>(master_key), MASTER_KEY_SIZE);
  if (result == CR_OK) *size = MASTER_KEY_SIZE;
  else platform::secure_wipe(master_key, MASTER_KEY_SIZE);
  return result;
}

CR_EXPORT cr_result cr_install_masterkey(cr_handle context, const void* master_key, int length, void* mk_record,
                                         int* size) {
  core::CallFrame frame;
  if (!frame.ok()) return frame.result();
  if (master_key == nullptr || length != MASTER_KEY_SIZE || mk_record == nullptr || size == nullptr)
    return CR_ERR_PARAM;
  if (*size < MASTER_KEY_RECORD_SIZE) {
    *size = MASTER_KEY_RECORD_SIZE;
    return CR_ERR_BUFFER;
  }
  core::ContextNeeds needs;
  needs.generator = true;
  // The main key is needed because the record is built with the context's cipher.
  needs.main_key = true;
  cr_result result = frame.take_context(context, needs).result();
  if (result != CR_OK) return result;
  // The record is built in a local buffer and copied out in one step, so the caller's memory is
  // not used as working space. The size is updated only on success.
  std::uint8_t record[MASTER_KEY_RECORD_SIZE] = {};
  result = core::master_key_record_build(&frame.context().cipher, static_cast<const std::uint8_t*>(master_key),
                                         record);
  if (result == CR_OK) *size = MASTER_KEY_RECORD_SIZE;
  // A failed build hands out a zeroed record.
  std::memcpy(mk_record, record, sizeof record);
  platform::secure_wipe(record, sizeof record);
  return result;
}

CR_EXPORT cr_result cr_change_elgkey(cr_handle context, void* rom_id, int* rom_length) {
  core::CallFrame frame;
  if (!frame.ok()) return frame.result();
  // The ROM buffer is tested first, so a bad one is refused before the reserve key is activated
  // and the carrier changed.
  cr_result result = core::check_rom_buffer(rom_id, rom_length);
  if (result != CR_OK) return result;
  core::ContextNeeds needs;
  needs.carrier = true;
  result = frame.take_context(context, needs).result();
  if (result != CR_OK) return result;
  core::ContextCarrier carrier = core::carrier_of(frame.context());
  std::uint8_t rom[8] = {};
  result = core::key_slot_activate_reserve(carrier, rom);
  // The ROM identifier is handed out only when the switch succeeded; otherwise the caller's buffer
  // is left alone.
  if (result == CR_OK) core::give_rom_id(rom, rom_id, rom_length);
  return result;
}

}  // extern "C"

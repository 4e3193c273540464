// Signature keys through the exports, second half: loading a private key
// (from a key file with its password or master key, from a carrier slot, or
// from a 64-byte image), its identifier, its public key, one-time key
// pairs, and closing a key.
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
#include "core/pubkey/key_objects.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"
#include "core/signature/digest_signing.h"
#include "core/signkey/key_password.h"
#include "core/signkey/key_slots.h"
#include "core/signkey/master_key_record.h"
#include "core/signkey/signature_keys.h"
#include "platform/secure_wipe.h"

namespace {

// Loads private signature keys and answers questions about them. The loading exports fill a
// LoadCall through password_call or master_call and set_outputs, then load() checks it, takes the
// context, reads the key and registers it as an object of that context. The source is a file, a
// carrier slot or an image in memory, chosen by key_path and the image flag. Calls on a loaded key
// take the context through the key, so their leading handle is ignored. Local copies of private
// keys are wiped before returning.
constexpr int record_flag_image = -1;

// One loading request in a common shape. The defaults matter: a helper sets only the fields of its
// form, and the rest must read as not given.
struct LoadCall {
  cr_handle context = 0;
  const char* password = nullptr;  // password forms
  int password_length = 0;
  bool master_form = false;
  const void* record = nullptr;  // master-key forms
  int record_length = 0;
  const char* key_path = nullptr;
  bool image = false;  // key_path is a 64-byte key image
  void* rom_id = nullptr;
  int* rom_length = nullptr;
  char* id = nullptr;
  int* id_size = nullptr;
  int slot = 0;
  cr_handle* key = nullptr;
};

// Zeroes the key handle, and may set the required identifier size, so it must run only on a frame
// that is still good.
cr_result check_load_arguments(const LoadCall& call, std::wstring& path) {
  if (call.key == nullptr || call.id == nullptr || call.id_size == nullptr) return CR_ERR_PARAM;
  *call.key = 0;
  // The caller must have room for the longest identifier plus its zero, however short the real one
  // is, because its length is not known before the key is read.
  if (*call.id_size <= KEY_ID_FIELD_SIZE) {
    *call.id_size = KEY_ID_FIELD_SIZE + 1;
    return CR_ERR_BUFFER;
  }
  if (call.slot < 0 || call.slot >= KEY_SLOT_COUNT) return CR_ERR_PARAM;
  // An image ends the checks here: password, master record and ROM arguments are neither tested
  // nor used. The slot was still tested above.
  if (call.image) return call.key_path != nullptr ? CR_OK : CR_ERR_PARAM;
  if (call.master_form) {
    if (call.record == nullptr) return CR_ERR_PARAM;
    if (call.record_length != MASTER_KEY_RECORD_SIZE) return CR_ERR_LENGTH;
  } else {
    // A password counts as given only with both a pointer and a nonzero length. So a pointer with
    // length 0 and no key file is a carrier load, while the same pointer with a key file is
    // refused below.
    bool password_given = call.password != nullptr && call.password_length != 0;
    // A file key needs its password; a carrier key takes none.
    if (password_given != (call.key_path != nullptr)) return CR_ERR_PARAM;
    if (password_given) {
      // The length is settled first because key_password_check gets only the pointer and has no
      // length to stop at.
      if (call.password_length != KEY_PASSWORD_LENGTH) return CR_ERR_PARAM;
      if (!key_password_check(call.password)) return CR_ERR_KEY_PASSWORD;
    }
  }
  // For a file the ROM arguments are ignored; only a carrier load goes on to test them.
  if (call.key_path != nullptr) return core::wide_path_from_ansi(call.key_path, path);
  return core::check_rom_buffer(call.rom_id, call.rom_length);
}

cr_result load(const LoadCall& call) {
  core::CallFrame frame;
  std::wstring path;
  // The argument is evaluated before check_result is entered, so the ok() test is what keeps a
  // failed frame from writing to the caller's outputs.
  if (frame.ok()) frame.check_result(check_load_arguments(call, path));
  core::ContextNeeds needs;
  // An image needs neither device: it is read from memory, even when the export called was a
  // master-key form.
  needs.carrier = !call.image && call.key_path == nullptr;
  needs.main_key = !call.image && call.master_form;
  if (!frame.take_context(call.context, needs).ok()) return frame.result();

  cr_context& context = frame.context();
  core::ContextCarrier carrier = core::carrier_of(context);
  core::LoadRequest request;
  if (call.image) {
    // Here key_path is not text but the address of the key bytes. No length comes with it, so the
    // caller must supply the whole 64-byte image.
    request.image = reinterpret_cast<const std::uint8_t*>(call.key_path);
  } else {
    if (call.master_form) request.master_record = static_cast<const std::uint8_t*>(call.record);
    request.password = call.password;
    request.path = call.key_path != nullptr ? &path : nullptr;
    request.slot = call.slot;
  }
  core::LoadedKey loaded;
  std::uint8_t rom[8] = {};
  char id[KEY_ID_FIELD_SIZE + 1] = {};
  cr_result result = core::load_signature_key(core::key_context_of(context, carrier), request, &loaded, rom);
  if (result == CR_OK) {
    // The identifier comes from the key itself as a fixed field and is turned into a terminated
    // string, which both the new object and the caller receive.
    core::key_id_from_field(loaded.id_field, id);
    // The parameter set is the one loaded with the key, not the one the context is set to.
    result = core::elgkey_register(&context, loaded.private_key, id, loaded.set, call.key);
  }
  if (result == CR_OK) {
    // For the identifier "AB" the length is 2: three bytes are copied, with the zero, and 2 is
    // reported. The copy fits because id and the caller's buffer both hold at least
    // KEY_ID_FIELD_SIZE + 1 bytes.
    int length = static_cast<int>(std::strlen(id));
    std::memcpy(call.id, id, static_cast<std::size_t>(length) + 1);
    *call.id_size = length;
    if (!call.image && call.key_path == nullptr) core::give_rom_id(rom, call.rom_id, call.rom_length);
  }
  // Reached after success and failure alike, since nothing returns between loading and this point;
  // the struct holds the private key.
  platform::secure_wipe_object(loaded);
  platform::secure_wipe(id, sizeof id);
  return result;
}

LoadCall password_call(cr_handle context, const char* password, int password_length, const char* key_path) {
  LoadCall call;
  call.context = context;
  call.password = password;
  call.password_length = password_length;
  call.key_path = key_path;
  return call;
}

LoadCall master_call(cr_handle context, const void* record, int record_length, const char* key_path) {
  LoadCall call;
  call.context = context;
  call.master_form = true;
  call.record = record;
  call.record_length = record_length;
  call.key_path = key_path;
  return call;
}

// Sets the fields both forms share. The image flag is not among them; the two exports that offer
// images set it themselves.
void set_outputs(LoadCall& call, void* rom_id, int* rom_length, char* id, int* id_size, int slot, cr_handle* key) {
  call.rom_id = rom_id;
  call.rom_length = rom_length;
  call.id = id;
  call.id_size = id_size;
  call.slot = slot;
  call.key = key;
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_load_elgkey(cr_handle context, const char* password, int password_length,
                                   const char* key_path, int reserved, void* rom_id, int* rom_length, char* id,
                                   int* id_size, cr_handle* key) {
  if (reserved != 0) return CR_ERR_NOT_AVAILABLE;
  LoadCall call = password_call(context, password, password_length, key_path);
  set_outputs(call, rom_id, rom_length, id, id_size, 0, key);
  return load(call);
}

CR_EXPORT cr_result cr_load_elgkey_ext(cr_handle context, const char* password, int password_length,
                                       const char* key_path, int record_flag, void* rom_id, int* rom_length,
                                       char* id, int* id_size, int slot, cr_handle* key) {
  LoadCall call = password_call(context, password, password_length, key_path);
  // Only -1 selects the image. Other values are accepted and mean an ordinary load, unlike the
  // reserved argument of cr_load_elgkey, which must be 0.
  call.image = record_flag == record_flag_image;
  set_outputs(call, rom_id, rom_length, id, id_size, slot, key);
  return load(call);
}

CR_EXPORT cr_result cr_read_skey(cr_handle context, const char* password, int password_length,
                                 const char* key_path, char* id, int* id_size, cr_handle* key) {
  // Without ROM arguments this form loads from files only. Before start-up the test is passed
  // over, so the frame in load() gives the answer.
  if (core::library_initialised() && key_path == nullptr) return CR_ERR_PARAM;
  LoadCall call = password_call(context, password, password_length, key_path);
  set_outputs(call, nullptr, nullptr, id, id_size, 0, key);
  return load(call);
}

CR_EXPORT cr_result cr_load_elgkey_mk(cr_handle context, const void* mk_record, int mk_length,
                                      const char* key_path, int reserved, void* rom_id, int* rom_length, char* id,
                                      int* id_size, cr_handle* key) {
  if (reserved != 0) return CR_ERR_NOT_AVAILABLE;
  LoadCall call = master_call(context, mk_record, mk_length, key_path);
  set_outputs(call, rom_id, rom_length, id, id_size, 0, key);
  return load(call);
}

CR_EXPORT cr_result cr_load_elgkey_mk_ext(cr_handle context, const void* mk_record, int mk_length,
                                          const char* key_path, int record_flag, void* rom_id, int* rom_length,
                                          char* id, int* id_size, int slot, cr_handle* key) {
  LoadCall call = master_call(context, mk_record, mk_length, key_path);
  call.image = record_flag == record_flag_image;
  set_outputs(call, rom_id, rom_length, id, id_size, slot, key);
  return load(call);
}

CR_EXPORT cr_result cr_read_skey_mk(cr_handle context, const void* mk_record, int mk_length,
                                    const char* key_path, char* id, int* id_size, cr_handle* key) {
  if (core::library_initialised() && key_path == nullptr) return CR_ERR_PARAM;
  LoadCall call = master_call(context, mk_record, mk_length, key_path);
  set_outputs(call, nullptr, nullptr, id, id_size, 0, key);
  return load(call);
}

CR_EXPORT cr_result cr_elgkey_close(cr_handle, cr_handle key) {
  core::CallFrame frame;
  // The context is taken through the key before the handle goes, so a key cannot be closed while
  // another call holds that context.
  return frame.find(key, CR_HANDLE_ELGKEY).take().unregister().result();
}

CR_EXPORT cr_result cr_elgkey_getid(cr_handle, cr_handle key, char* buffer, int* size) {
  core::CallFrame frame;
  if (!frame.find(key, CR_HANDLE_ELGKEY).take().check(buffer != nullptr && size != nullptr).ok()) return frame.result();
  return core::give_key_id(frame.object<cr_elgkey>().id, buffer, size);
}

CR_EXPORT cr_result cr_gen_pubkey(cr_handle, cr_handle key, cr_handle* pubkey) {
  core::CallFrame frame;
  // The output is tested and zeroed before the key is looked up, so a bad key handle still leaves
  // 0 in pubkey.
  if (!frame.check(pubkey != nullptr).ok()) return frame.result();
  *pubkey = 0;
  if (!frame.find(key, CR_HANDLE_ELGKEY).take().ok()) return frame.result();
  // A reference into the registered key, not a copy, so there is nothing to wipe here; it is used
  // only while the frame holds the context.
  const auto& private_key = frame.object<cr_elgkey>();
  return core::pubkey_from_private(private_key.key, private_key.param_set, private_key.id, pubkey);
}

CR_EXPORT cr_result cr_gen_onetime_keypair(cr_handle context, cr_handle* key, cr_handle* pubkey, const char* id) {
  core::CallFrame frame;
  if (!frame.ok()) return frame.result();
  // Both handles are zeroed only after all three pointers have passed, so a refused call writes
  // nothing.
  if (key == nullptr || pubkey == nullptr || id == nullptr) return CR_ERR_PARAM;
  *key = 0;
  *pubkey = 0;
  core::ContextNeeds needs;
  needs.generator = true;
  cr_result result = frame.take_context(context, needs).result();
  if (result != CR_OK) return result;
  cr_context& ctx = frame.context();
  std::uint8_t private_key[PRIVATE_KEY_SIZE];
  // The private key is a fresh scalar for the context's parameter set, and the public key is
  // derived from it under the same set.
  result = core::draw_scalar(ctx.param_set, private_key);
  if (result == CR_OK) result = core::pubkey_from_private(private_key, ctx.param_set, id, pubkey);
  if (result == CR_OK) {
    result = core::elgkey_register(&ctx, private_key, id, ctx.param_set, key);
    if (result != CR_OK) {
      // The pair is handed out whole or not at all, so the public key registered a moment ago is
      // closed again. The nested call works while this frame holds the context because public keys
      // take no busy flag, and its result is dropped to keep the original error.
      cr_pkey_close(*pubkey);
      *pubkey = 0;
    }
  }
  // Wipes the scalar on failure too; the earlier returns all come before it was drawn.
  platform::secure_wipe(private_key, sizeof private_key);
  return result;
}

}  // extern "C"

// The main key through the exports: generating a new one (to an image or
// to the carrier), copying a record to the carrier and reading the
// carrier's key back as fresh records.
#include <cstdint>
#include <cstring>

#include "core/api/call_frame.h"
#include "core/api/carrier_arguments.h"
#include "core/api/context.h"
#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/mainkey/main_key.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace {

using core::carrier_of;
using core::check_rom_buffer;
using core::give_rom_id;

// Writes a main-key record and the context's S-box copy to its carrier.
cr_result write_to_carrier(cr_context& context, const std::uint8_t* record, void* rom_id, int* rom_length) {
  // Without an S-box copy in the context there is nothing to store beside the key, so the call
  // stops before touching the carrier.
  if (context.sbox_copy.size == 0) return CR_ERR_NOT_INIT;
  // Checked before the write, so unsuitable identifier arguments are reported while the carrier is
  // still unchanged.
  cr_result result = check_rom_buffer(rom_id, rom_length);
  if (result != CR_OK) return result;
  core::ContextCarrier carrier = carrier_of(context);
  std::uint8_t id[8] = {};
  result = core::main_key_write_carrier(carrier, record, core::MAIN_KEY_RECORD_SIZE, context.sbox_copy.record,
                                        context.sbox_copy.size, id);
  // The identifier reaches the caller only after a successful write.
  if (result == CR_OK) give_rom_id(id, rom_id, rom_length);
  return result;
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_gen_gk(cr_handle context, const char* password, void* image, int* size, void* rom_id,
                              int* rom_length) {
  core::CallFrame frame;
  if (!frame.ok()) return frame.result();
  if (password == nullptr) return CR_ERR_PARAM;
  core::ContextNeeds needs;
  // The image pointer chooses the destination: null sends the record to the carrier, and only then
  // is a carrier required. With an image, the rom arguments are not used.
  needs.carrier = image == nullptr;
  needs.generator = true;
  needs.main_key = true;
  cr_result result = frame.take_context(context, needs).result();
  if (result != CR_OK) return result;
  cr_context& ctx = frame.context();

  if (image != nullptr) {
    // The size is needed only together with an image, so a null size is accepted when writing to
    // the carrier.
    if (size == nullptr) return CR_ERR_PARAM;
    // Tested before a key is generated. A short buffer gets the needed size in *size and no key is
    // made, so the caller can repeat the call with a larger one.
    if (*size < core::MAIN_KEY_RECORD_SIZE) {
      *size = core::MAIN_KEY_RECORD_SIZE;
      return CR_ERR_BUFFER;
    }
  }
  std::uint8_t record[core::MAIN_KEY_RECORD_SIZE];
  result = core::main_key_generate(ctx.cipher, password, record);
  // Generation and delivery share one result, so a failure of either still reaches the wipe below.
  if (result == CR_OK) {
    if (image != nullptr) {
      // The size was checked above, so the whole record fits. *size then becomes the number of
      // bytes written, even if the buffer was larger.
      std::memcpy(image, record, sizeof record);
      *size = core::MAIN_KEY_RECORD_SIZE;
    } else {
      result = write_to_carrier(ctx, record, rom_id, rom_length);
    }
  }
  // The local copy holds key material, so it is wiped on success and failure alike. An early
  // return added between generation and this line would skip the wipe.
  platform::secure_wipe(record, sizeof record);
  return result;
}

CR_EXPORT cr_result cr_gk_copy_tm(cr_handle context, const void* record, int length, void* rom_id,
                                  int* rom_length) {
  core::CallFrame frame;
  if (!frame.ok()) return frame.result();
  if (record == nullptr) return CR_ERR_PARAM;
  core::ContextNeeds needs;
  needs.carrier = true;
  cr_result result = frame.take_context(context, needs).result();
  if (result != CR_OK) return result;
  // The length must match exactly, unlike the minimum asked of output buffers. It is tested after
  // the context is taken, so a context error is reported first.
  if (length != core::MAIN_KEY_RECORD_SIZE) return CR_ERR_PARAM;
  return write_to_carrier(frame.context(), static_cast<const std::uint8_t*>(record), rom_id, rom_length);
}

CR_EXPORT cr_result cr_gk_read_tm(cr_handle context, void* key, int* key_size, void* sbox, int* sbox_size,
                                  void* rom_id, int* rom_length) {
  core::CallFrame frame;
  if (!frame.ok()) return frame.result();
  // All four pointers are required even when the caller only wants to learn the sizes.
  if (key == nullptr || key_size == nullptr || sbox == nullptr || sbox_size == nullptr) return CR_ERR_PARAM;
  core::ContextNeeds needs;
  needs.carrier = true;
  cr_result result = frame.take_context(context, needs).result();
  if (result != CR_OK) return result;
  // If either buffer is too small, both sizes are set to what is needed and the carrier is not
  // read. Passing 0 in both sizes with non-null buffers therefore works as a size query.
  if (*key_size < core::MAIN_KEY_RECORD_SIZE || *sbox_size < core::SBOX_RECORD_SIZE) {
    *key_size = core::MAIN_KEY_RECORD_SIZE;
    *sbox_size = core::SBOX_RECORD_SIZE;
    return CR_ERR_BUFFER;
  }
  // Comes before the carrier is read, so a bad identifier buffer cannot leave the call half
  // delivered.
  result = check_rom_buffer(rom_id, rom_length);
  if (result != CR_OK) return result;

  core::ContextCarrier carrier = carrier_of(frame.context());
  std::uint8_t key_record[core::MAIN_KEY_RECORD_SIZE];
  std::uint8_t sbox_record[core::SBOX_RECORD_SIZE];
  std::uint8_t id[8] = {};
  // Reads into local records, so a failed read leaves the caller's buffers and sizes as they were.
  result = core::main_key_read_carrier(carrier, key_record, sbox_record, id);
  if (result == CR_OK) {
    std::memcpy(key, key_record, sizeof key_record);
    std::memcpy(sbox, sbox_record, sizeof sbox_record);
    *key_size = core::MAIN_KEY_RECORD_SIZE;
    *sbox_size = core::SBOX_RECORD_SIZE;
    give_rom_id(id, rom_id, rom_length);
  }
  // Both records are wiped whether or not the read succeeded, because a failed read may have
  // filled part of them.
  platform::secure_wipe(key_record, sizeof key_record);
  platform::secure_wipe(sbox_record, sizeof sbox_record);
  return result;
}

}  // extern "C"

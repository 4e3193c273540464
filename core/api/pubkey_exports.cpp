// Public keys through handles: a record put in, its identifier and record
// read out, and closing. Public keys take no context's busy flag.
#include <cstdint>

#include "core/api/call_frame.h"
#include "core/api/key_handles.h"
#include "core/cr_api.h"
#include "core/pubkey/key_objects.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"

extern "C" {

// Registers public keys from raw records and reads them back by handle. A record must first pass
// pubkey_record_read, which also yields the parameter set stored with the key. The calls find the
// key in a CallFrame but never take a context, so they can run while another frame holds one.
CR_EXPORT cr_result cr_pkey_put(const void* record, const char* id, cr_handle* key) {
  core::CallFrame frame;
  if (!frame.check(record != nullptr && id != nullptr && key != nullptr).ok()) return frame.result();
  *key = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(record);
  int set = 0;
  cr_result result = core::pubkey_record_read(bytes, core::letterless_record_set(), &set);
  if (result != CR_OK) return result;
  return core::pubkey_register(bytes, id, set, key);
}

CR_EXPORT cr_result cr_pkey_getid(cr_handle key, char* buffer, int* size) {
  core::CallFrame frame;
  if (!frame.find(key, CR_HANDLE_PUBKEY).check(buffer != nullptr && size != nullptr).ok()) return frame.result();
  return core::give_key_id(frame.object<cr_pubkey>().id, buffer, size);
}

CR_EXPORT cr_result cr_pkey_getinfo(cr_handle key, char* id, int* id_size, void* record, int* record_size) {
  core::CallFrame frame;
  frame.find(key, CR_HANDLE_PUBKEY);
  // Identifier and record are both optional, but a buffer given without its size pointer is
  // refused. A size pointer without a buffer passes.
  if (!frame.check((id == nullptr || id_size != nullptr) && (record == nullptr || record_size != nullptr)).ok())
    return frame.result();
  return core::give_pubkey_info(frame.object<cr_pubkey>(), id, id_size, record, record_size);
}

CR_EXPORT cr_result cr_pkey_close(cr_handle key) {
  core::CallFrame frame;
  return frame.find(key, CR_HANDLE_PUBKEY).unregister().result();
}

}  // extern "C"

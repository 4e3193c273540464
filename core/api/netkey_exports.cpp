// Network keys through the exports: the key centre's table and the
// subscribers' packages, installing and moving installed files between
// main keys, and the network key objects (from installed files and buffers,
// and pairwise from two keys).
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "core/api/call_frame.h"
#include "core/api/carrier_arguments.h"
#include "core/api/context.h"
#include "core/api/wide_path.h"
#include "core/cr_api.h"
#include "core/netkey/netkey_format.h"
#include "core/netkey/netkey_install.h"
#include "core/netkey/netkey_object.h"
#include "core/netkey/netkey_package.h"
#include "core/netkey/netkey_pairwise.h"
#include "core/netkey/netkey_table.h"
#include "core/pubkey/key_objects.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"

namespace {

namespace netkey = core::netkey;

// Every path given and converted.
bool wide_paths(std::initializer_list<std::pair<const char*, std::wstring*>> paths) {
  // Stops at the first missing or unconvertible path, leaving the later strings empty. Callers
  // must therefore not use the strings after a false result.
  for (const auto& path : paths)
    if (path.first == nullptr || core::wide_path_from_ansi(path.first, *path.second) != CR_OK) return false;
  return true;
}

// A name that fits a table's name field with its zero.
bool fits_name_field(const char* name) { return name != nullptr && std::strlen(name) < netkey::NAME_FIELD_MAX; }

// Every export here that works in a context needs its main key; the flag adds the generator for
// those that make new key material.
core::ContextNeeds main_key_needed(bool generator) {
  core::ContextNeeds needs;
  needs.generator = generator;
  needs.main_key = true;
  return needs;
}

// A new network key object of the frame's context, filled by `fill` and
// registered into *out.
template <typename Fill>
cr_result make_netkey(core::CallFrame& frame, int compress, cr_handle* out, Fill fill) {
  // Allocation must not throw, because an exception would leave through a C interface.
  cr_netkey* made = new (std::nothrow) cr_netkey;
  if (made == nullptr) return CR_ERR_NO_MEMORY;
  const cr_result result = fill(made);
  if (result != CR_OK) {
    // The object has no handle yet, so this helper has to give it up itself. *out is not written
    // here and keeps the 0 its callers stored.
    made->let_go();
    return result;
  }
  // The context and the compress flag are set before registration, because afterwards the object
  // can be reached through its handle.
  made->context = &frame.context();
  // Any nonzero value, such as 2 or -1, counts as true.
  made->compress = compress != 0;
  return core::register_object(made, CR_HANDLE_NETKEY, out);
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_gen_netkey_table(cr_handle context, int network, int count, const char* table_path,
                                        const char* table_key_path) {
  core::CallFrame frame;
  std::wstring table, table_key;
  // The key path is used twice: converted, to reach the file, and in its narrow form as a name for
  // the table's field. That is why its length is limited here and the table path's is not.
  frame.check(wide_paths({{table_path, &table}, {table_key_path, &table_key}}) && fits_name_field(table_key_path));
  if (!frame.take_context(context, main_key_needed(true)).ok()) return frame.result();
  // The count goes on unchecked by this export; the table code receives it as the caller gave it.
  return netkey::table_generate(&frame.context().cipher, static_cast<std::uint32_t>(network), count, table, table_key,
                                table_key_path);
}

CR_EXPORT cr_result cr_extend_netkey_table(cr_handle context, const char* table_path, const char* name,
                                           int new_count, int* old_count) {
  core::CallFrame frame;
  std::wstring table, name_path;
  // A new count of 0 is accepted only with old_count present, as the call would otherwise have
  // nothing to deliver. A new count of 50 with a null old_count passes.
  frame.check(wide_paths({{table_path, &table}, {name, &name_path}}) && fits_name_field(name) &&
              (new_count != 0 || old_count != nullptr));
  // Extending asks for no generator, unlike generating a table.
  if (!frame.take_context(context, main_key_needed(false)).ok()) return frame.result();
  return netkey::table_extend(table, name, new_count, old_count);
}

CR_EXPORT cr_result cr_gen_enckey(cr_handle context, int network, int subscriber, const void* table,
                                  int table_length, const void* table_key, int table_key_length,
                                  const char* prefix) {
  core::CallFrame frame;
  netkey::PackageRequest request;
  // Converted once, so the file names and the request carry the same network number.
  const std::uint32_t number = static_cast<std::uint32_t>(network);
  // The order matters: the prefix is tested for null before the names are built from it. The
  // temporary names live until the end of the whole statement, long enough for wide_paths to read
  // them. It writes the converted paths straight into the request.
  frame.check(table != nullptr && table_key != nullptr && prefix != nullptr && table_length >= 0 &&
              wide_paths({{netkey::package_key_name(prefix, number, subscriber).c_str(), &request.key_path},
                          {netkey::package_pair_name(prefix, number, subscriber).c_str(), &request.pair_path}}));
  if (!frame.take_context(context, main_key_needed(true)).ok()) return frame.result();
  // The request borrows the caller's table and key buffers without copying them, so it is only
  // good during this call.
  request.network = number;
  request.subscriber = subscriber;
  request.table = static_cast<const std::uint8_t*>(table);
  request.table_length = table_length;
  request.table_key = static_cast<const std::uint8_t*>(table_key);
  request.table_key_length = table_key_length;
  return netkey::package_cut(&frame.context().cipher, request);
}

CR_EXPORT cr_result cr_install_netkey(cr_handle context, const char* key_path, const char* pair_path,
                                      const char* installed_path) {
  core::CallFrame frame;
  std::wstring key, pair, installed;
  // All three paths must be given; the two package files are read and the installed file is the
  // result.
  frame.check(wide_paths({{key_path, &key}, {pair_path, &pair}, {installed_path, &installed}}));
  if (!frame.take_context(context, main_key_needed(false)).ok()) return frame.result();
  return netkey::package_install(&frame.context().cipher, key, pair, installed);
}

CR_EXPORT cr_result cr_change_netkey(cr_handle context, const char* installed_path, const char* output_path,
                                     const char* gk_path, const char* uz_path, const char* password) {
  core::CallFrame frame;
  std::wstring input, output, gk, uz;
  // The installed file, the output and the password are required.
  frame.check(wide_paths({{installed_path, &input}, {output_path, &output}}) && password != nullptr);
  // These two paths may be null, but one that is given must convert. A null is thus kept apart
  // from a bad path, which fails the check.
  frame.check((gk_path == nullptr || wide_paths({{gk_path, &gk}})) &&
              (uz_path == nullptr || wide_paths({{uz_path, &uz}})));
  core::ContextNeeds needs = main_key_needed(false);
  // Without a gk file the earlier main key has to come from the carrier, so only then is a carrier
  // required.
  needs.carrier = gk_path == nullptr;
  if (!frame.take_context(context, needs).ok()) return frame.result();
  core::ContextCarrier carrier = core::carrier_of(frame.context());
  // Describes the main key the file is under now, while the context's cipher is the one it is
  // moved to. The source holds only pointers to the local strings, the password and the carrier,
  // all of which last until the call below returns.
  core::MainKeySource earlier;
  earlier.gk_path = gk_path != nullptr ? gk.c_str() : nullptr;
  earlier.uz_path = uz_path != nullptr ? uz.c_str() : nullptr;
  earlier.password = password;
  // Agrees with needs.carrier above: the source names either a gk file or the carrier, never both.
  // The two conditions must be changed together.
  earlier.carrier = gk_path == nullptr ? &carrier : nullptr;
  return netkey::installed_rewrap(&frame.context().cipher, earlier, input, output);
}

CR_EXPORT cr_result cr_netfile_load(cr_handle context, const char* path, int compress, cr_handle* netkey) {
  core::CallFrame frame;
  std::wstring wide;
  // Tested on its own and first, because the next statement writes through the pointer. From then
  // on a failure leaves 0 in the caller's handle.
  if (!frame.check(netkey != nullptr).ok()) return frame.result();
  *netkey = 0;
  frame.check(wide_paths({{path, &wide}}));
  // Also reports a path that failed the check just before; the frame is asked only once for both.
  if (!frame.take_context(context, main_key_needed(false)).ok()) return frame.result();
  // The lambda captures by reference, which is fine because make_netkey calls it before returning.
  return make_netkey(frame, compress, netkey, [&](cr_netkey* made) {
    return netkey::installed_file_load(&frame.context().cipher, wide, made);
  });
}

CR_EXPORT cr_result cr_netbuf_load(cr_handle context, const void* buffer, int length, int compress,
                                   cr_handle* netkey) {
  core::CallFrame frame;
  if (!frame.check(netkey != nullptr).ok()) return frame.result();
  *netkey = 0;
  // An empty buffer passes this check and is left to the loader; a negative length is stopped
  // here, before the cast to size_t could make it huge.
  frame.check(buffer != nullptr && length >= 0);
  if (!frame.take_context(context, main_key_needed(false)).ok()) return frame.result();
  return make_netkey(frame, compress, netkey, [&](cr_netkey* made) {
    return netkey::installed_load(&frame.context().cipher, static_cast<const std::uint8_t*>(buffer),
                                  static_cast<std::size_t>(length), made);
  });
}

CR_EXPORT cr_result cr_load_pcrypt_key(cr_handle, cr_handle key, cr_handle pubkey, int compress, cr_handle* netkey) {
  core::CallFrame frame;
  if (!frame.check(netkey != nullptr).ok()) return frame.result();
  *netkey = 0;
  // The order of the two find calls fixes the object indexes used below: the public key is 0 and
  // the private key is 1.
  if (!frame.find(pubkey, CR_HANDLE_PUBKEY).find(key, CR_HANDLE_ELGKEY).take(main_key_needed(true)).ok())
    return frame.result();
  const cr_pubkey& correspondent = frame.object<cr_pubkey>(0);
  const cr_elgkey& own = frame.object<cr_elgkey>(1);
  // The point is the record's X followed by its Y, 32 bytes each: X fills bytes 0 to 31 and Y
  // bytes 32 to 63.
  std::uint8_t point[64];
  std::memcpy(point, correspondent.record + PKREC_X, 32);
  std::memcpy(point + 32, correspondent.record + PKREC_Y, 32);
  return make_netkey(frame, compress, netkey, [&](cr_netkey* made) {
    // The private key's own parameter set is used for the derivation; the public key's set is not
    // consulted here.
    return netkey::pairwise_make(&frame.context().cipher, own.key, own.param_set.load(), point, made);
  });
}

CR_EXPORT cr_result cr_netkey_close(cr_handle netkey) {
  core::CallFrame frame;
  // The tag given to find limits this call to network keys, so a handle of another kind is not
  // closed through it.
  return frame.find(netkey, CR_HANDLE_NETKEY).unregister().result();
}

}  // extern "C"

/*
 * Builds a network key object from an installed file and destroys it. Loading tests the header and
 * the exact size, then opens the entries under the main key to prove them, while the object keeps
 * them enciphered as they came. Its fields are set only after these checks, so a refused file
 * leaves the object unchanged.
 */
#include "core/netkey/netkey_object.h"

#include <cstring>

#include "core/netkey/netkey_files.h"
#include "core/netkey/netkey_keys.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

void cr_netkey::release() {
  if (!entries.empty()) {
    platform::secure_wipe(entries.data(), entries.size());
    std::memset(entries.data(), 0xFF, entries.size());
  }
  platform::secure_wipe(private_key, sizeof private_key);
  platform::secure_wipe(point, sizeof point);
  platform::secure_wipe(ukm, sizeof ukm);
  network = subscriber = count = uses = 0;
  marker = 0;
  // The object frees itself, so it must come from new and not be touched after this call.
  delete this;
}

namespace core::netkey {
namespace {

bool entry_opens(gost_cipher_ctx* engine, const std::uint8_t* entry) {
  for (int attempt = 0; attempt < TRIES; ++attempt)
    if (unwrap_under_main(engine, entry)) return true;
  return false;
}

}  // namespace

cr_result installed_load(gost_cipher_ctx* engine, const std::uint8_t* data, std::size_t size, cr_netkey* key) {
  PackageHead head;
  if (!package_head_read(data, size, &head)) return CR_ERR_NETKEY;
  if (head.count < 1 || head.count > COUNT_MAX) return CR_ERR_USER_NUMBER;
  // The match is exact: a count of 3 needs 4 x 36 = 144 bytes after the header.
  if (size - head.size != entries_size(head.count)) return CR_ERR_NETKEY;
  if (head.subscriber == 0 || (head.subscriber != 1 && head.count != 1)) return CR_ERR_LOAD_KEY;
  const std::uint8_t* entries = data + head.size;
  bool opened = true;
  // Stops at the first entry that fails all its attempts.
  for (std::uint32_t i = 0; i <= head.count && opened; ++i) opened = entry_opens(engine, entries + i * ENTRY_SIZE);
  clear_work_slots(engine);
  if (!opened) return CR_ERR_LOAD_KEY;
  key->network = head.network;
  key->subscriber = head.subscriber;
  key->count = head.count;
  key->entries.assign(entries, entries + entries_size(head.count));
  return CR_OK;
}

cr_result installed_file_load(gost_cipher_ctx* engine, const std::wstring& path, cr_netkey* key) {
  Bytes file;
  std::int64_t length = 0;
  switch (file_read_bounded(path, INSTALLED_SIZE_MAX + 1, &file, &length)) {
    case ReadOutcome::ok: break;
    case ReadOutcome::no_length: return CR_ERR_LENGTH;
    default: return CR_ERR_NETKEY_FILE;
  }
  return installed_load(engine, file.data(), file.size(), key);
}

}  // namespace core::netkey

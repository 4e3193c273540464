/*
 * Turns a subscriber's package into an installed file under the engine's main key, and moves an
 * installed file from one main key to another. Each entry is unwrapped into slot 0 of an engine,
 * compared with its stored check value and wrapped again under the new key. The output gathers in
 * memory and goes to FilesOut only after the last entry has succeeded. Both entry points clear the
 * engine's work slots once entries have been worked on, whatever the result.
 */
#include "core/netkey/netkey_install.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/netkey/netkey_files.h"
#include "core/netkey/netkey_format.h"
#include "core/netkey/netkey_keys.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace core::netkey {
namespace {

// Wiped when it goes.
struct Secrets {
  std::uint8_t r[KEY_SIZE] = {};
  // An entry's key in clear, while rewrap_entry carries it from one engine to the other.
  std::uint8_t key[KEY_SIZE] = {};
  // The subscriber key file as read; it contains R too, so it is wiped like the arrays.
  Bytes file;
  ~Secrets() {
    platform::secure_wipe(r, sizeof r);
    platform::secure_wipe(key, sizeof key);
    if (!file.empty()) platform::secure_wipe(file.data(), file.size());
  }
};

// A length that cannot be found counts as a failure to read, not as a failure to open.
cr_result read_code(ReadOutcome outcome) {
  switch (outcome) {
    case ReadOutcome::ok: return CR_OK;
    case ReadOutcome::not_opened: return CR_ERR_OPEN_FILE;
    default: return CR_ERR_READ_FILE;
  }
}

// R from the subscriber key file, checked against its check value.
cr_result read_transport_key(gost_cipher_ctx* engine, const std::wstring& key_path, Secrets* secrets) {
  std::int64_t length = 0;
  cr_result result = read_code(file_read_bounded(key_path, KEY_FILE_SIZE, &secrets->file, &length));
  if (result != CR_OK) return result;
  if (secrets->file.size() < KEY_FILE_SIZE) return CR_ERR_READ_FILE;
  if (secrets->file[0] != SUBSCRIBER_KEY_FILE_MARK) return CR_ERR_NETKEY;
  // Byte 0 is the mark, bytes 2 to 5 are the check value and bytes 6 to 37 are R; byte 1 is not
  // looked at.
  std::memcpy(secrets->r, secrets->file.data() + 6, KEY_SIZE);
  for (int attempt = 0; attempt < TRIES; ++attempt) {
    std::uint8_t check[CHECK_SIZE];
    std::uint8_t again[CHECK_SIZE];
    slot1_load(engine, secrets->r);
    zero_check_under_slot1(engine, check);
    zero_check_under_slot1(engine, again);
    // Two unequal results mean the computation slipped, so R is loaded again and both are made
    // afresh. Two equal results that differ from the file's value are final.
    if (std::memcmp(check, again, CHECK_SIZE) != 0) continue;
    return std::memcmp(check, secrets->file.data() + 2, CHECK_SIZE) == 0 ? CR_OK : CR_ERR_NETKEY;
  }
  return CIPHER_NOT_STEADY;
}

// One entry from under R to under the main key.
cr_result install_entry(gost_cipher_ctx* engine, const Secrets& secrets, const std::uint8_t* entry, Bytes* out) {
  std::uint8_t installed[ENTRY_SIZE];
  for (int attempt = 0; attempt < TRIES; ++attempt) {
    // A failed wrapping may leave another key in slot 0, so each attempt starts again from R and
    // the package's entry.
    slot1_load(engine, secrets.r);
    if (!unwrap_under_slot1(engine, entry)) return CR_ERR_NETKEY;
    if (!wrap_under_main(engine, installed)) continue;
    out->insert(out->end(), installed, installed + ENTRY_SIZE);
    return CR_OK;
  }
  return CIPHER_NOT_STEADY;
}

cr_result install(gost_cipher_ctx* engine, const std::wstring& key_path, const std::wstring& pair_path,
                  const std::wstring& installed_path) {
  Secrets secrets;
  cr_result result = read_transport_key(engine, key_path, &secrets);
  if (result != CR_OK) return result;

  Bytes pairs;
  std::int64_t length = 0;
  // This first read takes just enough for either header form and learns the file's length, so the
  // size the header calls for can be tested before the entries are read.
  result = read_code(file_read_bounded(pair_path, PACKAGE_LONG_HEADER, &pairs, &length));
  if (result != CR_OK) return result;
  PackageHead head;
  if (!package_head_read(pairs.data(), pairs.size(), &head) || head.count == 0) return CR_ERR_NETKEY;
  // With a short header and a count of 3 this is 6 + 4 x 36 = 150 bytes; a longer file is accepted
  // and the rest of it ignored.
  const std::uint64_t needed = head.size + entries_size(head.count);
  if (static_cast<std::uint64_t>(length) < needed) return CR_ERR_WRITE_FILE;
  result = read_code(file_read_bounded(pair_path, needed, &pairs, &length));
  // The file may have changed between the two reads, so the size is tested again before entries
  // are addressed in the buffer.
  if (result != CR_OK || pairs.size() != needed) return CR_ERR_WRITE_FILE;

  Bytes installed(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(head.size));
  // Runs up to the count itself, because the network's entry 0 comes on top of it.
  for (std::uint64_t i = 0; i <= head.count; ++i) {
    result = install_entry(engine, secrets, pairs.data() + head.size + i * ENTRY_SIZE, &installed);
    if (result != CR_OK) return result;
  }
  FilesOut out;
  switch (out.add(installed_path, installed)) {
    case FilesOut::Added::ok: break;
    case FilesOut::Added::not_created: return CR_ERR_NETKEY;
    default: return CR_ERR_WRITE_FILE;
  }
  return out.commit() ? CR_OK : CR_ERR_WRITE_FILE;
}

// An engine of its own for the earlier main key, wiped when it goes.
struct EarlierEngine {
  gost_cipher_ctx engine{};
  ~EarlierEngine() { gost_cipher_wipe(&engine); }
};

// One entry from under the earlier key to under the current one.
cr_result rewrap_entry(gost_cipher_ctx* engine, gost_cipher_ctx* earlier, const std::uint8_t* entry, Bytes* out,
                       Secrets* secrets) {
  std::uint8_t rewrapped[ENTRY_SIZE];
  for (int attempt = 0; attempt < TRIES; ++attempt) {
    if (!unwrap_under_main(earlier, entry)) return CR_ERR_NETKEY;
    // The key has to cross between the two engines in clear; the caller's Secrets holds it and
    // wipes it when rewrap returns.
    gost_cipher_work_key_get(earlier, secrets->key);
    slot0_load(engine, secrets->key);
    if (!wrap_under_main(engine, rewrapped)) continue;
    out->insert(out->end(), rewrapped, rewrapped + ENTRY_SIZE);
    return CR_OK;
  }
  return CIPHER_NOT_STEADY;
}

cr_result rewrap(gost_cipher_ctx* engine, gost_cipher_ctx* earlier, const std::wstring& input,
                 const std::wstring& output) {
  Bytes file;
  std::int64_t length = 0;
  // Asks for one byte more than the longest valid file, so that an oversized one shows by its size
  // instead of being cut to a length that fits.
  const ReadOutcome outcome = file_read_bounded(input, INSTALLED_SIZE_MAX + 1, &file, &length);
  if (outcome == ReadOutcome::not_opened) return CR_ERR_OPEN_FILE;
  if (outcome != ReadOutcome::ok || file.size() < PACKAGE_SHORT_HEADER) return CR_ERR_READ_FILE;
  if (file.size() > INSTALLED_SIZE_MAX) return CR_ERR_NETKEY;
  Secrets secrets;
  Bytes rewrapped(file.begin(), file.begin() + PACKAGE_SHORT_HEADER);
  std::size_t at = PACKAGE_SHORT_HEADER;
  // The file's length, not the count in its header, decides how many entries are moved. A file of
  // 78 bytes is 6 + 2 x 36, two entries; with 100 bytes the loop also stops at 78, and the 22 left
  // over make it a read failure.
  for (; at + ENTRY_SIZE <= file.size(); at += ENTRY_SIZE) {
    const cr_result result = rewrap_entry(engine, earlier, file.data() + at, &rewrapped, &secrets);
    if (result != CR_OK) return result;
  }
  if (at != file.size()) return CR_ERR_READ_FILE;
  FilesOut out;
  switch (out.add(output, rewrapped)) {
    case FilesOut::Added::ok: break;
    case FilesOut::Added::not_created: return CR_ERR_OPEN_FILE;
    default: return CR_ERR_WRITE_FILE;
  }
  return out.commit() ? CR_OK : CR_ERR_WRITE_FILE;
}

}  // namespace

cr_result package_install(gost_cipher_ctx* engine, const std::wstring& key_path, const std::wstring& pair_path,
                          const std::wstring& installed_path) {
  const cr_result result = install(engine, key_path, pair_path, installed_path);
  clear_work_slots(engine);
  return result;
}

cr_result installed_rewrap(gost_cipher_ctx* engine, const MainKeySource& earlier, const std::wstring& input,
                           const std::wstring& output) {
  // The pointer owns the second engine, so the earlier main key is wiped on each return below.
  std::unique_ptr<EarlierEngine> old(new (std::nothrow) EarlierEngine);
  if (!old) return CR_ERR_NO_MEMORY;
  SboxCopy sbox;
  bool loaded = false;
  cr_result result = main_key_load(&old->engine, earlier, &sbox, &loaded);
  // Done before the result is looked at, so that a failed load leaves no copy of the S-box either.
  platform::secure_wipe_object(sbox);
  if (result != CR_OK) return result;
  if (!loaded) return CR_ERR_PARAM;
  result = rewrap(engine, &old->engine, input, output);
  clear_work_slots(engine);
  return result;
}

}  // namespace core::netkey

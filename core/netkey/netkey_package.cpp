/*
 * Cuts one subscriber's package out of the network key table: a key file with a newly drawn
 * transport key R, and a file of keys enciphered under R. The request is held against the table's
 * header, the table key is opened and R is drawn; then each needed value is deciphered in the
 * engine and wrapped under R. A Cutting object carries the secrets and both outputs through these
 * steps. Files are handed over only when both contents are complete in memory.
 */
#include "core/netkey/netkey_package.h"

#include <cstdio>
#include <cstring>

#include "core/generator/generator.h"
#include "core/netkey/netkey_files.h"
#include "core/netkey/netkey_format.h"
#include "core/netkey/netkey_keys.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace core::netkey {
namespace {

std::string package_name(const char* prefix, std::uint32_t network, int subscriber, const char* extension) {
  char name[40];
  // The precisions are minimum widths: network 7 and subscriber 12 give kl070012, and larger
  // numbers take more digits. With a four-character extension the longest result is 27 characters,
  // which fits the buffer.
  std::snprintf(name, sizeof name, "kl%2.2u%4.4d%s", static_cast<unsigned>(network), subscriber, extension);
  return std::string(prefix) + name;
}

// What cutting a package works with; wiped when it goes.
struct Cutting {
  // The table key as its file stores it, enciphered under the main key.
  std::uint8_t w[KEY_SIZE] = {};
  std::uint8_t r[KEY_SIZE] = {};
  // The table value, or the XOR of two, whose key append_key adds next.
  std::uint8_t value[KEY_SIZE] = {};
  Bytes key_file;
  Bytes pairs;
  ~Cutting() {
    platform::secure_wipe(w, sizeof w);
    platform::secure_wipe(r, sizeof r);
    platform::secure_wipe(value, sizeof value);
    if (!key_file.empty()) platform::secure_wipe(key_file.data(), key_file.size());
  }
};

// The table key from its file: 40 for a file not starting with 1 or a
// check value not the key's, 44 when it does not come out steady.
cr_result open_table_key(gost_cipher_ctx* engine, const std::uint8_t file[KEY_FILE_SIZE], Cutting* cut) {
  if (file[0] != TABLE_KEY_FILE_MARK) return CR_ERR_LOAD_KEY;
  std::memcpy(cut->w, file + 6, KEY_SIZE);
  for (int attempt = 0; attempt < TRIES; ++attempt) {
    std::uint8_t check[CHECK_SIZE];
    std::uint8_t again[CHECK_SIZE];
    table_key_load(engine, cut->w, check);
    table_key_load(engine, cut->w, again);
    // Each call deciphers the table key anew, so a slip in the deciphering or in the check value
    // shows as a difference and is tried again.
    if (std::memcmp(check, again, CHECK_SIZE) != 0) continue;
    return std::memcmp(check, file + 2, CHECK_SIZE) == 0 ? CR_OK : CR_ERR_LOAD_KEY;
  }
  return KEY_NOT_STEADY;
}

// Appends the key of cut->value (deciphered under the table key),
// enciphered under R with its check value.
cr_result append_key(gost_cipher_ctx* engine, Cutting* cut) {
  std::uint8_t entry[ENTRY_SIZE];
  for (int attempt = 0; attempt < TRIES; ++attempt) {
    std::uint8_t check[CHECK_SIZE];
    // Slot 1 serves twice: it holds the table key while the value is deciphered into slot 0, then
    // R for the wrapping. The order is therefore fixed, and each new attempt must bring the table
    // key back first.
    table_key_load(engine, cut->w, check);
    slot0_unwrap_slot1(engine, cut->value);
    slot1_load(engine, cut->r);
    if (!wrap_under_slot1(engine, entry)) continue;
    cut->pairs.insert(cut->pairs.end(), entry, entry + ENTRY_SIZE);
    return CR_OK;
  }
  return KEY_NOT_STEADY;
}

// The package's entries after its header.
cr_result cut_entries(gost_cipher_ctx* engine, const std::uint8_t* entries, std::uint64_t available,
                      std::uint32_t count, std::uint32_t subscriber, Cutting* cut) {
  // Whether an entry lies wholly inside the table: index 3 needs 4 x 36 = 144 bytes.
  auto within = [&](std::uint64_t index) { return (index + 1) * ENTRY_SIZE <= available; };
  if (!entry_sum_right(entries)) return CR_ERR_LOAD_KEY;
  std::memcpy(cut->value, entries, KEY_SIZE);
  cr_result result = append_key(engine, cut);
  if (result != CR_OK) return result;
  if (!within(subscriber)) return CR_ERR_PARAM;
  const std::uint8_t* own = entries + static_cast<std::size_t>(subscriber) * ENTRY_SIZE;
  if (!entry_sum_right(own)) return CR_ERR_LOAD_KEY;
  // Matches the count that cut has put in the package header, so the two must change together.
  const std::uint32_t last = subscriber == 1 ? count : 1;
  for (std::uint32_t t = 1; t <= last; ++t) {
    if (!within(t)) return CR_ERR_BUFFER;
    const std::uint8_t* pair = entries + static_cast<std::size_t>(t) * ENTRY_SIZE;
    if (!entry_sum_right(pair)) return CR_ERR_LOAD_KEY;
    // For subscriber 1 with a count of 3 the values are v1, v2 ^ v1 and v3 ^ v1; for subscriber 3
    // there is just v1 ^ v3, the same value, so both ends get the same key. When t is the
    // subscriber the XOR would be all zeros, so the value is taken as it stands.
    for (int i = 0; i < KEY_SIZE; ++i)
      cut->value[i] = static_cast<std::uint8_t>(t != subscriber ? pair[i] ^ own[i] : pair[i]);
    result = append_key(engine, cut);
    if (result != CR_OK) return result;
  }
  return CR_OK;
}

cr_result cut(gost_cipher_ctx* engine, const PackageRequest& request, Cutting* cut) {
  TableHead head;
  const std::size_t table_length = static_cast<std::size_t>(request.table_length);
  const cr_result head_result = table_head_read(request.table, table_length, &head);
  // Comes before the header's own result, so a table of another network is reported as such even
  // when its name field is bad.
  if (head.numbers_read && head.network != request.network) return CR_ERR_LOAD_KEY;
  if (head_result != CR_OK) return head_result;
  if (head.size + ENTRY_SIZE > table_length) return CR_ERR_BUFFER;
  // The test for below 1 comes first, as a negative number would turn into a large one in the
  // cast.
  if (request.subscriber < 1 || static_cast<std::uint32_t>(request.subscriber) > head.count) return CR_ERR_LOAD_KEY;
  if (request.table_key_length != KEY_FILE_SIZE) return CR_ERR_PARAM;
  cr_result result = open_table_key(engine, request.table_key, cut);
  if (result != CR_OK) return result;

  if (generator_fill(cut->r, KEY_SIZE) != CR_OK) return CR_ERR_NO_RANDOM;
  std::uint8_t check[CHECK_SIZE];
  slot1_load(engine, cut->r);
  zero_check_under_slot1(engine, check);
  // The mark, a 1, four check bytes and the 32 of R make the 38 bytes that read_transport_key
  // expects.
  cut->key_file.assign({SUBSCRIBER_KEY_FILE_MARK, 1});
  cut->key_file.insert(cut->key_file.end(), check, check + CHECK_SIZE);
  cut->key_file.insert(cut->key_file.end(), cut->r, cut->r + KEY_SIZE);

  const std::uint32_t subscriber = static_cast<std::uint32_t>(request.subscriber);
  package_head_write(request.network, subscriber, subscriber == 1 ? head.count : 1, &cut->pairs);
  result = cut_entries(engine, request.table + head.size, table_length - head.size, head.count, subscriber, cut);
  if (result != CR_OK) return result;

  FilesOut out;
  switch (out.add(request.key_path, cut->key_file)) {
    case FilesOut::Added::ok: break;
    case FilesOut::Added::not_created: return CR_ERR_OPEN_FILE;
    default: return CR_ERR_WRITE_FILE;
  }
  // One commit covers both files, so a failure to add the second leaves the first uncommitted.
  if (out.add(request.pair_path, cut->pairs) != FilesOut::Added::ok || !out.commit()) return CR_ERR_WRITE_FILE;
  return CR_OK;
}

}  // namespace

std::string package_key_name(const char* prefix, std::uint32_t network, int subscriber) {
  return package_name(prefix, network, subscriber, ".key");
}

std::string package_pair_name(const char* prefix, std::uint32_t network, int subscriber) {
  return package_name(prefix, network, subscriber, ".nkl");
}

cr_result package_cut(gost_cipher_ctx* engine, const PackageRequest& request) {
  Cutting cutting;
  const cr_result result = cut(engine, request, &cutting);
  // Runs on success and failure alike, since cut may return with the table key or R still in slot
  // 1.
  clear_work_slots(engine);
  return result;
}

}  // namespace core::netkey

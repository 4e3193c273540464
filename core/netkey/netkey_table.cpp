/*
 * Creates a network key table with its table-key file, and extends an existing table with new
 * subscribers. Both paths build the complete output in memory, using append_drawn_entries for new
 * keys, and hand it to FilesOut only when nothing else can fail. Extension checks the old head,
 * the exact file length and every old sum before it copies the old entries unchanged behind a new
 * head. Buffers holding keys are wiped on each return path by WipedBytes.
 */
#include "core/netkey/netkey_table.h"

#include <cstring>

#include "base/byte_writer.h"
#include "core/generator/generator.h"
#include "core/netkey/netkey_files.h"
#include "core/netkey/netkey_format.h"
#include "core/netkey/netkey_keys.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace core::netkey {
namespace {

// Appends `count` entries of drawn values with their sums: 25 when the
// generator cannot draw.
cr_result append_drawn_entries(std::uint64_t count, Bytes* table) {
  // The table grows once, before the loop, so entry pointers stay valid while values and sums are
  // filled in.
  const std::size_t start = table->size();
  table->resize(start + static_cast<std::size_t>(count) * ENTRY_SIZE);
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint8_t* entry = table->data() + start + static_cast<std::size_t>(i) * ENTRY_SIZE;
    if (generator_fill(entry, KEY_SIZE) != CR_OK) return CR_ERR_NO_RANDOM;
    ByteWriter(entry + KEY_SIZE, CHECK_SIZE).put_u32_le(entry_sum(entry));
  }
  return CR_OK;
}

// The table-key file for W: 44 when its check value does not come out
// the same twice in TRIES attempts.
cr_result table_key_file(gost_cipher_ctx* engine, const std::uint8_t w[KEY_SIZE], Bytes* file) {
  std::uint8_t check[CHECK_SIZE] = {};
  std::uint8_t again[CHECK_SIZE] = {};
  bool steady = false;
  // Two loads of the same W must give equal check values. A mismatch costs one attempt, and the
  // first match ends the loop.
  for (int attempt = 0; attempt < TRIES && !steady; ++attempt) {
    table_key_load(engine, w, check);
    table_key_load(engine, w, again);
    steady = std::memcmp(check, again, CHECK_SIZE) == 0;
  }
  clear_work_slots(engine);
  if (!steady) return KEY_NOT_STEADY;
  // Two mark bytes, 4 check bytes and 32 bytes of W make the 38 bytes of the file.
  file->assign({TABLE_KEY_FILE_MARK, 1});
  file->insert(file->end(), check, check + CHECK_SIZE);
  file->insert(file->end(), w, w + KEY_SIZE);
  return CR_OK;
}

// Wipes a table's bytes when it goes.
struct WipedBytes {
  Bytes bytes;
  ~WipedBytes() {
    if (!bytes.empty()) platform::secure_wipe(bytes.data(), bytes.size());
  }
};

}  // namespace

cr_result table_generate(gost_cipher_ctx* engine, std::uint32_t network, int count, const std::wstring& table_path,
                         const std::wstring& key_path, const char* name) {
  // The range is checked while count is still signed, so a negative number cannot turn into a huge
  // unsigned one.
  if (count < 1 || count > COUNT_MAX) return CR_ERR_USER_NUMBER;
  std::uint8_t w[KEY_SIZE];
  if (generator_fill(w, KEY_SIZE) != CR_OK) return CR_ERR_NO_RANDOM;
  WipedBytes key_file;
  cr_result result = table_key_file(engine, w, &key_file.bytes);
  // W now lives on in key_file if that succeeded. The local copy goes before the result is tested.
  platform::secure_wipe(w, sizeof w);
  if (result != CR_OK) return result;
  WipedBytes table;
  table_head_write(network, static_cast<std::uint32_t>(count), name, &table.bytes);
  // One more than count, because entry 0 belongs to the network and subscribers start at 1.
  result = append_drawn_entries(static_cast<std::uint64_t>(count) + 1, &table.bytes);
  if (result != CR_OK) return result;
  // Both files share one commit, so a table is not left without the key file that belongs to it.
  FilesOut out;
  if (out.add(key_path, key_file.bytes) != FilesOut::Added::ok ||
      out.add(table_path, table.bytes) != FilesOut::Added::ok || !out.commit())
    return CR_ERR_WRITE_FILE;
  return CR_OK;
}

cr_result table_extend(const std::wstring& table_path, const char* name, int new_count, int* old_count) {
  if (new_count < 0 || new_count > COUNT_MAX) return CR_ERR_USER_NUMBER;
  // The longest head is 16 + 1 + 200 bytes; a table that can be extended
  // holds fewer than COUNT_MAX + 1 entries after it.
  constexpr std::uint64_t head_max = TABLE_LONG_HEADER + 1 + NAME_FIELD_MAX;
  WipedBytes table;
  std::int64_t length = 0;
  // Only enough bytes for the longest head are read here, while length is that of the whole file.
  // An oversized or damaged file is thus refused before its entries are loaded.
  switch (file_read_bounded(table_path, head_max, &table.bytes, &length)) {
    case ReadOutcome::ok: break;
    case ReadOutcome::not_opened: return CR_ERR_OPEN_FILE;
    default: return CR_ERR_READ_FILE;
  }
  TableHead head;
  if (table_head_read(table.bytes.data(), table.bytes.size(), &head) != CR_OK) return CR_ERR_READ_FILE;
  // A 13-byte head with count 10 needs 13 + 11 * 36 = 409 bytes; fewer and more are refused with
  // different codes.
  const std::uint64_t needed = head.size + entries_size(head.count);
  if (static_cast<std::uint64_t>(length) < needed) return CR_ERR_READ_FILE;
  if (static_cast<std::uint64_t>(length) > needed) return CR_ERR_BUFFER;
  // Reported before the comparison below, so a caller passing 0 gets the count along with
  // CR_ERR_PARAM.
  if (old_count != nullptr) *old_count = static_cast<int>(head.count);
  if (static_cast<std::uint64_t>(new_count) <= head.count) return CR_ERR_PARAM;

  // The size is tested again because this is a second read, and the file may have changed since
  // the first.
  if (file_read_bounded(table_path, needed, &table.bytes, &length) != ReadOutcome::ok || table.bytes.size() != needed)
    return CR_ERR_READ_FILE;
  const std::uint8_t* entries = table.bytes.data() + head.size;
  for (std::uint64_t i = 0; i <= head.count; ++i)
    if (!entry_sum_right(entries + i * ENTRY_SIZE)) return SUM_WRONG;
  // A separate buffer is needed: entries points into table.bytes, and the new head may differ in
  // length from the old.
  WipedBytes extended;
  table_head_write(head.network, static_cast<std::uint32_t>(new_count), name, &extended.bytes);
  extended.bytes.insert(extended.bytes.end(), entries, entries + entries_size(head.count));
  // Entry 0 is among the old ones, so going from 10 to 12 draws just two, numbers 11 and 12.
  cr_result result = append_drawn_entries(static_cast<std::uint64_t>(new_count) - head.count, &extended.bytes);
  if (result != CR_OK) return result;
  FilesOut out;
  if (out.add(table_path, extended.bytes) != FilesOut::Added::ok || !out.commit()) return CR_ERR_WRITE_FILE;
  return CR_OK;
}

}  // namespace core::netkey

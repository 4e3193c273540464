/*
 * Adds the public keys found by a mask to a base file, or replaces those already there.
 * register_keys_in_base cuts the signature blocks off the base, opens it or starts a new one,
 * passes the matching files to register_key_file and saves the base only if none of them failed.
 * The cut has to come first, because the base is opened and rewritten as plain records, and old
 * signatures would not fit the changed content.
 */
#include "tools/console/registration.h"

#include <cstdio>
#include <cstring>

#include "core/cr_api.h"
#include "operations/files/core_text.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/native_file.h"
#include "tools/console/exit_codes.h"
#include "tools/console/tool.h"

namespace console {
namespace {

constexpr int most_blocks = 1000;
constexpr int signature_room = 1024;
constexpr int id_field = 33;
constexpr int id_room = 100;
constexpr int result_no_signature = 11;
constexpr int result_no_base = 14;

// `none` lets the registration go on: it covers a base without blocks and also a walk that ended
// in an error, which the later opening of the base then meets for itself. Only `failed` stops the
// caller.
enum class CutResult { cut, none, failed };

// Cuts the stacked signature blocks off the base's end: the base's bytes
// change only when the walk met at least one block and no error.
CutResult cut_signatures(Tool& tool, const std::string& base) {
  const std::wstring path = operations::wide_path(base);
  std::int64_t offset = 0;
  // `offset` is the total length of the blocks met so far, counted from the file's end. With two
  // blocks of 200 bytes the calls get 0, 200 and 400; the third reports no signature, the loop
  // ends and 400 bytes are cut.
  for (int i = 1; i <= most_blocks; ++i) {
    unsigned char signature[signature_room];
    // Both lengths go in by address, so they are set to the full room again on every turn.
    int signature_length = signature_room;
    char id[id_field];
    int id_size = id_field;
    int block_length = 0;
    const int result = cr_file_get_sign_structW(tool.context, path.c_str(), static_cast<int>(offset), signature,
                                                &signature_length, id, &id_size, &block_length);
    // On the first turn the same result falls through to the next line, and the file is not even
    // opened for writing.
    if (result == result_no_signature && i > 1) break;
    if (result != 0) return CutResult::none;
    offset += block_length;
  }
  std::FILE* file = platform::open_file(path, "rb+");
  if (file == nullptr) {
    tool.print("Ошибка открытия файла %s\n", base.c_str());
    return CutResult::failed;
  }
  const std::int64_t size = platform::file_length(file);
  // The size is compared first so that the new length cannot be negative.
  const bool cut = size >= offset && platform::file_truncate(file, size - offset);
  // fclose stands first in the condition so that the file is closed even when the truncation
  // failed.
  if (std::fclose(file) != 0 || !cut) {
    tool.print("Ошибка удаления ЭП из файла %s", base.c_str());
    return CutResult::failed;
  }
  return CutResult::cut;
}

// One key file into the open base: 0 when added, replaced or passed over,
// 1 after a failure (told).
int register_key_file(Tool& tool, cr_handle base, int extra_size, const std::string& path) {
  tool.print("%s", path.c_str());
  const std::int64_t size = platform::file_size(operations::wide_path(path));
  // A size out of range passes the file over with 0 and the walk goes on; the failures further
  // down return 1 and prevent the save.
  if (size < 1 || size > key_file_max) {
    tool.print(" - файл слишком большого размера (больше 864 байт), не внесен в справочник");
    return 0;
  }
  if (size < key_file_min) {
    tool.print(" - файл слишком малого размера (меньше 288 байт), не внесен в справочник");
    return 0;
  }
  // The key file is opened as a base of its own whose extra field is what remains after 288 bytes:
  // 0 for a file of 288, 576 for one of 864.
  const int file_extra = static_cast<int>(size) - key_file_min;
  cr_handle key_base = 0;
  if (cr_pkbase_open(operations::core_path(path).c_str(), file_extra, 0, &key_base) != 0) {
    tool.print("- ошибка открытия файла!");
    return 1;
  }
  unsigned char record[key_file_max];
  // The base's extra field may be longer than the file's. A file of 388 bytes fills 100 bytes of a
  // 576-byte field, and the other 476 must be zeros, not stack contents.
  std::memset(record, 0, sizeof record);
  cr_handle key = 0;
  int length = file_extra;
  const int found_first = cr_pkbase_findfirst(key_base, &key, record, &length);
  // The key handle is used after its base is closed, and each path below has to close it.
  cr_pkbase_close(key_base);
  if (found_first != 0 || length != file_extra) {
    if (key != 0) cr_pkey_close(key);
    tool.print("- ошибка чтения файла!");
    return 1;
  }
  char id[id_room] = {};
  int id_size = id_room;
  if (cr_pkey_getid(key, id, &id_size) != 0) {
    cr_pkey_close(key);
    tool.print("- ошибка cr_pkey_getid!");
    return 1;
  }
  unsigned char extra[key_file_max];
  int found_extra = extra_size;
  cr_handle found = 0;
  // Looked up before the add, because afterwards the identifier would be found in either case; the
  // answer only chooses the message.
  const bool replaced = cr_pkbase_find(base, id, extra, &found_extra, &found) == 0 && found != 0;
  if (found != 0) cr_pkey_close(found);
  if (cr_pkbase_add(base, key, record, extra_size) != 0) {
    cr_pkey_close(key);
    tool.print("- ошибка добавления ключа в базу!\n");
    return 1;
  }
  tool.print(replaced ? " - ключ \"%s\" заменен в базе" : " - ключ \"%s\" добавлен в базу",
             operations::id_from_core(id).c_str());
  cr_pkey_close(key);
  tool.print("\n");
  return 0;
}

}  // namespace

int register_keys_in_base(Tool& tool, const std::string& base, const std::string& key_mask, bool certificates) {
  if (base.empty() || key_mask.empty()) {
    tool.print("Ошибка! Не заданы файл открытого ключа или файл БОК");
    tool.exit_with_code(SIGN_EXIT_PARAM_ERROR);
  }
  const int extra_size = certificates ? certificate_extra : 0;
  if (cut_signatures(tool, base) == CutResult::failed) return 1;

  cr_handle handle = 0;
  bool created = false;
  int result = cr_pkbase_open(operations::core_path(base).c_str(), extra_size, 1, &handle);
  if (result == result_no_base) {
    // Opened without a file name, the new base gets its name from the save below. If this fails
    // too, the error goes to the common check.
    result = cr_pkbase_open(nullptr, extra_size, 1, &handle);
    created = result == 0;
  }
  if (result != 0) {
    tool.print("Ошибка номер %d! Не могу открыть файл на запись: \"%s\"", result, base.c_str());
    tool.exit_with_code(SIGN_EXIT_PARAM_ERROR);
  }
  int failed = 0;
  tool.walk_mask(key_mask, [&](const std::string& path) {
    // The callback cannot stop the walk, so after a failure the remaining files are skipped here.
    if (failed == 0) failed = register_key_file(tool, handle, extra_size, path);
  }, certificates ? "### обрабатываются сертификаты ТРЕВС:\n" : "### обрабатываются открытые ключи:\n");
  if (failed != 0) {
    cr_pkbase_close(handle);
    return 1;
  }
  result = cr_pkbase_save(handle, operations::core_path(base).c_str());
  cr_pkbase_close(handle);
  if (result != 0) {
    tool.print("Ошибка записи файла: %s", base.c_str());
    tool.exit_with_code(SIGN_EXIT_PARAM_ERROR);
  }
  tool.print(created ? ">>> База БОК создана успешно!\n\n" : ">>> База БОК изменена успешно!\n\n");
  return 0;
}

int register_certificates(Tool& tool) { return register_keys_in_base(tool, tool.line.file, tool.line.key_mask, true); }

int register_keys(Tool& tool) { return register_keys_in_base(tool, tool.line.file, tool.line.key_mask, false); }

}  // namespace console

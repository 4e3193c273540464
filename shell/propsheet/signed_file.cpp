/*
 * Names the file that holds the signatures and tests whether it holds one. Callers pass the path
 * from SignatureFileName to IsFileSigned, and both must get the same settings, since the mode
 * decides the ending as well as the kind of test.
 */
#include "shell/propsheet/signed_file.h"

#include <cstdio>

#include "operations/files/core_text.h"
#include "platform/file.h"

namespace propsheet {
namespace {

constexpr int result_cannot_create = 12;
constexpr int signature_room = 1024;
constexpr int id_field = 33;

void fetch_version(Libraries& libs) {
  char text[version_text_size] = {};
  int size = version_text_size;
  // A failed call leaves an empty text. The last byte is zeroed as well, so the text ends even if
  // the core fills all 150 bytes.
  if (libs.core.cr_get_version_info(text, &size) != 0) text[0] = '\0';
  text[version_text_size - 1] = '\0';
  libs.version = text;
}

bool newest_block_reads(const binding::CoreTable& core, const std::string& path) {
  int flags = 0;
  cr_handle context = 0;
  core.init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context);
  // A context that comes with a code (29) is a context all the same.
  if (context == 0) return false;
  unsigned char signature[signature_room];
  int signature_size = signature_room;
  char id[id_field] = {};
  int id_size = id_field;
  int block_length = 0;
  // The sizes go in as the room of each buffer. Only the result code is used; the block's contents
  // are dropped.
  const int result = core.cr_file_get_sign_struct(context, operations::core_path(path).c_str(), 0, signature,
                                                   &signature_size, id, &id_size, &block_length);
  core.cr_uninit(context);
  return result == 0;
}

}  // namespace

int SignatureFileName(const CheckSettings& settings, const std::string& file, bool create, std::string& result) {
  result = file;
  // CMS mode wins when both settings are on: "a.doc" gives "a.doc.p7s", not "a.doc.sgn".
  if (settings.cms_mode != 0)
    result += ".p7s";
  else if (settings.extsgn_check != 0)
    result += ".sgn";
  if (!create) return 0;
  std::FILE* created = platform::open_file(operations::wide_path(result), "wb");
  if (created == nullptr) return result_cannot_create;
  return std::fclose(created) == 0 ? 0 : result_cannot_create;
}

int IsFileSigned(Libraries& libs, const CheckSettings& settings, const std::string& signature_file) {
  fetch_version(libs);
  if (settings.cms_mode != 0) {
    std::FILE* file = platform::open_file(operations::wide_path(signature_file), "rb");
    if (file == nullptr) return 0;
    std::fclose(file);
    return 1;
  }
  return newest_block_reads(libs.core, signature_file) ? 1 : 0;
}

}  // namespace propsheet

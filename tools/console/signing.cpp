#include "tools/console/signing.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "common/error_texts.h"
#include "common/operation_log.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "tools/console/core_text.h"
#include "tools/console/exit_codes.h"
#include "tools/console/file_checks.h"
#include "tools/console/pkcs7_signing.h"
#include "tools/console/tool.h"

namespace console {
namespace {

constexpr std::size_t hash_piece = 81024;
constexpr int digest_size = 32;
constexpr int signature_size = 64;
constexpr int id_field = 33;

constexpr int result_bad_argument = 32;
constexpr int result_no_memory = 1;
constexpr int result_cannot_open = 12;
constexpr int result_file_fault = 46;

const std::vector<unsigned char> no_certificate;

}  // namespace

int make_detached_name(const ToolSettings& settings, std::string& result, const std::string& file, bool create,
                       bool for_checking, bool* created) {
  if (created != nullptr) *created = false;
  result = file;
  const int detached = for_checking ? settings.extsgn_check : settings.extsgn;
  const int certificates = for_checking ? settings.use_sertif_check : settings.use_sertif;
  if (detached == 0 && certificates == 0) return 0;
  result += certificates != 0 ? ".p7s" : ".sgn";
  if (!create || platform::path_exists(wide_path(result))) return 0;
  std::FILE* made = platform::open_file(wide_path(result), "wb");
  if (made == nullptr) return result_cannot_open;
  std::fclose(made);
  if (created != nullptr) *created = true;
  return 0;
}

int hash_file_prefix(cr_handle context, const std::string& path, std::int64_t tail, cr_handle* hash,
                     unsigned char* digest) {
  if (context == 0 || path.empty() || tail < 0 || hash == nullptr) return result_bad_argument;
  *hash = 0;
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[hash_piece]);
  if (!buffer) return result_no_memory;
  std::FILE* file = platform::open_file(wide_path(path), "rb");
  if (file == nullptr) return result_cannot_open;
  const std::int64_t size = platform::file_length(file);
  if (size < 0 || size < tail) {
    std::fclose(file);
    return result_file_fault;
  }
  const std::int64_t target = size - tail;
  int result = cr_hash_open(hash);
  std::int64_t done = 0;
  while (result == 0) {
    const std::int64_t left = target - done;
    const std::size_t want = left < static_cast<std::int64_t>(hash_piece) ? static_cast<std::size_t>(left) : hash_piece;
    const std::size_t got = want == 0 ? 0 : std::fread(buffer.get(), 1, want, file);
    if (got == 0) {
      if (done != target) {
        result = result_file_fault;
        break;
      }
      unsigned char own[digest_size];
      int length = digest_size;
      result = cr_hash_return(*hash, digest != nullptr ? digest : own, &length);
      break;
    }
    result = cr_hash_calc(*hash, buffer.get(), static_cast<int>(got));
    done += static_cast<std::int64_t>(got);
  }
  std::fclose(file);
  if (result != 0 && *hash != 0) {
    cr_hash_close(*hash);
    *hash = 0;
  }
  return result;
}

int sign_one_file(Tool& tool, const std::string& file, const std::string& detached) {
  if (tool.settings.extsgn == 0) return cr_sign_fileW(tool.context, tool.sign_key, wide_path(file).c_str());
  cr_handle hash = 0;
  unsigned char digest[digest_size];
  int result = hash_file_prefix(tool.context, file, 0, &hash, digest);
  unsigned char signature[signature_size];
  int signature_length = signature_size;
  char id[id_field] = {};
  int id_length = id_field;
  if (result == 0) result = cr_sign_hash(tool.context, tool.sign_key, digest, digest_size, signature, &signature_length);
  if (result == 0) result = cr_elgkey_getid(tool.context, tool.sign_key, id, &id_length);
  if (result == 0)
    result = cr_file_put_sign_structW(tool.context, wide_path(detached).c_str(), signature, signature_length, id,
                                      id_length);
  if (hash != 0) cr_hash_close(hash);
  return result;
}

int sign_mask(Tool& tool) {
  tool.print("### подписываются файлы:\n");
  tool.walk_mask(tool.line.file, [&tool](const std::string& path) {
    tool.print("%s", path.c_str());
    std::string detached;
    bool created = false;
    int result = make_detached_name(tool.settings, detached, path, true, false, &created);
    if (result == 0) result = file_openable(detached);
    if (result == 0) {
      if (tool.settings.use_sertif != 0)
        result = sign_pkcs7_file(tool, path, detached,
                                 tool.user_certificates.empty() ? no_certificate : tool.user_certificates[0]);
      else
        result = sign_one_file(tool, path, detached);
    }
    if (result == 0 && tool.cms_signing) {
      common::log_message(
          "Файл: \"%s\"\n\t\tПодписал \"%s\" (ЭП и %d сертификат(ов) PKCS#7 записаны в отдельный файл P7S) - OK",
          path.c_str(), tool.signer_id.c_str(), 1);
    } else if (result == 0) {
      common::log_message("Файл: \"%s\"\n\t\tПодписал \"%s\" - OK", path.c_str(), tool.signer_id.c_str());
    } else {
      // A detached file made for this signature goes with it; one that was
      // there before stays as it was.
      if ((tool.settings.extsgn != 0 || tool.settings.use_sertif != 0) && created)
        platform::delete_file(wide_path(detached));
      if (result == result_cannot_open) {
        common::log_message("Файл: \"%s\"\n\t\tНе подписан! Не могу открыть файл на запись!", detached.c_str());
        tool.print(" - не подписан!\nНе могу открыть файл на запись!\n");
      } else if (result == result_file_fault) {
        common::log_message("Файл: \"%s\"\n\t\tНе подписан! Используется другим приложением", detached.c_str());
        tool.print(" - не подписан!\nИспользуется другим приложением\n");
      } else {
        common::log_message("Файл: \"%s\"\n\t\tНе подписан! Ошибка номер %d, %s", path.c_str(), result,
                            common::CrErrorText(result));
        tool.print(" - не подписан!\n\nОшибка номер %d\n%s", result, common::CrErrorText(result));
      }
      tool.exit_with_code(result);
    }
    tool.print("\n");
  });
  tool.print("подписал: %s\n\n", tool.signer_id.c_str());
  return 0;
}

}  // namespace console

#include "tools/console/cert_store.h"

#include <cstdio>
#include <new>

#include "asn1/asn1_api.h"
#include "operations/files/core_text.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_read.h"
#include "platform/file_search.h"
#include "platform/file_system.h"
#include "tools/console/exit_codes.h"
#include "tools/console/tool.h"

namespace console {
namespace {

constexpr int result_bad_argument = 32;
constexpr int result_cannot_open = 12;
constexpr int result_short_read = 46;
constexpr int result_buffer_short = 49;
constexpr std::size_t slack = 10;

}  // namespace

int read_cert_file(const std::string& path, unsigned char* buffer, std::uint32_t* length) {
  if (path.empty() || length == nullptr) return result_bad_argument;
  std::FILE* file = platform::open_file(operations::wide_path(path), "rb");
  if (file == nullptr) return result_cannot_open;
  const std::int64_t size = platform::file_length(file);
  if (size < 0 || size > static_cast<std::int64_t>(UINT32_MAX)) {
    std::fclose(file);
    return result_short_read;
  }
  const std::uint32_t room = *length;
  *length = static_cast<std::uint32_t>(size);
  int result = 0;
  if (buffer != nullptr && room < *length) {
    result = result_buffer_short;
  } else if (buffer != nullptr) {
    std::size_t got = 0;
    while (got < *length) {
      const std::size_t n = platform::read_some(file, buffer + got, *length - got);
      if (n == 0) break;
      got += n;
    }
    if (got != *length) result = result_short_read;
  }
  std::fclose(file);
  return result;
}

void decode_user_certs(CertificateStore& store) {
  for (std::vector<unsigned char>& entry : store) {
    std::uint32_t needed = 0;
    const std::uint32_t length = static_cast<std::uint32_t>(entry.size());
    if (DecodePem(entry.data(), length, nullptr, &needed) != 0) continue;
    std::vector<unsigned char> decoded;
    try {
      decoded.resize(needed + slack);
    } catch (const std::bad_alloc&) {
      continue;
    }
    std::uint32_t size = static_cast<std::uint32_t>(decoded.size());
    if (DecodePem(entry.data(), length, decoded.data(), &size) != 0) continue;
    decoded.resize(size);
    entry.swap(decoded);
  }
}

void load_cert_store(Tool& tool) {
  CertificateStore& store = tool.user_certificates;
  store.clear();
  const std::string& mask = tool.settings.path_user_cert;
  const std::wstring wide_mask = platform::to_wide(mask, platform::CodePage::utf8);
  const std::vector<std::wstring> names = platform::matching_files(wide_mask);
  if (names.empty()) {
    tool.print("Ошибка - не могу найти сертификаты пользователя! (маска %s)", mask.c_str());
    tool.exit_with_code(SIGN_EXIT_PARAM_ERROR);
  }
  const std::string folder = platform::from_wide(platform::mask_folder(wide_mask), platform::CodePage::utf8);
  for (const std::wstring& name : names) {
    const std::string path = folder + platform::from_wide(name, platform::CodePage::utf8);
    const std::int64_t size = platform::file_size(operations::wide_path(path));
    if (size > static_cast<std::int64_t>(UINT32_MAX)) continue;
    const std::uint32_t listed = size < 0 ? 0 : static_cast<std::uint32_t>(size);
    if (store.size() == cert_store_limit) {
      tool.print("Cлишком много сертификатов в директории хранилища! (максимально %d)",
                 static_cast<int>(cert_store_limit));
      tool.exit_with_code(SIGN_EXIT_PARAM_ERROR);
    }
    std::vector<unsigned char> buffer;
    try {
      buffer.resize(static_cast<std::size_t>(listed) + slack);
    } catch (const std::bad_alloc&) {
      tool.print("Ошибка: мало памяти при чтении сертификатов из директории хранилища");
      tool.exit_with_code(SIGN_EXIT_PARAM_ERROR);
    }
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
    int result = read_cert_file(path, buffer.data(), &length);
    if (result == 0 && length != listed) result = result_short_read;
    if (result != 0) {
      tool.print("Не могу прочитать файл сертификатов из директории хранилища!\nИмя файла: %s\nКод ошибки: %d",
                 path.c_str(), result);
      tool.exit_with_code(result);
    }
    buffer.resize(length);
    store.push_back(std::move(buffer));
  }
  decode_user_certs(store);
}

}  // namespace console

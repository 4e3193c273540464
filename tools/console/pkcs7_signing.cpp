#include "tools/console/pkcs7_signing.h"

#include "cms/cms_api.h"
#include "operations/files/core_text.h"
#include "operations/files/file_checks.h"
#include "platform/file_system.h"
#include "tools/console/tool.h"

namespace console {
namespace {

constexpr int result_bad_argument = 32;

}  // namespace

int sign_pkcs7_file(Tool& tool, const std::string& file, const std::string& p7s,
                    const std::vector<unsigned char>& certificate) {
  if (p7s == file) {
    tool.print("Ошибка! Подпись должна быть в отдельном файле!");
    return result_bad_argument;
  }
  // The empty file the mode has just made for a new signature (or one left
  // empty earlier) is no signature the library could add a signer to.
  const bool existing = operations::file_openable(p7s) == 0 && platform::file_size(operations::wide_path(p7s)) > 0;
  const std::string data_path = operations::core_path(file), out_path = operations::core_path(p7s);
  UseUser(nullptr, tool.context, tool.sign_key);
  const int result =
      CreateFileSignaturePkcs7ByFile(nullptr, data_path.c_str(), certificate.data(),
                                     static_cast<std::uint32_t>(certificate.size()),
                                     existing ? out_path.c_str() : nullptr, out_path.c_str());
  UseUser(nullptr, 0, 0);
  return result;
}

}  // namespace console

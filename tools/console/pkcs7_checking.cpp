/*
 * Checks a CMS signature kept in its own file and turns the library's result into console text, a
 * log line and an exit code. check_cms_signatures builds the paths from the settings and passes
 * them through check_pkcs7_signature, which first tries to open the signature file, to
 * check_pkcs7_file, which calls the library. The certificate chain that comes back is held in
 * tool.cms_chain, and both the signer's name and the chain listing are read from there once the
 * check has returned.
 */
#include "tools/console/pkcs7_checking.h"

#include "common/error_texts.h"
#include "common/operation_log.h"
#include "operations/binding/linked_libraries.h"
#include "operations/files/core_text.h"
#include "operations/files/file_checks.h"
#include "operations/signatures/cms_check.h"
#include "operations/signatures/cms_signer.h"
#include "tools/console/exit_codes.h"
#include "tools/console/tool.h"

namespace console {
namespace {

constexpr int result_cannot_open = 12;
constexpr int result_false = 2;
constexpr int result_key_unknown = 19;
constexpr int result_digest_differs = 324;

}  // namespace

int check_pkcs7_file(Tool& tool, const std::string& file, const std::string& detached, const CmsCheckPaths& paths) {
  // Drops the chain of the previous check, so that receive() takes the new one into an empty
  // holder.
  tool.cms_chain.reset();
  return operations::check_cms_file(operations::linked_cms(), file, detached, paths, tool.cms_chain.receive());
}

int check_pkcs7_signature(Tool& tool, const std::string& file, const std::string& detached,
                          const CmsCheckPaths& paths) {
  if (operations::file_openable(detached) != 0) return result_cannot_open;
  return check_pkcs7_file(tool, file, detached, paths);
}

int signer_cn(char* buffer, std::uint32_t size, CrlChainNode* node) {
  return operations::signer_cn(operations::linked_cms(), operations::linked_asn1(), buffer, size, node);
}

int check_cms_signatures(Tool& tool, const std::string& file, const std::string& detached, std::string& report,
                         bool& setup_failure) {
  const ToolSettings& s = tool.settings;
  CmsCheckPaths paths;
  if (s.log_use != 0) {
    operations::clear_read_only(s.log_file);
    paths.log_file = s.log_file;
  }
  if (s.check_signdat != 0) paths.admin_base = s.publman;
  // A stop list that cannot be used ends the call before any signature is checked. Nothing is
  // printed here: the caller must show `report`.
  if (s.use_stop_list != 0) {
    if (!stop_list_usable(s.stop_list_path)) {
      report = "Не могу открыть стоп-лист, файл: " + s.stop_list_path;
      setup_failure = true;
      return SIGN_EXIT_SETUP_ERROR;
    }
    paths.stop_list = s.stop_list_path;
  }
  paths.stop_list_certificates = s.stop_list_signers_path;
  // base_slot is a 0-based index used without a range check, so it must be a valid slot by now;
  // the cast would turn -1 into a huge index.
  paths.certificates = s.sys_key[static_cast<std::size_t>(tool.line.base_slot)];

  const int result = check_pkcs7_signature(tool, file, detached, paths);
  // Shown in the name's place when the check returned no chain.
  std::string name = "Подписант не найден";
  if (tool.cms_chain.head() != nullptr)
    operations::signer_name(operations::linked_cms(), operations::linked_asn1(), tool.cms_chain.head(), name);
  const char* suffix = ", формат PKCS#7";
  switch (result) {
    case 0:
      common::log_message("-Подпись \"%s\" истинная%s", name.c_str(), suffix);
      tool.print("подпись\n%s - истинная%s\n", name.c_str(), suffix);
      return 0;
    // The library tells a false signature by 2 (1 is its out-of-memory)
    // and data that are not what was signed by 324: both are false.
    case result_false:
    case result_digest_differs:
      common::log_message("-Ошибка! Подпись \"%s\" ложная!%s", name.c_str(), suffix);
      tool.print("подпись\n%s - ложная%s !!!\n", name.c_str(), suffix);
      return SIGN_EXIT_SIGNATURE_FALSE;
    case result_key_unknown:
      common::log_message("-Ошибка! Идентификатор \"%s\" не зарегистрирован в справочнике открытых ключей!%s",
                          name.c_str(), suffix);
      tool.print("подписи %s - нет в списке!\n", name.c_str());
      return SIGN_EXIT_KEY_NOT_REGISTERED;
    default:
      break;
  }
  // Results other than 0, 2, 324 and 19 come here, 12 among them. The chain is listed from its
  // head, and a node whose name cannot be read is passed over.
  if (tool.cms_chain.head() != nullptr) {
    tool.print("цепочка сертификатов\n");
    for (CrlChainNode* node = tool.cms_chain.head(); node != nullptr; node = GetNextNode(node)) {
      std::string node_text;
      if (operations::signer_name(operations::linked_cms(), operations::linked_asn1(), node, node_text))
        tool.print("%s\n", node_text.c_str());
    }
  }
  common::log_message("-Ошибка! Ошибка номер %d, %s", result, common::CrErrorText(result));
  tool.print("%s. Ошибка номер %d !!!\n", common::CrErrorText(result), result);
  return result;
}

}  // namespace console

/*
 * Checks the configured stop list and puts the outcome into words for the result dialog.
 * CheckStopLists resolves the paths, loads the libraries and then takes one of two ways: a path
 * that opens as a file is decoded and described on its own, anything else is treated as a mask of
 * CRLs. Only the single-file way yields a certificate chain, which must stay alive until the
 * dialog has closed.
 */
#include "apps/settings/stop_list_check.h"

#include <cstdio>
#include <vector>

#include "apps/settings/stop_list_paths.h"
#include "apps/settings/verify_stop_list.h"
#include "base/whole_file.h"
#include "operations/signatures/cms_check.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace settings {
namespace {

constexpr std::size_t description_size = 2024;

std::wstring from_utf8(const std::string& text) { return platform::to_wide(text, platform::CodePage::utf8); }

// The format and its string arguments are UTF-8, and the arguments must be plain C values matching
// the format. Text beyond 1199 bytes is cut.
template <typename... Args>
std::wstring formatted(const char* format, Args... args) {
  char text[1200];
  std::snprintf(text, sizeof text, format, args...);
  return from_utf8(text);
}

// What a CRL's check by the certificates adds to its description.
std::wstring check_addition(int code, const std::string& slot) {
  // Code 0 gives just the success text. Any other code is always shown as a number, and the five
  // known ones get a reason too: 334 adds that the stop list has expired.
  if (code == 0) return formatted(", ЭП проверена по БОК %s", slot.c_str());
  std::wstring text = formatted(", Ошибка при проверке по БОК %s, код ошибки = %d", slot.c_str(), code);
  switch (code) {
    case 326:
      return text + from_utf8(", невозможно построить цепочку сертификатов для проверки стоп-листа");
    case 327:
      return text + from_utf8(", истек срок действия сертификата проверки стоп-листа");
    case 333:
      return text + from_utf8(", ЭП для стоп-листа неверна");
    case 334:
      return text + from_utf8(", истек срок действия стоп-листа");
    case 337:
      return text + from_utf8(", ошибка декодирования формата стоп-листа");
    default:
      return text;
  }
}

// A mask with wildcards does not open as a file, which is how the caller tells it from a single
// CRL.
bool opens_as_file(const std::string& path) {
  std::FILE* file = platform::open_file(from_utf8(path), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

int StopListResultText(const PkcsLibraries& libraries, const std::string& file, const std::string& certificates,
                       const std::string& sertif_crl, CrlChainNode** chain, std::wstring& result) {
  const operations::CmsTable& cms = libraries.cms;
  const operations::Asn1Table& asn1 = libraries.asn1;
  if (*chain != nullptr) cms.FreeCertificateChain(*chain);
  *chain = nullptr;
  std::vector<std::uint8_t> bytes;
  X509Crl* crl = nullptr;
  int code = read_whole_file(from_utf8(file), bytes);
  if (code == 0) code = asn1.DecodeX509Crl(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &crl);
  // A decoder that reports success but gives no CRL is turned into 337, the code check_addition
  // words as a format decoding error.
  if (code != 0 || crl == nullptr) {
    result = from_utf8("Ошибка декодирования стоп-листа");
    return code != 0 ? code : 337;
  }
  std::vector<char> name(description_size, '\0');
  std::uint32_t size = description_size;
  code = asn1.GetCrlCN(crl, name.data(), &size);
  if (code == 0) {
    // The last byte is forced to zero so the conversion stops inside the buffer even if the
    // library filled it.
    name.back() = '\0';
    // The ASN.1 library writes its texts in code page 1251.
    std::wstring description = platform::to_wide(name.data(), platform::CodePage::cp1251);
    operations::StopListChains chains(cms);
    if (!certificates.empty()) chains.load_certificates(certificates);
    // In both unchecked cases the code stays 0 from the description, so a caller can tell "not
    // checked" from "checked" only by the text.
    if (certificates.empty()) {
      description += formatted(", ЭП не проверялась, БОК %s не задана", sertif_crl.c_str());
    } else if (chains.certificates() == nullptr) {
      description += formatted(", ЭП не проверялась, БОК %s не найдена", sertif_crl.c_str());
    } else {
      code = cms.CheckCrlByChains(nullptr, crl, nullptr, chains.certificates(), nullptr, 0, nullptr, chain);
      description += check_addition(code, sertif_crl);
    }
    result = description;
  }
  asn1.FreeX509Crl(crl);
  return code;
}

std::wstring StopListFolderText(const PkcsLibraries& libraries, const std::string& mask,
                                const std::string& certificates, const std::string& sertif_crl) {
  operations::StopListChains chains(libraries.cms);
  int code = chains.load_crls(mask);
  // The load's code is reported only when no list came back; 334, an expired list, has its own
  // wording.
  if (chains.crls() == nullptr) {
    if (code == 334) return from_utf8("Не могу загрузить файлы стоп-листов, срок действия истек");
    return formatted("Не могу загрузить файлы стоп-листов, код ошибки=%d", code);
  }
  const int count = libraries.cms.GetSizeNodeList(chains.crls());
  code = chains.load_certificates(certificates);
  // Nothing to check the CRLs by is not a successful check.
  if (code == 0 && chains.certificates() == nullptr)
    return formatted("Стоп листы (всего %d шт) - ЭП не проверялась, БОК %s %s", count, sertif_crl.c_str(),
                     certificates.empty() ? "не задана" : "не найдена");
  // Without certificates the code from loading them is kept and reported below, so a load failing
  // with 326 would end as error number 326.
  if (chains.certificates() != nullptr) code = chains.check_crls(nullptr, std::string());
  if (code == 0) return formatted("Стоп листы (всего %d шт) - проверены успешно!", count);
  return formatted("Ошибка номер %d при проверке стоп-листов", code);
}

void CheckStopLists(TollendState& state, const std::string& stop_list_text, const std::string& sertif_crl_text) {
  const StopListPaths paths = ResolveStopListPaths(state, stop_list_text, sertif_crl_text);
  StopListReport report{from_utf8(paths.stop_list), from_utf8(paths.certificates),
                        from_utf8("Cтоп-лист не задан")};  // the first letter is a Latin C
  PkcsLibraries libraries;
  CrlChainNode* chain = nullptr;
  const std::string failure = libraries.load(state);
  if (!failure.empty()) {
    report.result = from_utf8(failure);
  } else {
    // This text stands when no stop list path was resolved, and also when a single file decodes
    // but its description cannot be had.
    report.result = from_utf8("Не могу открыть файл(ы) стоп-листов");
    if (!paths.stop_list.empty()) {
      if (opens_as_file(paths.stop_list))
        StopListResultText(libraries, paths.stop_list, paths.certificates, sertif_crl_text, &chain, report.result);
      else
        report.result = StopListFolderText(libraries, paths.stop_list, paths.certificates, sertif_crl_text);
    }
  }
  // The dialog gets no libraries when loading failed. The chain is freed only after run_dialog,
  // and while the libraries that free it are still loaded.
  CVerifyStopList dialog(state, report, failure.empty() ? &libraries : nullptr, chain);
  state.run_dialog(TOLLEND_VERIFY_STOP_LIST, dialog);
  if (chain != nullptr) libraries.cms.FreeCertificateChain(chain);
}

}  // namespace settings

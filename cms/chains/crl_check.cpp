/*
 * Looks a certificate up in CRLs by issuer and serial number and reports whether it counts as
 * revoked. The list check runs the single check on each CRL node, logs the outcome and stops at
 * the first code other than 0. Nothing here verifies a CRL's signature; that takes a walk from the
 * CRL.
 */
#include "cms/chains/crl_check.h"

#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_loading.h"
#include "cms/chains/chain_result.h"
#include "cms/cms_result.h"
#include "cms/chains/issuer_check.h"
#include "cms/binding/library_time.h"
#include "cms/chains/walk_log.h"

namespace cms {
namespace {

constexpr uint32_t kMaxSerial = 100;

}  // namespace

int check_certificate_by_crl(const LibraryTime* time, const LibraryTime* revocation_time, Certificate* certificate,
                             const X509Crl* crl, int* index) {
  if (time == nullptr || certificate == nullptr || crl == nullptr) return CMS_ERR_PARAM;
  int result = check_certificate_time(time, certificate);
  // Certificate first, then CRL: when both are outside their validity the answer is 327, not 334.
  if (result == CMS_OK) result = check_crl_time(time, crl);
  if (result != CMS_OK) return result;
  uint8_t serial[kMaxSerial];
  uint32_t serial_size = kMaxSerial;
  X509Name* issuer = nullptr;
  result = CMS_ASN1(GetCertificateSerialNumber)(certificate, serial, &serial_size);
  if (result == CMS_OK) result = CMS_ASN1(GetCertificateIssuer)(certificate, &issuer);
  if (result != CMS_OK) return result;
  uint32_t entry = 0;
  result = CMS_ASN1(FindX509CrlFind)(crl, issuer, serial, serial_size, &entry);
  // Not being found is the good outcome, so this code becomes 0 while other lookup errors are
  // passed on.
  if (result == CMS_ERR_NOT_FOUND) return CMS_OK;
  if (result != CMS_OK) return result;
  if (revocation_time != nullptr) {
    OwnedTime revoked_on = new_time();
    if (!revoked_on) return CMS_ERR_NO_MEMORY;
    result = CMS_ASN1(GetX509CrlRevokedCertificateRevokationDate)(crl, entry, revoked_on.get());
    if (result != CMS_OK) return result;
    // An entry counts from its revocation date on. If it is dated 10 March, a revocation time of 9
    // March gives 0, and one equal to the entry's date gives 332.
    if (CMS_ASN1(CompareTime)(revocation_time, revoked_on.get()) < 0) return CMS_OK;
  }
  if (index != nullptr) *index = static_cast<int>(entry);
  return CMS_ERR_REVOKED;
}

int check_certificate_by_crl_list(const LibraryTime* time, const LibraryTime* revocation_time,
                                  Certificate* certificate, const CrlChainNode* crls, const char* log_path) {
  WalkLog log(log_path);
  log.write("*** Начало проверки сертификата по Стоп-Листу ***\n");
  log.certificate_line("Сертификат", certificate, nullptr);
  int result = CMS_OK;
  bool any = false;
  for (const CrlChainNode* node = crls; node != nullptr; node = node->next) {
    if (!is_crl_node(node) || node->object == nullptr) continue;
    // Affects only the log: a list without usable CRL nodes still returns 0.
    any = true;
    auto* crl = static_cast<X509Crl*>(node->object);
    log.crl_line("Стоп-лист", crl, node->file_name);
    int index = 0;
    result = check_certificate_by_crl(time, revocation_time, certificate, crl, &index);
    if (result == CMS_OK) {
      log.write("Сертификат не обнаружен в стоп-листе - ok\n");
      continue;
    }
    // The "c" of "cтоп-листе" is the Latin letter, as the report has always had it.
    if (result == CMS_ERR_REVOKED)
      log.write("Сертификат обнаружен в cтоп-листе - ошибка, индекс=%d\n", index);
    else
      log.write("Ошибка номер %d, при проверке по стоп-листу\n", result);
    break;
  }
  if (!any) log.write("Не найден стоп-лист, проверка не произведена\n");
  log.write("*** Конец проверки по Стоп-Листу ***\n\n");
  return result;
}

}  // namespace cms

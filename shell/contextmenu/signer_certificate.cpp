/*
 * Finds the certificate that belongs to a signing key and decides whether the key may be used.
 * LoadCertStores has to run first, because it fills the user chain that CheckKeyCertificate
 * searches. The core gives a public-key record of the key, each certificate is brought to the same
 * form, and the two are compared as bytes. The match is kept in the state as DER, checked against
 * the stop list if that is on, and its remaining days become the validity line of the summary.
 */
#include "shell/contextmenu/signer_certificate.h"

#include <cstdio>
#include <cstring>

#include "common/error_texts.h"
#include "operations/files/core_text.h"
#include "operations/files/path_parts.h"
#include "operations/signatures/cms_check.h"
#include "platform/codepage.h"
#include "shell/contextmenu/formatted.h"

namespace contextmenu {
namespace {

constexpr std::size_t record_size = 256;
// Only the first 224 of a record's 256 bytes take part in the match; the last 32 are ignored, so
// records that differ there still count as equal.
constexpr std::size_t matched_bytes = 224;
constexpr int warning_days = 14;
const char* const error_caption = "Ошибка";
const char* const validity_caption = "Проверьте сроки действия";
const char* const validity_advice =
    "\n\nПроверьте сроки действия по документу в бумажном виде\n\"Сведения о сертификате открытого ключа\"\n\nИ "
    "при необходимости изготовьте и зарегистрируйте новый ключ посредством\nинициирования процедуры запроса на "
    "новый сертификат открытого ключа";
const char* const validity_prefix = "Срок действия сертификата: ";

int show(platform::WindowHandle owner, const std::string& text, const char* caption, platform::MessageIcon icon) {
  return platform::message_box({owner, text, caption, icon, platform::MessageButtons::ok});
}

// The core's record of the certificate's public key into `record`.
bool certificate_record(const operations::Asn1Table& asn1, Certificate* certificate, unsigned char* record) {
  // Three conversions in a row: the key as stored in the certificate, the decoded key, the core's
  // record. Each size goes in as the buffer's capacity and comes out as the length passed to the
  // next step. A failure returns false, and the caller then passes over this certificate instead
  // of stopping.
  unsigned char wrapped[1024];
  std::uint32_t wrapped_size = sizeof wrapped;
  if (asn1.GetCertificatePublicKey(certificate, wrapped, &wrapped_size) != 0) return false;
  unsigned char key[1024];
  std::uint32_t key_size = sizeof key;
  if (asn1.DecodePublicKeyGostR34102001(wrapped, wrapped_size, key, &key_size) != 0) return false;
  std::uint32_t size = record_size;
  return asn1.ConvertX509PublicKeyToTorvex(key, key_size, record, &size) == 0;
}

// Walks the chain in its order and returns the first match, so of two certificates for the same
// key the earlier one is used. Null means that no certificate fitted, including those whose key
// could not be converted.
Certificate* matching_certificate(const CommandState& state, const unsigned char* key_record) {
  for (CrlChainNode* node = state.user_chain; node != nullptr; node = state.cms.GetNextNode(node)) {
    Certificate* certificate = state.cms.GetNodeCertificate(node);
    unsigned char record[record_size] = {};
    if (certificate != nullptr && certificate_record(state.asn1, certificate, record) &&
        std::memcmp(record, key_record, matched_bytes) == 0)
      return certificate;
  }
  return nullptr;
}

// The certificate's DER bytes as the signer's certificate (one spare byte
// kept): 0 or the encoder's result.
int keep_signer_certificate(CommandState& state, const Certificate* certificate) {
  // The first call, without a buffer, asks for the size and the second writes the bytes. For 900
  // bytes the vector is made with 901 and then shrunk to 900, which leaves the spare byte in its
  // capacity. The state is changed only after both calls succeed, so a failure keeps the former
  // certificate.
  std::uint32_t size = 0;
  int result = state.asn1.EncodeCertificate(certificate, nullptr, &size);
  if (result != 0) return result;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
  result = state.asn1.EncodeCertificate(certificate, bytes.data(), &size);
  if (result != 0) return result;
  bytes.resize(size);
  state.signer_certificate = std::move(bytes);
  return 0;
}

// Warns of a certificate that expires within the warning days or has
// expired, and writes the validity line; signing goes on either way.
void tell_validity(platform::WindowHandle owner, CommandState& state, int days) {
  // Zero belongs to the expired branch. DaysUntil truncates toward zero, so any moment less than a
  // day before or after the midnight gives 0.
  if (days < 1) {
    const int ago = -days;
    show(owner, formatted("Внимание! Срок действия ключей истек %d %s назад%s", ago, DayWord(ago), validity_advice),
         validity_caption, platform::MessageIcon::warning);
    state.validity_text = formatted("%sистек %d %s назад", validity_prefix, ago, DayWord(ago));
    return;
  }
  // 14 days left brings up the box and 15 does not; the validity line is written in both cases.
  if (days <= warning_days)
    show(owner,
         formatted("Внимание! До конца срока действия ключей остается %d %s%s", days, DayWord(days), validity_advice),
         validity_caption, platform::MessageIcon::warning);
  state.validity_text = formatted("%sосталось %d %s", validity_prefix, days, DayWord(days));
}

// After the certificate is kept, each step runs only while `result` is 0, and all paths meet at
// the one release of not_after. A new step should join this chain rather than return early, or the
// time object leaks.
int check_found(platform::WindowHandle owner, CommandState& state, Certificate* certificate, const Clock& clock) {
  int result = keep_signer_certificate(state, certificate);
  if (result != 0) {
    show(owner, formatted("Ошибка номер %d (%s)", result, common::CrErrorText(result)), error_caption,
         platform::MessageIcon::error);
    return result;
  }
  LibraryTime* not_after = nullptr;
  result = state.asn1.CreateLibraryTime(&not_after);
  if (result == 0) result = state.asn1.GetCertificateValidNotAfter(certificate, not_after);
  // The stop list comes before the validity warning, so a certificate that fails it gets no
  // message about its dates and leaves validity_text empty.
  if (result == 0 && state.sign.use_stop_list != 0)
    result = CheckStopList(owner, state.cms, state.asn1, certificate, state.stop_list_path,
                           state.stop_list_signers_path, state.sign.log_file);
  if (result == 0) {
    // GetLibraryTime fills all six parts, but only the date is used, so the hour at which the
    // certificate ends does not affect the count of days.
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    result = state.asn1.GetLibraryTime(not_after, &day, &month, &year, &hour, &minute, &second);
    if (result == 0) tell_validity(owner, state, DaysUntil(day, month, year, clock()));
  }
  if (not_after != nullptr) state.asn1.FreeLibraryTime(not_after);
  return result;
}

// Returns 1 for the refusals it words itself, an empty store and no matching certificate, and
// otherwise the code of the step that failed. The empty store is tested first so that the user is
// not told of a key mismatch when there was nothing to compare.
int find_and_check(platform::WindowHandle owner, CommandState& state, cr_handle key, const Clock& clock) {
  if (state.user_chain == nullptr) {
    show(owner,
         formatted("Нет ни одного сертификата ЭП в директории хранилища\nПуть(маска)=%s\nПодпись невозможна!",
                   state.sign.path_user_cert.c_str()),
         "Ошибка проверки ввода ключа", platform::MessageIcon::error);
    return 1;
  }
  // The identifier is not used here; the buffer exists because GetKeyPublicRecord needs a place of
  // 33 bytes to write it.
  char identifier[33] = {};
  unsigned char key_record[record_size] = {};
  int result = GetKeyPublicRecord(state.core, state.context, key, identifier, key_record);
  if (result != 0) return result;
  Certificate* certificate = matching_certificate(state, key_record);
  if (certificate == nullptr) {
    show(owner,
         formatted("Ошибка поиска сертификата открытого ключа ЭП по введенному закрытому ключу. Подпись "
                   "невозможна!\n\nПроверьте Путь к сертификату пользователя:\n%s",
                   state.sign.path_user_cert.c_str()),
         "Ошибка ввода закрытого ключа", platform::MessageIcon::error);
    return 1;
  }
  return check_found(owner, state, certificate, clock);
}

}  // namespace

// std::tm counts months from 0 and years from 1900, so 20 June 2025 is stored as 20, 5 and 125.
// From noon on 18 June the distance is 129600 seconds, 1.5 days, and gives 1; from noon on 21 June
// it gives -1. The value -1 in tm_isdst lets mktime work out daylight saving time itself.
int DaysUntil(int day, int month, int year, std::time_t now) {
  std::tm midnight = {};
  midnight.tm_mday = day;
  midnight.tm_mon = month - 1;
  midnight.tm_year = year - 1900;
  midnight.tm_isdst = -1;
  const std::time_t then = std::mktime(&midnight);
  return static_cast<int>(static_cast<long long>(then - now) / 86400);
}

int LoadCertStores(platform::WindowHandle owner, CommandState& state) {
  // Chains of an earlier load are released before the calls below write new pointers over them.
  state.free_certificate_chains();
  // The number serves only the message; the store itself is found through SlotPath.
  const int k = operations::slot_number(state.sign.sertif_def);
  const std::string slot = SlotPath(state.sign.sys_key, state.sign.sertif_def);
  if (slot.empty()) {
    show(owner, formatted("Ошибка - не задана директория хранилища сертификатов УЦ! (номер хранилища N %d)", k),
         error_caption, platform::MessageIcon::error);
    return 1;
  }
  state.ca_store_path = slot;
  state.cms.CreateCertificateOrCrlChainByPath(0, operations::core_path(slot).c_str(), &state.ca_chain, 0);
  const int result = state.cms.CreateCertificateOrCrlChainByPath(
      0, operations::core_path(state.sign.path_user_cert).c_str(), &state.user_chain, 0);
  // A result of 0 is not enough: the chain can still be null when no certificate was found, and
  // signing needs at least one. The CA chain has no part in this decision.
  if (result == 0 && state.user_chain != nullptr) return 0;
  show(owner,
       formatted("Ошибка - не могу найти сертификаты пользователя! (маска %s)", state.sign.path_user_cert.c_str()),
       error_caption, platform::MessageIcon::error);
  return 1;
}

// `identifier` must have room for 33 bytes and `record` for 256, since these are the sizes the
// core is told. The public-key handle lives only inside this function and is closed whether or not
// its data could be read.
int GetKeyPublicRecord(const binding::CoreTable& core, cr_handle context, cr_handle key, char* identifier,
                       unsigned char* record) {
  cr_handle public_key = 0;
  int result = core.cr_gen_pubkey(context, key, &public_key);
  if (result != 0) return result;
  int identifier_size = 33;
  int size = static_cast<int>(record_size);
  result = core.cr_pkey_getinfo(public_key, identifier, &identifier_size, record, &size);
  core.cr_pkey_close(public_key);
  return result;
}

int CheckStopList(platform::WindowHandle owner, const operations::CmsTable& cms, const operations::Asn1Table& asn1,
                  Certificate* certificate, const std::string& stop_list, const std::string& crl_certificates,
                  const std::string& log_file) {
  // `failed` tells which step the result belongs to. A failure while loading is returned without a
  // message; one at the CRLs is worded as trouble with the list; what remains is worded as trouble
  // with the certificate and names it.
  operations::StopListStep failed = operations::StopListStep::loading;
  const int result =
      operations::check_by_stop_list(cms, stop_list, crl_certificates, log_file, certificate, &failed);
  if (result == 0 || failed == operations::StopListStep::loading) return result;
  if (failed == operations::StopListStep::crls) {
    show(owner,
         formatted("Внимание! Ошибка проверки стоп-листа! Код ошибки=%d\n%s", result, common::CrErrorText(result)),
         "Проверьте стоп-лист", platform::MessageIcon::warning);
    return result;
  }
  char name[1000] = {};
  std::uint32_t name_size = sizeof name;
  // If the name cannot be read the box still appears, with an empty name. The last byte is set to
  // zero so that the conversion below finds an end even if the library filled the whole buffer.
  if (asn1.GetCertificateCN(certificate, name, &name_size) != 0) name[0] = '\0';
  name[sizeof name - 1] = '\0';
  // The ASN.1 library writes its texts in code page 1251.
  const std::string shown_name =
      platform::from_wide(platform::to_wide(name, platform::CodePage::cp1251), platform::CodePage::utf8);
  show(owner,
       formatted("Внимание! Ошибка проверки сертификата открытого ключа по стоп-листу! Код ошибки=%d\n%s\n\n"
                 "Проверяемый сертификат = %s",
                 result, common::CrErrorText(result), shown_name.c_str()),
       "Проверьте сертификат открытого ключа", platform::MessageIcon::warning);
  return result;
}

int CheckKeyCertificate(platform::WindowHandle owner, CommandState& state, cr_handle* key, const Clock& clock) {
  // Cleared before the early return, so a run without certificates does not show the validity line
  // of an earlier key in its summary.
  state.validity_text.clear();
  if (!state.with_certificates) return 0;
  // A null `key` is checked as handle 0 and leaves nothing to close. On success the handle stays
  // open for the caller; on failure it becomes 0 even when the core has no close function, so the
  // refused key cannot be used by mistake.
  const int result = find_and_check(owner, state, key != nullptr ? *key : 0, clock);
  if (result != 0 && key != nullptr) {
    if (*key != 0 && state.core.cr_elgkey_close != nullptr) state.core.cr_elgkey_close(state.context, *key);
    *key = 0;
  }
  return result;
}

}  // namespace contextmenu

// One-line descriptions of certificates and CRLs for display, and the
// suite's key identifier read from a certificate: texts in code page 1251.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/conversions/text_1251.h"
#include "asn1/engine/size_query.h"
#include "asn1/oid/oid_tables.h"
#include "asn1/time/library_time.h"
#include "platform/codepage.h"

namespace {

// A serial number that does not fit makes the getter fail, and the description then simply has no
// serial.
constexpr uint32_t kSerialBuffer = 100;
constexpr uint32_t kValueBuffer = 1024;
constexpr uint32_t kTypeBuffer = 100;
// These two are the universal ASN.1 tag numbers of the string types that need converting.
constexpr uint8_t kUtf8String = 12;
constexpr uint8_t kBmpString = 30;

// Goes through wide characters, as there is no direct step between the two code pages.
std::string in_1251(const char* utf8) {
  return platform::from_wide(platform::to_wide(utf8, platform::CodePage::utf8), platform::CodePage::cp1251);
}

// The serial number and ", " when every byte of it is printable (from the
// space to 'z': no '{', '|', '}' or '~'), else nothing.
std::string printable_serial(const Certificate* certificate) {
  uint8_t serial[kSerialBuffer];
  uint32_t size = sizeof serial;
  // A failure is not passed on: the serial is an optional prefix, and the common names are still
  // worth showing.
  if (GetCertificateSerialNumber(certificate, serial, &size) != ASN1_OK) return {};
  // One byte out of range drops the whole serial. The bytes 41 42 give "AB, ", while 41 01 gives
  // nothing.
  for (uint32_t i = 0; i < size; ++i)
    if (serial[i] < 0x20 || serial[i] > 0x7A) return {};
  return std::string(reinterpret_cast<const char*>(serial), size) + ", ";
}

// Appends the first commonName of each RDN of the name.
int append_common_names(const X509Name* name, std::string* text) {
  // The wanted type is encoded once, in the length-prefixed form the entries' types come in, so
  // that the loop can compare bytes.
  uint8_t common_name[asn1::kPrefixedOidCapacity];
  asn1::prefixed_oid_from_text(asn1::kOidCommonName, common_name);
  uint32_t rdns = 0;
  int result = GetX509NameRdnCount(name, &rdns);
  if (result != ASN1_OK) return result;
  std::vector<uint8_t> value(kValueBuffer);
  for (uint32_t r = 0; r < rdns; ++r) {
    uint32_t entries = 0;
    result = GetX509NameEntryCount(name, r, &entries);
    if (result != ASN1_OK) return result;
    for (uint32_t e = 0; e < entries; ++e) {
      uint8_t type[kTypeBuffer];
      // Both sizes are set anew for each entry because the call overwrites them: a 5-byte value
      // would otherwise leave the next entry a capacity of 5.
      uint32_t type_size = sizeof type, value_size = kValueBuffer;
      uint8_t string_type = 0;
      result = GetX509NameEntry(name, r, e, value.data(), &value_size, &string_type, type, &type_size);
      // A value or type longer than its working buffer is reported as such,
      // never as a short buffer of the caller's.
      if (result == ASN1_ERR_BUFFER) return ASN1_ERR_TOO_LONG;
      if (result != ASN1_OK) return result;
      // The sizes are compared first, so memcmp runs only over as many bytes as both identifiers
      // have.
      if (type_size != common_name[0] + 1u || std::memcmp(type, common_name, type_size) != 0) continue;
      // The value is brought to 1251 according to its string type; bytes of other types are
      // appended as they are.
      if (string_type == kUtf8String)
        *text += asn1::utf8_to_1251(value.data(), value_size);
      else if (string_type == kBmpString)
        *text += asn1::bmp_to_ansi(value.data(), value_size);
      else
        text->append(reinterpret_cast<const char*>(value.data()), value_size);
      // Ends the search in this RDN only; the outer loop goes on with the next. Nothing is put
      // between the names, so RDNs with "Ann" and "Bob" add "AnnBob".
      break;
    }
  }
  return ASN1_OK;
}

}  // namespace

extern "C" {

int GetCertificateCN(Certificate* certificate, char* out, uint32_t* size) {
  if (certificate == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  try {
    std::string text = printable_serial(certificate);
    X509Name* subject = nullptr;
    int result = GetCertificateSubject(certificate, &subject);
    if (result == ASN1_OK) result = append_common_names(subject, &text);
    if (result != ASN1_OK) return result;
    // The text is cut before the size query, so the size reported and the bytes written both
    // belong to the shortened text.
    asn1::limit_text(&text);
    return asn1::text_size_query(text, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int GetCrlCN(X509Crl* crl, char* out, uint32_t* size) {
  if (crl == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  int version = 0;
  LibraryTime this_update{}, next_update{};
  // The calls are chained, so the first failure skips the rest and its code is returned before any
  // text is built.
  int result = GetX509CrlVersion(crl, &version);
  if (result == ASN1_OK) result = GetX509CrlThisUpdate(crl, &this_update);
  if (result == ASN1_OK) result = GetX509CrlNextUpdate(crl, &next_update);
  if (result != ASN1_OK) return result;
  try {
    // The literal is read as UTF-8 and converted before formatting. The directives are ASCII and
    // come through unchanged, and head then receives one byte per Cyrillic letter.
    const std::string format = in_1251(
        "Версия=%d, Действителен с %02d.%02d.%04d %02d:%02d:%02d GMT, по %02d.%02d.%04d %02d:%02d:%02d GMT, "
        "Поставщик: ");
    char head[256];
    const int written =
        std::snprintf(head, sizeof head, format.c_str(), version, this_update.day, this_update.month, this_update.year,
                      this_update.hour, this_update.minute, this_update.second, next_update.day, next_update.month,
                      next_update.year, next_update.hour, next_update.minute, next_update.second);
    // snprintf returns the length it wanted, not what it stored. 255 characters still fit with the
    // NUL; 256 or more mean a cut text, which is refused rather than shown.
    if (written < 0 || static_cast<std::size_t>(written) >= sizeof head) return ASN1_ERR_VALUE;
    std::string text(head, static_cast<std::size_t>(written));
    X509Name* issuer = nullptr;
    result = GetX509CrlIssuer(crl, &issuer);
    if (result == ASN1_OK) result = append_common_names(issuer, &text);
    if (result != ASN1_OK) return result;
    asn1::limit_text(&text);
    return asn1::text_size_query(text, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int GetTorvexIdentifierFromCertificate(const Certificate* certificate, char* out, uint32_t* size) {
  if (certificate == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  uint8_t type[asn1::kPrefixedOidCapacity];
  // The extension is looked up by this identifier, which must be in length-prefixed form.
  asn1::prefixed_oid_from_text(asn1::kOidKeyIdentifierExtension, type);
  try {
    std::vector<uint8_t> value;
    // Two stages: the extension's raw value is fetched first, then decoded into UTF-8 text below.
    // The 64 is only a starting size for each buffer.
    int result = asn1::encode_growing(
        [&](uint8_t* o, uint32_t* s) { return GetCertificateExtensionValue(certificate, type, o, s); }, 64, &value);
    if (result != ASN1_OK) return result;
    std::vector<uint8_t> utf8;
    result = asn1::encode_growing(
        [&](uint8_t* o, uint32_t* s) {
          return DecodeExtensionTorvexKeyIdentifier(value.data(), static_cast<uint32_t>(value.size()), o, s);
        },
        64, &utf8);
    if (result != ASN1_OK) return result;
    // The size asked for is the UTF-8 length and its NUL: never less than
    // the 1251 text needs.
    if (out == nullptr || *size < utf8.size() + 1) {
      *size = static_cast<uint32_t>(utf8.size() + 1);
      // Both cases report the size needed; only a buffer that was given and is too small makes it
      // an error.
      return out == nullptr ? ASN1_OK : ASN1_ERR_BUFFER;
    }
    // Five Cyrillic letters are 10 bytes in UTF-8, so 11 are asked for, yet only 6 are written
    // with the NUL and the size comes back as 5.
    const std::string text = asn1::utf8_to_1251(utf8.data(), utf8.size());
    std::memcpy(out, text.c_str(), text.size() + 1);
    *size = static_cast<uint32_t>(text.size());
    return ASN1_OK;
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

}  // extern "C"

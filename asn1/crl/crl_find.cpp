// FindX509CrlFind: a certificate looked up by issuer and serial number in a
// CRL, following the certificateIssuer extensions of an indirect CRL (RFC
// 5280, 5.3.3): from an entry that carries one, that issuer stands for it and
// for every later entry until the next one.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/signed_record.h"
#include "asn1/crl/crl_types.h"
#include "asn1/engine/engine.h"
#include "asn1/extensions/extension_list.h"
#include "asn1/names/name_types.h"
#include "asn1/oid/oid_tables.h"
#include "asn1/oid/oid_value.h"

namespace {

// The working limit of an issuer's encoding and of a certificateIssuer value.
constexpr std::size_t kIssuerLimit = 1500;

struct Bytes {
  const uint8_t* data = nullptr;
  std::size_t length = 0;
};

// The first byte is compared in place: most entries differ there.
inline bool same(const Bytes& a, const uint8_t* data, std::size_t length) {
  return a.length == length && (length == 0 || (a.data[0] == data[0] && std::memcmp(a.data, data, length) == 0));
}

// The issuer an entry's certificateIssuer names: the last directoryName's
// DER as it stands in the value, or none (`found` false) when the value names
// no directory. 49 for a value over the working limit.
int certificate_issuer(const Asn1ScalarValue* value, std::vector<uint8_t>* issuer, bool* found) {
  if (value->length > kIssuerLimit) return ASN1_ERR_BUFFER;
  X509GeneralNames* names = nullptr;
  const int result = DecodeX509GeneralNames(value->bytes, value->length, &names);
  if (result != ASN1_OK) return result;
  *found = false;
  for (uint32_t i = 0; i < names->count; ++i) {
    const auto* name = static_cast<const Asn1ChoiceValue*>(names->items[i]);
    const auto* directory = name == nullptr ? nullptr : static_cast<const Asn1ScalarValue*>(name->value);
    if (name == nullptr || name->index != asn1::kDirectoryName || directory == nullptr) continue;
    issuer->assign(directory->bytes, directory->bytes + directory->length);
    *found = true;
  }
  FreeX509GeneralNames(names);
  return ASN1_OK;
}

// The value of the entry's first extension of the type, or null. Read here
// rather than through the extension list's own search: this runs for every
// entry of lists of 100,000 and more.
inline const Asn1ScalarValue* certificate_issuer_value(void* const* entry, const Bytes& type) {
  const auto* extensions = static_cast<const Asn1List*>(entry[asn1::kEntryExtensions]);
  if (extensions == nullptr) return nullptr;
  for (uint32_t i = 0; i < extensions->count; ++i) {
    const auto* extension = static_cast<void* const*>(extensions->items[i]);
    if (extension == nullptr) continue;
    const auto* id = static_cast<const Asn1ScalarValue*>(extension[asn1::kExtensionId]);
    if (id != nullptr && same(type, id->bytes, id->length))
      return static_cast<const Asn1ScalarValue*>(extension[asn1::kExtensionValue]);
  }
  return nullptr;
}

int find(const X509Crl* crl, const X509Name* issuer, const uint8_t* serial, uint32_t serial_length,
         uint32_t* index) {
  void** tbs = asn1::signed_body_of(crl);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  std::vector<uint8_t> wanted;
  int result = asn1::encode_to_vector(issuer, &asn1::kRdnSequenceDescriptor, &wanted);
  if (result != ASN1_OK) return result;

  const Asn1List* crl_issuer = asn1::rdn_sequence_of(static_cast<const Asn1ChoiceValue*>(tbs[asn1::kCrlIssuer]));
  if (crl_issuer == nullptr) return ASN1_ERR_ABSENT;
  std::vector<uint8_t> current;
  result = asn1::encode_to_vector(crl_issuer, &asn1::kRdnSequenceDescriptor, &current);
  if (result != ASN1_OK) return result;
  if (current.size() > kIssuerLimit) return ASN1_ERR_BUFFER;
  // Entries match only while the current issuer is the one looked for.
  bool issuer_matches = same(Bytes{wanted.data(), wanted.size()}, current.data(), current.size());

  const auto* entries = static_cast<const Asn1List*>(tbs[asn1::kCrlRevoked]);
  if (entries == nullptr) return ASN1_ERR_NOT_FOUND;
  uint8_t certificate_issuer_type[asn1::kPrefixedOidCapacity];
  asn1::prefixed_oid_from_text(asn1::kOidCertificateIssuer, certificate_issuer_type);
  const Bytes issuer_type{certificate_issuer_type + 1, certificate_issuer_type[0]};
  const Bytes wanted_serial{serial, serial_length};
  // Serials first: the issuer matters only at an entry with the serial
  // looked for. The certificateIssuers up to it are followed then, each
  // entry's once, so that a serial listed nowhere costs one pass over the
  // serials alone.
  uint32_t followed = 0;  // entries whose certificateIssuer has been followed
  for (uint32_t i = 0; i < entries->count; ++i) {
    // The walk waits on memory, not on work: the entry 32 ahead, its record
    // and the serial carved after it, is asked for early.
    if (i + 32 < entries->count) {
      const auto ahead = reinterpret_cast<std::uintptr_t>(entries->items[i + 32]);
      __builtin_prefetch(reinterpret_cast<const void*>(ahead));
      __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64));
    }
    const auto* entry = static_cast<void* const*>(entries->items[i]);
    if (entry == nullptr) continue;
    const auto* entry_serial = static_cast<const Asn1ScalarValue*>(entry[asn1::kEntrySerial]);
    if (entry_serial == nullptr || !same(wanted_serial, entry_serial->bytes, entry_serial->length)) continue;
    for (; followed <= i; ++followed) {
      const auto* earlier = static_cast<void* const*>(entries->items[followed]);
      const Asn1ScalarValue* value = earlier == nullptr ? nullptr : certificate_issuer_value(earlier, issuer_type);
      if (value == nullptr) continue;
      bool found = false;
      result = certificate_issuer(value, &current, &found);
      if (result != ASN1_OK) return result;
      issuer_matches = found && same(Bytes{wanted.data(), wanted.size()}, current.data(), current.size());
    }
    if (issuer_matches) {
      *index = i;
      return ASN1_OK;
    }
  }
  return ASN1_ERR_NOT_FOUND;
}

}  // namespace

extern "C" {

int FindX509CrlFind(const X509Crl* crl, const X509Name* issuer, const uint8_t* serial, uint32_t serialLength,
                    uint32_t* index) {
  if (issuer == nullptr || (serial == nullptr && serialLength != 0) || index == nullptr) return ASN1_ERR_PARAM;
  try {
    return find(crl, issuer, serial, serialLength, index);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

}  // extern "C"

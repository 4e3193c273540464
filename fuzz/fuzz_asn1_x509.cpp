// The ASN.1 library's readers of names, extensions, certificates and CRLs
// on any bytes: what decodes is walked through every getter,
// compared with itself, encoded, and encoding what that decodes to gives the
// same bytes. The first byte picks the reader.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "asn1/asn1_api.h"
#include "fuzz/asn1_extension_values.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

using Encoder = int (*)(const Asn1List*, uint8_t*, uint32_t*);
using Decoder = int (*)(const uint8_t*, uint32_t, Asn1List**);

std::vector<uint8_t> encoded(Encoder encode, const Asn1List* value) {
  uint32_t size = 0;
  if (encode(value, nullptr, &size) != 0) return {};
  std::vector<uint8_t> out(size);
  require(encode(value, out.data(), &size) == 0 && size == out.size());
  return out;
}

// What encodes decodes again to the same encoding.
void require_stable(Decoder decode, Encoder encode, void (*release)(Asn1List*), const Asn1List* value) {
  const std::vector<uint8_t> first = encoded(encode, value);
  if (first.empty()) return;
  Asn1List* again = nullptr;
  require(decode(first.data(), static_cast<uint32_t>(first.size()), &again) == 0);
  require(encoded(encode, again) == first);
  release(again);
}

int encode_name(const Asn1List* v, uint8_t* out, uint32_t* size) { return EncodeX509Name(v, out, size); }
int decode_name(const uint8_t* d, uint32_t n, Asn1List** out) { return DecodeX509Name(d, n, out); }
void free_name(Asn1List* v) { FreeX509Name(v); }
int encode_general(const Asn1List* v, uint8_t* out, uint32_t* size) { return EncodeX509GeneralNames(v, out, size); }
int decode_general(const uint8_t* d, uint32_t n, Asn1List** out) { return DecodeX509GeneralNames(d, n, out); }
void free_general(Asn1List* v) { FreeX509GeneralNames(v); }

std::vector<uint8_t> encoded_slot(const X509Extensions* slot) {
  uint32_t size = 0;
  require(EncodeX509Extensions(slot, nullptr, &size) == 0);
  std::vector<uint8_t> out(size);
  require(EncodeX509Extensions(slot, out.data(), &size) == 0 && size == out.size());
  return out;
}

void name_getters(X509Name* name) {
  uint32_t rdns = 0;
  require(GetX509NameRdnCount(name, &rdns) == 0);
  for (uint32_t r = 0; r < rdns; ++r) {
    uint32_t entries = 0;
    if (GetX509NameEntryCount(name, r, &entries) != 0) continue;
    for (uint32_t e = 0; e < entries; ++e) {
      uint32_t value_size = 0, type_size = 0;
      uint8_t string_type = 0;
      if (GetX509NameEntry(name, r, e, nullptr, &value_size, &string_type, nullptr, &type_size) != 0) continue;
      std::vector<uint8_t> value(value_size + 1), type(type_size + 1);
      require(GetX509NameEntry(name, r, e, value.data(), &value_size, &string_type, type.data(), &type_size) == 0);
    }
  }
  const int same = CompareX509Names(name, name);
  require(same == 0 || same == 311);
  require_stable(decode_name, encode_name, free_name, name);
  while (rdns-- > 0) DeleteX509NameEntry(name, 0, 0);
}

void general_name_getters(X509GeneralNames* list) {
  uint32_t count = 0;
  require(GetX509GeneralNameCount(list, &count) == 0);
  X509GeneralNames* rebuilt = nullptr;
  require(CreateX509GeneralNames(&rebuilt) == 0);
  for (uint32_t i = 0; i < count; ++i) {
    int alternative = -1;
    uint32_t size = 0;
    if (GetX509GeneralName(list, i, &alternative, nullptr, &size) != 0) continue;
    std::vector<uint8_t> kept(size + 1);
    require(GetX509GeneralName(list, i, &alternative, kept.data(), &size) == 0);
    AddX509GeneralName(rebuilt, alternative, kept.data(), size);
  }
  X509Name* directory = nullptr;
  if (GetX509NameFromGeneralNames(list, &directory) == 0) {
    name_getters(directory);
    FreeX509Name(directory);
  }
  require_stable(decode_general, encode_general, free_general, list);
  require_stable(decode_general, encode_general, free_general, rebuilt);
  FreeX509GeneralNames(rebuilt);
}

void extension_list_getters(X509Extensions* slot) {
  uint32_t count = 0;
  require(GetX509ExtensionsExtensionsCount(slot, &count) == 0);
  X509Extensions* rebuilt = nullptr;
  require(CreateX509Extensions(&rebuilt) == 0);
  bool whole = true;  // every extension rebuilt
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t type_size = 0, value_size = 0;
    int critical = -1;
    // A type too long for its length byte is not handed out.
    if (GetX509ExtensionsExtension(slot, i, nullptr, &type_size, &critical, nullptr, &value_size) != 0) {
      whole = false;
      continue;
    }
    std::vector<uint8_t> type(type_size), value(value_size + 1);
    require(GetX509ExtensionsExtension(slot, i, type.data(), &type_size, &critical, value.data(), &value_size) == 0);
    uint32_t found = count;
    require(FindX509Extension(slot, type.data(), &found) == 0 && found <= i);
    require(AddX509ExtensionsExtension(rebuilt, type.data(), critical, value.data(), value_size) == 0);
  }
  const std::vector<uint8_t> first = encoded_slot(slot);
  if (whole) require(encoded_slot(rebuilt) == first);
  X509Extensions* again = nullptr;
  require(DecodeX509Extensions(first.data(), static_cast<uint32_t>(first.size()), &again) == 0);
  require(encoded_slot(again) == first);
  FreeX509Extensions(again);
  // Every type removed leaves an empty list.
  while (GetX509ExtensionsExtensionsCount(rebuilt, &count) == 0 && count > 0) {
    uint32_t type_size = 0, value_size = 0;
    int critical = 0;
    require(GetX509ExtensionsExtension(rebuilt, 0, nullptr, &type_size, &critical, nullptr, &value_size) == 0);
    std::vector<uint8_t> type(type_size);
    require(GetX509ExtensionsExtension(rebuilt, 0, type.data(), &type_size, &critical, nullptr, &value_size) == 0);
    require(RemoveX509ExtensionsExtension2(rebuilt, type.data()) == 0);
  }
  FreeX509Extensions(rebuilt);
}

template <typename Getter>
void query(Getter get) {
  uint32_t size = 0;
  if (get(nullptr, &size) != 0) return;
  std::vector<uint8_t> out(size + 1);
  require(get(out.data(), &size) == 0);
}

std::vector<uint8_t> certificate_der(const Certificate* certificate) {
  uint32_t size = 0;
  if (EncodeCertificate(certificate, nullptr, &size) != 0) return {};
  std::vector<uint8_t> out(size);
  require(EncodeCertificate(certificate, out.data(), &size) == 0 && size == out.size());
  return out;
}

std::vector<uint8_t> crl_der(const X509Crl* crl) {
  uint32_t size = 0;
  if (EncodeX509Crl(crl, nullptr, &size) != 0) return {};
  std::vector<uint8_t> out(size);
  require(EncodeX509Crl(crl, out.data(), &size) == 0 && size == out.size());
  return out;
}

void certificate_getters(Certificate* c) {
  int version = 0;
  GetCertificateVersion(c, &version);
  query([&](uint8_t* o, uint32_t* s) { return GetCertificateSerialNumber(c, o, s); });
  query([&](uint8_t* o, uint32_t* s) { return GetCertificateToBeSignedPart(c, o, s); });
  query([&](uint8_t* o, uint32_t* s) { return GetCertificateSignature(c, o, s); });
  query([&](uint8_t* o, uint32_t* s) { return GetCertificatePublicKey(c, o, s); });
  query([&](uint8_t* o, uint32_t* s) { return GetCertificatePublicKeyGostR3410(c, o, s); });
  query([&](uint8_t* o, uint32_t* s) { return GetCertificateIssuerUniqueId(c, o, s, nullptr); });
  query([&](uint8_t* o, uint32_t* s) { return GetCertificateSubjectUniqueId(c, o, s, nullptr); });
  query([&](uint8_t* o, uint32_t* s) { return GetCertificateSubjectKeyIdentifier(c, o, s); });
  uint8_t oid[256], params[512];
  uint32_t oid_size = sizeof oid, params_size = sizeof params;
  GetCertificateSignatureAlgorithmOidAndParameters(c, oid, &oid_size, params, &params_size);
  oid_size = sizeof oid;
  params_size = sizeof params;
  GetCertificatePublicKeyAlgorithmOidAndParameters(c, oid, &oid_size, params, &params_size);
  LibraryTime* time = nullptr;
  require(CreateLibraryTime(&time) == 0);
  GetCertificateValidNotBefore(c, time);
  GetCertificateValidNotAfter(c, time);
  FreeLibraryTime(time);
  uint8_t key_id[64], issuer[2048], serial[256];
  uint32_t key_id_size = sizeof key_id, issuer_size = sizeof issuer, serial_size = sizeof serial;
  GetCertificateAuthorityKeyIdentifier(c, key_id, &key_id_size, issuer, &issuer_size, serial, &serial_size);
  X509Name* aki_issuer = nullptr;
  key_id_size = sizeof key_id;
  serial_size = sizeof serial;
  if (GetCertificateAuthorityKeyIdentifier2(c, key_id, &key_id_size, &aki_issuer, serial, &serial_size) == 0 &&
      aki_issuer != nullptr) {
    IsCertificateCorrespondToAuthKeyIdent(c, nullptr, 0, aki_issuer, serial, serial_size);
    FreeX509Name(aki_issuer);
  }
  IsCertificateCorrespondToAuthKeyIdent(c, key_id, key_id_size, nullptr, nullptr, 0);
  X509Name *issuer_name = nullptr, *subject = nullptr;
  if (GetCertificateIssuer(c, &issuer_name) == 0) name_getters(issuer_name);
  if (GetCertificateSubject(c, &subject) == 0) name_getters(subject);
  X509Extensions* slot = nullptr;
  if (GetCertificateExtensions(c, &slot) == 0 && *slot != nullptr) extension_list_getters(slot);

  // Encoded, decoded and encoded again: the same bytes; the to-be-signed
  // part is the same as the one inside.
  std::vector<uint8_t> first = certificate_der(c);
  // DER holding a PEM marker is read as the PEM text it holds.
  const char marker[] = "-----";
  if (first.empty() || std::search(first.begin(), first.end(), marker, marker + 5) != first.end()) return;
  Certificate* again = nullptr;
  require(DecodeCertificate(first.data(), static_cast<uint32_t>(first.size()), &again) == 0);
  require(certificate_der(again) == first);
  FreeCertificate(again);
}

void crl_getters(X509Crl* crl) {
  int version = 0;
  GetX509CrlVersion(crl, &version);
  query([&](uint8_t* o, uint32_t* s) { return GetX509CrlToBeSignedPart(crl, o, s); });
  query([&](uint8_t* o, uint32_t* s) { return GetX509CrlSignature(crl, o, s); });
  uint8_t oid[256], params[512];
  uint32_t oid_size = sizeof oid, params_size = sizeof params;
  GetX509CrlSignatureAlgorithmOidAndParameters(crl, oid, &oid_size, params, &params_size);
  LibraryTime* time = nullptr;
  require(CreateLibraryTime(&time) == 0);
  GetX509CrlThisUpdate(crl, time);
  GetX509CrlNextUpdate(crl, time);
  X509Name* issuer = nullptr;
  uint32_t count = 0;
  require(GetX509CrlRevokedCertificateCount(crl, &count) == 0);
  const bool has_issuer = GetX509CrlIssuer(crl, &issuer) == 0;
  for (uint32_t i = 0; i < count && i < 64; ++i) {
    GetX509CrlRevokedCertificateRevokationDate(crl, i, time);
    X509Extensions* entry = nullptr;
    if (GetX509CrlRevokedCertificateExtensions(crl, i, &entry) == 0 && *entry != nullptr)
      extension_list_getters(entry);
    uint8_t serial[512];
    uint32_t serial_size = sizeof serial;
    uint32_t index = count;
    // An entry is found at its own place or at an earlier one of that
    // serial under that issuer.
    if (has_issuer && GetX509CrlRevokedCertificateSerialNumber(crl, i, serial, &serial_size) == 0 &&
        FindX509CrlFind(crl, issuer, serial, serial_size, &index) == 0)
      require(index < count);
  }
  FreeLibraryTime(time);
  if (has_issuer) name_getters(issuer);
  X509Extensions* slot = nullptr;
  if (GetX509CrlExtensions(crl, &slot) == 0 && *slot != nullptr) extension_list_getters(slot);

  std::vector<uint8_t> first = crl_der(crl);
  if (first.empty()) return;
  X509Crl* again = nullptr;
  require(DecodeX509Crl(first.data(), static_cast<uint32_t>(first.size()), &again) == 0);
  require(crl_der(again) == first);
  FreeX509Crl(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1 || size > UINT32_MAX) return 0;
  const uint8_t* body = data + 1;
  const auto length = static_cast<uint32_t>(size - 1);
  switch (data[0] % 6) {
    case 0: {
      X509Name* name = nullptr;
      if (DecodeX509Name(body, length, &name) == 0) {
        name_getters(name);
        FreeX509Name(name);
      }
      break;
    }
    case 1: {
      X509Extensions* slot = nullptr;
      if (DecodeX509Extensions(body, length, &slot) == 0) {
        extension_list_getters(slot);
        FreeX509Extensions(slot);
      }
      break;
    }
    case 2:
      fuzz_extension_value(data[0] / 6u, body, length);
      break;
    case 4: {
      // A writable copy: PEM and Base64 are decoded in place.
      std::vector<uint8_t> text(body, body + length);
      Certificate* certificate = nullptr;
      if (DecodeCertificate(text.data(), length, &certificate) == 0) {
        certificate_getters(certificate);
        FreeCertificate(certificate);
      }
      break;
    }
    case 5: {
      X509Crl* crl = nullptr;
      if (DecodeX509Crl(body, length, &crl) == 0) {
        crl_getters(crl);
        FreeX509Crl(crl);
      }
      break;
    }
    default: {
      X509GeneralNames* list = nullptr;
      if (DecodeX509GeneralNames(body, length, &list) == 0) {
        general_name_getters(list);
        FreeX509GeneralNames(list);
      }
    }
  }
  return 0;
}

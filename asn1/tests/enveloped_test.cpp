// CMS enveloped data, KeyTransRecipientInfo and GostR3410-KeyTransport: the
// committed set made by OpenSSL's engine reads back and rebuilds, and the
// edge cases of the three structures, on every target.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/cms_fixture.h"
#include "asn1/tests/enveloped_fixture.h"
#include "asn1/tests/pki_fixture.h"

using namespace asn1_test;

namespace {

// LengthPrefixedOids.
const uint8_t kGost2001Oid[] = {6, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x13};           // 1.2.643.2.2.19
const uint8_t kGost89Oid[] = {6, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x15};             // 1.2.643.2.2.21
const uint8_t kCipherSetAOid[] = {7, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x1F, 0x01};   // 1.2.643.2.2.31.1
const uint8_t kCipherSetBOid[] = {7, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x1F, 0x02};   // 1.2.643.2.2.31.2
// The leading count doubles as the DER length octet, so tag 06 followed by this array is the
// complete element: 06 04 2A 03 04 05, the last six bytes of kBareEnvelope.
const uint8_t kTestAlgorithmOid[] = {4, 0x2A, 0x03, 0x04, 0x05};                   // 1.2.3.4.5

// An element with a short-form length.
std::vector<uint8_t> tlv(uint8_t identifier, const std::vector<uint8_t>& contents) {
  // Two header bytes come before the contents. A single length octet in short form reaches 127, so
  // longer contents would give a malformed element; the largest one built in these tests has 44
  // bytes.
  std::vector<uint8_t> out(contents.size() + 2);
  out[0] = identifier;
  out[1] = static_cast<uint8_t>(contents.size());
  std::copy(contents.begin(), contents.end(), out.begin() + 2);
  return out;
}

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// version 0, no recipients, encryptedContentInfo { data, 1.2.3.4.5 }.
const std::string kBareEnvelope = "30 1A 02 01 00 31 00 30 13 06 09 2A 86 48 86 F7 0D 01 07 01 30 06 06 04 2A 03 04 05";

// Sets just the fields that must be there, so the result encodes as kBareEnvelope. Its length 1A
// is 26: 3 bytes of version, 2 for the recipient SET, written even when empty, and 21 of
// encryptedContentInfo. Tests compare against it to show that a removed field leaves nothing
// behind.
EnvelopedDataHandle bare_envelope() {
  CmsEnvelopedData* env = nullptr;
  EXPECT_EQ(CreateCmsEnvelopedData(&env), 0);
  EXPECT_EQ(SetCmsEnvelopedDataVersion(env, 0), 0);
  EXPECT_EQ(SetCmsEnvelopedDataEncryptedContentTypeOid(env, kDataOid), 0);
  EXPECT_EQ(SetCmsEnvelopedDataContentEncryptionAlgorithmOidAndParameters(env, kTestAlgorithmOid, nullptr, 0), 0);
  return EnvelopedDataHandle(env);
}

std::string encoded(const CmsEnvelopedData* env) { return hex(encode_enveloped_data(env)); }

KeyTransportHandle new_key_transport() {
  GostR3410KeyTransport* kt = nullptr;
  EXPECT_EQ(CreateGostR3410KeyTransport(&kt), 0);
  return KeyTransportHandle(kt);
}

std::string encoded(const GostR3410KeyTransport* kt) { return hex(encode_key_transport(kt)); }

KeyTransHandle new_key_trans() {
  KeyTrans* kt = nullptr;
  EXPECT_EQ(CreateKeyTrans(&kt), 0);
  return KeyTransHandle(kt);
}

// An ANY value holding the element, as the caller hands an other recipient.
void* any_value(const std::vector<uint8_t>& element) {
  // The ANY kind keeps the element whole, identifier and length included, which lets the envelope
  // check its tag. free_any has to describe the value in the same way.
  static const Asn1TypeDescriptor any = {0, 0, 0, ASN1_KIND_ANY, -1, sizeof(Asn1ScalarValue), nullptr, 0, nullptr};
  void* value = nullptr;
  uint32_t consumed = 0;
  EXPECT_EQ(Asn1DecodeItem(element.data(), static_cast<uint32_t>(element.size()), &any, &value, &consumed), 0);
  // The caller owns the result until an add succeeds. After a refused add it still has to go to
  // free_any.
  return value;
}

void free_any(void* value) {
  static const Asn1TypeDescriptor any = {0, 0, 0, ASN1_KIND_ANY, -1, sizeof(Asn1ScalarValue), nullptr, 0, nullptr};
  FreeAsn1Object(&any, value);
}

// The stored bytes start at the element's identifier, so the text compares directly with the hex
// an element was made from.
std::string element_of(const void* any) {
  const auto* value = static_cast<const Asn1ScalarValue*>(any);
  return hex(value->bytes, value->length);
}

}  // namespace

TEST(CmsEnvelopedFiles, CommittedSetReadsBackAndRebuilds) { check_enveloped_files(kPki); }

TEST(CmsEnvelopedFiles, RecipientsKeyTransportsAndContent) {
  const std::vector<uint8_t> content = read_file(kPki + "/cms_content.txt");
  for (const EnvelopedFile& file : enveloped_files()) {
    SCOPED_TRACE(file.file);
    const bool by_key_id = file.file == "cms_enveloped_keyid.der";
    EnvelopedDataHandle env = enveloped_data_of(read_file(kPki + "/" + file.file));
    ASSERT_TRUE(env);
    int version = -1;
    ASSERT_EQ(GetCmsEnvelopedDataVersion(env.get(), &version), 0);
    // In CMS a recipient named by key identifier has version 2, and that raises the envelope's
    // version from 0 to 2.
    EXPECT_EQ(version, by_key_id ? 2 : 0);
    // Starts at a value the file cannot give, so the zero checked below must have been written by
    // the getter.
    uint32_t count = 9;
    ASSERT_EQ(GetCmsEnvelopedDataCertificatesCount(env.get(), &count), 0);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(GetCmsEnvelopedDataRecipientInfosCount(env.get(), &count), 0);
    ASSERT_EQ(count, 2u);

    // Each recipient names one of the two certificates.
    std::vector<std::string> named;
    for (uint32_t i = 0; i < count; ++i) {
      void* value = nullptr;
      int type = 0;
      ASSERT_EQ(GetCmsEnvelopedDataRecipientInfo(env.get(), i, &value, &type), 0);
      ASSERT_EQ(type, 1);
      auto* kt = static_cast<KeyTrans*>(value);
      X509Name* issuer = nullptr;
      uint8_t serial[32];
      uint32_t serial_size = sizeof serial, key_size = 7;
      ASSERT_EQ(GetKeyTransRecipientIdentifier(kt, &issuer, serial, &serial_size, nullptr, &key_size), 0);
      // Each recipient is tried against both certificates, so the test does not depend on the
      // order in which the SET holds them. A match adds the user's name to `named`.
      for (const char* user : {"user_A", "user_XA"}) {
        CertificateHandle certificate = decode_certificate(read_file(kPki + "/" + user + ".der"));
        ASSERT_TRUE(certificate);
        if (by_key_id) {
          EXPECT_EQ(issuer, nullptr);
          // The first call gave only the length of the key identifier; this one fetches the bytes
          // to compare with the certificate's own identifier.
          const std::vector<uint8_t> key = queried_bytes([&](uint8_t* out, uint32_t* size) {
            return GetKeyTransRecipientIdentifier(kt, &issuer, serial, &serial_size, out, size);
          });
          if (key == queried_bytes([&](uint8_t* out, uint32_t* size) {
                return GetCertificateSubjectKeyIdentifier(certificate.get(), out, size);
              }))
            named.push_back(user);
        } else {
          EXPECT_EQ(key_size, 0u);
          X509Name* certificate_issuer = nullptr;
          ASSERT_EQ(GetCertificateIssuer(certificate.get(), &certificate_issuer), 0);
          // Checked for both users, so the two certificates share one issuer. The name alone
          // cannot tell the recipients apart, and the serial number decides the match.
          EXPECT_EQ(CompareX509Names(issuer, certificate_issuer), 0);
          if (std::vector<uint8_t>(serial, serial + serial_size) ==
              queried_bytes([&](uint8_t* out, uint32_t* size) {
                return GetCertificateSerialNumber(certificate.get(), out, size);
              }))
            named.push_back(user);
        }
      }

      std::vector<uint8_t> oid(16);
      uint32_t oid_size = static_cast<uint32_t>(oid.size()), params_size = 0;
      // The identifier is really fetched while the null parameters pointer asks for their size
      // only. On return oid_size is the identifier's length, 7 here with its count byte.
      ASSERT_EQ(GetKeyTransKeyEncryptionAlgorithmOidAndParameters(kt, oid.data(), &oid_size, nullptr, &params_size),
                0);
      EXPECT_EQ(hex(oid.data(), oid_size), hex(kGost2001Oid, sizeof kGost2001Oid));

      KeyTransportHandle transport = key_transport_of(
          queried_bytes([&](uint8_t* out, uint32_t* size) { return GetKeyTransEncryptedKey(kt, out, size); }));
      ASSERT_TRUE(transport);
      // Takes any getter with the usual buffer and size arguments and gives the length of its
      // field in this transport. An absent mask key therefore counts as 0.
      const auto size_of_field = [&](auto get) {
        return queried_bytes([&](uint8_t* out, uint32_t* size) { return get(transport.get(), out, size); }).size();
      };
      // The sizes follow from GOST 28147-89: a 256-bit key is 32 bytes, its MAC 4 and the UKM 8.
      // No mask key is present.
      EXPECT_EQ(size_of_field(GetGostR3410KeyTransportEncryptedKey), 32u);
      EXPECT_EQ(size_of_field(GetGostR3410KeyTransportMaskKey), 0u);
      EXPECT_EQ(size_of_field(GetGostR3410KeyTransportMacKey), 4u);
      EXPECT_EQ(size_of_field(GetGostR3410KeyTransportUkm), 8u);
      EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* size) {
                  return GetGostR3410KeyTransportEncryptionParamSetOid(transport.get(), out, size);
                })),
                hex(kCipherSetAOid, sizeof kCipherSetAOid));
      const std::vector<uint8_t> ephemeral = queried_bytes([&](uint8_t* out, uint32_t* size) {
        return GetGostR3410KeyTransportEphemeralPublicKey(transport.get(), out, size);
      });
      // The public key is itself an encoded OCTET STRING: 04 40 and then 64 bytes, two 32-byte
      // coordinates, which makes 66.
      ASSERT_EQ(ephemeral.size(), 66u);
      EXPECT_EQ(hex(ephemeral).substr(0, 4), "0440");
      // The earlier call shrank oid_size to the length it returned, so the full capacity is
      // restored before the buffer is used again.
      oid_size = static_cast<uint32_t>(oid.size());
      ASSERT_EQ(GetGostR3410KeyTransportEphemeralPublicKeyAlgorithmOidAndParameters(transport.get(), oid.data(),
                                                                                    &oid_size, nullptr, &params_size),
                0);
      EXPECT_EQ(hex(oid.data(), oid_size), hex(kGost2001Oid, sizeof kGost2001Oid));
      EXPECT_GT(params_size, 0u);
    }
    // Sorting removes the dependence on recipient order. Equality with the two names then also
    // shows that each certificate matched exactly once, since a repeated match would give a third
    // or a doubled name.
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{"user_A", "user_XA"}));

    EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* size) {
                return GetCmsEnvelopedDataEncryptedContentTypeOid(env.get(), out, size);
              })),
              hex(kDataOid, sizeof kDataOid));
    std::vector<uint8_t> oid(16);
    uint32_t oid_size = static_cast<uint32_t>(oid.size()), params_size = 0;
    ASSERT_EQ(GetCmsEnvelopedDataContentEncryptionAlgorithmOidAndParameters(env.get(), oid.data(), &oid_size, nullptr,
                                                                            &params_size),
              0);
    EXPECT_EQ(hex(oid.data(), oid_size), hex(kGost89Oid, sizeof kGost89Oid));
    // CFB: as long as the content.
    EXPECT_EQ(queried_bytes([&](uint8_t* out, uint32_t* size) {
                return GetCmsEnvelopedDataEncryptedContent(env.get(), out, size);
              }).size(),
              content.size());
    RsaAttributes* unprotected = nullptr;
    ASSERT_EQ(GetCmsEnvelopedDataUnprotectedAttributes(env.get(), &unprotected), 0);
    // The getter succeeds even without attributes: it returns the slot, and the slot holds null.
    EXPECT_EQ(*unprotected, nullptr);
  }
}

TEST(CmsEnvelopedFiles, PemOfEachStructureDecodesInPlace) {
  EnvelopedDataHandle env = enveloped_data_of(read_file(kPki + "/cms_enveloped.der"));
  ASSERT_TRUE(env);
  void* value = nullptr;
  int type = 0;
  ASSERT_EQ(GetCmsEnvelopedDataRecipientInfo(env.get(), 0, &value, &type), 0);
  auto* kt = static_cast<KeyTrans*>(value);
  // The three byte strings come from one file and nest in each other: the envelope, its first
  // recipient, and the key transport in that recipient's encryptedKey.
  const std::vector<uint8_t> envelope = encode_enveloped_data(env.get());
  const std::vector<uint8_t> recipient =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodeKeyTrans(kt, out, size); });
  const std::vector<uint8_t> transport =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return GetKeyTransEncryptedKey(kt, out, size); });

  const struct {
    const std::vector<uint8_t>* der;
    // The three decoders have different output types, so each is wrapped in a lambda that decodes,
    // frees the result and returns just the code. The plain function pointer works because the
    // lambdas capture nothing.
    int (*decode)(uint8_t*, uint32_t);
  } cases[] = {
      {&envelope,
       [](uint8_t* data, uint32_t length) {
         CmsEnvelopedData* out = nullptr;
         const int result = DecodeCmsEnvelopedData(data, length, &out);
         FreeCmsEnvelopedData(out);
         return result;
       }},
      {&recipient,
       [](uint8_t* data, uint32_t length) {
         KeyTrans* out = nullptr;
         const int result = DecodeKeyTrans(data, length, &out);
         FreeKeyTrans(out);
         return result;
       }},
      {&transport,
       [](uint8_t* data, uint32_t length) {
         GostR3410KeyTransport* out = nullptr;
         const int result = DecodeGostR3410KeyTransport(data, length, &out);
         FreeGostR3410KeyTransport(out);
         return result;
       }},
  };
  for (const auto& c : cases) {
    uint32_t size = 0;
    // The null buffer makes this a size query; the second call writes the PEM into a buffer of
    // that size.
    ASSERT_EQ(EncodePem(c.der->data(), static_cast<uint32_t>(c.der->size()), "CMS", nullptr, &size), 0);
    std::vector<uint8_t> pem(size);
    ASSERT_EQ(EncodePem(c.der->data(), static_cast<uint32_t>(c.der->size()), "CMS", pem.data(), &size), 0);
    EXPECT_EQ(c.decode(pem.data(), size), 0);
    // The decoder writes the DER over the front of the PEM it was given. That fits because base64
    // takes four characters for three bytes, so only the first der->size() bytes are compared and
    // the rest is leftover text.
    EXPECT_TRUE(std::vector<uint8_t>(pem.begin(), pem.begin() + c.der->size()) == *c.der);
  }
}

TEST(CmsKeyTransport, SettersMakeTheRecordsTheyNeed) {
  KeyTransportHandle kt = new_key_transport();
  uint32_t size = 5;
  EXPECT_EQ(GetGostR3410KeyTransportUkm(kt.get(), nullptr, &size), ASN1_ERR_ABSENT);
  EXPECT_EQ(GetGostR3410KeyTransportEncryptionParamSetOid(kt.get(), nullptr, &size), ASN1_ERR_ABSENT);
  EXPECT_EQ(GetGostR3410KeyTransportEphemeralPublicKey(kt.get(), nullptr, &size), ASN1_ERR_ABSENT);
  // The mask key is a plain optional field, not part of the transport parameters, so its absence
  // reads as success with size 0 and not as ASN1_ERR_ABSENT.
  EXPECT_EQ(GetGostR3410KeyTransportMaskKey(kt.get(), nullptr, &size), 0);
  EXPECT_EQ(size, 0u);

  // The UKM brings the transport parameters with an empty identifier.
  const std::vector<uint8_t> ukm = bytes("AA BB");
  // This setter has to create the parameters record, whose identifier is not optional. The
  // identifier is therefore written empty, 06 00, and reads back as a lone count byte of 0.
  ASSERT_EQ(SetGostR3410KeyTransportUkm(kt.get(), ukm.data(), 2), 0);
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) {
              return GetGostR3410KeyTransportEncryptionParamSetOid(kt.get(), out, n);
            })),
            "00");
  // The outer length 0E is 14: six bytes for 30 04 with an empty encrypted key and an empty MAC,
  // and eight for A0 06 with the empty identifier and the UKM.
  EXPECT_EQ(encoded(kt.get()), unspaced("30 0E 30 04 04 00 04 00 A0 06 06 00 04 02 AA BB"));

  // A second parameter set replaces the first.
  ASSERT_EQ(SetGostR3410KeyTransportEncryptionParamSetOid(kt.get(), kCipherSetAOid), 0);
  ASSERT_EQ(SetGostR3410KeyTransportEncryptionParamSetOid(kt.get(), kCipherSetBOid), 0);
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) {
              return GetGostR3410KeyTransportEncryptionParamSetOid(kt.get(), out, n);
            })),
            hex(kCipherSetBOid, sizeof kCipherSetBOid));
  // The reference for the removals below. It already has the UKM and the second parameter set, so
  // it shows that removing a field leaves those untouched.
  const std::string without_mask = encoded(kt.get());

  // The mask key is written under [0] and removed by length 0.
  const std::vector<uint8_t> mask(32, 0x5A);
  ASSERT_EQ(SetGostR3410KeyTransportMaskKey(kt.get(), mask.data(), 32), 0);
  // The inner length 26 is 38: an empty encrypted key takes 2 bytes, the mask 34 as 80 20 and its
  // 32 bytes, and an empty MAC 2. The search text stops after two mask bytes.
  EXPECT_NE(encoded(kt.get()).find("3026040080205A5A"), std::string::npos) << encoded(kt.get());
  ASSERT_EQ(SetGostR3410KeyTransportMaskKey(kt.get(), mask.data(), 0), 0);
  EXPECT_EQ(encoded(kt.get()), without_mask);

  // The ephemeral key: its record is made by either setter and removed by a
  // null identifier or null bytes.
  const std::vector<uint8_t> key = bytes("04 02 01 02");
  ASSERT_EQ(SetGostR3410KeyTransportEphemeralPublicKey(kt.get(), key.data(), 4), 0);
  ASSERT_EQ(SetGostR3410KeyTransportEphemeralPublicKeyAlgorithmOidAndParameters(kt.get(), kGost2001Oid, nullptr, 0),
            0);
  // The length 11 is 17: ten bytes of algorithm, 30 08 and the identifier, and seven of BIT
  // STRING. The 00 after 03 05 is the count of unused bits, which the getter below leaves out of
  // the key it returns.
  EXPECT_NE(encoded(kt.get()).find(unspaced("A0 11 30 08 06 06 2A 85 03 02 02 13 03 05 00 04 02 01 02")),
            std::string::npos)
      << encoded(kt.get());
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) {
              return GetGostR3410KeyTransportEphemeralPublicKey(kt.get(), out, n);
            })),
            "04020102");
  // A null identifier removes the whole record, key bytes included, and the encoding falls back to
  // the reference.
  ASSERT_EQ(SetGostR3410KeyTransportEphemeralPublicKeyAlgorithmOidAndParameters(kt.get(), nullptr, nullptr, 0), 0);
  EXPECT_EQ(encoded(kt.get()), without_mask);
  ASSERT_EQ(SetGostR3410KeyTransportEphemeralPublicKey(kt.get(), key.data(), 4), 0);
  // The same removal from the other side: null key bytes drop the record, so the next read reports
  // it absent.
  ASSERT_EQ(SetGostR3410KeyTransportEphemeralPublicKey(kt.get(), nullptr, 0), 0);
  EXPECT_EQ(GetGostR3410KeyTransportEphemeralPublicKey(kt.get(), nullptr, &size), ASN1_ERR_ABSENT);

  // Each of the other setters makes the parameters on a fresh structure.
  for (int setter = 0; setter < 3; ++setter) {
    KeyTransportHandle fresh = new_key_transport();
    int result = -1;
    if (setter == 0) result = SetGostR3410KeyTransportEncryptionParamSetOid(fresh.get(), kCipherSetAOid);
    if (setter == 1)
      result = SetGostR3410KeyTransportEphemeralPublicKeyAlgorithmOidAndParameters(fresh.get(), kGost2001Oid,
                                                                                   nullptr, 0);
    if (setter == 2) result = SetGostR3410KeyTransportEphemeralPublicKey(fresh.get(), key.data(), 4);
    ASSERT_EQ(result, 0) << setter;
    // On a fresh structure this getter gives ASN1_ERR_ABSENT, as checked at the start. A 0 with
    // size 0 therefore proves that the setter made the parameters record, with an empty UKM in it.
    EXPECT_EQ(GetGostR3410KeyTransportUkm(fresh.get(), nullptr, &size), 0) << setter;
    EXPECT_EQ(size, 0u);
  }
  // A null identifier is an error here, while for the ephemeral key it means removal: the
  // parameter set identifier cannot be left out of its record.
  EXPECT_EQ(SetGostR3410KeyTransportEncryptionParamSetOid(kt.get(), nullptr), ASN1_ERR_PARAM);
  EXPECT_EQ(SetGostR3410KeyTransportUkm(kt.get(), nullptr, 3), ASN1_ERR_PARAM);
  EXPECT_EQ(SetGostR3410KeyTransportEncryptedKey(nullptr, ukm.data(), 2), ASN1_ERR_PARAM);
}

TEST(CmsKeyTrans, RecipientIdentifierForms) {
  KeyTransHandle kt = new_key_trans();
  X509Name* issuer = nullptr;
  uint8_t serial[4] = {};
  uint32_t serial_size = sizeof serial, key_size = 9;
  // No form has been chosen yet, which is reported as absent; a null structure is a parameter
  // error instead.
  EXPECT_EQ(GetKeyTransRecipientIdentifier(kt.get(), &issuer, serial, &serial_size, nullptr, &key_size),
            ASN1_ERR_ABSENT);
  EXPECT_EQ(GetKeyTransRecipientIdentifier(nullptr, &issuer, serial, &serial_size, nullptr, &key_size),
            ASN1_ERR_PARAM);

  CertificateHandle certificate = decode_certificate(read_file(kPki + "/user_A.der"));
  ASSERT_TRUE(certificate);
  X509Name* name = nullptr;
  ASSERT_EQ(GetCertificateIssuer(certificate.get(), &name), 0);
  const std::vector<uint8_t> number = bytes("01 02");
  // A null serial and a zero length are both refused, so the next valid call is the one that first
  // chooses a form.
  EXPECT_EQ(SetKeyTransRecipientIdentifierIssuerAndSerialNumber(kt.get(), name, nullptr, 2), ASN1_ERR_PARAM);
  EXPECT_EQ(SetKeyTransRecipientIdentifierIssuerAndSerialNumber(kt.get(), name, number.data(), 0), ASN1_ERR_PARAM);
  ASSERT_EQ(SetKeyTransRecipientIdentifierIssuerAndSerialNumber(kt.get(), name, number.data(), 2), 0);

  // The serial goes into the caller's buffer: exactly its length is enough,
  // one byte less is 49 with its length, and there is no size query.
  const struct {
    bool give_issuer;
    bool give_serial;
    uint32_t capacity;
    int result;
    uint32_t size;
  } cases[] = {
      {true, true, 2, 0, 2}, {true, true, 4, 0, 2}, {true, true, 1, ASN1_ERR_BUFFER, 2},
      {true, false, 4, ASN1_ERR_PARAM, 4}, {false, true, 4, ASN1_ERR_PARAM, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capacity);
    std::fill(serial, serial + sizeof serial, 0);
    issuer = nullptr;
    // The call overwrites both sizes, so each case sets them again. With capacity 1 the two-byte
    // serial does not fit, and serial_size comes back as 2; in the parameter errors it keeps the 4
    // it was given.
    serial_size = c.capacity;
    key_size = 9;
    EXPECT_EQ(GetKeyTransRecipientIdentifier(kt.get(), c.give_issuer ? &issuer : nullptr,
                                             c.give_serial ? serial : nullptr, &serial_size, nullptr, &key_size),
              c.result);
    EXPECT_EQ(serial_size, c.size);
    // Started at 9 and expected to be 0 in the failing cases too: the issuer form reports no key
    // identifier even when the serial cannot be delivered.
    EXPECT_EQ(key_size, 0u);
    if (c.result == 0) {
      EXPECT_EQ(hex(serial, serial_size), "0102");
      EXPECT_EQ(CompareX509Names(issuer, name), 0);
    }
  }

  const std::vector<uint8_t> key = bytes("0A 0B 0C");
  // The identifier is a choice between two forms, so setting this one replaces the issuer and
  // serial set above.
  ASSERT_EQ(SetKeyTransRecipientIdentifierSubjectKeyIdentifier(kt.get(), key.data(), 3), 0);
  // Set to a real name beforehand, so the null checked below must come from the getter. In this
  // form the serial buffer may be null as well, because no serial is written.
  issuer = name;
  serial_size = 4;
  EXPECT_EQ(GetKeyTransRecipientIdentifier(kt.get(), &issuer, nullptr, &serial_size, nullptr, &key_size), 0);
  EXPECT_EQ(issuer, nullptr);
  EXPECT_EQ(serial_size, 0u);
  EXPECT_EQ(key_size, 3u);
  EXPECT_EQ(GetKeyTransRecipientIdentifier(kt.get(), nullptr, nullptr, nullptr, nullptr, nullptr), ASN1_ERR_PARAM);
  // The issuer and serial arguments may all be null in this form as long as the key size is given;
  // with that null too, the call above is a parameter error.
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* size) {
              return GetKeyTransRecipientIdentifier(kt.get(), nullptr, nullptr, nullptr, out, size);
            })),
            "0A0B0C");

  // Version, algorithm and encrypted key complete it.
  ASSERT_EQ(SetKeyTransVersion(kt.get(), 2), 0);
  ASSERT_EQ(SetKeyTransKeyEncryptionAlgorithmOidAndParameters(kt.get(), kTestAlgorithmOid, nullptr, 0), 0);
  ASSERT_EQ(SetKeyTransEncryptedKey(kt.get(), key.data(), 3), 0);
  // The length 15 is 21: 3 bytes of version, 5 for the key identifier under [0], 8 of algorithm
  // and 5 of encrypted key.
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodeKeyTrans(kt.get(), out, size); })),
            unspaced("30 15 02 01 02 80 03 0A 0B 0C 30 06 06 04 2A 03 04 05 04 03 0A 0B 0C"));
}

TEST(CmsEnvelopedData, RecipientInfosOwnedAfterAddAndLeftToTheCallerOnFailure) {
  EnvelopedDataHandle env = bare_envelope();
  uint32_t count = 9;
  ASSERT_EQ(GetCmsEnvelopedDataRecipientInfosCount(env.get(), &count), 0);
  EXPECT_EQ(count, 0u);
  void* value = nullptr;
  int type = 0;
  EXPECT_EQ(GetCmsEnvelopedDataRecipientInfo(env.get(), 0, &value, &type), ASN1_ERR_PARAM);

  KeyTransHandle kt = new_key_trans();
  // Types run from 1 to 5, so these lie just outside or below the range. The handle keeps owning
  // kt through the refused adds, which is why the same structure can be offered again.
  for (int bad_type : {0, 6, -1}) EXPECT_EQ(AddCmsEnvelopedDataRecipientInfo(env.get(), bad_type, kt.get()), 32);
  EXPECT_EQ(AddCmsEnvelopedDataRecipientInfo(env.get(), 1, nullptr), ASN1_ERR_PARAM);
  EXPECT_EQ(AddCmsEnvelopedDataRecipientInfo(nullptr, 1, kt.get()), ASN1_ERR_PARAM);
  ASSERT_EQ(AddCmsEnvelopedDataRecipientInfo(env.get(), 1, kt.get()), 0);
  KeyTrans* owned = kt.release();  // the EnvelopedData's now
  // Taking the same pointer twice would have the envelope free it twice, so the second add is
  // refused.
  EXPECT_EQ(AddCmsEnvelopedDataRecipientInfo(env.get(), 1, owned), ASN1_ERR_PARAM);  // already there
  ASSERT_EQ(GetCmsEnvelopedDataRecipientInfo(env.get(), 0, &value, &type), 0);
  EXPECT_EQ(type, 1);
  // The envelope stores the pointer it was given, not a copy, so changes made through `owned`
  // would show in the envelope.
  EXPECT_EQ(value, owned);

  // Other kinds are whole elements under their own tag, in either form.
  void* wrong_tag = any_value(bytes("A2 03 04 01 AA"));
  // The type is the context tag number plus one, so type 4 expects tag [3]. This element has A2,
  // tag [2], and belongs to type 3.
  EXPECT_EQ(AddCmsEnvelopedDataRecipientInfo(env.get(), 4, wrong_tag), ASN1_ERR_PARAM);
  free_any(wrong_tag);  // still the caller's
  ASSERT_EQ(AddCmsEnvelopedDataRecipientInfo(env.get(), 5, any_value(bytes("A4 03 04 01 AA"))), 0);
  // 81 is tag [1] in primitive form. The tag number has to match the type, but the constructed bit
  // does not matter.
  ASSERT_EQ(AddCmsEnvelopedDataRecipientInfo(env.get(), 2, any_value(bytes("81 01 BB"))), 0);
  ASSERT_EQ(GetCmsEnvelopedDataRecipientInfosCount(env.get(), &count), 0);
  EXPECT_EQ(count, 3u);

  // Frees the three recipients the envelope took over, so `owned` must not be used from here on.
  ASSERT_EQ(RemoveCmsEnvelopedDataRecipientInfos(env.get()), 0);
  ASSERT_EQ(GetCmsEnvelopedDataRecipientInfosCount(env.get(), &count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(encoded(env.get()), unspaced(kBareEnvelope));
}

TEST(CmsEnvelopedData, OtherRecipientKindsReadInEitherFormAndWrittenBackUnchanged) {
  // [2] primitive, [1], [3] and [4] constructed, in SET order.
  const std::vector<std::string> others = {"82 02 AA BB", "A1 03 02 01 05", "A3 02 05 00", "A4 03 04 01 CC"};
  std::vector<uint8_t> set;
  for (const auto& other : others) {
    const std::vector<uint8_t> element = bytes(other);
    set.insert(set.end(), element.begin(), element.end());
  }
  const std::vector<uint8_t> eci = bytes("30 13 06 09 2A 86 48 86 F7 0D 01 07 01 30 06 06 04 2A 03 04 05");
  std::vector<uint8_t> der = tlv(0x30, joined({bytes("02 01 00"), tlv(0x31, set), eci}));
  // The decoder takes a writable buffer, so `der` is kept apart as the expected encoding.
  std::vector<uint8_t> input = der;
  CmsEnvelopedData* decoded = nullptr;
  ASSERT_EQ(DecodeCmsEnvelopedData(input.data(), static_cast<uint32_t>(input.size()), &decoded), 0);
  EnvelopedDataHandle env(decoded);
  // Each entry is the tag number of the matching element plus one: 82 is tag [2] and gives type 3,
  // A1 is tag [1] and gives type 2.
  const int types[] = {3, 2, 4, 5};
  for (uint32_t i = 0; i < others.size(); ++i) {
    void* value = nullptr;
    int type = 0;
    ASSERT_EQ(GetCmsEnvelopedDataRecipientInfo(env.get(), i, &value, &type), 0);
    EXPECT_EQ(type, types[i]);
    EXPECT_EQ(element_of(value), unspaced(others[i]));
  }
  EXPECT_EQ(encoded(env.get()), hex(der));

  // Added out of order, they are written in SET order and read back so.
  EnvelopedDataHandle built = bare_envelope();
  // Added from last to first. DER orders a SET OF by its encoded bytes, so the encoder has to
  // bring them back to 82, A1, A3, A4, whatever the order of the adds.
  for (int i = 3; i >= 0; --i)
    ASSERT_EQ(AddCmsEnvelopedDataRecipientInfo(built.get(), types[i], any_value(bytes(others[i]))), 0);
  EXPECT_EQ(encoded(built.get()), hex(der));
}

TEST(CmsEnvelopedData, OriginatorInfoMadeByItsAddersAndDroppedWithItsLastList) {
  EnvelopedDataHandle env = bare_envelope();
  uint32_t count = 9;
  ASSERT_EQ(GetCmsEnvelopedDataCertificatesCount(env.get(), &count), 0);
  EXPECT_EQ(count, 0u);
  uint8_t kind = 0;
  // Without an originatorInfo the count is a plain 0, but asking for an element is reported as
  // absent.
  EXPECT_EQ(GetCmsEnvelopedDataEncodedCertificate(env.get(), 0, &kind, nullptr, nullptr), ASN1_ERR_ABSENT);
  EXPECT_EQ(GetCmsEnvelopedDataEncodedCrl(env.get(), 0, &kind, nullptr, nullptr), ASN1_ERR_ABSENT);
  // Removing certificates that are not there succeeds, so callers need not check first.
  EXPECT_EQ(RemoveCmsEnvelopedDataCertificates(env.get()), 0);

  // Refused adds make no originatorInfo: another kind is 306, no bytes 32.
  const std::vector<uint8_t> certificate = bytes("30 03 02 01 01");
  const struct {
    int (*add)(CmsEnvelopedData*, int, const uint8_t*, uint32_t);
    int kind;
    const uint8_t* data;
    uint32_t length;
    int result;
  } refused[] = {
      {AddCmsEnvelopedDataEncodedCertificate, 0, certificate.data(), 5, ASN1_ERR_CHOICE},
      {AddCmsEnvelopedDataEncodedCertificate, 6, certificate.data(), 5, ASN1_ERR_CHOICE},
      {AddCmsEnvelopedDataEncodedCertificate, 1, nullptr, 5, ASN1_ERR_PARAM},
      {AddCmsEnvelopedDataEncodedCertificate, 1, certificate.data(), 0, ASN1_ERR_PARAM},
      {AddCmsEnvelopedDataEncodedCrl, 2, certificate.data(), 5, ASN1_ERR_CHOICE},
      {AddCmsEnvelopedDataEncodedCrl, 3, certificate.data(), 5, ASN1_ERR_CHOICE},
      {AddCmsEnvelopedDataEncodedCrl, 1, certificate.data(), 0, ASN1_ERR_PARAM},
      {AddCmsEnvelopedDataEncodedCrl, 1, nullptr, 5, ASN1_ERR_PARAM},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(r.add(env.get(), r.kind, r.data, r.length), r.result) << r.kind;
    // With otherwise valid arguments the null envelope alone causes the error, here for both
    // adders.
    EXPECT_EQ(r.add(nullptr, 1, certificate.data(), 5), ASN1_ERR_PARAM);
  }
  EXPECT_EQ(encoded(env.get()), unspaced(kBareEnvelope));

  // Certificates only: the same one twice is kept once, kind 3 under A1;
  // removing them removes the originatorInfo.
  ASSERT_EQ(AddCmsEnvelopedDataEncodedCertificate(env.get(), 1, certificate.data(), 5), 0);
  // The repeated add reports success although it stores nothing new, so a 0 does not mean that the
  // count went up.
  ASSERT_EQ(AddCmsEnvelopedDataEncodedCertificate(env.get(), 1, certificate.data(), 5), 0);
  // The length grows from 1A to 23, nine bytes more than the bare envelope: A0 07 for the
  // originatorInfo, A0 05 for the certificate list and the five-byte certificate.
  EXPECT_EQ(encoded(env.get()),
            unspaced("30 23 02 01 00 A0 07 A0 05 30 03 02 01 01 31 00 30 13 06 09 2A 86 48 86 F7 0D 01 07 01 30 06 "
                     "06 04 2A 03 04 05"));
  // The bytes are the same, but the kind gives them another tag, A1 in place of 30. The result is
  // a different element, so it is kept beside the first.
  ASSERT_EQ(AddCmsEnvelopedDataEncodedCertificate(env.get(), 3, certificate.data(), 5), 0);
  ASSERT_EQ(GetCmsEnvelopedDataCertificatesCount(env.get(), &count), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* size) {
              return GetCmsEnvelopedDataEncodedCertificate(env.get(), 1, &kind, out, size);
            })),
            "A103020101");
  EXPECT_EQ(kind, 3);
  ASSERT_EQ(RemoveCmsEnvelopedDataCertificates(env.get()), 0);
  EXPECT_EQ(encoded(env.get()), unspaced(kBareEnvelope));

  // With revocation data too, the originatorInfo stays until both go.
  ASSERT_EQ(AddCmsEnvelopedDataEncodedCertificate(env.get(), 1, certificate.data(), 5), 0);
  const std::vector<uint8_t> empty_sequence = bytes("30 00");
  // Kind 5 puts the given element whole inside A1, so 30 00 reads back as A1 02 30 00 and with
  // kind 2. The number passed in and the number read differ.
  ASSERT_EQ(AddCmsEnvelopedDataEncodedCrl(env.get(), 5, empty_sequence.data(), 2), 0);
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* size) {
              return GetCmsEnvelopedDataEncodedCrl(env.get(), 0, &kind, out, size);
            })),
            "A1023000");
  EXPECT_EQ(kind, 2);
  ASSERT_EQ(RemoveCmsEnvelopedDataCertificates(env.get()), 0);
  // With the certificates gone, the originatorInfo A0 06 holds just the list A1 04, whose one
  // entry is A1 02 30 00.
  EXPECT_NE(encoded(env.get()).find(unspaced("A0 06 A1 04 A1 02 30 00")), std::string::npos) << encoded(env.get());
  ASSERT_EQ(GetCmsEnvelopedDataCrlsCount(env.get(), &count), 0);
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(RemoveCmsEnvelopedDataCrls(env.get()), 0);
  EXPECT_EQ(encoded(env.get()), unspaced(kBareEnvelope));
}

TEST(CmsEnvelopedData, EncryptedContentAndUnprotectedAttributes) {
  EnvelopedDataHandle env = bare_envelope();
  uint32_t size = 7;
  // Absent content reads as success with size 0, unlike the originator lists, whose elements are
  // reported as absent.
  EXPECT_EQ(GetCmsEnvelopedDataEncryptedContent(env.get(), nullptr, &size), 0);
  EXPECT_EQ(size, 0u);
  const std::vector<uint8_t> content = bytes("C1 C2 C3");
  ASSERT_EQ(SetCmsEnvelopedDataEncryptedContent(env.get(), content.data(), 3), 0);
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) {
              return GetCmsEnvelopedDataEncryptedContent(env.get(), out, n);
            })),
            "C1C2C3");
  EXPECT_NE(encoded(env.get()).find("8003C1C2C3"), std::string::npos);
  // Length 0 removes the field even though the pointer is valid, so an empty content and a missing
  // one are the same to this setter.
  ASSERT_EQ(SetCmsEnvelopedDataEncryptedContent(env.get(), content.data(), 0), 0);
  EXPECT_EQ(encoded(env.get()), unspaced(kBareEnvelope));

  RsaAttributes* slot = nullptr;
  ASSERT_EQ(GetCmsEnvelopedDataUnprotectedAttributes(env.get(), &slot), 0);
  // The slot is the address of the envelope's own field, so it is there even while the envelope
  // has no attributes. Adding through it changes the envelope directly.
  ASSERT_NE(slot, nullptr);
  const std::vector<uint8_t> time = bytes("17 0D 31 33 30 35 31 35 31 32 30 30 30 30 5A");
  uint32_t index = 9;
  ASSERT_EQ(AddRsaAttributesAttribute(slot, kSigningTimeOid, &index), 0);
  ASSERT_EQ(AddRsaAttributesAttributeValue(slot, index, time.data(), static_cast<uint32_t>(time.size())), 0);
  std::vector<uint8_t> der = encode_enveloped_data(env.get());
  // The attributes come last and take 32 bytes: A1 1E, then 30 1C with 28 bytes, of which 11 are
  // the identifier and 17 the SET around the 15-byte time. Two hex digits a byte make that the
  // last 64 characters.
  EXPECT_EQ(hex(der).substr(hex(der).size() - 2 * 32, 8), "A11E301C") << hex(der);

  CmsEnvelopedData* decoded = nullptr;
  ASSERT_EQ(DecodeCmsEnvelopedData(der.data(), static_cast<uint32_t>(der.size()), &decoded), 0);
  EnvelopedDataHandle again(decoded);
  // From here `slot` points into the decoded envelope, so the value read next has been through the
  // encoding and back.
  ASSERT_EQ(GetCmsEnvelopedDataUnprotectedAttributes(again.get(), &slot), 0);
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) {
              return GetRsaAttributesAttributeValue(slot, 0, 0, out, n);
            })),
            hex(time));
  EXPECT_EQ(encode_enveloped_data(again.get()), der);
  EXPECT_EQ(GetCmsEnvelopedDataUnprotectedAttributes(again.get(), nullptr), ASN1_ERR_PARAM);
}

// CMS signed data, signer infos, content info and attributes: the committed
// set made by OpenSSL's engine reads back, and the edge cases of the
// structures and their attribute lists, on every target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/cms_fixture.h"
#include "asn1/tests/pki_fixture.h"
#include "asn1/time/library_time.h"

using namespace asn1_test;

namespace {

// Identifiers are passed to the library with a length byte in front: the 9 counts the octets after
// it, and there is no 06 tag. 2A is 1.2, 86 48 is 840, and 86 F7 0D is 113549, so this one reads
// 1.2.840.113549.1.9.3.
const uint8_t kContentTypeOid[] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x03};
const uint8_t kMessageDigestOid[] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x04};

// EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one. The handle owns the object from here on.
SignedDataHandle new_signed_data() {
  CmsSignedData* sd = nullptr;
  EXPECT_EQ(CreateCmsSignedData(&sd), 0);
  return SignedDataHandle(sd);
}

// The kind comes back through the captured pointer as a side effect of the query, so read it after
// this returns. Comparing hex text makes a mismatch readable in the test output.
std::string certificate_at(const CmsSignedData* sd, uint32_t index, uint8_t* kind) {
  return hex(queried_bytes(
      [&](uint8_t* out, uint32_t* size) { return GetCmsSignedDataEncodedCertificate(sd, index, kind, out, size); }));
}

std::string crl_at(const CmsSignedData* sd, uint32_t index, uint8_t* kind) {
  return hex(queried_bytes(
      [&](uint8_t* out, uint32_t* size) { return GetCmsSignedDataEncodedCrl(sd, index, kind, out, size); }));
}

// The first number picks the attribute in the list, the second picks the value inside that
// attribute.
std::string value_at(const RsaAttributes* slot, uint32_t index, uint32_t value) {
  return hex(queried_bytes(
      [&](uint8_t* out, uint32_t* size) { return GetRsaAttributesAttributeValue(slot, index, value, out, size); }));
}

}  // namespace

TEST(CmsFiles, CommittedSetReadsBackAndRebuilds) { check_cms_files(kPki); }

TEST(CmsFiles, CertificatesOnlyHoldsTheSetsCertificatesAndCrl) {
  SignedDataHandle sd = signed_data_of(read_file(kPki + "/cms_certs.der"));
  ASSERT_TRUE(sd);
  uint32_t count = 0;
  ASSERT_EQ(GetCmsSignedDataCertificatesCount(sd.get(), &count), 0);
  // ASSERT rather than EXPECT, since the reads at 0 and 1 below rely on both elements being there.
  ASSERT_EQ(count, 2u);
  uint8_t kind = 0;
  // crl2pkcs7 keeps the order it was given: not the order DER sorts in.
  EXPECT_EQ(certificate_at(sd.get(), 0, &kind), hex(read_file(kPki + "/user_B.der")));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(certificate_at(sd.get(), 1, &kind), hex(read_file(kPki + "/ca.der")));
  ASSERT_EQ(GetCmsSignedDataCrlsCount(sd.get(), &count), 0);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(crl_at(sd.get(), 0, &kind), hex(read_file(kPki + "/crl.der")));
  EXPECT_EQ(kind, 1);
  // The kind alone, without a size; a buffer without one is refused.
  kind = 0;
  // The kind was put back to 0 just before, so the 1 checked next can only have been written by
  // this call.
  EXPECT_EQ(GetCmsSignedDataEncodedCrl(sd.get(), 0, &kind, nullptr, nullptr), 0);
  EXPECT_EQ(kind, 1);
  uint8_t out[4];
  EXPECT_EQ(GetCmsSignedDataEncodedCrl(sd.get(), 0, &kind, out, nullptr), ASN1_ERR_PARAM);
  // With one CRL stored, index 1 is the first one past the end. A list that exists but is too
  // short gives ASN1_ERR_PARAM; a list that does not exist gives ASN1_ERR_ABSENT, as the kinds
  // test below shows.
  EXPECT_EQ(GetCmsSignedDataEncodedCrl(sd.get(), 1, &kind, nullptr, nullptr), ASN1_ERR_PARAM);
  // Outputs start at a value the call must not return, here 9, so that an output left unwritten
  // fails the check.
  uint32_t signers = 9;
  EXPECT_EQ(GetCmsSignedDataSignerInfosCount(sd.get(), &signers), 0);
  EXPECT_EQ(signers, 0u);
}

TEST(CmsFiles, SignersContentAndIdentifiers) {
  SignedDataHandle attached = signed_data_of(read_file(kPki + "/cms_attached.der"));
  SignedDataHandle detached = signed_data_of(read_file(kPki + "/cms_detached.der"));
  SignedDataHandle stream = signed_data_of(read_file(kPki + "/cms_stream.ber"));
  ASSERT_TRUE(attached && detached && stream);
  EXPECT_TRUE(queried_bytes([&](uint8_t* out, uint32_t* size) {
                return GetCmsSignedDataContent(attached.get(), out, size);
              }) == read_file(kPki + "/cms_content.txt"));
  // The stream's segments are joined.
  EXPECT_TRUE(queried_bytes([&](uint8_t* out, uint32_t* size) {
                return GetCmsSignedDataContent(stream.get(), out, size);
              }) == read_file(kPki + "/cms_stream.txt"));
  uint32_t size = 99;
  // Missing content is not an error: the call succeeds and sets the size to 0. Callers tell
  // detached data by that size and not by the status.
  EXPECT_EQ(GetCmsSignedDataContent(detached.get(), nullptr, &size), 0);
  EXPECT_EQ(size, 0u);
  // The content type stays in place when the content itself is left out.
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) {
              return GetCmsSignedDataContentTypeOid(detached.get(), out, n);
            })),
            hex(kDataOid, sizeof kDataOid));

  uint32_t count = 0;
  ASSERT_EQ(GetCmsSignedDataSignerInfosCount(attached.get(), &count), 0);
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(GetCmsSignedDataSignerInfosCount(detached.get(), &count), 0);
  EXPECT_EQ(count, 2u);
  CmsSignerInfo* si = nullptr;
  // Two signers are stored, so 0 and 1 are the valid indexes and 2 is refused.
  EXPECT_EQ(GetCmsSignedDataSignerInfo(detached.get(), 2, &si), ASN1_ERR_PARAM);
  ASSERT_EQ(GetCmsSignedDataSignerInfo(detached.get(), 0, &si), 0);

  // issuerAndSerialNumber: the issuer is the CA's subject.
  X509Name* issuer = nullptr;
  uint32_t serial_size = 0, key_size = 77;
  // Null buffers with size pointers ask for the sizes alone. A key size of 0 beside a non-null
  // issuer marks the issuer and serial form.
  ASSERT_EQ(GetCmsSignerInfoSignerIdentifier(si, &issuer, nullptr, &serial_size, nullptr, &key_size), 0);
  EXPECT_EQ(key_size, 0u);
  EXPECT_EQ(serial_size, 1u);
  ASSERT_NE(issuer, nullptr);
  CertificateHandle ca = decode_certificate(read_file(kPki + "/ca.der"));
  X509Name* subject = nullptr;
  ASSERT_EQ(GetCertificateSubject(ca.get(), &subject), 0);
  EXPECT_EQ(CompareX509Names(issuer, subject), 0);

  // The signed bytes start with the SET OF identifier; the SignedData writes
  // the same set under [0].
  const std::vector<uint8_t> signed_bytes =
      queried_bytes([&](uint8_t* out, uint32_t* n) { return GetCmsSignerInfoEncodedSignedAttributes(si, out, n); });
  // Guards the indexing of the first byte below; an empty result would otherwise be read out of
  // bounds.
  ASSERT_GT(signed_bytes.size(), 2u);
  EXPECT_EQ(signed_bytes[0], 0x31);
  std::vector<uint8_t> under_tag = signed_bytes;
  // 0xA0 is the constructed context tag [0]. Implicit tagging replaces the identifier byte and
  // leaves the length and contents alone, so one changed byte turns the signed form into the
  // stored form.
  under_tag[0] = 0xA0;
  const std::string der = hex(encode_signed_data(detached.get()));
  // The pair of searches proves both halves: the set is present under A0 and not present under 31.
  // A verifier therefore has to swap the tag back before it hashes the attributes.
  EXPECT_NE(der.find(hex(under_tag)), std::string::npos);
  EXPECT_EQ(der.find(hex(signed_bytes)), std::string::npos);
}

TEST(CmsSignedData, CertificateAndRevocationKinds) {
  SignedDataHandle sd = new_signed_data();
  const std::vector<uint8_t> certificate = read_file(kPki + "/user_A.der");
  const auto length = static_cast<uint32_t>(certificate.size());
  uint32_t count = 9;
  ASSERT_EQ(GetCmsSignedDataCertificatesCount(sd.get(), &count), 0);
  EXPECT_EQ(count, 0u);
  uint8_t kind = 0;
  // No list has been made yet, so index 0 gives ASN1_ERR_ABSENT, although the count above succeeds
  // with 0.
  EXPECT_EQ(GetCmsSignedDataEncodedCertificate(sd.get(), 0, &kind, nullptr, nullptr), ASN1_ERR_ABSENT);

  // The same bytes twice make one element; kind 3 stores 0xA1 first.
  ASSERT_EQ(AddCmsSignedDataEncodedCertificate(sd.get(), 1, certificate.data(), length), 0);
  ASSERT_EQ(AddCmsSignedDataEncodedCertificate(sd.get(), 1, certificate.data(), length), 0);
  ASSERT_EQ(AddCmsSignedDataEncodedCertificate(sd.get(), 3, certificate.data(), length), 0);
  // Only the kind's low byte counts.
  ASSERT_EQ(AddCmsSignedDataEncodedCertificate(sd.get(), 0x105, certificate.data(), length), 0);
  ASSERT_EQ(GetCmsSignedDataCertificatesCount(sd.get(), &count), 0);
  // Four adds give three elements: kind 1 once, its repeat dropped, kind 3, and 0x105, whose low
  // byte is 5. Kind 3 is not a repeat of kind 1 because its first byte differs.
  EXPECT_EQ(count, 3u);
  std::vector<uint8_t> as_kind3 = certificate;
  // The certificate's own SEQUENCE tag 0x30 is overwritten by [1]. Nothing is wrapped around it,
  // so the length does not change.
  as_kind3[0] = 0xA1;
  EXPECT_EQ(certificate_at(sd.get(), 1, &kind), hex(as_kind3));
  EXPECT_EQ(kind, 3);
  // Called for the kind alone; the returned text is dropped.
  certificate_at(sd.get(), 2, &kind);
  EXPECT_EQ(kind, 5);

  // Faults and bad kinds: 32, nothing stored.
  const struct {
    // The kind is part of each row because the last two rows have good data and a good length:
    // there the refusal can come only from kinds 0 and 6. The first three rows keep kind 1 and
    // spoil the pointer, the length or both.
    int kind;
    const uint8_t* data;
    uint32_t length;
  } refused[] = {
      {1, nullptr, 10}, {1, nullptr, 0}, {1, certificate.data(), 0}, {0, certificate.data(), length},
      {6, certificate.data(), length},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(AddCmsSignedDataEncodedCertificate(sd.get(), c.kind, c.data, c.length), ASN1_ERR_PARAM);
  }
  ASSERT_EQ(GetCmsSignedDataCertificatesCount(sd.get(), &count), 0);
  EXPECT_EQ(count, 3u);

  // Revocations: kind 1 as it is, 5 under [1], read back as 2.
  const std::vector<uint8_t> empty_sequence = bytes("30 00");
  // Here the element is wrapped, unlike a certificate of kind 3: A1, length 02, then the whole 30
  // 00, four bytes from two.
  EXPECT_EQ(AddCmsSignedDataEncodedCrl(sd.get(), 5, empty_sequence.data(), 2), 0);
  EXPECT_EQ(crl_at(sd.get(), 0, &kind), "A1023000");
  // The number given when adding and the number read back differ for this form, 5 against 2, so a
  // kind that was read cannot simply be passed to the add call again.
  EXPECT_EQ(kind, 2);
  const std::vector<uint8_t> crl = read_file(kPki + "/crl.der");
  EXPECT_EQ(AddCmsSignedDataEncodedCrl(sd.get(), 1, crl.data(), static_cast<uint32_t>(crl.size())), 0);
  // The second revocation is found at index 1, after the wrapped one: reading follows the order of
  // adding.
  EXPECT_EQ(crl_at(sd.get(), 1, &kind), hex(crl));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(AddCmsSignedDataEncodedCrl(sd.get(), 1, crl.data(), 0), ASN1_ERR_PARAM);
  EXPECT_EQ(AddCmsSignedDataEncodedCrl(sd.get(), 1, nullptr, 0), ASN1_ERR_PARAM);
  // Kind 2 is what reading reports for the wrapped form, yet adding refuses it.
  EXPECT_EQ(AddCmsSignedDataEncodedCrl(sd.get(), 2, crl.data(), 2), ASN1_ERR_PARAM);
  ASSERT_EQ(GetCmsSignedDataCrlsCount(sd.get(), &count), 0);
  EXPECT_EQ(count, 2u);

  EXPECT_EQ(RemoveCmsSignedDataCertificates(sd.get()), 0);
  EXPECT_EQ(RemoveCmsSignedDataCrls(sd.get()), 0);
  ASSERT_EQ(GetCmsSignedDataCrlsCount(sd.get(), &count), 0);
  EXPECT_EQ(count, 0u);
  // Removing takes away the list itself and not just its elements, so the read gives
  // ASN1_ERR_ABSENT as on a new object, not ASN1_ERR_PARAM.
  EXPECT_EQ(GetCmsSignedDataEncodedCrl(sd.get(), 0, &kind, nullptr, nullptr), ASN1_ERR_ABSENT);
}

TEST(CmsSignedData, FieldsSetAndWritten) {
  SignedDataHandle sd = new_signed_data();
  // A new SignedData has its lists, empty.
  uint32_t count = 9;
  ASSERT_EQ(GetCmsSignedDataSignerInfosCount(sd.get(), &count), 0);
  EXPECT_EQ(count, 0u);
  int version = -1;
  ASSERT_EQ(SetCmsSignedDataVersion(sd.get(), 1), 0);
  ASSERT_EQ(GetCmsSignedDataVersion(sd.get(), &version), 0);
  EXPECT_EQ(version, 1);

  // Duplicate digest algorithms are kept; the SET is written sorted.
  const uint8_t gost94[] = {6, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x09};
  const uint8_t sha1[] = {5, 0x2B, 0x0E, 0x03, 0x02, 0x1A};
  const std::vector<uint8_t> null_params = bytes("05 00");
  // The parameters are handed over as a complete encoded element, here NULL as 05 00. The null
  // pointer with length 0 in the next call leaves them out.
  ASSERT_EQ(AddCmsSignedDataDigestAlgorithmOidAndParameters(sd.get(), gost94, null_params.data(), 2), 0);
  ASSERT_EQ(AddCmsSignedDataDigestAlgorithmOidAndParameters(sd.get(), sha1, nullptr, 0), 0);
  ASSERT_EQ(AddCmsSignedDataDigestAlgorithmOidAndParameters(sd.get(), gost94, null_params.data(), 2), 0);
  ASSERT_EQ(GetCmsSignedDataDigestAlgorithmsCount(sd.get(), &count), 0);
  EXPECT_EQ(count, 3u);
  uint8_t oid[16];
  // On input the size is the room in the buffer, on output the bytes written. For sha1 it goes
  // from 16 to 6, the length byte included.
  uint32_t oid_size = sizeof oid, params_size = 0;
  // Index 1 is sha1, the second one added, so reading keeps the order of adding even though the
  // encoding below does not. The size of 0 says that it has no parameters.
  EXPECT_EQ(GetCmsSignedDataDigestAlgorithmOidAndParameters(sd.get(), 1, oid, &oid_size, nullptr, &params_size), 0);
  EXPECT_EQ(hex(oid, oid_size), hex(sha1, sizeof sha1));
  EXPECT_EQ(params_size, 0u);
  EXPECT_EQ(GetCmsSignedDataDigestAlgorithmOidAndParameters(sd.get(), 3, oid, &oid_size, nullptr, &params_size),
            ASN1_ERR_PARAM);
  EXPECT_EQ(GetCmsSignedDataDigestAlgorithmOidAndParameters(sd.get(), 0, oid, &oid_size, nullptr, nullptr),
            ASN1_ERR_PARAM);

  ASSERT_EQ(SetCmsSignedDataContentTypeOid(sd.get(), kDataOid), 0);
  const std::vector<uint8_t> content = bytes("AA BB CC");
  ASSERT_EQ(SetCmsSignedDataContent(sd.get(), content.data(), 3), 0);
  // The outer 3C is 60: version 3, digest set 35, content info 20, empty signer set 2. In the
  // digest set, 30 07 sorts before 30 0A, so sha1 comes first although it was added second. The
  // signer set is written even when empty, while the certificates and CRLs, never added here,
  // leave no trace.
  EXPECT_EQ(hex(encode_signed_data(sd.get())),
            unspaced("30 3C 02 01 01 31 21 30 07 06 05 2B0E03021A 30 0A 06 06 2A8503020209 05 00"
                     " 30 0A 06 06 2A8503020209 05 00 30 12 06 09 2A864886F70D010701 A0 05 04 03 AABBCC 31 00"));
  // Length 0 is accepted here even with a valid pointer, and the content then reads as size 0. The
  // certificate and CRL adders refuse the same input.
  ASSERT_EQ(SetCmsSignedDataContent(sd.get(), content.data(), 0), 0);
  uint32_t size = 9;
  EXPECT_EQ(GetCmsSignedDataContent(sd.get(), nullptr, &size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(ClearCmsSignedDataDigestAlgorithms(sd.get()), 0);
  ASSERT_EQ(GetCmsSignedDataDigestAlgorithmsCount(sd.get(), &count), 0);
  EXPECT_EQ(count, 0u);
}

TEST(CmsSignedData, SignersAddedDeletedAndCleared) {
  SignedDataHandle sd = signed_data_of(read_file(kPki + "/cms_attached.der"));
  ASSERT_TRUE(sd);
  // The signatures are saved as text, so the comparison after the deletion does not depend on
  // signer pointers fetched before it.
  std::vector<std::string> signatures;
  for (uint32_t i = 0; i < 3; ++i) {
    CmsSignerInfo* si = nullptr;
    ASSERT_EQ(GetCmsSignedDataSignerInfo(sd.get(), i, &si), 0);
    signatures.push_back(
        hex(queried_bytes([&](uint8_t* out, uint32_t* size) { return GetCmsSignerInfoSignature(si, out, size); })));
  }
  ASSERT_EQ(DeleteCmsSignedDataSignerInfo(sd.get(), 1), 0);
  // Index 2 was valid a moment ago. The deletion left two signers, so it is now one past the end.
  EXPECT_EQ(DeleteCmsSignedDataSignerInfo(sd.get(), 2), ASN1_ERR_PARAM);
  uint32_t count = 0;
  ASSERT_EQ(GetCmsSignedDataSignerInfosCount(sd.get(), &count), 0);
  ASSERT_EQ(count, 2u);
  CmsSignerInfo* last = nullptr;
  // The last signer has moved down from 2 to 1, so indexes held across a deletion have to be
  // worked out again; the signature check below confirms the move.
  ASSERT_EQ(GetCmsSignedDataSignerInfo(sd.get(), 1, &last), 0);
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* size) { return GetCmsSignerInfoSignature(last, out, size); })),
            signatures[2]);

  CmsSignerInfo* added = nullptr;
  ASSERT_EQ(AddCmsSignedDataSignerInfo(sd.get(), &added), 0);
  ASSERT_EQ(GetCmsSignedDataSignerInfosCount(sd.get(), &count), 0);
  EXPECT_EQ(count, 3u);
  // An empty signer cannot be written until its fields are set.
  uint32_t size = 0;
  // Asking for the size alone already fails, so a caller learns of the incomplete signer before it
  // allocates a buffer.
  EXPECT_NE(EncodeCmsSignedData(sd.get(), nullptr, &size), 0);
  ASSERT_EQ(ClearCmsSignedDataSignerInfos(sd.get()), 0);
  ASSERT_EQ(GetCmsSignedDataSignerInfosCount(sd.get(), &count), 0);
  EXPECT_EQ(count, 0u);
  // With the signers gone the same query succeeds: the failed attempt did not spoil the object.
  EXPECT_EQ(EncodeCmsSignedData(sd.get(), nullptr, &size), 0);
}

TEST(CmsSignerInfo, IdentifierForms) {
  CmsSignerInfo* created = nullptr;
  ASSERT_EQ(CreateCmsSignerInfo(&created), 0);
  SignerInfoHandle si(created);
  const std::vector<uint8_t> key_id = bytes("01 02 03 04");
  ASSERT_EQ(SetCmsSignerInfoSignerSubjectKeyIdentifier(si.get(), key_id.data(), 4), 0);
  // A non-null marker that must never be dereferenced. The call has to replace it with null, since
  // a signer named by key identifier has no issuer.
  X509Name* issuer = reinterpret_cast<X509Name*>(1);
  uint32_t serial_size = 55, key_size = 0;
  ASSERT_EQ(GetCmsSignerInfoSignerIdentifier(si.get(), &issuer, nullptr, &serial_size, nullptr, &key_size), 0);
  EXPECT_EQ(issuer, nullptr);
  EXPECT_EQ(serial_size, 0u);
  EXPECT_EQ(key_size, 4u);
  uint8_t key[4];
  // Second step of the query: key_size holds the 4 from the call above and now serves as the size
  // of the buffer.
  ASSERT_EQ(GetCmsSignerInfoSignerIdentifier(si.get(), &issuer, nullptr, &serial_size, key, &key_size), 0);
  EXPECT_EQ(hex(key, 4), "01020304");

  // Replaced by issuer and serial: a copy of the issuer.
  CertificateHandle ca = decode_certificate(read_file(kPki + "/ca.der"));
  X509Name* subject = nullptr;
  ASSERT_EQ(GetCertificateSubject(ca.get(), &subject), 0);
  // C1 has its top bit set, so the leading 00 keeps the INTEGER positive. It has to survive the
  // round trip, which is why two bytes are expected back.
  const std::vector<uint8_t> serial = bytes("00 C1");
  EXPECT_EQ(SetCmsSignerInfoSignerIdentifierIssuerAndSerialNumber(si.get(), subject, serial.data(), 0),
            ASN1_ERR_PARAM);
  EXPECT_EQ(SetCmsSignerInfoSignerIdentifierIssuerAndSerialNumber(si.get(), nullptr, serial.data(), 2),
            ASN1_ERR_PARAM);
  ASSERT_EQ(SetCmsSignerInfoSignerIdentifierIssuerAndSerialNumber(si.get(), subject, serial.data(), 2), 0);
  key_size = 9;
  uint8_t serial_out[2];
  serial_size = sizeof serial_out;
  ASSERT_EQ(GetCmsSignerInfoSignerIdentifier(si.get(), &issuer, serial_out, &serial_size, key, &key_size), 0);
  EXPECT_EQ(key_size, 0u);
  EXPECT_EQ(hex(serial_out, serial_size), "00C1");
  ASSERT_NE(issuer, nullptr);
  // Different pointers that compare equal as names show that the signer holds its own copy rather
  // than the certificate's name.
  EXPECT_NE(issuer, subject);
  EXPECT_EQ(CompareX509Names(issuer, subject), 0);
  EXPECT_EQ(GetCmsSignerInfoSignerIdentifier(si.get(), nullptr, serial_out, &serial_size, key, &key_size),
            ASN1_ERR_PARAM);

  // Signed attributes absent: size 0.
  uint32_t size = 9;
  // Attributes that were never set are reported by success and size 0, the same convention as for
  // missing content.
  EXPECT_EQ(GetCmsSignerInfoEncodedSignedAttributes(si.get(), nullptr, &size), 0);
  EXPECT_EQ(size, 0u);
}

TEST(CmsSignerInfo, VersionAndAlgorithmsServeOtherRecordsByPosition) {
  CmsSignerInfo* created = nullptr;
  ASSERT_EQ(CreateCmsSignerInfo(&created), 0);
  SignerInfoHandle si(created);
  // A key transport setter is applied to a signer info on purpose. Version is the first field of
  // both records and of the enveloped data read below, so reordering the fields of one record
  // would break calls made through another's functions.
  ASSERT_EQ(SetKeyTransVersion(si.get(), 3), 0);
  int version = 0;
  ASSERT_EQ(GetCmsSignerInfoVersion(si.get(), &version), 0);
  EXPECT_EQ(version, 3);
  ASSERT_EQ(GetCmsEnvelopedDataVersion(si.get(), &version), 0);
  EXPECT_EQ(version, 3);
  const uint8_t gost2001[] = {6, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x13};
  // The algorithm is the third field in both structures: key encryption in one, digest in the
  // other. What is set under one name is read under the other.
  ASSERT_EQ(SetKeyTransKeyEncryptionAlgorithmOidAndParameters(si.get(), gost2001, nullptr, 0), 0);
  uint8_t oid[16];
  uint32_t oid_size = sizeof oid, params_size = 5;
  ASSERT_EQ(GetCmsSignerInfoDigestAlgorithmOidAndParameters(si.get(), oid, &oid_size, nullptr, &params_size), 0);
  EXPECT_EQ(hex(oid, oid_size), hex(gost2001, sizeof gost2001));
  EXPECT_EQ(params_size, 0u);
}

TEST(CmsContentInfo, ContentSetReplacedAndRemoved) {
  CmsContentInfo* created = nullptr;
  ASSERT_EQ(CreateCmsContentInfo(&created), 0);
  ContentInfoHandle ci(created);
  uint32_t size = 9;
  EXPECT_EQ(GetCmsContentInfoContent(ci.get(), nullptr, &size), 0);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(SetCmsContentInfoTypeOid(ci.get(), kDataOid), 0);
  const std::vector<uint8_t> content = bytes("04 02 AB CD");
  // The content is given as a finished element, and the library adds the explicit [0] around it:
  // A0 04 before 04 02 AB CD. The outer 11 is 17, 11 bytes of type and 6 of content.
  ASSERT_EQ(SetCmsContentInfoContent(ci.get(), content.data(), 4), 0);
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) { return EncodeCmsContentInfo(ci.get(), out, n); })),
            "3011" "06092A864886F70D010701" "A004" "0402ABCD");
  // Null with length 0 removes the content. The whole [0] wrapper goes, not just its inside, so
  // the length drops from 17 to 11 and the type stays.
  ASSERT_EQ(SetCmsContentInfoContent(ci.get(), nullptr, 0), 0);
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) { return EncodeCmsContentInfo(ci.get(), out, n); })),
            "300B" "06092A864886F70D010701");
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) { return GetCmsContentInfoTypeOid(ci.get(), out, n); })),
            hex(kDataOid, sizeof kDataOid));
  // The OCTET STRING wrap.
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) {
              // Skips the tag and length of the sample so that the bare AB CD goes in; the decoder
              // below does the reverse.
              return EncodeCmsContentInfoContent(content.data() + 2, 2, out, n);
            })),
            "0402ABCD");
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) {
              return DecodeCmsContentInfoContent(content.data(), 4, out, n);
            })),
            "ABCD");
}

TEST(CmsAttributes, ListOperations) {
  // The slot is itself a pointer and the functions take its address, because the first add creates
  // the list and stores it here. It was not made by CreateRsaAttributes, so it is emptied at the
  // end with RemoveRsaAttributes.
  RsaAttributes slot = nullptr;  // a slot of the test's own
  uint32_t index = 99, count = 9;
  const std::vector<uint8_t> value = bytes("04 01 AA");
  // An empty slot: the list is made by the first add.
  EXPECT_EQ(GetRsaAttributesAttributesCount(&slot, &count), 0);
  EXPECT_EQ(count, 0u);
  uint32_t found = 0;
  // The error tells the two cases apart: ASN1_ERR_ABSENT when the slot has no list,
  // ASN1_ERR_NOT_FOUND when the list exists without that type.
  EXPECT_EQ(FindRsaAttributesAttribute(&slot, kContentTypeOid, &found), ASN1_ERR_ABSENT);
  uint32_t size = 0;
  EXPECT_EQ(GetRsaAttributesAttributeOid(&slot, 0, nullptr, &size), ASN1_ERR_PARAM);
  ASSERT_EQ(AddRsaAttributesAttribute(&slot, kContentTypeOid, &index), 0);
  EXPECT_EQ(index, 0u);
  // An attribute added by type alone has no value set yet, so even counting its values fails until
  // the first value is added.
  EXPECT_EQ(GetRsaAttributesAttributeValuesCount(&slot, 0, &count), ASN1_ERR_ABSENT);
  EXPECT_EQ(AddRsaAttributesAttributeValue(&slot, 1, value.data(), 3), ASN1_ERR_PARAM);
  EXPECT_EQ(AddRsaAttributesAttributeValue(&slot, 0, value.data(), 0), ASN1_ERR_PARAM);
  ASSERT_EQ(AddRsaAttributesAttributeValue(&slot, 0, value.data(), 3), 0);
  ASSERT_EQ(GetRsaAttributesAttributeValuesCount(&slot, 0, &count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(value_at(&slot, 0, 0), "0401AA");

  // Two adjacent attributes of one type go together, wherever they stand.
  ASSERT_EQ(AddRsaAttributesAttributeWithValue(&slot, kSigningTimeOid, &index, value.data(), 3), 0);
  EXPECT_EQ(index, 1u);
  // A repeated type is not merged: it becomes an attribute of its own. With the next add the list
  // is content type, signing time, signing time, message digest.
  ASSERT_EQ(AddRsaAttributesAttributeWithValue(&slot, kSigningTimeOid, &index, value.data(), 3), 0);
  ASSERT_EQ(AddRsaAttributesAttributeWithValue(&slot, kMessageDigestOid, &index, value.data(), 3), 0);
  EXPECT_EQ(FindRsaAttributesAttribute(&slot, kSigningTimeOid, &found), 0);
  // Of the two equal types the search reports the first, at 1.
  EXPECT_EQ(found, 1u);
  ASSERT_EQ(RemoveRsaAttributesAttribute2(&slot, kSigningTimeOid), 0);
  ASSERT_EQ(GetRsaAttributesAttributesCount(&slot, &count), 0);
  // Four attributes less both signing times leave two, and the message digest moves from 3 to 1.
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(FindRsaAttributesAttribute(&slot, kSigningTimeOid, &found), ASN1_ERR_NOT_FOUND);
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) { return GetRsaAttributesAttributeOid(&slot, 1, out, n); })),
            hex(kMessageDigestOid, sizeof kMessageDigestOid));

  // Appended into an empty standalone slot: equal attributes.
  RsaAttributes* copy = nullptr;
  ASSERT_EQ(CreateRsaAttributes(&copy), 0);
  // Brings the standalone slot to the same state as the null slot at the start, so the append has
  // to create the list itself.
  ASSERT_EQ(RemoveRsaAttributes(copy), 0);
  ASSERT_EQ(AppendRsaAttributes(copy, &slot), 0);
  // A null source counts as nothing to append and succeeds; a null destination is refused.
  ASSERT_EQ(AppendRsaAttributes(copy, nullptr), 0);
  EXPECT_EQ(AppendRsaAttributes(nullptr, &slot), ASN1_ERR_PARAM);
  ASSERT_EQ(GetRsaAttributesAttributesCount(copy, &count), 0);
  EXPECT_EQ(count, 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) { return GetRsaAttributesAttributeOid(copy, i, out, n); })),
              hex(queried_bytes([&](uint8_t* out, uint32_t* n) { return GetRsaAttributesAttributeOid(&slot, i, out, n); })));
    EXPECT_EQ(value_at(copy, i, 0), value_at(&slot, i, 0));
  }
  ASSERT_EQ(ClearRsaAttributes(copy), 0);
  ASSERT_EQ(GetRsaAttributesAttributesCount(copy, &count), 0);
  EXPECT_EQ(count, 0u);
  // Clearing empties the list but keeps it, so the search gives ASN1_ERR_NOT_FOUND. After
  // RemoveRsaAttributes the slot is null instead.
  EXPECT_EQ(FindRsaAttributesAttribute(copy, kContentTypeOid, &found), ASN1_ERR_NOT_FOUND);
  FreeRsaAttributes(copy);
  RemoveRsaAttributes(&slot);
  EXPECT_EQ(slot, nullptr);
}

TEST(CmsAttributes, ToBeSignedPartOfTheStandardSet) {
  LibraryTime time = {2013, 5, 15, 12, 0, 0};
  // 32 zero bytes, so the digest shows up as 64 zeros in the expected text below.
  const std::vector<uint8_t> digest(32, 0);
  const std::vector<uint8_t> part = queried_bytes([&](uint8_t* out, uint32_t* size) {
    return GetCmsSignedDataToBeSignedPart(digest.data(), 32, &time, out, size);
  });
  // The three attributes in DER's order of their encodings.
  EXPECT_EQ(hex(part),
            unspaced("31 69"
                     " 30 18 06 09 2A864886F70D010903 31 0B 06 09 2A864886F70D010701"
                     " 30 1C 06 09 2A864886F70D010905 31 0F 17 0D 3133303531353132303030305A"
                     " 30 2F 06 09 2A864886F70D010904 31 22 04 20" +
                     std::string(64, '0')));
  EXPECT_EQ(part.size(), 107u);

  // The second form appends copies of the extra attributes.
  RsaAttributes* extra = nullptr;
  ASSERT_EQ(CreateRsaAttributes(&extra), 0);
  const uint8_t usage_oid[] = {3, 0x2A, 0x03, 0x04};
  const std::vector<uint8_t> usage = bytes("06 02 2A 05");
  // The index output is optional: null is accepted when the caller does not need the position.
  ASSERT_EQ(AddRsaAttributesAttributeWithValue(extra, usage_oid, nullptr, usage.data(), 4), 0);
  const std::vector<uint8_t> longer = queried_bytes([&](uint8_t* out, uint32_t* size) {
    return GetCmsSignedDataToBeSignedPart2(digest.data(), 32, &time, extra, out, size);
  });
  // The extra attribute takes 13 bytes, so 105 becomes 118, or 76. Its length byte 0B is below 18,
  // which sorts it first. Cutting four hex digits removes the old 31 69 and leaves the three
  // standard attributes unchanged.
  EXPECT_EQ(hex(longer), unspaced("31 76 30 0B 06 03 2A0304 31 04 06 02 2A05") + hex(part).substr(4));
  FreeRsaAttributes(extra);

  // A failure leaves what was added: a time past its digits stops at the third.
  CmsSignerInfo* created = nullptr;
  ASSERT_EQ(CreateCmsSignerInfo(&created), 0);
  SignerInfoHandle si(created);
  // The year has five digits, but the ASN.1 time types hold at most four.
  LibraryTime bad = {20130, 5, 15, 12, 0, 0};
  EXPECT_EQ(FillCmsSignerInfoWithSignedAttributes(si.get(), digest.data(), 32, &bad), ASN1_ERR_PARAM);
  RsaAttributes* slot = nullptr;
  ASSERT_EQ(GetCmsSignerInfoSignedAttributes(si.get(), &slot), 0);
  uint32_t count = 0;
  ASSERT_EQ(GetRsaAttributesAttributesCount(slot, &count), 0);
  // Nothing is rolled back: the two attributes added before the time failed are still in the
  // signer's list, so a caller must not take a failed fill for an untouched signer.
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(FillCmsSignerInfoWithSignedAttributes(nullptr, digest.data(), 32, &time), ASN1_ERR_PARAM);
  EXPECT_EQ(FillCmsSignerInfoWithSignedAttributes(si.get(), digest.data(), 32, nullptr), ASN1_ERR_PARAM);
}

TEST(CmsAttributes, ValueCodecs) {
  const LibraryTime before = {2013, 5, 15, 12, 0, 0};
  const LibraryTime after = {2050, 1, 2, 3, 4, 5};
  // signingTime: UTCTime before 2050, GeneralizedTime from it.
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) {
              return EncodeRsaAttributeSigningTimeValue(&after, out, n);
            })),
            "180F" "32303530303130323033303430355A");
  const std::vector<uint8_t> validity = queried_bytes(
      [&](uint8_t* out, uint32_t* n) { return EncodeRsaAttributeValidityValue(&before, &after, out, n); });
  // Each end of the period picks its own time type, so one SEQUENCE can hold both: 15 bytes of
  // UTCTime and 17 of GeneralizedTime make 32, or 20.
  EXPECT_EQ(hex(validity), "3020" "170D3133303531353132303030305A" "180F32303530303130323033303430355A");
  LibraryTime a{}, b{};
  ASSERT_EQ(DecodeRsaAttributeValidityValue(validity.data(), static_cast<uint32_t>(validity.size()), &a, &b), 0);
  EXPECT_EQ(asn1::compare_times(a, before), 0);
  EXPECT_EQ(asn1::compare_times(b, after), 0);
  // Skips the 30 20 header; the first time is 15 bytes, 17 0D and 13 characters.
  ASSERT_EQ(DecodeRsaAttributeSigningTimeValue(validity.data() + 2, 15, &a), 0);
  EXPECT_EQ(asn1::compare_times(a, before), 0);

  // The values sit where the INTEGER encoding changes: 127 is the largest in one byte, 128 needs a
  // second, -1 is negative, and 1095 takes two bytes anyway.
  for (int period : {0, 127, 128, -1, 365 * 3}) {
    SCOPED_TRACE(period);
    const std::vector<uint8_t> der = queried_bytes(
        [&](uint8_t* out, uint32_t* n) { return EncodeRsaAttributeValidityPeriodValue(period, out, n); });
    int back = 12345;
    ASSERT_EQ(DecodeRsaAttributeValidityPeriodValue(der.data(), static_cast<uint32_t>(der.size()), &back), 0);
    EXPECT_EQ(back, period);
  }
  // A lone 80 would decode as -128, so a 00 goes in front and the length becomes 2.
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) {
              return EncodeRsaAttributeValidityPeriodValue(128, out, n);
            })),
            "02020080");

  // Identifier values and OCTET STRING values.
  const std::string data_element = "06092A864886F70D010701";
  // The three encoders share one signature and one output form, so a loop covers them. The length
  // byte of the input becomes the length of the element, with the tag 06 put before it: 10 bytes
  // in, 11 out.
  for (auto encode : {EncodeRsaAttributeContentTypeValue, EncodeRsaAttributeUsageValue,
                      EncodeRsaAttributeSignTypeValue}) {
    EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) { return encode(kDataOid, out, n); })), data_element);
  }
  const std::vector<uint8_t> element = bytes(data_element);
  for (auto decode : {DecodeRsaAttributeContentTypeValue, DecodeRsaAttributeUsageValue,
                      DecodeRsaAttributeSignTypeValue}) {
    EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) { return decode(element.data(), 11, out, n); })),
              hex(kDataOid, sizeof kDataOid));
  }
  const std::vector<uint8_t> octets = bytes("04 03 01 02 03");
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) {
              return EncodeRsaAttributeMessageDigestValue(octets.data() + 2, 3, out, n);
            })),
            "0403010203");
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* n) {
              // The value made by the message digest encoder has the same form as this decoder's
              // input, a plain OCTET STRING, so one sample serves both.
              return DecodeRsaAttributeTrevsCertificateValue(octets.data(), 5, out, n);
            })),
            "010203");

  // Extended subject information: an identifier and a value kept whole.
  const std::vector<uint8_t> text = bytes("0C 02 41 42");
  const std::vector<uint8_t> info = queried_bytes([&](uint8_t* out, uint32_t* n) {
    return EncodeRsaAttributeExtSubjInfoValue(kDataOid, text.data(), 4, out, n);
  });
  // 0F is 15: 11 bytes of identifier and 4 of value. The value keeps its own tag and length and is
  // not wrapped again.
  EXPECT_EQ(hex(info), "300F" + data_element + "0C024142");
  uint8_t oid[16], value[8];
  uint32_t oid_size = sizeof oid, value_size = sizeof value;
  ASSERT_EQ(DecodeRsaAttributeExtSubjInfoValue(info.data(), static_cast<uint32_t>(info.size()), oid, &oid_size, value,
                                               &value_size),
            0);
  EXPECT_EQ(hex(oid, oid_size), hex(kDataOid, sizeof kDataOid));
  EXPECT_EQ(hex(value, value_size), "0C024142");
  const std::vector<uint8_t> without_value = bytes("300B" + data_element);
  // A SEQUENCE with the identifier alone is reported as ASN1_ERR_ABSENT, not as success with an
  // empty value.
  EXPECT_EQ(DecodeRsaAttributeExtSubjInfoValue(without_value.data(), 13, oid, &oid_size, value, &value_size),
            ASN1_ERR_ABSENT);
}

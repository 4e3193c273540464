/*
 * Decodes CMS messages, encodes them again and builds copies of them through the library's getters
 * and setters, so that tests can compare the bytes. A ContentInfo is decoded to reach the
 * SignedData inside it; the way back encodes the SignedData first and then wraps it. A rebuild
 * copies the message's own fields, then its signers, and for a signer also the signed and unsigned
 * attributes. Variable-length values go through queried_bytes, which asks a getter for the size
 * and then for the data. Functions that return a value check with EXPECT, since gtest's ASSERT
 * needs a void function.
 */
#include "asn1/tests/cms_fixture.h"

#include <gtest/gtest.h>

#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/pki_fixture.h"

namespace asn1_test {

// The first byte, 9, counts the bytes after it, ten in all, so setters can take the array without
// a size. In the body 0x2A is 1 * 40 + 2, and 0x86 0x48 is 6 * 128 + 72 = 840.
const uint8_t kSignedDataOid[10] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
const uint8_t kDataOid[10] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};

namespace {

// The contents of one element (its header left off).
std::vector<uint8_t> contents_of(const std::vector<uint8_t>& element) {
  uint8_t cls, constructed;
  uint32_t tag, length, header;
  int indefinite;
  // An element that does not parse gives an empty vector. Otherwise the result starts after the
  // header: with a header of 2 and a length of 3 it is bytes 2, 3 and 4.
  if (GetAsn1ObjectInfo(element.data(), static_cast<uint32_t>(element.size()), &cls, &constructed, &tag, &length,
                        &indefinite, &header) != 0)
    return {};
  return std::vector<uint8_t>(element.begin() + header, element.begin() + header + length);
}

// Fills `to`, an entry already added to the new message; neither signer is freed here. A failed
// ASSERT leaves only this function, so the caller goes on with a partly filled signer in a test
// already marked as failed.
void copy_signer(CmsSignerInfo* from, CmsSignerInfo* to) {
  int version = -1;
  ASSERT_EQ(GetCmsSignerInfoVersion(from, &version), 0);
  ASSERT_EQ(SetCmsSignerInfoVersion(to, version), 0);

  X509Name* issuer = nullptr;
  uint32_t serial_size = 0, key_size = 0;
  // With null buffers this call gives the sizes and shows the form of the identifier: a non-null
  // issuer means issuer and serial number, null means a subject key identifier. Each branch then
  // reads again with a buffer for its own form.
  ASSERT_EQ(GetCmsSignerInfoSignerIdentifier(from, &issuer, nullptr, &serial_size, nullptr, &key_size), 0);
  if (issuer != nullptr) {
    std::vector<uint8_t> serial(serial_size);
    ASSERT_EQ(GetCmsSignerInfoSignerIdentifier(from, &issuer, serial.data(), &serial_size, nullptr, &key_size), 0);
    ASSERT_EQ(SetCmsSignerInfoSignerIdentifierIssuerAndSerialNumber(to, issuer, serial.data(), serial_size), 0);
  } else {
    std::vector<uint8_t> key(key_size);
    ASSERT_EQ(GetCmsSignerInfoSignerIdentifier(from, &issuer, nullptr, &serial_size, key.data(), &key_size), 0);
    ASSERT_EQ(SetCmsSignerInfoSignerSubjectKeyIdentifier(to, key.data(), key_size), 0);
  }

  uint8_t oid[64];
  uint32_t oid_size = sizeof oid;
  std::vector<uint8_t> params = queried_bytes([&](uint8_t* out, uint32_t* size) {
    // queried_bytes runs this lambda twice, and oid_size is the capacity going in and the length
    // coming out. Without the reset the second call would be offered only the length left by the
    // first.
    oid_size = sizeof oid;
    return GetCmsSignerInfoDigestAlgorithmOidAndParameters(from, oid, &oid_size, out, size);
  });
  // The OID is passed without oid_size because its first byte holds its length. This call must
  // come before the next query, which reuses both oid and params.
  ASSERT_EQ(SetCmsSignerInfoDigestAlgorithmOidAndParameters(to, oid, params.empty() ? nullptr : params.data(),
                                                            static_cast<uint32_t>(params.size())),
            0);
  params = queried_bytes([&](uint8_t* out, uint32_t* size) {
    oid_size = sizeof oid;
    return GetCmsSignerInfoSignatureAlgorithmOidAndParameters(from, oid, &oid_size, out, size);
  });
  ASSERT_EQ(SetCmsSignerInfoSignatureAlgorithmOidAndParameters(to, oid, params.empty() ? nullptr : params.data(),
                                                               static_cast<uint32_t>(params.size())),
            0);

  const std::vector<uint8_t> signature =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return GetCmsSignerInfoSignature(from, out, size); });
  ASSERT_EQ(SetCmsSignerInfoSignature(to, signature.data(), static_cast<uint32_t>(signature.size())), 0);

  RsaAttributes* from_signed = nullptr;
  RsaAttributes* to_signed = nullptr;
  ASSERT_EQ(GetCmsSignerInfoSignedAttributes(from, &from_signed), 0);
  ASSERT_EQ(GetCmsSignerInfoSignedAttributes(to, &to_signed), 0);
  // The pointer leads to the signer's own attributes, so filling them through it is enough and
  // nothing is set back. A null set in the source is skipped, which leaves that field of the copy
  // untouched.
  if (*from_signed != nullptr) copy_attributes(from_signed, to_signed);
  ASSERT_EQ(GetCmsSignerInfoUnsignedAttributes(from, &from_signed), 0);
  ASSERT_EQ(GetCmsSignerInfoUnsignedAttributes(to, &to_signed), 0);
  if (*from_signed != nullptr) copy_attributes(from_signed, to_signed);
}

}  // namespace

void copy_attributes(const RsaAttributes* from, RsaAttributes* to) {
  uint32_t count = 0;
  ASSERT_EQ(GetRsaAttributesAttributesCount(from, &count), 0);
  for (uint32_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> type =
        queried_bytes([&](uint8_t* out, uint32_t* size) { return GetRsaAttributesAttributeOid(from, i, out, size); });
    uint32_t index = 99, values = 0;
    // Values are added below at position i, so `to` must start out empty. If it already held two
    // attributes, the first add would give index 2 instead of 0 and the copy would stop. The
    // starting value 99 exposes a call that leaves index unwritten.
    ASSERT_EQ(AddRsaAttributesAttribute(to, type.data(), &index), 0);
    ASSERT_EQ(index, i);
    ASSERT_EQ(GetRsaAttributesAttributeValuesCount(from, i, &values), 0);
    for (uint32_t v = 0; v < values; ++v) {
      const std::vector<uint8_t> value = queried_bytes(
          [&](uint8_t* out, uint32_t* size) { return GetRsaAttributesAttributeValue(from, i, v, out, size); });
      ASSERT_EQ(AddRsaAttributesAttributeValue(to, i, value.data(), static_cast<uint32_t>(value.size())), 0);
    }
  }
}

// The bytes come by value because the decoder takes a writable buffer and decodes PEM in place;
// the caller's vector stays unchanged.
SignedDataHandle signed_data_of(std::vector<uint8_t> content_info) {
  CmsContentInfo* ci = nullptr;
  EXPECT_EQ(DecodeCmsContentInfo(content_info.data(), static_cast<uint32_t>(content_info.size()), &ci), 0);
  ContentInfoHandle ci_handle(ci);
  // EXPECT records the failure but does not return, so a null ci has to be stopped here before the
  // getter uses it.
  if (ci == nullptr) return nullptr;
  const std::vector<uint8_t> content =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return GetCmsContentInfoContent(ci, out, size); });
  CmsSignedData* sd = nullptr;
  EXPECT_EQ(DecodeCmsSignedData(content.data(), static_cast<uint32_t>(content.size()), &sd), 0);
  return SignedDataHandle(sd);
}

std::vector<uint8_t> encode_signed_data(const CmsSignedData* sd) {
  int result = 0;
  std::vector<uint8_t> der =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodeCmsSignedData(sd, out, size); }, &result);
  EXPECT_EQ(result, 0);
  return der;
}

std::vector<uint8_t> content_info_of(const CmsSignedData* sd) {
  const std::vector<uint8_t> content = encode_signed_data(sd);
  CmsContentInfo* ci = nullptr;
  EXPECT_EQ(CreateCmsContentInfo(&ci), 0);
  ContentInfoHandle handle(ci);
  EXPECT_EQ(SetCmsContentInfoTypeOid(ci, kSignedDataOid), 0);
  EXPECT_EQ(SetCmsContentInfoContent(ci, content.data(), static_cast<uint32_t>(content.size())), 0);
  // A failure of this encode shows only as an empty vector, which cannot equal the non-empty file
  // that check_cms_files compares it with.
  return queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodeCmsContentInfo(ci, out, size); });
}

SignedDataHandle rebuild_signed_data(CmsSignedData* source) {
  CmsSignedData* sd = nullptr;
  EXPECT_EQ(CreateCmsSignedData(&sd), 0);
  // The handle owns the new message from here on, while sd stays as the plain pointer for the
  // calls below.
  SignedDataHandle copy(sd);
  int version = -1;
  EXPECT_EQ(GetCmsSignedDataVersion(source, &version), 0);
  EXPECT_EQ(SetCmsSignedDataVersion(sd, version), 0);

  uint32_t count = 0;
  EXPECT_EQ(GetCmsSignedDataDigestAlgorithmsCount(source, &count), 0);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t oid[64];
    uint32_t oid_size = sizeof oid;
    const std::vector<uint8_t> params = queried_bytes([&](uint8_t* out, uint32_t* size) {
      oid_size = sizeof oid;
      return GetCmsSignedDataDigestAlgorithmOidAndParameters(source, i, oid, &oid_size, out, size);
    });
    EXPECT_EQ(AddCmsSignedDataDigestAlgorithmOidAndParameters(sd, oid, params.empty() ? nullptr : params.data(),
                                                              static_cast<uint32_t>(params.size())),
              0);
  }

  const std::vector<uint8_t> type =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return GetCmsSignedDataContentTypeOid(source, out, size); });
  EXPECT_EQ(SetCmsSignedDataContentTypeOid(sd, type.data()), 0);
  const std::vector<uint8_t> content =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return GetCmsSignedDataContent(source, out, size); });
  // A detached message has no content to read, so this passes size 0, and the copy must still
  // encode like the detached original.
  EXPECT_EQ(SetCmsSignedDataContent(sd, content.data(), static_cast<uint32_t>(content.size())), 0);

  EXPECT_EQ(GetCmsSignedDataCertificatesCount(source, &count), 0);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t kind = 0;
    const std::vector<uint8_t> element = queried_bytes(
        [&](uint8_t* out, uint32_t* size) { return GetCmsSignedDataEncodedCertificate(source, i, &kind, out, size); });
    EXPECT_EQ(AddCmsSignedDataEncodedCertificate(sd, kind, element.data(), static_cast<uint32_t>(element.size())), 0);
  }
  EXPECT_EQ(GetCmsSignedDataCrlsCount(source, &count), 0);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t kind = 0;
    const std::vector<uint8_t> element = queried_bytes(
        [&](uint8_t* out, uint32_t* size) { return GetCmsSignedDataEncodedCrl(source, i, &kind, out, size); });
    // Other revocation information is added by its contents, under kind 5.
    const std::vector<uint8_t> bytes = kind == 2 ? contents_of(element) : element;
    // The two sides number this kind differently: the getter reports 2 where the add call takes 5,
    // so the number cannot be passed straight through.
    EXPECT_EQ(AddCmsSignedDataEncodedCrl(sd, kind == 2 ? 5 : kind, bytes.data(), static_cast<uint32_t>(bytes.size())),
              0);
  }

  EXPECT_EQ(GetCmsSignedDataSignerInfosCount(source, &count), 0);
  for (uint32_t i = 0; i < count; ++i) {
    CmsSignerInfo *from = nullptr, *to = nullptr;
    EXPECT_EQ(GetCmsSignedDataSignerInfo(source, i, &from), 0);
    EXPECT_EQ(AddCmsSignedDataSignerInfo(sd, &to), 0);
    // The new signer is added to the message first and filled in place afterwards. The null test
    // is needed because the EXPECTs above do not stop the loop.
    if (from != nullptr && to != nullptr) copy_signer(from, to);
  }
  return copy;
}

void check_cms_files(const std::string& folder) {
  // File, and the file its DER re-encoding must equal.
  const struct {
    const char* file;
    const char* der;
  } files[] = {
      {"cms_attached.der", "cms_attached.der"},
      {"cms_detached.der", "cms_detached.der"},
      {"cms_stream.ber", "cms_stream.der"},
      {"cms_stream.der", "cms_stream.der"},
      {"cms_certs.der", "cms_certs_cmsout.der"},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(folder + "/" + file.file);
    const std::vector<uint8_t> input = read_file(folder + "/" + file.file);
    const std::vector<uint8_t> expected = read_file(folder + "/" + file.der);
    ASSERT_FALSE(input.empty());
    ASSERT_FALSE(expected.empty());
    SignedDataHandle sd = signed_data_of(input);
    ASSERT_TRUE(sd);
    // Two routes must give the same bytes: encoding the decoded message directly, and encoding a
    // copy made through the setters. If only the second fails, the fault lies in a getter, a
    // setter or the rebuild.
    EXPECT_TRUE(content_info_of(sd.get()) == expected);
    SignedDataHandle rebuilt = rebuild_signed_data(sd.get());
    EXPECT_TRUE(content_info_of(rebuilt.get()) == expected);
    // True for three of the five rows; cms_stream.ber and cms_certs.der are expected to encode to
    // another file, so they cannot match their own input.
    if (std::string(file.file) == file.der) {
      // DER read as a ContentInfo encodes back to itself as well.
      std::vector<uint8_t> copy = input;
      CmsContentInfo* ci = nullptr;
      ASSERT_EQ(DecodeCmsContentInfo(copy.data(), static_cast<uint32_t>(copy.size()), &ci), 0);
      ContentInfoHandle handle(ci);
      EXPECT_TRUE(queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodeCmsContentInfo(ci, out, size); }) ==
                  input);
    }
  }

  // PEM under the label PKCS7, decoded in place.
  std::vector<uint8_t> pem = read_file(folder + "/cms_attached.pem");
  const std::vector<uint8_t> der = read_file(folder + "/cms_attached.der");
  // Sixteen characters are five dashes, "BEGIN", a space and "PKCS7". The check proves that the
  // input really is PEM under that label before the decoder overwrites it.
  ASSERT_EQ(std::string(pem.begin(), pem.begin() + 16), "-----BEGIN PKCS7");
  CmsContentInfo* ci = nullptr;
  ASSERT_EQ(DecodeCmsContentInfo(pem.data(), static_cast<uint32_t>(pem.size()), &ci), 0);
  ContentInfoHandle handle(ci);
  // The decoder leaves the DER at the start of the PEM buffer. It fits because base64 spends four
  // characters on three bytes, so only the first der.size() bytes are compared.
  EXPECT_TRUE(std::vector<uint8_t>(pem.begin(), pem.begin() + der.size()) == der);
}

}  // namespace asn1_test

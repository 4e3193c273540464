// CMS signatures edited and read whole: a signer removed from OpenSSL's
// signed data (attached, detached, PEM), signing times read, a signer
// identifier matched with certificates, and signatures assembled from their
// parts, new and extended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/conversions/shared_names.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/cms_fixture.h"
#include "asn1/tests/pki_fixture.h"
#include "asn1/time/library_time.h"

using namespace asn1_test;

namespace {

std::vector<uint8_t> file(const std::string& name) { return read_file(kPki + "/" + name); }

// The signature of each signer, in order.
std::vector<std::string> signatures(const std::vector<uint8_t>& content_info) {
  SignedDataHandle sd = signed_data_of(content_info);
  std::vector<std::string> out;
  uint32_t count = 0;
  // An input that does not decode gives one made-up entry instead of an empty list, so a
  // comparison with real signatures fails rather than passing on nothing.
  if (!sd || GetCmsSignedDataSignerInfosCount(sd.get(), &count) != 0) return {"undecodable"};
  for (uint32_t i = 0; i < count; ++i) {
    CmsSignerInfo* si = nullptr;
    EXPECT_EQ(GetCmsSignedDataSignerInfo(sd.get(), i, &si), 0);
    out.push_back(hex(queried_bytes([&](uint8_t* o, uint32_t* s) { return GetCmsSignerInfoSignature(si, o, s); })));
  }
  return out;
}

// Signers count from 1 here, while GetCmsSignedDataSignerInfo counts from 0. The library's code
// goes to result, so a test of a refusal can drop the returned bytes.
std::vector<uint8_t> deleted(uint32_t signer, const std::vector<uint8_t>& data, int* result) {
  return queried_bytes(
      [&](uint8_t* o, uint32_t* s) {
        return DeleteBufferCmsSignerInfo(signer, data.data(), static_cast<uint32_t>(data.size()), o, s);
      },
      result);
}

TEST(CmsSignerDeletion, EachOfThreeSignersRemovedLeavesTheOthers) {
  const std::vector<uint8_t> attached = file("cms_attached.der");
  const std::vector<std::string> all = signatures(attached);
  ASSERT_EQ(all.size(), 3u);
  for (uint32_t signer = 1; signer <= 3; ++signer) {
    int result = -1;
    const std::vector<uint8_t> out = deleted(signer, attached, &result);
    ASSERT_EQ(result, 0) << signer;
    std::vector<std::string> expected = all;
    // Signer 2 is all[1]: erasing it leaves the first and third signatures, which the output must
    // hold in their old order.
    expected.erase(expected.begin() + (signer - 1));
    EXPECT_EQ(signatures(out), expected) << signer;
    SignedDataHandle sd = signed_data_of(out);
    EXPECT_EQ(hex(queried_bytes([&](uint8_t* o, uint32_t* s) { return GetCmsSignedDataContent(sd.get(), o, s); })),
              hex(file("cms_content.txt")));
  }
  int result = -1;
  // With three signers the accepted numbers are 1 to 3. The neighbours 4 and 0 are refused as bad
  // parameters, whereas reading a signing time answers the same numbers with ASN1_ERR_NOT_FOUND.
  deleted(4, attached, &result);
  EXPECT_EQ(result, ASN1_ERR_PARAM);
  deleted(0, attached, &result);
  EXPECT_EQ(result, ASN1_ERR_PARAM);
}

TEST(CmsSignerDeletion, TheOnlySignerGivesTheContentOrNothingWhenDetached) {
  int result = -1;
  // Once the last signer goes, the output is the bare content and not a ContentInfo without
  // signers, so it is compared with the text file directly.
  EXPECT_EQ(hex(deleted(1, file("cms_stream.der"), &result)), hex(file("cms_stream.txt")));
  EXPECT_EQ(result, 0);
  // The streamed BER form reads the same.
  EXPECT_EQ(hex(deleted(1, file("cms_stream.ber"), &result)), hex(file("cms_stream.txt")));

  // Removing the second of two signers leaves one, so the next call meets a detached signature
  // with a single signer. There is no content inside to hand back, hence ASN1_ERR_NOT_FOUND.
  const std::vector<uint8_t> one = deleted(2, file("cms_detached.der"), &result);
  ASSERT_EQ(result, 0);
  ASSERT_EQ(signatures(one).size(), 1u);
  deleted(1, one, &result);
  EXPECT_EQ(result, ASN1_ERR_NOT_FOUND);
}

TEST(CmsSignerDeletion, PemIsReadWithoutTouchingTheCallersBytes) {
  const std::vector<uint8_t> pem = file("cms_attached.pem");
  // The copy exposes a decoder that works in place: if it rewrote the PEM text, pem would no
  // longer equal before.
  const std::vector<uint8_t> before = pem;
  int result = -1;
  const std::vector<uint8_t> out = deleted(3, pem, &result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(pem, before);
  EXPECT_EQ(signatures(out).size(), 2u);
}

TEST(CmsSignerDeletion, OtherContentTypesAndMissingArguments) {
  // A ContentInfo of type data.
  const std::vector<uint8_t> data_info = bytes("30 11 06 09 2A 86 48 86 F7 0D 01 07 01 A0 04 04 02 41 42");
  int result = -1;
  deleted(1, data_info, &result);
  EXPECT_EQ(result, ASN1_ERR_NOT_SIGNED_DATA);
  LibraryTime time{};
  EXPECT_EQ(GetBufferCmsSignatureTime(1, data_info.data(), static_cast<uint32_t>(data_info.size()), &time),
            ASN1_ERR_NOT_SIGNED_DATA);
  uint32_t size = 0;
  EXPECT_EQ(DeleteBufferCmsSignerInfo(1, nullptr, 10, nullptr, &size), ASN1_ERR_PARAM);
  EXPECT_EQ(DeleteBufferCmsSignerInfo(1, data_info.data(), 0, nullptr, &size), ASN1_ERR_PARAM);
  // 19 is the true size (a two-byte header 30 11 and 17 bytes), so only the size pointer is at
  // fault. ASN1_ERR_PARAM instead of ASN1_ERR_NOT_SIGNED_DATA shows that arguments are checked
  // before the content type.
  EXPECT_EQ(DeleteBufferCmsSignerInfo(1, data_info.data(), 19, nullptr, nullptr), ASN1_ERR_PARAM);
  EXPECT_EQ(GetBufferCmsSignatureTime(1, nullptr, 10, &time), ASN1_ERR_PARAM);
}

int signing_time(uint32_t signer, const std::vector<uint8_t>& data, LibraryTime* time) {
  return GetBufferCmsSignatureTime(signer, data.data(), static_cast<uint32_t>(data.size()), time);
}

TEST(CmsSigningTime, EverySignerHasOneAndSignerZeroOrPastTheLastIsNotFound) {
  const std::vector<uint8_t> attached = file("cms_attached.der");
  for (uint32_t signer = 1; signer <= 3; ++signer) {
    LibraryTime time{};
    ASSERT_EQ(signing_time(signer, attached, &time), 0) << signer;
    EXPECT_GE(time.year, 2024);
    EXPECT_GE(time.month, 1);
  }
  LibraryTime time{};
  EXPECT_EQ(signing_time(0, attached, &time), ASN1_ERR_NOT_FOUND);
  EXPECT_EQ(signing_time(4, attached, &time), ASN1_ERR_NOT_FOUND);
}

// OpenSSL's one-signer SignedData with the given signed attributes in place
// of its own.
std::vector<uint8_t> signed_with_attributes(
    const std::vector<std::pair<const char*, std::vector<std::vector<uint8_t>>>>& attributes) {
  SignedDataHandle sd = signed_data_of(file("cms_stream.der"));
  CmsSignerInfo* si = nullptr;
  EXPECT_EQ(GetCmsSignedDataSignerInfo(sd.get(), 0, &si), 0);
  RsaAttributes* slot = nullptr;
  // slot points into the signer info, which belongs to sd, so clearing and refilling it changes
  // what content_info_of encodes at the end; nothing is freed here. The signature value stays as
  // it was and no longer covers the attributes, which is enough for tests that only read the time.
  EXPECT_EQ(GetCmsSignerInfoSignedAttributes(si, &slot), 0);
  EXPECT_EQ(ClearRsaAttributes(slot), 0);
  for (const auto& [type, values] : attributes) {
    uint8_t oid[64];
    uint32_t oid_size = sizeof oid, index = 0;
    EXPECT_EQ(ConvertStringToOid(type, oid, &oid_size), 0);
    EXPECT_EQ(AddRsaAttributesAttribute(slot, oid, &index), 0);
    for (const auto& value : values)
      EXPECT_EQ(AddRsaAttributesAttributeValue(slot, index, value.data(), static_cast<uint32_t>(value.size())), 0);
  }
  return content_info_of(sd.get());
}

TEST(CmsSigningTime, AttributesBeforeItMustHaveOneShortValue) {
  // A UTCTime: tag 17, length 0D for the 13 characters 240305102030Z, which is 5 March 2024,
  // 10:20:30.
  const std::vector<uint8_t> time_value = bytes("17 0D 32 34 30 33 30 35 31 30 32 30 33 30 5A");
  const std::vector<uint8_t> data_oid = bytes("06 09 2A 86 48 86 F7 0D 01 07 01");
  const char* kSigningTime = "1.2.840.113549.1.9.5";
  const char* kContentType = "1.2.840.113549.1.9.3";
  LibraryTime time{};
  // The content type attribute holds 24 bytes (30 18) and the signing time 28 (30 1C), so the
  // first sorts ahead in DER. Its single short value lets the search go on to the time.
  EXPECT_EQ(signing_time(1, signed_with_attributes({{kContentType, {data_oid}}, {kSigningTime, {time_value}}}), &time),
            0);
  EXPECT_EQ(time.year, 2024);
  EXPECT_EQ(time.second, 30);
  // Signed attributes are a SET OF, written in DER order: a short attribute
  // with two values comes before the signing time, a long one after it.
  const std::vector<uint8_t> other_oid = bytes("06 03 2A 03 04");
  // Attribute 1.2.3 with its two INTEGERs holds 12 bytes (30 0C), so it sorts before the signing
  // time (30 1C). The search stops at its second value, although the signing time itself is well
  // formed.
  EXPECT_EQ(
      signing_time(
          1, signed_with_attributes({{"1.2.3", {bytes("02 01 01"), bytes("02 01 02")}}, {kSigningTime, {time_value}}}),
          &time),
      ASN1_ERR_ATTRIBUTE);
  // A value of 8192 bytes passes, one of 8193 does not (what follows the
  // seconds of a time is not read).
  for (const std::size_t length : {8192u, 8193u}) {
    // The limit counts the whole encoded value, header included. The header takes 4 bytes, so the
    // length field holds length - 4: 1F FC (8188) for 8192 and 1F FD for 8193. Zeros after the Z
    // fill the value up to that size.
    std::vector<uint8_t> long_time = bytes("17 82 00 00");
    long_time[2] = static_cast<uint8_t>((length - 4) >> 8);
    long_time[3] = static_cast<uint8_t>((length - 4) & 0xFF);
    const std::string digits = "240305102030Z";
    long_time.insert(long_time.end(), digits.begin(), digits.end());
    long_time.resize(length, '0');
    EXPECT_EQ(signing_time(1, signed_with_attributes({{kSigningTime, {long_time}}}), &time),
              length == 8192 ? 0 : ASN1_ERR_ATTRIBUTE);
  }
  // After the signing time nothing is looked at.
  EXPECT_EQ(
      signing_time(1, signed_with_attributes({{kSigningTime, {time_value}}, {kContentType, {data_oid, other_oid}}}),
                   &time),
      0);
  // No signing time: all zero and 322.
  time = LibraryTime{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(signing_time(1, signed_with_attributes({{kContentType, {data_oid}}}), &time), ASN1_ERR_NOT_FOUND);
  // time held 1 to 6 before the call, so the zeros show that a failed search clears it.
  EXPECT_EQ(time.year + time.month + time.day + time.hour + time.minute + time.second, 0);
}

TEST(SignerAndCertificate, IssuerAndSerialOrSubjectKeyIdentifier) {
  SignedDataHandle sd = signed_data_of(file("cms_attached.der"));
  CertificateHandle a = decode_certificate(file("user_A.der"));
  CertificateHandle b = decode_certificate(file("user_B.der"));
  CmsSignerInfo* first = nullptr;
  ASSERT_EQ(GetCmsSignedDataSignerInfo(sd.get(), 0, &first), 0);
  EXPECT_EQ(CompareSignerInfoAndCertificate(first, a.get()), 0);
  EXPECT_EQ(CompareSignerInfoAndCertificate(first, b.get()), ASN1_ERR_DIFFERENT);
  EXPECT_EQ(CompareSignerInfoAndCertificate(nullptr, a.get()), ASN1_ERR_PARAM);

  CmsSignerInfo* raw = nullptr;
  ASSERT_EQ(CreateCmsSignerInfo(&raw), 0);
  SignerInfoHandle si(raw);
  // The call takes no identifier, only the certificate, and changes the decoded object in memory.
  // It comes before the read below so that there is an identifier to copy into the signer info.
  ASSERT_EQ(SetCertificateSubjectKeyIdentifier(a.get()), 0);
  const std::vector<uint8_t> key_id =
      queried_bytes([&](uint8_t* o, uint32_t* s) { return GetCertificateSubjectKeyIdentifier(a.get(), o, s); });
  ASSERT_EQ(SetCmsSignerInfoSignerSubjectKeyIdentifier(si.get(), key_id.data(), 20), 0);
  EXPECT_EQ(CompareSignerInfoAndCertificate(si.get(), a.get()), 0);
  EXPECT_EQ(CompareSignerInfoAndCertificate(si.get(), b.get()), ASN1_ERR_DIFFERENT);
  // The setter accepts 33 bytes; the refusal comes from the comparison, and as ASN1_ERR_TOO_LONG,
  // not as an ordinary mismatch. The 65-byte serial number below behaves the same way.
  const std::vector<uint8_t> long_id(33, 1);
  ASSERT_EQ(SetCmsSignerInfoSignerSubjectKeyIdentifier(si.get(), long_id.data(), 33), 0);
  EXPECT_EQ(CompareSignerInfoAndCertificate(si.get(), a.get()), ASN1_ERR_TOO_LONG);

  X509Name* issuer = nullptr;
  ASSERT_EQ(GetCertificateIssuer(a.get(), &issuer), 0);
  std::vector<uint8_t> long_serial(65, 0x11);
  // A signer identifier is a CHOICE in CMS, so issuer and serial number take the place of the key
  // identifier set above.
  ASSERT_EQ(SetCmsSignerInfoSignerIdentifierIssuerAndSerialNumber(si.get(), issuer, long_serial.data(), 65), 0);
  EXPECT_EQ(CompareSignerInfoAndCertificate(si.get(), a.get()), ASN1_ERR_TOO_LONG);
}

// The parts of a signature by user_A over the content, with a made-up
// signature value: what the assembly puts where.
struct SignatureParts {
  std::vector<uint8_t> data = read_file(kPki + "/cms_content.txt");
  // A filler, not the digest of data: the tests look at where values land and do not verify the
  // signature.
  std::vector<uint8_t> digest = std::vector<uint8_t>(32, 0xD1);
  LibraryTime time = {2026, 12, 17, 9, 8, 7};
  // The OIDs are passed as a length byte and the content bytes, without the tag: 06 counts the six
  // bytes of 1.2.643.2.2.9, where 85 03 is 5 * 128 + 3 = 643. The next one ends in 13, that is 19.
  std::vector<uint8_t> digest_oid = bytes("06 2A 85 03 02 02 09");
  std::vector<uint8_t> signature_oid = bytes("06 2A 85 03 02 02 13");
  std::vector<uint8_t> certificate = read_file(kPki + "/user_A.der");
  std::vector<uint8_t> ca = read_file(kPki + "/ca.der");
  std::vector<uint8_t> signature = std::vector<uint8_t>(64, 0x5A);

  // Assembles a signature from the members as they stand, so a test changes one member and builds
  // again. A null existing starts a new signature, otherwise a signer is added to it; with_data
  // false passes no content. The lengths 32 and 64 are fixed in the call, so digest and signature
  // must keep those sizes.
  int build(const std::vector<uint8_t>* existing, bool with_data, std::vector<uint8_t>* out, bool attributes = true) {
    const uint8_t* certificates[] = {certificate.data(), ca.data()};
    const uint32_t lengths[] = {static_cast<uint32_t>(certificate.size()), static_cast<uint32_t>(ca.size())};
    int result = 0;
    *out = queried_bytes(
        [&](uint8_t* o, uint32_t* s) {
          // The signer's certificate goes in twice: alone, to identify the signer, and as the
          // first of the two certificates to embed. The SignedData must then count two
          // certificates, not three.
          return CreateCmsFileSignature2(
              with_data ? data.data() : nullptr, with_data ? static_cast<uint32_t>(data.size()) : 0, digest.data(), 32,
              &time, digest_oid.data(), nullptr, 0, certificate.data(), static_cast<uint32_t>(certificate.size()),
              certificates, lengths, 2, signature_oid.data(), nullptr, 0, attributes ? 1 : 0, nullptr, nullptr,
              signature.data(), 64, existing ? existing->data() : nullptr,
              existing ? static_cast<uint32_t>(existing->size()) : 0, o, s);
        },
        &result);
    return result;
  }
};

TEST(FileSignature, NewAttachedAndDetachedThenExtended) {
  SignatureParts parts;
  std::vector<uint8_t> attached, detached;
  ASSERT_EQ(parts.build(nullptr, true, &attached), 0);
  ASSERT_EQ(parts.build(nullptr, false, &detached), 0);
  for (const auto* cms : {&attached, &detached}) {
    SignedDataHandle sd = signed_data_of(*cms);
    ASSERT_TRUE(sd);
    int version = 0;
    uint32_t count = 0;
    EXPECT_EQ(GetCmsSignedDataVersion(sd.get(), &version), 0);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(GetCmsSignedDataCertificatesCount(sd.get(), &count), 0);
    EXPECT_EQ(count, 2u);
    CmsSignerInfo* si = nullptr;
    ASSERT_EQ(GetCmsSignedDataSignerInfo(sd.get(), 0, &si), 0);
    CertificateHandle a = decode_certificate(parts.certificate);
    EXPECT_EQ(CompareSignerInfoAndCertificate(si, a.get()), 0);
    EXPECT_EQ(hex(queried_bytes([&](uint8_t* o, uint32_t* s) { return GetCmsSignerInfoSignature(si, o, s); })),
              hex(parts.signature));
    LibraryTime time{};
    ASSERT_EQ(signing_time(1, *cms, &time), 0);
    EXPECT_EQ(CompareTime(&time, &parts.time), 0);
  }
  SignedDataHandle with_content = signed_data_of(attached);
  EXPECT_EQ(
      hex(queried_bytes([&](uint8_t* o, uint32_t* s) { return GetCmsSignedDataContent(with_content.get(), o, s); })),
      hex(parts.data));

  // A second signer; the digest algorithm is listed again, the content and
  // certificates stay once.
  std::vector<uint8_t> extended;
  // Another fill byte tells the signers apart: the old 5A signature must stay first and the new 6B
  // one follow it.
  parts.signature.assign(64, 0x6B);
  ASSERT_EQ(parts.build(&attached, true, &extended), 0);
  EXPECT_EQ(signatures(extended),
            (std::vector<std::string>{hex(std::vector<uint8_t>(64, 0x5A)), hex(std::vector<uint8_t>(64, 0x6B))}));
  SignedDataHandle sd = signed_data_of(extended);
  uint32_t count = 0;
  EXPECT_EQ(GetCmsSignedDataDigestAlgorithmsCount(sd.get(), &count), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(GetCmsSignedDataCertificatesCount(sd.get(), &count), 0);
  EXPECT_EQ(count, 2u);
  // Without data, the attached content stays.
  ASSERT_EQ(parts.build(&attached, false, &extended), 0);
  SignedDataHandle kept = signed_data_of(extended);
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* o, uint32_t* s) { return GetCmsSignedDataContent(kept.get(), o, s); })),
            hex(parts.data));
}

TEST(FileSignature, RefusesOtherContentAndMissingParts) {
  SignatureParts parts;
  std::vector<uint8_t> attached, out;
  ASSERT_EQ(parts.build(nullptr, true, &attached), 0);
  // Flipping one bit keeps the length, so the refusal below can only come from comparing the
  // content bytes with those already attached.
  parts.data.back() ^= 1;
  EXPECT_EQ(parts.build(&attached, true, &out), ASN1_ERR_DIFFERENT);
  const std::vector<uint8_t> data_info = bytes("30 11 06 09 2A 86 48 86 F7 0D 01 07 01 A0 04 04 02 41 42");
  EXPECT_EQ(parts.build(&data_info, true, &out), ASN1_ERR_NOT_SIGNED_DATA);
  // Without signed attributes the data is required.
  EXPECT_EQ(parts.build(nullptr, false, &out, false), ASN1_ERR_PARAM);
  // The same call with data succeeds, so it was the missing data that was refused. Without signed
  // attributes a CMS signature covers the content directly.
  EXPECT_EQ(parts.build(nullptr, true, &out, false), 0);
  // An empty vector makes the signer's certificate length 0, both alone and in the list; the
  // assembly has nothing to identify the signer by.
  parts.certificate.clear();
  EXPECT_EQ(parts.build(nullptr, true, &out), ASN1_ERR_PARAM);
}

}  // namespace

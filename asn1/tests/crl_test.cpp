// Certificate revocation lists: the committed CRL read whole and field by
// field, CRLs built entry by entry, and the optional parts (version,
// nextUpdate, the revoked list) added and taken away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/pki_fixture.h"
#include "asn1/tests/pki_set_checks.h"
#include "asn1/time/library_time.h"

using namespace asn1_test;

namespace {

const std::string kPki = std::string(ZARN_TEST_DATA_DIR) + "/gost_pki";

std::string text(const LibraryTime& t) {
  char out[40];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return out;
}

std::string serial_at(const X509Crl* crl, uint32_t index) {
  uint8_t out[64];
  uint32_t size = sizeof out;
  const int result = GetX509CrlRevokedCertificateSerialNumber(crl, index, out, &size);
  return result == 0 ? hex(out, size) : "error " + std::to_string(result);
}

CrlHandle new_crl() {
  X509Crl* crl = nullptr;
  EXPECT_EQ(CreateX509Crl(&crl), 0);
  return CrlHandle(crl);
}

// A CRL with only its mandatory fields set, issued by the committed CA.
CrlHandle minimal_crl() {
  CrlHandle crl = new_crl();
  CertificateHandle ca = decode_certificate(read_file(kPki + "/ca.der"));
  X509Name* subject = nullptr;
  EXPECT_EQ(GetCertificateSubject(ca.get(), &subject), 0);
  EXPECT_EQ(SetX509CrlIssuer(crl.get(), subject), 0);
  EXPECT_EQ(SetX509CrlGostR34102001SignatureAlgorithmID(crl.get(), 100, 0), 0);
  const LibraryTime now = {2026, 12, 17, 10, 0, 0};
  EXPECT_EQ(SetX509CrlThisUpdate(crl.get(), &now), 0);
  const std::vector<uint8_t> signature(64, 0x42);
  EXPECT_EQ(SetX509CrlSignature(crl.get(), signature.data(), 64), 0);
  return crl;
}

TEST(Crl, CommittedFileReencodes) { check_crl_files(kPki); }

TEST(Crl, CommittedFileFieldByField) {
  CrlHandle crl = decode_crl(read_file(kPki + "/crl.der"));
  ASSERT_TRUE(crl);
  int version = -1;
  EXPECT_EQ(GetX509CrlVersion(crl.get(), &version), 0);
  EXPECT_EQ(version, 1);

  CertificateHandle ca = decode_certificate(read_file(kPki + "/ca.der"));
  X509Name *subject = nullptr, *issuer = nullptr;
  ASSERT_EQ(GetCertificateSubject(ca.get(), &subject), 0);
  ASSERT_EQ(GetX509CrlIssuer(crl.get(), &issuer), 0);
  EXPECT_EQ(CompareX509Names(issuer, subject), 0);

  LibraryTime this_update{}, next_update{};
  ASSERT_EQ(GetX509CrlThisUpdate(crl.get(), &this_update), 0);
  ASSERT_EQ(GetX509CrlNextUpdate(crl.get(), &next_update), 0);
  EXPECT_EQ(asn1::compare_times(this_update, next_update), -1);

  uint32_t count = 0;
  ASSERT_EQ(GetX509CrlRevokedCertificateCount(crl.get(), &count), 0);
  ASSERT_EQ(count, 4u);
  const char* dates[] = {"2026-11-01 10:00:00", "2026-11-02 11:00:00", "2026-11-03 12:00:00",
                         "2026-11-04 13:00:00"};
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(serial_at(crl.get(), i), hex(std::vector<uint8_t>{static_cast<uint8_t>(0x11 + i)}));
    LibraryTime date{};
    ASSERT_EQ(GetX509CrlRevokedCertificateRevokationDate(crl.get(), i, &date), 0);
    EXPECT_EQ(text(date), dates[i]);
  }
  EXPECT_EQ(serial_at(crl.get(), 4), "error 32");

  uint8_t oid[32], params[8];
  uint32_t oid_size = sizeof oid, params_size = sizeof params, signature_size = 0;
  ASSERT_EQ(GetX509CrlSignatureAlgorithmOidAndParameters(crl.get(), oid, &oid_size, params, &params_size), 0);
  EXPECT_EQ(hex(oid, oid_size) + "/" + hex(params, params_size), "062A8503020203/0500");
  ASSERT_EQ(GetX509CrlSignature(crl.get(), nullptr, &signature_size), 0);
  EXPECT_EQ(signature_size, 64u);
}

TEST(Crl, BuiltEntryByEntry) {
  CrlHandle crl = minimal_crl();
  uint32_t count = 9;
  EXPECT_EQ(GetX509CrlRevokedCertificateCount(crl.get(), &count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(serial_at(crl.get(), 0), "error 311");

  const std::vector<std::vector<uint8_t>> serials = {bytes("01"), bytes("00 80"), bytes("7F FF FF FF FF FF FF FF FF")};
  const LibraryTime dates[] = {{2026, 1, 1, 0, 0, 0}, {2049, 12, 31, 23, 59, 59}, {2050, 1, 1, 0, 0, 0}};
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t index = 99;
    ASSERT_EQ(AddX509CrlRevokedCertificate(crl.get(), serials[i].data(), static_cast<uint32_t>(serials[i].size()),
                                           &dates[i], &index),
              0);
    EXPECT_EQ(index, i);
  }
  uint32_t index = 0;
  EXPECT_EQ(AddX509CrlRevokedCertificate(crl.get(), serials[0].data(), 0, &dates[0], &index), ASN1_ERR_PARAM);

  const std::vector<uint8_t> der = encode_crl(crl.get());
  CrlHandle again = decode_crl(der);
  ASSERT_TRUE(again);
  EXPECT_EQ(hex(encode_crl(again.get())), hex(der));
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(serial_at(again.get(), i), hex(serials[i]));
    LibraryTime date{};
    ASSERT_EQ(GetX509CrlRevokedCertificateRevokationDate(again.get(), i, &date), 0);
    EXPECT_EQ(text(date), text(dates[i]));
  }
  // 2049 stays a UTCTime, 2050 becomes a GeneralizedTime.
  EXPECT_NE(hex(der).find("170D3439313233313233353935395A"), std::string::npos);
  EXPECT_NE(hex(der).find("180F32303530303130313030303030305A"), std::string::npos);
}

TEST(Crl, VersionOneHasNoVersionField) {
  CrlHandle crl = minimal_crl();
  int version = -1;
  EXPECT_EQ(GetX509CrlVersion(crl.get(), &version), ASN1_ERR_ABSENT);
  CrlHandle decoded = decode_crl(encode_crl(crl.get()));
  EXPECT_EQ(GetX509CrlVersion(decoded.get(), &version), ASN1_ERR_ABSENT);
  EXPECT_EQ(SetX509CrlVersion(crl.get(), 2), ASN1_ERR_PARAM);
  ASSERT_EQ(SetX509CrlVersion(crl.get(), 1), 0);
  CrlHandle v2 = decode_crl(encode_crl(crl.get()));
  EXPECT_EQ(GetX509CrlVersion(v2.get(), &version), 0);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(hex(inner_element(crl_tbs(crl.get()), 0)), "020101");
}

TEST(Crl, NextUpdateAddedAndRemoved) {
  CrlHandle crl = minimal_crl();
  LibraryTime read{};
  EXPECT_EQ(GetX509CrlNextUpdate(crl.get(), &read), ASN1_ERR_ABSENT);
  const std::vector<uint8_t> without = encode_crl(crl.get());

  const LibraryTime next = {2027, 1, 16, 10, 0, 0};
  ASSERT_EQ(SetX509CrlNextUpdate(crl.get(), &next), 0);
  CrlHandle with = decode_crl(encode_crl(crl.get()));
  ASSERT_EQ(GetX509CrlNextUpdate(with.get(), &read), 0);
  EXPECT_EQ(text(read), "2027-01-16 10:00:00");

  ASSERT_EQ(RemoveX509CrlNextUpdate(crl.get()), 0);
  EXPECT_EQ(GetX509CrlNextUpdate(crl.get(), &read), ASN1_ERR_ABSENT);
  EXPECT_EQ(hex(encode_crl(crl.get())), hex(without));
}

TEST(Crl, RevokedListClearedAndRemoved) {
  CrlHandle crl = decode_crl(read_file(kPki + "/crl.der"));
  ASSERT_TRUE(crl);
  // Cleared: the list stays, empty (30 00 after thisUpdate and nextUpdate).
  ASSERT_EQ(ClearX509CrlRevokedCertificates(crl.get()), 0);
  uint32_t count = 9;
  EXPECT_EQ(GetX509CrlRevokedCertificateCount(crl.get(), &count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(hex(inner_element(crl_tbs(crl.get()), 5)), "3000");

  ASSERT_EQ(RemoveX509CrlRevokedCertificates(crl.get()), 0);
  EXPECT_EQ(GetX509CrlRevokedCertificateCount(crl.get(), &count), 0);
  EXPECT_EQ(count, 0u);
  LibraryTime date{};
  EXPECT_EQ(GetX509CrlRevokedCertificateRevokationDate(crl.get(), 0, &date), ASN1_ERR_ABSENT);
  // Without the list the element after nextUpdate is the [0] extensions.
  EXPECT_EQ(inner_element(crl_tbs(crl.get()), 5)[0], 0xA0);
  CrlHandle again = decode_crl(encode_crl(crl.get()));
  EXPECT_EQ(GetX509CrlRevokedCertificateCount(again.get(), &count), 0);
  EXPECT_EQ(count, 0u);

  // A new entry after removal makes a new list.
  const std::vector<uint8_t> serial = bytes("05");
  uint32_t index = 9;
  date = {2026, 5, 5, 5, 5, 5};
  ASSERT_EQ(AddX509CrlRevokedCertificate(crl.get(), serial.data(), 1, &date, &index), 0);
  EXPECT_EQ(index, 0u);
}

}  // namespace

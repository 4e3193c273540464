// Certificate revocation lists: the committed CRL read whole and field by
// field, CRLs built entry by entry, and the optional parts (version,
// nextUpdate, the revoked list) added and taken away.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/pki_fixture.h"
#include "asn1/tests/pki_set_checks.h"
#include "asn1/time/library_time.h"

using namespace asn1_test;

namespace {

// Reads a committed CRL, builds others entry by entry, changes their optional parts and looks up
// serials under an issuer. The tests that build start from minimal_crl; `revoke` appends entries
// with or without a certificateIssuer, and `find` and `serial_at` give the answer or "error
// <code>" as text, so plain strings state both outcomes. Several results are checked again after
// encoding and decoding, because the DER has to carry them as well as the object. In the lookup
// tests the order of the entries matters: an entry without a certificateIssuer goes by the last
// one before it.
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
  // The subject is reached through `ca` and is not freed here; it is put into the CRL while `ca`
  // is still alive.
  EXPECT_EQ(GetCertificateSubject(ca.get(), &subject), 0);
  EXPECT_EQ(SetX509CrlIssuer(crl.get(), subject), 0);
  EXPECT_EQ(SetX509CrlGostR34102001SignatureAlgorithmID(crl.get(), 100, 0), 0);
  const LibraryTime now = {2026, 12, 17, 10, 0, 0};
  EXPECT_EQ(SetX509CrlThisUpdate(crl.get(), &now), 0);
  // Filler bytes take the place of a signature: these tests encode and compare the CRL but do not
  // verify it.
  const std::vector<uint8_t> signature(64, 0x42);
  EXPECT_EQ(SetX509CrlSignature(crl.get(), signature.data(), 64), 0);
  return crl;
}

// Returns the exact encoding, which serves as the directoryName inside a certificateIssuer value
// and as a label in failure traces. The first call asks for the size, the second fills the vector.
std::vector<uint8_t> name_der(const X509Name* name) {
  uint32_t size = 0;
  EXPECT_EQ(EncodeX509Name(name, nullptr, &size), 0);
  std::vector<uint8_t> out(size);
  EXPECT_EQ(EncodeX509Name(name, out.data(), &size), 0);
  return out;
}

// A name of one common name, in the string type given.
Name common_name(const std::string& text, int string_type = 12) {
  X509Name* name = nullptr;
  EXPECT_EQ(CreateX509Name(&name), 0);
  const std::vector<uint8_t> type = prefixed("2.5.4.3");
  // The string type is a parameter so that a test can make two names of equal text and different
  // DER: 12 gives a UTF8String, 19 a PrintableString.
  EXPECT_EQ(AddX509NameEntry(name, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                             string_type, type.data(), 1),
            0);
  return Name(name);
}

// A certificateIssuer value: GeneralNames of the alternatives and their
// kept bytes.
std::vector<uint8_t> general_names(const std::vector<std::pair<int, std::vector<uint8_t>>>& alternatives) {
  X509GeneralNames* list = nullptr;
  EXPECT_EQ(CreateX509GeneralNames(&list), 0);
  // The number is the GeneralName alternative of RFC 5280: 4 is a directoryName, whose bytes are a
  // whole encoded Name, and 6 a URI. The order of the pairs is kept, so a test can put another
  // alternative before the directoryName.
  for (const auto& [alternative, kept] : alternatives)
    EXPECT_EQ(AddX509GeneralName(list, alternative, kept.data(), static_cast<uint32_t>(kept.size())), 0);
  uint32_t size = 0;
  EXPECT_EQ(EncodeX509GeneralNames(list, nullptr, &size), 0);
  std::vector<uint8_t> out(size);
  EXPECT_EQ(EncodeX509GeneralNames(list, out.data(), &size), 0);
  FreeX509GeneralNames(list);
  return out;
}

// Appends an entry, with a certificateIssuer extension when `issuer_value`
// is not empty.
void revoke(X509Crl* crl, const std::vector<uint8_t>& serial, const std::vector<uint8_t>& issuer_value = {}) {
  const LibraryTime date = {2026, 6, 1, 0, 0, 0};
  uint32_t index = 0;
  // The index that comes back leads to the extensions of this very entry below. A failed ASSERT
  // leaves only this function, so the calling test goes on with its own checks.
  ASSERT_EQ(AddX509CrlRevokedCertificate(crl, serial.data(), static_cast<uint32_t>(serial.size()), &date, &index), 0);
  // Without a value the entry gets no extension, and its issuer is then decided by the entries
  // before it or by the CRL's own issuer.
  if (issuer_value.empty()) return;
  X509Extensions* slot = nullptr;
  ASSERT_EQ(GetX509CrlRevokedCertificateExtensions(crl, index, &slot), 0);
  const std::vector<uint8_t> type = prefixed("2.5.29.29");
  ASSERT_EQ(AddX509ExtensionsExtension(slot, type.data(), 1, issuer_value.data(),
                                       static_cast<uint32_t>(issuer_value.size())),
            0);
}

// "index" or "error <code>" of a lookup.
std::string find(const X509Crl* crl, const X509Name* issuer, const std::vector<uint8_t>& serial) {
  // Starting from 999 makes a success that did not write the index visible: the text would be
  // "999", which no test expects.
  uint32_t index = 999;
  const int result = FindX509CrlFind(crl, issuer, serial.data(), static_cast<uint32_t>(serial.size()), &index);
  return result == 0 ? std::to_string(index) : "error " + std::to_string(result);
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
  // -1 means that the first time is the earlier one.
  EXPECT_EQ(asn1::compare_times(this_update, next_update), -1);

  uint32_t count = 0;
  ASSERT_EQ(GetX509CrlRevokedCertificateCount(crl.get(), &count), 0);
  ASSERT_EQ(count, 4u);
  const char* dates[] = {"2026-11-01 10:00:00", "2026-11-02 11:00:00", "2026-11-03 12:00:00",
                         "2026-11-04 13:00:00"};
  for (uint32_t i = 0; i < count; ++i) {
    // Serials run on from 0x11, so entry 3 has 0x14, and each date is a day and an hour after the
    // one before. An entry read out of place would therefore fail on both.
    EXPECT_EQ(serial_at(crl.get(), i), hex(std::vector<uint8_t>{static_cast<uint8_t>(0x11 + i)}));
    LibraryTime date{};
    ASSERT_EQ(GetX509CrlRevokedCertificateRevokationDate(crl.get(), i, &date), 0);
    EXPECT_EQ(text(date), dates[i]);
  }
  // Four entries have the indexes 0 to 3. An index past the end gives error 32, which differs from
  // the 311 that a CRL without any list gives in the next test.
  EXPECT_EQ(serial_at(crl.get(), 4), "error 32");

  uint8_t oid[32], params[8];
  uint32_t oid_size = sizeof oid, params_size = sizeof params, signature_size = 0;
  ASSERT_EQ(GetX509CrlSignatureAlgorithmOidAndParameters(crl.get(), oid, &oid_size, params, &params_size), 0);
  // The OID comes back as 06 followed by its six content bytes, while the parameters are a
  // complete element, the NULL 05 00.
  EXPECT_EQ(hex(oid, oid_size) + "/" + hex(params, params_size), "062A8503020203/0500");
  ASSERT_EQ(GetX509CrlSignature(crl.get(), nullptr, &signature_size), 0);
  EXPECT_EQ(signature_size, 64u);
}

TEST(Crl, BuiltEntryByEntry) {
  CrlHandle crl = minimal_crl();
  // The count starts at 9 so that the 0 is seen to be written. Counting a CRL without a list
  // succeeds with 0, while reading entry 0 of it is an error.
  uint32_t count = 9;
  EXPECT_EQ(GetX509CrlRevokedCertificateCount(crl.get(), &count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(serial_at(crl.get(), 0), "error 311");

  // The serials are INTEGER contents: 00 80 needs its leading zero, since 80 alone would be
  // negative, and the last one has nine bytes, more than a 64-bit number holds. All three must
  // come back from the DER unchanged.
  const std::vector<std::vector<uint8_t>> serials = {bytes("01"), bytes("00 80"), bytes("7F FF FF FF FF FF FF FF FF")};
  // The last two dates are one second apart, on either side of the point where X.509 changes the
  // time type.
  const LibraryTime dates[] = {{2026, 1, 1, 0, 0, 0}, {2049, 12, 31, 23, 59, 59}, {2050, 1, 1, 0, 0, 0}};
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t index = 99;
    ASSERT_EQ(AddX509CrlRevokedCertificate(crl.get(), serials[i].data(), static_cast<uint32_t>(serials[i].size()),
                                           &dates[i], &index),
              0);
    EXPECT_EQ(index, i);
  }
  uint32_t index = 0;
  // A valid pointer with length 0 is refused: an entry must have a serial of at least one byte.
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
  // 18 0F is a GeneralizedTime of 15 characters with a four-digit year. The UTCTime above, 17 0D,
  // has 13 characters and two year digits, which X.509 reads as 1950 to 2049.
  EXPECT_NE(hex(der).find("180F32303530303130313030303030305A"), std::string::npos);
}

TEST(Crl, VersionOneHasNoVersionField) {
  CrlHandle crl = minimal_crl();
  int version = -1;
  // A version 1 CRL leaves the field out, and the getter reports it as absent instead of supplying
  // a default; the same holds after a round trip through DER.
  EXPECT_EQ(GetX509CrlVersion(crl.get(), &version), ASN1_ERR_ABSENT);
  CrlHandle decoded = decode_crl(encode_crl(crl.get()));
  EXPECT_EQ(GetX509CrlVersion(decoded.get(), &version), ASN1_ERR_ABSENT);
  // The encoded number is one less than the version's name: 1 means v2, and 2 is refused.
  EXPECT_EQ(SetX509CrlVersion(crl.get(), 2), ASN1_ERR_PARAM);
  ASSERT_EQ(SetX509CrlVersion(crl.get(), 1), 0);
  CrlHandle v2 = decode_crl(encode_crl(crl.get()));
  EXPECT_EQ(GetX509CrlVersion(v2.get(), &version), 0);
  EXPECT_EQ(version, 1);
  // The version is the first element of the signed part, here the INTEGER 02 01 01.
  EXPECT_EQ(hex(inner_element(crl_tbs(crl.get()), 0)), "020101");
}

TEST(Crl, NextUpdateAddedAndRemoved) {
  CrlHandle crl = minimal_crl();
  LibraryTime read{};
  EXPECT_EQ(GetX509CrlNextUpdate(crl.get(), &read), ASN1_ERR_ABSENT);
  // This encoding is kept so that the end of the test can show that removing nextUpdate restores
  // the CRL byte for byte.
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
  // Elements count from 0: version, signature algorithm, issuer, thisUpdate, nextUpdate, then the
  // revoked list at 5. Before the removal this place holds the empty list, afterwards the
  // extensions.
  EXPECT_EQ(hex(inner_element(crl_tbs(crl.get()), 5)), "3000");

  ASSERT_EQ(RemoveX509CrlRevokedCertificates(crl.get()), 0);
  // The count is 0 for an empty list and for no list alike, so the two states are told apart by
  // the DER and not by this call.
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
  // Numbering starts again at 0; the 9 set above shows that the index was written.
  EXPECT_EQ(index, 0u);
}

// OpenSSL's authorityKeyIdentifier=keyid:always of the CRL, made again.
TEST(Crl, AuthorityKeyIdentifierAsOpenSslMadeIt) {
  CrlHandle crl = decode_crl(read_file(kPki + "/crl.der"));
  CertificateHandle ca = decode_certificate(read_file(kPki + "/ca.der"));
  X509Extensions* slot = nullptr;
  ASSERT_EQ(GetX509CrlExtensions(crl.get(), &slot), 0);
  const std::vector<uint8_t> type = prefixed("2.5.29.35");
  uint8_t value[64];
  uint32_t size = sizeof value;
  ASSERT_EQ(GetX509ExtensionsExtensionValue(slot, type.data(), value, &size), 0);
  const std::string openssl = hex(value, size);
  // The extension from the file is taken out first, so the value compared below must come from
  // SetX509CrlAuthorityKeyIdentifier.
  ASSERT_EQ(RemoveX509ExtensionsExtension2(slot, type.data()), 0);
  ASSERT_EQ(SetX509CrlAuthorityKeyIdentifier(crl.get(), ca.get()), 0);
  size = sizeof value;
  ASSERT_EQ(GetX509ExtensionsExtensionValue(slot, type.data(), value, &size), 0);
  EXPECT_EQ(hex(value, size), openssl);
  // By the key identifier itself: the same value, still one of its type.
  ASSERT_EQ(SetX509CrlAuthorityKeyIdentifier2(crl.get(), value + 4, size - 4, nullptr, nullptr, 0), 0);
  size = sizeof value;
  ASSERT_EQ(GetX509ExtensionsExtensionValue(slot, type.data(), value, &size), 0);
  EXPECT_EQ(hex(value, size), openssl);
  uint32_t count = 0;
  // Setting the identifier a second time must replace the first one; if it were appended, the
  // count would be 3.
  ASSERT_EQ(GetX509ExtensionsExtensionsCount(slot, &count), 0);
  EXPECT_EQ(count, 2u);  // with cRLNumber
}

// A CRL of issuer A listing certificates of B and C too (RFC 5280's
// indirect CRL): each certificateIssuer names the issuer of its entry and of
// the entries after it.
TEST(CrlFind, IndirectEntriesFollowTheLastCertificateIssuer) {
  CrlHandle crl = minimal_crl();
  Name a = common_name("A"), b = common_name("B"), c = common_name("C");
  ASSERT_EQ(SetX509CrlIssuer(crl.get(), a.get()), 0);
  const std::vector<uint8_t> b_value = general_names({{4, name_der(b.get())}});
  // The URI stands before the directoryName, so the lookup has to go through the alternatives and
  // not stop at the first.
  const std::vector<uint8_t> c_value = general_names({{6, bytes("68 74 74 70")}, {4, name_der(c.get())}});
  // A certificateIssuer without a directoryName still ends the reign of the issuer before it:
  // entries 4 and 5 belong neither to C nor to A, and matching starts again at entry 6, which
  // names B.
  const std::vector<uint8_t> no_directory = general_names({{6, bytes("68 74 74 70")}});
  const std::vector<uint8_t> one = bytes("01"), two = bytes("02"), three = bytes("03");
  revoke(crl.get(), one);             // 0: A
  revoke(crl.get(), two, b_value);    // 1: B
  revoke(crl.get(), three);           // 2: B
  revoke(crl.get(), one, c_value);    // 3: C
  revoke(crl.get(), two, no_directory);  // 4: no issuer at all
  revoke(crl.get(), three);           // 5: no issuer at all
  revoke(crl.get(), three, b_value);  // 6: B again

  struct Case {
    const X509Name* issuer;
    std::vector<uint8_t> serial;
    const char* expected;
  };
  // A serial alone does not decide: 01 is in entries 0 and 3, and the issuer picks between them.
  // B's 03 is in entries 2 and 6, and the first is returned. C's 03 is not found, because entry 5
  // comes after the value that names no directory.
  const Case cases[] = {
      {a.get(), one, "0"},          {a.get(), two, "error 322"}, {a.get(), three, "error 322"},
      {b.get(), two, "1"},          {b.get(), three, "2"},       {b.get(), one, "error 322"},
      {c.get(), one, "3"},          {c.get(), two, "error 322"}, {c.get(), three, "error 322"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(hex(name_der(test.issuer)) + " " + hex(test.serial));
    EXPECT_EQ(find(crl.get(), test.issuer, test.serial), test.expected);
  }
  // The same lookups on the CRL read back from its DER.
  CrlHandle decoded = decode_crl(encode_crl(crl.get()));
  // The issuers are worked out again from the decoded extensions, so both their values and the
  // order of the entries have to survive the encoding.
  for (const Case& test : cases) EXPECT_EQ(find(decoded.get(), test.issuer, test.serial), test.expected);
}

TEST(CrlFind, IssuersAreComparedOnTheirExactDer) {
  CrlHandle crl = minimal_crl();
  Name utf8 = common_name("Bank", 12), printable = common_name("Bank", 19);
  ASSERT_EQ(SetX509CrlIssuer(crl.get(), utf8.get()), 0);
  revoke(crl.get(), bytes("05"));
  EXPECT_EQ(CompareX509Names(utf8.get(), printable.get()), 0);  // equal on values
  EXPECT_EQ(find(crl.get(), utf8.get(), bytes("05")), "0");
  // The lookup is stricter than CompareX509Names: the same text as a PrintableString has another
  // tag in its DER, so the entry is not found.
  EXPECT_EQ(find(crl.get(), printable.get(), bytes("05")), "error 322");
}

TEST(CrlFind, LongSerialsAreComparedWholeAndDoNotEndTheSearch) {
  CrlHandle crl = minimal_crl();
  Name a = common_name("A");
  ASSERT_EQ(SetX509CrlIssuer(crl.get(), a.get()), 0);
  // The two serials agree in their first 200 bytes, so a comparison cut to the shorter length, or
  // to a fixed buffer, would wrongly match them. The short serial after the long one shows that
  // the search goes on past it.
  std::vector<uint8_t> long_serial(200, 0x5A), longer(201, 0x5A);
  long_serial[0] = longer[0] = 0x01;
  revoke(crl.get(), long_serial);
  revoke(crl.get(), bytes("07"));
  EXPECT_EQ(find(crl.get(), a.get(), long_serial), "0");
  EXPECT_EQ(find(crl.get(), a.get(), bytes("07")), "1");
  EXPECT_EQ(find(crl.get(), a.get(), longer), "error 322");
  // Only the last byte changes, from 0x5A to 0x5B; a comparison that stopped earlier would still
  // find entry 0.
  long_serial[199] ^= 1;
  EXPECT_EQ(find(crl.get(), a.get(), long_serial), "error 322");
}

TEST(CrlFind, WorkingLimitsAndArguments) {
  CrlHandle crl = minimal_crl();
  Name a = common_name("A");
  const std::vector<uint8_t> serial = bytes("01");
  uint32_t index = 0;
  EXPECT_EQ(FindX509CrlFind(crl.get(), nullptr, serial.data(), 1, &index), ASN1_ERR_PARAM);
  EXPECT_EQ(FindX509CrlFind(crl.get(), a.get(), serial.data(), 1, nullptr), ASN1_ERR_PARAM);

  // An issuer over 1500 bytes in DER.
  Name long_issuer = common_name(std::string(1500, 'x'));
  // The text alone is 1500 bytes, so with its headers the name is over the limit, and the lookup
  // gives error 49 although the serial is listed under this very issuer.
  ASSERT_EQ(SetX509CrlIssuer(crl.get(), long_issuer.get()), 0);
  revoke(crl.get(), serial);
  EXPECT_EQ(find(crl.get(), long_issuer.get(), serial), "error 49");
  // The headers add 21 bytes: 4 for the string, 5 for the type's OID, and 4 each for the inner
  // sequence, the set and the outer sequence. 1479 + 21 = 1500, which is still accepted.
  Name just_fits = common_name(std::string(1479, 'x'));
  ASSERT_EQ(name_der(just_fits.get()).size(), 1500u);
  // The entry added before has no certificateIssuer, so it goes over to the new issuer of the CRL
  // and is found under that name.
  ASSERT_EQ(SetX509CrlIssuer(crl.get(), just_fits.get()), 0);
  EXPECT_EQ(find(crl.get(), just_fits.get(), serial), "0");

  // A certificateIssuer value over 1500 bytes ends the search; an unreadable
  // one too.
  CrlHandle indirect = minimal_crl();
  ASSERT_EQ(SetX509CrlIssuer(indirect.get(), a.get()), 0);
  revoke(indirect.get(), serial);
  revoke(indirect.get(), bytes("02"), general_names({{4, name_der(long_issuer.get())}}));
  revoke(indirect.get(), bytes("03"), bytes("30 03 01 01 FF"));
  // Serial 01 matches at entry 0, ahead of the two bad values, so they do not disturb it. Serial
  // 02 is in the entry whose own value is too long, and there the lookup fails with 49 and does
  // not say "not found".
  EXPECT_EQ(find(indirect.get(), a.get(), serial), "0");
  EXPECT_EQ(find(indirect.get(), a.get(), bytes("02")), "error 49");
}

TEST(CrlFind, UnreadableCertificateIssuerEndsTheSearch) {
  CrlHandle crl = minimal_crl();
  Name a = common_name("A");
  ASSERT_EQ(SetX509CrlIssuer(crl.get(), a.get()), 0);
  revoke(crl.get(), bytes("01"));
  // 04 01 00 is an OCTET STRING where GeneralNames must be a SEQUENCE, so the issuer of this entry
  // cannot be read. Looking up its serial gives error 302, while entry 0 before it is still found.
  revoke(crl.get(), bytes("02"), bytes("04 01 00"));
  EXPECT_EQ(find(crl.get(), a.get(), bytes("01")), "0");
  EXPECT_EQ(find(crl.get(), a.get(), bytes("02")), "error 302");
  // A serial listed nowhere needs no issuer: no entry's is read.
  EXPECT_EQ(find(crl.get(), a.get(), bytes("05")), "error 322");
  // No revoked list at all.
  CrlHandle empty = minimal_crl();
  X509Name* issuer = nullptr;
  ASSERT_EQ(GetX509CrlIssuer(empty.get(), &issuer), 0);
  // For a lookup, a missing list is the same as a serial that is not listed: error 322, not the
  // 311 that reading an entry gives.
  EXPECT_EQ(find(empty.get(), issuer, bytes("01")), "error 322");
}

}  // namespace

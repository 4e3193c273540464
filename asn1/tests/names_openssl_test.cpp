// OpenSSL, in-process, as the referee of names and GeneralNames: names of
// random shape built entry by entry on both sides give the same DER, and
// OpenSSL's GeneralNames of every alternative decode to its own values and
// encode back to its bytes.
#include <gtest/gtest.h>

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <random>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/tests/asn1_test_support.h"

using namespace asn1_test;

namespace {

// Checks the name functions against OpenSSL by reducing both sides to DER and comparing it as hex
// text. One test feeds the same entries to both libraries, then sends the results through decode,
// encode and compare. The other lets OpenSSL build a GeneralNames list and reads it back item by
// item, rebuilding a second list from what is handed out. This mapping ties the two together for
// entries: 19 and 22 have their own OpenSSL constants, and every other number, 12 included,
// becomes UTF8String.
int openssl_string_type(int ours) {
  switch (ours) {
    case 19: return V_ASN1_PRINTABLESTRING;
    case 22: return V_ASN1_IA5STRING;
    default: return V_ASN1_UTF8STRING;
  }
}

// Given a null pointer, i2d allocates the buffer itself and returns its length, so the buffer has
// to go back through OPENSSL_free. A negative result means failure and yields an empty vector.
std::vector<uint8_t> openssl_der(const X509_NAME* name) {
  unsigned char* der = nullptr;
  const int length = i2d_X509_NAME(name, &der);
  std::vector<uint8_t> out(der, der + (length > 0 ? length : 0));
  OPENSSL_free(der);
  return out;
}

// The first call, without a buffer, sets size; the second fills a vector of that size. EXPECT is
// used because ASSERT cannot appear in a function that returns a value.
std::vector<uint8_t> our_der(const X509Name* name) {
  uint32_t size = 0;
  EXPECT_EQ(EncodeX509Name(name, nullptr, &size), 0);
  std::vector<uint8_t> out(size);
  EXPECT_EQ(EncodeX509Name(name, out.data(), &size), 0);
  return out;
}

TEST(NamesOpenSsl, RandomNamesBuiltEntryByEntry) {
  const char* types[] = {"2.5.4.3", "2.5.4.10", "2.5.4.11", "2.5.4.7", "2.5.4.6", "1.2.840.113549.1.9.1",
                         "1.2.643.3.131.1.1", "1.2.643.100.1"};
  // The texts cover PrintableString, IA5String and UTF8String. The 200-character one pushes the
  // lengths past 127, where DER needs its long form: 200 is written as 81 C8.
  const std::string texts[] = {"Ivanov", "RU", "bank (test) branch 7", "user@example.test", "a*b",
                               "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2 \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD",
                               "\xD0\x9E\xD0\x9E\xD0\x9E \xC2\xAB\xD0\x91\xD0\xB0\xD0\xBD\xD0\xBA\xC2\xBB",
                               std::string(200, 'x'), "007702235133"};
  // A fixed seed, with mt19937's sequence set by the C++ standard, gives the same 300 names on
  // each run, so a failing round can be repeated.
  std::mt19937 random(103);
  for (int round = 0; round < 300; ++round) {
    X509Name* ours = nullptr;
    ASSERT_EQ(CreateX509Name(&ours), 0);
    X509_NAME* theirs = X509_NAME_new();
    const int rdns = 1 + static_cast<int>(random() % 5);
    for (int r = 0; r < rdns; ++r) {
      // Types and texts are drawn independently, so one RDN may hold the same type twice, or even
      // two identical entries.
      const int entries = 1 + static_cast<int>(random() % 3);
      for (int e = 0; e < entries; ++e) {
        const char* type = types[random() % std::size(types)];
        const std::string& text = texts[random() % std::size(texts)];
        const auto* data = reinterpret_cast<const uint8_t*>(text.data());
        int string_type = 0;
        ASSERT_EQ(DetermineSuitableStringType(data, static_cast<uint32_t>(text.size()), &string_type), 0);
        const std::vector<uint8_t> oid = prefixed(type);
        // The type goes in without a size, so its bytes must carry their own length. The last
        // argument starts an RDN when it is 1 and joins the last one when it is 0.
        ASSERT_EQ(AddX509NameEntry(ours, data, static_cast<uint32_t>(text.size()), string_type, oid.data(),
                                   e == 0 ? 1 : 0),
                  0);
        ASN1_OBJECT* object = OBJ_txt2obj(type, 1);
        // OpenSSL puts the RDN choice the other way round: set 0 opens a new RDN and -1 joins the
        // previous one. The -1 before it is the position, meaning append. A plain V_ASN1_ type
        // stores the bytes as given, without conversion.
        ASSERT_EQ(X509_NAME_add_entry_by_OBJ(theirs, object, openssl_string_type(string_type), data,
                                             static_cast<int>(text.size()), -1, e == 0 ? 0 : -1),
                  1);
        // OpenSSL keeps its own copy of the object, so this one must be freed for each entry.
        ASN1_OBJECT_free(object);
      }
    }
    const std::vector<uint8_t> expected = openssl_der(theirs);
    EXPECT_EQ(hex(our_der(ours)), hex(expected));

    // OpenSSL's DER decodes and encodes to the same bytes. Its RDN entries
    // come in DER's order, ours in the order added: they compare equal once
    // ours has been through DER too.
    X509Name* decoded = nullptr;
    ASSERT_EQ(DecodeX509Name(expected.data(), static_cast<uint32_t>(expected.size()), &decoded), 0);
    EXPECT_EQ(hex(our_der(decoded)), hex(expected));
    const std::vector<uint8_t> written = our_der(ours);
    X509Name* read_back = nullptr;
    ASSERT_EQ(DecodeX509Name(written.data(), static_cast<uint32_t>(written.size()), &read_back), 0);
    EXPECT_EQ(CompareX509Names(decoded, read_back), 0);
    FreeX509Name(read_back);
    FreeX509Name(decoded);
    FreeX509Name(ours);
    X509_NAME_free(theirs);
  }
}

// GENERAL_NAME_set0_value takes over the string, so freeing the returned name frees both, and the
// string must not be freed on its own.
GENERAL_NAME* string_name(int type, const std::string& text) {
  GENERAL_NAME* name = GENERAL_NAME_new();
  ASN1_IA5STRING* string = ASN1_IA5STRING_new();
  ASN1_STRING_set(string, text.data(), static_cast<int>(text.size()));
  GENERAL_NAME_set0_value(name, type, string);
  return name;
}

TEST(NamesOpenSsl, GeneralNamesOfEveryAlternative) {
  GENERAL_NAMES* names = sk_GENERAL_NAME_new_null();
  // otherName: a UPN-like identifier with a UTF8String value
  ASN1_TYPE* other_value = ASN1_TYPE_new();
  ASN1_UTF8STRING* utf8 = ASN1_UTF8STRING_new();
  ASN1_STRING_set(utf8, "\xD0\x98", 2);
  ASN1_TYPE_set(other_value, V_ASN1_UTF8STRING, utf8);
  GENERAL_NAME* other = GENERAL_NAME_new();
  // Both the identifier and the value now belong to the GENERAL_NAME, and the push below hands
  // that to the list. GENERAL_NAMES_free at the end therefore releases everything.
  GENERAL_NAME_set0_othername(other, OBJ_txt2obj("1.3.6.1.4.1.311.20.2.3", 1), other_value);
  sk_GENERAL_NAME_push(names, other);
  sk_GENERAL_NAME_push(names, string_name(GEN_EMAIL, "user@example.test"));
  sk_GENERAL_NAME_push(names, string_name(GEN_DNS, "ca.example.test"));
  X509_NAME* directory = X509_NAME_new();
  // The MBSTRING_ types describe the input encoding and leave the stored string type to OpenSSL.
  // Length -1 means a null-terminated text, and the final 0 puts each entry in an RDN of its own.
  X509_NAME_add_entry_by_txt(directory, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>("\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(directory, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Bank"), -1,
                             -1, 0);
  GENERAL_NAME* directory_name = GENERAL_NAME_new();
  GENERAL_NAME_set0_value(directory_name, GEN_DIRNAME, directory);
  sk_GENERAL_NAME_push(names, directory_name);
  sk_GENERAL_NAME_push(names, string_name(GEN_URI, "http://example.test/ca.crl"));
  // The two addresses give the same alternative with different content sizes, 4 octets for IPv4
  // and 16 for IPv6.
  sk_GENERAL_NAME_push(names, a2i_GENERAL_NAME(nullptr, nullptr, nullptr, GEN_IPADD, "192.0.2.1", 0));
  sk_GENERAL_NAME_push(names, a2i_GENERAL_NAME(nullptr, nullptr, nullptr, GEN_IPADD, "2001:db8::1", 0));
  sk_GENERAL_NAME_push(names, a2i_GENERAL_NAME(nullptr, nullptr, nullptr, GEN_RID, "1.2.643.2.2.35.1", 0));

  unsigned char* der = nullptr;
  const int length = i2d_GENERAL_NAMES(names, &der);
  ASSERT_GT(length, 0);
  const std::vector<uint8_t> expected(der, der + length);
  OPENSSL_free(der);

  X509GeneralNames* ours = nullptr;
  ASSERT_EQ(DecodeX509GeneralNames(expected.data(), static_cast<uint32_t>(expected.size()), &ours), 0);
  X509GeneralNames* rebuilt = nullptr;
  ASSERT_EQ(CreateX509GeneralNames(&rebuilt), 0);
  uint32_t count = 0;
  ASSERT_EQ(GetX509GeneralNameCount(ours, &count), 0);
  // Has to hold before the loop, which uses the same index on both lists.
  ASSERT_EQ(count, static_cast<uint32_t>(sk_GENERAL_NAME_num(names)));
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const GENERAL_NAME* theirs = sk_GENERAL_NAME_value(names, static_cast<int>(i));
    int alternative = -1;
    uint32_t size = 0;
    ASSERT_EQ(GetX509GeneralName(ours, i, &alternative, nullptr, &size), 0);
    std::vector<uint8_t> kept(size);
    ASSERT_EQ(GetX509GeneralName(ours, i, &alternative, kept.data(), &size), 0);
    // OpenSSL's GEN_ constants are the context tag numbers 0 to 8, so they compare directly with
    // the alternative.
    EXPECT_EQ(alternative, theirs->type);
    std::vector<uint8_t> want;
    // Stays null in the cases that encode nothing here; OPENSSL_free accepts null, so one call
    // after the switch serves them all.
    unsigned char* element = nullptr;
    switch (theirs->type) {
      case GEN_EMAIL:
      case GEN_DNS:
      case GEN_URI:
      case GEN_IPADD: {
        // These four alternatives share the ASN1_STRING representation inside the union, so
        // reading the IP address through ia5 works too. What is expected is the bare content,
        // without tag or length.
        const ASN1_STRING* s = theirs->d.ia5;
        want.assign(ASN1_STRING_get0_data(s), ASN1_STRING_get0_data(s) + ASN1_STRING_length(s));
        break;
      }
      case GEN_DIRNAME:
        // The Name alone is expected, without the [4] wrapper that surrounds it in the list.
        want = openssl_der(theirs->d.directoryName);
        break;
      case GEN_RID: {
        const int n = i2d_ASN1_OBJECT(theirs->d.registeredID, &element);
        // For 1.2.643.2.2.35.1 OpenSSL writes 06 07 2A 85 03 02 02 23 01, and skipping one byte
        // leaves 07 2A 85 03 02 02 23 01.
        want.assign(element + 1, element + n);  // the length byte and contents
        break;
      }
      // In this list only the otherName gets here, and it is handed out as the complete element,
      // tag included.
      default: {
        const int n = i2d_GENERAL_NAME(theirs, &element);
        want.assign(element, element + n);
      }
    }
    OPENSSL_free(element);
    EXPECT_EQ(hex(kept), hex(want));
    ASSERT_EQ(AddX509GeneralName(rebuilt, alternative, kept.data(), size), 0);
  }
  // The decoded list and the one rebuilt through AddX509GeneralName must both reproduce OpenSSL's
  // bytes.
  for (X509GeneralNames* list : {ours, rebuilt}) {
    uint32_t size = 0;
    ASSERT_EQ(EncodeX509GeneralNames(list, nullptr, &size), 0);
    std::vector<uint8_t> out(size);
    ASSERT_EQ(EncodeX509GeneralNames(list, out.data(), &size), 0);
    EXPECT_EQ(hex(out), hex(expected));
  }
  X509Name* directory_of_list = nullptr;
  ASSERT_EQ(GetX509NameFromGeneralNames(ours, &directory_of_list), 0);
  // directory still belongs to the OpenSSL list, so this comparison has to come before
  // GENERAL_NAMES_free.
  EXPECT_EQ(hex(our_der(directory_of_list)), hex(openssl_der(directory)));
  FreeX509Name(directory_of_list);
  FreeX509GeneralNames(ours);
  FreeX509GeneralNames(rebuilt);
  GENERAL_NAMES_free(names);
}

}  // namespace

// The extension value codecs: bit masks in memory order, basic constraints,
// key identifiers, distribution points with the lists they take over, the
// single-element values, key storage, signing tools, extended key usages and
// policies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/names/name_types.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/time/library_time.h"

using namespace asn1_test;

namespace {

// The DER an Encode function writes, or "error <code>"; the size query is
// checked on the way.
template <typename Encode>
std::string written_checking_sizes(Encode encode) {
  uint32_t size = 0;
  int result = encode(nullptr, &size);
  if (result != 0) return "error " + std::to_string(result);
  // The spare byte keeps out.data() non-null even for a size of 0, so the calls below are not
  // taken for further size queries.
  std::vector<uint8_t> out(size + 1);
  if (size > 0) {
    // One byte too few has to be refused, and the needed size reported back. A separate variable
    // is used so that size keeps its value for the real call.
    uint32_t short_size = size - 1;
    EXPECT_EQ(encode(out.data(), &short_size), ASN1_ERR_BUFFER);
    EXPECT_EQ(short_size, size);
  }
  result = encode(out.data(), &size);
  EXPECT_EQ(result, 0);
  return hex(out.data(), size);
}

// Copies the characters without a terminating zero, as DER strings carry their length separately.
std::vector<uint8_t> text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
uint32_t size_of(const std::vector<uint8_t>& v) { return static_cast<uint32_t>(v.size()); }

TEST(ExtensionValues, BitMasksInMemoryOrder) {
  // The lowest byte of the mask is the first content byte, and trailing zero bytes are not
  // written. The count of unused bits is the number of trailing zero bits in the last byte
  // written: 0x06 is 00000110, so 1; 0x8086 gives the bytes 86 80, and 80 has 7. A mask of 0
  // leaves only the count byte, 03 01 00.
  struct Case {
    uint32_t mask;
    const char* der;
  } cases[] = {
      {0x80, "03 02 07 80"},         {0x8000, "03 03 07 00 80"},          {0x06, "03 02 01 06"},
      {0xA0, "03 02 05 A0"},         {0x00, "03 01 00"},                  {0x01, "03 02 00 01"},
      {0x8086, "03 03 07 86 80"},    {0x00010000, "03 04 00 00 00 01"},   {0xFFFFFFFF, "03 05 00 FF FF FF FF"},
  };
  for (const Case& c : cases) {
    // The functions take an int, so 0xFFFFFFFF travels as a negative number. The comparison casts
    // back to uint32_t to look at the bits and not at the sign.
    const int mask = static_cast<int>(c.mask);
    EXPECT_EQ(written_checking_sizes([&](uint8_t* o, uint32_t* s) { return EncodeExtensionKeyUsage(mask, o, s); }), unspaced(c.der))
        << std::hex << c.mask;
    EXPECT_EQ(written_checking_sizes([&](uint8_t* o, uint32_t* s) { return EncodeExtensionNetscapeCertificateType(mask, o, s); }),
              unspaced(c.der));
    const std::vector<uint8_t> der = bytes(c.der);
    int usage = -1;
    ASSERT_EQ(DecodeExtensionKeyUsage(der.data(), size_of(der), &usage), 0);
    EXPECT_EQ(static_cast<uint32_t>(usage), c.mask);
  }
  // Past four bytes nothing is taken; unused bits are cleared.
  struct Read {
    // Five content bytes 01 to 05 give 0x04030201, with the fifth dropped. In 07 81 the low seven
    // bits are declared unused, which leaves 0x80. An unused count of 8, another tag and a BIT
    // STRING without its count byte each answer 302.
    const char* der;
    int result;
    uint32_t mask;
  } reads[] = {
      {"03 06 00 01 02 03 04 05", 0, 0x04030201}, {"03 02 07 81", 0, 0x80}, {"03 02 08 80", 302, 0},
      {"04 01 80", 302, 0},                        {"03 00", 302, 0},
  };
  for (const Read& r : reads) {
    const std::vector<uint8_t> der = bytes(r.der);
    int type = 0;
    EXPECT_EQ(DecodeExtensionNetscapeCertificateType(der.data(), size_of(der), &type), r.result) << r.der;
    EXPECT_EQ(static_cast<uint32_t>(type), r.mask) << r.der;
  }
  EXPECT_EQ(DecodeExtensionKeyUsage(nullptr, 0, nullptr), 32);
}

TEST(ExtensionValues, BasicConstraints) {
  struct Write {
    // Any non-zero number is TRUE, including 0x7F and -128, and is written as FF. Zero is the
    // default and is left out, so {0, -1} gives an empty SEQUENCE.
    int8_t ca;
    // -1 means no path length, whereas 0 is a real limit and is written. 200 needs two bytes, 00
    // C8, because C8 alone would read as a negative INTEGER. A path length is also written when
    // the CA flag is FALSE.
    int path;
    const char* der;
  } writes[] = {
      {0, -1, "30 00"},          {1, 0, "30 06 01 01 FF 02 01 00"}, {0x7F, -1, "30 03 01 01 FF"},
      {-128, 200, "30 07 01 01 FF 02 02 00 C8"}, {0, 3, "30 03 02 01 03"},
  };
  for (const Write& w : writes)
    EXPECT_EQ(written_checking_sizes([&](uint8_t* o, uint32_t* s) { return EncodeExtensionBasicConstraints(w.ca, w.path, o, s); }),
              unspaced(w.der));

  struct Read {
    // TRUE reads back as 0xFF, not 1, and a missing path length as -1. A BOOLEAN of 01 is refused
    // with 307, an element that is not a SEQUENCE with 302.
    const char* der;
    int result;
    uint8_t ca;
    int path;
  } reads[] = {
      {"30 00", 0, 0x00, -1},
      {"30 06 01 01 FF 02 01 00", 0, 0xFF, 0},
      {"30 03 01 01 00", 0, 0x00, -1},  // FALSE written out (BER)
      {"30 03 02 01 07", 0, 0x00, 7},
      {"30 03 01 01 01", 307, 0x55, 55},
      {"30 07 02 05 01 00 00 00 00", 49, 0x55, 55},  // wider than 32 bits
      {"04 00", 302, 0x55, 55},
  };
  for (const Read& r : reads) {
    const std::vector<uint8_t> der = bytes(r.der);
    // Marker values: the rows that fail expect 0x55 and 55 again, so a failed decode must not
    // touch either output, even when only the path length is at fault.
    uint8_t ca = 0x55;
    int path = 55;
    EXPECT_EQ(DecodeExtensionBasicConstraints(der.data(), size_of(der), &ca, &path), r.result) << r.der;
    EXPECT_EQ(ca, r.ca) << r.der;
    EXPECT_EQ(path, r.path) << r.der;
  }
}

TEST(ExtensionValues, SubjectKeyIdentifier) {
  const std::vector<uint8_t> id = bytes("AB CD EF");
  EXPECT_EQ(written_checking_sizes([&](uint8_t* o, uint32_t* s) { return EncodeExtensionSubjectKeyIdentifier(id.data(), 3, o, s); }),
            "0403ABCDEF");
  const std::vector<uint8_t> der = bytes("04 03 AB CD EF");
  uint8_t out[3];
  // Three bytes do not fit in two. The failed call raises size to 3, which is exactly what the
  // repeated call needs.
  uint32_t size = 2;
  EXPECT_EQ(DecodeExtensionSubjectKeyIdentifier(der.data(), size_of(der), out, &size), 49);
  EXPECT_EQ(size, 3u);
  ASSERT_EQ(DecodeExtensionSubjectKeyIdentifier(der.data(), size_of(der), out, &size), 0);
  EXPECT_EQ(hex(out, size), "ABCDEF");
  // An element of another type is refused by its tag, whatever its contents.
  const std::vector<uint8_t> utf8 = bytes("0C 01 41");
  EXPECT_EQ(DecodeExtensionSubjectKeyIdentifier(utf8.data(), size_of(utf8), out, &size), 302);
}

// The three members of an authority key identifier as hex, "-" when absent.
std::string aki_fields(const std::vector<uint8_t>& der, int* result) {
  uint8_t key[64], issuer[128], serial[32];
  uint32_t key_size = sizeof key, issuer_size = sizeof issuer, serial_size = sizeof serial;
  *result = DecodeExtensionAuthorityKeyIdentifier(der.data(), size_of(der), key, &key_size, issuer, &issuer_size,
                                                  serial, &serial_size);
  // The decoder reports an absent member as size 0, and that is the only sign of absence this
  // helper looks at.
  auto field = [](const uint8_t* bytes, uint32_t size) { return size == 0 ? std::string("-") : hex(bytes, size); };
  return field(key, key_size) + " " + field(issuer, issuer_size) + " " + field(serial, serial_size);
}

TEST(ExtensionValues, AuthorityKeyIdentifier) {
  // The three parts are passed in different forms: the key identifier as bare contents, the issuer
  // with its own A1 tag and length, the serial as INTEGER contents. The encoder adds 80 and 82
  // around the first and the last, and copies the issuer as it is.
  const std::vector<uint8_t> key = bytes("01 02");
  // [1] holding a directoryName [4] with an empty Name.
  const std::vector<uint8_t> issuer = bytes("A1 04 A4 02 30 00");
  // The serial is 128; the leading 00 is needed because 80 alone would be negative.
  const std::vector<uint8_t> serial = bytes("00 80");
  struct Case {
    bool key, issuer, serial;
    const char* der;
    const char* fields;
  } cases[] = {
      {true, false, false, "30 04 80 02 01 02", "0102 - -"},
      {false, true, false, "30 06 A1 04 A4 02 30 00", "- A104A4023000 -"},
      {true, false, true, "30 08 80 02 01 02 82 02 00 80", "0102 - 0080"},  // no issuer to swallow the serial
      {true, true, true, "30 0E 80 02 01 02 A1 04 A4 02 30 00 82 02 00 80", "0102 A104A4023000 0080"},
      {false, false, false, "30 00", "- - -"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written_checking_sizes([&](uint8_t* o, uint32_t* s) {
                // The sizes are passed even for the parts left out, so a null pointer alone marks
                // a part as absent.
                return EncodeExtensionAuthorityKeyIdentifier(c.key ? key.data() : nullptr, size_of(key),
                                                             c.issuer ? issuer.data() : nullptr, size_of(issuer),
                                                             c.serial ? serial.data() : nullptr, size_of(serial), o,
                                                             s);
              }),
              unspaced(c.der));
    int result = -1;
    EXPECT_EQ(aki_fields(bytes(c.der), &result), c.fields);
    EXPECT_EQ(result, 0);
  }

  // What would not read back as given is refused.
  uint32_t size = 0;
  // Three inputs that fail: an issuer tagged A2 and not A1, two elements where one is expected,
  // and a serial with a leading 00 that 01 does not need.
  const std::vector<uint8_t> not_a1 = bytes("A2 02 30 00"), two = bytes("A1 00 A1 00"), long_serial = bytes("00 01");
  EXPECT_EQ(EncodeExtensionAuthorityKeyIdentifier(nullptr, 0, not_a1.data(), 4, nullptr, 0, nullptr, &size), 32);
  EXPECT_EQ(EncodeExtensionAuthorityKeyIdentifier(nullptr, 0, two.data(), 4, nullptr, 0, nullptr, &size), 32);
  EXPECT_EQ(EncodeExtensionAuthorityKeyIdentifier(nullptr, 0, nullptr, 0, long_serial.data(), 2, nullptr, &size),
            32);

  // Every size pointer is needed; the key identifier's failure comes first,
  // and every member is still sized.
  const std::vector<uint8_t> all = bytes("30 0E 80 02 01 02 A1 04 A4 02 30 00 82 02 00 80");
  uint8_t buffer[1];
  uint32_t key_size = 1, issuer_size = 0, serial_size = 0;
  EXPECT_EQ(DecodeExtensionAuthorityKeyIdentifier(all.data(), size_of(all), buffer, &key_size, nullptr, &issuer_size,
                                                  nullptr, nullptr),
            32);
  // The key buffer is one byte too short and the serial has no room at all, while the null issuer
  // buffer is only a size query. The sizes still come back for all three; the issuer's 6 counts
  // its tag and length along with four bytes of contents.
  EXPECT_EQ(DecodeExtensionAuthorityKeyIdentifier(all.data(), size_of(all), buffer, &key_size, nullptr, &issuer_size,
                                                  buffer, &serial_size),
            49);
  EXPECT_EQ(key_size, 2u);
  EXPECT_EQ(issuer_size, 6u);
  EXPECT_EQ(serial_size, 2u);
  // The last call stored 2 here, but buffer holds one byte. Without this reset the decoder would
  // be told of room that does not exist.
  serial_size = 0;
  // The key identifier now fits, so the remaining 49 can only come from the serial.
  key_size = 2;
  uint8_t key_out[2];
  EXPECT_EQ(DecodeExtensionAuthorityKeyIdentifier(all.data(), size_of(all), key_out, &key_size, nullptr, &issuer_size,
                                                  buffer, &serial_size),
            49);  // the serial's
}

std::string encoded_points(const Asn1List* list) {
  return written_checking_sizes([&](uint8_t* o, uint32_t* s) { return EncodeExtensionCrlDistributionPoints(list, o, s); });
}

// The known answer of a point holding one URI, as OpenSSL writes it.
const char kUriPoint[] =
    "30 22 30 20 A0 1E A0 1C 86 1A 68 74 74 70 3A 2F 2F 65 78 61 6D 70 6C 65 2E 74 65 73 74 2F 63 61 2E 63 72 6C";

TEST(ExtensionValues, DistributionPointTakesOverItsNames) {
  Asn1List* list = nullptr;
  ASSERT_EQ(CreateExtensionCrlDistributionPoints(&list), 0);
  EXPECT_EQ(encoded_points(list), "3000");
  // On success the list owns the names, so the pointer is not kept and
  // FreeExtensionCrlDistributionPoints releases them at the end. A reasons mask of 0 means no
  // reasons, and no such field is written.
  ASSERT_EQ(AddExtensionCrlDistributionPoint(list, uri_names("http://example.test/ca.crl"), nullptr, 0, nullptr), 0);
  EXPECT_EQ(encoded_points(list), unspaced(kUriPoint));

  // Reasons (keyCompromise, cACompromise) and an issuer without a name.
  ASSERT_EQ(AddExtensionCrlDistributionPoint(list, nullptr, nullptr, 0x60, uri_names("ldap://x")), 0);
  uint32_t count = 0;
  ASSERT_EQ(GetExtensionCrlDistributionPointsCount(list, &count), 0);
  EXPECT_EQ(count, 2u);
  X509GeneralNames *full = nullptr, *issuer = nullptr;
  void* relative = nullptr;
  int reasons = -1;
  // The list has not given these names away: the test frees none of them and reads issuer before
  // the point that holds it is removed.
  ASSERT_EQ(GetExtensionCrlDistributionPoint(list, 1, &full, &relative, &reasons, &issuer), 0);
  EXPECT_EQ(full, nullptr);
  EXPECT_EQ(relative, nullptr);
  // BIT STRING bits count from the top of the byte, so bits 1 and 2 are 0x40 and 0x20.
  EXPECT_EQ(reasons, 0x60);
  ASSERT_NE(issuer, nullptr);
  int alternative = -1;
  uint8_t uri[32];
  uint32_t size = sizeof uri;
  ASSERT_EQ(GetX509GeneralName(issuer, 0, &alternative, uri, &size), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(uri), size), "ldap://x");

  // Refused points leave their names with the caller.
  std::unique_ptr<X509GeneralNames, GeneralNamesDeleter> mine(uri_names("http://other"));
  // Only has to be a non-null pointer. A point may have a full name or a relative one, not both,
  // and the call must refuse the pair without reading this int as a name.
  int rdn_placeholder = 0;
  EXPECT_EQ(AddExtensionCrlDistributionPoint(list, mine.get(), &rdn_placeholder, 0, nullptr), 32);
  // A point with no names, no reasons and no issuer would say nothing, and is refused.
  EXPECT_EQ(AddExtensionCrlDistributionPoint(list, nullptr, nullptr, 0, nullptr), 32);
  EXPECT_EQ(AddExtensionCrlDistributionPoint(nullptr, mine.get(), nullptr, 0, nullptr), 32);

  EXPECT_EQ(GetExtensionCrlDistributionPoint(list, 2, &full, &relative, &reasons, &issuer), 32);
  EXPECT_EQ(GetExtensionCrlDistributionPoint(list, 0, &full, nullptr, &reasons, &issuer), 32);
  // Once point 1 is gone the list has a single entry, so the same index fails the second time and
  // the encoding is again that of the first point alone.
  ASSERT_EQ(RemoveExtensionCrlDistributionPoint(list, 1), 0);
  EXPECT_EQ(RemoveExtensionCrlDistributionPoint(list, 1), 32);
  EXPECT_EQ(encoded_points(list), unspaced(kUriPoint));
  FreeExtensionCrlDistributionPoints(list);
}

TEST(ExtensionValues, RelativeNameIsAnRdnHandedOutAsItsList) {
  // nameRelativeToCRLIssuer [1] { CN=ca, O=bank } with reasons and a
  // cRLIssuer of one DNS name.
  const std::vector<uint8_t> der = bytes(
      "30 2C 30 2A A0 1A A1 18 30 09 06 03 55 04 03 0C 02 63 61 30 0B 06 03 55 04 0A 0C 04 62 61 6E 6B"
      " 81 02 05 A0 A2 08 82 06 62 61 6E 6B 2E 72");
  Asn1List* list = nullptr;
  ASSERT_EQ(DecodeExtensionCrlDistributionPoints(der.data(), size_of(der), &list), 0);
  X509GeneralNames *full = nullptr, *issuer = nullptr;
  void* relative = nullptr;
  int reasons = 0;
  ASSERT_EQ(GetExtensionCrlDistributionPoint(list, 0, &full, &relative, &reasons, &issuer), 0);
  EXPECT_EQ(full, nullptr);
  ASSERT_NE(relative, nullptr);
  EXPECT_EQ(reasons, 0xA0);
  // The untyped pointer is a list with one item for each attribute of the relative name, here CN
  // and O.
  const auto* rdn = static_cast<const Asn1List*>(relative);
  ASSERT_EQ(rdn->count, 2u);
  // The same bytes come out after the read, so handing out the relative name did not take it from
  // the list.
  EXPECT_EQ(encoded_points(list), hex(der));

  // A relative name of one's own, taken over by a new point.
  Tree made(asn1::kRdnDescriptor);
  ASSERT_EQ(made.decode(bytes("31 09 30 07 06 03 55 04 03 0C 00")), 0);
  // After success the list owns what the tree's slot points to. The next line must therefore clear
  // the slot, or the tree and the list would both release the same name.
  ASSERT_EQ(AddExtensionCrlDistributionPoint(list, nullptr, *made.slot(), 0, nullptr), 0);
  *made.slot() = nullptr;
  // The new point adds 15 bytes to the 44 already there, making 59, or 3B. substr(4) cuts off the
  // old tag and length, four hex digits. Inside the point, A1 takes the place of the SET tag 31
  // because the tagging is implicit.
  EXPECT_EQ(encoded_points(list),
            "303B" + hex(der).substr(4) + unspaced("30 0D A0 0B A1 09 30 07 06 03 55 04 03 0C 00"));
  FreeExtensionCrlDistributionPoints(list);
}

TEST(ExtensionValues, SingleElementValues) {
  using Codec = int (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t*);
  struct Case {
    // All these functions share one signature, so one table can drive them. They differ in the tag
    // they put before the contents: 0C for the first five, 13 for EncodeExtensionRelatedVeskKod
    // and 02 for EncodeExtensionCrlNumber.
    Codec encode, decode;
    const char* contents;
    const char* der;
  } cases[] = {
      {EncodeExtensionTorvexKeyIdentifier, DecodeExtensionTorvexKeyIdentifier, "D0 98 31", "0C 03 D0 98 31"},
      {EncodeExtensionFobrixSerialNumber, DecodeExtensionFobrixSerialNumber, "30 31", "0C 02 30 31"},
      {EncodeExtensionClockNumber, DecodeExtensionClockNumber, "37", "0C 01 37"},
      {EncodeExtensionSnils, DecodeExtensionSnils, "", "0C 00"},
      {EncodeExtensionSubjectSignTool, DecodeExtensionSubjectSignTool, "41 42", "0C 02 41 42"},
      {EncodeExtensionRelatedVeskKod, DecodeExtensionRelatedVeskKod, "30 31", "13 02 30 31"},
      {EncodeExtensionCrlNumber, DecodeExtensionCrlNumber, "00 FF", "02 02 00 FF"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> contents = bytes(c.contents), der = bytes(c.der);
    // The row with empty contents passes size 0, and data() of an empty vector may be null; the
    // encoder still has to write an empty element, 0C 00.
    EXPECT_EQ(written_checking_sizes([&](uint8_t* o, uint32_t* s) { return c.encode(contents.data(), size_of(contents), o, s); }),
              unspaced(c.der));
    uint8_t out[8];
    uint32_t size = sizeof out;
    ASSERT_EQ(c.decode(der.data(), size_of(der), out, &size), 0) << c.der;
    EXPECT_EQ(hex(out, size), unspaced(c.contents));
  }
  // Another universal type is not the value.
  const std::vector<uint8_t> printable = bytes("13 01 41"), utf8 = bytes("0C 01 41");
  uint32_t size = 0;
  // The tag is checked even when only the size is asked for, so a null buffer does not hide a
  // wrong type.
  EXPECT_EQ(DecodeExtensionSnils(printable.data(), 3, nullptr, &size), 302);
  EXPECT_EQ(DecodeExtensionRelatedVeskKod(utf8.data(), 3, nullptr, &size), 302);
  // INTEGER contents the reader would refuse are not written.
  const std::vector<uint8_t> redundant = bytes("00 7F");
  EXPECT_EQ(EncodeExtensionCrlNumber(redundant.data(), 2, nullptr, &size), 32);
  EXPECT_EQ(EncodeExtensionCrlNumber(redundant.data(), 0, nullptr, &size), 32);

  EXPECT_EQ(written_checking_sizes([](uint8_t* o, uint32_t* s) { return EncodeExtensionReasonCode(1, o, s); }), "0A0101");
  // The code is not limited to the reasons defined for CRLs. 200 takes two bytes because C8 alone
  // would be negative.
  EXPECT_EQ(written_checking_sizes([](uint8_t* o, uint32_t* s) { return EncodeExtensionReasonCode(200, o, s); }), "0A0200C8");
  int code = -1;
  const std::vector<uint8_t> reason = bytes("0A 01 06"), not_enumerated = bytes("02 01 06");
  ASSERT_EQ(DecodeExtensionReasonCode(reason.data(), 3, &code), 0);
  EXPECT_EQ(code, 6);
  EXPECT_EQ(DecodeExtensionReasonCode(not_enumerated.data(), 3, &code), 302);

  // The leading 06 is the length of the six bytes that follow and only happens to equal the OBJECT
  // IDENTIFIER tag. The encoding puts the real tag before it, hence 06 06, and the decoder returns
  // the length byte together with the contents, seven bytes in all.
  const std::vector<uint8_t> oid = bytes("06 2A 85 03 64 71 01");
  EXPECT_EQ(written_checking_sizes([&](uint8_t* o, uint32_t* s) { return EncodeExtensionParentAS(oid.data(), o, s); }),
            "06062A8503647101");
  const std::vector<uint8_t> der = bytes("06 06 2A 85 03 64 71 01");
  uint8_t read[8];
  size = sizeof read;
  ASSERT_EQ(DecodeExtensionParentAS(der.data(), size_of(der), read, &size), 0);
  EXPECT_EQ(hex(read, size), hex(oid));
}

TEST(ExtensionValues, InvalidityDateIsAlwaysGeneralized) {
  struct Case {
    LibraryTime time;
    const char* text;
  } cases[] = {
      {{2026, 12, 17, 10, 20, 30}, "20261217102030Z"},
      {{1999, 1, 2, 3, 4, 5}, "19990102030405Z"},  // a UTCTime year, still four digits
      {{9999, 12, 31, 23, 59, 59}, "99991231235959Z"},
  };
  for (const Case& c : cases) {
    // 18 is the GeneralizedTime tag and 0F its 15 characters: fourteen digits and the Z.
    const std::string expected = "180F" + hex(text(c.text));
    EXPECT_EQ(written_checking_sizes([&](uint8_t* o, uint32_t* s) { return EncodeExtensionInvalidityDate(&c.time, o, s); }),
              expected);
    std::vector<uint8_t> der = bytes(expected);
    LibraryTime read{};
    ASSERT_EQ(DecodeExtensionInvalidityDate(der.data(), size_of(der), &read), 0);
    EXPECT_EQ(std::memcmp(&read, &c.time, sizeof read), 0) << c.text;
  }
  // The year 10000 does not fit in four digits and a month of -1 is no month; both are refused at
  // the size query already.
  const LibraryTime far = {10000, 1, 1, 0, 0, 0}, negative = {2000, -1, 1, 0, 0, 0};
  uint32_t size = 0;
  EXPECT_EQ(EncodeExtensionInvalidityDate(&far, nullptr, &size), 32);
  EXPECT_EQ(EncodeExtensionInvalidityDate(&negative, nullptr, &size), 32);
  LibraryTime read{};
  // The first has the right tag but no seconds, 202612171020Z, and fails on its contents with 307.
  // The second is a well-formed UTCTime and fails on its tag with 302.
  const std::vector<uint8_t> short_time = bytes("18 0D 32 30 32 36 31 32 31 37 31 30 32 30 5A"),
                             utc = bytes("17 0D 32 36 31 32 31 37 31 30 32 30 33 30 5A");
  EXPECT_EQ(DecodeExtensionInvalidityDate(short_time.data(), size_of(short_time), &read), 307);
  EXPECT_EQ(DecodeExtensionInvalidityDate(utc.data(), size_of(utc), &read), 302);
}

TEST(ExtensionValues, KeyStorageAndSigningTools) {
  const std::vector<uint8_t> description = text("token");
  // The description is optional, and either a null pointer or a size of 0 leaves it out. The 5
  // given here with a null pointer is ignored, and the next call gives a pointer with size 0 for
  // the same result.
  EXPECT_EQ(written_checking_sizes([](uint8_t* o, uint32_t* s) { return EncodeExtensionKeyStorage(2, nullptr, 5, o, s); }),
            "30030A0102");
  EXPECT_EQ(written_checking_sizes([&](uint8_t* o, uint32_t* s) { return EncodeExtensionKeyStorage(2, description.data(), 0, o, s); }),
            "30030A0102");
  const std::string with_text = written_checking_sizes(
      [&](uint8_t* o, uint32_t* s) { return EncodeExtensionKeyStorage(3, description.data(), 5, o, s); });
  EXPECT_EQ(with_text, unspaced("30 0A 0A 01 03 0C 05") + hex(description));
  int type = 0;
  uint8_t out[8];
  uint32_t size = sizeof out;
  std::vector<uint8_t> der = bytes(with_text);
  ASSERT_EQ(DecodeExtensionKeyStorage(der.data(), size_of(der), &type, out, &size), 0);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(hex(out, size), hex(description));
  der = bytes("30 03 0A 01 02");
  // Has to be set again, because the call before left the length of "token" here, and size is the
  // capacity on the way in. A missing description then comes back as size 0.
  size = sizeof out;
  ASSERT_EQ(DecodeExtensionKeyStorage(der.data(), size_of(der), &type, out, &size), 0);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(size, 0u);

  const std::vector<uint8_t> a = text("A"), bb = text("BB"), ccc = text("CCC");
  // All four texts are required, so an empty one needs a real pointer with size 0 and is written
  // as 0C 00. A null pointer is refused, unlike in the key storage value, where it means the text
  // is absent.
  const uint8_t empty[1] = {0};
  const std::string tools = written_checking_sizes([&](uint8_t* o, uint32_t* s) {
    return EncodeExtensionIssuerSignTool(a.data(), 1, bb.data(), 2, ccc.data(), 3, empty, 0, o, s);
  });
  EXPECT_EQ(tools, unspaced("30 0E 0C 01 41 0C 02 42 42 0C 03 43 43 43 0C 00"));
  uint32_t size_unused = 0;
  EXPECT_EQ(EncodeExtensionIssuerSignTool(a.data(), 1, nullptr, 0, ccc.data(), 3, a.data(), 1, nullptr, &size_unused),
            32);
  der = bytes(tools);
  uint8_t t1[4], t2[4], t3[4], t4[4];
  // Both short texts get their needed sizes from the one failed call, so the same variables serve
  // the repeat. By then s1 is 1 and s4 is 0, still enough for "A" and the empty text.
  uint32_t s1 = 4, s2 = 1, s3 = 2, s4 = 4;  // the second and third too small
  EXPECT_EQ(DecodeExtensionIssuerSignTool(der.data(), size_of(der), t1, &s1, t2, &s2, t3, &s3, t4, &s4), 49);
  EXPECT_EQ(s2, 2u);
  EXPECT_EQ(s3, 3u);
  ASSERT_EQ(DecodeExtensionIssuerSignTool(der.data(), size_of(der), t1, &s1, t2, &s2, t3, &s3, t4, &s4), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t3), s3), "CCC");
  EXPECT_EQ(s4, 0u);
  // Three strings are well-formed DER, but the value must have four.
  const std::vector<uint8_t> three = bytes("30 09 0C 01 41 0C 01 42 0C 01 43");
  EXPECT_EQ(DecodeExtensionIssuerSignTool(three.data(), size_of(three), t1, &s1, t2, &s2, t3, &s3, t4, &s4), 302);
}

TEST(ExtensionValues, ExtendedKeyUsages) {
  const std::vector<uint8_t> server = bytes("08 2B 06 01 05 05 07 03 01"), gost = bytes("07 2A 85 03 02 02 22 06");
  Asn1List* list = nullptr;
  ASSERT_EQ(CreateExtensionExtendedKeyUsage(&list), 0);
  ASSERT_EQ(AddExtensionExtendedKeyUsage(list, server.data()), 0);
  ASSERT_EQ(AddExtensionExtendedKeyUsage(list, gost.data()), 0);
  // The same usage again: the list keeps duplicates and the order of adding, as the encoding below
  // shows.
  ASSERT_EQ(AddExtensionExtendedKeyUsage(list, server.data()), 0);
  const std::string der = written_checking_sizes([&](uint8_t* o, uint32_t* s) { return EncodeExtensionExtendedKeyUsage(list, o, s); });
  EXPECT_EQ(der, unspaced("30 1D 06 08 2B 06 01 05 05 07 03 01 06 07 2A 85 03 02 02 22 06"
                          " 06 08 2B 06 01 05 05 07 03 01"));
  // Removes one entry by position, not every equal one, so the second copy stays. The other usage
  // moves to index 0, and index 2 is now out of range.
  ASSERT_EQ(RemoveExtensionExtendedKeyUsage(list, 0), 0);
  EXPECT_EQ(RemoveExtensionExtendedKeyUsage(list, 2), 32);
  uint8_t oid[16];
  uint32_t size = sizeof oid;
  ASSERT_EQ(GetExtensionExtendedKeyUsage(list, 0, oid, &size), 0);
  EXPECT_EQ(hex(oid, size), hex(gost));
  EXPECT_EQ(GetExtensionExtendedKeyUsage(list, 2, oid, &size), 32);
  FreeExtensionExtendedKeyUsage(list);

  // The encoding was made before the removal, so three usages come back.
  std::vector<uint8_t> read = bytes(der);
  ASSERT_EQ(DecodeExtensionExtendedKeyUsage(read.data(), size_of(read), &list), 0);
  uint32_t count = 0;
  ASSERT_EQ(GetExtensionExtendedKeyUsageCount(list, &count), 0);
  EXPECT_EQ(count, 3u);
  FreeExtensionExtendedKeyUsage(list);
}

TEST(ExtensionValues, PoliciesAndTheirQualifiers) {
  const std::vector<uint8_t> policy = bytes("06 2A 85 03 64 71 01"), other = bytes("03 2A 03 04");
  const std::vector<uint8_t> cps = bytes("08 2B 06 01 05 05 07 02 01"), uri = bytes("16 02 68 74");
  Asn1List* list = nullptr;
  ASSERT_EQ(CreateExtensionCertificatePolicies(&list), 0);
  int index = -1;
  // Stores the index of the new policy, which the qualifier calls use to name it. The pointer is
  // optional, as the next add shows.
  ASSERT_EQ(AddExtensionPolicyInformation(list, policy.data(), &index), 0);
  EXPECT_EQ(index, 0);
  ASSERT_EQ(AddExtensionPolicyInformation(list, other.data(), nullptr), 0);
  uint32_t count = 99;
  ASSERT_EQ(GetExtensionPolicyQualifiersCount(list, 0, &count), 0);
  EXPECT_EQ(count, 0u);
  // The qualifier's value is one whole DER element, tag included. It may also be left out with a
  // null pointer and size 0, and then only the qualifier's type is written.
  ASSERT_EQ(AddExtensionPolicyQualifier(list, 1, cps.data(), uri.data(), size_of(uri)), 0);
  ASSERT_EQ(AddExtensionPolicyQualifier(list, 1, cps.data(), nullptr, 0), 0);
  // Two NULL elements in one value are refused, since a qualifier holds at most one.
  const std::vector<uint8_t> two = bytes("05 00 05 00");
  EXPECT_EQ(AddExtensionPolicyQualifier(list, 1, cps.data(), two.data(), 4), 32);
  EXPECT_EQ(AddExtensionPolicyQualifier(list, 2, cps.data(), nullptr, 0), 32);
  const std::string der =
      written_checking_sizes([&](uint8_t* o, uint32_t* s) { return EncodeExtensionCertificatePolicies(list, o, s); });
  // The first policy has no qualifiers and is written without a qualifier SEQUENCE. In the second
  // the qualifiers take 16 and 12 bytes, together 28 or 1C; with the SEQUENCE header and the five
  // bytes of the type that makes 35, or 23.
  EXPECT_EQ(der, unspaced("30 2F 30 08 06 06 2A 85 03 64 71 01 30 23 06 03 2A 03 04 30 1C"
                          " 30 0E 06 08 2B 06 01 05 05 07 02 01 16 02 68 74 30 0A 06 08 2B 06 01 05 05 07 02 01"));

  uint8_t oid[16], value[8];
  uint32_t oid_size = sizeof oid, value_size = 2;
  EXPECT_EQ(GetExtensionPolicyQualifier(list, 1, 0, oid, &oid_size, value, &value_size), 49);
  EXPECT_EQ(value_size, 4u);
  EXPECT_EQ(hex(oid, oid_size), hex(cps));  // written all the same
  ASSERT_EQ(GetExtensionPolicyQualifier(list, 1, 0, oid, &oid_size, value, &value_size), 0);
  EXPECT_EQ(hex(value, value_size), hex(uri));
  ASSERT_EQ(GetExtensionPolicyQualifier(list, 1, 1, oid, &oid_size, value, &value_size), 0);
  // Size 0 is how a qualifier without a value is reported; the call itself succeeds.
  EXPECT_EQ(value_size, 0u);
  EXPECT_EQ(GetExtensionPolicyQualifier(list, 1, 2, oid, &oid_size, value, &value_size), 32);
  EXPECT_EQ(GetExtensionPolicyQualifier(list, 0, 0, oid, &oid_size, value, &value_size), 32);
  ASSERT_EQ(GetExtensionPolicyInformation(list, 1, oid, &oid_size), 0);
  EXPECT_EQ(hex(oid, oid_size), hex(other));

  // The qualifiers removed one by one, then the policies.
  ASSERT_EQ(RemoveExtensionPolicyQualifier(list, 1, 0), 0);
  // Index 0 again, because the second qualifier moved down when the first was removed.
  ASSERT_EQ(RemoveExtensionPolicyQualifier(list, 1, 0), 0);
  EXPECT_EQ(RemoveExtensionPolicyQualifier(list, 1, 0), 32);
  // With its last qualifier gone the policy loses the whole qualifier SEQUENCE and is back to its
  // type alone, 30 05; no empty SEQUENCE is left behind.
  EXPECT_EQ(written_checking_sizes([&](uint8_t* o, uint32_t* s) { return EncodeExtensionCertificatePolicies(list, o, s); }),
            unspaced("30 11 30 08 06 06 2A 85 03 64 71 01 30 05 06 03 2A 03 04"));
  ASSERT_EQ(RemoveExtensionPolicyInformation(list, 0), 0);
  EXPECT_EQ(RemoveExtensionPolicyInformation(list, 1), 32);
  ASSERT_EQ(GetExtensionPolicyInformationCount(list, &count), 0);
  EXPECT_EQ(count, 1u);
  FreeExtensionCertificatePolicies(list);

  // Uses the encoding made before the removals, so both qualifiers return, and the one without a
  // value must survive decoding and encoding unchanged.
  std::vector<uint8_t> read = bytes(der);
  ASSERT_EQ(DecodeExtensionCertificatePolicies(read.data(), size_of(read), &list), 0);
  ASSERT_EQ(GetExtensionPolicyQualifiersCount(list, 1, &count), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(written_checking_sizes([&](uint8_t* o, uint32_t* s) { return EncodeExtensionCertificatePolicies(list, o, s); }), der);
  FreeExtensionCertificatePolicies(list);
}

}  // namespace

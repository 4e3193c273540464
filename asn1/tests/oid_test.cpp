// Object identifiers, the identifier tables, the GOST parameter codecs and
// the AlgorithmIdentifier accessors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/oid/algorithm_identifier.h"
#include "asn1/tests/asn1_test_support.h"

using namespace asn1_test;

namespace {

// A LengthPrefixedOid from dotted text.
std::vector<uint8_t> oid(const char* text) {
  // Two calls: with a null output the converter stores the size it needs, length byte included,
  // and the second call fills a vector of exactly that size. "1.2.643.2.2.19" needs 7 bytes.
  // EXPECT does not stop the test, so a text that is refused shows up as a failure here while the
  // caller carries on with what came back.
  uint32_t size = 0;
  EXPECT_EQ(ConvertStringToOid(text, nullptr, &size), 0) << text;
  std::vector<uint8_t> out(size);
  EXPECT_EQ(ConvertStringToOid(text, out.data(), &size), 0) << text;
  return out;
}

// The expected bytes start with the content length. The first two components share one
// subidentifier, 40 * first + second, so 1.2 becomes 2A and 2.100 becomes 180, written in base 128
// as 81 34. That sum may pass 32 bits: 2.4294967295 gives 2^32 + 79, or 90 80 80 80 4F, and is
// accepted. The last two rows fix the limit on length: 25 components fit, 26 are refused.
TEST(Asn1Oid, TextToIdentifier) {
  struct Case {
    const char* text;
    int result;
    const char* prefixed;
  } cases[] = {
      {"1.2.643.2.2.19", 0, "06 2A 85 03 02 02 13"},
      {"", 0, "00"},
      {"2", 0, "01 50"},          // taken as 2.0
      {"1.2x.3", 0, "02 2A 03"},  // leading digits of each component
      {"2.100", 0, "02 81 34"},
      {"2.4294967295", 0, "05 90 80 80 80 4F"},
      {"1.2.4294967295", 0, "06 2A 8F FF FF FF 7F"},
      {"1.x.3", ASN1_ERR_PARAM, ""},
      {"1.00.3", ASN1_ERR_PARAM, ""},
      {"1.2.", ASN1_ERR_PARAM, ""},
      {"1.2.4294967296", ASN1_ERR_PARAM, ""},  // an arc over 32 bits
      {"3.1", ASN1_ERR_PARAM, ""},
      {"1.40", ASN1_ERR_PARAM, ""},  // would read back as 2.0
      {"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25", 0,
       "18 2A 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19"},
      {"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26", ASN1_ERR_PARAM, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t out[200];
    // Goes in as the capacity of out and comes back as the bytes written, so it is set afresh for
    // each row.
    uint32_t size = sizeof out;
    ASSERT_EQ(ConvertStringToOid(c.text, out, &size), c.result);
    if (c.result == 0) {
      EXPECT_EQ(hex(out, size), unspaced(c.prefixed));
    }
  }
  // The size query and a buffer one byte short report the same 7, the length byte plus six content
  // bytes. The short call fails, yet still stores the size that a retry needs.
  uint32_t size = 0;
  EXPECT_EQ(ConvertStringToOid("1.2.643.2.2.19", nullptr, &size), 0);
  EXPECT_EQ(size, 7u);
  uint8_t out[8];
  size = 6;
  EXPECT_EQ(ConvertStringToOid("1.2.643.2.2.19", out, &size), ASN1_ERR_BUFFER);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(ConvertStringToOid(nullptr, out, &size), ASN1_ERR_PARAM);
}

// The reverse direction splits the first subidentifier again: 27 is 39 and reads as 0.39, while 28
// is 40 and reads as 1.0. An identifier without content reads as 0.0, so the empty text does not
// survive a round trip. The 32-bit limit applies to the arc after the split, which is why 2^32 +
// 79 passes as 2.4294967295.
TEST(Asn1Oid, IdentifierToText) {
  struct Case {
    const char* prefixed;
    int result;
    const char* text;
  } cases[] = {
      {"06 2A 85 03 02 02 13", 0, "1.2.643.2.2.19"}, {"02 81 34", 0, "2.100"},
      {"00", 0, "0.0"},                              {"01 27", 0, "0.39"},
      {"01 28", 0, "1.0"},                           {"05 90 80 80 80 4F", 0, "2.4294967295"},
      {"02 2A 85", ASN1_ERR_PARAM, ""},              // unfinished last subidentifier
      {"07 2A 90 80 80 80 80 00", ASN1_ERR_PARAM, ""},  // over 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefixed);
    const std::vector<uint8_t> in = bytes(c.prefixed);
    char text[100];
    uint32_t size = sizeof text;
    ASSERT_EQ(ConvertOidToString(in.data(), text, &size), c.result);
    // A refused row has no text to compare, and the buffer was never initialised here.
    if (c.result != 0) continue;
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(size, std::strlen(c.text) + 1);  // the NUL counted
  }
  // The size query counts the terminating NUL too: 14 characters give 15, and the "0.0" of an
  // empty identifier gives 4.
  const std::vector<uint8_t> gost = oid("1.2.643.2.2.19");
  uint32_t size = 0;
  EXPECT_EQ(ConvertOidToString(gost.data(), nullptr, &size), 0);
  EXPECT_EQ(size, 15u);
  const std::vector<uint8_t> empty = bytes("00");
  EXPECT_EQ(ConvertOidToString(empty.data(), nullptr, &size), 0);
  EXPECT_EQ(size, 4u);
}

// An element is the tag 06 followed by the length and content, so the 7 prefixed bytes become 8.
// Decoding drops the tag again. It ignores bytes after the element and takes a context tag in
// place of 06, but refuses another universal tag, a length that runs past the input and the
// indefinite form, which has its own error code.
TEST(Asn1Oid, ElementsAndComparison) {
  const std::vector<uint8_t> gost = oid("1.2.643.2.2.19");
  uint8_t out[16];
  uint32_t size = 7;  // one byte short
  EXPECT_EQ(EncodeAsn1Oid(gost.data(), out, &size), ASN1_ERR_BUFFER);
  EXPECT_EQ(size, 8u);
  // The failed call left 8 in size, which is just enough capacity for this retry.
  EXPECT_EQ(EncodeAsn1Oid(gost.data(), out, &size), 0);
  EXPECT_EQ(hex(out, size), unspaced("06 06 2A 85 03 02 02 13"));

  struct Case {
    const char* element;
    int result;
    const char* prefixed;
  } cases[] = {
      {"06 06 2A 85 03 02 02 13 FF", 0, "06 2A 85 03 02 02 13"},
      {"80 02 2A 03", 0, "02 2A 03"},  // implicitly tagged
      {"04 02 2A 03", ASN1_ERR_DECODE, ""},
      {"06 80 2A 03 00 00", ASN1_ERR_END_OF_CONTENTS, ""},
      {"06 05 2A 03", ASN1_ERR_DECODE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const std::vector<uint8_t> in = bytes(c.element);
    uint8_t decoded[32];
    uint32_t decoded_size = sizeof decoded;
    ASSERT_EQ(DecodeAsn1Oid(in.data(), static_cast<uint32_t>(in.size()), decoded, &decoded_size), c.result);
    if (c.result == 0) {
      EXPECT_EQ(hex(decoded, decoded_size), unspaced(c.prefixed));
    }
  }

  const std::vector<uint8_t> same = oid("1.2.643.2.2.19"), other = oid("1.2.643.2.2.20");
  EXPECT_EQ(IsOidEquals(gost.data(), same.data()), 1);
  EXPECT_EQ(IsOidEquals(gost.data(), other.data()), 0);
  // The scalar holds bare content, so it starts one byte into the prefixed form, past the length,
  // and counts 6 bytes. It borrows the bytes of same, which must stay alive while it is compared,
  // and nothing here frees it.
  Asn1ScalarValue value = {ASN1_KIND_OBJECT_IDENTIFIER, 6, const_cast<uint8_t*>(same.data() + 1)};
  EXPECT_EQ(IsOidAndAsn1ObjectIdentifierEquals(gost.data(), &value), 1);
  EXPECT_EQ(IsOidAndAsn1ObjectIdentifierEquals(other.data(), &value), 0);
}

TEST(Asn1Oid, Tables) {
  struct Case {
    const char* text;
    int algorithm;   // 0: not in AlgorithmIdTable
    int attribute;   // 0: not in NameAttributeTypeTable
  } cases[] = {
      {"1.2.840.113549.1.1.1", 1, 0}, {"1.2.840.113549.1.1.5", 4, 0}, {"1.2.643.2.2.3", 100, 0},
      {"1.2.643.2.2.19", 102, 0},     {"1.2.643.2.2.21", 1000, 0},    {"1.2.643.2.2.9", 2000, 0},
      {"2.5.4.3", 0, 1},              {"1.2.840.113549.1.9.1", 0, 7}, {"0.9.2342.19200300.100.1.25", 0, 11},
      {"1.2.643.100.1", 0, 32},       {"2.5.4.99", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<uint8_t> id = oid(c.text);
    // No row expects -1, so a lookup that reports success without storing a number is caught.
    int found = -1;
    EXPECT_EQ(FindAlgIdByOid(id.data(), &found), c.algorithm ? 0 : ASN1_ERR_UNKNOWN_OID);
    if (c.algorithm) {
      EXPECT_EQ(found, c.algorithm);
    }
    EXPECT_EQ(FindNameAttributeTypeIdByOid(id.data(), &found), c.attribute ? 0 : ASN1_ERR_UNKNOWN_OID);
    if (c.attribute) {
      EXPECT_EQ(found, c.attribute);
    }
    uint8_t out[64];
    uint32_t size = sizeof out;
    if (c.algorithm) {
      ASSERT_EQ(GetPublicKeyAlgorithmOid(c.algorithm, out, &size), 0);
      EXPECT_EQ(hex(out, size), hex(id));
    }
    // The algorithm branch may have replaced size with the length of its own result, so the full
    // capacity is restored before the next call.
    size = sizeof out;
    if (c.attribute) {
      ASSERT_EQ(GetNameAttributeTypeOid(c.attribute, out, &size), 0);
      EXPECT_EQ(hex(out, size), hex(id));
    }
  }
  // An unknown number is an error even when only the size is asked for. It has its own code, apart
  // from that of an unknown identifier.
  uint32_t size = 0;
  EXPECT_EQ(GetPublicKeyAlgorithmOid(5, nullptr, &size), ASN1_ERR_UNKNOWN_ID);
  EXPECT_EQ(GetNameAttributeTypeOid(33, nullptr, &size), ASN1_ERR_UNKNOWN_ID);
}

// The first argument picks the form: 1 writes a SEQUENCE of parameter sets, 0 writes NULL and -1
// writes nothing. In the SEQUENCE the sets take 9 bytes each (06 07 and seven of content). Cipher
// set 1 is the default and is left out, so the content is 18 bytes (12 hex) with it and 27 (1B)
// with another set.
TEST(Asn1GostParameters, EncodeAndDecode) {
  uint8_t out[128];
  uint32_t size = sizeof out;
  ASSERT_EQ(EncodeAlgorithmGostR34102001Parameters(1, 2, 1, 1, out, &size), 0);
  EXPECT_EQ(hex(out, size), unspaced("30 12 06 07 2A 85 03 02 02 23 02 06 07 2A 85 03 02 02 1E 01"));
  size = sizeof out;
  ASSERT_EQ(EncodeAlgorithmGostR34102001Parameters(1, 1, 1, 2, out, &size), 0);  // a set other than the default
  EXPECT_EQ(hex(out, size), unspaced("30 1B 06 07 2A 85 03 02 02 23 01 06 07 2A 85 03 02 02 1E 01 06 07 2A 85 03 02 02 "
                                     "1F 02"));
  // With mode 0 or -1 the set numbers are not looked at: 99 is no error here, though in mode 1
  // numbers outside the tables are refused.
  size = sizeof out;
  EXPECT_EQ(EncodeAlgorithmGostR34102001Parameters(0, 99, 99, 99, out, &size), 0);
  EXPECT_EQ(hex(out, size), "0500");
  size = sizeof out;
  EXPECT_EQ(EncodeAlgorithmGostR34102001Parameters(-1, 0, 0, 0, out, &size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(EncodeAlgorithmGostR34102001Parameters(2, 1, 1, 1, out, &size), ASN1_ERR_PARAM);
  EXPECT_EQ(EncodeAlgorithmGostR34102001Parameters(1, 7, 1, 1, out, &size), ASN1_ERR_UNKNOWN_ID);
  EXPECT_EQ(EncodeAlgorithmGostR34102001Parameters(1, 1, 3, 1, out, &size), ASN1_ERR_UNKNOWN_ID);
  EXPECT_EQ(EncodeAlgorithmGostR34102001Parameters(1, 1, 1, 9, out, &size), ASN1_ERR_UNKNOWN_ID);
  // The size reported on failure is the whole element: 2 header bytes and 18 of content.
  size = 5;
  EXPECT_EQ(EncodeAlgorithmGostR34102001Parameters(1, 2, 1, 1, out, &size), ASN1_ERR_BUFFER);
  EXPECT_EQ(size, 20u);

  struct Case {
    const char* parameters;
    int result;
    int mode, public_key, digest, cipher;
  } cases[] = {
      {"30 12 06 07 2A 85 03 02 02 23 02 06 07 2A 85 03 02 02 1E 01", 0, 1, 2, 1, 1},
      {"30 1B 06 07 2A 85 03 02 02 24 01 06 07 2A 85 03 02 02 1E 00 06 07 2A 85 03 02 02 1F 00", 0, 1, 5, 2, 8},
      {"05 00", 0, 0, -7, -7, -7},
      {"", 0, -1, -7, -7, -7},
      {"30 12 06 07 2A 85 03 02 02 23 09 06 07 2A 85 03 02 02 1E 01", ASN1_ERR_UNKNOWN_OID, 1, -7, -7, -7},
      {"30 05 06 03 2A 85 03", ASN1_ERR_DECODE, 1, -7, -7, -7},
      {"04 00", ASN1_ERR_DECODE, 1, -7, -7, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters);
    const std::vector<uint8_t> in = bytes(c.parameters);
    // Neither 99 nor -7 is a result that a successful row could get from the input, so they show
    // what was stored. For NULL and for absent parameters the three numbers must still be -7
    // afterwards.
    int8_t mode = 99;
    int ids[3] = {-7, -7, -7};
    // The row without bytes is passed as a null pointer with length 0, which counts as absent
    // parameters and not as an error.
    EXPECT_EQ(DecodeAlgorithmGostR34102001Parameters(in.empty() ? nullptr : in.data(),
                                                     static_cast<uint32_t>(in.size()), &mode, &ids[0], &ids[1],
                                                     &ids[2]),
              c.result);
    // The mode is compared on failed rows too: input that is neither absent nor NULL reports mode
    // 1 even when it then fails to decode. The numbers are compared on success alone.
    EXPECT_EQ(mode, c.mode);
    if (c.result != 0) continue;
    EXPECT_EQ(ids[0], c.public_key);
    EXPECT_EQ(ids[1], c.digest);
    EXPECT_EQ(ids[2], c.cipher);
  }

  // The identifier form: the absent third set comes back as its default.
  const std::vector<uint8_t> in = bytes("30 12 06 07 2A 85 03 02 02 23 02 06 07 2A 85 03 02 02 1E 01");
  uint8_t a[16], b[16], c[16];
  // The third capacity is too small on purpose. The first call fails and stores the 8 bytes
  // needed, so the same variables serve the second call. The set it returns, 1.2.643.2.2.31.1, is
  // not in the input at all.
  uint32_t sa = sizeof a, sb = sizeof b, sc = 3;
  int8_t mode = 0;
  EXPECT_EQ(DecodeAlgorithmGostR34102001ParameterOids(in.data(), 20, &mode, a, &sa, b, &sb, c, &sc), ASN1_ERR_BUFFER);
  EXPECT_EQ(sc, 8u);
  EXPECT_EQ(DecodeAlgorithmGostR34102001ParameterOids(in.data(), 20, &mode, a, &sa, b, &sb, c, &sc), 0);
  EXPECT_EQ(hex(c, sc), hex(oid("1.2.643.2.2.31.1")));
  EXPECT_EQ(hex(a, sa), hex(oid("1.2.643.2.2.35.2")));
  EXPECT_EQ(DecodeAlgorithmGostR34102001ParameterOids(in.data(), 20, &mode, a, nullptr, b, &sb, c, &sc),
            ASN1_ERR_PARAM);
  EXPECT_EQ(mode, 1);
  // Absent parameters succeed with mode -1 and set the three sizes to 0, so the 5s put in here
  // must not survive.
  sa = sb = sc = 5;
  EXPECT_EQ(DecodeAlgorithmGostR34102001ParameterOids(nullptr, 0, &mode, a, &sa, b, &sb, c, &sc), 0);
  EXPECT_EQ(mode, -1);
  EXPECT_EQ(sa + sb + sc, 0u);
}

// The content is 19 bytes (13 hex): 10 for the OCTET STRING with the 8-byte vector and 9 for the
// identifier. The set goes in and comes out in prefixed form. A short vector buffer and a cut-off
// input give different errors.
TEST(Asn1GostParameters, Gost28147) {
  const std::vector<uint8_t> iv = bytes("01 02 03 04 05 06 07 08");
  const std::vector<uint8_t> set = oid("1.2.643.2.2.31.1");
  uint8_t out[64];
  uint32_t size = sizeof out;
  ASSERT_EQ(EncodeGost2814789Parameters(iv.data(), 8, set.data(), out, &size), 0);
  EXPECT_EQ(hex(out, size), unspaced("30 13 04 08 01 02 03 04 05 06 07 08 06 07 2A 85 03 02 02 1F 01"));
  uint8_t iv_out[8], set_out[16];
  uint32_t iv_size = sizeof iv_out, set_size = sizeof set_out;
  ASSERT_EQ(DecodeGost2814789Parameters(out, size, iv_out, &iv_size, set_out, &set_size), 0);
  EXPECT_EQ(hex(iv_out, iv_size), hex(iv));
  EXPECT_EQ(hex(set_out, set_size), hex(set));
  iv_size = 4;
  EXPECT_EQ(DecodeGost2814789Parameters(out, size, iv_out, &iv_size, set_out, &set_size), ASN1_ERR_BUFFER);
  EXPECT_EQ(DecodeGost2814789Parameters(out, 5, iv_out, &iv_size, set_out, &set_size), ASN1_ERR_DECODE);
}

// One AlgorithmIdentifier is filled, read and then changed in place, so the later encodings also
// show that a setter leaves nothing of the earlier parameters behind. Number 102 stands for
// 1.2.643.2.2.19, and the 28 content bytes (1C hex) are 8 of identifier and 20 of parameters.
TEST(Asn1AlgorithmIdentifier, Accessors) {
  Tree field(asn1::kAlgorithmIdentifierDescriptor);
  ASSERT_EQ(CreateAsn1Object(&asn1::kAlgorithmIdentifierDescriptor, field.slot(), 1), 0);
  ASSERT_EQ(asn1::set_gost_algorithm_identifier(field.value(), 102, 1, 2, 1, 1), 0);
  EXPECT_EQ(field.encode(), unspaced("30 1C 06 06 2A 85 03 02 02 13 30 12 06 07 2A 85 03 02 02 23 02 06 07 2A 85 03 "
                                     "02 02 1E 01"));
  uint8_t id[16], params[64];
  uint32_t id_size = sizeof id, params_size = sizeof params;
  ASSERT_EQ(asn1::get_algorithm_identifier(field.value(), id, &id_size, params, &params_size), 0);
  EXPECT_EQ(hex(id, id_size), hex(oid("1.2.643.2.2.19")));
  EXPECT_EQ(params_size, 20u);
  // Either part short gives 49 with both sizes stored.
  id_size = sizeof id;
  params_size = 3;
  EXPECT_EQ(asn1::get_algorithm_identifier(field.value(), id, &id_size, params, &params_size), ASN1_ERR_BUFFER);
  EXPECT_EQ(params_size, 20u);
  // A buffer without its size pointer is refused. A size pointer without a buffer is a query for
  // that part, and a part with neither is skipped. A null value is reported as absent.
  EXPECT_EQ(asn1::get_algorithm_identifier(field.value(), id, nullptr, nullptr, nullptr), ASN1_ERR_PARAM);
  EXPECT_EQ(asn1::get_algorithm_identifier(field.value(), nullptr, nullptr, nullptr, &params_size), 0);
  EXPECT_EQ(asn1::get_algorithm_identifier(nullptr, id, &id_size, params, &params_size), ASN1_ERR_ABSENT);

  // Parameters removed, then NULL parameters.
  const std::vector<uint8_t> signature = oid("1.2.643.2.2.3");
  // Null parameters with length 0 remove the field, which leaves the 8 bytes of the identifier.
  // Reading them back then succeeds with size 0.
  ASSERT_EQ(asn1::set_algorithm_identifier(field.value(), signature.data(), nullptr, 0), 0);
  EXPECT_EQ(field.encode(), unspaced("30 08 06 06 2A 85 03 02 02 03"));
  params_size = sizeof params;
  ASSERT_EQ(asn1::get_algorithm_identifier(field.value(), nullptr, nullptr, params, &params_size), 0);
  EXPECT_EQ(params_size, 0u);
  const uint8_t null_params[] = {0x05, 0x00};
  ASSERT_EQ(asn1::set_algorithm_identifier(field.value(), signature.data(), null_params, 2), 0);
  // The SEQUENCE value is read as an array of member pointers, with the parameters at index 1.
  // Kind 5 is the universal tag number of NULL, so the two raw bytes were decoded into a node of
  // their own.
  EXPECT_EQ(static_cast<Asn1ScalarValue*>(field.as<void*>()[1])->kind, 5);
  EXPECT_EQ(field.encode(), unspaced("30 0A 06 06 2A 85 03 02 02 03 05 00"));
  EXPECT_EQ(asn1::set_gost_algorithm_identifier(field.value(), 5, 0, 0, 0, 0), ASN1_ERR_UNKNOWN_ID);
}

}  // namespace

// PKCS#10 certification requests: the committed requests made by OpenSSL's
// engine read back and rebuild, and the edge cases of the fields, the
// attribute list and the requested extensions, on every target.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/cms_fixture.h"
#include "asn1/tests/pki_fixture.h"
#include "asn1/tests/request_fixture.h"

using namespace asn1_test;

namespace {

// A failed conversion returns "?", which equals no dotted OID, so the caller's comparison fails
// and prints it instead of reading an unset buffer. On success the text is taken up to its
// terminating zero.
std::string dotted(const uint8_t* oid) {
  char text[128];
  uint32_t size = sizeof text;
  if (ConvertOidToString(oid, text, &size) != 0) return "?";
  return text;
}

// One DER element around the contents.
std::vector<uint8_t> element(uint8_t identifier, const std::vector<std::vector<uint8_t>>& parts) {
  // The contents are joined first because the DER length must be known before it is written. An
  // empty parts list gives a two-byte element, such as 30 00.
  std::vector<uint8_t> contents;
  for (const auto& part : parts) contents.insert(contents.end(), part.begin(), part.end());
  std::vector<uint8_t> out = {identifier};
  const std::size_t n = contents.size();
  // DER wants the shortest length form: one byte up to 127, 81 nn up to 255, 82 hh ll above that.
  // For 266 bytes of contents it writes 82 01 0A, so the element takes 270 bytes. The contents
  // must stay below 65536 bytes, the most that two length bytes can express.
  if (n < 0x80) {
    out.push_back(static_cast<uint8_t>(n));
  } else if (n < 0x100) {
    out.insert(out.end(), {0x81, static_cast<uint8_t>(n)});
  } else {
    out.insert(out.end(), {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
  }
  out.insert(out.end(), contents.begin(), contents.end());
  return out;
}

// The checks in these helpers are EXPECT and not ASSERT because gtest's ASSERT macros return
// without a value and so cannot be used in a function that returns one. Callers go on with
// whatever handle comes back.
RequestHandle new_request() {
  Pkcs10CertReq* request = nullptr;
  EXPECT_EQ(CreatePKCS10CertReq(&request), 0);
  return RequestHandle(request);
}

// A complete request without attributes: version 0, a subject, a GOST key
// on parameter set A, the signature algorithm and a signature.
RequestHandle minimal_request() {
  RequestHandle request = new_request();
  Pkcs10CertReq* r = request.get();
  // The version has to be set here: a request straight from the create call has a version field
  // without contents, and reading it gives ASN1_ERR_ABSENT.
  EXPECT_EQ(SetPKCS10CertReqVersion(r, 0), 0);
  X509Name* subject = nullptr;
  // The subject handed out is the request's own, so the entry added below lands in the request
  // without a set call, and the pointer must not be freed here.
  EXPECT_EQ(GetPKCS10CertReqSubject(r, &subject), 0);
  // The length passed on counts bytes, not letters: 12 Cyrillic letters of two UTF-8 bytes and one
  // space make 25.
  const std::string cn = "Тестовый ключ";
  EXPECT_EQ(AddX509NameEntry(subject, reinterpret_cast<const uint8_t*>(cn.data()), static_cast<uint32_t>(cn.size()),
                             12, prefixed("2.5.4.3").data(), 1),
            0);
  EXPECT_EQ(SetPKCS10CertReqGostR34102001PublicKeyAlgorithmIdAndParameters(r, 102, 1, 1, 1, 1), 0);
  const std::vector<uint8_t> key(64, 0x5A);
  EXPECT_EQ(SetPKCS10CertReqGostR34102001PublicKey(r, key.data(), 64), 0);
  EXPECT_EQ(SetPKCS10CertReqGostR34102001SignatureAlgorithmID(r, 100, 0), 0);
  const std::vector<uint8_t> signature(64, 0xC3);
  EXPECT_EQ(SetPKCS10CertReqSignature(r, signature.data(), 64), 0);
  return request;
}

// A standalone extension list holding one keyUsage extension.
ExtensionsHandle key_usage_list(int usage, int critical) {
  X509Extensions* slot = nullptr;
  EXPECT_EQ(CreateX509Extensions(&slot), 0);
  // The size is the buffer's capacity going in and the number of bytes written coming out. The add
  // call below relies on the second meaning.
  uint8_t value[8];
  uint32_t size = sizeof value;
  EXPECT_EQ(EncodeExtensionKeyUsage(usage, value, &size), 0);
  EXPECT_EQ(AddX509ExtensionsExtension(slot, prefixed("2.5.29.15").data(), critical, value, size), 0);
  return ExtensionsHandle(slot);
}

// Goes the whole way from the request to the number: finds the requested extensions, picks
// keyUsage by its OID and decodes the value. The list is a separate object that the caller owns,
// hence the handle, unlike the subject and the attributes, which stay with the request.
int requested_key_usage(const Pkcs10CertReq* request) {
  X509Extensions* slot = nullptr;
  EXPECT_EQ(GetPKCS10CertReqExtensions(request, &slot), 0);
  ExtensionsHandle handle(slot);
  uint8_t value[8];
  uint32_t size = sizeof value;
  EXPECT_EQ(GetX509ExtensionsExtensionValue(slot, prefixed("2.5.29.15").data(), value, &size), 0);
  // Starts at -1 so that a decode which writes nothing cannot pass for one of the expected usages.
  int usage = -1;
  EXPECT_EQ(DecodeExtensionKeyUsage(value, size, &usage), 0);
  return usage;
}

// Walks the whole list and does not stop at the first match, because a list may hold the same type
// more than once and the replacement test needs the exact number.
uint32_t attributes_of_type(const RsaAttributes* slot, const uint8_t* type) {
  uint32_t count = 0, found = 0;
  EXPECT_EQ(GetRsaAttributesAttributesCount(slot, &count), 0);
  for (uint32_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> oid =
        queried_bytes([&](uint8_t* out, uint32_t* size) { return GetRsaAttributesAttributeOid(slot, i, out, size); });
    // The empty check comes first: a failed query leaves no bytes, and data() of an empty vector
    // may be null.
    if (!oid.empty() && IsOidEquals(oid.data(), type)) ++found;
  }
  return found;
}

}  // namespace

TEST(RequestFiles, CommittedSetReadsBackAndRebuilds) { check_request_files(kPki); }

TEST(RequestFiles, FieldsOfTheCommittedSet) {
  // The extensions are compared by position, so each row lists them in the order they have in the
  // file. Sorting a row would break the test.
  const struct {
    const char* set;
    uint32_t attributes;
    std::vector<std::pair<std::string, int>> extensions;  // type, critical, in -addext order
  } rows[] = {
      {"A", 2, {{"2.5.29.15", 1}, {"2.5.29.37", 0}}},
      {"B", 1, {{"2.5.29.15", 0}, {"2.5.29.17", 0}}},
      {"C", 1, {{"2.5.29.19", 0}, {"2.5.29.15", 0}}},
      {"XA", 1, {{"2.5.29.15", 0}, {"2.5.29.17", 0}}},
      {"XB", 1, {{"2.5.29.15", 0}, {"2.5.29.32", 0}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.set);
    RequestHandle request = decode_request(read_file(kPki + "/req_" + row.set + ".der"));
    // ASSERT leaves the whole test, so a request that cannot be read also skips the rows after it.
    // Without it the null handle would be used below.
    ASSERT_TRUE(request);
    Pkcs10CertReq* r = request.get();
    int version = -1;
    EXPECT_EQ(GetPKCS10CertReqVersion(r, &version), 0);
    EXPECT_EQ(version, 0);
    uint8_t oid[64];
    uint32_t oid_size = sizeof oid;
    const std::vector<uint8_t> params = queried_bytes([&](uint8_t* out, uint32_t* size) {
      // Reset inside the callback so that each call made by queried_bytes starts from the full
      // capacity and not from the length an earlier call left behind.
      oid_size = sizeof oid;
      return GetPKCS10CertReqSignatureAlgorithmOidAndParameters(r, oid, &oid_size, out, size);
    });
    EXPECT_EQ(dotted(oid), "1.2.643.2.2.3");
    // 05 00 is a DER NULL: the parameters are present and NULL, which is not the same as left out.
    // Left-out parameters would read as an empty string here.
    EXPECT_EQ(hex(params), "0500");
    EXPECT_EQ(queried_bytes([&](uint8_t* out, uint32_t* size) { return GetPKCS10CertReqSignature(r, out, size); })
                  .size(),
              64u);

    RsaAttributes* attributes = nullptr;
    ASSERT_EQ(GetPKCS10CertReqAttributes(r, &attributes), 0);
    uint32_t count = 0;
    EXPECT_EQ(GetRsaAttributesAttributesCount(attributes, &count), 0);
    EXPECT_EQ(count, row.attributes);
    // In A the second attribute is the challengePassword. In the other rows the extensionRequest
    // is the whole list.
    EXPECT_EQ(attributes_of_type(attributes, kExtensionRequestOid), 1u);

    X509Extensions* extensions = nullptr;
    ASSERT_EQ(GetPKCS10CertReqExtensions(r, &extensions), 0);
    ExtensionsHandle handle(extensions);
    ASSERT_EQ(GetX509ExtensionsExtensionsCount(extensions, &count), 0);
    // Has to be an ASSERT: the loop uses the same index for the row's own list, and a larger count
    // would run past its end.
    ASSERT_EQ(count, row.extensions.size());
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t type[64];
      uint32_t type_size = sizeof type, value_size = 0;
      int critical = -1;
      // A null value buffer with size 0 asks for the length alone and still succeeds, so type and
      // critical flag can be read without fetching the value.
      ASSERT_EQ(GetX509ExtensionsExtension(extensions, i, type, &type_size, &critical, nullptr, &value_size), 0);
      EXPECT_EQ(dotted(type), row.extensions[i].first);
      EXPECT_EQ(critical, row.extensions[i].second);
    }
  }

  // A: digitalSignature and nonRepudiation, and the challengePassword as
  // OpenSSL wrote it, a UTF8String, first by its encoding.
  RequestHandle a = decode_request(read_file(kPki + "/req_A.der"));
  ASSERT_TRUE(a);
  // 0xC0 is the two usages together, 0x80 for digitalSignature and 0x40 for nonRepudiation.
  EXPECT_EQ(requested_key_usage(a.get()), 0xC0);
  RsaAttributes* attributes = nullptr;
  ASSERT_EQ(GetPKCS10CertReqAttributes(a.get(), &attributes), 0);
  const std::vector<uint8_t> type = queried_bytes(
      [&](uint8_t* out, uint32_t* size) { return GetRsaAttributesAttributeOid(attributes, 0, out, size); });
  EXPECT_EQ(dotted(type.data()), "1.2.840.113549.1.9.7");
  // 13 Cyrillic letters and a space are 27 bytes in UTF-8, so the expected element begins 0C 1B.
  // The single length byte built below holds as long as the text stays under 128 bytes.
  const std::string password = "Пароль запроса";
  EXPECT_EQ(hex(queried_bytes([&](uint8_t* out, uint32_t* size) {
              return GetRsaAttributesAttributeValue(attributes, 0, 0, out, size);
            })),
            "0C" + hex(std::vector<uint8_t>{static_cast<uint8_t>(password.size())}) +
                hex(reinterpret_cast<const uint8_t*>(password.data()), password.size()));
}

TEST(Requests, NewRequestHasItsFieldsEmptyAndItsSubjectBelongsToIt) {
  RequestHandle request = new_request();
  Pkcs10CertReq* r = request.get();
  int version = -1;
  EXPECT_EQ(GetPKCS10CertReqVersion(r, &version), ASN1_ERR_ABSENT);  // present, without contents
  X509Name *subject = nullptr, *again = nullptr;
  ASSERT_EQ(GetPKCS10CertReqSubject(r, &subject), 0);
  ASSERT_EQ(GetPKCS10CertReqSubject(r, &again), 0);
  EXPECT_EQ(subject, again);
  // Starts at a value no check expects, so a getter that returns 0 without writing the count is
  // noticed.
  uint32_t count = 99;
  EXPECT_EQ(GetX509NameRdnCount(subject, &count), 0);
  EXPECT_EQ(count, 0u);
  RsaAttributes* attributes = nullptr;
  ASSERT_EQ(GetPKCS10CertReqAttributes(r, &attributes), 0);
  EXPECT_EQ(GetRsaAttributesAttributesCount(attributes, &count), 0);
  EXPECT_EQ(count, 0u);
  X509Extensions* extensions = nullptr;
  // A new request does have an attribute list, just an empty one, so the answer is NOT_FOUND.
  // ASN1_ERR_ABSENT is kept for a request whose list is gone, as the next test shows.
  EXPECT_EQ(GetPKCS10CertReqExtensions(r, &extensions), ASN1_ERR_NOT_FOUND);

  // Entries added to the handed-out list are the request's.
  RequestHandle complete = minimal_request();
  ASSERT_EQ(GetPKCS10CertReqSubject(complete.get(), &subject), 0);
  const std::string o = "Банк";
  ASSERT_EQ(AddX509NameEntry(subject, reinterpret_cast<const uint8_t*>(o.data()), static_cast<uint32_t>(o.size()), 12,
                             prefixed("2.5.4.10").data(), 1),
            0);
  const std::vector<uint8_t> name =
      queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodeX509Name(subject, out, size); });
  // The to-be-signed part holds version, subject, public key and attributes at indexes 0 to 3.
  // Index 1 must match the name encoded on its own, byte for byte.
  EXPECT_EQ(inner_element(request_tbs(complete.get()), 1), name);
  EXPECT_NE(hex(encode_request(complete.get())).find(hex(name)), std::string::npos);

  // The setter copies: changing the caller's name afterwards changes nothing.
  X509Name* own = nullptr;
  ASSERT_EQ(CreateX509Name(&own), 0);
  ASSERT_EQ(AddX509NameEntry(own, reinterpret_cast<const uint8_t*>(o.data()), static_cast<uint32_t>(o.size()), 12,
                             prefixed("2.5.4.10").data(), 1),
            0);
  // This replaces the empty subject of the first request, the one that has no version yet. The
  // setter does not need the other fields to be filled.
  ASSERT_EQ(SetPKCS10CertReqSubject(r, own), 0);
  ASSERT_EQ(ClearX509Name(own), 0);
  // Fetched again because the pointer still refers to the subject of the other request, the
  // complete one.
  ASSERT_EQ(GetPKCS10CertReqSubject(r, &subject), 0);
  EXPECT_EQ(GetX509NameRdnCount(subject, &count), 0);
  EXPECT_EQ(count, 1u);
  // The set call took a copy, so the name still belongs to the test and is freed here.
  FreeX509Name(own);
}

TEST(Requests, WithoutAttributesTheFieldIsWrittenAsAnEmptySet) {
  RequestHandle request = minimal_request();
  Pkcs10CertReq* r = request.get();
  const std::vector<uint8_t> tbs = request_tbs(r);
  ASSERT_GE(tbs.size(), 2u);
  // A0 is the constructed context tag [0] and 00 its length: the field is written even with
  // nothing in it.
  EXPECT_EQ(hex(inner_element(tbs, 3)), "A000");
  const std::vector<uint8_t> der = encode_request(r);
  // request_tbs must give exactly the bytes that stand in the full encoding. Otherwise a signature
  // made over the one would not fit the other.
  EXPECT_EQ(inner_element(der, 0), tbs);

  // Still A0 00 once the list itself is gone; reading the attributes or
  // the extensions then finds no list.
  RsaAttributes* attributes = nullptr;
  ASSERT_EQ(GetPKCS10CertReqAttributes(r, &attributes), 0);
  // Takes the list out of the request through the pointer it handed out. That pointer must not be
  // used afterwards, and the next call shows that the request no longer has a list to give.
  ASSERT_EQ(RemoveRsaAttributes(attributes), 0);
  EXPECT_EQ(GetPKCS10CertReqAttributes(r, &attributes), ASN1_ERR_ABSENT);
  EXPECT_EQ(hex(encode_request(r)), hex(der));
  EXPECT_EQ(hex(request_tbs(r)), hex(tbs));
  ExtensionsHandle list = key_usage_list(0x80, 1);
  // Setting extensions edits an existing attribute list and does not create one, so it fails here
  // although the extensions themselves are valid.
  EXPECT_EQ(SetPKCS10CertReqExtensions(r, list.get()), ASN1_ERR_ABSENT);
  X509Extensions* extensions = nullptr;
  EXPECT_EQ(GetPKCS10CertReqExtensions(r, &extensions), ASN1_ERR_ABSENT);

  // A request without the field at all is not one.
  const std::vector<uint8_t> without = element(
      0x30, {element(0x30, {inner_element(tbs, 0), inner_element(tbs, 1), inner_element(tbs, 2)}),
             inner_element(der, 1), inner_element(der, 2)});
  // The other elements are copied unchanged from a good encoding, so the missing [0] field alone
  // makes the decode fail. The output pointer stays null.
  Pkcs10CertReq* decoded = nullptr;
  EXPECT_EQ(DecodePKCS10CertReq(without.data(), static_cast<uint32_t>(without.size()), &decoded),
            ASN1_ERR_DECODE);
  EXPECT_EQ(decoded, nullptr);
}

TEST(Requests, VersionsAsWritten) {
  // A refused version leaves the 0 from minimal_request in place, so the negative rows still
  // expect 02 01 00. Accepted ones take the shortest INTEGER: 300 is 0x012C and needs two bytes,
  // and INT_MAX needs four, with no leading zero because its top bit is clear.
  const struct {
    int version;
    int result;
    const char* element;  // the version field of the to-be-signed part
  } rows[] = {
      {-1, ASN1_ERR_PARAM, "020100"},
      {INT_MIN, ASN1_ERR_PARAM, "020100"},
      {0, 0, "020100"},
      {2, 0, "020102"},
      {300, 0, "0202012C"},
      {INT_MAX, 0, "02047FFFFFFF"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.version);
    RequestHandle request = minimal_request();
    EXPECT_EQ(SetPKCS10CertReqVersion(request.get(), row.version), row.result);
    EXPECT_EQ(hex(inner_element(request_tbs(request.get()), 0)), row.element);
    int read = -1;
    EXPECT_EQ(GetPKCS10CertReqVersion(request.get(), &read), 0);
    EXPECT_EQ(read, row.result == 0 ? row.version : 0);
  }
}

TEST(Requests, RequestedExtensionsReplaceOneAnother) {
  // The request starts out with an extensionRequest of its own, keyUsage 0xC0, so the first set
  // call already has something to replace.
  RequestHandle request = decode_request(read_file(kPki + "/req_A.der"));
  ASSERT_TRUE(request);
  Pkcs10CertReq* r = request.get();
  ExtensionsHandle first = key_usage_list(0x80, 1), second = key_usage_list(0x20, 0);
  ASSERT_EQ(SetPKCS10CertReqExtensions(r, first.get()), 0);
  ASSERT_EQ(SetPKCS10CertReqExtensions(r, second.get()), 0);
  RsaAttributes* attributes = nullptr;
  ASSERT_EQ(GetPKCS10CertReqAttributes(r, &attributes), 0);
  uint32_t count = 0;
  EXPECT_EQ(GetRsaAttributesAttributesCount(attributes, &count), 0);
  EXPECT_EQ(count, 2u);  // the challengePassword stays
  EXPECT_EQ(attributes_of_type(attributes, kExtensionRequestOid), 1u);
  // 0x20 comes from the second list. 0x80 would mean that the first one survived, and 0xA0 that
  // the two were merged.
  EXPECT_EQ(requested_key_usage(r), 0x20);
  // The attribute's one value is the list's DER.
  uint32_t index = 99;
  ASSERT_EQ(FindRsaAttributesAttribute(attributes, kExtensionRequestOid, &index), 0);
  EXPECT_EQ(GetRsaAttributesAttributeValuesCount(attributes, index, &count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(
      hex(queried_bytes([&](uint8_t* out, uint32_t* size) {
        return GetRsaAttributesAttributeValue(attributes, index, 0, out, size);
      })),
      hex(queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodeX509Extensions(second.get(), out, size); })));

  // Every extensionRequest goes, however many there were; an empty list is
  // requested as 30 00.
  ASSERT_EQ(AddRsaAttributesAttributeWithValue(attributes, kExtensionRequestOid, &index, bytes("3000").data(), 2), 0);
  EXPECT_EQ(attributes_of_type(attributes, kExtensionRequestOid), 2u);
  X509Extensions* empty = nullptr;
  ASSERT_EQ(CreateX509Extensions(&empty), 0);
  ExtensionsHandle empty_handle(empty);
  ASSERT_EQ(SetPKCS10CertReqExtensions(r, empty), 0);
  // The list pointer was fetched before the set calls and is still good: the setter changes the
  // request's list in place.
  EXPECT_EQ(attributes_of_type(attributes, kExtensionRequestOid), 1u);
  X509Extensions* read = nullptr;
  // An empty requested list reads back as success with no entries, unlike a request without the
  // attribute, which gives ASN1_ERR_NOT_FOUND.
  ASSERT_EQ(GetPKCS10CertReqExtensions(r, &read), 0);
  ExtensionsHandle read_handle(read);
  EXPECT_EQ(GetX509ExtensionsExtensionsCount(read, &count), 0);
  EXPECT_EQ(count, 0u);

  // A list longer than the first working buffer (1024 bytes) both ways.
  X509Extensions* long_list = nullptr;
  ASSERT_EQ(CreateX509Extensions(&long_list), 0);
  ExtensionsHandle long_handle(long_list);
  const std::vector<uint8_t> value(3000, 0x04);
  ASSERT_EQ(AddX509ExtensionsExtension(long_list, prefixed("1.2.643.3.123.3.1").data(), 0, value.data(), 3000), 0);
  ASSERT_EQ(SetPKCS10CertReqExtensions(r, long_list), 0);
  X509Extensions* long_read = nullptr;
  ASSERT_EQ(GetPKCS10CertReqExtensions(r, &long_read), 0);
  ExtensionsHandle long_read_handle(long_read);
  const auto der = [](const X509Extensions* slot) {
    return queried_bytes([&](uint8_t* out, uint32_t* size) { return EncodeX509Extensions(slot, out, size); });
  };
  // Makes sure the comparison below is between two full encodings. If both queries failed, two
  // empty results would be equal as well.
  EXPECT_GT(der(long_read).size(), 3000u);
  EXPECT_EQ(der(long_read), der(long_list));
}

TEST(Requests, RequestedExtensionsThatCannotBeRead) {
  // Each row brings the attribute list of a fresh minimal request into one state, and each state
  // has its own error: no such attribute, an attribute without values, and a value of the wrong
  // type.
  const struct {
    const char* name;
    std::function<void(RsaAttributes*)> add;
    int result;
  } rows[] = {
      {"no extensionRequest", [](RsaAttributes*) {}, ASN1_ERR_NOT_FOUND},
      {"no value set",
       [](RsaAttributes* slot) { EXPECT_EQ(AddRsaAttributesAttribute(slot, kExtensionRequestOid, nullptr), 0); },
       ASN1_ERR_ABSENT},
      {"a value that is no list",
       [](RsaAttributes* slot) {
         // 04 00 is a well-formed empty OCTET STRING, so the attribute is accepted. It fails only
         // when the extensions are read, because an extension list is a SEQUENCE.
         EXPECT_EQ(AddRsaAttributesAttributeWithValue(slot, kExtensionRequestOid, nullptr, bytes("0400").data(), 2), 0);
       },
       ASN1_ERR_DECODE},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RequestHandle request = minimal_request();
    RsaAttributes* attributes = nullptr;
    ASSERT_EQ(GetPKCS10CertReqAttributes(request.get(), &attributes), 0);
    row.add(attributes);
    X509Extensions* extensions = nullptr;
    EXPECT_EQ(GetPKCS10CertReqExtensions(request.get(), &extensions), row.result);
    // The output pointer stays null on failure, so there is nothing for the test to free.
    EXPECT_EQ(extensions, nullptr);
  }
}

// OpenSSL wrote the challengePassword first (its encoding sorts first).
// Read from the other order, the attributes keep it; written, they sort.
TEST(Requests, DecodedAttributeOrderIsKeptAndWrittenSorted) {
  const std::vector<uint8_t> der = read_file(kPki + "/req_A.der");
  ASSERT_FALSE(der.empty());
  const std::vector<uint8_t> tbs = inner_element(der, 0);
  const std::vector<uint8_t> set = inner_element(tbs, 3);
  const std::vector<uint8_t> password = inner_element(set, 0), extensions = inner_element(set, 1);
  // Checks what the test rests on, that the file has the attributes in sorted order. Comparing the
  // hex texts orders them as the bytes would, because two digits stand for each byte and 0-9 sort
  // before A-F.
  ASSERT_LT(hex(password), hex(extensions));
  // Rebuilds the request with the two attributes exchanged and the rest copied. The signature was
  // made over the original order, and decoding is expected to accept the request all the same.
  const std::vector<uint8_t> swapped = element(
      0x30, {element(0x30, {inner_element(tbs, 0), inner_element(tbs, 1), inner_element(tbs, 2),
                            element(0xA0, {extensions, password})}),
             inner_element(der, 1), inner_element(der, 2)});
  // Same length but different bytes: the exchange moved the attributes and changed nothing else.
  ASSERT_EQ(swapped.size(), der.size());
  ASSERT_NE(swapped, der);

  RequestHandle request = decode_request(swapped);
  ASSERT_TRUE(request);
  RsaAttributes* attributes = nullptr;
  ASSERT_EQ(GetPKCS10CertReqAttributes(request.get(), &attributes), 0);
  const std::vector<uint8_t> first = queried_bytes(
      [&](uint8_t* out, uint32_t* size) { return GetRsaAttributesAttributeOid(attributes, 0, out, size); });
  EXPECT_EQ(dotted(first.data()), "1.2.840.113549.1.9.14");
  EXPECT_EQ(requested_key_usage(request.get()), 0xC0);
  // Writing sorts the set again, so the original file comes back. The to-be-signed part is sorted
  // in the same way, which keeps it equal to the signed bytes.
  EXPECT_EQ(hex(encode_request(request.get())), hex(der));
  EXPECT_EQ(hex(request_tbs(request.get())), hex(tbs));
}

TEST(Requests, ArgumentsAndLimits) {
  RequestHandle request = minimal_request();
  Pkcs10CertReq* r = request.get();
  std::vector<uint8_t> pem = read_file(kPki + "/req_A.pem");
  const std::vector<uint8_t> der = read_file(kPki + "/req_A.der");
  ASSERT_FALSE(pem.empty());
  // Long enough for both key limits below. A 253-byte key gets the three header bytes 04 81 FD and
  // makes 256, the longest accepted, while 254 bytes make 257.
  const std::vector<uint8_t> key(300, 0x11);
  // An OCTET STRING element of n bytes of key.
  const auto wrapped = [](std::size_t n) { return element(0x04, {std::vector<uint8_t>(n, 0x22)}); };
  // Contents above 255 bytes need a four-byte header, 04 82 hh ll, so 266 bytes make an element of
  // 270 and 267 make one of 271.
  const std::vector<uint8_t> read_limit = wrapped(266), over_read_limit = wrapped(267);
  ASSERT_EQ(read_limit.size(), 270u);
  uint8_t out[300];
  uint32_t size = sizeof out;
  int version = 0;
  Pkcs10CertReq* decoded = nullptr;
  X509Name* name = nullptr;
  RsaAttributes* attributes = nullptr;

  // The calls run later, in the loop below, and share the locals above by reference, so a row sees
  // what earlier rows left in them. A missing argument gives ASN1_ERR_PARAM. A null request gives
  // ASN1_ERR_ABSENT from the getters, but ASN1_ERR_PARAM from the encoder.
  const struct {
    const char* name;
    std::function<int()> call;
    int result;
  } rows[] = {
      {"create without out", [] { return CreatePKCS10CertReq(nullptr); }, ASN1_ERR_PARAM},
      {"decode without data", [&] { return DecodePKCS10CertReq(nullptr, 10, &decoded); }, ASN1_ERR_PARAM},
      {"decode without out",
       [&] { return DecodePKCS10CertReq(der.data(), static_cast<uint32_t>(der.size()), nullptr); }, ASN1_ERR_PARAM},
      {"decode PEM (DER only)",
       [&] { return DecodePKCS10CertReq(pem.data(), static_cast<uint32_t>(pem.size()), &decoded); }, ASN1_ERR_DECODE},
      {"decode half a request",
       [&] { return DecodePKCS10CertReq(der.data(), static_cast<uint32_t>(der.size() / 2), &decoded); },
       ASN1_ERR_DECODE},
      {"encode without request", [&] { return EncodePKCS10CertReq(nullptr, out, &size); }, ASN1_ERR_PARAM},
      {"encode without size", [&] { return EncodePKCS10CertReq(r, out, nullptr); }, ASN1_ERR_PARAM},
      {"encode into a short buffer",
       [&] {
         // Changes the shared size, so the later rows that read a key successfully or test the
         // read limit set it back to the full buffer first.
         size = 10;
         return EncodePKCS10CertReq(r, out, &size);
       },
       ASN1_ERR_BUFFER},
      {"version of no request", [&] { return GetPKCS10CertReqVersion(nullptr, &version); }, ASN1_ERR_ABSENT},
      {"subject without out", [&] { return GetPKCS10CertReqSubject(r, nullptr); }, ASN1_ERR_PARAM},
      {"subject set to nothing", [&] { return SetPKCS10CertReqSubject(r, nullptr); }, ASN1_ERR_PARAM},
      {"subject of no request", [&] { return GetPKCS10CertReqSubject(nullptr, &name); }, ASN1_ERR_ABSENT},
      {"attributes without out", [&] { return GetPKCS10CertReqAttributes(r, nullptr); }, ASN1_ERR_PARAM},
      {"attributes of no request", [&] { return GetPKCS10CertReqAttributes(nullptr, &attributes); }, ASN1_ERR_ABSENT},
      {"extensions set to nothing", [&] { return SetPKCS10CertReqExtensions(r, nullptr); }, ASN1_ERR_PARAM},
      {"extensions without out", [&] { return GetPKCS10CertReqExtensions(r, nullptr); }, ASN1_ERR_PARAM},
      {"key of no request", [&] { return GetPKCS10CertReqPublicKey(nullptr, out, &size); }, ASN1_ERR_ABSENT},
      {"key without bytes", [&] { return SetPKCS10CertReqPublicKey(r, nullptr, 4); }, ASN1_ERR_PARAM},
      {"GOST key of 253 bytes (256 encoded)",
       [&] { return SetPKCS10CertReqGostR34102001PublicKey(r, key.data(), 253); }, 0},
      {"GOST key of 254 bytes (257 encoded)",
       [&] { return SetPKCS10CertReqGostR34102001PublicKey(r, key.data(), 254); }, ASN1_ERR_TOO_LONG},
      {"GOST key without bytes", [&] { return SetPKCS10CertReqGostR34102001PublicKey(r, nullptr, 64); },
       ASN1_ERR_PARAM},
      {"GOST key read from 270 bytes",
       [&] {
         EXPECT_EQ(SetPKCS10CertReqPublicKey(r, read_limit.data(), 270), 0);
         size = sizeof out;
         return GetPKCS10CertReqPublicKeyGostR3410(r, out, &size);
       },
       0},
      {"GOST key read from 271 bytes",
       [&] {
         // The general setter takes the 271 bytes without complaint. The limit belongs to the GOST
         // reader, which is why the set call is expected to succeed and the read to fail.
         EXPECT_EQ(SetPKCS10CertReqPublicKey(r, over_read_limit.data(), 271), 0);
         size = sizeof out;
         return GetPKCS10CertReqPublicKeyGostR3410(r, out, &size);
       },
       ASN1_ERR_TOO_LONG},
      {"signature algorithm in mode 1", [&] { return SetPKCS10CertReqGostR34102001SignatureAlgorithmID(r, 100, 1); },
       ASN1_ERR_PARAM},
      {"signature algorithm of an unknown id",
       [&] { return SetPKCS10CertReqGostR34102001SignatureAlgorithmID(r, 77, 0); }, ASN1_ERR_UNKNOWN_ID},
      {"public-key algorithm of an unknown set",
       [&] { return SetPKCS10CertReqGostR34102001PublicKeyAlgorithmIdAndParameters(r, 102, 1, 99, 1, 1); },
       ASN1_ERR_UNKNOWN_ID},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.call(), row.result);
    // No row decodes successfully, so the pointer must still be null after each of them, failed
    // decodes included.
    EXPECT_EQ(decoded, nullptr);
  }
}

TEST(Requests, SignatureAlgorithmModesAndTheOneCopy) {
  RequestHandle request = minimal_request();
  Pkcs10CertReq* r = request.get();
  // Reads the parameters afresh at each call, so the same helper shows the state after every
  // change below. An empty string means that there are none.
  const auto params = [&] {
    uint8_t oid[64];
    uint32_t oid_size = sizeof oid;
    return hex(queried_bytes([&](uint8_t* out, uint32_t* size) {
      oid_size = sizeof oid;
      return GetPKCS10CertReqSignatureAlgorithmOidAndParameters(r, oid, &oid_size, out, size);
    }));
  };
  EXPECT_EQ(params(), "0500");
  // Only the low byte of the mode counts.
  ASSERT_EQ(SetPKCS10CertReqGostR34102001SignatureAlgorithmID(r, 100, 0x1FF), 0);
  // 0x1FF has the low byte 0xFF, which leaves the parameters out, where mode 0 writes them as
  // NULL.
  EXPECT_EQ(params(), "");
  ASSERT_EQ(SetPKCS10CertReqGostR34102001SignatureAlgorithmIdAndParameters(r, 100, 1, 2, 1, 1), 0);
  // The literals join into one string, and the split falls in the middle of a byte. It is a
  // SEQUENCE of 18 bytes (0x12), two OIDs of nine bytes each with their headers.
  EXPECT_EQ(params(), "301206072A8503020223020" "6072A850302021E01");
  // signatureAlgorithm is the request's second element, outside the
  // to-be-signed part, which holds no algorithm of the signature.
  const std::vector<uint8_t> der = encode_request(r);
  // 0x1C is 28: eight bytes for the algorithm's OID and 20 for the parameter sequence with its
  // header.
  EXPECT_EQ(hex(inner_element(der, 1)), "301C06062A85030202033012" "06072A85030202230206072A850302021E01");
  // These are the contents of the algorithm's OID, 1.2.643.2.2.3, without tag and length. Changing
  // the signature algorithm therefore leaves the bytes to be signed as they were.
  EXPECT_EQ(hex(request_tbs(r)).find("2A8503020203"), std::string::npos);
}

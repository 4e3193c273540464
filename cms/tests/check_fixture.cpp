/*
 * Takes signed messages apart for the tests and builds changed ones. Reading goes through the
 * library's own export into a SignerRead, which owns what the call allocates. The attribute
 * helpers decode a message down to its first signer, list or replace the signed attributes there,
 * and encode the same structure back into a complete message. Failed library calls are mostly
 * reported as test expectations, so a helper goes on after a failure and its result is only of use
 * if none was reported.
 */
#include "cms/tests/check_fixture.h"

#include <cstdio>

#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_list.h"

namespace cms_test {

// Object identifiers start with a length byte: 9, then nine bytes of body. signed_attributes_of
// returns them in the same form, so the two can be compared directly.
const std::vector<uint8_t> kContentTypeOid = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x03};
const std::vector<uint8_t> kSigningTimeOid = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x05};
const std::vector<uint8_t> kMessageDigestOid = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x04};

// The time object must exist before the read, because GetCmsSignatureAndData gets the pointer
// itself and not its address, unlike the results it allocates.
SignerRead::SignerRead() { CMS_ASN1(CreateLibraryTime)(&signing_time); }

SignerRead::~SignerRead() {
  if (signed_data != nullptr) CMS_ASN1(FreeCmsSignedData)(signed_data);
  if (certificates != nullptr) FreeCertificateChain(certificates);
  if (signing_time != nullptr) CMS_ASN1(FreeLibraryTime)(signing_time);
}

// The message is taken by value because the call wants a pointer to bytes it may change; the
// caller's copy stays as it was.
void read_signer(std::vector<uint8_t> cms, const ReadOptions& options, SignerRead& out) {
  uint32_t hash_length = 0;
  if (options.hash != nullptr) {
    // Goes into the same buffer that is handed to the call, so it must fit there. Without a given
    // hash the length stays 0.
    std::copy(options.hash->begin(), options.hash->end(), out.hash);
    hash_length = static_cast<uint32_t>(options.hash->size());
  }
  out.signed_bytes.assign(options.signed_capacity, 0);
  // Holds the room on entry and the length on return. With capacity 0 the buffer pointer is null
  // while the length can still be asked for, which makes the call a question for the size.
  out.signed_length = options.signed_capacity;
  out.result = GetCmsSignatureAndData(
      options.signer, cms.data(), static_cast<uint32_t>(cms.size()), out.hash, hash_length, &out.signed_data,
      &out.issuer, out.serial, &out.serial_length, out.key_id, &out.key_id_length, out.signing_time,
      options.signed_capacity == 0 ? nullptr : out.signed_bytes.data(),
      options.want_signed_bytes ? &out.signed_length : nullptr, out.signature, &out.signature_length,
      options.want_certificates ? &out.certificates : nullptr);
  // Cuts the buffer to the bytes really written: with room for 100 and a reported length of 40, 40
  // remain. After a failure or a question for the size the buffer keeps its first size.
  if (out.result == 0 && options.want_signed_bytes && options.signed_capacity != 0)
    out.signed_bytes.resize(out.signed_length);
}

std::vector<uint8_t> hash_of(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> digest(32);
  int length = 32;
  EXPECT_EQ(GetHashByBuffer(bytes.data(), static_cast<int>(bytes.size()), digest.data(), &length), 0);
  return digest;
}

namespace {

// Owns the outer message and the signed data. The signer and its attributes are pointers into the
// signed data and are not freed apart, so changes made through attributes show when sd is encoded.
struct Decoded {
  CmsContentInfo* info = nullptr;
  CmsSignedData* sd = nullptr;
  CmsSignerInfo* si = nullptr;
  RsaAttributes* attributes = nullptr;
  explicit Decoded(std::vector<uint8_t> cms) {
    EXPECT_EQ(CMS_ASN1(DecodeCmsContentInfo)(cms.data(), static_cast<uint32_t>(cms.size()), &info), 0);
    // The content is a part of the message, so a buffer of the message's size is large enough.
    std::vector<uint8_t> content(cms.size());
    uint32_t size = static_cast<uint32_t>(content.size());
    EXPECT_EQ(CMS_ASN1(GetCmsContentInfoContent)(info, content.data(), &size), 0);
    EXPECT_EQ(CMS_ASN1(DecodeCmsSignedData)(content.data(), size, &sd), 0);
    // Only the first signer, index 0, is read or changed by the helpers below.
    EXPECT_EQ(CMS_ASN1(GetCmsSignedDataSignerInfo)(sd, 0, &si), 0);
    EXPECT_EQ(CMS_ASN1(GetCmsSignerInfoSignedAttributes)(si, &attributes), 0);
  }
  ~Decoded() {
    CMS_ASN1(FreeCmsSignedData)(sd);
    CMS_ASN1(FreeCmsContentInfo)(info);
  }
};

// Each structure is encoded twice: with a null buffer for its size, then into a buffer of that
// size. The signed data comes first, because its bytes become the content of the outer message.
std::vector<uint8_t> encoded(const CmsSignedData* sd) {
  uint32_t size = 0;
  EXPECT_EQ(CMS_ASN1(EncodeCmsSignedData)(sd, nullptr, &size), 0);
  std::vector<uint8_t> der(size);
  EXPECT_EQ(CMS_ASN1(EncodeCmsSignedData)(sd, der.data(), &size), 0);
  CmsContentInfo* info = nullptr;
  EXPECT_EQ(CMS_ASN1(CreateCmsContentInfo)(&info), 0);
  const uint8_t signed_data_oid[] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
  EXPECT_EQ(CMS_ASN1(SetCmsContentInfoTypeOid)(info, signed_data_oid), 0);
  EXPECT_EQ(CMS_ASN1(SetCmsContentInfoContent)(info, der.data(), size), 0);
  // The same variable is used again: the size of the signed data is no longer needed and gives way
  // to that of the whole message.
  EXPECT_EQ(CMS_ASN1(EncodeCmsContentInfo)(info, nullptr, &size), 0);
  std::vector<uint8_t> out(size);
  EXPECT_EQ(CMS_ASN1(EncodeCmsContentInfo)(info, out.data(), &size), 0);
  CMS_ASN1(FreeCmsContentInfo)(info);
  return out;
}

}  // namespace

std::vector<Attribute> signed_attributes_of(const std::vector<uint8_t>& cms) {
  Decoded d(cms);
  std::vector<Attribute> all;
  uint32_t count = 0;
  EXPECT_EQ(CMS_ASN1(GetRsaAttributesAttributesCount)(d.attributes, &count), 0);
  for (uint32_t i = 0; i < count; ++i) {
    Attribute a;
    a.first.resize(100);
    uint32_t size = 100;
    EXPECT_EQ(CMS_ASN1(GetRsaAttributesAttributeOid)(d.attributes, i, a.first.data(), &size), 0);
    // The first byte gives the length of the body, so a 9 there leaves ten bytes of the hundred.
    a.first.resize(a.first[0] + 1u);
    uint32_t values = 0;
    EXPECT_EQ(CMS_ASN1(GetRsaAttributesAttributeValuesCount)(d.attributes, i, &values), 0);
    for (uint32_t v = 0; v < values; ++v) {
      std::vector<uint8_t> value(16384);
      // Set anew for each value, since the previous call left the length of its own value in it.
      size = static_cast<uint32_t>(value.size());
      EXPECT_EQ(CMS_ASN1(GetRsaAttributesAttributeValue)(d.attributes, i, v, value.data(), &size), 0);
      value.resize(size);
      a.second.push_back(value);
    }
    all.push_back(a);
  }
  return all;
}

// Replaces the whole set: the old attributes are cleared, then the given ones are added in their
// order, and an empty list leaves none. The signature is not made again, so it still belongs to
// the old attributes.
std::vector<uint8_t> with_signed_attributes(const std::vector<uint8_t>& cms, const std::vector<Attribute>& attributes) {
  Decoded d(cms);
  EXPECT_EQ(CMS_ASN1(ClearRsaAttributes)(d.attributes), 0);
  for (const Attribute& a : attributes) {
    // Filled by the library when the attribute is added, and needed to put the values under that
    // attribute.
    uint32_t index = 0;
    EXPECT_EQ(CMS_ASN1(AddRsaAttributesAttribute)(d.attributes, a.first.data(), &index), 0);
    for (const std::vector<uint8_t>& value : a.second)
      EXPECT_EQ(CMS_ASN1(AddRsaAttributesAttributeValue)(d.attributes, index, value.data(),
                                                         static_cast<uint32_t>(value.size())),
                0);
  }
  return encoded(d.sd);
}

// The library gives the day first; the text puts the year first with leading zeros, such as
// 2026-06-01 00:00:00, so that tests can compare times as strings.
std::string time_text(const LibraryTime* time) {
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  CMS_ASN1(GetLibraryTime)(time, &day, &month, &year, &hour, &minute, &second);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  return text;
}

}  // namespace cms_test

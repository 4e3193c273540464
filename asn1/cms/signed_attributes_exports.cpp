// The standard signed attributes of a CMS signer (contentType data,
// messageDigest, signingTime) and the bytes a signer signs over them.
#include <new>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/cms/attribute_list.h"
#include "asn1/cms/cms_types.h"
#include "asn1/engine/engine.h"

namespace {

// 1.2.840.113549.1.9.3, .9.4, .9.5 and 1.2.840.113549.1.7.1.
const uint8_t kContentTypeOid[] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x03};
// In these arrays the leading 9 counts the bytes that follow it, so a new entry of another length
// needs its own count.
const uint8_t kMessageDigestOid[] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x04};
const uint8_t kSigningTimeOid[] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x05};
const uint8_t kDataOid[] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};

// The encoding by a size-query encoder.
template <typename Encode>
int encoded(Encode encode, std::vector<uint8_t>* out) {
  // Calls encode twice: first with a null buffer to learn the size, then with a buffer of that
  // size. The callable must therefore give the same answer both times. What out held before is
  // overwritten, which lets fill reuse one vector.
  uint32_t size = 0;
  int result = encode(nullptr, &size);
  if (result != ASN1_OK) return result;
  out->resize(size);
  return encode(out->data(), &size);
}

// Adds an attribute of the given type, then its single encoded value. *slot is read only after
// add_attribute, which receives the slot's address and may set it; index has no meaning until that
// call succeeds.
int add_with_value(Asn1List** slot, const uint8_t* type, const std::vector<uint8_t>& value) {
  uint32_t index;
  const int result = asn1::add_attribute(slot, type, &index);
  if (result != ASN1_OK) return result;
  return asn1::add_attribute_value((*slot)->items[index], value.data(), static_cast<uint32_t>(value.size()));
}

// Adds contentType, messageDigest and signingTime in that order, then the extra attributes. It
// stops at the first failure, and attributes added before that stay in si.
int fill(CmsSignerInfo* si, const uint8_t* digest, uint32_t digest_length, const LibraryTime* signing_time,
         Asn1List* const* extra) {
  // A null digest is accepted only with length 0; the signing time is always required.
  if (si == nullptr || signing_time == nullptr || (digest == nullptr && digest_length != 0)) return ASN1_ERR_PARAM;
  Asn1List** slot = nullptr;
  // Yields the address of the signer's own list slot, so the additions below change si directly
  // and nothing has to be stored back.
  GetCmsSignerInfoSignedAttributes(si, &slot);
  try {
    std::vector<uint8_t> value;
    int result = encoded([](uint8_t* out, uint32_t* size) { return EncodeAsn1Oid(kDataOid, out, size); }, &value);
    if (result == ASN1_OK) result = add_with_value(slot, kContentTypeOid, value);
    if (result != ASN1_OK) return result;
    result = encoded(
        [&](uint8_t* out, uint32_t* size) { return EncodeRsaAttributeMessageDigestValue(digest, digest_length, out, size); },
        &value);
    if (result == ASN1_OK) result = add_with_value(slot, kMessageDigestOid, value);
    if (result != ASN1_OK) return result;
    result = encoded(
        [&](uint8_t* out, uint32_t* size) { return EncodeRsaAttributeSigningTimeValue(signing_time, out, size); },
        &value);
    if (result == ASN1_OK) result = add_with_value(slot, kSigningTimeOid, value);
    if (result != ASN1_OK) return result;
    // The exports without a 2 in their name pass a null extra, so append_attributes has to go on
    // accepting one.
    return asn1::append_attributes(slot, extra);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// Builds a temporary signer, fills it and returns its encoded signed attributes. Using the same
// fill() as the Fill exports keeps the bytes to sign in step with the attributes stored in a real
// signer.
int to_be_signed(const uint8_t* digest, uint32_t digest_length, const LibraryTime* signing_time,
                 Asn1List* const* extra, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  CmsSignerInfo* si = nullptr;
  int result = CreateCmsSignerInfo(&si);
  if (result != ASN1_OK) return result;
  result = fill(si, digest, digest_length, signing_time, extra);
  if (result == ASN1_OK) result = GetCmsSignerInfoEncodedSignedAttributes(si, out, size);
  // Reached whether or not fill and the encoding succeeded; result already holds the outcome to
  // return.
  FreeCmsSignerInfo(si);
  return result;
}

}  // namespace

extern "C" {

// The digest is stored as the messageDigest value as given; nothing is hashed here.
int FillCmsSignerInfoWithSignedAttributes(CmsSignerInfo* si, const uint8_t* digest, uint32_t digestLength,
                                          const LibraryTime* signingTime) {
  return fill(si, digest, digestLength, signingTime, nullptr);
}

int FillCmsSignerInfoWithSignedAttributes2(CmsSignerInfo* si, const uint8_t* digest, uint32_t digestLength,
                                           const LibraryTime* signingTime, Asn1List* const* extra) {
  return fill(si, digest, digestLength, signingTime, extra);
}

// Each call builds the attributes anew, so a caller that asks for the size first must pass the
// same digest and signing time again, and those given to the Fill export as well.
int GetCmsSignedDataToBeSignedPart(const uint8_t* digest, uint32_t digestLength, const LibraryTime* signingTime,
                                   uint8_t* out, uint32_t* size) {
  return to_be_signed(digest, digestLength, signingTime, nullptr, out, size);
}

int GetCmsSignedDataToBeSignedPart2(const uint8_t* digest, uint32_t digestLength, const LibraryTime* signingTime,
                                    Asn1List* const* extra, uint8_t* out, uint32_t* size) {
  return to_be_signed(digest, digestLength, signingTime, extra, out, size);
}

}  // extern "C"

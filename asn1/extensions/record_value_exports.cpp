// Exports of the Russian-regulation extensions made of a few fields: the
// key storage { type ENUMERATED, description UTF8String OPTIONAL } and the
// issuer's signing tools, SEQUENCE of four UTF8Strings.
#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/extensions/value_codec.h"

namespace {

// Shared by the descriptor, the record size and the argument arrays, which all have to agree.
constexpr uint32_t kToolTexts = 4;

const Asn1TypeDescriptor kStorageType = asn1::universal_scalar(ASN1_KIND_ENUMERATED);
const Asn1TypeDescriptor kDescription = asn1::universal_scalar(ASN1_KIND_UTF8_STRING, ASN1_FLAG_OPTIONAL);
// The storage type is member 0 and the description member 1; the functions below use these
// positions as bare numbers.
const Asn1TypeDescriptor* const kStorageMembers[] = {&kStorageType, &kDescription};
const Asn1TypeDescriptor kKeyStorage = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1, 2 * sizeof(void*),
                                        kStorageMembers, 2, nullptr};

const Asn1TypeDescriptor kToolText = asn1::universal_scalar(ASN1_KIND_UTF8_STRING);
// All four members have the same type and none is optional, so they differ by position alone. A
// swapped pair would still encode and decode without an error.
const Asn1TypeDescriptor* const kToolMembers[kToolTexts] = {&kToolText, &kToolText, &kToolText, &kToolText};
const Asn1TypeDescriptor kIssuerSignTool = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1,
                                            kToolTexts * sizeof(void*), kToolMembers, kToolTexts, nullptr};

}  // namespace

extern "C" {

int DecodeExtensionKeyStorage(const uint8_t* data, uint32_t length, int* storageType, uint8_t* text,
                              uint32_t* textSize) {
  // text may be null here, but textSize may not, even if the caller wants the type alone.
  if (storageType == nullptr || textSize == nullptr) return ASN1_ERR_PARAM;
  asn1::OwnedValue storage(&kKeyStorage);
  int result = storage.decode(data, length);
  if (result != ASN1_OK) return result;
  // The type is written before the text is looked at, so storageType is already set when the
  // text's buffer turns out too small.
  result = GetAsn1Int32(storage.member<const Asn1ScalarValue>(0), storageType);
  if (result != ASN1_OK) return result;
  // The description is OPTIONAL, so this member may be null after a successful decode.
  return asn1::optional_contents(storage.member<const Asn1ScalarValue>(1), text, textSize);
}

// A null text or one of length 0 is left out.
int EncodeExtensionKeyStorage(int storageType, const uint8_t* text, uint32_t textLength, uint8_t* out,
                              uint32_t* size) {
  asn1::OwnedValue storage(&kKeyStorage);
  *storage.slot() = asn1::allocate_node(2 * sizeof(void*));
  if (storage.get() == nullptr) return ASN1_ERR_NO_MEMORY;
  auto* type = AllocAsn1Integer(storageType);
  // Stored before the null test, so that storage owns the scalar on every path from here on.
  storage.member_slot(0) = type;
  if (type == nullptr) return ASN1_ERR_NO_MEMORY;
  // AllocAsn1Integer makes an INTEGER. The contents octets of an ENUMERATED are formed the same
  // way, so changing the kind is enough to match kStorageType: 1 becomes 0A 01 01 in place of 02
  // 01 01.
  type->kind = ASN1_KIND_ENUMERATED;
  if (text != nullptr && textLength != 0) {
    storage.member_slot(1) = asn1::new_scalar(ASN1_KIND_UTF8_STRING, text, textLength);
    if (storage.member_slot(1) == nullptr) return ASN1_ERR_NO_MEMORY;
  }
  return storage.encode(out, size);
}

// The four texts by the size query; the last failure counts first.
int DecodeExtensionIssuerSignTool(const uint8_t* data, uint32_t length, uint8_t* signTool, uint32_t* signToolSize,
                                  uint8_t* caTool, uint32_t* caToolSize, uint8_t* signToolCertificate,
                                  uint32_t* signToolCertificateSize, uint8_t* caToolCertificate,
                                  uint32_t* caToolCertificateSize) {
  // The order must be that of the SEQUENCE and of the arrays in EncodeExtensionIssuerSignTool,
  // since index i links a member with its buffer and its size.
  uint8_t* outs[kToolTexts] = {signTool, caTool, signToolCertificate, caToolCertificate};
  uint32_t* sizes[kToolTexts] = {signToolSize, caToolSize, signToolCertificateSize, caToolCertificateSize};
  // All sizes are checked before decoding, so a parameter error leaves every output untouched.
  for (uint32_t* size : sizes)
    if (size == nullptr) return ASN1_ERR_PARAM;
  asn1::OwnedValue tools(&kIssuerSignTool);
  const int result = tools.decode(data, length);
  if (result != ASN1_OK) return result;
  int failure = ASN1_OK;
  for (uint32_t i = 0; i < kToolTexts; ++i) {
    const int text_result = asn1::optional_contents(tools.member<const Asn1ScalarValue>(i), outs[i], sizes[i]);
    // The loop goes on after a failure, so each text is handled in the one call. If texts 0 and 2
    // fail, the code from text 2 is returned; a later success does not reset it.
    if (text_result != ASN1_OK) failure = text_result;
  }
  return failure;
}

int EncodeExtensionIssuerSignTool(const uint8_t* signTool, uint32_t signToolLength, const uint8_t* caTool,
                                  uint32_t caToolLength, const uint8_t* signToolCertificate,
                                  uint32_t signToolCertificateLength, const uint8_t* caToolCertificate,
                                  uint32_t caToolCertificateLength, uint8_t* out, uint32_t* size) {
  const uint8_t* texts[kToolTexts] = {signTool, caTool, signToolCertificate, caToolCertificate};
  const uint32_t lengths[kToolTexts] = {signToolLength, caToolLength, signToolCertificateLength,
                                        caToolCertificateLength};
  // Every text is mandatory, so null is refused and not taken as left out, unlike the description
  // of the key storage. A length of 0 is not refused here.
  for (const uint8_t* text : texts)
    if (text == nullptr) return ASN1_ERR_PARAM;
  asn1::OwnedValue tools(&kIssuerSignTool);
  *tools.slot() = asn1::allocate_node(kToolTexts * sizeof(void*));
  if (tools.get() == nullptr) return ASN1_ERR_NO_MEMORY;
  for (uint32_t i = 0; i < kToolTexts; ++i) {
    // Each scalar goes straight into the record, so if the third allocation fails, tools still
    // owns the first two and frees them on return.
    tools.member_slot(i) = asn1::new_scalar(ASN1_KIND_UTF8_STRING, texts[i], lengths[i]);
    if (tools.member_slot(i) == nullptr) return ASN1_ERR_NO_MEMORY;
  }
  return tools.encode(out, size);
}

}  // extern "C"

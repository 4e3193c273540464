// The identity document: SEQUENCE { UTF8String, two optional UTF8Strings }
// whose optional members carry the universal identifiers 0x00 and 0x01
// (tag numbers 0 and 1, not context-specific tags).
#include <cstring>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"

namespace {

// Each member slot holds a pointer to a separately allocated scalar node; this is the size of that
// node, not of the text.
constexpr int32_t kScalarSize = sizeof(Asn1ScalarValue);
constexpr uint32_t kMembers = 3;

// The -1 leaves this member its own UTF8String tag, where the two below put 0 and 1 in its place.
// It also lacks the optional flag, which is why both exports insist on the first text's arguments.
const Asn1TypeDescriptor kFirst = {
    ASN1_CLASS_UNIVERSAL, 0, 0, ASN1_KIND_UTF8_STRING, -1, kScalarSize, nullptr, 0, nullptr};
const Asn1TypeDescriptor kSecond = {
    ASN1_CLASS_UNIVERSAL, 0, ASN1_FLAG_OPTIONAL, ASN1_KIND_UTF8_STRING, 0, kScalarSize, nullptr, 0, nullptr};
const Asn1TypeDescriptor kThird = {
    ASN1_CLASS_UNIVERSAL, 0, ASN1_FLAG_OPTIONAL, ASN1_KIND_UTF8_STRING, 1, kScalarSize, nullptr, 0, nullptr};
// The order here is the order on the wire and also the index used by member() and by the argument
// arrays of both exports, so all of them must change together.
const Asn1TypeDescriptor* const kDocumentMembers[] = {&kFirst, &kSecond, &kThird};
// The record is an array of one pointer per member: 3 slots, 24 bytes where pointers take 8.
const Asn1TypeDescriptor kIdentityDocument = {ASN1_CLASS_UNIVERSAL,
                                              ASN1_CONSTRUCTED,
                                              0,
                                              ASN1_KIND_SEQUENCE,
                                              -1,
                                              static_cast<int32_t>(kMembers * sizeof(void*)),
                                              kDocumentMembers,
                                              kMembers,
                                              nullptr};

// Owns the decoded or built record, so every return in the exports below, early or from a catch
// block, releases it with the nodes hung in it. Copying is deleted because two owners would free
// the same record twice.
class Document {
 public:
  Document() = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document() { asn1::free_value(&kIdentityDocument, record_); }
  void** slot() { return &record_; }
  void** members() const { return static_cast<void**>(record_); }

 private:
  void* record_ = nullptr;
};

// Hands out one member by the size query. A null size means the caller does not want this member,
// and an absent member reports size 0 with OK, leaving the out buffer untouched.
int member(void* const* members, uint32_t index, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_OK;
  const auto* text = static_cast<const Asn1ScalarValue*>(members[index]);
  if (text == nullptr) {
    *size = 0;
    return ASN1_OK;
  }
  return asn1::size_query(text->bytes, text->length, out, size);
}

}  // namespace

extern "C" {

int DecodeIdentityDoc(const uint8_t* data, uint32_t length, uint8_t* text1, uint32_t* size1, uint8_t* text2,
                      uint32_t* size2, uint8_t* text3, uint32_t* size3) {
  // Only the first size is required; text1 may be null, and sizes 2 and 3 may be null to skip
  // those members.
  if (data == nullptr || size1 == nullptr) return ASN1_ERR_PARAM;
  Document document;
  uint32_t consumed = 0;
  int result;
  try {
    result = asn1::decode_value(data, length, &kIdentityDocument, document.slot(), &consumed);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
  if (result != ASN1_OK) return result;
  // A failing member does not stop the loop, so the later sizes are still filled in. The last
  // failure is what comes back: if member 0 fails and 1 and 2 succeed, the result is still member
  // 0's error.
  int last = ASN1_OK;
  uint8_t* outs[] = {text1, text2, text3};
  uint32_t* sizes[] = {size1, size2, size3};
  for (uint32_t i = 0; i < kMembers; ++i) {
    result = member(document.members(), i, outs[i], sizes[i]);
    if (result != ASN1_OK) last = result;
  }
  return last;
}

int EncodeIdentityDoc(const uint8_t* text1, uint32_t length1, const uint8_t* text2, uint32_t length2,
                      const uint8_t* text3, uint32_t length3, uint8_t* out, uint32_t* size) {
  if (text1 == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  Document document;
  try {
    int result = asn1::create_value(&kIdentityDocument, document.slot(), false);
    if (result != ASN1_OK) return result;
    const uint8_t* texts[] = {text1, text2, text3};
    const uint32_t lengths[] = {length1, length2, length3};
    for (uint32_t i = 0; i < kMembers; ++i) {
      // A null pointer, not a zero length, marks a member as left out; its slot is simply not
      // filled.
      if (texts[i] == nullptr) continue;
      Asn1ScalarValue* text = asn1::new_scalar(ASN1_KIND_UTF8_STRING, texts[i], lengths[i]);
      if (text == nullptr) return ASN1_ERR_NO_MEMORY;
      // From here the record owns the node, so a later failure in the loop frees it through the
      // Document's destructor.
      document.members()[i] = text;
    }
    return asn1::encode_size_query(document.members(), &kIdentityDocument, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

}  // extern "C"

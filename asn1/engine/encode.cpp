// DER writing by descriptor: a sizing walk, then a writing walk into a
// buffer of exactly that size.
#include <algorithm>
#include <cstring>

#include "asn1/asn1_result.h"
#include "asn1/engine/der_header.h"
#include "asn1/engine/descriptor_rules.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "base/byte_writer.h"

namespace asn1 {

namespace {

constexpr uint64_t kMaxEncoding = UINT32_MAX;

// One walk serves both passes: without a writer it only adds up sizes.
class Encoder {
 public:
  explicit Encoder(ByteWriter* out) : out_(out) {}

  // A member: nothing for an absent OPTIONAL one or one equal to its
  // DEFAULT; an EXPLICIT tag around the type's universal encoding.
  int member(const void* v, const Asn1TypeDescriptor* d, uint64_t* size, int depth) {
    *size = 0;
    if (depth > kMaxNesting) return ASN1_ERR_DECODE;
    if (is_optional(d)) {
      if (v == nullptr) return ASN1_OK;
      if (d->defaultValue != nullptr) {
        bool equal = false;
        if (compare_values(d, v, d->defaultValue, &equal) == ASN1_OK && equal) return ASN1_OK;
      }
    }
    if (v == nullptr) return ASN1_ERR_ABSENT;
    if (d->tag > 127) return ASN1_ERR_DESCRIPTOR;
    if (!is_explicit(d)) return typed(v, d, d->cls | d->constructed, own_tag(d), size, depth);
    if (d->tag < 0) return ASN1_ERR_DESCRIPTOR;
    uint64_t inner;
    int result = typed(v, d, d->constructed, universal_tag(d), &inner, depth, /*count_only=*/true);
    if (result != ASN1_OK) return result;
    if (inner > kMaxEncoding) return ASN1_ERR_PARAM;
    if (out_ != nullptr) {
      write_header(*out_, d->cls | ASN1_CONSTRUCTED, own_tag(d), static_cast<uint32_t>(inner));
      result = typed(v, d, d->constructed, universal_tag(d), &inner, depth);
      if (result != ASN1_OK) return result;
    }
    *size = header_size(own_tag(d), inner) + inner;
    return ASN1_OK;
  }

 private:
  // The value under one identifier. CHOICE and ANY carry their own.
  int typed(const void* v, const Asn1TypeDescriptor* d, uint8_t cls_constructed, uint32_t tag, uint64_t* size,
            int depth, bool count_only = false) {
    ByteWriter* saved = out_;
    if (count_only) out_ = nullptr;
    const int result = typed_walk(v, d, cls_constructed, tag, size, depth);
    out_ = saved;
    return result;
  }

  int typed_walk(const void* v, const Asn1TypeDescriptor* d, uint8_t cls_constructed, uint32_t tag,
                 uint64_t* size, int depth) {
    if (d->kind == ASN1_KIND_CHOICE) {
      const auto* choice = static_cast<const Asn1ChoiceValue*>(v);
      if (choice->index >= d->memberCount || d->members == nullptr || d->members[choice->index] == nullptr)
        return ASN1_ERR_CHOICE;
      if (choice->value == nullptr) return ASN1_ERR_ABSENT;
      return member(choice->value, d->members[choice->index], size, depth + 1);
    }
    if (d->kind == ASN1_KIND_ANY) {
      const auto* any = static_cast<const Asn1ScalarValue*>(v);
      if (any->length == 0) return ASN1_ERR_ABSENT;
      if (out_ != nullptr) out_->put_bytes(any->bytes, any->length);
      *size = any->length;
      return ASN1_OK;
    }
    uint64_t content;
    int result = contents(v, d, &content, depth, /*write=*/false);
    if (result != ASN1_OK) return result;
    if (content > kMaxEncoding) return ASN1_ERR_PARAM;
    if (out_ != nullptr) {
      write_header(*out_, cls_constructed, tag, static_cast<uint32_t>(content));
      result = contents(v, d, &content, depth, /*write=*/true);
      if (result != ASN1_OK) return result;
    }
    *size = header_size(tag, content) + content;
    return ASN1_OK;
  }

  int contents(const void* v, const Asn1TypeDescriptor* d, uint64_t* size, int depth, bool write) {
    ByteWriter* saved = out_;
    if (!write) out_ = nullptr;
    const int result = contents_walk(v, d, size, depth);
    out_ = saved;
    return result;
  }

  int contents_walk(const void* v, const Asn1TypeDescriptor* d, uint64_t* size, int depth) {
    *size = 0;
    if (d->kind == ASN1_KIND_SEQUENCE) {
      int result = check_record_descriptor(d);
      if (result != ASN1_OK) return result;
      const auto* record = static_cast<void* const*>(v);
      for (uint32_t i = 0; i < d->memberCount; ++i) {
        uint64_t part;
        result = member(record[i], d->members[i], &part, depth + 1);
        if (result != ASN1_OK) return result;
        *size += part;
      }
      return ASN1_OK;
    }
    if (is_list_kind(d->kind)) {
      int result = check_list_descriptor(d);
      if (result != ASN1_OK) return result;
      const auto* list = static_cast<const Asn1List*>(v);
      if (d->kind == ASN1_KIND_SET_OF && out_ != nullptr) return sorted_set(list, d->members[0], size, depth);
      for (uint32_t i = 0; i < list->count; ++i) {
        uint64_t part;
        result = member(list->items[i], d->members[0], &part, depth + 1);
        if (result != ASN1_OK) return result;
        *size += part;
      }
      return ASN1_OK;
    }
    if (d->kind == ASN1_KIND_BIT_STRING) {
      const auto* bits = static_cast<const Asn1BitStringValue*>(v);
      if (out_ != nullptr) {
        out_->put_u8(bits->unusedBits);
        out_->put_bytes(bits->bytes, bits->length);
      }
      *size = uint64_t{bits->length} + 1;
      return ASN1_OK;
    }
    if (is_primitive_kind(d->kind)) {
      const auto* scalar = static_cast<const Asn1ScalarValue*>(v);
      if (out_ != nullptr) out_->put_bytes(scalar->bytes, scalar->length);
      *size = scalar->length;
      return ASN1_OK;
    }
    return ASN1_ERR_KIND;  // SET included: no table encodes one
  }

  // SET OF: each element encoded on its own, written in ascending byte order
  // (a prefix before what it starts).
  int sorted_set(const Asn1List* list, const Asn1TypeDescriptor* element, uint64_t* size, int depth) {
    std::vector<std::vector<uint8_t>> encodings(list->count);
    ByteWriter* saved = out_;
    for (uint32_t i = 0; i < list->count; ++i) {
      uint64_t part;
      out_ = nullptr;
      int result = member(list->items[i], element, &part, depth + 1);
      if (result == ASN1_OK && part > kMaxEncoding) result = ASN1_ERR_PARAM;
      if (result != ASN1_OK) {
        out_ = saved;
        return result;
      }
      encodings[i].resize(static_cast<std::size_t>(part));
      ByteWriter writer(encodings[i].data(), encodings[i].size());
      out_ = &writer;
      result = member(list->items[i], element, &part, depth + 1);
      out_ = saved;
      if (result != ASN1_OK) return result;
      *size += part;
    }
    std::sort(encodings.begin(), encodings.end());
    for (const std::vector<uint8_t>& encoding : encodings) out_->put_bytes(encoding.data(), encoding.size());
    return ASN1_OK;
  }

  ByteWriter* out_;
};

int encoded_size(const void* value, const Asn1TypeDescriptor* d, uint32_t* length) {
  uint64_t size;
  Encoder sizer(nullptr);
  const int result = sizer.member(value, d, &size, 0);
  if (result != ASN1_OK) return result;
  if (size > kMaxEncoding) return ASN1_ERR_PARAM;
  *length = static_cast<uint32_t>(size);
  return ASN1_OK;
}

int write_encoding(const void* value, const Asn1TypeDescriptor* d, uint8_t* out, uint32_t length) {
  ByteWriter writer(out, length);
  Encoder encoder(&writer);
  uint64_t size;
  const int result = encoder.member(value, d, &size, 0);
  if (result != ASN1_OK) return result;
  // The two walks agree unless the tree changed in between.
  if (writer.failed() || writer.length() != length) return ASN1_ERR_DECODE;
  return ASN1_OK;
}

}  // namespace

int encode_value(const void* value, const Asn1TypeDescriptor* d, uint8_t** out, uint32_t* length) {
  if (value == nullptr || d == nullptr || length == nullptr) return ASN1_ERR_PARAM;
  uint32_t size;
  int result = encoded_size(value, d, &size);
  if (result != ASN1_OK) return result;
  *length = size;
  if (out == nullptr) return ASN1_OK;
  auto* buffer = static_cast<uint8_t*>(allocate_node(size));
  if (buffer == nullptr) return ASN1_ERR_NO_MEMORY;
  result = write_encoding(value, d, buffer, size);
  if (result != ASN1_OK) {
    free_node(buffer);
    return result;
  }
  *out = buffer;
  return ASN1_OK;
}

int encode_to_vector(const void* value, const Asn1TypeDescriptor* d, std::vector<uint8_t>* out) {
  if (value == nullptr || d == nullptr) return ASN1_ERR_PARAM;
  uint32_t size;
  int result = encoded_size(value, d, &size);
  if (result != ASN1_OK) return result;
  out->resize(size);
  return write_encoding(value, d, out->data(), size);
}

int encode_size_query(const void* value, const Asn1TypeDescriptor* d, uint8_t* out, uint32_t* size) {
  if (value == nullptr || d == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  uint32_t needed;
  int result = encoded_size(value, d, &needed);
  if (result != ASN1_OK) return result;
  bool write;
  result = size_query_check(needed, out, size, &write);
  if (!write) return result;
  return write_encoding(value, d, out, needed);
}

}  // namespace asn1

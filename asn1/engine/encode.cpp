// DER writing by descriptor: a sizing walk, then a writing walk into a
// buffer of exactly that size.
#include <algorithm>
#include <cstring>
#include <vector>

#include "asn1/asn1_result.h"
#include "asn1/engine/der_header.h"
#include "asn1/engine/descriptor_rules.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "base/byte_writer.h"
#include "platform/process_heap.h"

namespace asn1 {

namespace {

constexpr uint64_t kMaxEncoding = UINT32_MAX;

// One walk serves both passes. The sizing pass records, in walk order, the
// size of every element whose header must be written before its contents;
// the writing pass reads them back in the same order instead of sizing each
// subtree again at every level above it.
class Encoder {
 public:
  // Sizing: out null, sizes filled. Writing: sizes read from the start.
  Encoder(ByteWriter* out, std::vector<uint64_t>* sizes) : out_(out), sizes_(sizes) {}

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
    uint64_t inner = 0;
    const int result =
        sized(&inner, [&](uint64_t* n) { return typed(v, d, d->constructed, universal_tag(d), n, depth); },
              d->cls | ASN1_CONSTRUCTED, own_tag(d), true);
    if (result != ASN1_OK) return result;
    *size = header_size(own_tag(d), inner) + inner;
    return ASN1_OK;
  }

 private:
  // Runs `walk`, which sizes or writes what follows one header: in the
  // sizing pass the size it gives is recorded; in the writing pass the
  // recorded size is read first and the header (when asked for) written.
  template <typename Walk>
  int sized(uint64_t* size, Walk walk, uint8_t cls_constructed = 0, uint32_t tag = 0, bool header = false) {
    return sized_with(size, walk, [&](uint64_t n) {
      if (header) write_header(*out_, cls_constructed, tag, static_cast<uint32_t>(n));
    });
  }

  template <typename Walk, typename Before>
  int sized_with(uint64_t* size, Walk walk, Before before) {
    if (out_ == nullptr) {
      const std::size_t slot = sizes_->size();
      sizes_->push_back(0);
      const int result = walk(size);
      if (result != ASN1_OK) return result;
      if (*size > kMaxEncoding) return ASN1_ERR_PARAM;
      (*sizes_)[slot] = *size;
      return ASN1_OK;
    }
    if (next_ >= sizes_->size()) return ASN1_ERR_DECODE;  // the tree changed between the passes
    const uint64_t recorded = (*sizes_)[next_++];
    before(recorded);
    const int result = walk(size);
    if (result != ASN1_OK) return result;
    return *size == recorded ? ASN1_OK : ASN1_ERR_DECODE;
  }

  // The value under one identifier. CHOICE and ANY carry their own.
  int typed(const void* v, const Asn1TypeDescriptor* d, uint8_t cls_constructed, uint32_t tag, uint64_t* size,
            int depth) {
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
    uint64_t content = 0;
    int result;
    if (is_record_kind(d->kind) || is_list_kind(d->kind)) {
      result = sized(&content, [&](uint64_t* n) { return contents(v, d, n, depth); }, cls_constructed, tag, true);
    } else {
      // A primitive's length is at hand: nothing to record.
      if (d->kind == ASN1_KIND_BIT_STRING)
        content = uint64_t{static_cast<const Asn1BitStringValue*>(v)->length} + 1;
      else if (is_primitive_kind(d->kind))
        content = static_cast<const Asn1ScalarValue*>(v)->length;
      if (out_ != nullptr) write_header(*out_, cls_constructed, tag, static_cast<uint32_t>(content));
      result = contents(v, d, &content, depth);
    }
    if (result != ASN1_OK) return result;
    *size = header_size(tag, content) + content;
    return ASN1_OK;
  }

  int contents(const void* v, const Asn1TypeDescriptor* d, uint64_t* size, int depth) {
    *size = 0;
    if (d->kind == ASN1_KIND_SEQUENCE) {
      // The sizing pass has checked the descriptor.
      int result = out_ == nullptr ? check_record_descriptor(d) : ASN1_OK;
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
      int result = out_ == nullptr ? check_list_descriptor(d) : ASN1_OK;
      if (result != ASN1_OK) return result;
      const auto* list = static_cast<const Asn1List*>(v);
      if (d->kind == ASN1_KIND_SET_OF && list->count > 1) return sorted_set(list, d->members[0], size, depth);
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

  // SET OF with more than one element: each element encoded on its own (its
  // size recorded like a header's), written in ascending byte order (a
  // prefix before what it starts).
  int sorted_set(const Asn1List* list, const Asn1TypeDescriptor* element, uint64_t* size, int depth) {
    std::vector<std::vector<uint8_t>> encodings(out_ != nullptr ? list->count : 0);
    ByteWriter* saved = out_;
    for (uint32_t i = 0; i < list->count; ++i) {
      uint64_t part = 0;
      ByteWriter writer(nullptr, 0);
      const int result = sized_with(
          &part,
          [&](uint64_t* n) {
            if (saved != nullptr) out_ = &writer;
            const int walked = member(list->items[i], element, n, depth + 1);
            out_ = saved;
            return walked;
          },
          [&](uint64_t n) {
            encodings[i].resize(static_cast<std::size_t>(n));
            writer = ByteWriter(encodings[i].data(), encodings[i].size());
          });
      if (result != ASN1_OK) return result;
      *size += part;
    }
    if (out_ == nullptr) return ASN1_OK;
    std::sort(encodings.begin(), encodings.end());
    for (const std::vector<uint8_t>& encoding : encodings) out_->put_bytes(encoding.data(), encoding.size());
    return ASN1_OK;
  }

  ByteWriter* out_;
  std::vector<uint64_t>* sizes_;
  std::size_t next_ = 0;
};

// The sizing pass: the whole length and the recorded sizes.
int encoded_size(const void* value, const Asn1TypeDescriptor* d, uint32_t* length, std::vector<uint64_t>* sizes) {
  uint64_t size;
  sizes->reserve(256);  // a certificate's elements without growing
  Encoder sizer(nullptr, sizes);
  const int result = sizer.member(value, d, &size, 0);
  if (result != ASN1_OK) return result;
  if (size > kMaxEncoding) return ASN1_ERR_PARAM;
  *length = static_cast<uint32_t>(size);
  return ASN1_OK;
}

int write_encoding(const void* value, const Asn1TypeDescriptor* d, uint8_t* out, uint32_t length,
                   std::vector<uint64_t>* sizes) {
  ByteWriter writer(out, length);
  Encoder encoder(&writer, sizes);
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
  std::vector<uint64_t> sizes;
  int result = encoded_size(value, d, &size, &sizes);
  if (result != ASN1_OK) return result;
  *length = size;
  if (out == nullptr) return ASN1_OK;
  auto* buffer = static_cast<uint8_t*>(allocate_plain(size));
  if (buffer == nullptr) return ASN1_ERR_NO_MEMORY;
  result = write_encoding(value, d, buffer, size, &sizes);
  if (result != ASN1_OK) {
    platform::process_heap_free(buffer);
    return result;
  }
  *out = buffer;
  return ASN1_OK;
}

int encode_to_vector(const void* value, const Asn1TypeDescriptor* d, std::vector<uint8_t>* out) {
  if (value == nullptr || d == nullptr) return ASN1_ERR_PARAM;
  uint32_t size;
  std::vector<uint64_t> sizes;
  int result = encoded_size(value, d, &size, &sizes);
  if (result != ASN1_OK) return result;
  out->resize(size);
  return write_encoding(value, d, out->data(), size, &sizes);
}

int encode_size_query(const void* value, const Asn1TypeDescriptor* d, uint8_t* out, uint32_t* size) {
  if (value == nullptr || d == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  uint32_t needed;
  std::vector<uint64_t> sizes;
  int result = encoded_size(value, d, &needed, &sizes);
  if (result != ASN1_OK) return result;
  bool write;
  result = size_query_check(needed, out, size, &write);
  if (!write) return result;
  return write_encoding(value, d, out, needed, &sizes);
}

}  // namespace asn1

// DER writing by descriptor in one walk, backwards: each element's contents
// are written before its header, from the end of the room towards its
// start, so that every length is known when its header is written. Past the
// start of the room the walk only counts, which is also how a size alone is
// asked for.
#include <algorithm>
#include <cstring>
#include <vector>

#include "asn1/asn1_result.h"
#include "asn1/engine/descriptor_rules.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "platform/process_heap.h"

namespace asn1 {

namespace {

constexpr uint64_t kMaxEncoding = UINT32_MAX;

// The room, written from its end. Once something does not fit, nothing
// more is written and the rest is only counted.
class BackWriter {
 public:
  BackWriter(uint8_t* room, std::size_t size) : start_(room), at_(room == nullptr ? nullptr : room + size) {}

  void put(const uint8_t* bytes, std::size_t length) {
    total_ += length;
    if (!fits_ || length == 0) return;
    if (start_ == nullptr || length > static_cast<std::size_t>(at_ - start_)) {
      fits_ = false;
      return;
    }
    at_ -= length;
    std::memcpy(at_, bytes, length);
  }

  // Identifier and length octets (high-tag form above 30, minimal length).
  void header(uint8_t cls_constructed, uint32_t tag, uint64_t content_length) {
    uint8_t octets[12];
    uint8_t* end = octets + sizeof octets;
    uint8_t* at = end;
    if (content_length < 128) {
      *--at = static_cast<uint8_t>(content_length);
    } else {
      uint8_t count = 0;
      for (uint64_t rest = content_length; rest != 0; rest >>= 8, ++count) *--at = static_cast<uint8_t>(rest);
      *--at = static_cast<uint8_t>(0x80 | count);
    }
    if (tag <= 30) {
      *--at = static_cast<uint8_t>(cls_constructed | tag);
    } else {
      *--at = static_cast<uint8_t>(tag & 0x7F);
      for (uint32_t rest = tag >> 7; rest != 0; rest >>= 7) *--at = static_cast<uint8_t>(0x80 | (rest & 0x7F));
      *--at = static_cast<uint8_t>(cls_constructed | 0x1F);
    }
    put(at, static_cast<std::size_t>(end - at));
  }

  uint64_t total() const { return total_; }
  bool fits() const { return fits_; }
  // The first byte written so far.
  uint8_t* front() const { return at_; }

 private:
  uint8_t* start_;
  uint8_t* at_;
  uint64_t total_ = 0;
  bool fits_ = true;
};

class Encoder {
 public:
  explicit Encoder(BackWriter* out) : out_(out) {}

  // A member: nothing for an absent OPTIONAL one or one equal to its
  // DEFAULT; an EXPLICIT tag around the type's universal encoding.
  int member(const void* v, const Asn1TypeDescriptor* d, int depth) {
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
    if (!is_explicit(d)) return typed(v, d, d->cls | d->constructed, own_tag(d), depth);
    if (d->tag < 0) return ASN1_ERR_DESCRIPTOR;
    const uint64_t end = out_->total();
    const int result = typed(v, d, d->constructed, universal_tag(d), depth);
    if (result != ASN1_OK) return result;
    return header(d->cls | ASN1_CONSTRUCTED, own_tag(d), end);
  }

 private:
  // The header of what was written since the total was `end`.
  int header(uint8_t cls_constructed, uint32_t tag, uint64_t end) {
    const uint64_t length = out_->total() - end;
    if (length > kMaxEncoding) return ASN1_ERR_PARAM;
    out_->header(cls_constructed, tag, length);
    return ASN1_OK;
  }

  // The value under one identifier. CHOICE and ANY carry their own.
  int typed(const void* v, const Asn1TypeDescriptor* d, uint8_t cls_constructed, uint32_t tag, int depth) {
    if (d->kind == ASN1_KIND_CHOICE) {
      const auto* choice = static_cast<const Asn1ChoiceValue*>(v);
      if (choice->index >= d->memberCount || d->members == nullptr || d->members[choice->index] == nullptr)
        return ASN1_ERR_CHOICE;
      if (choice->value == nullptr) return ASN1_ERR_ABSENT;
      return member(choice->value, d->members[choice->index], depth + 1);
    }
    if (d->kind == ASN1_KIND_ANY) {
      const auto* any = static_cast<const Asn1ScalarValue*>(v);
      if (any->length == 0) return ASN1_ERR_ABSENT;
      out_->put(any->bytes, any->length);
      return ASN1_OK;
    }
    const uint64_t end = out_->total();
    const int result = contents(v, d, depth);
    if (result != ASN1_OK) return result;
    return header(cls_constructed, tag, end);
  }

  int contents(const void* v, const Asn1TypeDescriptor* d, int depth) {
    if (d->kind == ASN1_KIND_SEQUENCE) {
      int result = check_record_descriptor(d);
      if (result != ASN1_OK) return result;
      const auto* record = static_cast<void* const*>(v);
      for (uint32_t i = d->memberCount; i-- > 0;) {
        result = member(record[i], d->members[i], depth + 1);
        if (result != ASN1_OK) return result;
      }
      return ASN1_OK;
    }
    if (is_list_kind(d->kind)) {
      int result = check_list_descriptor(d);
      if (result != ASN1_OK) return result;
      const auto* list = static_cast<const Asn1List*>(v);
      if (d->kind == ASN1_KIND_SET_OF && list->count > 1) return sorted_set(list, d->members[0], depth);
      for (uint32_t i = list->count; i-- > 0;) {
        result = member(list->items[i], d->members[0], depth + 1);
        if (result != ASN1_OK) return result;
      }
      return ASN1_OK;
    }
    if (d->kind == ASN1_KIND_BIT_STRING) {
      const auto* bits = static_cast<const Asn1BitStringValue*>(v);
      out_->put(bits->bytes, bits->length);
      out_->put(&bits->unusedBits, 1);
      return ASN1_OK;
    }
    if (is_primitive_kind(d->kind)) {
      const auto* scalar = static_cast<const Asn1ScalarValue*>(v);
      out_->put(scalar->bytes, scalar->length);
      return ASN1_OK;
    }
    return ASN1_ERR_KIND;  // SET included: no table encodes one
  }

  // SET OF with more than one element: the elements are written, then put
  // in ascending byte order (a prefix before what it starts).
  int sorted_set(const Asn1List* list, const Asn1TypeDescriptor* element, int depth) {
    std::vector<uint64_t> sizes(list->count);
    for (uint32_t i = list->count; i-- > 0;) {
      const uint64_t end = out_->total();
      const int result = member(list->items[i], element, depth + 1);
      if (result != ASN1_OK) return result;
      sizes[i] = out_->total() - end;
    }
    if (!out_->fits()) return ASN1_OK;  // only counted
    struct Span {
      const uint8_t* data;
      std::size_t length;
    };
    uint64_t all = 0;
    for (uint64_t size : sizes) all += size;
    const std::vector<uint8_t> written(out_->front(), out_->front() + all);
    std::vector<Span> spans;
    spans.reserve(list->count);
    const uint8_t* at = written.data();
    for (uint64_t size : sizes) {
      spans.push_back({at, static_cast<std::size_t>(size)});
      at += size;
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
      return std::lexicographical_compare(a.data, a.data + a.length, b.data, b.data + b.length);
    });
    uint8_t* to = out_->front();
    for (const Span& span : spans) {
      if (span.length != 0) std::memcpy(to, span.data, span.length);
      to += span.length;
    }
    return ASN1_OK;
  }

  BackWriter* out_;
};

// One walk into the room (null: counting only). *total gets the encoding's
// length; when it fits, the encoding ends at the room's end.
int encode_backwards(const void* value, const Asn1TypeDescriptor* d, uint8_t* room, std::size_t room_size,
                     uint64_t* total, bool* fits) {
  BackWriter writer(room, room_size);
  const int result = Encoder(&writer).member(value, d, 0);
  if (result != ASN1_OK) return result;
  if (writer.total() > kMaxEncoding) return ASN1_ERR_PARAM;
  *total = writer.total();
  *fits = room != nullptr && writer.fits();
  return ASN1_OK;
}

// The encoding into exactly `length` bytes at out, where an earlier walk
// sized it; the two walks agree unless the tree changed in between.
int write_sized(const void* value, const Asn1TypeDescriptor* d, uint8_t* out, uint32_t length) {
  uint64_t total;
  bool fits;
  const int result = encode_backwards(value, d, out, length, &total, &fits);
  if (result != ASN1_OK) return result;
  return fits && total == length ? ASN1_OK : ASN1_ERR_DECODE;
}

int encoded_size(const void* value, const Asn1TypeDescriptor* d, uint64_t* length) {
  bool fits;
  return encode_backwards(value, d, nullptr, 0, length, &fits);
}

// The encoding put where `place(total, &to)` says (`to` left null: nowhere;
// an error from it is the answer). An encoding that fits a small room takes
// one walk and a copy, a larger one a counting walk and a writing walk.
template <typename Place>
int encode_with(const void* value, const Asn1TypeDescriptor* d, Place place) {
  uint8_t room[4096];
  uint64_t total;
  bool fits;
  int result = encode_backwards(value, d, room, sizeof room, &total, &fits);
  if (result != ASN1_OK) return result;
  uint8_t* to = nullptr;
  result = place(total, &to);
  if (result != ASN1_OK || to == nullptr) return result;
  if (!fits) return write_sized(value, d, to, static_cast<uint32_t>(total));
  std::memcpy(to, room + sizeof room - total, static_cast<std::size_t>(total));
  return ASN1_OK;
}

}  // namespace

int encode_value(const void* value, const Asn1TypeDescriptor* d, uint8_t** out, uint32_t* length) {
  if (value == nullptr || d == nullptr || length == nullptr) return ASN1_ERR_PARAM;
  if (out == nullptr) {
    uint64_t total;
    const int result = encoded_size(value, d, &total);
    if (result == ASN1_OK) *length = static_cast<uint32_t>(total);
    return result;
  }
  uint8_t* buffer = nullptr;
  const int result = encode_with(value, d, [&](uint64_t total, uint8_t** to) {
    *length = static_cast<uint32_t>(total);
    buffer = static_cast<uint8_t*>(allocate_plain(static_cast<std::size_t>(total)));
    *to = buffer;
    return buffer == nullptr ? ASN1_ERR_NO_MEMORY : ASN1_OK;
  });
  if (result != ASN1_OK) {
    platform::process_heap_free(buffer);
    return result;
  }
  *out = buffer;
  return ASN1_OK;
}

int encode_to_vector(const void* value, const Asn1TypeDescriptor* d, std::vector<uint8_t>* out) {
  if (value == nullptr || d == nullptr) return ASN1_ERR_PARAM;
  return encode_with(value, d, [&](uint64_t total, uint8_t** to) {
    out->resize(static_cast<std::size_t>(total));
    *to = out->data();
    return ASN1_OK;
  });
}

int encode_size_query(const void* value, const Asn1TypeDescriptor* d, uint8_t* out, uint32_t* size) {
  if (value == nullptr || d == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  bool write;
  if (out == nullptr) {
    uint64_t total;
    const int result = encoded_size(value, d, &total);
    if (result != ASN1_OK) return result;
    return size_query_check(static_cast<std::size_t>(total), out, size, &write);
  }
  // A buffer too small is left as it was.
  return encode_with(value, d, [&](uint64_t total, uint8_t** to) {
    const int result = size_query_check(static_cast<std::size_t>(total), out, size, &write);
    if (write) *to = out;
    return result;
  });
}

}  // namespace asn1

// BER reading by descriptor, with DER's forms as the common case. Every
// byte is read through a bounded reader; nested elements are followed to a
// depth of kMaxNesting.
#include <cstring>
#include <new>
#include <vector>

#include "asn1/asn1_result.h"
#include "asn1/engine/der_header.h"
#include "asn1/engine/descriptor_rules.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/value_nodes.h"
#include "base/byte_reader.h"

namespace asn1 {

namespace {

// Internal answer for a member that is not there; the caller turns it into
// the default, null or 302.
constexpr int kAbsent = -1;

bool at_end_of_contents(const ByteReader& in) {
  return in.remaining() >= 2 && in.data()[0] == 0 && in.data()[1] == 0;
}

bool skip_end_of_contents(ByteReader& in) {
  if (!at_end_of_contents(in)) return false;
  in.skip(2);
  return true;
}

// The end of an indefinite-length element whose header has been read: `in`
// is moved past its end-of-contents octets.
int skip_indefinite(ByteReader& in, int depth) {
  if (depth > kMaxNesting) return ASN1_ERR_DECODE;
  for (;;) {
    if (skip_end_of_contents(in)) return ASN1_OK;
    DerHeader header;
    ByteReader contents;
    const int result = read_element(in, &header, &contents);
    if (result == ASN1_ERR_LENGTH_FIELD) return result;
    if (result != ASN1_OK) return ASN1_ERR_END_OF_CONTENTS;
    if (header.indefinite) {
      const int nested = skip_indefinite(in, depth + 1);
      if (nested != ASN1_OK) return nested;
    }
  }
}

// Every node of the tree comes from one arena. The items of the lists being
// read wait on one stack until each list is complete, so that a list is
// made once, at its exact size.
class Decoder {
 public:
  explicit Decoder(NodeArena* arena) : arena_(arena) {}

  // A member at the start of `in`: on success `in` has moved past it.
  int member(ByteReader& in, const Asn1TypeDescriptor* d, void** value, int depth) {
    *value = nullptr;
    const int result = present_member(in, d, value, depth);
    if (result != kAbsent) return result;
    if (!is_optional(d)) return ASN1_ERR_DECODE;
    if (d->defaultValue != nullptr) return copy_value(d, d->defaultValue, value, arena_);
    return ASN1_OK;
  }

 private:
  int present_member(ByteReader& in, const Asn1TypeDescriptor* d, void** value, int depth) {
    if (depth > kMaxNesting) return ASN1_ERR_DECODE;
    if (in.empty()) return kAbsent;
    if (d->tag > 127) return ASN1_ERR_DESCRIPTOR;
    if (is_explicit(d)) return explicit_member(in, d, value, depth);
    return typed(in, d, d->cls, d->constructed, own_tag(d), value, depth);
  }

  int explicit_member(ByteReader& in, const Asn1TypeDescriptor* d, void** value, int depth) {
    if (d->tag < 0) return ASN1_ERR_DESCRIPTOR;
    DerHeader outer;
    int result = read_header(in, &outer);
    if (result != ASN1_OK) return result;
    if (outer.cls != d->cls || outer.constructed == 0 || outer.tag != own_tag(d)) return kAbsent;
    ByteReader rest = in;
    ByteReader contents;
    result = read_element(rest, &outer, &contents);
    if (result != ASN1_OK) return result;
    // The inner element carries the type's universal identifier.
    result = typed(contents, d, ASN1_CLASS_UNIVERSAL, d->constructed, universal_tag(d), value, depth + 1);
    if (result == kAbsent) result = ASN1_ERR_DECODE;
    if (result != ASN1_OK) return result;
    if (outer.indefinite) {
      if (!skip_end_of_contents(contents)) {
        free_value(d, *value);
        *value = nullptr;
        return ASN1_ERR_END_OF_CONTENTS;
      }
      rest = contents;
    }
    in = rest;
    return ASN1_OK;
  }

  // The value under one expected identifier; CHOICE and ANY read their own.
  int typed(ByteReader& in, const Asn1TypeDescriptor* d, uint8_t cls, uint8_t constructed, uint32_t tag,
            void** value, int depth) {
    if (in.empty()) return kAbsent;
    if (d->kind == ASN1_KIND_CHOICE) return choice(in, d, value, depth);
    if (d->kind == ASN1_KIND_ANY) return any(in, value, depth);

    DerHeader header;
    int result = read_header(in, &header);
    if (result != ASN1_OK) return result;
    if (header.cls != cls || header.tag != tag) return kAbsent;
    // A string in segments: under its own tag, or under an implicit one (a
    // streamed CMS encryptedContent is [0] IMPLICIT OCTET STRING so).
    const bool string_kind = d->kind == ASN1_KIND_OCTET_STRING || d->kind == ASN1_KIND_BIT_STRING;
    const bool segmented =
        (string_kind || header.tag == 3 || header.tag == 4) && header.constructed != 0 && header.indefinite;
    if (header.constructed != constructed && !segmented) return kAbsent;

    ByteReader rest = in;
    ByteReader contents;
    result = read_element(rest, &header, &contents);
    if (result != ASN1_OK) return result;
    if (is_record_kind(d->kind)) {
      result = record(contents, header.indefinite, d, value, depth);
    } else if (is_list_kind(d->kind)) {
      result = list(contents, header.indefinite, d, value, depth);
    } else if (header.constructed != 0 && (d->kind == ASN1_KIND_OCTET_STRING || d->kind == ASN1_KIND_BIT_STRING)) {
      if (d->kind == ASN1_KIND_BIT_STRING) return ASN1_ERR_PARAM;
      result = segmented_string(contents, header.indefinite, d->kind, value, depth);
    } else {
      if (header.indefinite) return ASN1_ERR_END_OF_CONTENTS;
      result = primitive(contents, d, value);
    }
    if (result != ASN1_OK) return result;
    if (header.indefinite) rest = contents;  // the walk stopped past the end-of-contents octets
    in = rest;
    return ASN1_OK;
  }

  int choice(ByteReader& in, const Asn1TypeDescriptor* d, void** value, int depth) {
    DerHeader header;
    int result = read_header(in, &header);
    if (result != ASN1_OK) return result;
    if (d->memberCount != 0 && d->members == nullptr) return ASN1_ERR_DESCRIPTOR;
    for (uint32_t i = 0; i < d->memberCount; ++i) {
      const Asn1TypeDescriptor* alternative = d->members[i];
      if (alternative == nullptr) return ASN1_ERR_DESCRIPTOR;
      if (header.cls != alternative->cls) continue;
      if (is_explicit(alternative)) {
        if (header.constructed == 0 || alternative->tag < 0 || header.tag != static_cast<uint32_t>(alternative->tag))
          continue;
      } else if ((header.constructed != alternative->constructed && !takes_either_form(alternative)) ||
                 header.tag != own_tag(alternative)) {
        continue;
      }
      auto* chosen = static_cast<Asn1ChoiceValue*>(carve_node(arena_, sizeof(Asn1ChoiceValue)));
      if (chosen == nullptr) return ASN1_ERR_NO_MEMORY;
      chosen->index = i;
      chosen->value = nullptr;
      ByteReader rest = in;
      result = present_member(rest, alternative, &chosen->value, depth + 1);
      if (result == kAbsent) result = ASN1_ERR_DECODE;
      if (result != ASN1_OK) {
        free_node(chosen);
        return result;
      }
      in = rest;
      *value = chosen;
      return ASN1_OK;
    }
    return kAbsent;
  }

  // The whole element, header included.
  int any(ByteReader& in, void** value, int depth) {
    DerHeader header;
    ByteReader rest = in;
    ByteReader contents;
    int result = read_element(rest, &header, &contents);
    if (result != ASN1_OK) return result;
    if (header.indefinite) {
      result = skip_indefinite(contents, depth + 1);
      if (result != ASN1_OK) return result;
      rest = contents;
    }
    const std::size_t length = in.remaining() - rest.remaining();
    *value = new_scalar(static_cast<int32_t>(header.tag), in.data(), length, arena_);
    if (*value == nullptr) return ASN1_ERR_NO_MEMORY;
    in = rest;
    return ASN1_OK;
  }

  int record(ByteReader& in, bool indefinite, const Asn1TypeDescriptor* d, void** value, int depth) {
    int result = check_record_descriptor(d);
    if (result != ASN1_OK) return result;
    auto** slots = static_cast<void**>(carve_node(arena_, static_cast<std::size_t>(d->recordSize)));
    if (slots == nullptr) return ASN1_ERR_NO_MEMORY;
    std::memset(slots, 0, static_cast<std::size_t>(d->recordSize));
    for (uint32_t i = 0; i < d->memberCount && result == ASN1_OK; ++i) {
      if (indefinite && at_end_of_contents(in)) {
        // The end-of-contents octets close the record: what is left is absent.
        ByteReader none;
        result = member(none, d->members[i], &slots[i], depth + 1);
      } else {
        result = member(in, d->members[i], &slots[i], depth + 1);
      }
    }
    if (result == ASN1_OK && indefinite && !skip_end_of_contents(in)) result = ASN1_ERR_END_OF_CONTENTS;
    if (result != ASN1_OK) {
      free_value(d, slots);
      return result;
    }
    *value = slots;
    return ASN1_OK;
  }

  int list(ByteReader& in, bool indefinite, const Asn1TypeDescriptor* d, void** value, int depth) {
    int result = check_list_descriptor(d);
    if (result != ASN1_OK) return result;
    const std::size_t first = pending_.size();
    for (;;) {
      if (indefinite) {
        if (skip_end_of_contents(in)) break;
        if (in.remaining() < 2) {
          result = ASN1_ERR_END_OF_CONTENTS;
          break;
        }
      } else {
        if (in.empty()) break;
        if (in.remaining() < 2) {
          result = ASN1_ERR_DECODE;
          break;
        }
      }
      const std::size_t before = in.remaining();
      void* item = nullptr;
      result = member(in, d->members[0], &item, depth + 1);
      // An element type that can be absent would read nothing for ever.
      if (result == ASN1_OK && in.remaining() == before) result = ASN1_ERR_DECODE;
      if (result == ASN1_OK && (pending_.size() - first >= UINT32_MAX || !push_pending(item)))
        result = ASN1_ERR_NO_MEMORY;
      if (result != ASN1_OK) {
        free_value(d->members[0], item);
        break;
      }
    }
    Asn1List* items = nullptr;
    if (result == ASN1_OK) {
      items = new_list_of(pending_.data() + first, static_cast<uint32_t>(pending_.size() - first), arena_);
      if (items == nullptr) result = ASN1_ERR_NO_MEMORY;
    }
    if (result != ASN1_OK)
      for (std::size_t i = first; i < pending_.size(); ++i) free_value(d->members[0], pending_[i]);
    pending_.resize(first);
    if (result != ASN1_OK) return result;
    *value = items;
    return ASN1_OK;
  }

  bool push_pending(void* item) {
    try {
      pending_.push_back(item);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  // A constructed OCTET STRING: its segments walked once to check them and
  // add up their lengths, then again to copy each straight into the
  // scalar. `contents` ends past the end-of-contents octets when indefinite.
  int segmented_string(ByteReader& contents, bool indefinite, int32_t kind, void** value, int depth) {
    ByteReader walk = contents;
    std::size_t total = 0;
    int result = segments(walk, indefinite, depth, &total, nullptr);
    if (result != ASN1_OK) return result;
    Asn1ScalarValue* scalar = new_unfilled_scalar(kind, total, arena_);
    if (scalar == nullptr) return ASN1_ERR_NO_MEMORY;
    uint8_t* cursor = scalar->bytes;
    segments(contents, indefinite, depth, &total, &cursor);
    *value = scalar;
    return ASN1_OK;
  }

  // The segments of a constructed OCTET STRING; segments may be
  // constructed in turn. Their lengths are added to *total, or, with a
  // cursor, the bytes are copied there.
  int segments(ByteReader& in, bool indefinite, int depth, std::size_t* total, uint8_t** cursor) {
    if (depth > kMaxNesting) return ASN1_ERR_DECODE;
    for (;;) {
      if (indefinite) {
        if (skip_end_of_contents(in)) return ASN1_OK;
      } else if (in.empty()) {
        return ASN1_OK;
      }
      DerHeader header;
      ByteReader contents;
      int result = read_element(in, &header, &contents);
      if (result != ASN1_OK) return indefinite && result == ASN1_ERR_DECODE ? ASN1_ERR_END_OF_CONTENTS : result;
      if (header.tag != ASN1_KIND_OCTET_STRING || header.cls != ASN1_CLASS_UNIVERSAL) return ASN1_ERR_SEGMENT;
      if (header.constructed != 0) {
        result = segments(contents, header.indefinite, depth + 1, total, cursor);
        if (result != ASN1_OK) return result;
        if (header.indefinite) in = contents;
      } else {
        if (header.indefinite) return ASN1_ERR_END_OF_CONTENTS;
        const std::size_t length = contents.remaining();
        if (cursor == nullptr) {
          if (length > UINT32_MAX - *total) return ASN1_ERR_NO_MEMORY;
          *total += length;
        } else if (length != 0) {
          std::memcpy(*cursor, contents.data(), length);
          *cursor += length;
        }
      }
    }
  }

  int primitive(ByteReader& in, const Asn1TypeDescriptor* d, void** value) {
    const uint8_t* bytes = in.data();
    const std::size_t length = in.remaining();
    if (d->kind == ASN1_KIND_BIT_STRING) {
      if (length < 1 || bytes[0] > 7) return ASN1_ERR_DECODE;
      Asn1BitStringValue* bits = new_bit_string(bytes[0], bytes + 1, length - 1, arena_);
      if (bits == nullptr) return ASN1_ERR_NO_MEMORY;
      if (bits->length != 0) bits->bytes[bits->length - 1] &= static_cast<uint8_t>(0xFF << bits->unusedBits);
      *value = bits;
      return ASN1_OK;
    }
    if (!is_primitive_kind(d->kind)) return ASN1_ERR_KIND;
    if (d->kind == ASN1_KIND_BOOLEAN && (length != 1 || (bytes[0] != 0x00 && bytes[0] != 0xFF)))
      return ASN1_ERR_VALUE;
    if (d->kind == ASN1_KIND_INTEGER) {
      if (length == 0) return ASN1_ERR_VALUE;
      if (length > 1 && ((bytes[0] == 0x00 && bytes[1] < 0x80) || (bytes[0] == 0xFF && bytes[1] >= 0x80)))
        return ASN1_ERR_VALUE;
    }
    *value = new_scalar(d->kind, bytes, length, arena_);
    return *value == nullptr ? ASN1_ERR_NO_MEMORY : ASN1_OK;
  }

  NodeArena* arena_;
  std::vector<void*> pending_;
};

}  // namespace

int decode_value(const uint8_t* data, std::size_t length, const Asn1TypeDescriptor* d, void** value,
                 uint32_t* consumed) {
  if (data == nullptr || d == nullptr || value == nullptr || consumed == nullptr) return ASN1_ERR_PARAM;
  ByteReader in(data, length);
  NodeArena* arena = new_node_arena(length);
  if (arena == nullptr) return ASN1_ERR_NO_MEMORY;
  const int result = Decoder(arena).member(in, d, value, 0);
  arena->release();  // the tree holds what it uses
  if (result != ASN1_OK) return result;
  *consumed = static_cast<uint32_t>(length - in.remaining());
  return ASN1_OK;
}

}  // namespace asn1

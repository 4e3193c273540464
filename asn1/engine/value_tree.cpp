// Creating, copying, comparing and freeing value trees by descriptor.
#include <cstring>

#include "asn1/asn1_result.h"
#include "asn1/engine/descriptor_rules.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/value_nodes.h"

namespace asn1 {

namespace {

// No depth limit here: a tree as deep as its descriptors allow is freed whole.
void free_walk(const Asn1TypeDescriptor* d, void* value, int depth) {
  // The null check ends the descent at absent members. It also covers a null descriptor, which the
  // list branch below passes down when it has no single element type.
  if (d == nullptr || value == nullptr) return;
  if (is_record_kind(d->kind)) {
    auto** slots = static_cast<void**>(value);
    // Children go first, because their pointers are read out of this very block.
    if (d->members != nullptr)
      for (uint32_t i = 0; i < d->memberCount; ++i) free_walk(d->members[i], slots[i], depth + 1);
    free_node(slots);
  } else if (is_list_kind(d->kind)) {
    auto* list = static_cast<Asn1List*>(value);
    // Without exactly one element descriptor there is nothing to free the items by, so the calls
    // below return at once and the list node alone is released.
    const Asn1TypeDescriptor* element = d->memberCount == 1 && d->members != nullptr ? d->members[0] : nullptr;
    if (list->items != nullptr)
      for (uint32_t i = 0; i < list->count; ++i) free_walk(element, list->items[i], depth + 1);
    free_list_node(list);
  } else if (d->kind == ASN1_KIND_CHOICE) {
    auto* choice = static_cast<Asn1ChoiceValue*>(value);
    // The index selects the descriptor for the value. A freshly created choice has index 0 and a
    // null value, so the nested call returns immediately.
    if (choice->index < d->memberCount && d->members != nullptr)
      free_walk(d->members[choice->index], choice->value, depth + 1);
    free_node(choice);
  } else if (d->kind == ASN1_KIND_BIT_STRING) {
    free_bit_string(static_cast<Asn1BitStringValue*>(value));
  } else {
    free_scalar(static_cast<Asn1ScalarValue*>(value));
  }
}

// Recursion goes through record members alone: choices and lists are made empty, so a
// self-referencing type ends there or at an optional member. optional_as_absent is false just for
// the root of create_optional_record; members are always created with true.
int create_walk(const Asn1TypeDescriptor* d, void** value, bool create_scalars, bool optional_as_absent,
                int depth) {
  *value = nullptr;
  if (depth > kMaxNesting) return ASN1_ERR_DESCRIPTOR;
  if (optional_as_absent && is_optional(d)) {
    // The default is copied, so the tree owns its own block and can be freed or changed without
    // touching the descriptor's constant. This happens even when create_scalars is false: for an
    // Extension record, slot 1 gets a copy of FALSE while slot 2 stays null.
    if (d->defaultValue != nullptr) return copy_value(d, d->defaultValue, value);
    return ASN1_OK;
  }
  if (is_record_kind(d->kind)) {
    int result = check_record_descriptor(d);
    if (result != ASN1_OK) return result;
    auto** slots = static_cast<void**>(allocate_node(static_cast<std::size_t>(d->recordSize)));
    if (slots == nullptr) return ASN1_ERR_NO_MEMORY;
    for (uint32_t i = 0; i < d->memberCount; ++i) {
      result = create_walk(d->members[i], &slots[i], create_scalars, true, depth + 1);
      if (result != ASN1_OK) {
        // The block was zero-filled, so slots not reached yet are null and free_walk releases just
        // the members already made. *value is still null at this point.
        free_walk(d, slots, depth);
        return result;
      }
    }
    *value = slots;
    return ASN1_OK;
  }
  if (d->kind == ASN1_KIND_CHOICE) {
    *value = allocate_node(sizeof(Asn1ChoiceValue));  // index 0, no value
    return *value == nullptr ? ASN1_ERR_NO_MEMORY : ASN1_OK;
  }
  if (is_list_kind(d->kind)) {
    *value = new_list();
    return *value == nullptr ? ASN1_ERR_NO_MEMORY : ASN1_OK;
  }
  if (d->kind == ASN1_KIND_ANY || is_primitive_kind(d->kind) || d->kind == ASN1_KIND_BIT_STRING) {
    // A mandatory scalar or bit string may be left null and still count as success. ANY gets a
    // node regardless of create_scalars, with kind 0, since its descriptor does not name the type
    // of the content.
    if (d->kind != ASN1_KIND_ANY && !create_scalars) return ASN1_OK;
    if (d->kind == ASN1_KIND_BIT_STRING)
      *value = new_bit_string(0, nullptr, 0);
    else
      *value = new_scalar(d->kind == ASN1_KIND_ANY ? 0 : d->kind, nullptr, 0);
    return *value == nullptr ? ASN1_ERR_NO_MEMORY : ASN1_OK;
  }
  return ASN1_ERR_KIND;
}

// Records, choices and scalars come from the arena when one is given; lists
// always have blocks of their own, as they grow.
int copy_walk(const Asn1TypeDescriptor* d, const void* source, void** copy, NodeArena* arena, int depth) {
  *copy = nullptr;
  // An absent member copies as null with success, which is how missing optional members pass
  // through the record loop.
  if (source == nullptr) return ASN1_OK;
  if (depth > kMaxNesting) return ASN1_ERR_DECODE;
  if (is_record_kind(d->kind)) {
    int result = check_record_descriptor(d);
    if (result != ASN1_OK) return result;
    const auto* from = static_cast<void* const*>(source);
    auto** slots = static_cast<void**>(carve_node(arena, static_cast<std::size_t>(d->recordSize)));
    if (slots == nullptr) return ASN1_ERR_NO_MEMORY;
    // carve_node does not clear its block. Without this, a failure halfway would send free_walk
    // into slots holding garbage.
    std::memset(slots, 0, static_cast<std::size_t>(d->recordSize));
    for (uint32_t i = 0; i < d->memberCount; ++i) {
      result = copy_walk(d->members[i], from[i], &slots[i], arena, depth + 1);
      if (result != ASN1_OK) {
        free_walk(d, slots, depth);
        return result;
      }
    }
    *copy = slots;
    return ASN1_OK;
  }
  if (is_list_kind(d->kind)) {
    int result = check_list_descriptor(d);
    if (result != ASN1_OK) return result;
    const auto* from = static_cast<const Asn1List*>(source);
    Asn1List* list = new_list();
    if (list == nullptr) return ASN1_ERR_NO_MEMORY;
    // The comparator belongs to the list node and not to the descriptor, so it has to be carried
    // over by hand.
    list->comparator = from->comparator;
    for (uint32_t i = 0; i < from->count; ++i) {
      void* item;
      result = copy_walk(d->members[0], from->items[i], &item, arena, depth + 1);
      // A failed append leaves the item outside the list, so freeing the list would miss it and it
      // is freed here on its own. When copy_walk itself fails it has cleaned up and left item
      // null.
      if (result == ASN1_OK && !list_append(list, item)) {
        free_walk(d->members[0], item, depth + 1);
        result = ASN1_ERR_NO_MEMORY;
      }
      if (result != ASN1_OK) {
        free_walk(d, list, depth);
        return result;
      }
    }
    *copy = list;
    return ASN1_OK;
  }
  if (d->kind == ASN1_KIND_CHOICE) {
    const auto* from = static_cast<const Asn1ChoiceValue*>(source);
    // The index is checked before anything is allocated, as it picks the descriptor used to copy
    // the value.
    if (from->index >= d->memberCount || d->members == nullptr || d->members[from->index] == nullptr)
      return ASN1_ERR_CHOICE;
    auto* choice = static_cast<Asn1ChoiceValue*>(carve_node(arena, sizeof(Asn1ChoiceValue)));
    if (choice == nullptr) return ASN1_ERR_NO_MEMORY;
    choice->index = from->index;
    // choice->value is unwritten until this call, whose first step sets it to null. On failure the
    // nested copy has released its own blocks, so freeing the choice node is enough.
    const int result = copy_walk(d->members[from->index], from->value, &choice->value, arena, depth + 1);
    if (result != ASN1_OK) {
      free_node(choice);
      return result;
    }
    *copy = choice;
    return ASN1_OK;
  }
  if (d->kind == ASN1_KIND_BIT_STRING) {
    const auto* from = static_cast<const Asn1BitStringValue*>(source);
    *copy = new_bit_string(from->unusedBits, from->bytes, from->length, arena);
    return *copy == nullptr ? ASN1_ERR_NO_MEMORY : ASN1_OK;
  }
  // The kind is taken from the source scalar and not from the descriptor, so a value held under
  // ANY keeps the kind it had.
  if (is_scalar_kind(d->kind)) {
    const auto* from = static_cast<const Asn1ScalarValue*>(source);
    *copy = new_scalar(from->kind, from->bytes, from->length, arena);
    return *copy == nullptr ? ASN1_ERR_NO_MEMORY : ASN1_OK;
  }
  return ASN1_ERR_KIND;
}

// Empty values may have a null byte pointer, which memcmp must not be given even for zero bytes.
bool same_bytes(const uint8_t* a, const uint8_t* b, uint32_t length) {
  return length == 0 || std::memcmp(a, b, length) == 0;
}

// A difference is reported as ASN1_OK with *equal false; other results mean the comparison could
// not be made. The walk stops at the first member or item that differs.
int compare_walk(const Asn1TypeDescriptor* d, const void* a, const void* b, bool* equal, int depth) {
  *equal = false;
  // This comes before the null check, so these kinds are refused even when both sides are absent.
  // A record containing one can still compare as unequal if an earlier member differs.
  if (d->kind == ASN1_KIND_CHOICE || d->kind == ASN1_KIND_ANY || d->kind == ASN1_KIND_ENUMERATED)
    return ASN1_ERR_KIND;
  // Two absent values are equal; an absent and a present one are not, even if the present one
  // holds the default.
  if (a == nullptr || b == nullptr) {
    *equal = a == b;
    return ASN1_OK;
  }
  if (depth > kMaxNesting) return ASN1_ERR_DECODE;
  if (is_record_kind(d->kind)) {
    int result = check_record_descriptor(d);
    if (result != ASN1_OK) return result;
    const auto* x = static_cast<void* const*>(a);
    const auto* y = static_cast<void* const*>(b);
    for (uint32_t i = 0; i < d->memberCount; ++i) {
      result = compare_walk(d->members[i], x[i], y[i], equal, depth + 1);
      // *equal carries the verdict of the member just compared. It is set to true again after the
      // loop for a record with no members, where no call has written it.
      if (result != ASN1_OK || !*equal) return result;
    }
    *equal = true;
    return ASN1_OK;
  }
  if (is_list_kind(d->kind)) {
    int result = check_list_descriptor(d);
    if (result != ASN1_OK) return result;
    const auto* x = static_cast<const Asn1List*>(a);
    const auto* y = static_cast<const Asn1List*>(b);
    // *equal is still false from the start. Items are then matched by position, so two SET OF
    // lists with the same items in another order are unequal.
    if (x->count != y->count) return ASN1_OK;
    for (uint32_t i = 0; i < x->count; ++i) {
      result = compare_walk(d->members[0], x->items[i], y->items[i], equal, depth + 1);
      if (result != ASN1_OK || !*equal) return result;
    }
    *equal = true;
    return ASN1_OK;
  }
  if (d->kind == ASN1_KIND_BIT_STRING) {
    const auto* x = static_cast<const Asn1BitStringValue*>(a);
    const auto* y = static_cast<const Asn1BitStringValue*>(b);
    *equal = x->unusedBits == y->unusedBits && x->length == y->length && same_bytes(x->bytes, y->bytes, x->length);
    return ASN1_OK;
  }
  // Length and bytes decide; the kind stored in each scalar is not looked at.
  if (is_primitive_kind(d->kind)) {
    const auto* x = static_cast<const Asn1ScalarValue*>(a);
    const auto* y = static_cast<const Asn1ScalarValue*>(b);
    *equal = x->length == y->length && same_bytes(x->bytes, y->bytes, x->length);
    return ASN1_OK;
  }
  return ASN1_ERR_KIND;
}

}  // namespace

int create_value(const Asn1TypeDescriptor* d, void** value, bool create_scalars) {
  if (d == nullptr || value == nullptr) return ASN1_ERR_PARAM;
  return create_walk(d, value, create_scalars, true, 0);
}

// Creates the record itself even when its descriptor is optional, where create_value would leave
// null or copy the default. Its own optional members are still treated as absent.
int create_optional_record(const Asn1TypeDescriptor* d, void** value) {
  if (d == nullptr || value == nullptr) return ASN1_ERR_PARAM;
  return create_walk(d, value, true, false, 0);
}

int copy_value(const Asn1TypeDescriptor* d, const void* source, void** copy, NodeArena* arena) {
  if (d == nullptr || copy == nullptr) return ASN1_ERR_PARAM;
  return copy_walk(d, source, copy, arena, 0);
}

int compare_values(const Asn1TypeDescriptor* d, const void* a, const void* b, bool* equal) {
  if (d == nullptr || equal == nullptr) return ASN1_ERR_PARAM;
  return compare_walk(d, a, b, equal, 0);
}

// Null is accepted for either argument and does nothing.
void free_value(const Asn1TypeDescriptor* d, void* value) { free_walk(d, value, 0); }

}  // namespace asn1

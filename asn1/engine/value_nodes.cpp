#include "asn1/engine/value_nodes.h"

#include <atomic>
#include <cstring>

#include "platform/process_heap.h"

namespace asn1 {

namespace {

// Allocations left before the armed one, and whether it has fired.
std::atomic<int> fault_countdown{0};
std::atomic<bool> fault_fired{false};

bool fault_due() {
  if (fault_countdown.load(std::memory_order_relaxed) <= 0) return false;
  if (fault_countdown.fetch_sub(1) != 1) return false;
  fault_fired = true;
  return true;
}

}  // namespace

void allocation_fault_arm(int nth) {
  fault_fired = false;
  fault_countdown = nth;
}

bool allocation_fault_fired() { return fault_fired; }

void* allocate_node(std::size_t size) {
  if (fault_due()) return nullptr;
  return platform::process_heap_allocate(size);
}

void free_node(void* node) { platform::process_heap_free(node); }

namespace {

// A copy of the bytes in a block of its own; *copy stays null for length 0.
bool copy_bytes(const uint8_t* bytes, std::size_t length, uint8_t** copy) {
  *copy = nullptr;
  if (length == 0) return true;
  *copy = static_cast<uint8_t*>(allocate_node(length));
  if (*copy == nullptr) return false;
  std::memcpy(*copy, bytes, length);
  return true;
}

}  // namespace

Asn1ScalarValue* new_scalar(int32_t kind, const uint8_t* bytes, std::size_t length) {
  auto* scalar = static_cast<Asn1ScalarValue*>(allocate_node(sizeof(Asn1ScalarValue)));
  if (scalar == nullptr) return nullptr;
  scalar->kind = kind;
  if (!set_scalar_bytes(scalar, bytes, length)) {
    free_node(scalar);
    return nullptr;
  }
  return scalar;
}

bool set_scalar_bytes(Asn1ScalarValue* scalar, const uint8_t* bytes, std::size_t length) {
  if (length > UINT32_MAX) return false;
  uint8_t* copy;
  if (!copy_bytes(bytes, length, &copy)) return false;
  free_node(scalar->bytes);
  scalar->bytes = copy;
  scalar->length = static_cast<uint32_t>(length);
  return true;
}

void free_scalar(Asn1ScalarValue* scalar) {
  if (scalar == nullptr) return;
  free_node(scalar->bytes);
  free_node(scalar);
}

Asn1BitStringValue* new_bit_string(uint8_t unused_bits, const uint8_t* bytes, std::size_t length) {
  if (length > UINT32_MAX) return nullptr;
  auto* bits = static_cast<Asn1BitStringValue*>(allocate_node(sizeof(Asn1BitStringValue)));
  if (bits == nullptr) return nullptr;
  if (!copy_bytes(bytes, length, &bits->bytes)) {
    free_node(bits);
    return nullptr;
  }
  bits->unusedBits = unused_bits;
  bits->length = static_cast<uint32_t>(length);
  return bits;
}

void free_bit_string(Asn1BitStringValue* bits) {
  if (bits == nullptr) return;
  free_node(bits->bytes);
  free_node(bits);
}

Asn1List* new_list() { return static_cast<Asn1List*>(allocate_node(sizeof(Asn1List))); }

bool list_append(Asn1List* list, void* item) {
  if (list->count == UINT32_MAX) return false;
  if (list->count == list->capacity || list->items == nullptr) {
    uint64_t capacity = list->capacity < 8 ? 8 : uint64_t{list->capacity} * 2;
    if (capacity > UINT32_MAX) capacity = UINT32_MAX;
    if (capacity * sizeof(void*) > SIZE_MAX) return false;
    auto** items = static_cast<void**>(allocate_node(static_cast<std::size_t>(capacity) * sizeof(void*)));
    if (items == nullptr) return false;
    if (list->count != 0) std::memcpy(items, list->items, list->count * sizeof(void*));
    free_node(list->items);
    list->items = items;
    list->capacity = static_cast<uint32_t>(capacity);
  }
  list->items[list->count++] = item;
  return true;
}

void free_list_node(Asn1List* list) {
  if (list == nullptr) return;
  free_node(list->items);
  free_node(list);
}

}  // namespace asn1

/*
 * Allocates and frees the nodes of value trees, taking blocks from an arena, the process heap or
 * the system's pages. A header in front of each node block records which of these it came from, so
 * free_node needs nothing but the pointer. Scalars, bit strings and lists made with content hold
 * it in their own block; replaced bytes or a grown item array get a separate heap or page block,
 * and the free functions tell the two apart by address. The allocators share one fault countdown,
 * which can be armed to make a chosen allocation fail.
 */
#include "asn1/engine/value_nodes.h"

#include <atomic>
#include <cstring>

#include "platform/process_heap.h"
#include "platform/system_pages.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZARN_VALUE_NODES_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARN_VALUE_NODES_ASAN 1
#endif
#endif

namespace asn1 {

namespace {

// Allocations left before the armed one, and whether it has fired.
std::atomic<int> fault_countdown{0};
std::atomic<bool> fault_fired{false};

// Armed with 3, the countdown lets two allocations pass (3 to 2, 2 to 1) and fails the third,
// whose fetch_sub returns 1. At 0 it stays idle until armed again. When threads race past the
// load, still just one of them sees the 1.
bool fault_due() {
  if (fault_countdown.load(std::memory_order_relaxed) <= 0) return false;
  if (fault_countdown.fetch_sub(1) != 1) return false;
  fault_fired = true;
  return true;
}

// Before every block: its arena, null for a heap block. The size is kept
// where the sanitizer poisons a freed arena block.
struct alignas(8) BlockHeader {
  NodeArena* arena;
#ifdef ZARN_VALUE_NODES_ASAN
  std::size_t size;
#endif
};
constexpr std::size_t kHeader = sizeof(BlockHeader);

// Larger blocks are not carved: the heap gives them back as soon as they
// are freed.
constexpr std::size_t kLargestCarved = 16 << 10;

// Blocks from this size on (a large content's bytes) come from the system's
// pages, which it hands out zero-filled and takes back whole.
constexpr std::size_t kSystemPagesLeast = std::size_t{1} << 20;

// What stands for the arena of a block taken from the system's pages (no
// arena lies there); its mapped size is kept just before the header.
constexpr std::uintptr_t kSystemPagesMark = alignof(BlockHeader);
// With 8-byte pointers and no sanitizer this is 8 + 8 = 16 bytes in front of the node.
constexpr std::size_t kSystemHeader = sizeof(std::size_t) + kHeader;

bool from_system_pages(const BlockHeader* header) {
  return reinterpret_cast<std::uintptr_t>(header->arena) == kSystemPagesMark;
}

void* system_block(std::size_t size) {
  if (size > SIZE_MAX - kSystemHeader) return nullptr;
  const std::size_t mapped = kSystemHeader + size;
  auto* raw = static_cast<uint8_t*>(platform::system_pages_allocate(mapped));
  if (raw == nullptr) return nullptr;
  // The mapped size is stored because free_system_block must hand back the whole mapping and gets
  // no size from its caller.
  std::memcpy(raw, &mapped, sizeof mapped);
  auto* header = reinterpret_cast<BlockHeader*>(raw + sizeof(std::size_t));
  header->arena = reinterpret_cast<NodeArena*>(kSystemPagesMark);
  return header + 1;
}

void free_system_block(BlockHeader* header) {
  auto* raw = reinterpret_cast<uint8_t*>(header) - sizeof(std::size_t);
  std::size_t mapped;
  std::memcpy(&mapped, raw, sizeof mapped);
  platform::system_pages_free(raw, mapped);
}

void* heap_block(std::size_t size, bool zero_filled) {
  // zero_filled can be ignored here, since the system's pages arrive as zeros anyway.
  if (size >= kSystemPagesLeast) return system_block(size);
  if (size > SIZE_MAX - kHeader) return nullptr;
  void* raw = zero_filled ? platform::process_heap_allocate(kHeader + size)
                          : platform::process_heap_allocate_unfilled(kHeader + size);
  if (raw == nullptr) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->arena = nullptr;
  return header + 1;
}

}  // namespace

void allocation_fault_arm(int nth) {
  // Cleared before the countdown is set, so that a failure straight after arming is not wiped out.
  // Arming with 0 switches the fault off.
  fault_fired = false;
  fault_countdown = nth;
}

bool allocation_fault_fired() { return fault_fired; }

NodeArena* new_node_arena(std::size_t input_length) {
  if (fault_due()) return nullptr;
  return NodeArena::create(input_length);
}

void* allocate_node(std::size_t size) {
  if (fault_due()) return nullptr;
  return heap_block(size, true);
}

// The block is not zero-filled, so the caller must set every field. A null arena means a heap or
// page block; with an arena, a request of exactly 16 KiB is still carved and one byte more is not.
void* carve_node(NodeArena* arena, std::size_t size) {
  if (fault_due()) return nullptr;
  if (arena == nullptr || size > kLargestCarved) return heap_block(size, false);
  auto* header = static_cast<BlockHeader*>(arena->carve(kHeader + size));
  if (header == nullptr) return nullptr;
  header->arena = arena;
#ifdef ZARN_VALUE_NODES_ASAN
  header->size = size;
#endif
  return header + 1;
}

// There is no header before this block: it goes back through process_heap_free, as encode_value
// does, and must not reach free_node.
void* allocate_plain(std::size_t size) {
  if (fault_due()) return nullptr;
  return platform::process_heap_allocate_unfilled(size);
}

void free_node(void* node) {
  if (node == nullptr) return;
  auto* header = static_cast<BlockHeader*>(node) - 1;
  NodeArena* arena = header->arena;
  if (arena == nullptr) {
    platform::process_heap_free(header);
    return;
  }
  // This test has to come before any use of arena as a pointer, because the mark is a small number
  // and not an address of an arena.
  if (from_system_pages(header)) {
    free_system_block(header);
    return;
  }
#ifdef ZARN_VALUE_NODES_ASAN
  arena->give_back(header, kHeader + header->size);
#else
  // Without the sanitizer nothing is poisoned, so the size does not matter and the call just drops
  // the block's hold, which releases the arena if it was the last.
  arena->give_back(header, 0);
#endif
}

namespace {

// The bytes a node keeps in its own block, right after it.
template <typename Node>
uint8_t* inline_bytes(Node* node) {
  return reinterpret_cast<uint8_t*>(node + 1);
}

// A node with `length` bytes after it, copied in unless `bytes` is null
// (the caller writes them); its bytes pointer stays null for length 0.
template <typename Node>
Node* node_with_bytes(const uint8_t* bytes, std::size_t length, NodeArena* arena, uint8_t** copy) {
  // The nodes store their length in 32 bits, so a longer one is refused before anything is
  // allocated.
  if (length > UINT32_MAX) return nullptr;
  auto* node = static_cast<Node*>(carve_node(arena, sizeof(Node) + length));
  if (node == nullptr) return nullptr;
  *copy = nullptr;
  if (length != 0) {
    *copy = inline_bytes(node);
    if (bytes != nullptr) std::memcpy(*copy, bytes, length);
  }
  return node;
}

// Frees bytes that are not the node's own.
template <typename Node>
void free_bytes_of(Node* node, uint8_t* bytes) {
  // Null bytes of an empty node also differ from the inline address and reach free_node, which
  // ignores null.
  if (bytes != inline_bytes(node)) free_node(bytes);
}

}  // namespace

Asn1ScalarValue* new_scalar(int32_t kind, const uint8_t* bytes, std::size_t length, NodeArena* arena) {
  uint8_t* copy;
  auto* scalar = node_with_bytes<Asn1ScalarValue>(bytes, length, arena, &copy);
  if (scalar == nullptr) return nullptr;
  scalar->kind = kind;
  scalar->length = static_cast<uint32_t>(length);
  scalar->bytes = copy;
  return scalar;
}

Asn1ScalarValue* new_unfilled_scalar(int32_t kind, std::size_t length, NodeArena* arena) {
  return new_scalar(kind, nullptr, length, arena);
}

// The new block is filled before the old bytes are freed, so a failure leaves the scalar unchanged
// and the source may lie in its old bytes. Replaced inline bytes stay unused until the node itself
// is freed.
bool set_scalar_bytes(Asn1ScalarValue* scalar, const uint8_t* bytes, std::size_t length) {
  if (length > UINT32_MAX) return false;
  uint8_t* copy = nullptr;
  if (length != 0) {
    copy = static_cast<uint8_t*>(carve_node(nullptr, length));
    if (copy == nullptr) return false;
    std::memcpy(copy, bytes, length);
  }
  free_bytes_of(scalar, scalar->bytes);
  scalar->bytes = copy;
  scalar->length = static_cast<uint32_t>(length);
  return true;
}

void free_scalar(Asn1ScalarValue* scalar) {
  if (scalar == nullptr) return;
  // The bytes go first, as finding them needs the node's field and address.
  free_bytes_of(scalar, scalar->bytes);
  free_node(scalar);
}

Asn1BitStringValue* new_bit_string(uint8_t unused_bits, const uint8_t* bytes, std::size_t length,
                                   NodeArena* arena) {
  uint8_t* copy;
  auto* bits = node_with_bytes<Asn1BitStringValue>(bytes, length, arena, &copy);
  if (bits == nullptr) return nullptr;
  bits->unusedBits = unused_bits;
  bits->length = static_cast<uint32_t>(length);
  bits->bytes = copy;
  return bits;
}

void free_bit_string(Asn1BitStringValue* bits) {
  if (bits == nullptr) return;
  free_bytes_of(bits, bits->bytes);
  free_node(bits);
}

// The zero fill makes this a valid empty list: count and capacity 0, items null.
Asn1List* new_list() { return static_cast<Asn1List*>(allocate_node(sizeof(Asn1List))); }

namespace {

void** inline_items(Asn1List* list) { return reinterpret_cast<void**>(list + 1); }

}  // namespace

// Copies the pointers, not what they point to. Capacity equals count, so the first append moves
// the array out of the node.
Asn1List* new_list_of(void* const* items, uint32_t count, NodeArena* arena) {
  if (uint64_t{count} * sizeof(void*) > SIZE_MAX - sizeof(Asn1List)) return nullptr;
  auto* list = static_cast<Asn1List*>(carve_node(arena, sizeof(Asn1List) + std::size_t{count} * sizeof(void*)));
  if (list == nullptr) return nullptr;
  list->count = count;
  list->capacity = count;
  list->comparator = nullptr;
  list->items = nullptr;
  if (count != 0) {
    list->items = inline_items(list);
    std::memcpy(list->items, items, std::size_t{count} * sizeof(void*));
  }
  return list;
}

bool list_append(Asn1List* list, void* item) {
  if (list->count == UINT32_MAX) return false;
  if (list->count == list->capacity || list->items == nullptr) {
    // A full list of 3 grows to 8, one of 8 to 16; the doubling is done in 64 bits so that it
    // cannot wrap before it is capped. If the allocation fails, the list is unchanged and the item
    // is not in it.
    uint64_t capacity = list->capacity < 8 ? 8 : uint64_t{list->capacity} * 2;
    if (capacity > UINT32_MAX) capacity = UINT32_MAX;
    if (capacity * sizeof(void*) > SIZE_MAX) return false;
    auto** items = static_cast<void**>(carve_node(nullptr, static_cast<std::size_t>(capacity) * sizeof(void*)));
    if (items == nullptr) return false;
    if (list->count != 0) std::memcpy(items, list->items, list->count * sizeof(void*));
    if (list->items != inline_items(list)) free_node(list->items);
    list->items = items;
    list->capacity = static_cast<uint32_t>(capacity);
  }
  list->items[list->count++] = item;
  return true;
}

// Frees the array and the node but not the items, which the caller has to free beforehand if
// nothing else holds them.
void free_list_node(Asn1List* list) {
  if (list == nullptr) return;
  if (list->items != inline_items(list)) free_node(list->items);
  free_node(list);
}

}  // namespace asn1

#include "asn1/engine/node_arena.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "platform/process_heap.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZARN_NODE_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARN_NODE_ARENA_ASAN 1
#endif
#endif

#ifdef ZARN_NODE_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace asn1 {

namespace {

constexpr std::size_t kAlignment = 8;
// Chunk sizes are powers of two: the first from the input's length, each
// next one twice the last.
constexpr std::size_t kFirstChunkLeast = 512;
constexpr std::size_t kFirstChunkMost = std::size_t{256} << 10;
constexpr std::size_t kChunkMost = std::size_t{4} << 20;

#ifdef ZARN_NODE_ARENA_ASAN
constexpr std::size_t kGap = 16;  // poisoned after every block: overruns are caught
void poison(void* at, std::size_t size) { ASAN_POISON_MEMORY_REGION(at, size); }
void unpoison(void* at, std::size_t size) { ASAN_UNPOISON_MEMORY_REGION(at, size); }
#else
constexpr std::size_t kGap = 0;
void poison(void*, std::size_t) {}
void unpoison(void*, std::size_t) {}
#endif

constexpr std::size_t aligned(std::size_t size) { return (size + kAlignment - 1) & ~(kAlignment - 1); }

std::size_t power_of_two_from(std::size_t size) {
  std::size_t power = kFirstChunkLeast;
  while (power < size) power *= 2;
  return power;
}

}  // namespace

struct NodeArena::Chunk {
  Chunk* next;
  std::size_t size;  // with this header
};

namespace {

using Chunk = NodeArena::Chunk;

// Released chunks of 64 KiB and more wait here for the next decode, up to
// 32 MiB in all: a large tree is often read again and again (a CRL), and
// chunks the system hands out afresh cost a page fault per page. Under
// AddressSanitizer every chunk goes back, so that a freed tree stays
// caught.
class ChunkPool {
 public:
  // When the library is unloaded, or the process ends, the kept chunks go
  // back and nothing more is kept.
  ~ChunkPool() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Chunk*& list : free_)
      while (list != nullptr) {
        Chunk* next = list->next;
        platform::process_heap_free(list);
        list = next;
      }
    pooled_ = kPooledMost;
  }

  Chunk* take(std::size_t size) {
#ifndef ZARN_NODE_ARENA_ASAN
    const int index = class_of(size);
    if (index < 0) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    Chunk* chunk = free_[index];
    if (chunk == nullptr) return nullptr;
    free_[index] = chunk->next;
    pooled_ -= size;
    return chunk;
#else
    (void)size;
    return nullptr;
#endif
  }

  // False when the chunk is not kept: the caller frees it.
  bool keep(Chunk* chunk) {
#ifndef ZARN_NODE_ARENA_ASAN
    const int index = class_of(chunk->size);
    if (index < 0) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (pooled_ + chunk->size > kPooledMost) return false;
    chunk->next = free_[index];
    free_[index] = chunk;
    pooled_ += chunk->size;
    return true;
#else
    (void)chunk;
    return false;
#endif
  }

 private:
  static constexpr std::size_t kPooledLeast = std::size_t{64} << 10;
  static constexpr std::size_t kPooledMost = std::size_t{32} << 20;
  static constexpr int kClasses = 7;  // 64 KiB to 4 MiB

  static int class_of(std::size_t size) {
    int index = 0;
    for (std::size_t power = kPooledLeast; power <= kChunkMost; power *= 2, ++index)
      if (size == power) return index;
    return -1;
  }

  std::mutex mutex_;
  Chunk* free_[kClasses] = {};
  std::size_t pooled_ = 0;
};

ChunkPool chunk_pool;

ChunkPool& pool() { return chunk_pool; }

Chunk* new_chunk(std::size_t size) {
  Chunk* chunk = pool().take(size);
  if (chunk == nullptr) chunk = static_cast<Chunk*>(platform::process_heap_allocate_unfilled(size));
  if (chunk == nullptr) return nullptr;
  chunk->next = nullptr;
  chunk->size = size;
  return chunk;
}

void free_chunk(Chunk* chunk) {
  unpoison(chunk, chunk->size);
  if (!pool().keep(chunk)) platform::process_heap_free(chunk);
}

}  // namespace

NodeArena* NodeArena::create(std::size_t input_length) {
  const std::size_t estimate = input_length > kFirstChunkMost ? kFirstChunkMost : input_length * 4 + 256;
  const std::size_t size = power_of_two_from(std::min(estimate, kFirstChunkMost));
  Chunk* chunk = new_chunk(size);
  if (chunk == nullptr) return nullptr;
  auto* start = reinterpret_cast<uint8_t*>(chunk) + aligned(sizeof(Chunk));
  auto* arena = new (start) NodeArena();
  arena->chunks_ = chunk;
  arena->cursor_ = start + aligned(sizeof(NodeArena));
  arena->limit_ = reinterpret_cast<uint8_t*>(chunk) + size;
  arena->next_chunk_ = std::min(size * 2, kChunkMost);
  poison(arena->cursor_, static_cast<std::size_t>(arena->limit_ - arena->cursor_));
  return arena;
}

bool NodeArena::add_chunk(std::size_t at_least) {
  const std::size_t size = std::max(next_chunk_, at_least + aligned(sizeof(Chunk)));
  Chunk* chunk = new_chunk(size);
  if (chunk == nullptr) return false;
  chunk->next = chunks_;
  chunks_ = chunk;
  cursor_ = reinterpret_cast<uint8_t*>(chunk) + aligned(sizeof(Chunk));
  limit_ = reinterpret_cast<uint8_t*>(chunk) + size;
  next_chunk_ = std::min(next_chunk_ * 2, kChunkMost);
  poison(cursor_, static_cast<std::size_t>(limit_ - cursor_));
  return true;
}

void* NodeArena::carve(std::size_t size) {
  if (size > kChunkMost) return nullptr;
  const std::size_t need = aligned(size) + kGap;
  if (need > static_cast<std::size_t>(limit_ - cursor_) && !add_chunk(need)) return nullptr;
  uint8_t* block = cursor_;
  cursor_ += need;
  ++holds_;
  unpoison(block, size);
  return block;
}

void NodeArena::give_back(void* block, std::size_t size) {
  poison(block, size);
  release();
}

void NodeArena::release() {
  if (--holds_ != 0) return;
  // The arena lives in its first chunk, the last of the list.
  Chunk* chunk = chunks_;
  while (chunk != nullptr) {
    Chunk* next = chunk->next;
    free_chunk(chunk);
    chunk = next;
  }
}

}  // namespace asn1

// Where a decode carves the nodes of its tree: a few large chunks used one
// block after another, so that a tree's nodes lie together in the order
// they were read, cost no heap call each and need no zero fill.
//
// Every block still goes back on its own (free_node), which only counts it:
// the chunks are released when the last block and the creator's hold are
// gone. A node moved into another tree keeps its chunks alive; blocks freed
// early stay unused until then, so only a decode carves (edits take blocks
// of their own from the heap). The count is not atomic: a tree, with what
// was moved out of it, is used by one thread at a time.
//
// Released chunks of 64 KiB and more are kept for later decodes (up to
// 32 MiB). Under AddressSanitizer the unused parts of a chunk, a gap after
// every block and every block freed are poisoned, and released chunks go
// back to the sanitizer's heap at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace asn1 {

class NodeArena {
 public:
  // An arena sized for the tree of `input_length` bytes of DER, held once
  // by its creator; null when memory runs out.
  static NodeArena* create(std::size_t input_length);

  // `size` bytes aligned for a pointer, counted as one hold; null when
  // memory runs out.
  void* carve(std::size_t size);
  // Gives back a block carved here (`size` as asked for) and its hold.
  void give_back(void* block, std::size_t size);
  // Drops one hold; the last one releases the arena.
  void release();

  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  struct Chunk;

 private:
  NodeArena() = default;
  bool add_chunk(std::size_t at_least);

  Chunk* chunks_ = nullptr;
  uint8_t* cursor_ = nullptr;
  uint8_t* limit_ = nullptr;
  std::size_t next_chunk_ = 0;
  std::size_t holds_ = 1;
};

}  // namespace asn1

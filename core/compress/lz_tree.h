// The adaptive tree of literals and match lengths, the same on both sides:
// 286 leaves, node positions kept in order of frequency, 16-bit words.
// After each coded symbol both sides call update().
#pragma once

#include <cstdint>

#include "core/compress/lz_bits.h"
#include "core/compress/lz_format.h"

namespace core::lz {

// The positions from the root's child down to a symbol's leaf, as coding or
// reading the symbol visited them; update() then needs no parent look-ups
// until a node moves.
struct LzPath {
  // The root's child first, the leaf's position last (paths stay far
  // below 64 steps).
  std::uint16_t position[64];
  int length = 0;
};

struct LzTree {
  // Per position, plus a sentinel 0xFFFF at TREE_SIZE that stops the search
  // for equal frequencies.
  std::uint16_t freq[TREE_SIZE + 1];
  // Per position: its left child's position (the right one is the next), or
  // symbol + TREE_SIZE for a leaf.
  std::uint16_t child[TREE_SIZE];
  // Per position and per leaf (symbol + TREE_SIZE): the parent's position.
  std::uint16_t parent[TREE_SIZE + SYMBOLS];

  // All leaves at frequency 1, position 286 + i over positions 2i, 2i + 1.
  void reset();

  std::uint16_t root_frequency() const { return freq[TREE_ROOT]; }

  // The path from the root to the symbol's leaf: 0 left, 1 right.
  void put(BitWriter& out, int symbol, LzPath& path) const;

  int read(BitReader& in, LzPath& path) const {
    int length = 0;
    int position = child[TREE_ROOT];
    for (;;) {
      position += in.bit();
      path.position[length++] = static_cast<std::uint16_t>(position);
      const int next = child[position];
      if (next >= TREE_SIZE || length == 64) {
        path.length = length;
        return next - TREE_SIZE;
      }
      position = next;
    }
  }

  // Counts the symbol of `path` once more, keeping the positions in order
  // of frequency: a node whose frequency passes the next position's moves
  // past all positions of its old frequency.
  void update(const LzPath& path) {
    for (int i = path.length - 1; i >= 0; --i) {
      const int c = path.position[i];
      const std::uint16_t raised = static_cast<std::uint16_t>(freq[c] + 1);
      if (raised > freq[c + 1]) {
        update_from(move_up(c, raised));
        return;
      }
      freq[c] = raised;
    }
    ++freq[TREE_ROOT];
  }

 private:
  // Goes on from a moved node through the parents.
  void update_from(int c);
  // The next position has c's old frequency: c's subtree moves to the last
  // position l that has it, l's subtree to c; returns l.
  int move_up(int c, std::uint16_t raised);
};

}  // namespace core::lz

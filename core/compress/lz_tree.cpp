/*
 * Keeps the binary tree whose root-to-leaf paths are the symbols' codes. put() only reads it; the
 * counting afterwards goes through move_up and update_from, which swap subtrees so that
 * frequencies never fall from one position to the next.
 */
#include "core/compress/lz_tree.h"

namespace core::lz {

void LzTree::reset() {
  for (int s = 0; s < SYMBOLS; ++s) {
    freq[s] = 1;
    child[s] = static_cast<std::uint16_t>(s + TREE_SIZE);
    parent[s + TREE_SIZE] = static_cast<std::uint16_t>(s);
  }
  // Pairs positions from the lowest up: node 286 gets 0 and 1 with frequency 2, node 429 gets 286
  // and 287 with frequency 4.
  for (int i = 0, node = SYMBOLS; node < TREE_SIZE; i += 2, ++node) {
    freq[node] = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
    child[node] = static_cast<std::uint16_t>(i);
    parent[i] = parent[i + 1] = static_cast<std::uint16_t>(node);
  }
  freq[TREE_SIZE] = 0xFFFF;
  parent[TREE_ROOT] = 0;
}

void LzTree::put(BitWriter& out, int symbol, LzPath& path) const {
  // Siblings stand at an even and the next odd position: the parity of a
  // position is its bit. Frequencies grow at least as Fibonacci numbers
  // along a path and stay under 65536, so paths are far shorter than 64.
  std::uint64_t bits = 0;
  std::uint16_t up[64];
  int length = 0;
  for (int position = parent[symbol + TREE_SIZE]; position != TREE_ROOT && length < 64;
       position = parent[position]) {
    up[length] = static_cast<std::uint16_t>(position);
    bits |= static_cast<std::uint64_t>(position & 1) << length;
    ++length;
  }
  // The climb went from leaf to root, while LzPath wants the root's child first.
  for (int i = 0; i < length; ++i) path.position[i] = up[length - 1 - i];
  path.length = length;
  if (length > 32) out.put(static_cast<std::uint32_t>(bits >> 32), length - 32);
  out.put(static_cast<std::uint32_t>(bits), length < 32 ? length : 32);
}

void LzTree::update_from(int c) {
  while (c != TREE_ROOT) {
    c = parent[c];
    const std::uint16_t raised = static_cast<std::uint16_t>(freq[c] + 1);
    if (raised > freq[c + 1]) {
      c = move_up(c, raised);
    } else {
      freq[c] = raised;
    }
  }
}

// In a fresh tree, raising symbol 0 at position 0 to 2 gives l = 285, the last position of
// frequency 1; symbol 285 goes to position 0.
int LzTree::move_up(int c, std::uint16_t raised) {
  int l = c + 1;
  while (raised > freq[l + 1]) ++l;
  freq[c] = freq[l];
  freq[l] = raised;
  const std::uint16_t from_c = child[c];
  const std::uint16_t from_l = child[l];
  child[c] = from_l;
  child[l] = from_c;
  parent[from_c] = static_cast<std::uint16_t>(l);
  // An inner node has two children, side by side, and both must learn the new parent; a leaf has
  // one entry.
  if (from_c < TREE_SIZE) parent[from_c + 1] = static_cast<std::uint16_t>(l);
  parent[from_l] = static_cast<std::uint16_t>(c);
  if (from_l < TREE_SIZE) parent[from_l + 1] = static_cast<std::uint16_t>(c);
  return l;
}

}  // namespace core::lz

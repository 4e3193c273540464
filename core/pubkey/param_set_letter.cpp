/*
 * Converts between set numbers and letters through one table, whose order matters: a set is its
 * letter's index plus one.
 */
#include "core/pubkey/param_set_letter.h"

namespace core {

namespace {
constexpr char letters[] = {'A', 'B', 'C', 'X', 'Y'};
}

int param_set_from_letter(int letter) {
  for (int i = 0; i < 5; ++i)
    if (letters[i] == letter) return i + 1;
  return -1;
}

int param_letter_from_set(int set) { return set >= 1 && set <= 5 ? letters[set - 1] : 0; }

}  // namespace core

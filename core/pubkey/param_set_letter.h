// Parameter sets by the letter that key records and key files carry:
// A 1, B 2, C 3, X 4, Y 5.
#pragma once

constexpr int CR_PARAMSET_DEFAULT = 2;  // B

namespace core {

// An unknown letter gives -1.
int param_set_from_letter(int letter);
// A number outside 1..5 gives 0.
int param_letter_from_set(int set);

}  // namespace core

// Checking the k-th signature block of a file (counted from its end)
// against a public-key base, and optionally cutting the k newest blocks.
#pragma once

#include <string>

#include "core/cr_api.h"
#include "core/keys/file_digest.h"

struct cr_pkbase;

namespace core {

constexpr int CHECK_BLOCK_MAX = 100;

struct BlockCheck {
  int block = 1;     // 1..100
  bool cut = false;  // remove blocks 1..k afterwards
  char* id = nullptr;       // receives each block's identifier as it is read:
  int* id_size = nullptr;   // block k's at the end (33 bytes of room)
};

// Reads blocks 1..k (11 when there are fewer), hashes the bytes before
// block k, looks its signer up in the base (19) and verifies (2; 40 for a
// damaged record). With a cut, once all k blocks were read the file is cut
// to the length before block k whatever the check gave, except when the
// progress callback cancelled: then it stays as it was. The result is the
// check's code when not 0, else the cut's (12, 47).
cr_result check_file_block(cr_pkbase& base, const std::wstring& path, const BlockCheck& check,
                           const Progress& progress);

}  // namespace core

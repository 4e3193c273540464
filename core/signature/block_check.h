// Checking the k-th signature block of a file (counted from its end)
// against the signers' public keys, and optionally cutting the k newest
// blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/cr_api.h"
#include "core/pubkey/key_objects.h"
#include "core/signature/file_digest.h"

namespace core {

constexpr int CHECK_BLOCK_MAX = 100;

// Finds the public-key record of a signer by identifier: 0, or 19 when
// there is none (read errors give their codes).
using SignerLookup = std::function<cr_result(const char* id, std::uint8_t record[PUBLIC_KEY_RECORD_SIZE])>;

struct BlockCheck {
  int block = 1;     // 1..100
  bool cut = false;  // remove blocks 1..k afterwards
  char* id = nullptr;       // receives each block's identifier as it is read:
  int* id_size = nullptr;   // block k's at the end (33 bytes of room)
  int letterless_set = 2;   // the set of a signer's record without a letter
};

// Reads blocks 1..k (11 when there are fewer), hashes the bytes before
// block k, looks its signer up (19) and verifies (2; 40 for a
// damaged record). With a cut, once all k blocks were read the file is cut
// to the length before block k whatever the check gave, except when the
// progress callback cancelled: then it stays as it was. The result is the
// check's code when not 0, else the cut's (12, 47).
cr_result check_file_block(const SignerLookup& find_signer, const std::wstring& path, const BlockCheck& check,
                           const Progress& progress);

}  // namespace core

// A library context: what cr_init opens and every key, network key and base
// belongs to. It holds the carrier mode, the main key and S-box keyed into
// a cipher context, the progress callback and the parameter set. The
// compressor area is made by the first compression export that needs it, so
// that the many short-lived contexts that never compress stay cheap.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/compress/lz_compress.h"
#include "core/compress/lz_uncompress.h"
#include "core/core_object.h"
#include "core/cr_api.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/mainkey/main_key.h"
#include "core/pubkey/param_set_letter.h"

// Carrier modes of cr_init (bit 7 of the mode argument is ignored).
enum cr_carrier_mode : int {
  CR_MODE_FILES = 0,
  CR_MODE_TOUCH_MEMORY = 1,
  CR_MODE_TOKEN = 2,
};

struct cr_context final : CoreObject {
  int mode = 0;
  char* gk_path = nullptr;   // private copies of cr_init's strings, or null
  char* uz_path = nullptr;
  char* password = nullptr;
  gost_cipher_ctx cipher{};  // keyed with the main key and S-box once loaded
  core::SboxCopy sbox_copy;  // the S-box record carrier writes take
  // The compressor area: one block stream each way, null until first used.
  std::unique_ptr<core::lz::LzCompressor> compressor;
  std::unique_ptr<core::lz::LzDecompressor> decompressor;
  std::atomic<int> generator_seeded{0};
  int main_key_loaded = 0;
  int touch_memory = 0;
  int token = 0;
  int reader_kind = 0;  // 0 none, 1..3
  cr_progress_callback progress = nullptr;
  void* progress_argument = nullptr;
  std::atomic<int> param_set{CR_PARAMSET_DEFAULT};  // 1..5; cr_set_param takes no busy flag
  std::atomic<int> no_wait{0};  // a busy context answers CR_ERR_BUSY instead of waiting
  std::atomic<int> busy{0};     // 1 while an export works on the context

  // Sets the token flag and counts the context among the token's users.
  void use_token();

  // The compressor area's streams, made fresh at the first call; null when
  // there is no memory for them.
  core::lz::LzCompressor* compressor_area();
  core::lz::LzDecompressor* decompressor_area();

  // Wipes the key material (cipher context, S-box copy, the copied password
  // and paths) and the compressor area, and frees the context.
  void release() override;
};

namespace core {

// How many contexts live with the token flag set (a context counts itself
// when it takes the flag and stops counting when it is released).
std::atomic<int>& token_contexts();

}  // namespace core

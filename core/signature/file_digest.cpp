#include "core/signature/file_digest.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/gost/hash/gost_hash.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace core {

cr_result file_digest(SignedFile& file, std::int64_t length, const Progress& progress,
                      std::uint8_t digest[32]) {
  const std::size_t piece_size = static_cast<std::size_t>(std::min(length, FILE_DIGEST_PIECE));
  std::unique_ptr<std::uint8_t[]> piece(new (std::nothrow) std::uint8_t[piece_size > 0 ? piece_size : 1]);
  if (!piece) return CR_ERR_NO_MEMORY;
  gost_hash_state state;
  gost_hash_init(&state);
  cr_result result = CR_OK;
  for (std::int64_t done = 0; done < length;) {
    const std::size_t wanted = static_cast<std::size_t>(std::min(length - done, FILE_DIGEST_PIECE));
    const std::size_t got = file.read_at(done, piece.get(), wanted);
    if (got != wanted) {
      result = CR_ERR_READ_FILE;
      break;
    }
    gost_hash_update(piece.get(), static_cast<std::int32_t>(got), &state);
    done += static_cast<std::int64_t>(got);
    if (progress.cancelled(done, length)) {
      result = CR_ERR_CANCELLED;
      break;
    }
  }
  if (result == CR_OK) gost_hash_final(digest, &state);
  platform::secure_wipe(piece.get(), piece_size);
  platform::secure_wipe_object(state);
  return result;
}

}  // namespace core

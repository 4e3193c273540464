/*
 * Finds a block by its distance from the end of a file or buffer, and appends new blocks at the
 * end. Both readers take the same steps, trailer, start, room and then decoding, so equal bytes
 * give equal results. The file reader reads twice, because the block's size is known only once its
 * trailer is in.
 */
#include "core/signature/signature_block_io.h"

#include <cstring>

#include "core/result_codes.h"

namespace {

// Where the block starts, from its trailer; 11 when there is none.
cr_result locate_block(const std::uint8_t trailer[SIGN_BLOCK_TRAILER], std::int64_t length,
                       std::int64_t end_offset, int* id_length, std::int64_t* start) {
  *id_length = core::signature_block_trailer(trailer);
  if (*id_length == 0) return CR_ERR_NO_SIGNATURE;
  const std::int64_t size = *id_length + SIGN_BLOCK_OVERHEAD;
  // A block may start at byte 0 but not before it: with 32 identifier bytes the size is 103, so a
  // length of 103 gives start 0 and a length of 102 is refused.
  if (length - end_offset < size) return CR_ERR_NO_SIGNATURE;
  *start = length - end_offset - size;
  return CR_OK;
}

}  // namespace

namespace core {

cr_result read_block_from_file(SignedFile& file, std::int64_t length, std::int64_t end_offset, bool room,
                               signature_block* block) {
  if (end_offset < 0 || length - end_offset < SIGN_BLOCK_TRAILER) return CR_ERR_NO_SIGNATURE;
  std::uint8_t bytes[SIGN_BLOCK_MAX];
  const std::int64_t end = length - end_offset;
  if (file.read_at(end - SIGN_BLOCK_TRAILER, bytes, SIGN_BLOCK_TRAILER) != SIGN_BLOCK_TRAILER)
    return CR_ERR_READ_FILE;
  int id_length = 0;
  std::int64_t start = 0;
  cr_result result = locate_block(bytes, length, end_offset, &id_length, &start);
  if (result != CR_OK) return result;
  const std::size_t size = static_cast<std::size_t>(id_length + SIGN_BLOCK_OVERHEAD);
  // This overwrites the trailer read above in the same buffer; its length byte is already in
  // id_length, which keeps the size within SIGN_BLOCK_MAX.
  if (file.read_at(start, bytes, size) != size) return CR_ERR_READ_FILE;
  if (!room) return CR_ERR_BUFFER;
  return signature_block_decode(bytes, id_length, block);
}

cr_result read_block_from_buffer(const std::uint8_t* data, std::int64_t length, std::int64_t end_offset,
                                 bool room, signature_block* block) {
  if (end_offset < 0 || length - end_offset < SIGN_BLOCK_TRAILER) return CR_ERR_NO_SIGNATURE;
  int id_length = 0;
  std::int64_t start = 0;
  cr_result result = locate_block(data + (length - end_offset - SIGN_BLOCK_TRAILER), length, end_offset,
                                  &id_length, &start);
  if (result != CR_OK) return result;
  if (!room) return CR_ERR_BUFFER;
  return signature_block_decode(data + start, id_length, block);
}

cr_result append_block(SignedFile& file, const signature_block& block) {
  std::uint8_t bytes[SIGN_BLOCK_MAX];
  signature_block_encode(block, bytes);
  // Taken before the write, as afterwards the old end could no longer be told from a partly
  // written block.
  const std::int64_t before = file.length();
  if (file.append(bytes, static_cast<std::size_t>(block.size()))) return CR_OK;
  // A block written in part would change the signed bytes for good.
  if (before >= 0) file.truncate(before);
  return CR_ERR_WRITE_FILE;
}

cr_result append_block_to_path(const std::wstring& path, const signature_block& block) {
  {
    // Mode "ab" would create a missing file, so opening for reading first makes a wrong path fail.
    // The inner scope closes this stream before the second open.
    PathFile existing(path, "rb");
    if (!existing.is_open()) return CR_ERR_OPEN_FILE;
    if (existing.length() < 0) return CR_ERR_LENGTH;
  }
  PathFile file(path, "ab");
  if (!file.is_open()) return CR_ERR_OPEN_FILE;
  cr_result result = append_block(file, block);
  // A failed close is reported only when the append succeeded, so the first error is the one
  // returned.
  if (!file.close() && result == CR_OK) result = CR_ERR_WRITE_FILE;
  return result;
}

}  // namespace core

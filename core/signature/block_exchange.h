// Signature blocks handed to and taken from the caller: the work of the
// exports that read the block ending at an offset of a file or buffer, and
// that append a caller's block to a file or buffer.
#pragma once

#include <cstdint>
#include <string>

#include "core/cr_api.h"
#include "core/signature/signature_block.h"

namespace core {

// The caller's buffers for a block read out: the signature (64 bytes of
// room), the identifier with its zero (its size receives the length) and
// the block's length. The size pointers and block_length are never null.
struct BlockOut {
  void* signature = nullptr;
  int* signature_size = nullptr;
  char* id = nullptr;
  int* id_size = nullptr;
  int* block_length = nullptr;
};

// The block ending `offset` bytes before the end of the file: CR_ERR_OPEN_FILE,
// CR_ERR_LENGTH when its length cannot be found, then read_block_from_file's
// codes; CR_ERR_BUFFER writes the sizes needed.
cr_result get_block_from_file(const std::wstring& path, int offset, const BlockOut& out);

// The same within `length` bytes of memory.
cr_result get_block_from_buffer(const std::uint8_t* data, int length, int offset, const BlockOut& out);

// Appends the block after `data_length` bytes of the caller's buffer; the
// new length goes to *buffer_size. CR_ERR_BUFFER with the length needed when
// the buffer is missing or too small.
cr_result put_block_to_buffer(std::uint8_t* buffer, int data_length, int* buffer_size,
                              const signature_block& block);

// CR_ERR_PARAM when the data and the block together would pass 2 GiB.
cr_result check_block_fits(int data_length, const signature_block& block);

}  // namespace core

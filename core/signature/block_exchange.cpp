#include "core/signature/block_exchange.h"

#include <cstring>

#include "core/result_codes.h"
#include "core/signature/signature_block_io.h"
#include "core/signature/signed_file.h"

namespace core {
namespace {

bool block_room(const BlockOut& out) {
  return out.signature != nullptr && *out.signature_size >= SIGNATURE_SIZE && out.id != nullptr &&
         *out.id_size > KEY_ID_FIELD_SIZE;
}

cr_result give_block(cr_result result, const signature_block& block, const BlockOut& out) {
  if (result == CR_ERR_BUFFER) {
    *out.signature_size = SIGNATURE_SIZE;
    *out.id_size = KEY_ID_FIELD_SIZE + 1;
  }
  if (result != CR_OK) return result;
  std::memcpy(out.signature, block.signature, SIGNATURE_SIZE);
  *out.signature_size = SIGNATURE_SIZE;
  std::memcpy(out.id, block.id, static_cast<std::size_t>(block.id_length) + 1);
  *out.id_size = block.id_length;
  *out.block_length = block.size();
  return CR_OK;
}

std::int64_t length_with(int data_length, const signature_block& block) {
  return static_cast<std::int64_t>(data_length) + block.size();
}

}  // namespace

cr_result get_block_from_file(const std::wstring& path, int offset, const BlockOut& out) {
  PathFile file(path, "rb");
  if (!file.is_open()) return CR_ERR_OPEN_FILE;
  const std::int64_t length = file.length();
  if (length < 0) return CR_ERR_LENGTH;
  signature_block block;
  cr_result result = read_block_from_file(file, length, offset, block_room(out), &block);
  return give_block(result, block, out);
}

cr_result get_block_from_buffer(const std::uint8_t* data, int length, int offset, const BlockOut& out) {
  signature_block block;
  cr_result result = read_block_from_buffer(data, length, offset, block_room(out), &block);
  return give_block(result, block, out);
}

cr_result check_block_fits(int data_length, const signature_block& block) {
  return length_with(data_length, block) > INT32_MAX ? CR_ERR_PARAM : CR_OK;
}

cr_result put_block_to_buffer(std::uint8_t* buffer, int data_length, int* buffer_size,
                              const signature_block& block) {
  const std::int64_t needed = length_with(data_length, block);
  if (buffer == nullptr || *buffer_size < needed) {
    *buffer_size = static_cast<int>(needed);
    return CR_ERR_BUFFER;
  }
  std::uint8_t bytes[SIGN_BLOCK_MAX];
  signature_block_encode(block, bytes);
  std::memcpy(buffer + data_length, bytes, static_cast<std::size_t>(block.size()));
  *buffer_size = static_cast<int>(needed);
  return CR_OK;
}

}  // namespace core

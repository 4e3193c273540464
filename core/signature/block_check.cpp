#include "core/signature/block_check.h"

#include <cstdint>
#include <cstring>

#include "core/result_codes.h"
#include "core/signature/digest_signing.h"
#include "core/signature/signature_block.h"
#include "core/signature/signature_block_io.h"
#include "core/signature/signed_file.h"

namespace {

void give_id(const signature_block& block, const core::BlockCheck& check) {
  std::memcpy(check.id, block.id, static_cast<std::size_t>(block.id_length) + 1);
  *check.id_size = block.id_length;
}

}  // namespace

namespace core {

cr_result check_file_block(const SignerLookup& find_signer, const std::wstring& path, const BlockCheck& check,
                           const Progress& progress) {
  std::int64_t covered = 0;
  signature_block block;
  std::uint8_t digest[DIGEST_SIZE];
  cr_result result = CR_OK;
  {
    PathFile file(path, "rb");
    if (!file.is_open()) return CR_ERR_OPEN_FILE;
    const std::int64_t length = file.length();
    if (length < 0) return CR_ERR_LENGTH;
    std::int64_t end_offset = 0;
    for (int k = 1; k <= check.block; ++k) {
      result = read_block_from_file(file, length, end_offset, true, &block);
      if (result != CR_OK) return result;
      give_id(block, check);
      end_offset += block.size();
    }
    covered = length - end_offset;
    result = file_digest(file, covered, progress, digest);
  }
  if (result == CR_ERR_CANCELLED) return result;
  if (result == CR_OK) {
    std::uint8_t record[PUBLIC_KEY_RECORD_SIZE];
    result = find_signer(block.id, record);
    if (result == CR_OK) result = verify_digest_with_record(record, check.letterless_set, digest, block.signature);
  }
  if (!check.cut) return result;
  const cr_result cut = cut_file(path, covered);
  return result != CR_OK ? result : cut;
}

}  // namespace core

/*
 * Checks a file's signature block by giving check_file_block a lookup that reads each signer's
 * public-key record from the given base.
 */
#include "core/pkbase/pkbase_check.h"

#include "core/pkbase/pkbase.h"

namespace core {

cr_result pkbase_check_file(cr_pkbase& base, const std::wstring& path, const BlockCheck& check,
                            const Progress& progress) {
  const SignerLookup find_signer = [&base](const char* signer, std::uint8_t record[PUBLIC_KEY_RECORD_SIZE]) {
    return pkbase_find_record(base, signer, record, nullptr);
  };
  return check_file_block(find_signer, path, check, progress);
}

}  // namespace core

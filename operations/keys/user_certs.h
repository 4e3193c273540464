// The user's certificates for CMS signing: every file matching the
// program's mask, read once while the key loads, PEM turned into DER.
// Signing uses the first (the listing is in name order).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "operations/binding/library_tables.h"
#include "operations/keys/key_result.h"
#include "operations/keys/prompter.h"

namespace operations {

using CertificateStore = std::vector<std::vector<unsigned char>>;

constexpr std::size_t cert_store_limit = 100;

// The size query of a whole-file read: no buffer, the size goes to
// `length` (0); a buffer shorter than the file, the size and 49; otherwise
// the file is read, 0 with its size, or 46 after a short read. 32 without
// a path or a length, 12 when the file does not open.
int read_cert_file(const std::string& path, unsigned char* buffer, std::uint32_t* length);

// Each PEM entry replaced by its DER bytes; entries that are not PEM stay.
void decode_user_certs(const Asn1Table& asn1, CertificateStore& store);

struct UserCertTexts {
  std::string none_found;     // {}: the mask
  std::string too_many;       // {}: the limit
  std::string out_of_memory;
  std::string unreadable;     // {}: the path, {}: the read's code
};

// Fills `store` afresh from the files matching `mask` (UTF-8) and decodes
// them: done, or failed (the read's code; 0 when there is none, too many,
// or no memory) after telling the user.
KeyResult load_user_certs(const Asn1Table& asn1, Prompter& prompter, const UserCertTexts& texts,
                          const std::string& mask, CertificateStore& store);

}  // namespace operations

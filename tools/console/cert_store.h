// The user's certificates for CMS signing: every file of `path_user_cert`,
// read once during key loading, PEM turned into DER. Signing uses the
// first (the listing is in name order).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace console {

class Tool;

using CertificateStore = std::vector<std::vector<unsigned char>>;

constexpr std::size_t cert_store_limit = 100;

// The size query of a whole-file read: no buffer, the size goes to
// `length` (0); a buffer shorter than the file, the size and 49; otherwise
// the file is read, 0 with its size, or 46 after a short read. 32 without
// a path or a length, 12 when the file does not open.
int read_cert_file(const std::string& path, unsigned char* buffer, std::uint32_t* length);

// Each PEM entry replaced by its DER bytes; entries that are not PEM stay.
void decode_user_certs(CertificateStore& store);

// Fills tool.user_certificates afresh and decodes them; ends the run (100,
// or the read's code) when there is none, too many, or one cannot be read.
void load_cert_store(Tool& tool);

}  // namespace console

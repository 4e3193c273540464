// The PKCS#10 request for a new key: the owner's texts of the
// certificate-of-key record, the key's record and identifier, signed with
// the new key, as PEM; through the ASN.1 library bound by name beside the
// crypto core.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/binding/core_table.h"
#include "operations/binding/library_tables.h"

namespace keygen {

// The ASN.1 library beside `core_path` (pathSetupDll, UTF-8) with the
// functions the request needs; false, and the table empty, when it does
// not load or lacks one of them.
bool BindRequestLibrary(const std::string& core_path, operations::Asn1Table& asn1);

// The name of the library BindRequestLibrary loads, for its message.
std::wstring RequestLibraryPath(const std::string& core_path);

// Builds and signs the request; `pem` gets its text. `owner_part` is bytes
// 288-757 of the certificate-of-key record (the subject's texts in code
// page 866), `identifier_field` the 32-byte identifier field. 0; 1 when
// memory runs out; otherwise the ASN.1 library's or the core's code.
int BuildCertRequest(const binding::CoreTable& core, cr_handle context, cr_handle new_key,
                     const std::uint8_t* public_key_record, int record_length, const char* identifier_field,
                     const std::vector<std::uint8_t>& owner_part, const operations::Asn1Table& asn1,
                     std::vector<std::uint8_t>& pem);

}  // namespace keygen

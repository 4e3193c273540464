// The CMS helpers over files: the whole file read, the buffer helper
// applied, and for a deletion the result put in place whole.
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/conversions/cms_signers.h"
#include "asn1/conversions/shared_names.h"
#include "asn1/conversions/whole_files.h"

extern "C" {

int DeleteCmsSignerInfo(uint32_t signer, const char* inputPath, const char* outputPath) {
  std::wstring input, output;
  if (!asn1::ansi_path(inputPath, &input) || !asn1::ansi_path(outputPath, &output)) return ASN1_ERR_PARAM;
  try {
    std::vector<uint8_t> data;
    int result = asn1::read_whole_file(input, &data);
    if (result != ASN1_OK) return result;
    const uint32_t length = static_cast<uint32_t>(data.size());
    uint32_t size = 0;
    result = asn1::delete_signer(signer, data.data(), length, nullptr, &size);
    if (result != ASN1_OK) return result;
    std::vector<uint8_t> out(size);
    result = asn1::delete_signer(signer, data.data(), length, out.data(), &size);
    if (result != ASN1_OK) return result;
    out.resize(size);
    return asn1::write_whole_file(output, out);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int GetCmsSignatureTime(uint32_t signer, const char* path, LibraryTime* out) {
  std::wstring wide;
  if (!asn1::ansi_path(path, &wide) || out == nullptr) return ASN1_ERR_PARAM;
  try {
    std::vector<uint8_t> data;
    const int result = asn1::read_whole_file(wide, &data);
    if (result != ASN1_OK) return result;
    return asn1::signer_signing_time(signer, data.data(), static_cast<uint32_t>(data.size()), out);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

}  // extern "C"

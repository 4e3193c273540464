// The library's exports over whole CMS signatures, buffers and files: the
// work the CMS library's exports of the same names do, over this library's
// own functions and with its own codes. The caller's buffer is never
// decoded in place: a PEM signature is read from a copy.
#include <new>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/conversions/own_asn1_calls.h"
#include "asn1/conversions/shared_names.h"
#include "asn1/signer_files/signer_files.h"

namespace {

// Signer 0 is looked for like any other and not found; deleting a signer
// the signature lacks is a bad argument.
constexpr signer_files::Codes kOwnCodes = {ASN1_ERR_NOT_FOUND, false};

template <typename Work>
int guarded(Work work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

}  // namespace

extern "C" {

int DeleteBufferCmsSignerInfo(uint32_t signer, const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  if (data == nullptr) return ASN1_ERR_PARAM;
  return guarded([&] {
    std::vector<uint8_t> copy(data, data + length);
    return signer_files::delete_signer(asn1::kOwnAsn1Calls, kOwnCodes, signer, copy.data(), length, out, size);
  });
}

int GetBufferCmsSignatureTime(uint32_t signer, const uint8_t* data, uint32_t length, LibraryTime* out) {
  if (data == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  return guarded([&] {
    std::vector<uint8_t> copy(data, data + length);
    return signer_files::signing_time(asn1::kOwnAsn1Calls, kOwnCodes, signer, copy.data(), length, out);
  });
}

int DeleteCmsSignerInfo(uint32_t signer, const char* inputPath, const char* outputPath) {
  return guarded([&] { return signer_files::delete_signer_in_file(asn1::kOwnAsn1Calls, kOwnCodes, signer, inputPath, outputPath); });
}

int GetCmsSignatureTime(uint32_t signer, const char* path, LibraryTime* out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  return guarded([&] { return signer_files::signing_time_of_file(asn1::kOwnAsn1Calls, kOwnCodes, signer, path, out); });
}

}  // extern "C"

// Exports that read and edit CMS signature files and buffers: the content
// and counts, a signer's signing time, a signer removed. The work is the
// one the ASN.1 library's exports of the same names do, through the
// functions this library bound, with this library's codes.
#include "asn1/signer_files/signer_files.h"
#include "cms/cms_api.h"
#include "cms/binding/export_guard.h"
#include "cms/binding/signer_file_calls.h"

namespace {

// Signer 0 is a bad argument here; deleting a signer the signature lacks
// answers what the delete answered.
constexpr signer_files::Codes kCodes = {CMS_ERR_PARAM, true};

}  // namespace

extern "C" {

int GetBufferCmsDataAndInformation(uint8_t* cms, uint32_t cmsLength, uint8_t* content, uint32_t* contentLength,
                                   int* version, uint32_t* digestAlgorithmCount, uint32_t* signerCount,
                                   uint32_t* certificateCount, uint32_t* crlCount) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return signer_files::content_and_counts(cms::signer_file_calls(), cms, cmsLength, content, contentLength, version,
                                          digestAlgorithmCount, signerCount, certificateCount, crlCount);
}

int GetCmsDataAndInformation(const char* cmsFile, uint8_t* content, uint32_t* contentLength, int* version,
                             uint32_t* digestAlgorithmCount, uint32_t* signerCount, uint32_t* certificateCount,
                             uint32_t* crlCount) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return signer_files::content_and_counts_of_file(cms::signer_file_calls(), cmsFile, content, contentLength, version,
                                                  digestAlgorithmCount, signerCount, certificateCount, crlCount);
}

int GetBufferCmsSignatureTime(uint32_t signer, uint8_t* cms, uint32_t cmsLength, LibraryTime* signingTime) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return signer_files::signing_time(cms::signer_file_calls(), kCodes, signer, cms, cmsLength, signingTime);
}

int GetCmsSignatureTime(uint32_t signer, const char* cmsFile, LibraryTime* signingTime) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return signer_files::signing_time_of_file(cms::signer_file_calls(), kCodes, signer, cmsFile, signingTime);
}

int DeleteBufferCmsSignerInfo(uint32_t signer, uint8_t* cms, uint32_t cmsLength, uint8_t* out, uint32_t* outLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return signer_files::delete_signer(cms::signer_file_calls(), kCodes, signer, cms, cmsLength, out, outLength);
}

int DeleteCmsSignerInfo(uint32_t signer, const char* cmsFile, const char* outFile) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return signer_files::delete_signer_in_file(cms::signer_file_calls(), kCodes, signer, cmsFile, outFile);
}

}  // extern "C"

// The ByPath exports of the signature check: the CRL and trusted lists
// loaded from file patterns, the trusted-key base read when its file is
// there, the data hashed (a buffer, or a file through the core) and the
// signature taken from a buffer or read whole from a file, then the
// complete check.
//
// A data file that is named but cannot be hashed ends the check with the
// hashing's code: the content the signature carries never stands in for it.
#include <string>

#include "base/whole_file.h"
#include "cms/chains/chain_list.h"
#include "cms/chains/chain_loading.h"
#include "cms/cms_api.h"
#include "cms/cms_result.h"
#include "cms/checking/complete_check.h"
#include "cms/binding/export_guard.h"
#include "cms/files/file_hash.h"
#include "cms/chains/store_loading.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace {

// Size of the digest buffers. It is also passed as the hash length when there is no data; the hash
// pointer is null then, and that null is what says there is no hash.
constexpr uint32_t kDigestLength = 32;

// The common end of all six exports, reached directly or through another export: it loads the
// stores, describes them in a CheckStores and runs the complete check.
int check_buffer(uint32_t signer, const LibraryTime* checkTime, const uint8_t* hash, uint32_t hashLength,
                 const uint8_t* cms, uint32_t cmsLength, const char* crlPattern, int skipCrlIntegrity,
                 const char* trustedPattern, const char* baseFile, const char* logPath, CrlChainNode** resultChain) {
  if (resultChain != nullptr) *resultChain = nullptr;
  // The parameter `cms` does not get in the way of `cms::` here, because a name before :: is
  // looked up only among namespaces, types and templates.
  cms::LoadedStores loaded;
  const int result = cms::load_stores(crlPattern, trustedPattern, baseFile, loaded);
  if (result != CMS_OK) return result;
  cms::CheckStores stores;
  // `stores` only borrows from `loaded`, which frees the lists and the base when this function
  // returns, so the check has to finish inside it.
  stores.crls = loaded.crls;
  stores.skip_crl_integrity = skipCrlIntegrity != 0;
  stores.trusted = loaded.trusted;
  stores.base = loaded.base_data();
  stores.base_length = loaded.base_length();
  stores.log_path = logPath;
  return cms::complete_check(signer, checkTime, hash, hashLength, cms, cmsLength, stores, resultChain);
}

// A signature file read whole; one over the limit reads as empty.
int read_signature(const char* cmsFile, LargeBuffer& bytes) {
  // The signature file is required, unlike the data file, which may be left unnamed.
  if (cmsFile == nullptr || cmsFile[0] == '\0') return CMS_ERR_PARAM;
  std::wstring wide;
  if (!platform::ansi_to_wide(cmsFile, wide, platform::max_path_chars)) return CMS_ERR_PARAM;
  const int result = read_whole_file(wide, bytes);
  // This code with an empty buffer counts as success, so the check goes on with zero bytes and
  // gives its own answer. The same code with bytes in the buffer, or another code, goes back
  // unchanged.
  if (result == WHOLE_FILE_READ && bytes.empty()) return CMS_OK;
  return result;
}

// The data's hash: none when no data is given.
int buffer_hash(const uint8_t* data, uint32_t dataLength, uint8_t* hash, const uint8_t** given) {
  *given = nullptr;
  // Only a null pointer means "no data", whatever the length says. A non-null pointer with length
  // 0 still goes to hash_buffer.
  if (data == nullptr) return CMS_OK;
  int length = kDigestLength;
  const int result = cms::hash_buffer(data, static_cast<int>(dataLength), hash, &length);
  // `given` is set only after success, so a digest that was not filled never reaches the check.
  if (result == CMS_OK) *given = hash;
  return result;
}

// Three outcomes: no name gives CMS_OK and a null `given`; a file that was hashed gives CMS_OK and
// `given` pointing at `hash`; a named file that fails gives its code with `given` still null, and
// the export must return that code and not go on.
int file_hash(const char* dataFile, uint8_t* hash, const uint8_t** given) {
  *given = nullptr;
  if (dataFile == nullptr || dataFile[0] == '\0') return CMS_OK;
  std::wstring wide;
  if (!platform::ansi_to_wide(dataFile, wide, platform::max_path_chars)) return CMS_ERR_PARAM;
  // Goes in as the room in `hash`; passed by address, so the call can write to it.
  int length = kDigestLength;
  const int result = cms::hash_file(wide, hash, &length);
  if (result == CMS_OK) *given = hash;
  return result;
}

}  // namespace

extern "C" {

// Nothing is computed here: the caller's hash and its length go to the complete check as they are,
// a null hash included.
int CheckBufferCmsHashSignatureByPath(uint32_t signer, const LibraryTime* checkTime, const uint8_t* hash,
                                      uint32_t hashLength, const uint8_t* cms, uint32_t cmsLength,
                                      const char* crlPattern, int skipCrlIntegrity, const char* trustedPattern,
                                      const char* baseFile, const char* logPath, CrlChainNode** resultChain) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return check_buffer(signer, checkTime, hash, hashLength, cms, cmsLength, crlPattern, skipCrlIntegrity,
                      trustedPattern, baseFile, logPath, resultChain);
}

// The data is hashed before the stores are loaded, so when both would fail the caller gets the
// hashing's code.
int CheckBufferCmsBufferSignatureByPath(uint32_t signer, const LibraryTime* checkTime, const uint8_t* data,
                                        uint32_t dataLength, const uint8_t* cms, uint32_t cmsLength,
                                        const char* crlPattern, int skipCrlIntegrity, const char* trustedPattern,
                                        const char* baseFile, const char* logPath, CrlChainNode** resultChain) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (resultChain != nullptr) *resultChain = nullptr;
  // `hash` is either null or points into this array, so the array must stay in scope until
  // check_buffer returns.
  uint8_t digest[kDigestLength];
  const uint8_t* hash = nullptr;
  const int result = buffer_hash(data, dataLength, digest, &hash);
  if (result != CMS_OK) return result;
  return check_buffer(signer, checkTime, hash, kDigestLength, cms, cmsLength, crlPattern, skipCrlIntegrity,
                      trustedPattern, baseFile, logPath, resultChain);
}

// Differs from the buffer export only in where the digest comes from. An unnamed data file is no
// error and leaves `hash` null.
int CheckBufferCmsFileSignatureByPath(uint32_t signer, const LibraryTime* checkTime, const char* dataFile,
                                      const uint8_t* cms, uint32_t cmsLength, const char* crlPattern,
                                      int skipCrlIntegrity, const char* trustedPattern, const char* baseFile,
                                      const char* logPath, CrlChainNode** resultChain) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (resultChain != nullptr) *resultChain = nullptr;
  uint8_t digest[kDigestLength];
  const uint8_t* hash = nullptr;
  const int result = file_hash(dataFile, digest, &hash);
  // Going on after a failure here would hand over a null hash, which means "no data given" and not
  // "data unreadable".
  if (result != CMS_OK) return result;
  return check_buffer(signer, checkTime, hash, kDigestLength, cms, cmsLength, crlPattern, skipCrlIntegrity,
                      trustedPattern, baseFile, logPath, resultChain);
}

// Reads the signature file, then hands its bytes to the export that takes a buffer. That export
// asks again whether the library is started and clears the chain again; repeating both changes
// nothing.
int CheckCmsHashSignatureByPath(uint32_t signer, const LibraryTime* checkTime, const uint8_t* hash,
                                uint32_t hashLength, const char* cmsFile, const char* crlPattern,
                                int skipCrlIntegrity, const char* trustedPattern, const char* baseFile,
                                const char* logPath, CrlChainNode** resultChain) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  // Cleared here as well, because a signature file that cannot be read ends the call before the
  // inner export is reached.
  if (resultChain != nullptr) *resultChain = nullptr;
  LargeBuffer cms;
  const int result = read_signature(cmsFile, cms);
  if (result != CMS_OK) return result;
  // `cms` owns the bytes and is released only after the inner export has returned.
  return CheckBufferCmsHashSignatureByPath(signer, checkTime, hash, hashLength, cms.data(),
                                           static_cast<uint32_t>(cms.size()), crlPattern, skipCrlIntegrity,
                                           trustedPattern, baseFile, logPath, resultChain);
}

// Failures come in the order of the work: the signature file first, then the hash of the data,
// then the stores.
int CheckCmsBufferSignatureByPath(uint32_t signer, const LibraryTime* checkTime, const uint8_t* data,
                                  uint32_t dataLength, const char* cmsFile, const char* crlPattern,
                                  int skipCrlIntegrity, const char* trustedPattern, const char* baseFile,
                                  const char* logPath, CrlChainNode** resultChain) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (resultChain != nullptr) *resultChain = nullptr;
  LargeBuffer cms;
  const int result = read_signature(cmsFile, cms);
  if (result != CMS_OK) return result;
  return CheckBufferCmsBufferSignatureByPath(signer, checkTime, data, dataLength, cms.data(),
                                             static_cast<uint32_t>(cms.size()), crlPattern, skipCrlIntegrity,
                                             trustedPattern, baseFile, logPath, resultChain);
}

// Both inputs are files. The signature is read whole into memory, while the data file is only
// hashed by name; with both unreadable, the signature file's code is returned.
int CheckCmsFileSignatureByPath(uint32_t signer, const LibraryTime* checkTime, const char* dataFile,
                                const char* cmsFile, const char* crlPattern, int skipCrlIntegrity,
                                const char* trustedPattern, const char* baseFile, const char* logPath,
                                CrlChainNode** resultChain) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (resultChain != nullptr) *resultChain = nullptr;
  LargeBuffer cms;
  const int result = read_signature(cmsFile, cms);
  if (result != CMS_OK) return result;
  return CheckBufferCmsFileSignatureByPath(signer, checkTime, dataFile, cms.data(), static_cast<uint32_t>(cms.size()),
                                           crlPattern, skipCrlIntegrity, trustedPattern, baseFile, logPath,
                                           resultChain);
}

}  // extern "C"

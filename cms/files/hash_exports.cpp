// GOST R 34.11-94 hashes of files and buffers through the bound core.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "cms/cms_api.h"
#include "cms/binding/core_binding.h"
#include "cms/session/crypto_context.h"
#include "cms/binding/export_guard.h"
#include "cms/files/file_hash.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace {

constexpr int kDigestLength = 32;

// The output checks both exports share: CMS_OK when the digest is to be
// computed, else the answer.
bool digest_wanted(uint8_t* out, int* length, int* answer) {
  if (out == nullptr) {
    *length = kDigestLength;
    *answer = CMS_OK;
    return false;
  }
  if (*length < kDigestLength) {
    *length = kDigestLength;
    *answer = CMS_ERR_BUFFER;
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int GetHashByFile(const char* path, uint8_t* out, int* length) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (path == nullptr || length == nullptr) return CMS_ERR_PARAM;
  int answer = CMS_OK;
  if (!digest_wanted(out, length, &answer)) return answer;
  std::wstring wide;
  if (!platform::ansi_to_wide(path, wide, platform::max_path_chars)) return CMS_ERR_PARAM;
  return cms::hash_file(wide, out, length);
}

int GetHashByBuffer(const uint8_t* data, int dataLength, uint8_t* out, int* length) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (data == nullptr || length == nullptr || dataLength < 0) return CMS_ERR_PARAM;
  int answer = CMS_OK;
  if (!digest_wanted(out, length, &answer)) return answer;
  return cms::hash_buffer(data, dataLength, out, length);
}

}  // extern "C"

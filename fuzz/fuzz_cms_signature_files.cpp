// The CMS library's buffer functions over signatures on any bytes: content
// and counts, every signer's signing time, and every signer removed; what a
// removal gives is read again. PEM input is decoded in place, so each call
// gets its own copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cms/cms_api.h"
#include "cms/binding/library_state.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

struct SixInts {
  int32_t fields[6];
};

void read_everything(const std::vector<uint8_t>& cms, int depth) {
  std::vector<uint8_t> copy = cms;
  uint32_t length = 0, digests = 0, signers = 0, certificates = 0, crls = 0;
  int version = 0;
  const uint32_t n = static_cast<uint32_t>(cms.size());
  if (GetBufferCmsDataAndInformation(copy.data(), n, nullptr, &length, &version, &digests, &signers, &certificates,
                                     &crls) != 0)
    return;
  copy = cms;
  std::vector<uint8_t> content(length);
  uint32_t size = length;
  require(GetBufferCmsDataAndInformation(copy.data(), n, content.data(), &size, nullptr, nullptr, nullptr, nullptr,
                                         nullptr) == 0);
  require(size == length);
  for (uint32_t signer = 1; signer <= signers + 1 && signer <= 8; ++signer) {
    copy = cms;
    SixInts time{};
    GetBufferCmsSignatureTime(signer, copy.data(), n, reinterpret_cast<LibraryTime*>(&time));
    copy = cms;
    uint32_t out_size = 0;
    if (DeleteBufferCmsSignerInfo(signer, copy.data(), n, nullptr, &out_size) != 0) continue;
    std::vector<uint8_t> out(out_size);
    copy = cms;
    require(DeleteBufferCmsSignerInfo(signer, copy.data(), n, out.data(), &out_size) == 0);
    out.resize(out_size);
    if (depth == 0 && signers >= 2) read_everything(out, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  require(cms::library_startup());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  read_everything(std::vector<uint8_t>(data, data + size), 0);
  return 0;
}

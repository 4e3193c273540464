// The complete signature check over any signature bytes, with a fixed
// store: the chain set's root as the only trusted certificate and its CRLs.
// Each input is checked for its first three signers with the content it
// carries, and for the first with a given hash; every result chain is
// walked and freed. The crypto core is this program's own (linked in and
// bound through its own symbols) with its generator seeded once, so that
// no check waits for a state file.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cms/chains/chain_loading.h"
#include "cms/cms_api.h"
#include "cms/checking/complete_check.h"
#include "cms/binding/core_binding.h"
#include "cms/binding/library_state.h"
#include "core/api/library_state.h"
#include "core/generator/generator.h"

namespace {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "failed: %s\n", what);
  std::abort();
}
#define REQUIRE(condition) require((condition), #condition)

cms::CheckStores& stores() {
  static cms::CheckStores s;
  return s;
}

void walk(CrlChainNode* chain) {
  for (CrlChainNode* node = chain; node != nullptr; node = GetNextNode(node)) {
    REQUIRE(GetNodeCertificate(node) != nullptr);
    (void)GetNodeStatus(node);
  }
  REQUIRE(FreeCertificateChain(chain) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  REQUIRE(cms::library_startup());
  REQUIRE(core::library_startup());  // what the core's own load runs
  REQUIRE(cms::bind_core(dlopen(nullptr, RTLD_NOW), 0) == 0);
  std::vector<std::uint8_t> seed(GENERATOR_STATE_SIZE);
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i * 37 + 11);
  REQUIRE(generator_seed(seed.data(), static_cast<int>(seed.size())) == 0);
  const std::string folder = CMS_CHAIN_DIR;
  REQUIRE(cms::load_chain(false, (folder + "/root.der").c_str(), &stores().trusted, 0) == 0);
  REQUIRE(cms::load_chain(true, (folder + "/crl_*.der").c_str(), &stores().crls, 0) == 0);
  REQUIRE(stores().trusted != nullptr && stores().crls != nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> cms(data, data + size);
  const std::uint32_t n = static_cast<std::uint32_t>(size);
  for (std::uint32_t signer = 1; signer <= 3; ++signer) {
    CrlChainNode* chain = reinterpret_cast<CrlChainNode*>(1);
    cms::complete_check(signer, nullptr, nullptr, 0, cms.data(), n, stores(), &chain);
    walk(chain);
  }
  const std::uint8_t hash[32] = {1, 2, 3};
  CrlChainNode* chain = nullptr;
  cms::complete_check(1, nullptr, hash, sizeof hash, cms.data(), n, stores(), &chain);
  walk(chain);
  return 0;
}

// The complete check of one signer of a CMS signature behind every ByPath
// export: the signer read, its signature checked with its certificate
// (carried by the signature, else trusted), the freshest CRLs checked, then
// the certificate's chain and revocation.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"
#include "cms/chains/chain_list.h"

namespace cms {

struct CheckStores {
  CrlChainNode* crls = nullptr;
  bool skip_crl_integrity = false;
  CrlChainNode* trusted = nullptr;
  const std::uint8_t* base = nullptr;
  std::uint32_t base_length = 0;
  const char* log_path = nullptr;
};

// `hash` (32 bytes) is the data's, or null: the content the signature
// carries is hashed (316 when it carries none). `cms` is PEM or DER.
// *result_chain (when given) is set to null first, then receives the
// chain with each certificate's status.
int complete_check(std::uint32_t signer, const LibraryTime* check_time, const std::uint8_t* hash,
                   std::uint32_t hash_length, const std::uint8_t* cms, std::uint32_t cms_length,
                   const CheckStores& stores, CrlChainNode** result_chain);

}  // namespace cms

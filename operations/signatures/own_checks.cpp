/*
 * Gives each signature block a verdict in three passes: the blocks are read, the digests are made
 * for the readable ones, then check_block finds each signer's key and verifies. Digests belong to
 * blocks by order alone, so the first and last loops must pick the same blocks. A block that could
 * not be read keeps its own code as its verdict.
 */
#include "operations/signatures/own_checks.h"

#include "operations/files/file_hash.h"
#include "operations/signatures/own_blocks.h"

namespace operations {
namespace {

int check_block(const binding::CoreTable& core, cr_handle context, cr_handle base, const OwnBlock& block,
                const PrefixDigest& digest) {
  cr_handle key = 0;
  // The signer is looked up before the digest's result counts, so an unknown one gives 19 even
  // when the file could not be hashed.
  if (base == 0 || core.cr_pkbase_find(base, block.raw_id.c_str(), nullptr, nullptr, &key) != 0)
    return result_key_unknown;
  int result = digest.result;
  if (result == 0)
    result = core.cr_check_hash(context, key, digest.digest.data(), digest_size, block.signature.data(),
                                static_cast<int>(block.signature.size()));
  // Reached after a failed digest as well, so the key found in the base is closed either way.
  core.cr_pkey_close(key);
  return result;
}

}  // namespace

std::vector<OwnVerdict> check_own_blocks(const binding::CoreTable& core, cr_handle context, cr_handle base,
                                         const std::string& file, const std::string& signature_file, int limit,
                                         bool detached) {
  const std::vector<OwnBlock> blocks = read_own_blocks(core, context, signature_file, limit);
  std::vector<std::int64_t> tails;
  for (const OwnBlock& block : blocks)
    if (block.result == 0) tails.push_back(detached ? 0 : block.tail);
  std::vector<PrefixDigest> digests;
  if (base != 0 && !tails.empty()) digests = hash_file_prefixes(core, context, file, tails);
  std::vector<OwnVerdict> verdicts;
  std::size_t next_digest = 0;
  for (const OwnBlock& block : blocks) {
    OwnVerdict verdict{block.result, block.raw_id};
    if (block.result == 0) {
      const PrefixDigest none{};
      // Without a base `digests` is empty and must not be indexed; `none` only fills the argument,
      // as check_block returns before using it.
      verdict.result = check_block(core, context, base, block, base != 0 ? digests[next_digest] : none);
      ++next_digest;
    }
    verdicts.push_back(std::move(verdict));
  }
  return verdicts;
}

}  // namespace operations

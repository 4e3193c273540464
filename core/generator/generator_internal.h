// Pieces the generator's source files share.
#pragma once

#include <cstddef>
#include <cstdint>

struct gost_cipher_ctx;

namespace generator_internal {

// The check value under the fixed check key with the context's S-box; the
// caller holds the generator lock. Loads slot 0.
std::uint32_t check_value_locked(gost_cipher_ctx* cipher, const void* data, std::size_t length);

}  // namespace generator_internal

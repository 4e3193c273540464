// The GOST R 34.11-94 digest of bytes in memory through the core's hash
// object.
#pragma once

#include "core/binding/core_table.h"

namespace operations {

inline constexpr int buffer_digest_size = 32;

// 0, or the first failing call's code (-1 when the core lacks a hash
// function).
int hash_buffer(const binding::CoreTable& core, const void* data, int length,
                unsigned char (&digest)[buffer_digest_size]);

}  // namespace operations

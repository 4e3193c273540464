// The master-key record a signature key is loaded under: 108 bytes from a
// file, kept in a buffer wiped when it goes.
#pragma once

#include <string>

#include "operations/keys/secret_text.h"

namespace operations {

constexpr int mk_record_size = 108;

// Reads the record into `record`: 0, 13 when the file does not open, 18
// when it is short.
int read_mk_record(const std::string& path, SecretText& record);

}  // namespace operations

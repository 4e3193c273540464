// The PC/SC reader list (zero-ended names, ended by an empty one) comes
// from the smart-card service: walking it must stay inside the buffer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/carrier/token_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> names(data, data + size);
  std::string reader;
  if (core::token_protocol::pick_reader(names.data(), names.size(), reader)) {
    if (reader.compare(0, 6, "AMICON") != 0) __builtin_trap();
  }
  return 0;
}

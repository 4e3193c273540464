// The data of the message tests, named as scripts/netcrypt_model.py names
// them: segments joined by '+', "text <seed> <count>" (words, as the
// compression model's words_text), "random <seed> <count> <first>
// <alphabet>" (its lcg_bytes) and "hex <bytes>".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace netcrypt_testing {

std::vector<std::uint8_t> message_input(const std::string& spec);

std::vector<std::uint8_t> random_bytes(std::uint32_t seed, std::size_t count);

}  // namespace netcrypt_testing

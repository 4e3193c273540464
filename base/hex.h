// Bytes as hexadecimal text and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class HexCase { lower, upper };

// Two digits a byte, no separators.
std::string hex_encode(const void* data, std::size_t length, HexCase letters = HexCase::lower);

// Reads pairs of digits of either case, passing over white space between
// them: false, with `out` cleared, for any other character or an odd count.
bool hex_decode(const std::string& text, std::vector<std::uint8_t>* out);

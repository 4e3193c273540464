// Hash texts and list lines. A list, an outfile and a ".hsh" file are bytes
// in code page 1251; the stream-hash line's prefix is 13 characters there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "tools/hashcheck/hash_engine.h"

namespace hashcheck {

enum class PrintForm { bytes, words };  // /p2 (default), /p1

struct HashValue {
  std::uint8_t bytes[GOST_HASH_SIZE];
};

// Byte form: 64 upper-case digits. Word form: sixteen little-endian 16-bit
// words from the last down, "%04X" each, one blank between them (79
// characters) or, on the console, a blank after each (80).
std::string hash_text(const Digest digest, PrintForm form, bool console);

// The hash in `text` when it is exactly the given form's file text (79 or
// 64 characters, hexadecimal digits of either case).
std::optional<HashValue> parse_hash_text(const std::string& text, PrintForm form);

// "Полный хэш = " in 1251.
extern const char stream_prefix[];
constexpr std::size_t stream_prefix_length = 13;
bool is_stream_line(const std::string& line);

// One list line of at most 519 characters (a longer one comes in pieces,
// as a 520-byte line buffer reads it), without its "\n" or "\r\n"; a last
// line without a line end keeps every character. False at the end.
bool read_list_line(std::FILE* file, std::string& line);

// A list line's name (before the first TAB) and whether it has a TAB.
struct ListLine {
  std::string name;       // 1251
  bool has_hash = false;  // a TAB was there
  std::string hash;       // the text after it
};
ListLine split_list_line(const std::string& line);

}  // namespace hashcheck

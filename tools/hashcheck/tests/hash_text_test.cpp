// Print forms and list lines.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "testing/test_folder.h"
#include "tools/hashcheck/hash_text.h"

namespace {

using hashcheck::PrintForm;

TEST(HashText, FormsAndTheirLengths) {
  hashcheck::Digest digest;
  // The values wrap at 256 and all differ, so a swapped or lost byte shows. Bytes 0 to 2 are 3, 20
  // and 37, hence "031425"; bytes 30 and 31 are 513 and 530 before the wrap, so 01 and 12, hence
  // the first word "1201".
  for (int i = 0; i < 32; ++i) digest[i] = static_cast<std::uint8_t>(i * 17 + 3);
  const std::string bytes = hashcheck::hash_text(digest, PrintForm::bytes, false);
  const std::string words = hashcheck::hash_text(digest, PrintForm::words, false);
  EXPECT_EQ(bytes.substr(0, 6), "031425");
  EXPECT_EQ(bytes.size(), 64u);
  // 16 words of 4 digits with 15 blanks between them make 79.
  EXPECT_EQ(words.size(), 79u);
  EXPECT_EQ(words.substr(0, 10), "1201 F0DF ");  // word 15: bytes 30, 31 little-endian
  // The flag adds a blank after the last word; the byte form has no blanks and ignores it.
  EXPECT_EQ(hashcheck::hash_text(digest, PrintForm::words, true), words + " ");
  EXPECT_EQ(hashcheck::hash_text(digest, PrintForm::bytes, true), bytes);
  for (PrintForm form : {PrintForm::bytes, PrintForm::words}) {
    const std::string text = hashcheck::hash_text(digest, form, false);
    const auto parsed = hashcheck::parse_hash_text(text, form);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(std::memcmp(parsed->bytes, digest, 32), 0);
  }
  // The parser is strict: it takes neither the other form nor a text one character short or long.
  EXPECT_FALSE(hashcheck::parse_hash_text(words, PrintForm::bytes));
  EXPECT_FALSE(hashcheck::parse_hash_text(bytes, PrintForm::words));
  EXPECT_FALSE(hashcheck::parse_hash_text(bytes.substr(1), PrintForm::bytes));
  EXPECT_FALSE(hashcheck::parse_hash_text(bytes + " ", PrintForm::bytes));
  std::string bad = bytes;
  // The length stays 64, so only the digit check can refuse this text.
  bad[10] = 'G';
  EXPECT_FALSE(hashcheck::parse_hash_text(bad, PrintForm::bytes));
  std::string lower = bytes;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(hashcheck::parse_hash_text(lower, PrintForm::bytes));
}

// Only a real "\n" or "\r\n" is taken off; a last line without one keeps
// its last character; a line longer than 519 characters comes in pieces.
TEST(HashText, ListLinesKeepTheirLastCharacter) {
  testing_support::TestFolder folder("hashcheck-lines");
  const std::string long_line(600, 'n');
  {
    // Binary mode keeps each "\r" and "\n" as written, on Windows too.
    std::FILE* f = std::fopen((folder / "l.lst").string().c_str(), "wb");
    const std::string text = "a.txt\tHASH\r\nb.txt\n\nc\rd\r\n" + long_line + "\nlast";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  std::FILE* f = std::fopen((folder / "l.lst").string().c_str(), "rb");
  std::vector<std::string> lines;
  // An empty line still returns true, so the loop runs on to the end of the file.
  for (std::string line; hashcheck::read_list_line(f, line);) lines.push_back(line);
  std::fclose(f);
  // The lone "\r" inside "c\rd" stays, and the 600 characters come as 519 and 81.
  const std::vector<std::string> expected = {"a.txt\tHASH", "b.txt", "", "c\rd", long_line.substr(0, 519),
                                             long_line.substr(519), "last"};
  EXPECT_EQ(lines, expected);
  // Only the first tab splits; the second belongs to the hash text.
  const hashcheck::ListLine parsed = hashcheck::split_list_line("dir\\a.txt\tX\tY");
  EXPECT_EQ(parsed.name, "dir\\a.txt");
  EXPECT_TRUE(parsed.has_hash);
  EXPECT_EQ(parsed.hash, "X\tY");
  EXPECT_FALSE(hashcheck::split_list_line("name").has_hash);
}

TEST(HashText, StreamLine) {
  const std::string prefix = hashcheck::stream_prefix;
  EXPECT_EQ(prefix.size(), hashcheck::stream_prefix_length);
  EXPECT_TRUE(hashcheck::is_stream_line(prefix + std::string(64, 'A')));
  // The first 12 bytes alone are too short to hold the whole prefix.
  EXPECT_FALSE(hashcheck::is_stream_line(prefix.substr(0, 12)));
  EXPECT_FALSE(hashcheck::is_stream_line("Полный хэш = "));  // UTF-8 is not the list's encoding
}

}  // namespace

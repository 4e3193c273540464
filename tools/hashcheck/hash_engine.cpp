/*
 * Computes hashes with one running state and a choice of three expanded S-box tables. init picks
 * the table and starts the state, update or hash_file may then follow any number of times, and
 * final gives the digest. hash_file neither starts nor ends a hash, which lets several files form
 * one stream. The percentage counts the bytes of all files read since set_progress_total.
 */
#include "tools/hashcheck/hash_engine.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/gost/cipher/gost_cipher.h"
#include "core/gost/cipher/gost_cipher_builtin.h"
#include "platform/file.h"

namespace hashcheck {
namespace {

// The packed form of the cipher's records: nibble k of word j is entry j
// of substitution k.
gost28147_sbox cipher_builtin_sbox() {
  gost28147_sbox sbox{};
  gost_cipher_record_header header{};
  std::uint8_t packed[GOST_CIPHER_SBOX_SIZE];
  if (!gost_cipher_record_value(gost_cipher_builtin_sbox_record, sizeof gost_cipher_builtin_sbox_record,
                                GOST_CIPHER_SBOX_SIZE, &header, packed))
    return sbox;
  for (int j = 0; j < 16; ++j) {
    const std::uint32_t w = static_cast<std::uint32_t>(packed[4 * j]) | static_cast<std::uint32_t>(packed[4 * j + 1]) << 8 |
                            static_cast<std::uint32_t>(packed[4 * j + 2]) << 16 |
                            static_cast<std::uint32_t>(packed[4 * j + 3]) << 24;
    // The low nibble belongs to substitution 0: the bytes 21 43 65 87 (hex) make w = 0x87654321,
    // so s[0][j] is 1 and s[7][j] is 8.
    for (int k = 0; k < 8; ++k) sbox.s[k][j] = static_cast<std::uint8_t>(w >> (4 * k) & 15);
  }
  return sbox;
}

}  // namespace

gost28147_sbox sbox_of_set(int set) {
  switch (set) {
    case 0: return gost_hash_sbox_test;
    case 1: return cipher_builtin_sbox();
    default: return gost_hash_sbox_cryptopro;
  }
}

HashEngine::HashEngine() {
  for (int set = 0; set < set_count; ++set) gost28147_expand(sbox_of_set(set), tables_[set]);
}

void HashEngine::set_progress_total(std::uint64_t total) {
  total_ = total;
  read_ = 0;
  shown_ = 0;
}

void HashEngine::init(int set) {
  // A set outside 0 to 2 falls back to set 2, so update and final index tables_ within its bounds.
  set_ = set >= 0 && set < set_count ? set : default_set;
  gost_hash_init(&state_);
}

void HashEngine::update(const void* data, std::size_t length) {
  const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
  while (length != 0) {
    // The core takes a signed 32-bit length, so a longer buffer goes in as pieces of at most 128
    // KiB.
    const std::size_t part = length < file_chunk ? length : file_chunk;
    gost_hash_update_with(tables_[set_], bytes, static_cast<std::int32_t>(part), &state_);
    bytes += part;
    length -= part;
  }
}

void HashEngine::final(Digest out) { gost_hash_final_no_empty_block_with(tables_[set_], out, &state_); }

bool HashEngine::hash_file(const std::wstring& path) {
  std::FILE* file = platform::open_file(path, "rb");
  if (file == nullptr) return false;
  std::vector<std::uint8_t> chunk(file_chunk);
  bool failed = false;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
    if (got != 0) {
      update(chunk.data(), got);
      read_ += got;
      draw_progress();
    }
    if (got < chunk.size()) {
      // A short read is the end or an error, and ferror tells them apart. A file of exactly 131072
      // bytes needs a second read, which returns 0.
      failed = std::ferror(file) != 0;
      break;
    }
  }
  std::fclose(file);
  erase_progress();
  return !failed;
}

bool HashEngine::hash_file_with_set(const std::wstring& path, Digest out, int set) {
  init(set);
  if (!hash_file(path)) return false;
  final(out);
  return true;
}

void HashEngine::draw_progress() {
  if (total_ == 0 || !progress_) return;
  std::uint64_t read = read_, total = total_;
  // Halving both keeps their ratio: 3 GiB of 6 GiB becomes 0x60000000 of 0xC0000000, still 50.00%.
  while ((read >> 32) != 0 || (total >> 32) != 0) {
    read >>= 1;
    total >>= 1;
  }
  // The halving can bring a small total to 0 when far more was read than announced.
  if (total == 0) return;
  char text[64];
  std::snprintf(text, sizeof text, "%0.2f%%", static_cast<double>(read) * 100.0 / static_cast<double>(total));
  // The backspaces go over the previous percentage, whose length is in shown_.
  progress_(std::string(shown_, '\b') + text);
  shown_ = std::strlen(text);
}

void HashEngine::erase_progress() {
  if (shown_ == 0 || !progress_) return;
  std::string erase;
  for (std::size_t i = 0; i < shown_; ++i) erase += "\b \b";
  progress_(erase);
  shown_ = 0;
}

int HashEngine::self_test() {
  for (const gost_hash_known_answer& answer : gost_hash_known_answers) {
    Digest digest;
    // This restarts the shared state, so the self-test must not run in the middle of another hash.
    init(default_set);
    update(answer.message, static_cast<std::size_t>(answer.length));
    final(digest);
    if (std::memcmp(digest, answer.digest, GOST_HASH_SIZE) != 0) return 1;
  }
  return 0;
}

}  // namespace hashcheck

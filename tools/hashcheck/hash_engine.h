// The checker's GOST R 34.11-94 engine: three S-box sets, one state for a
// whole hash (a file's or a stream's), files read in 128 KiB chunks with a
// percentage drawn on a console, and the start-up self-test.
//
// The step function and the update are the core's; only the final differs:
// an empty partial block adds no block, for an empty message too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/gost/hash/gost_hash.h"

namespace hashcheck {

constexpr int set_count = 3;
constexpr int default_set = 2;
constexpr std::size_t file_chunk = 131072;

using Digest = std::uint8_t[GOST_HASH_SIZE];

// Set 0: the standard's test set; 1: id-tc26-gost-28147-param-Z, the set
// the cipher's built-in record carries; 2: the CryptoPro set.
gost28147_sbox sbox_of_set(int set);

class HashEngine {
 public:
  HashEngine();

  // Where the percentage goes; without one, or with a total of 0, nothing
  // is drawn.
  void set_progress_writer(std::function<void(const std::string&)> writer) { progress_ = std::move(writer); }
  void set_progress_total(std::uint64_t total);

  void init(int set);
  void update(const void* data, std::size_t length);
  void final(Digest out);

  // Absorbs a whole file; false when it cannot be opened or a read fails
  // (what was read stays absorbed; the caller does not use the hash then).
  bool hash_file(const std::wstring& path);
  // init, the file, final; false (no final) when the file fails.
  bool hash_file_with_set(const std::wstring& path, Digest out, int set);

  // 0 when set 2 gives both known answers, else 1.
  int self_test();

  // The expanded tables, one per set (a test alters set 2's).
  gost_hash_table& table(int set) { return tables_[set]; }

 private:
  void draw_progress();
  void erase_progress();

  gost_hash_table tables_[set_count];
  int set_ = default_set;
  gost_hash_state state_{};
  std::function<void(const std::string&)> progress_;
  std::uint64_t read_ = 0;
  std::uint64_t total_ = 0;
  std::size_t shown_ = 0;
};

}  // namespace hashcheck

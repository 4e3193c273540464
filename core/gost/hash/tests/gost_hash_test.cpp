#include "core/gost/hash/gost_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testing/test_vectors.h"

// The portable build of the hash runs these tests under its own suite name.
#ifdef GOST_HASH_PORTABLE
#define GOST_HASH_SUITE GostHashPortable
#else
#define GOST_HASH_SUITE GostHash
#endif

namespace {

using digest_bytes = std::vector<std::uint8_t>;

const gost_hash_table& table_named(const std::string& name) {
  if (name == "test") return gost_hash_table_test;
  EXPECT_EQ(name, "cryptopro");
  return gost_hash_table_cryptopro;
}

// Hashes `data` in calls of the sizes in `chunks`, cycling through them.
digest_bytes hash_in_chunks(const gost_hash_table& table, const std::vector<std::uint8_t>& data,
                            const std::vector<std::size_t>& chunks) {
  gost_hash_state state;
  gost_hash_init(&state);
  std::size_t done = 0;
  for (std::size_t i = 0; done < data.size(); ++i) {
    std::size_t n = chunks[i % chunks.size()];
    if (n > data.size() - done) n = data.size() - done;
    gost_hash_update_with(table, data.data() + done, static_cast<std::int32_t>(n), &state);
    done += n;
  }
  digest_bytes digest(GOST_HASH_SIZE);
  gost_hash_final_with(table, digest.data(), &state);
  return digest;
}

digest_bytes hash_once(const gost_hash_table& table, const std::vector<std::uint8_t>& data) {
  return hash_in_chunks(table, data, {data.size() == 0 ? 1 : data.size()});
}

std::vector<std::uint8_t> pseudo_random(std::size_t length, std::uint32_t seed) {
  std::vector<std::uint8_t> out(length);
  for (auto& byte : out) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 23);
  }
  return out;
}

TEST(GOST_HASH_SUITE, Vectors) {
  for (const test_vector& v : read_test_vectors("gost3411.txt")) {
    SCOPED_TRACE("gost3411.txt line " + std::to_string(v.line));
    std::vector<std::uint8_t> unit;
    if (v.has("MsgHex")) {
      unit = v.bytes("MsgHex");
    } else {
      const std::string& text = v.get("Msg");
      unit.assign(text.begin(), text.end());
    }
    const std::size_t repeat = v.has("Repeat") ? std::stoul(v.get("Repeat")) : 1;
    std::vector<std::uint8_t> message;
    for (std::size_t i = 0; i < repeat; ++i) message.insert(message.end(), unit.begin(), unit.end());

    const digest_bytes digest = hash_once(table_named(v.section), message);
    EXPECT_EQ(to_hex(digest.data(), digest.size()), v.get("Digest"));
  }
}

TEST(GOST_HASH_SUITE, DefaultFunctionsUseCryptoProSet) {
  gost_hash_state state;
  gost_hash_init(&state);
  gost_hash_update("abc", 3, &state);
  EXPECT_EQ(state.table, &gost_hash_table_cryptopro);
  std::uint8_t digest[GOST_HASH_SIZE];
  gost_hash_final(digest, &state);
  EXPECT_EQ(to_hex(digest, sizeof digest),
            "b285056dbf18d7392d7677369524dd14747459ed8143997e163b2986f92fd42c");
}

// Whatever the calls, an empty message hashes to the stored value, and that
// value is what the algorithm computes with the same set at another address.
TEST(GOST_HASH_SUITE, EmptyMessage) {
  const std::string expected = "3f25bc1fbbce27ca10fb1958f319473ae7e17482c3b53ecf47a7e2de8aabe4c8";
  gost_hash_state state;
  gost_hash_init(&state);
  gost_hash_update("x", 0, &state);
  gost_hash_update(nullptr, 0, &state);
  std::uint8_t digest[GOST_HASH_SIZE];
  gost_hash_final(digest, &state);
  EXPECT_EQ(to_hex(digest, sizeof digest), expected);

  const gost_hash_table copy = gost_hash_table_cryptopro;
  const digest_bytes computed = hash_once(copy, {});
  EXPECT_EQ(to_hex(computed.data(), computed.size()), expected);
}

// Any way of cutting the input into calls gives the digest of one call:
// byte by byte, 31 + 1, 33, across block edges, with empty calls between.
TEST(GOST_HASH_SUITE, AnySplitMatchesOneCall) {
  const std::vector<std::vector<std::size_t>> splits = {
      {1}, {31, 1}, {33}, {32}, {5, 27, 0, 64}, {63, 2}, {0, 100, 1}, {7, 0, 13, 29}, {1000}};
  for (std::size_t length : {1u, 31u, 32u, 33u, 63u, 64u, 65u, 97u, 200u, 1000u, 4099u}) {
    const std::vector<std::uint8_t> data = pseudo_random(length, static_cast<std::uint32_t>(length));
    for (const gost_hash_table* table : {&gost_hash_table_cryptopro, &gost_hash_table_test}) {
      const digest_bytes whole = hash_once(*table, data);
      for (const auto& split : splits) {
        EXPECT_EQ(hash_in_chunks(*table, data, split), whole)
            << "length " << length << ", first chunk " << split[0];
      }
    }
  }
}

// Full blocks are hashed straight from the caller's buffer, at any alignment.
TEST(GOST_HASH_SUITE, UnalignedInput) {
  const std::vector<std::uint8_t> data = pseudo_random(300, 7);
  const digest_bytes expected = hash_once(gost_hash_table_cryptopro, data);
  std::vector<std::uint8_t> shifted(data.size() + 8);
  for (std::size_t offset = 1; offset < 8; ++offset) {
    std::memcpy(shifted.data() + offset, data.data(), data.size());
    gost_hash_state state;
    gost_hash_init(&state);
    gost_hash_update(shifted.data() + offset, static_cast<std::int32_t>(data.size()), &state);
    digest_bytes digest(GOST_HASH_SIZE);
    gost_hash_final(digest.data(), &state);
    EXPECT_EQ(digest, expected) << "offset " << offset;
  }
}

TEST(GOST_HASH_SUITE, SelfTest) {
  EXPECT_EQ(gost_hash_self_test(), 0);
  EXPECT_EQ(gost_hash_self_test_with(gost_hash_table_cryptopro), 0);
  EXPECT_EQ(gost_hash_self_test_with(gost_hash_table_test), 3001);

  // A damaged entry fails the first known answer that uses it; some entries
  // serve only the second message.
  struct damage {
    int row, entry, result;
  };
  for (const damage& d : {damage{0, 0x00, 3001}, damage{1, 0x02, 3001}, damage{2, 0x00, 3001},
                          damage{3, 0xFF, 3001}, damage{0, 0x5A, 3002}, damage{3, 0x01, 3002}}) {
    gost_hash_table damaged = gost_hash_table_cryptopro;
    damaged.t[d.row][d.entry] ^= 1u << ((8 * d.row + 11) % 32);  // a bit this row sets
    EXPECT_EQ(gost_hash_self_test_with(damaged), d.result) << "row " << d.row << " entry " << d.entry;
  }
}

}  // namespace

// What the signature tests share: a context with a seeded generator, a
// folder of the test's own, signers (a private key of the context and its
// public key) made from known bytes, and base files of their records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cr_api.h"
#include "testing/test_folder.h"
#include "testing/test_folder.h"

namespace signature_testing {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Signer {
  std::string id;
  int set = 2;
  Bytes private_key;  // 32 bytes little-endian
  Bytes record;       // the 256-byte public-key record
  cr_handle key = 0;     // private key of the fixture's context
  cr_handle pubkey = 0;  // its public key
};

// A private key derived from `seed`, below q of every curve.
Bytes private_key_for(int seed);

// A key base of 288-byte entries (record, zero-padded identifier field).
Bytes base_image(const std::vector<const Signer*>& signers);

Bytes read_file(const fs::path& path);
void write_file(const fs::path& path, const Bytes& bytes);
Bytes sample_data(std::size_t length, std::uint32_t seed);
// The GOST R 34.11-94 digest through the hash exports.
Bytes digest_of(const std::uint8_t* data, std::size_t length);

class SignatureTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A signer of the context for a private key and its public key.
  Signer make_signer(const std::string& id, int seed, int set = 2);
  // A read-only base file holding the signers, opened for the context.
  cr_handle open_base(const std::vector<const Signer*>& signers, const std::string& name = "keys.db");
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  std::wstring wpath(const std::string& name) const { return (folder_ / name).wstring(); }

  testing_support::TestFolder folder_{"signature"};
  cr_handle context_ = 0;

 private:
  std::vector<cr_handle> pubkeys_;  // closed at the end: no context owns them
};

}  // namespace signature_testing

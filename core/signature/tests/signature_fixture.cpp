/*
 * Builds what the signature tests stand on, in an order that matters: the library, the generator
 * and then the context, in which signers are registered and bases opened. Keys, file contents and
 * generator state are computed from small numbers, so a failing test can be run again on the same
 * input. A signer's record is exported when it is made, and base files are put together from these
 * records.
 */
#include "core/signature/tests/signature_fixture.h"

#include <fstream>
#include <iterator>

#include "core/api/context.h"
#include "core/api/handle_table.h"
#include "core/api/key_handles.h"
#include "core/api/library_state.h"
#include "core/generator/generator.h"
#include "core/generator/generator_testing.h"
#include "core/pubkey/key_objects.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"
#include "platform/lock.h"

namespace signature_testing {

// Byte i is seed * 29 + i * 7 + 1 modulo 256: seed 1 gives 30, 37, 44 and so on. The last byte is
// the most significant one, so setting it to 1 bounds the whole number.
Bytes private_key_for(int seed) {
  Bytes key(32);
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(seed * 29 + i * 7 + 1);
  key[31] = 0x01;  // far below q of every set
  return key;
}

Bytes base_image(const std::vector<const Signer*>& signers) {
  Bytes image;
  for (const Signer* signer : signers) {
    image.insert(image.end(), signer->record.begin(), signer->record.end());
    // The zeros pad the identifier to the full field. An identifier must not be longer than 32
    // bytes, as the copy does not check it.
    Bytes field(32, 0);
    std::copy(signer->id.begin(), signer->id.end(), field.begin());
    image.insert(image.end(), field.begin(), field.end());
  }
  return image;
}

// A file that cannot be opened reads as empty.
Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes sample_data(std::size_t length, std::uint32_t seed) {
  Bytes data(length);
  std::uint32_t x = seed;
  for (auto& b : data) {
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return data;
}

Bytes digest_of(const std::uint8_t* data, std::size_t length) {
  Bytes digest(32);
  cr_handle hash = 0;
  int size = 32;
  EXPECT_EQ(cr_hash_open(&hash), CR_OK);
  // The length goes through an int, so it must stay below 2 GiB.
  EXPECT_EQ(cr_hash_calc(hash, data, static_cast<int>(length)), CR_OK);
  EXPECT_EQ(cr_hash_return(hash, digest.data(), &size), CR_OK);
  cr_hash_close(hash);
  return digest;
}

void SignatureTest::SetUp() {
  ASSERT_TRUE(core::library_startup());
  ASSERT_EQ(generator_init(), CR_OK);
  std::uint8_t state[GENERATOR_STATE_SIZE];
  for (std::size_t i = 0; i < sizeof state; ++i) state[i] = static_cast<std::uint8_t>(i * 53 + 7);
  // Set after generator_init, so that signing draws from this known state.
  generator_testing::set_state(state, true);
  int flags = 0;
  ASSERT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context_), CR_OK);
}

void SignatureTest::TearDown() {
  // TearDown runs even when SetUp failed or skipped the test, and then there may be no context to
  // close.
  if (context_ != 0) cr_uninit(context_);
  for (cr_handle pubkey : pubkeys_) cr_pkey_close(pubkey);
}

Signer SignatureTest::make_signer(const std::string& id, int seed, int set) {
  Signer signer;
  signer.id = id;
  signer.set = set;
  signer.private_key = private_key_for(seed);
  cr_context* context = nullptr;
  {
    // The handle table may only be searched under its lock. The context is needed as a pointer
    // because the key is registered through an internal function that takes the private key's
    // bytes.
    platform::LockGuard guard(core::table_lock());
    context = static_cast<cr_context*>(core::handle_table().find(context_));
  }
  EXPECT_EQ(core::elgkey_register(context, signer.private_key.data(), id.c_str(), set, &signer.key), CR_OK);
  EXPECT_EQ(core::pubkey_from_private(signer.private_key.data(), set, id.c_str(), &signer.pubkey), CR_OK);
  pubkeys_.push_back(signer.pubkey);
  signer.record.resize(PUBLIC_KEY_RECORD_SIZE);
  char name[33];
  int name_size = sizeof name;
  int record_size = PUBLIC_KEY_RECORD_SIZE;
  EXPECT_EQ(cr_pkey_getinfo(signer.pubkey, name, &name_size, signer.record.data(), &record_size), CR_OK);
  return signer;
}

// Writes the file anew on each call, so two bases open in one test need different names.
cr_handle SignatureTest::open_base(const std::vector<const Signer*>& signers, const std::string& name) {
  write_file(folder_ / name, base_image(signers));
  cr_handle base = 0;
  EXPECT_EQ(cr_pkbase_load(context_, path(name).c_str(), 0, 0, &base), CR_OK);
  return base;
}

}  // namespace signature_testing

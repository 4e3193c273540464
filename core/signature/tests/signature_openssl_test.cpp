// Signature blocks against OpenSSL's GOST engine, on every parameter set:
// the engine verifies the signature of a block cr_sign_file appended, over
// its own md_gost94 digest of the file's contents, and a signature the
// engine made over a file's digest, put into a block, passes cr_check_file.
//
// The engine's raw signature is the byte reversal of ours (s then r, each
// big-endian, against r then s, each little-endian).
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/engine.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/api/context.h"
#include "core/api/handle_table.h"
#include "core/api/key_handles.h"
#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/pubkey/key_objects.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"
#include "core/signature/tests/signature_fixture.h"
#include "platform/lock.h"
#include "testing/openssl_gost_engine.h"

namespace {

using signature_testing::Bytes;
using signature_testing::read_file;
using signature_testing::write_file;

// Turns a signature of either side into the other's form, since reversing all 64 bytes swaps the
// halves and the byte order at once.
Bytes reversed(Bytes bytes) {
  std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

// Pads with zeros up to 32 bytes; a number that needs more fails the expectation.
Bytes le32(const BIGNUM* n) {
  Bytes out(32);
  EXPECT_EQ(BN_bn2lebinpad(n, out.data(), 32), 32);
  return out;
}

class OpenSslSignatureBlocks : public signature_testing::SignatureTest {
 protected:
  // The engine is looked for first, so a skipped test creates no context; TearDown allows for
  // that.
  void SetUp() override {
    engine_ = openssl_gost_engine();
    if (engine_ == nullptr) GTEST_SKIP() << "OpenSSL's GOST engine did not load";
    SignatureTest::SetUp();
  }

  // The parameter set has to be chosen between the start of key generation and the generation
  // itself. The caller frees the key with EVP_PKEY_free; a failure gives null.
  EVP_PKEY* generate(const char* paramset) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(NID_id_GostR3410_2001, engine_);
    EVP_PKEY* key = nullptr;
    const bool ok = ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 &&
                    EVP_PKEY_CTX_ctrl_str(ctx, "paramset", paramset) > 0 && EVP_PKEY_keygen(ctx, &key) == 1;
    EVP_PKEY_CTX_free(ctx);
    EXPECT_TRUE(ok) << paramset;
    return ok ? key : nullptr;
  }

  // Borrowed from the key: it must not be freed and is valid only as long as the key.
  static const EC_KEY* ec_key(EVP_PKEY* key) { return static_cast<const EC_KEY*>(EVP_PKEY_get0(key)); }

  // The engine's private scalar as a private key of our context.
  cr_handle private_key_of(EVP_PKEY* key, int set, const char* id) {
    const Bytes d = le32(EC_KEY_get0_private_key(ec_key(key)));
    cr_context* context = nullptr;
    {
      platform::LockGuard guard(core::table_lock());
      context = static_cast<cr_context*>(core::handle_table().find(context_));
    }
    cr_handle handle = 0;
    EXPECT_EQ(core::elgkey_register(context, d.data(), id, set, &handle), CR_OK);
    return handle;
  }

  // The engine's public point as a stamped public-key record.
  static Bytes record_of(EVP_PKEY* key, int set) {
    const EC_KEY* ec = ec_key(key);
    BIGNUM* x = BN_new();
    BIGNUM* y = BN_new();
    EXPECT_EQ(EC_POINT_get_affine_coordinates(EC_KEY_get0_group(ec), EC_KEY_get0_public_key(ec), x, y, nullptr), 1);
    Bytes record(PUBLIC_KEY_RECORD_SIZE);
    // The temporary vectors live until the end of this statement, long enough for the call to read
    // them.
    core::pubkey_record_make(record.data(), le32(x).data(), le32(y).data(), set);
    BN_free(x);
    BN_free(y);
    return record;
  }

  Bytes engine_digest(const Bytes& data) {
    const EVP_MD* md = ENGINE_get_digest(engine_, NID_id_GostR3411_94);
    // Sized for the largest digest OpenSSL has and cut to the real length after the call.
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    EXPECT_NE(md, nullptr);
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest.data(), &size, md, engine_), 1);
    digest.resize(size);
    return digest;
  }

  // Signs a ready digest, without hashing again. The result is in the engine's byte order and must
  // go through reversed() before it is put into a block.
  Bytes engine_sign(EVP_PKEY* key, const Bytes& digest) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, engine_);
    Bytes signature(64);
    std::size_t length = signature.size();
    const bool ok = ctx != nullptr && EVP_PKEY_sign_init(ctx) == 1 &&
                    EVP_PKEY_sign(ctx, signature.data(), &length, digest.data(), digest.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    EXPECT_TRUE(ok);
    EXPECT_EQ(length, 64u);
    return signature;
  }

  // 1 means a good signature. A bad one and an error give other values, and -1 also stands for a
  // context that could not be set up, so callers compare with 1 and nothing else.
  int engine_verify(EVP_PKEY* key, const Bytes& signature, const Bytes& digest) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, engine_);
    int result = -1;
    if (ctx != nullptr && EVP_PKEY_verify_init(ctx) == 1)
      result = EVP_PKEY_verify(ctx, signature.data(), signature.size(), digest.data(), digest.size());
    EVP_PKEY_CTX_free(ctx);
    return result;
  }

  ENGINE* engine_ = nullptr;
};

struct Paramset {
  const char* name;
  int set;
};
// The engine's name of each parameter set beside the number our functions take for it.
constexpr Paramset paramsets[] = {{"A", 1}, {"B", 2}, {"C", 3}, {"XA", 4}, {"XB", 5}};

TEST_F(OpenSslSignatureBlocks, EngineVerifiesTheBlocksWeAppend) {
  for (const Paramset& ps : paramsets) {
    SCOPED_TRACE(ps.name);
    EVP_PKEY* key = generate(ps.name);
    ASSERT_NE(key, nullptr);
    const cr_handle signer = private_key_of(key, ps.set, "engine-checked");
    // Length and contents change with the set: 70001 bytes for set 1 up to 70005 for set 5.
    const Bytes data = signature_testing::sample_data(70000 + ps.set, ps.set);
    const std::string file = path("signed.bin");
    write_file(file, data);
    ASSERT_EQ(cr_sign_file(0, signer, file.c_str()), CR_OK);

    Bytes signature(64);
    char id[33];
    int signature_size = 64, id_size = 33, block_length = 0;
    ASSERT_EQ(cr_file_get_sign_struct(context_, file.c_str(), 0, signature.data(), &signature_size, id, &id_size,
                                      &block_length),
              CR_OK);
    EXPECT_STREQ(id, "engine-checked");
    EXPECT_EQ(read_file(file).size(), data.size() + static_cast<std::size_t>(block_length));
    const Bytes digest = engine_digest(data);
    EXPECT_EQ(engine_verify(key, reversed(signature), digest), 1);
    // The counterpart: with one bit of the data changed the engine must refuse, so the success
    // above depends on the contents.
    Bytes other = data;
    other[0] ^= 1;
    EXPECT_NE(engine_verify(key, reversed(signature), engine_digest(other)), 1);
    EVP_PKEY_free(key);
  }
}

TEST_F(OpenSslSignatureBlocks, BlocksOfEngineSignaturesCheckHere) {
  for (const Paramset& ps : paramsets) {
    SCOPED_TRACE(ps.name);
    EVP_PKEY* key = generate(ps.name);
    ASSERT_NE(key, nullptr);
    const Bytes data = signature_testing::sample_data(33333, 40 + ps.set);
    const std::string file = path("document.bin");
    write_file(file, data);
    // Reversed into our order, since cr_file_put_sign_struct stores the bytes as they are given
    // and the check reads them as r then s.
    const Bytes signature = reversed(engine_sign(key, engine_digest(data)));
    ASSERT_EQ(cr_file_put_sign_struct(context_, file.c_str(), signature.data(), 64, "from the engine", 15), CR_OK);

    // A base with another key first and the engine's under its identifier.
    const signature_testing::Signer decoy = make_signer("decoy", 20 + ps.set, ps.set);
    Bytes image = signature_testing::base_image({&decoy});
    const Bytes record = record_of(key, ps.set);
    image.insert(image.end(), record.begin(), record.end());
    const std::string id = "from the engine";
    Bytes field(32, 0);
    std::copy(id.begin(), id.end(), field.begin());
    image.insert(image.end(), field.begin(), field.end());
    write_file(path("engine.db"), image);
    cr_handle base = 0;
    ASSERT_EQ(cr_pkbase_load(context_, path("engine.db").c_str(), 0, 0, &base), CR_OK);

    char found[33];
    int found_size = 33;
    EXPECT_EQ(cr_check_file(context_, base, file.c_str(), 1, 0, found, &found_size), CR_OK);
    EXPECT_STREQ(found, "from the engine");
    // The same signature over other bytes fails here too.
    Bytes bytes = read_file(file);
    bytes[100] ^= 4;
    write_file(file, bytes);
    // The successful check left the identifier's length, 15, in this variable, so it has to hold
    // the buffer's size again before the next call.
    found_size = 33;
    EXPECT_EQ(cr_check_file(context_, base, file.c_str(), 1, 1, found, &found_size), CR_ERR_SIGNATURE);
    // The last call was asked to cut, so the block is gone although its signature failed.
    EXPECT_EQ(read_file(file).size(), data.size());
    // Closed in each round, because the next one writes engine.db again under the same name.
    cr_pkbase_close(base);
    EVP_PKEY_free(key);
  }
}

}  // namespace

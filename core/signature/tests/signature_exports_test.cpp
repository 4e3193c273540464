// Signing and checking buffers and digests through the exports, on every
// parameter set, and the arguments each export refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/api/call_frame.h"
#include "core/api/handle_table.h"
#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator_testing.h"
#include "core/pubkey/key_objects.h"
#include "core/pubkey/param_set_letter.h"
#include "core/result_codes.h"
#include "core/signature/digest_signing.h"
#include "core/signature/tests/signature_fixture.h"
#include "platform/lock.h"

namespace {

using signature_testing::Bytes;
using signature_testing::Signer;

class BufferSignatures : public signature_testing::SignatureTest {};

TEST_F(BufferSignatures, SignaturesCheckOnEverySetAndFailWhenAnythingChanges) {
  const Bytes data = signature_testing::sample_data(1000, 5);
  for (int set = 1; set <= 5; ++set) {
    SCOPED_TRACE(set);
    const Signer signer = make_signer("signer", set, set);
    Bytes signature(64);
    int size = 64;
    // Signing accepts 0 as the context, as the key alone is enough; the checking exports need a
    // real one and refuse 0 with CR_ERR_HANDLE.
    ASSERT_EQ(cr_sign_buf(0, signer.key, data.data(), 1000, signature.data(), &size), CR_OK);
    EXPECT_EQ(size, 64);
    EXPECT_EQ(cr_check_buf(context_, signer.pubkey, data.data(), 1000, signature.data(), 64), CR_OK);

    // The same digest signed through cr_sign_hash checks with cr_check_hash
    // and cr_check_buf alike; a fresh k makes every signature new.
    const Bytes digest = signature_testing::digest_of(data.data(), data.size());
    Bytes again(64);
    size = 64;
    ASSERT_EQ(cr_sign_hash(0, signer.key, digest.data(), 32, again.data(), &size), CR_OK);
    EXPECT_NE(again, signature);
    EXPECT_EQ(cr_check_hash(context_, signer.pubkey, digest.data(), 32, again.data(), 64), CR_OK);
    EXPECT_EQ(cr_check_buf(context_, signer.pubkey, data.data(), 1000, again.data(), 64), CR_OK);

    Bytes changed = data;
    // One bit in the last of the 1000 bytes, so a digest that stopped short of the end would be
    // caught.
    changed[999] ^= 1;
    EXPECT_EQ(cr_check_buf(context_, signer.pubkey, changed.data(), 1000, signature.data(), 64), CR_ERR_SIGNATURE);
    // The first and last bytes of r (0 and 31) and of s (32 and 63), so damage to either half has
    // to be noticed.
    for (int i : {0, 31, 32, 63}) {
      Bytes damaged = signature;
      damaged[i] ^= 0x10;
      EXPECT_EQ(cr_check_buf(context_, signer.pubkey, data.data(), 1000, damaged.data(), 64), CR_ERR_SIGNATURE)
          << i;
    }
    // r = s = 0 is a degenerate signature that has to be refused for every key and digest.
    EXPECT_EQ(cr_check_hash(context_, signer.pubkey, digest.data(), 32, Bytes(64, 0).data(), 64),
              CR_ERR_SIGNATURE);
    // Another signer's key does not check it.
    const Signer other = make_signer("other", set + 10, set);
    // Both signers use the same parameter set, so it is the key that makes this fail.
    EXPECT_EQ(cr_check_buf(context_, other.pubkey, data.data(), 1000, signature.data(), 64), CR_ERR_SIGNATURE);
  }
}

TEST_F(BufferSignatures, EmptyMessageIsSignedByTheDigestOfNothing) {
  const Signer signer = make_signer("empty", 1);
  // Gives the empty message an address: the last line shows that a null pointer is refused even
  // with length 0.
  const std::uint8_t nothing = 0;
  Bytes signature(64);
  int size = 64;
  ASSERT_EQ(cr_sign_buf(0, signer.key, &nothing, 0, signature.data(), &size), CR_OK);
  const Bytes digest = signature_testing::digest_of(&nothing, 0);
  EXPECT_EQ(cr_check_hash(context_, signer.pubkey, digest.data(), 32, signature.data(), 64), CR_OK);
  EXPECT_EQ(cr_check_buf(context_, signer.pubkey, &nothing, 0, signature.data(), 64), CR_OK);
  EXPECT_EQ(cr_check_buf(context_, signer.pubkey, nullptr, 0, signature.data(), 64), CR_ERR_PARAM);
}

TEST_F(BufferSignatures, ADamagedRecordDoesNotVerify) {
  const Signer signer = make_signer("damaged", 2);
  const Bytes digest(32, 0x42);
  std::uint8_t signature[64];
  int size = 64;
  ASSERT_EQ(cr_sign_hash(0, signer.key, digest.data(), 32, signature, &size), CR_OK);
  // Checked intact first, so that the failures below can only come from the changed record.
  ASSERT_EQ(core::verify_digest_with_record(signer.record.data(), CR_PARAMSET_DEFAULT, digest.data(), signature), CR_OK);
  Bytes record = signer.record;
  record[244] ^= 1;  // the end date: only the integrity value notices
  // The same damage gets two codes: verify_digest reports a signature that does not check, while
  // verify_digest_with_record reports a key that cannot be loaded.
  EXPECT_EQ(core::verify_digest(record.data(), signer.set, digest.data(), signature), CR_ERR_SIGNATURE);
  EXPECT_EQ(core::verify_digest_with_record(record.data(), CR_PARAMSET_DEFAULT, digest.data(), signature), CR_ERR_LOAD_KEY);
  // Without its letter the record is not checked for integrity.
  record[254] = 0;
  // The end date is still changed here, yet the signature checks, since the signature calculation
  // does not depend on that field.
  EXPECT_EQ(core::verify_digest(record.data(), signer.set, digest.data(), signature), CR_OK);
}

TEST_F(BufferSignatures, SigningExportsRefuseInTheirOrder) {
  const Signer signer = make_signer("refusals", 3);
  const std::uint8_t data[8] = {};
  const Bytes digest(32, 1);
  std::uint8_t signature[64] = {};
  int size = 64;

  struct Case {
    const char* what;
    cr_result expected;
    cr_result got;
  };
  // One byte short of a signature. The refused call writes the needed size back, which is tested
  // after the loop.
  int small = 63;
  // The calls run while this list is built, from top to bottom, and the loop only compares their
  // results. They share `size`, which has to stay at 64 for the later rows to reach the refusal
  // they name. Handle 0 is unknown and gives CR_ERR_HANDLE; a live handle of the wrong kind gives
  // CR_ERR_OBJECT, whether it stands for the key or the context.
  std::vector<Case> cases = {
      {"sign_buf unknown key", CR_ERR_HANDLE, cr_sign_buf(0, 0, data, 8, signature, &size)},
      {"sign_buf public key", CR_ERR_OBJECT, cr_sign_buf(0, signer.pubkey, data, 8, signature, &size)},
      {"sign_buf context as key", CR_ERR_OBJECT, cr_sign_buf(0, context_, data, 8, signature, &size)},
      {"sign_buf no data", CR_ERR_PARAM, cr_sign_buf(0, signer.key, nullptr, 8, signature, &size)},
      {"sign_buf no signature", CR_ERR_PARAM, cr_sign_buf(0, signer.key, data, 8, nullptr, &size)},
      {"sign_buf no size", CR_ERR_PARAM, cr_sign_buf(0, signer.key, data, 8, signature, nullptr)},
      {"sign_buf negative length", CR_ERR_PARAM, cr_sign_buf(0, signer.key, data, -1, signature, &size)},
      {"sign_buf small", CR_ERR_BUFFER, cr_sign_buf(0, signer.key, data, 8, signature, &small)},
      {"sign_hash digest 31", CR_ERR_LENGTH, cr_sign_hash(0, signer.key, digest.data(), 31, signature, &size)},
      {"sign_hash no digest", CR_ERR_PARAM, cr_sign_hash(0, signer.key, nullptr, 32, signature, &size)},
      {"sign_hash public key", CR_ERR_OBJECT, cr_sign_hash(0, signer.pubkey, digest.data(), 32, signature, &size)},
      {"check_buf signature 63", CR_ERR_LENGTH, cr_check_buf(context_, signer.pubkey, data, 8, signature, 63)},
      {"check_buf private key", CR_ERR_OBJECT, cr_check_buf(context_, signer.key, data, 8, signature, 64)},
      {"check_buf unknown key", CR_ERR_HANDLE, cr_check_buf(context_, 0, data, 8, signature, 64)},
      {"check_buf no signature", CR_ERR_PARAM, cr_check_buf(context_, signer.pubkey, data, 8, nullptr, 64)},
      {"check_buf unknown context", CR_ERR_HANDLE, cr_check_buf(0, signer.pubkey, data, 8, signature, 64)},
      {"check_buf key as context", CR_ERR_OBJECT, cr_check_buf(signer.key, signer.pubkey, data, 8, signature, 64)},
      {"check_hash digest 33", CR_ERR_LENGTH, cr_check_hash(context_, signer.pubkey, digest.data(), 33, signature, 64)},
      {"check_hash signature 65", CR_ERR_LENGTH,
       cr_check_hash(context_, signer.pubkey, digest.data(), 32, signature, 65)},
      {"check_hash no digest", CR_ERR_PARAM, cr_check_hash(context_, signer.pubkey, nullptr, 32, signature, 64)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  EXPECT_EQ(small, 64);

  // Signing needs the generator seeded; checking does not.
  std::uint8_t state[GENERATOR_STATE_SIZE];
  // The generator's state outlives this test, so it is saved here and put back at the end for
  // tests that sign later.
  generator_testing::get_state(state);
  generator_testing::forget_seed();
  EXPECT_EQ(cr_sign_buf(0, signer.key, data, 8, signature, &size), CR_ERR_NO_RNG);
  EXPECT_EQ(cr_sign_hash(0, signer.key, digest.data(), 32, signature, &size), CR_ERR_NO_RNG);
  // CR_ERR_SIGNATURE rather than CR_ERR_NO_RNG shows that the check ran to its verdict without a
  // seed.
  EXPECT_EQ(cr_check_hash(context_, signer.pubkey, digest.data(), 32, signature, 64), CR_ERR_SIGNATURE);
  // No k to be had (the generator cannot seed itself either): 1.
  generator_testing::set_random_library(L"no_such_random_library.dll");
  const cr_elgkey* key = nullptr;
  {
    // The handle table is read under its lock, which is held only for the lookup. The key is used
    // after that, while the signer still has its handle open.
    platform::LockGuard guard(core::table_lock());
    key = static_cast<const cr_elgkey*>(core::handle_table().find(signer.key));
  }
  ASSERT_NE(key, nullptr);
  // Called below the exports, which stop at the missing seed with CR_ERR_NO_RNG, as seen above,
  // and so would not reach this failure.
  EXPECT_EQ(core::sign_digest(*key, digest.data(), signature), CR_ERR_NO_MEMORY);
  generator_testing::set_random_library(nullptr);
  // The library override goes first, then the saved state comes back, marked as seeded.
  generator_testing::set_state(state, true);
}

TEST_F(BufferSignatures, BusyContextWithNoWaitAnswers10) {
  const Signer signer = make_signer("busy", 4);
  ASSERT_EQ(cr_set_param(context_, CR_PARAM_NOWAIT, 1), CR_OK);
  // Keeps the context taken until the test ends. The calls below come from the same thread and are
  // still refused, so holding the context gives its own thread no second entry.
  core::CallFrame holder;
  ASSERT_EQ(holder.take_context(context_).result(), CR_OK);
  const std::uint8_t data[4] = {1, 2, 3, 4};
  std::uint8_t signature[64];
  int size = 64;
  // The context argument is 0, yet the answer is busy: signing also has to take the context the
  // key belongs to. Without CR_PARAM_NOWAIT the call would wait for a holder that cannot let go.
  EXPECT_EQ(cr_sign_buf(0, signer.key, data, 4, signature, &size), CR_ERR_BUSY);
  EXPECT_EQ(cr_check_buf(context_, signer.pubkey, data, 4, signature, 64), CR_ERR_BUSY);
}

}  // namespace

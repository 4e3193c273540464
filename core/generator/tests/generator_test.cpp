// The generator: known answers from the cipher's independent model, output,
// seeding, export, external seeding and the library's start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator_status.h"
#include "core/generator/tests/generator_test_support.h"
#include "core/gost/cipher/gost_cipher.h"
#include "core/gost/cipher/gost_cipher_builtin.h"
#include "platform/file_system.h"
#include "testing/test_vectors.h"

namespace {

using generator_test::GeneratorTest;

// Takes a copy of the live state, so tests can compare it before and after a call.
std::vector<std::uint8_t> state_of() {
  std::vector<std::uint8_t> s(GENERATOR_STATE_SIZE);
  generator_testing::get_state(s.data());
  return s;
}

TEST_F(GeneratorTest, CheckValueMatchesTheCipherModel) {
  int seen = 0;
  for (const test_vector& v : read_test_vectors("generator_model.txt")) {
    // One vector file serves three tests, each picking its own section. The count at the end keeps
    // a renamed or missing section from passing without a single comparison.
    if (v.section != "check") continue;
    SCOPED_TRACE(v.line);
    std::vector<std::uint8_t> data = v.bytes("Data");
    EXPECT_EQ(record_check_value(data.data(), data.size()), std::stoul(v.get("Value"), nullptr, 16));
    ++seen;
  }
  EXPECT_EQ(seen, 5);
  std::uint8_t one = 0;
  EXPECT_EQ(record_check_value(&one, 0), 0u);
}

TEST_F(GeneratorTest, StepMatchesTheCipherModel) {
  int seen = 0;
  for (const test_vector& v : read_test_vectors("generator_model.txt")) {
    if (v.section != "step") continue;
    SCOPED_TRACE(v.line);
    // The second argument sets the seeded flag. It is false here and true where an export follows,
    // since an export is refused without a seed.
    generator_testing::set_state(v.bytes("State").data(), false);
    std::uint8_t out[32];
    // 32 bytes are exactly one step, so "After" is the state after a single step.
    ASSERT_EQ(generator_output(out, 32), CR_OK);  // output needs no seed
    EXPECT_EQ(to_hex(out, 32), v.get("Output"));
    EXPECT_EQ(to_hex(state_of().data(), GENERATOR_STATE_SIZE), v.get("After"));
    ++seen;
  }
  EXPECT_EQ(seen, 3);
}

TEST_F(GeneratorTest, ExportMatchesTheModelAndMovesTheLiveState) {
  int seen = 0;
  for (const test_vector& v : read_test_vectors("generator_model.txt")) {
    if (v.section != "export") continue;
    SCOPED_TRACE(v.line);
    std::vector<std::uint8_t> state = v.bytes("State");
    generator_testing::set_state(state.data(), true);
    std::uint8_t exported[GENERATOR_STATE_SIZE];
    std::uint32_t check = 0;
    ASSERT_EQ(generator_state_export(exported, &check), CR_OK);
    EXPECT_EQ(to_hex(exported, GENERATOR_STATE_SIZE), v.get("Exported"));
    EXPECT_EQ(check, std::stoul(v.get("Check"), nullptr, 16));
    // The exported bytes are a function of the given state, but the live state must not stay where
    // it was, or a second export would repeat the first.
    EXPECT_NE(state_of(), state);
    ++seen;
  }
  EXPECT_EQ(seen, 2);
}

// An export is one public step from the masked live state; whoever reads it
// can undo the step. The live state must still not follow from it.
TEST_F(GeneratorTest, ExportedStateDoesNotTellLaterOutput) {
  auto cipher = std::make_unique<gost_cipher_ctx>();
  ASSERT_EQ(gost_cipher_load_key(cipher.get(), gost_cipher_builtin_key_record, GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE,
                                 gost_cipher_builtin_sbox_record, GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE, nullptr),
            GOST_CIPHER_OK);
  // Ciphers the 40 bytes at `lo` under the 32 bytes at `key_lo`. Decrypting uses the first 8 bytes
  // only as input and writes the 32 after them. The callers pair window 0-39 with key 40-71 and
  // window 32-71 with key 0-31, so a window never overlaps its key and the same key is still there
  // to undo the run.
  auto run = [&](std::uint8_t* s, int lo, int key_lo, int mode) {
    std::uint8_t key[32];
    std::memcpy(key, s + key_lo, 32);
    gost_cipher_op(cipher.get(), GOST_CIPHER_LOAD_0, key);
    std::uint8_t buffer[40];
    std::memcpy(buffer, s + lo, 40);
    if (mode == GOST_CIPHER_CFB_ENCRYPT) {
      gost_cipher_process(cipher.get(), mode, buffer, buffer, 40);
      std::memcpy(s + lo, buffer, 40);
    } else {
      gost_cipher_process(cipher.get(), mode, buffer, s + lo + 8, 32);
    }
  };
  auto step = [&](std::uint8_t* s) {
    std::uint32_t c;
    // The first four bytes are a counter, raised before the three runs so that each step starts
    // from different input. The two outer runs use the same window and key.
    std::memcpy(&c, s, 4);
    c += 1;  // little-endian hosts only, as every target here is
    std::memcpy(s, &c, 4);
    run(s, 0, 40, GOST_CIPHER_CFB_ENCRYPT);
    run(s, 32, 0, GOST_CIPHER_CFB_ENCRYPT);
    run(s, 0, 40, GOST_CIPHER_CFB_ENCRYPT);
  };
  auto unstep = [&](std::uint8_t* s) {
    // The windows go 0, 32, 0, which reads the same backwards, so undoing them needs the same
    // order. The counter was raised first and is therefore lowered last.
    run(s, 0, 40, GOST_CIPHER_CFB_DECRYPT);
    run(s, 32, 0, GOST_CIPHER_CFB_DECRYPT);
    run(s, 0, 40, GOST_CIPHER_CFB_DECRYPT);
    std::uint32_t c;
    std::memcpy(&c, s, 4);
    c -= 1;
    std::memcpy(s, &c, 4);
  };
  // What someone holding only the export predicts as the next output.
  auto predict = [&](const std::uint8_t exported[GENERATOR_STATE_SIZE]) {
    std::uint8_t s[GENERATOR_STATE_SIZE];
    std::memcpy(s, exported, sizeof s);
    // The export is step(state ^ mask). Undoing the step and taking the mask off gives the live
    // state before the export, and two steps forward lead to the next output, which is bytes 8 to
    // 39 of the state.
    unstep(s);
    for (std::uint8_t& b : s) b ^= generator_export_mask;
    step(s);  // the live state after the export
    step(s);  // the next output
    return std::vector<std::uint8_t>(s + 8, s + 40);
  };

  for (bool system_entropy : {false, true}) {
    SCOPED_TRACE(system_entropy ? "with the system's generator" : "without it");
    generator_testing::set_system_entropy(system_entropy);
    // Both runs start from the same state, so the system's generator is the only thing that
    // differs between them.
    std::vector<std::uint8_t> state(GENERATOR_STATE_SIZE, 0x3C);
    generator_testing::set_state(state.data(), true);
    std::uint8_t exported[GENERATOR_STATE_SIZE];
    ASSERT_EQ(generator_state_export(exported, nullptr), CR_OK);
    std::vector<std::uint8_t> next(32);
    ASSERT_EQ(generator_output(next.data(), 32), CR_OK);
    // Without fresh bytes the prediction comes true: the attack is real.
    EXPECT_EQ(predict(exported) == next, !system_entropy);
  }
}

TEST_F(GeneratorTest, OutputAndFillComeInSteps) {
  // A time stamp would alter the counter and make the filled bytes differ from the plain output
  // they are compared with.
  generator_testing::set_time_stamp_source(generator_test::no_time_stamp);
  std::vector<std::uint8_t> start(GENERATOR_STATE_SIZE);
  for (std::size_t i = 0; i < start.size(); ++i) start[i] = static_cast<std::uint8_t>(i * 7 + 1);

  generator_testing::set_state(start.data(), false);
  std::uint8_t two_steps[64];
  ASSERT_EQ(generator_output(two_steps, 64), CR_OK);
  std::vector<std::uint8_t> after_two = state_of();

  // 33 bytes: two steps, byte 33 the second step's first byte.
  generator_testing::set_state(start.data(), true);
  std::uint8_t filled[34] = {};
  // A marker just past the 33 bytes asked for; it shows whether the second step's remaining 31
  // bytes spill over the end.
  filled[33] = 0xEE;
  ASSERT_EQ(generator_fill(filled, 33), CR_OK);
  EXPECT_EQ(0, std::memcmp(filled, two_steps, 33));
  EXPECT_EQ(filled[33], 0xEE);
  // A step is used up whole: after 33 bytes the state stands where it stands after 64, and the 31
  // unused bytes are not kept for the next call.
  EXPECT_EQ(state_of(), after_two);

  // generator_output copies its last step in part too.
  generator_testing::set_state(start.data(), false);
  std::uint8_t partial[5];
  ASSERT_EQ(generator_output(partial, 5), CR_OK);
  EXPECT_EQ(0, std::memcmp(partial, two_steps, 5));

  // The time stamp goes into the counter before the step.
  generator_testing::set_time_stamp_source(nullptr);
  generator_testing::set_state(start.data(), true);
  std::uint8_t stamped[32];
  ASSERT_EQ(generator_get32(stamped), CR_OK);
  EXPECT_NE(0, std::memcmp(stamped, two_steps, 32));

  EXPECT_EQ(generator_output(nullptr, 1), CR_ERR_PARAM);
  EXPECT_EQ(generator_output(partial, -1), CR_ERR_PARAM);
  EXPECT_EQ(generator_fill(nullptr, 1), CR_ERR_PARAM);
}

TEST_F(GeneratorTest, SeedTakes72BytesAndSetsTheSeededFlag) {
  // One byte longer than a seed, so that the call with length 73 describes memory that really
  // exists.
  std::vector<std::uint8_t> seed(73, 0x11);
  EXPECT_EQ(generator_seed(seed.data(), 71), CR_ERR_PARAM);
  EXPECT_EQ(generator_seed(seed.data(), 73), CR_ERR_PARAM);
  EXPECT_EQ(generator_seed(nullptr, 72), CR_ERR_PARAM);
  EXPECT_EQ(generator_ready(), CR_ERR_NO_RANDOM);
  EXPECT_FALSE(core::generator_seeded().load());
  std::uint8_t out[GENERATOR_STATE_SIZE];
  EXPECT_EQ(generator_state_export(out, nullptr), CR_ERR_NO_RANDOM);

  ASSERT_EQ(generator_seed(seed.data(), 72), CR_OK);
  EXPECT_EQ(generator_ready(), CR_OK);
  EXPECT_TRUE(core::generator_seeded().load());
  // Now that a seed is present, the null output is what gets reported; before it, the same call
  // with a valid buffer failed with CR_ERR_NO_RANDOM.
  EXPECT_EQ(generator_state_export(nullptr, nullptr), CR_ERR_PARAM);

  // The same seed twice gives different states: the system's generator is
  // mixed into every seeding, and a second seeding adds to the first.
  std::vector<std::uint8_t> first = state_of();
  generator_testing::forget_seed();
  ASSERT_EQ(generator_seed(seed.data(), 72), CR_OK);
  EXPECT_NE(state_of(), first);
}

TEST_F(GeneratorTest, ExternalSeeding) {
  // The tests' library answers; a cancelled window gives 28, no library 27,
  // and neither seeds.
  ASSERT_TRUE(platform::set_environment("GENERATOR_TEST_RANDOM_LIBRARY", L"cancel"));
  EXPECT_EQ(generator_seed_external(nullptr), CR_ERR_CANCELLED);
  std::uint8_t out[32];
  // An unseeded generator_get32 tries the library itself and passes on its error unchanged, here
  // and with the missing library below.
  EXPECT_EQ(generator_get32(out), CR_ERR_CANCELLED);
  EXPECT_EQ(generator_ready(), CR_ERR_NO_RANDOM);
  ASSERT_TRUE(platform::set_environment("GENERATOR_TEST_RANDOM_LIBRARY", L""));

  generator_testing::set_random_library(L"generator_no_such_library.dll");
  EXPECT_EQ(generator_seed_external(nullptr), CR_ERR_RANDOM_LIB);
  EXPECT_EQ(generator_get32(out), CR_ERR_RANDOM_LIB);
  EXPECT_EQ(generator_ready(), CR_ERR_NO_RANDOM);

  // generator_get32 seeds through the library when not seeded.
  generator_testing::set_random_library(test_library());
  EXPECT_EQ(generator_get32(out), CR_OK);
  EXPECT_EQ(generator_ready(), CR_OK);
}

TEST_F(GeneratorTest, NotInitialised) {
  generator_testing::uninitialise();
  std::uint8_t out[GENERATOR_STATE_SIZE] = {};
  EXPECT_EQ(generator_output(out, 32), CR_ERR_NO_RANDOM);
  EXPECT_EQ(generator_get32(out), CR_ERR_NO_RANDOM);
  // The 72-byte buffer is a seed of the right length, so the refusal can only come from the
  // missing initialisation. Seeding has its own code for this, while the output calls above answer
  // CR_ERR_NO_RANDOM.
  EXPECT_EQ(generator_seed(out, 72), CR_ERR_NOT_INIT);
  // The function returns the value itself and has no room for an error code, so 0 stands for the
  // failure. An empty input also gives 0.
  EXPECT_EQ(record_check_value(out, 8), 0u);
  EXPECT_EQ(generator_init(), CR_OK);
  EXPECT_EQ(generator_init(), CR_OK);  // a second call does nothing
}

// A generator that cannot be keyed keeps the library from starting; its
// exports then answer 39.
TEST_F(GeneratorTest, FailedKeyingRefusesTheStartUp) {
  const std::vector<std::uint8_t> good_key(gost_cipher_builtin_key_record,
                                           gost_cipher_builtin_key_record + GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE);
  std::vector<std::uint8_t> bad_key = good_key;
  bad_key[2] ^= 1;  // the check value
  std::vector<std::uint8_t> bad_type = good_key;
  bad_type[0] = 0x10;
  struct Case {
    const std::vector<std::uint8_t>* key;
    std::size_t sbox_size;
    cr_result code;
  };
  // Each case breaks one thing: the key's check value, the key's type byte, or the length of the
  // S-box record. The last uses the good key, so that the failure comes from the S-box.
  const Case cases[] = {{&bad_key, GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE, CR_ERR_GK_CHECK},
                        {&bad_type, GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE, CR_ERR_READ_GK},
                        {&good_key, 3, CR_ERR_READ_UZ}};
  for (const Case& c : cases) {
    // An initialised generator answers CR_OK without looking at the records, so it has to be taken
    // down before each case.
    generator_testing::uninitialise();
    generator_testing::set_init_records(c.key->data(), c.key->size(), gost_cipher_builtin_sbox_record, c.sbox_size);
    EXPECT_EQ(generator_init(), c.code);
  }

  generator_testing::uninitialise();
  // The records of the last case, with the 3-byte S-box, are still set, and that is what makes the
  // start-up below fail. The library's own flag is cleared so that it really starts again.
  core::set_library_initialised_for_tests(false);
  EXPECT_FALSE(core::library_startup());
  cr_handle hash = 0;
  EXPECT_EQ(cr_hash_open(&hash), CR_ERR_NOT_INIT);

  // Null records bring the built-in ones back, so the same start-up now succeeds. It also stops
  // the generator from using vectors that end with this test.
  generator_testing::set_init_records(nullptr, 0, nullptr, 0);
  EXPECT_TRUE(core::library_startup());
  EXPECT_EQ(cr_hash_open(&hash), CR_OK);
  EXPECT_EQ(cr_hash_close(hash), CR_OK);
}

}  // namespace

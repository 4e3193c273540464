// A file signed three times by three keys is checked in another process
// (signature_check_helper), block by block from the newest, and then cut
// back block by block to the bytes that were signed first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/cr_api.h"
#include "core/result_codes.h"
#include "core/signature/tests/signature_fixture.h"
#include "testing/program_run.h"

namespace {

using signature_testing::Bytes;

// Drives a helper program over two files and compares the lines it prints. run_helper passes
// keys.db, signed.dat and a mode word, so both files must be written before it is called. The test
// runs walk first, which must leave the signed file as it was, and then cut, which takes the
// blocks off.
class SignatureProcess : public signature_testing::SignatureTest {
 protected:
  std::vector<std::string> run_helper(const std::string& mode) {
    const testing_support::ProgramRun run =
        testing_support::run_program({SIGNATURE_CHECK_HELPER, path("keys.db"), path("signed.dat"), mode});
    // A function that returns a value cannot use ASSERT_EQ, so a failed run is recorded here and
    // its lines still go to the caller.
    EXPECT_EQ(run.code, 0) << run.output;
    return testing_support::output_lines(run.output);
  }
};

TEST_F(SignatureProcess, ThreeSignersAreCheckedNewestFirstInANewProcess) {
  const signature_testing::Signer first = make_signer("first signer", 1, 1);
  const signature_testing::Signer second = make_signer("second", 2, 2);
  const signature_testing::Signer third = make_signer("3", 3, 3);
  const Bytes data = signature_testing::sample_data(100000, 9);
  signature_testing::write_file(path("signed.dat"), data);
  for (const auto* signer : {&first, &second, &third})
    ASSERT_EQ(cr_sign_file(0, signer->key, path("signed.dat").c_str()), CR_OK);
  // The database order differs from the signing order, so the expected order must come from the
  // signed file.
  signature_testing::write_file(path("keys.db"), signature_testing::base_image({&second, &third, &first}));
  const Bytes signed_file = signature_testing::read_file(path("signed.dat"));

  EXPECT_EQ(run_helper("walk"), (std::vector<std::string>{"1 0 3", "2 0 second", "3 0 first signer", "4 11 "}));
  EXPECT_EQ(signature_testing::read_file(path("signed.dat")), signed_file);

  // The first number stays 1 because the newest block is removed each time; walk counts up to 4.
  EXPECT_EQ(run_helper("cut"), (std::vector<std::string>{"1 0 3", "1 0 second", "1 0 first signer", "1 11 "}));
  EXPECT_EQ(signature_testing::read_file(path("signed.dat")), data);
}

}  // namespace

// Outside referees for the checker's hashes, natively: OpenSSL's GOST
// engine through its own command line for set 2 (non-empty files; the
// engine hashes an empty message as one zero block on purpose), and the
// repository's Python model, given the checker's empty rule, for sets 0
// and 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/program_run.h"
#include "testing/test_folder.h"

namespace {

namespace fs = std::filesystem;

// toupper is undefined for negative values, hence the cast through unsigned char. Only the
// referees' digests pass through here; the checker's hashes are compared as printed, so they have
// to be upper case already.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// One generator draw per byte, of which the low eight bits are kept, so the contents depend on the
// seed and on the order of the calls. Size 0 gives an empty file. The temporary stream closes at
// the end of its statement, before another program reads the file.
void put_random(const fs::path& path, std::size_t size, std::mt19937& rng) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The checker's list of a folder's files with set `set`, name -> hash.
std::map<std::string, std::string> checker_hashes(const fs::path& folder, int set) {
  // The name is appended without a separator, so the directory text has to end with one.
  const std::string program = platform::from_wide(platform::program_directory(), platform::CodePage::utf8) + "Valtrum";
  // The list lies beside the hashed files, but its .lst ending keeps it out of the *.bin mask.
  const fs::path list = folder / ("set" + std::to_string(set) + ".lst");
  const testing_support::ProgramRun run = testing_support::run_program(
      {program, "/h" + std::to_string(set), (folder / "*.bin").string(), list.string()}, true);
  // A failed run is recorded and the function still returns what it can read; the callers' count
  // check then stops the test.
  EXPECT_EQ(run.code, 0) << run.output;
  std::map<std::string, std::string> hashes;
  std::ifstream in(list, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    // A full line holds 64 characters after the tab: with the tab at 6 the size must be at least
    // 71. Anything shorter is passed over, and anything after the hash is ignored.
    if (tab == std::string::npos || line.size() < tab + 65) continue;
    // Keyed by bare file name, so the lookup works whatever folder the list prints.
    hashes[fs::path(line.substr(0, tab)).filename().string()] = line.substr(tab + 1, 64);
  }
  return hashes;
}

// Trailing white space goes first, or the final line break would count as the last separator and
// leave an empty word: "x= ab12\n" gives "ab12". Without a separator npos + 1 wraps to 0 and the
// whole text comes back.
std::string last_word(const std::string& output) {
  std::string text = output;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text.substr(text.find_last_of(" \n") + 1);
}

TEST(CheckerReferees, SetTwoAgreesWithOpenSsl) {
  testing_support::TestFolder folder("hashcheck-openssl");
  std::mt19937 rng(20261217);
  // Mostly sizes on and beside multiples of the hash's 32-byte block; the last one, 262175, ends
  // in a block of 31 bytes.
  const std::size_t sizes[] = {1, 31, 32, 33, 63, 64, 65, 1000, 131071, 131072, 131073, 262144 + 31};
  for (std::size_t size : sizes) put_random(folder / ("f" + std::to_string(size) + ".bin"), size, rng);
  const std::map<std::string, std::string> ours = checker_hashes(folder, 2);
  // Stops here on a missing file, because at() below would throw.
  ASSERT_EQ(ours.size(), std::size(sizes));
  for (std::size_t size : sizes) {
    const std::string name = "f" + std::to_string(size) + ".bin";
    const testing_support::ProgramRun run = testing_support::run_program(
        {"openssl", "dgst", "-engine", "gost", "-md_gost94", (folder / name).string()}, true);
    ASSERT_EQ(run.code, 0) << "openssl dgst with the GOST engine did not run";
    EXPECT_EQ(ours.at(name), upper(last_word(run.output))) << name;
  }
}

TEST(CheckerReferees, SetsZeroAndOneAgreeWithTheModel) {
  testing_support::TestFolder folder("hashcheck-model");
  std::mt19937 rng(7836);
  const std::size_t sizes[] = {0, 1, 32, 33};  // the model is slow: few blocks
  // The empty fourth argument is a place for the set's name, filled in for each set below.
  std::vector<std::string> command = {"python3", ZARN_HASH_MODEL, "checker", ""};
  for (std::size_t size : sizes) {
    put_random(folder / ("f" + std::to_string(size) + ".bin"), size, rng);
    // The files are passed in the order of sizes, and the model's output lines are matched to them
    // in that same order.
    command.push_back((folder / ("f" + std::to_string(size) + ".bin")).string());
  }
  // Indexed by the checker's set number: 0 is "test", 1 is "z".
  const char* model_sets[] = {"test", "z"};
  for (int set = 0; set < 2; ++set) {
    const std::map<std::string, std::string> ours = checker_hashes(folder, set);
    ASSERT_EQ(ours.size(), std::size(sizes));
    command[3] = model_sets[set];
    const testing_support::ProgramRun run = testing_support::run_program(command);
    ASSERT_EQ(run.code, 0);
    std::istringstream lines(run.output);
    for (std::size_t size : sizes) {
      std::string line;
      // If the model prints too few lines, the line stays empty and the comparison fails.
      std::getline(lines, line);
      EXPECT_EQ(ours.at("f" + std::to_string(size) + ".bin"), upper(line)) << set << " " << size;
    }
  }
}

}  // namespace

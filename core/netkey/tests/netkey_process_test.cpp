// A network in processes of its own: the centre (main key K1) makes a
// table of 20 for network 5 and cuts the packages of subscribers 1 and 5;
// subscriber 1 installs its package under K3, subscriber 5 under K1; both
// hold the same network key and pair key, and the independent model
// checks every file they wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/netkey/tests/netkey_test_support.h"
#include "testing/program_run.h"

namespace {

using namespace netkey_test;

class NetKeyProcess : public ::testing::Test {
 protected:
  std::vector<std::string> run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), NETKEY_HELPER);
    const testing_support::ProgramRun ran = testing_support::run_program(arguments);
    EXPECT_EQ(ran.code, 0) << arguments[1];
    return testing_support::output_lines(ran.output);
  }
  std::string path(const std::string& name) const { return (folder_.path() / name).string(); }

  testing_support::TestFolder folder_{"netkey-process"};
};

TEST_F(NetKeyProcess, SubscribersOfOneCentreHoldTheSamePairKey) {
  const std::string k3 = data_path("gk3.db3");
  EXPECT_EQ(run({"centre", k1_gk(), k1_uz(), path("table"), path("tablekey"), "5", "20", path("c-"), "1", "5"}),
            (std::vector<std::string>{"0", "0", "0"}));
  // The network entry and the pair key: entries 0 and 5 of subscriber 1,
  // 0 and 1 of subscriber 5. Under K1, subscriber 1's file does not open.
  const std::vector<std::string> one =
      run({"subscriber", k3, k1_uz(), path("c-kl050001.key"), path("c-kl050001.nkl"), path("one"), "0,5"});
  const std::vector<std::string> five = run({"subscriber", k1_gk(), k1_uz(), path("c-kl050005.key"),
                                             path("c-kl050005.nkl"), path("five"), "0,1", path("one")});
  ASSERT_EQ(one.size(), 4u);
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(one[0], "0");
  EXPECT_EQ(one[1], "0");
  EXPECT_EQ(one[2].size(), 64u);
  EXPECT_EQ(std::vector<std::string>(five.begin(), five.begin() + 4), one);
  EXPECT_NE(one[2], one[3]);
  EXPECT_EQ(five[4], "40");

  const testing_support::ProgramRun model = testing_support::run_program(
      {"python3", NETKEY_MODEL, "check", k1_gk(), k1_uz(), path("table"), path("tablekey"), path("c-") + ":1",
       path("c-") + ":5", "installed:" + path("five") + ":5", "main:" + k3 + ":" + k1_uz(),
       "installed:" + path("one") + ":1"});
  EXPECT_EQ(model.code, 0);
  EXPECT_EQ(model.output, "OK\n");
}

}  // namespace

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
  const std::vector<std::string> ok = {"0"};
  EXPECT_EQ(run({"table", k1_gk(), k1_uz(), path("table"), path("tablekey"), "5", "20"}), ok);
  for (const char* subscriber : {"1", "5"})
    EXPECT_EQ(run({"cut", k1_gk(), k1_uz(), path("table"), path("tablekey"), "5", subscriber, path("c-")}), ok);
  EXPECT_EQ(run({"install", k3, k1_uz(), path("c-kl050001.key"), path("c-kl050001.nkl"), path("one")}), ok);
  EXPECT_EQ(run({"install", k1_gk(), k1_uz(), path("c-kl050005.key"), path("c-kl050005.nkl"), path("five")}), ok);

  // Network entry and pair key: entries 0 and 5 of subscriber 1, 0 and 1 of 5.
  const std::vector<std::string> one = run({"key", k3, k1_uz(), path("one"), "0", "5"});
  const std::vector<std::string> five = run({"key", k1_gk(), k1_uz(), path("five"), "0", "1"});
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one[0], "0");
  EXPECT_EQ(one[1].size(), 64u);
  EXPECT_EQ(one, five);
  EXPECT_NE(one[1], one[2]);
  // Under K1 subscriber 1's file does not open.
  EXPECT_EQ(run({"key", k1_gk(), k1_uz(), path("one"), "0"}), std::vector<std::string>{"40"});

  const testing_support::ProgramRun model = testing_support::run_program(
      {"python3", NETKEY_MODEL, "check", k1_gk(), k1_uz(), path("table"), path("tablekey"), path("c-") + ":1",
       path("c-") + ":5", "installed:" + path("five") + ":5", "main:" + k3 + ":" + k1_uz(),
       "installed:" + path("one") + ":1"});
  EXPECT_EQ(model.code, 0);
  EXPECT_EQ(model.output, "OK\n");
}

}  // namespace

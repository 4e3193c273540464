/*
 * Checks how a text is cut at each ']' into commands with the folder filled in, and when no list
 * comes back.
 */
#include "installer/dde_commands.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

using Commands = std::vector<std::string>;

TEST(DdeCommands, OneCommandPerLineFilledWithTheFolder) {
  EXPECT_EQ(dde_commands("[CreateGroup(Q)]\r\n[AddItem(%s\\F.exe,F)]\r\n", "C:\\Q"),
            (Commands{"[CreateGroup(Q)]", "[AddItem(C:\\Q\\F.exe,F)]"}));
  // Without a last line end, and with text before a command on its line.
  EXPECT_EQ(dde_commands("junk\n  [A] more [B]", "f"), (Commands{"  [A]", "more [B]"}));
  // The character after a ']' is dropped: a space in the case above, here the next '['.
  EXPECT_EQ(dde_commands("[A][B][C]", "f"), (Commands{"[A]", "B]", "C]"}));
  EXPECT_EQ(dde_commands("no commands\r\n", "f"), Commands{});
  // The explicit length of 11 keeps the NUL in the string; the walk ends there, so [B] is not
  // returned.
  EXPECT_EQ(dde_commands(std::string("[A]\r\n\0[B]\r\n", 11), "f"), Commands{"[A]"});
  EXPECT_EQ(dde_commands("[A]", "f"), Commands{"[A]"});
  EXPECT_EQ(dde_commands("", "f"), Commands{});
}

TEST(DdeCommands, AnUnusableCommandStopsTheWalk) {
  // Two places but one folder: the result is no list, unlike the empty list for a text without
  // commands.
  EXPECT_FALSE(dde_commands("[A(%s,%s)]\r\n", "f"));
  EXPECT_FALSE(dde_commands("[A(%n)]\r\n", "f"));
}

}  // namespace
}  // namespace installer

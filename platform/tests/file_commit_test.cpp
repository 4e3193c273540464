// The file commit's own promises: where it puts the file and with which
// rights, what it refuses to replace, that an abandoned secret file is
// overwritten before it goes, and that only regular files open.
#include "platform/file_commit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/file.h"
#include "testing/test_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FileCommitTest : public ::testing::Test {
 protected:
  std::size_t files() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }
  testing_support::TestFolder folder_{"file-commit"};
};

TEST_F(FileCommitTest, ReplacesOrOnlyCreatesAsAsked) {
  const fs::path target = folder_ / "target", staged = folder_ / "staged";
  std::ofstream(target, std::ios::binary) << "old";
  for (platform::Placing placing : {platform::Placing::only_new, platform::Placing::replace}) {
    platform::FileCommit commit(platform::Contents::plain);
    ASSERT_TRUE(commit.create(staged.wstring()));
    EXPECT_FALSE(platform::FileCommit(platform::Contents::plain).create(staged.wstring()));  // exclusive
    ASSERT_TRUE(commit.write("new", 3));
    const bool replace = placing == platform::Placing::replace;
    EXPECT_EQ(commit.commit(target.wstring(), placing),
              replace ? platform::CommitResult::ok : platform::CommitResult::not_moved);
    EXPECT_EQ(contents(target), replace ? "new" : "old");
    EXPECT_EQ(files(), 1u);  // nothing beside it either way
  }
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
}

TEST_F(FileCommitTest, AKeptFileStaysAndAnAbandonedOneGoes) {
  {
    platform::FileCommit kept(platform::Contents::plain);
    ASSERT_TRUE(kept.create((folder_ / "work").wstring()));
    ASSERT_TRUE(kept.write("work", 4));
    ASSERT_TRUE(kept.keep());
    platform::FileCommit dropped(platform::Contents::plain);
    ASSERT_TRUE(dropped.create((folder_ / "dropped").wstring()));
    ASSERT_TRUE(dropped.write("dropped", 7));
  }
  EXPECT_EQ(contents(folder_ / "work"), "work");
  EXPECT_EQ(files(), 1u);
}

TEST_F(FileCommitTest, AFieldWrittenLaterLandsInPlace) {
  platform::FileCommit commit(platform::Contents::plain);
  ASSERT_TRUE(commit.create((folder_ / "staged").wstring()));
  ASSERT_TRUE(commit.write("....body", 8));
  ASSERT_TRUE(commit.write_at(0, "head", 4));
  ASSERT_TRUE(commit.write("+tail", 5));  // appends again
  ASSERT_EQ(commit.commit((folder_ / "target").wstring(), platform::Placing::only_new), platform::CommitResult::ok);
  EXPECT_EQ(contents(folder_ / "target"), "headbody+tail");
}

#ifndef _WIN32
// A second name for the same bytes shows what an abandoned file left in them.
TEST_F(FileCommitTest, AnAbandonedSecretIsOverwrittenFirst) {
  const fs::path staged = folder_ / "staged", witness = folder_ / "witness";
  {
    platform::FileCommit commit(platform::Contents::secret);
    ASSERT_TRUE(commit.create(staged.wstring()));
    ASSERT_TRUE(commit.write(std::string(5000, 's').data(), 5000));
    ASSERT_EQ(link(staged.c_str(), witness.c_str()), 0);
  }
  EXPECT_FALSE(fs::exists(staged));
  EXPECT_EQ(contents(witness), std::string(5000, '\0'));
}

TEST_F(FileCommitTest, OnlyRegularFilesOpen) {
  const fs::path fifo = folder_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const char* mode : {"rb", "rb+", "wb", "ab"}) {
    EXPECT_EQ(platform::open_file(fifo.wstring(), mode), nullptr) << mode;
    EXPECT_EQ(platform::open_file(folder_.wide(), mode), nullptr) << mode;
  }
  std::FILE* regular = platform::open_file((folder_ / "regular").wstring(), "ab");
  ASSERT_NE(regular, nullptr);
  std::fputs("appended", regular);
  std::fclose(regular);
  regular = platform::open_file((folder_ / "regular").wstring(), "ab");
  ASSERT_NE(regular, nullptr);
  std::fputs(" twice", regular);
  std::fclose(regular);
  EXPECT_EQ(contents(folder_ / "regular"), "appended twice");
}
#endif

}  // namespace

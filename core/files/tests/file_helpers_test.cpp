/*
 * Runs the core's file helpers on real files and checks what they return, what the files then hold
 * and what is left in the folder. The fixture gives each test its own folder and points TMP at it,
 * so work files land where listing() can see them. Tests prepare input with write_file, call a
 * helper, then compare through read_file and listing(). Late sources come from a second thread,
 * timed against the default copy retries. The last test makes writes, syncs and renames fail in
 * turn through the fault table.
 */
#include "core/files/file_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "core/result_codes.h"
#include "testing/file_fault_table.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_commit.h"
#include "platform/file_system.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A failed ASSERT returns only from this helper; the calling test goes on.
void write_file(const std::wstring& path, const std::string& contents) {
  std::FILE* file = platform::open_file(path, "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(contents.data(), 1, contents.size(), file);
  std::fclose(file);
}

// A file that does not open gives a marker text, so a comparison tells it apart from an empty
// file.
std::string read_file(const std::wstring& path) {
  std::FILE* file = platform::open_file(path, "rb");
  if (file == nullptr) return "<missing>";
  std::string contents;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) contents.append(buffer, n);
  std::fclose(file);
  return contents;
}

// Each test works in a folder of its own, which is also TMP.
class FileHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path is relative, so the folder lies in the working directory; the test's name keeps
    // tests from sharing one.
    folder_ = L"file-helpers-" + platform::to_wide(
        ::testing::UnitTest::GetInstance()->current_test_info()->name(), platform::CodePage::utf8);
    // Clears what an interrupted run may have left, which would upset the exact listings below.
    remove_folder();
#ifdef _WIN32
    CreateDirectoryW(folder_.c_str(), nullptr);
#else
    mkdir(platform::from_wide(folder_, platform::CodePage::utf8).c_str(), 0700);
#endif
    // Saved before TMP changes, since the environment belongs to the whole process and TearDown
    // has to restore it.
    saved_tmp_ = platform::environment("TMP");
    saved_temp_ = platform::environment("TEMP");
    saved_appdata_ = platform::environment("APPDATA");
    platform::set_environment("TMP", folder_);
  }
  void TearDown() override {
    platform::set_environment("TMP", saved_tmp_);
    platform::set_environment("TEMP", saved_temp_);
    platform::set_environment("APPDATA", saved_appdata_);
    remove_folder();
  }
  // Called before the folder exists as well as after the test, so a missing folder must not count
  // as an error. The Windows branch deletes plain files only, and a folder that still holds
  // anything is not removed, so tests there should not create subfolders.
  void remove_folder() {
#ifdef _WIN32
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder_ + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (data.cFileName[0] != L'.') DeleteFileW((folder_ + L"\\" + data.cFileName).c_str());
      } while (FindNextFileW(find, &data));
      FindClose(find);
    }
    RemoveDirectoryW(folder_.c_str());
#else
    std::string native = platform::from_wide(folder_, platform::CodePage::utf8);
    // The quotes keep the shell from splitting the name; rm -rf also succeeds when the folder is
    // missing.
    std::string command = "rm -rf '" + native + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot clear " << native;
#endif
  }
  // Joins with a backslash on every platform; tests that call POSIX functions directly turn it
  // into a slash first.
  std::wstring path(const std::wstring& name) const { return folder_ + L"\\" + name; }
  // Names of the files now in the test folder.
  std::set<std::wstring> listing() const;

  std::wstring folder_, saved_tmp_, saved_temp_, saved_appdata_;
};

#ifdef _WIN32
// A folder that cannot be opened gives an empty set, just like an empty folder. Names starting
// with a dot are left out, which drops the "." and ".." entries.
std::set<std::wstring> FileHelpers::listing() const {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder_ + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (data.cFileName[0] != L'.') names.insert(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}
#else
}  // namespace
#include <dirent.h>
namespace {
// The namespace is closed around dirent.h because its declarations must be global. The results
// follow the same rules as in the Windows version.
std::set<std::wstring> FileHelpers::listing() const {
  std::set<std::wstring> names;
  DIR* dir = opendir(platform::from_wide(folder_, platform::CodePage::utf8).c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') names.insert(platform::to_wide(entry->d_name, platform::CodePage::utf8));
  closedir(dir);
  return names;
}
#endif

TEST_F(FileHelpers, TempFolderChoice) {
  // The cases in turn: a preferred APPDATA wins and gains a separator; an empty one falls through
  // to TMP, whose own backslash is not doubled; a forward slash counts as a separator too, and
  // APPDATA is ignored when not preferred; an empty TMP leaves TEMP.
  struct Case {
    const wchar_t *appdata, *tmp, *temp;
    bool prefer_app_data;
    std::wstring expected;
  } cases[] = {
      {L"C:\\App", L"C:\\Tmp", L"C:\\Temp", true, L"C:\\App\\prnd.db3"},
      {L"", L"C:\\Tmp\\", L"C:\\Temp", true, L"C:\\Tmp\\prnd.db3"},
      {L"C:\\App", L"C:\\Tmp/", L"C:\\Temp", false, L"C:\\Tmp/prnd.db3"},
      {L"", L"", L"C:\\Temp", false, L"C:\\Temp\\prnd.db3"},
  };
  for (const Case& c : cases) {
    // All three variables are set for each case, so none inherits a value from the case before.
    platform::set_environment("APPDATA", c.appdata);
    platform::set_environment("TMP", c.tmp);
    platform::set_environment("TEMP", c.temp);
    EXPECT_EQ(core::temp_dir_get(L"prnd.db3", c.prefer_app_data), c.expected);
  }
}

TEST_F(FileHelpers, WorkFilesAreNewAndDistinct) {
  std::set<std::wstring> names;
  for (int i = 0; i < 40; ++i) {
    std::wstring name;
    platform::FileCommit file(platform::Contents::plain);
    // Odd rounds pass a prefix, even ones null, which must give the default "crqv".
    ASSERT_EQ(core::work_file_create(i % 2 ? L"crp" : nullptr, name, file), CR_OK);
    // Without keep() the file would not be left for the count of 40 after the loop.
    ASSERT_TRUE(file.keep());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(name.rfind(folder_ + L"\\" + (i % 2 ? L"crp." : L"crqv."), 0), 0u);
    EXPECT_TRUE(names.insert(name).second);
  }
  EXPECT_EQ(listing().size(), 40u);
  // An existing name is never created over, nor a link followed.
  EXPECT_EQ(platform::create_new_file(*names.begin()), nullptr);
#ifndef _WIN32
  std::string target = platform::from_wide(path(L"target"), platform::CodePage::utf8);
  std::string link = platform::from_wide(path(L"link"), platform::CodePage::utf8);
  for (char* p : {&target[0], &link[0]})
    for (; *p; ++p)
      if (*p == '\\') *p = '/';
  // The link dangles, as its target is never created: a create that followed it would succeed and
  // make the target appear.
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(platform::create_new_file(path(L"link")), nullptr);
  EXPECT_FALSE(platform::path_exists(path(L"target")));
#endif
}

TEST_F(FileHelpers, ReadAllReadsAtMostTheBuffer) {
  write_file(path(L"data"), "0123456789");
  // The zeroed buffer supplies the end of the string after a four-byte read.
  char buffer[16] = {};
  int size = 4;
  EXPECT_EQ(core::file_read_all(path(L"data"), buffer, &size), CR_OK);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(std::string(buffer), "0123");
  // The size goes in as the capacity and comes back as the count read, here 16 in and 10 out, so
  // it is set anew before this call.
  size = 16;
  EXPECT_EQ(core::file_read_all(path(L"data"), buffer, &size), CR_OK);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(core::file_read_all(path(L"missing"), buffer, &size, {2, 1}), CR_ERR_OPEN_FILE);
}

TEST_F(FileHelpers, WipeDeleteRemovesTheFile) {
  EXPECT_EQ(core::file_wipe_delete(path(L"missing")), CR_OK);
  write_file(path(L"secret"), std::string(3000, 's'));
#ifndef _WIN32
  // A second name for the same bytes shows what the wipe left in them.
  std::string secret = platform::from_wide(path(L"secret"), platform::CodePage::utf8);
  std::string witness = platform::from_wide(path(L"witness"), platform::CodePage::utf8);
  for (std::string* s : {&secret, &witness})
    for (char& c : *s)
      if (c == '\\') c = '/';
  // The hard link keeps the bytes reachable after the delete, provided the wipe writes into the
  // file itself and not into a replacement.
  ASSERT_EQ(link(secret.c_str(), witness.c_str()), 0);
#endif
  EXPECT_EQ(core::file_wipe_delete(path(L"secret")), CR_OK);
  EXPECT_FALSE(platform::path_exists(path(L"secret")));
#ifndef _WIN32
  // Zeros are the second pass, after 0xFF, and the length is still 3000.
  EXPECT_EQ(read_file(path(L"witness")), std::string(3000, '\0'));
#endif
}

TEST_F(FileHelpers, CopyWaitsForASourceThatAppearsInTime) {
  // The producer puts the whole file in place at once, as one that writes
  // beside and renames does; a file seen half-written would be copied so.
  std::thread late([this] {
    // The default copy retries are 20 tries 100 ms apart, about two seconds, so a source appearing
    // after 1.5 seconds is still found.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    write_file(path(L"source.part"), "payload");
    platform::rename_no_replace(path(L"source.part"), path(L"source"));
  });
  // EXPECT, not ASSERT: returning before the join would destroy a running thread object and end
  // the program.
  EXPECT_EQ(core::file_copy(path(L"source"), path(L"target")), CR_OK);
  late.join();
  EXPECT_EQ(read_file(path(L"target")), "payload");
  EXPECT_FALSE(platform::path_exists(path(L"source")));
}

TEST_F(FileHelpers, CopyGivesUpOnASourceThatComesTooLate) {
  std::thread late([this] {
    // Three seconds lies beyond the roughly two seconds of tries, so the copy has given up before
    // the source exists.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    write_file(path(L"source"), "payload");
  });
  EXPECT_EQ(core::file_copy(path(L"source"), path(L"target")), 1);
  // The join also makes sure the source is completely written before it is read.
  late.join();
  EXPECT_EQ(read_file(path(L"source")), "payload");
  EXPECT_FALSE(platform::path_exists(path(L"target")));
}

TEST_F(FileHelpers, ReplaceOverAnExistingOutput) {
  write_file(path(L"out.txt"), "old contents");
  std::wstring work;
  platform::FileCommit file(platform::Contents::plain);
  ASSERT_EQ(core::work_file_create(L"cr", work, file), CR_OK);
  // 12 is the length of "new contents" without its terminating zero.
  ASSERT_TRUE(file.write("new contents", 12));
  ASSERT_TRUE(file.keep());
  EXPECT_EQ(core::file_replace(work, path(L"out.txt"), CR_OK), CR_OK);
  EXPECT_EQ(read_file(path(L"out.txt")), "new contents");
  EXPECT_EQ(listing(), std::set<std::wstring>{L"out.txt"});  // no work file, no leftovers
}

#ifndef _WIN32
// The old output's contents are wiped, not only unlinked: a reader that
// still holds the old file sees zeros once the new output stands.
TEST_F(FileHelpers, ReplaceWipesTheOldOutput) {
  write_file(path(L"out"), "old secret");
  write_file(path(L"work"), "new");
  // Opened before the replacement, this handle stays on the old file after the new one takes its
  // name.
  std::FILE* held = platform::open_file(path(L"out"), "rb");
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(core::file_replace(path(L"work"), path(L"out"), CR_OK), CR_OK);
  EXPECT_EQ(read_file(path(L"out")), "new");
  char seen[10] = {'x'};
  // The count matters as much as the bytes: most of the array starts as zero, so only a full read
  // shows that the zeros came from the file.
  EXPECT_EQ(std::fread(seen, 1, sizeof seen, held), sizeof seen);
  std::fclose(held);
  EXPECT_EQ(std::string(seen, sizeof seen), std::string(sizeof seen, '\0'));
  EXPECT_EQ(listing(), std::set<std::wstring>{L"out"});
}
#endif

TEST_F(FileHelpers, ReplaceOntoAMissingOutput) {
  write_file(path(L"work"), "contents");
  // A missing output is no error; there is simply nothing old to wipe.
  EXPECT_EQ(core::file_replace(path(L"work"), path(L"fresh"), CR_OK), CR_OK);
  EXPECT_EQ(read_file(path(L"fresh")), "contents");
  EXPECT_EQ(listing(), std::set<std::wstring>{L"fresh"});
}

TEST_F(FileHelpers, AFailedReplaceLosesNothing) {
  write_file(path(L"work"), "contents");
  // The output's folder does not exist: nothing can be written beside it.
  EXPECT_EQ(core::file_replace(path(L"work"), path(L"no folder\\out"), CR_OK, {2, 1}), CR_ERR_WRITE_FILE);
  EXPECT_EQ(read_file(path(L"work")), "contents");
  EXPECT_EQ(listing(), std::set<std::wstring>{L"work"});
}

TEST_F(FileHelpers, AnErrorCodeDropsTheWorkFile) {
  write_file(path(L"work"), "half done");
  write_file(path(L"out"), "kept");
  // The code passed in comes back unchanged and the output is not touched.
  EXPECT_EQ(core::file_replace(path(L"work"), path(L"out"), CR_ERR_DECRYPT), CR_ERR_DECRYPT);
  EXPECT_EQ(read_file(path(L"out")), "kept");
  EXPECT_EQ(listing(), std::set<std::wstring>{L"out"});
}

// Every write, sync and rename of a copy or a replacement failing in turn:
// the source (or work file) and the target stay byte for byte, nothing is
// left beside them, and the failure's code comes back.
TEST_F(FileHelpers, FaultsLoseNothing) {
  // At 8 KiB a piece this makes 8192, 8192 and 3616 bytes, so a write can fail at the start, in
  // the middle or at the end.
  const std::string work_bytes(20000, 'w');  // three pieces of the copy
  // One try without delay keeps the retries from hiding a fault or slowing the table.
  // CR_ERR_NO_MEMORY is the 1 that file_copy returns for any failure.
  struct Case {
    const char* what;
    std::function<cr_result()> operation;
    cr_result code;
  } cases[] = {
      {"replace", [&] { return core::file_replace(path(L"work"), path(L"out"), CR_OK, {1, 0}); }, CR_ERR_WRITE_FILE},
      {"copy", [&] { return core::file_copy(path(L"work"), path(L"out"), {1, 0}); }, CR_ERR_NO_MEMORY},
  };
  const std::filesystem::path folder(folder_);
  for (const Case& c : cases) {
    std::map<std::string, std::string> before;
    file_faults::run_table(
        {platform::FileStep::write, platform::FileStep::sync, platform::FileStep::rename},
        [&] {
          // Both files are written anew because a successful run consumes the work file and
          // changes the output.
          write_file(path(L"work"), work_bytes);
          write_file(path(L"out"), "the old output");
          before = file_faults::snapshot(folder);
        },
        c.operation,
        [&](const file_faults::Fault& fault, int result) {
          EXPECT_EQ(result, c.code) << c.what << ", " << file_faults::describe(fault);
          // Comparing the whole folder catches leftover files as well as changed contents.
          EXPECT_EQ(file_faults::snapshot(folder), before) << c.what << ", " << file_faults::describe(fault);
        });
    // The output can hold these bytes only after a run that succeeded, so the table must also have
    // got through without a fault.
    EXPECT_EQ(read_file(path(L"out")), work_bytes) << c.what;
  }
}

}  // namespace

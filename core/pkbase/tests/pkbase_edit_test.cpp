// Writable bases: the work copy, adding, removing and saving keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/api/call_frame.h"
#include "core/cr_api.h"
#include "core/pkbase/pkbase_object.h"
#include "core/pkbase/tests/pkbase_fixture.h"
#include "core/result_codes.h"
#include "platform/file_system.h"
#include "testing/file_fault_table.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using namespace pkbase_testing;
using Ids = std::vector<std::string>;

// Opens writable bases from bytes on disk and looks at their work copies directly, beside what the
// exports report.
class BaseEdit : public BaseTest {
 protected:
  cr_handle open_writable(const Bytes& bytes, int extra_size) {
    write_file(path("base.db"), bytes);
    cr_handle base = 0;
    EXPECT_EQ(cr_pkbase_load(context_, path("base.db").c_str(), extra_size, 1, &base), CR_OK);
    return base;
  }
  cr_handle key(int seed, const char* id) {
    cr_handle handle = 0;
    EXPECT_EQ(cr_pkey_put(record_for(seed).data(), id, &handle), CR_OK);
    return handle;
  }
  // Adds a key made from `seed` and closes the key.
  cr_result add(cr_handle base, int seed, const char* id, const Bytes* extra = nullptr) {
    cr_handle handle = key(seed, id);
    cr_result result = cr_pkbase_add(base, handle, extra != nullptr ? extra->data() : nullptr,
                                     extra != nullptr ? static_cast<int>(extra->size()) : 0);
    // Closed before the base is looked at, so the entry must stand without the key object.
    cr_pkey_close(handle);
    return result;
  }
  // Takes the path from the object behind the handle and reads the file from disk while the base
  // has it open, so it relies on pkbase_write flushing its bytes.
  Bytes work_copy(cr_handle base) {
    core::CallFrame frame;
    EXPECT_EQ(frame.find(base, CR_HANDLE_PKBASE).result(), CR_OK);
    if (!frame.ok()) return Bytes{};
    std::wstring name = frame.object<cr_pkbase>().work_path;
#ifndef _WIN32
    // Outside Windows a backslash is no separator, so the path is turned before the file is
    // opened.
    std::replace(name.begin(), name.end(), L'\\', L'/');
#endif
    return read_file(name);
  }
};

Bytes base_of(const std::vector<Bytes>& parts) {
  Bytes bytes;
  for (const Bytes& part : parts) append(bytes, part);
  return bytes;
}

TEST_F(BaseEdit, AddReplacesReusesOrAppends) {
  // Its record bytes are not all zero, so opening does not drop the entry and add finds a free
  // slot in the middle.
  Bytes stale_free = entry(7, "", 0);  // a free entry that still holds a record
  Bytes blocks = base_of({signature_block(1, 32), signature_block(2, 32), signature_block(3, 32)});
  // offset is where the new entry must lie, and length the size of the work copy afterwards.
  // Replacing or reusing an entry leaves the length at 864 = 3 * 288; 100 loose bytes at 864 are
  // overwritten and the file ends at 1152. The three blocks are together longer than one entry, so
  // writing at 576 stays within them and the length does not grow.
  struct Case {
    const char* name;
    Bytes base;
    const char* id;
    std::size_t offset;
    std::size_t length;
    Ids ids;
  } cases[] = {
      {"same identifier", base_of({entry(1, "a", 0), entry(2, "b", 0), entry(3, "c", 0)}), "b", 288, 864,
       {"a", "b", "c"}},
      {"free entry", base_of({entry(1, "a", 0), stale_free, entry(3, "c", 0)}), "d", 288, 864, {"a", "d", "c"}},
      {"100 bytes after the entries",
       base_of({entry(1, "a", 0), entry(2, "b", 0), entry(3, "c", 0), Bytes(100, 0x5A)}), "d", 864, 1152,
       {"a", "b", "c", "d"}},
      {"signature blocks after the entries", base_of({entry(1, "a", 0), entry(2, "b", 0), blocks}), "d", 576,
       576 + blocks.size(), {"a", "b", "d"}},
      {"empty", Bytes{}, "d", 0, 288, {"d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cr_handle base = open_writable(c.base, 0);
    ASSERT_EQ(add(base, 9, c.id), CR_OK);
    Bytes copy = work_copy(base);
    ASSERT_EQ(copy.size(), c.length);
    Bytes expected = entry(9, c.id, 0);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), copy.begin() + static_cast<std::ptrdiff_t>(c.offset)));
    // The walk reaches an appended entry only if entries_end moved along with the length.
    EXPECT_EQ(walk(base), c.ids);
    cr_pkbase_close(base);
    EXPECT_EQ(read_file(path("base.db")), c.base);  // unchanged until saved
  }
}

TEST_F(BaseEdit, AddWritesTheExtraDataOrZeros) {
  const int extra_size = 576;
  cr_handle base = open_writable(entry(1, "a", extra_size), extra_size);
  Bytes extra(extra_size, 0x3C);
  Bytes wrong(extra_size - 1, 0x3C);
  // One byte short of E is refused; the size check at the end shows that nothing was appended.
  EXPECT_EQ(add(base, 2, "b", &wrong), CR_ERR_PARAM);
  EXPECT_EQ(add(base, 2, "", &extra), CR_ERR_LENGTH);  // it would only make a free entry
  EXPECT_EQ(cr_pkbase_add(base, 0, nullptr, 0), CR_ERR_HANDLE);
  EXPECT_EQ(cr_pkbase_add(base, context_, nullptr, 0), CR_ERR_OBJECT);
  ASSERT_EQ(add(base, 2, "b", &extra), CR_OK);
  ASSERT_EQ(add(base, 1, "a"), CR_OK);  // replaced: its extra data becomes zeros

  for (const auto& expected : {std::make_pair("a", Bytes(extra_size, 0)), std::make_pair("b", extra)}) {
    // Filled with 0xFF so that zeros in the result must come from the call.
    Bytes got(extra_size, 0xFF);
    int size = extra_size;
    cr_handle found = 0;
    ASSERT_EQ(cr_pkbase_find(base, expected.first, got.data(), &size, &found), CR_OK);
    EXPECT_EQ(got, expected.second) << expected.first;
    cr_pkey_close(found);
  }
  // 2 * (288 + 576) = 1728 bytes: the refused adds and the replaced entry added nothing.
  EXPECT_EQ(work_copy(base).size(), 2u * (288 + extra_size));
  cr_pkbase_close(base);
}

TEST_F(BaseEdit, RemovingTheOnlyKeyLeavesAZeroEntryAndSavesAnEmptyFile) {
  cr_handle base = open_writable(entry(1, "only", 0), 0);
  EXPECT_EQ(cr_pkbase_remove(base, "other"), CR_ERR_KEY_NOT_IN_BASE);
  EXPECT_EQ(cr_pkbase_remove(base, nullptr), CR_ERR_PARAM);
  ASSERT_EQ(cr_pkbase_remove(base, "only"), CR_OK);
  // The zeroed entry now has an empty identifier, so a search among used entries passes over it.
  EXPECT_EQ(cr_pkbase_remove(base, "only"), CR_ERR_KEY_NOT_IN_BASE);
  // Removal blanks the entry in place and keeps the length; saving is what leaves it out.
  EXPECT_EQ(work_copy(base), Bytes(288, 0));
  EXPECT_EQ(walk(base), Ids{});
  ASSERT_EQ(cr_pkbase_save(base, path("saved.db").c_str()), CR_OK);
  EXPECT_TRUE(fs::exists(path("saved.db")));
  EXPECT_EQ(fs::file_size(path("saved.db")), 0u);

  // The zero entry is the first free one.
  ASSERT_EQ(add(base, 2, "next"), CR_OK);
  // Still 288 bytes: the new key took offset 0 instead of being appended at 288.
  EXPECT_EQ(work_copy(base), entry(2, "next", 0));
  cr_pkbase_close(base);
}

TEST_F(BaseEdit, WorkCopyIsPrivateAndGoesWithTheBase) {
  Bytes original = base_of({entry(1, "a", 0), free_entry(0), entry(2, "b", 0)});
  cr_handle base = open_writable(original, 0);
  std::vector<std::string> files = temporary_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].rfind("OPK.", 0), 0u) << files[0];
  EXPECT_EQ(files[0].find_first_not_of("0123456789", 4), std::string::npos) << files[0];
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(stat((temp_ / files[0]).string().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
  // The copy leaves out the all-zero entry.
  EXPECT_EQ(work_copy(base), base_of({entry(1, "a", 0), entry(2, "b", 0)}));
  ASSERT_EQ(add(base, 3, "c"), CR_OK);
  ASSERT_EQ(cr_pkbase_remove(base, "a"), CR_OK);
  ASSERT_EQ(cr_pkbase_close(base), CR_OK);
  EXPECT_EQ(read_file(path("base.db")), original);
  EXPECT_TRUE(temporary_files().empty());

  // cr_uninit releases the base and its work copy with the context.
  ASSERT_EQ(cr_pkbase_open(nullptr, 0, 1, &base), CR_OK);
  ASSERT_EQ(add(base, 3, "c"), CR_OK);
  EXPECT_EQ(temporary_files().size(), 1u);
  // The added 1 counts the base left open; add has already closed its key.
  EXPECT_EQ(cr_uninit(context_), CR_OPEN_OBJECTS + 1);
  // The handle is dead now, and the fixture must not be left holding it.
  context_ = 0;
  EXPECT_TRUE(temporary_files().empty());
  EXPECT_EQ(cr_pkbase_close(base), CR_ERR_HANDLE);

  // No temporary folder to make the copy in: 14, and nothing is left.
  int flags = 0;
  ASSERT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context_), CR_OK);
  // Both variables point to a missing folder, so neither can stand in for the other.
  platform::set_environment("TMP", (folder_ / "missing").wstring());
  platform::set_environment("TEMP", (folder_ / "missing").wstring());
  EXPECT_EQ(cr_pkbase_open(path("base.db").c_str(), 0, 1, &base), CR_ERR_OPEN_BASE);
  // base still held the old handle, so 0 shows that a failed open clears it.
  EXPECT_EQ(base, 0);
  EXPECT_TRUE(temporary_files().empty());
  EXPECT_EQ(read_file(path("base.db")), original);
}

TEST_F(BaseEdit, SaveReplacesTheTargetOrLeavesItAsItWas) {
  Bytes blocks = base_of({signature_block(1, 20), signature_block(2, 32)});
  Bytes original = base_of({entry(1, "a", 0), free_entry(0), entry(2, "b", 0), blocks});
  cr_handle base = open_writable(original, 0);
  ASSERT_EQ(add(base, 3, "c"), CR_OK);  // over the blocks, which no longer sign the base

  // Saved over its own file: free entries dropped.
  ASSERT_EQ(cr_pkbase_save(base, path("base.db").c_str()), CR_OK);
  Bytes saved = read_file(path("base.db"));
  // Guards the iterator range below, which needs 864 bytes.
  ASSERT_GE(saved.size(), 3u * 288);
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 3 * 288),
            base_of({entry(1, "a", 0), entry(2, "b", 0), entry(3, "c", 0)}));
  // Opening had already dropped the zero entry and no key was removed since, so saving has nothing
  // left to leave out and the sizes agree.
  EXPECT_EQ(saved.size(), work_copy(base).size());

  // A longer file is replaced whole.
  write_file(path("longer.db"), Bytes(5000, 0x77));
  ASSERT_EQ(cr_pkbase_save(base, path("longer.db").c_str()), CR_OK);
  EXPECT_EQ(read_file(path("longer.db")), saved);

  // Targets that cannot be written: 14, nothing beside them, the base still usable.
  fs::create_directories(folder_ / "folder" / "inside");
  // A folder that is not empty cannot be replaced by renaming a file onto it.
  EXPECT_EQ(cr_pkbase_save(base, path("folder").c_str()), CR_ERR_OPEN_BASE);
  EXPECT_EQ(cr_pkbase_save(base, (folder_ / "missing" / "x.db").string().c_str()), CR_ERR_OPEN_BASE);
  EXPECT_EQ(cr_pkbase_save(base, nullptr), CR_ERR_PARAM);
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder_)) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  // An exact list, so a new file left beside a failed target would show up.
  EXPECT_EQ(names, (std::vector<std::string>{"base.db", "folder", "longer.db", "tmp"}));
  EXPECT_TRUE(fs::is_directory(folder_ / "folder" / "inside"));
  EXPECT_EQ(walk(base), (Ids{"a", "b", "c"}));
  cr_pkbase_close(base);

  cr_handle reopened = 0;
  ASSERT_EQ(cr_pkbase_open(path("base.db").c_str(), 0, 0, &reopened), CR_OK);
  EXPECT_EQ(walk(reopened), (Ids{"a", "b", "c"}));
  cr_pkbase_close(reopened);
}

// Every write, sync and rename of a save, and of the work copy an opening
// makes, failing in turn: the base file and the folders stay as they were,
// nothing is left beside them; 47 for a file not written whole, 14 for a
// save not moved into place.
TEST_F(BaseEdit, FaultsLoseNothing) {
  const Bytes original = base_of({entry(1, "a", 0), free_entry(0), entry(2, "b", 0), entry(3, "c", 0)});
  write_file(path("base.db"), original);
  // Opened before the faults start, so its work copy is part of each snapshot of the temporary
  // folder.
  cr_handle opened = open_writable(original, 0);
  ASSERT_NE(opened, 0);
  using platform::FileStep;
  struct Case {
    const char* what;
    std::vector<FileStep> steps;
    std::function<int()> operation;
  } cases[] = {
      {"save", {FileStep::write, FileStep::sync, FileStep::rename},
       [&] { return cr_pkbase_save(opened, path("base.db").c_str()); }},
      {"work copy", {FileStep::write, FileStep::sync},
       [&] {
         cr_handle base = 0;
         const cr_result result = cr_pkbase_load(context_, path("base.db").c_str(), 0, 1, &base);
         // A load that gets through must not leave its work copy behind for the next comparison.
         if (result == CR_OK) cr_pkbase_close(base);
         return result;
       }},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> before, temporary;
    file_faults::run_table(
        c.steps,
        [&] {
          // Written again before the snapshots, since a save that gets through drops the free
          // entry and would change what later runs start from.
          write_file(path("base.db"), original);
          before = file_faults::snapshot(folder_);
          temporary = file_faults::snapshot(temp_);
        },
        c.operation,
        [&](const file_faults::Fault& fault, int result) {
          const std::string what = std::string(c.what) + ", " + file_faults::describe(fault);
          // Only the failed move into place gives 14; failed writes and syncs both give 47.
          EXPECT_EQ(result, fault.step == FileStep::rename ? CR_ERR_OPEN_BASE : CR_ERR_WRITE_FILE) << what;
          EXPECT_EQ(file_faults::snapshot(folder_), before) << what;
          // The failed operation must leave no temporary file, and the work copy of `opened` must
          // be untouched.
          EXPECT_EQ(file_faults::snapshot(temp_), temporary) << what;
        });
  }
  // The same base went through the failed saves and must still be usable.
  EXPECT_EQ(walk(opened), (Ids{"a", "b", "c"}));
  cr_pkbase_close(opened);
}

}  // namespace

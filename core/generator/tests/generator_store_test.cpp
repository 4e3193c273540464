// The stored state: "prnd.db3", the carrier pages, seeding from them with
// the write-back, and a second process seeding from the same file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/checksums.h"
#include "core/generator/generator_status.h"
#include "core/generator/tests/generator_test_support.h"
#include "platform/file_system.h"
#include "platform/library.h"
#include "testing/file_fault_table.h"
#include "testing/test_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, just as an empty file does, so a test that
// cares about the difference has to check the size or fs::exists.
Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes when the function returns, which flushes it, so a read straight afterwards
// sees the bytes.
void write_bytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class StateFileTest : public generator_test::GeneratorTest {
 protected:
  // This override hides the base's SetUp, so it has to call it itself. file_ is only a name here;
  // nothing exists under it until a test writes it.
  void SetUp() override {
    GeneratorTest::SetUp();
    file_ = folder_ / "prnd.db3";
  }
  void TearDown() override { GeneratorTest::TearDown(); }

  // A valid state file, written by a seeded generator, which is then forgotten.
  Bytes make_state_file() {
    seed();
    EXPECT_EQ(generator_state_save(file_.wstring().c_str()), CR_OK);
    // Without this, generator_init_from_state would find the generator seeded and answer CR_OK
    // without opening the file, and the tests below would prove nothing about reading.
    generator_testing::forget_seed();
    return read_bytes(file_);
  }

  // The order of directory_iterator is unspecified, so callers compare the names only where one
  // entry is expected and otherwise compare the count.
  std::vector<fs::path> folder_entries() {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename());
    return names;
  }

  testing_support::TestFolder folder_{"generator-store"};
  fs::path file_;
};

TEST_F(StateFileTest, RoundTripAndLayout) {
  Bytes stored = make_state_file();
  ASSERT_EQ(stored.size(), GENERATOR_FILE_SIZE);
  EXPECT_EQ(0, std::memcmp(stored.data(), "prnd", 4));
  // The check value is stored low byte first: bytes 78 56 34 12 at 76 to 79 give 0x12345678. The
  // top byte is cast before its shift because as a promoted int a value of 0x80 or more would run
  // into the sign bit.
  std::uint32_t check = stored[76] | stored[77] << 8 | stored[78] << 16 | static_cast<std::uint32_t>(stored[79]) << 24;
  // The check covers the 72 state bytes from offset 4 and not the magic before them, so the file
  // is 4 + 72 + 4 = 80 bytes.
  EXPECT_EQ(check, record_check_value(stored.data() + 4, GENERATOR_STATE_SIZE));
  // A single entry shows that the save left no temporary file beside the result.
  EXPECT_EQ(folder_entries(), std::vector<fs::path>{"prnd.db3"});

  EXPECT_EQ(generator_state_read_file(file_.wstring()), CR_OK);
  EXPECT_EQ(generator_ready(), CR_OK);
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(stat(file_.c_str(), &info), 0);
  // The mask 077 keeps the permission bits of group and others: mode 0600 gives 0 and passes, 0644
  // gives 044 and fails.
  EXPECT_EQ(info.st_mode & 077, 0u) << "the state file is the owner's only";
#endif
}

TEST_F(StateFileTest, DamagedFilesAreRefused) {
  const Bytes good = make_state_file();
  struct Case {
    const char* what;
    Bytes bytes;
    cr_result code;
  };
  Bytes short_file(good.begin(), good.end() - 1);
  Bytes long_file = good;
  long_file.push_back(0);
  Bytes bad_magic = good;
  // Only the case of one letter differs. The check value does not cover the magic, so this damage
  // is told by its own code and not as CR_ERR_CRC.
  bad_magic[0] = 'P';
  Bytes state_changed = good;
  // Offset 40 lies inside the state (4 to 75), so the stored check value no longer fits it. Offset
  // 79 below is the top byte of the check value itself, which tests the other side of the same
  // comparison.
  state_changed[40] ^= 0x01;
  Bytes check_changed = good;
  check_changed[79] ^= 0x80;
  const Case cases[] = {{"79 bytes", short_file, CR_ERR_READ_FILE},  {"81 bytes", long_file, CR_ERR_READ_FILE},
                        {"empty", {}, CR_ERR_READ_FILE},             {"magic", bad_magic, CR_ERR_NO_RANDOM},
                        {"state byte", state_changed, CR_ERR_CRC},   {"check value", check_changed, CR_ERR_CRC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(file_, c.bytes);
    EXPECT_EQ(generator_state_read_file(file_.wstring()), c.code);
    // External seeding is not allowed here, so the file's own error has to come back. The code
    // must match that of the plain read above.
    EXPECT_EQ(generator_init_from_state(file_.wstring().c_str(), false), c.code);
    EXPECT_EQ(generator_ready(), CR_ERR_NO_RANDOM);
    EXPECT_EQ(read_bytes(file_), c.bytes);  // nothing written back
  }
  EXPECT_EQ(generator_state_read_file((folder_ / "missing").wstring()), CR_ERR_OPEN_FILE);
}

TEST_F(StateFileTest, InitFromFileWritesTheNextStateBackOnce) {
  const Bytes before = make_state_file();
  ASSERT_EQ(generator_init_from_state(file_.wstring().c_str(), false), CR_OK);
  EXPECT_TRUE(core::generator_seeded().load());
  const Bytes after = read_bytes(file_);
  // The size is checked before the contents because an emptied file would also differ from the old
  // one and pass the next check.
  ASSERT_EQ(after.size(), GENERATOR_FILE_SIZE);
  // If the same state stayed in the file, the next start would seed from it a second time.
  EXPECT_NE(after, before);
  EXPECT_EQ(folder_entries(), std::vector<fs::path>{"prnd.db3"});

  // Already seeded: nothing read, nothing written.
  ASSERT_EQ(generator_init_from_state(file_.wstring().c_str(), false), CR_OK);
  EXPECT_EQ(read_bytes(file_), after);

  // The file written back reads again.
  generator_testing::forget_seed();
  EXPECT_EQ(generator_state_read_file(file_.wstring()), CR_OK);
}

TEST_F(StateFileTest, MissingFileSeedsExternallyWhenAllowed) {
  fs::path missing = folder_ / "new.db3";
  // With external seeding off, a missing file is an error, and the failed call must not create it.
  EXPECT_EQ(generator_init_from_state(missing.wstring().c_str(), false), CR_ERR_OPEN_FILE);
  EXPECT_FALSE(fs::exists(missing));

  // The tests' library looks at this variable on every call, so the answer can be changed while
  // the program runs.
  ASSERT_TRUE(platform::set_environment("GENERATOR_TEST_RANDOM_LIBRARY", L"cancel"));
  EXPECT_EQ(generator_init_from_state(missing.wstring().c_str(), true), CR_ERR_CANCELLED);
  ASSERT_TRUE(platform::set_environment("GENERATOR_TEST_RANDOM_LIBRARY", L""));
  EXPECT_FALSE(fs::exists(missing));

  EXPECT_EQ(generator_init_from_state(missing.wstring().c_str(), true), CR_OK);
  EXPECT_EQ(read_bytes(missing).size(), GENERATOR_FILE_SIZE);

  // A write that fails after external seeding reports it; the seed stays.
  generator_testing::forget_seed();
  fs::path no_folder = folder_ / "absent" / "prnd.db3";
  // The parent folder does not exist, so the bytes are obtained but the file cannot be created.
  // This differs from a failed write-back after seeding from a stored state, which takes the seed
  // away again, as AnotherCarrierIsNotWritten shows.
  EXPECT_EQ(generator_init_from_state(no_folder.wstring().c_str(), true), CR_ERR_WRITE_FILE);
  EXPECT_EQ(generator_ready(), CR_OK);
}

TEST_F(StateFileTest, EmptyPathMeansAppDataThenTmp) {
  std::wstring saved_app_data = platform::environment("APPDATA");
  // make_state_file writes prnd.db3 straight into folder_, so APPDATA has to name that same folder
  // for the call below to come upon the file. The old value is put back at the end because the
  // variable belongs to the whole process and later tests would see it.
  ASSERT_TRUE(platform::set_environment("APPDATA", folder_.wide()));
  make_state_file();
  EXPECT_EQ(generator_init_from_state(L"", false), CR_OK);
  EXPECT_NE(read_bytes(file_), Bytes{});
  platform::set_environment("APPDATA", saved_app_data);
}

TEST_F(StateFileTest, FailedWritesKeepTheOldFile) {
  // make_state_file ends by forgetting the seed, which is what makes the save below fail. The
  // second half of the test has to seed again to get as far as the write.
  const Bytes before = make_state_file();
  // Not seeded: nothing to export, the old file stays and no new one is left.
  EXPECT_EQ(generator_state_save(file_.wstring().c_str()), CR_ERR_NO_RANDOM);
  EXPECT_EQ(read_bytes(file_), before);
  EXPECT_EQ(folder_entries(), std::vector<fs::path>{"prnd.db3"});

  // A folder in the file's place cannot be replaced.
  seed();
  fs::path blocked = folder_ / "blocked";
  fs::create_directory(blocked);
  EXPECT_EQ(generator_state_save(blocked.wstring().c_str()), CR_ERR_WRITE_FILE);
  EXPECT_TRUE(fs::is_directory(blocked));
  // The two entries are prnd.db3 and the folder "blocked"; a temporary file left over from the
  // failed save would make three.
  EXPECT_EQ(folder_entries().size(), 2u);
  EXPECT_EQ(generator_state_save(nullptr), CR_ERR_PARAM);  // neither path nor carrier
}

// Every write, sync and rename of a save failing in turn: the old file
// stays byte for byte, nothing is left beside it, 47 comes back.
TEST_F(StateFileTest, FaultsKeepTheOldFile) {
  const Bytes old = make_state_file();
  // A save needs a seeded generator, otherwise it would stop at CR_ERR_NO_RANDOM before it reached
  // the file steps that are to fail.
  seed();
  std::map<std::string, std::string> before;
  // The first function puts the old file back and records the folder, the second saves, and the
  // third compares the folder with that record. `before` is declared outside because one function
  // fills it and another reads it.
  file_faults::run_table(
      {platform::FileStep::write, platform::FileStep::sync, platform::FileStep::rename},
      [&] {
        write_bytes(file_, old);
        before = file_faults::snapshot(folder_);
      },
      [&] { return generator_state_save(file_.wstring().c_str()); },
      [&](const file_faults::Fault& fault, int result) {
        EXPECT_EQ(result, CR_ERR_WRITE_FILE) << file_faults::describe(fault);
        EXPECT_EQ(file_faults::snapshot(folder_), before) << file_faults::describe(fault);
      });
  // Whichever run came last, the file must be whole and readable, be it the old one or a new one.
  EXPECT_EQ(read_bytes(file_).size(), GENERATOR_FILE_SIZE);
  EXPECT_EQ(generator_state_read_file(file_.wstring()), CR_OK);
}

TEST_F(StateFileTest, LongPathsAreRefused) {
  seed();
  std::wstring longest = folder_.wide() + L"/";
  // The name is filled up to exactly one character over the limit: a folder part of 40 characters
  // gets GENERATOR_STATE_PATH_MAX + 1 - 40 letters. The folder part must be shorter than the
  // limit, since the subtraction is unsigned and would wrap to a huge count.
  longest.append(GENERATOR_STATE_PATH_MAX + 1 - longest.size(), L'a');
  EXPECT_EQ(generator_state_save(longest.c_str()), CR_ERR_PARAM);
  EXPECT_EQ(generator_state_read_file(longest), CR_ERR_PARAM);
  generator_testing::forget_seed();
  // External seeding is allowed here and still does not happen: a path that is too long is refused
  // outright and leaves the generator unseeded.
  EXPECT_EQ(generator_init_from_state(longest.c_str(), true), CR_ERR_PARAM);
  EXPECT_EQ(generator_ready(), CR_ERR_NO_RANDOM);
}

#ifndef _WIN32
TEST_F(StateFileTest, ALinkInTheFilesPlaceIsReplacedNotFollowed) {
  seed();
  fs::path victim = folder_ / "victim";
  write_bytes(victim, Bytes{'k', 'e', 'e', 'p'});
  // Opening file_ for writing would go through the link and overwrite "victim". The save has to
  // put a new file under the name itself, so that the link disappears and its target keeps its
  // four bytes.
  fs::create_symlink(victim, file_);
  ASSERT_EQ(generator_state_save(file_.wstring().c_str()), CR_OK);
  EXPECT_EQ(read_bytes(victim), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_FALSE(fs::is_symlink(file_));
  EXPECT_EQ(read_bytes(file_).size(), GENERATOR_FILE_SIZE);
}
#endif

// Runs the helper program on `state`, which writes what it drew to `output`.
int run_helper(const fs::path& state, const fs::path& output) {
#ifdef _WIN32
  std::wstring program = platform::program_directory() + L"generator_draw_helper.exe";
  // The paths are quoted because they may contain spaces. CreateProcessW may write into its
  // command line, which is why it gets the string's own buffer and not a constant.
  std::wstring command = L"\"" + program + L"\" \"" + state.wstring() + L"\" \"" + output.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  // Starts as a failure, so that a GetExitCodeProcess that does not succeed is not taken for exit
  // code 0.
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  // The process and its first thread come with separate handles, and both have to be closed.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
#else
  std::wstring folder = platform::program_directory();
  // Each wide character is narrowed on its own, which holds only for a program folder with an
  // ASCII path.
  std::string program = std::string(folder.begin(), folder.end()) + "generator_draw_helper";
  std::string a = state.string(), b = output.string();
  // The argument list takes non-const pointers and must end in a null pointer. The three strings
  // have to live until the spawn call returns.
  char* argv[] = {program.data(), a.data(), b.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so anything but 0 means that no child was
  // started.
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  // A child ended by a signal has no exit code and counts as -1. Real exit codes here are 0 to
  // 255, so the two cannot be confused.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
#endif
}

// Two processes given the same stored state draw different output.
TEST_F(StateFileTest, TwoProcessesFromOneStateDrawDifferently) {
  const Bytes stored = make_state_file();
  std::vector<std::string> drawn;
  for (const char* name : {"first", "second"}) {
    fs::path copy = folder_ / (std::string(name) + ".db3");
    fs::path output = folder_ / (std::string(name) + ".txt");
    // Each process gets its own copy because it overwrites the file it seeds from. With one shared
    // file the second process would start from a different state and the test would show nothing.
    write_bytes(copy, stored);
    ASSERT_EQ(run_helper(copy, output), 0) << name;
    Bytes text = read_bytes(output);
    drawn.emplace_back(text.begin(), text.end());
    EXPECT_EQ(drawn.back().size(), 64u);
    EXPECT_NE(read_bytes(copy), stored);  // each wrote its next state back
  }
  // The stored bytes were identical, so the difference has to come from something fresh that each
  // process adds.
  EXPECT_NE(drawn[0], drawn[1]);
}

// An in-memory carrier: ROM identifier and 32-byte pages, with failures to
// order and a hook run at each identifier read.
class FakeCarrier : public CarrierPages {
 public:
  explicit FakeCarrier(std::uint8_t family, std::uint8_t serial = 1) {
    // The identifier is the family, the serial, five fixed bytes and a CRC-8 over those seven. Two
    // carriers with different serials therefore differ in identifier and, through the next loop,
    // in memory.
    std::uint8_t id[8] = {family, serial, 2, 3, 4, 5, 6, 0};
    id[7] = crc8_onewire(id, 7);
    std::memcpy(id_, id, 8);
    // Gives each page recognisable old contents, so that overwritten bytes show up. With serial 1,
    // byte 128 is 128 * 13 + 1 = 1665, which is 129 after the cut to eight bits.
    for (std::size_t i = 0; i < sizeof memory_; ++i) memory_[i] = static_cast<std::uint8_t>(i * 13 + serial);
  }

  cr_result read_rom_id(std::uint8_t id[8]) override {
    // Only `present` affects the identifier; failing_reads does not. A test can thus have a
    // carrier that identifies itself while its pages fail to read.
    if (!present) return CR_ERR_NO_TM;
    std::memcpy(id, id_, 8);
    return CR_OK;
  }
  cr_result read(int address, int count, std::uint8_t* out) override {
    // Each failing call uses up one from the counter, so a value of 2 makes two calls fail and
    // lets the third through.
    if (!present || failing_reads > 0) {
      if (failing_reads > 0) --failing_reads;
      return CR_ERR_READ_TM;
    }
    // A read may not cross a page: at address 140, byte 12 of its page, at most 20 bytes are
    // allowed. The negative address is tested first, before the remainder is taken.
    if (address < 0 || count < 1 || count > 32 || address % 32 + count > 32 ||
        address + count > static_cast<int>(sizeof memory_))
      return CR_ERR_PARAM;
    std::memcpy(out, memory_ + address, static_cast<std::size_t>(count));
    return CR_OK;
  }
  cr_result write(int address, const std::uint8_t page[32]) override {
    if (!present || failing_writes > 0) {
      if (failing_writes > 0) --failing_writes;
      return CR_ERR_WRITE_TM;
    }
    if (address < 0 || address % 32 != 0 || address + 32 > static_cast<int>(sizeof memory_)) return CR_ERR_PARAM;
    std::memcpy(memory_ + address, page, 32);
    // Only pages really stored are counted, so 0 proves that memory was left alone, whatever was
    // tried.
    ++writes;
    return CR_OK;
  }

  Bytes page(int address) const { return Bytes(memory_ + address, memory_ + address + 32); }
  // Applying the same value twice restores the byte, which is how ReadFailures undoes its damage.
  void poke(int address, std::uint8_t xor_value) { memory_[address] ^= xor_value; }
  Bytes id() const { return Bytes(id_, id_ + 8); }

  bool present = true;
  int failing_reads = 0;
  int failing_writes = 0;
  int writes = 0;

 private:
  std::uint8_t id_[8];
  std::uint8_t memory_[1024];
};

// A reader slot whose carrier the test can exchange after some identifier reads.
class CarrierSlot : public CarrierPages {
 public:
  // The slot keeps a plain pointer and owns nothing, so the carriers must outlive it.
  explicit CarrierSlot(FakeCarrier* carrier) : carrier_(carrier) {}
  void swap_after(int id_reads, FakeCarrier* next) {
    // Counts from the identifier reads made so far. On a new slot, swap_after(1, next) lets the
    // first read see the old carrier and the second read see `next`.
    swap_at_ = reads_ + id_reads;
    next_ = next;
  }
  cr_result read_rom_id(std::uint8_t id[8]) override {
    if (next_ != nullptr && reads_ == swap_at_) carrier_ = next_;
    ++reads_;
    return carrier_->read_rom_id(id);
  }
  // Pages go to whichever carrier is in the slot at that moment, so a writer that did not notice
  // the exchange would change the new one.
  cr_result read(int address, int count, std::uint8_t* out) override { return carrier_->read(address, count, out); }
  cr_result write(int address, const std::uint8_t page[32]) override { return carrier_->write(address, page); }

 private:
  FakeCarrier* carrier_;
  FakeCarrier* next_ = nullptr;
  int reads_ = 0;
  int swap_at_ = -1;
};

using CarrierStateTest = generator_test::GeneratorTest;

TEST_F(CarrierStateTest, WriteThenReadFollowsThePageMap) {
  FakeCarrier carrier(0x0C);
  const Bytes old_shared = carrier.page(128);
  seed();
  ASSERT_EQ(generator_state_write_carrier(carrier, nullptr), CR_OK);

  Bytes shared = carrier.page(128);
  // The first two bytes of the page hold a CRC-16 of the other 30, low byte first.
  std::uint16_t crc = crc16_compute(shared.data() + 2, 30);
  EXPECT_EQ(shared[0], crc & 0xFF);
  EXPECT_EQ(shared[1], crc >> 8);
  // Bytes 10-15 and 20-31 belong to others and stay.
  EXPECT_TRUE(std::equal(shared.begin() + 10, shared.begin() + 16, old_shared.begin() + 10));
  EXPECT_TRUE(std::equal(shared.begin() + 20, shared.end(), old_shared.begin() + 20));
  // The state is split: 8 bytes on page 128 and 32 each on pages 448 and 480, 72 in all. It has to
  // be joined in this order before the check value can be compared.
  Bytes state(shared.begin() + 2, shared.begin() + 10);
  for (int address : {448, 480}) {
    Bytes p = carrier.page(address);
    state.insert(state.end(), p.begin(), p.end());
  }
  std::uint32_t check = shared[16] | shared[17] << 8 | shared[18] << 16 | static_cast<std::uint32_t>(shared[19]) << 24;
  EXPECT_EQ(check, record_check_value(state.data(), state.size()));

  generator_testing::forget_seed();
  std::uint8_t id[8] = {};
  ASSERT_EQ(generator_state_read_carrier(carrier, id), CR_OK);
  EXPECT_EQ(Bytes(id, id + 8), carrier.id());
  EXPECT_EQ(generator_ready(), CR_OK);
}

TEST_F(CarrierStateTest, ReadFailures) {
  FakeCarrier carrier(0x04);
  seed();
  ASSERT_EQ(generator_state_write_carrier(carrier, nullptr), CR_OK);
  generator_testing::forget_seed();
  std::uint8_t id[8];

  struct Case {
    const char* what;
    int address;  // byte changed, or -1
    int failing_reads;
    bool present;
    cr_result code;
  };
  // Byte 140 is one of those belonging to others, yet the page's CRC covers it, so changing it
  // still counts. Pages 448 and 480 hold nothing but state, so damage there shows only in the
  // check value. 100 failing reads outlast the retries, while 2 do not.
  const Case cases[] = {
      {"page 128 CRC", 140, 0, true, CR_ERR_CRC},     {"state on page 448", 460, 0, true, CR_ERR_CRC},
      {"state on page 480", 511, 0, true, CR_ERR_CRC}, {"reads fail", -1, 100, true, CR_ERR_READ_TM},
      {"no carrier", -1, 0, false, CR_ERR_READ_TM},   {"two reads fail, the third holds", -1, 2, true, CR_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.address >= 0) carrier.poke(c.address, 0x40);
    carrier.failing_reads = c.failing_reads;
    carrier.present = c.present;
    EXPECT_EQ(generator_state_read_carrier(carrier, id), c.code);
    EXPECT_EQ(generator_ready(), c.code == CR_OK ? CR_OK : CR_ERR_NO_RANDOM);
    if (c.address >= 0) carrier.poke(c.address, 0x40);
    carrier.failing_reads = 0;
    carrier.present = true;
    // The successful case leaves the generator seeded, which would spoil the generator_ready check
    // of a case added after it.
    generator_testing::forget_seed();
  }
}

TEST_F(CarrierStateTest, FamiliesAndWriteFailures) {
  seed();
  std::uint8_t id[8];
  for (std::uint8_t family : {0x01, 0x08, 0x00}) {
    FakeCarrier other(family);
    EXPECT_EQ(generator_state_write_carrier(other, nullptr), CR_ERR_NOT_AVAILABLE);
    EXPECT_EQ(generator_state_read_carrier(other, id), CR_ERR_NOT_AVAILABLE);
    // An unsupported family must be refused before a page is touched, since the carrier may be in
    // use for something else.
    EXPECT_EQ(other.writes, 0);
  }
  for (std::uint8_t family : {0x04, 0x06, 0x0A, 0x0C, 0x8C}) {
    FakeCarrier accepted(family);
    EXPECT_EQ(generator_state_write_carrier(accepted, nullptr), CR_OK) << int{family};
  }

  FakeCarrier carrier(0x06);
  carrier.present = false;
  EXPECT_EQ(generator_state_write_carrier(carrier, nullptr), CR_ERR_NO_TM);
  carrier.present = true;
  carrier.failing_writes = 100;
  EXPECT_EQ(generator_state_write_carrier(carrier, nullptr), CR_ERR_WRITE_TM);
  carrier.failing_writes = 4;  // four failed tries, the fifth writes
  EXPECT_EQ(generator_state_write_carrier(carrier, nullptr), CR_OK);
  // Page 128 is shared, so a save has to read it to keep the others' bytes. When that fails the
  // save reports CR_ERR_WRITE_TM, although the failing step is a read.
  carrier.failing_reads = 10;  // page 128 never reads the same twice
  EXPECT_EQ(generator_state_write_carrier(carrier, nullptr), CR_ERR_WRITE_TM);
}

TEST_F(CarrierStateTest, AnotherCarrierIsNotWritten) {
  FakeCarrier first(0x0C, 1);
  FakeCarrier second(0x0C, 2);
  seed();
  ASSERT_EQ(generator_state_write_carrier(first, nullptr), CR_OK);
  generator_testing::forget_seed();

  // Seeding from the first carrier, which is replaced before the write-back.
  CarrierSlot slot(&first);
  // The read that seeds sees the first identifier, and the next identifier read, before the
  // write-back, already sees the second carrier. Both have the same family, so only the full
  // identifier tells them apart.
  slot.swap_after(1, &second);
  const Bytes second_page = second.page(448);
  EXPECT_EQ(generator_init_from_state(nullptr, false, &slot), CR_ERR_WRITE_TM);
  EXPECT_EQ(second.writes, 0);
  EXPECT_EQ(second.page(448), second_page);
  EXPECT_EQ(generator_ready(), CR_ERR_NO_RANDOM);  // a failed write-back unseeds

  // The same without an exchange: seeded, and the carrier holds a new state.
  const Bytes first_page = first.page(448);
  CarrierSlot steady(&first);
  // The failed attempt wrote nothing to the first carrier either, so its stored state can still be
  // used. A new slot is taken because the old one now holds the second carrier.
  EXPECT_EQ(generator_init_from_state(nullptr, false, &steady), CR_OK);
  EXPECT_EQ(generator_ready(), CR_OK);
  EXPECT_NE(first.page(448), first_page);
  EXPECT_EQ(generator_init_from_state(nullptr, false, nullptr), CR_OK);  // already seeded
}

TEST_F(CarrierStateTest, EmptyCarrierSeedsExternallyWhenAllowed) {
  FakeCarrier blank(0x8C);  // page 128's CRC does not hold
  EXPECT_EQ(generator_init_from_state(nullptr, false, &blank), CR_ERR_CRC);
  EXPECT_EQ(blank.writes, 0);
  EXPECT_EQ(generator_init_from_state(nullptr, true, &blank), CR_OK);
  // One write for each of the pages 128, 448 and 480, without repeats.
  EXPECT_EQ(blank.writes, 3);
  generator_testing::forget_seed();
  std::uint8_t id[8];
  EXPECT_EQ(generator_state_read_carrier(blank, id), CR_OK);
  // A carrier alone is a valid target; only a call with neither path nor carrier is refused. The
  // read just above has seeded the generator again, which the save needs.
  EXPECT_EQ(generator_state_save(nullptr, &blank), CR_OK);
}

}  // namespace

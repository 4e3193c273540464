// The key centre's table, subscribers' packages, installing them and
// moving installed files to another main key: against the files of the
// independent model, the edge cases of each layout, and the file faults.
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "core/netkey/tests/netkey_test_support.h"
#include "testing/file_fault_table.h"

namespace {

using namespace netkey_test;

// Adds the eight little-endian words of a 32-byte value modulo 2^32, written out here so that the
// tests do not check the library's sums with its own code. Eight words of 1 give 8.
std::uint32_t sum_of(const std::uint8_t* value) {
  std::uint32_t sum = 0;
  for (int i = 0; i < 32; i += 4)
    sum += static_cast<std::uint32_t>(value[i]) | static_cast<std::uint32_t>(value[i + 1]) << 8 |
           static_cast<std::uint32_t>(value[i + 2]) << 16 | static_cast<std::uint32_t>(value[i + 3]) << 24;
  return sum;
}

// Reads a stored sum for comparison with sum_of; p must have four readable bytes.
std::uint32_t le32(const std::uint8_t* p) {
  std::uint32_t value = 0;
  ByteReader(p, 4).get_u32_le(&value);
  return value;
}

// Where a table's entries start: header and name field.
std::size_t table_entries_at(const Bytes& table) {
  // The byte after the header is the length of the name field, its closing zero included. A short
  // header with an 8-byte field puts the entries at 4 + 1 + 8 = 13. The table must have at least 8
  // bytes for the comparison.
  const std::size_t header = std::memcmp(table.data(), "KTableV2", 8) == 0 ? 16 : 4;
  return header + 1 + table[header];
}

// Carries the three steps the tests chain together: make_table writes a table and its key file,
// cut turns their bytes into one subscriber's package, and install turns the package into an
// installed file.
class NetKeyFiles : public NetKeyTest {
 protected:
  // A table of `count` for `network` made here, with its table-key file.
  void make_table(int network, int count, const std::string& table = "table.bin",
                  const std::string& key = "tablekey.bin") {
    // A failed assertion here leaves only this helper, so the calling test goes on and fails at
    // its next use of the files.
    ASSERT_EQ(cr_gen_netkey_table(k1(), network, count, path(table).c_str(), path(key).c_str()), CR_OK);
  }
  // Takes the table and key as bytes, so that a test can damage them without writing a file. The
  // prefix goes in front of the generated name: network 5 and subscriber 1 give kl050001, and
  // network 300 with subscriber 2 gives kl3000002.
  cr_result cut(cr_handle context, int network, int subscriber, const Bytes& table, const Bytes& key,
                const std::string& prefix = "") {
    return cr_gen_enckey(context, network, subscriber, table.data(), static_cast<int>(table.size()), key.data(),
                         static_cast<int>(key.size()), path(prefix).c_str());
  }
  // The two inputs are full paths, since they may be fixtures, while out is a name inside the
  // test's folder.
  cr_result install(cr_handle context, const std::string& key, const std::string& pairs, const std::string& out) {
    return cr_install_netkey(context, key.c_str(), pairs.c_str(), path(out).c_str());
  }
};

// Checks installing on its own: the packages and the expected results both come from the model, so
// an error in cutting cannot hide one here. The second round writes over the first round's output.
TEST_F(NetKeyFiles, ModelPackagesInstallIntoTheModelsInstalledFiles) {
  cr_handle context = k1();
  for (const char* subscriber : {"1", "5"}) {
    const std::string name = std::string("kl05000") + subscriber;
    ASSERT_EQ(install(context, data_path(name + ".key"), data_path(name + ".nkl"), "installed"), CR_OK) << name;
    EXPECT_EQ(contents(path("installed")), fixture(std::string("installed") + subscriber + ".bin")) << name;
  }
}

// Checks cutting against the model. The package itself is compared only in its sizes, marks and
// header; the keys are compared after installing, when both sides hold them under K1.
TEST_F(NetKeyFiles, PackagesCutFromTheModelsTableHoldTheModelsPairKeys) {
  cr_handle context = k1();
  const Bytes table = fixture("table20.bin");
  const Bytes key = fixture("tablekey.bin");
  for (int subscriber : {1, 5}) {
    ASSERT_EQ(cut(context, 5, subscriber, table, key, "out-"), CR_OK) << subscriber;
    const std::string name = "out-kl05000" + std::to_string(subscriber);
    const Bytes key_file = contents(path(name + ".key"));
    ASSERT_EQ(key_file.size(), 38u);
    EXPECT_EQ(key_file[0], 0x0E);
    EXPECT_EQ(key_file[1], 1);
    // Subscriber 1 holds its pairs with all 20, subscriber 5 one pair.
    const int pairs = subscriber == 1 ? 20 : 1;
    const Bytes package = contents(path(name + ".nkl"));
    // A 6-byte header and one 36-byte entry more than there are pairs, for the network entry: 762
    // bytes for subscriber 1 and 78 for subscriber 5.
    ASSERT_EQ(package.size(), 6u + 36u * (pairs + 1));
    // Network, subscriber and count, two bytes each with the low byte first.
    EXPECT_EQ(Bytes(package.begin(), package.begin() + 6),
              (Bytes{5, 0, static_cast<std::uint8_t>(subscriber), 0, static_cast<std::uint8_t>(pairs), 0}));
    // Installed, the keys under K1 are the model's byte for byte.
    ASSERT_EQ(install(context, path(name + ".key"), path(name + ".nkl"), "installed"), CR_OK);
    EXPECT_EQ(contents(path("installed")), fixture("installed" + std::to_string(subscriber) + ".bin"));
  }
}

// Follows a freshly drawn table through cutting and installing. With random keys there is no
// fixture to compare with, so the test checks the layout, the sums and that two subscribers end up
// with matching keys.
TEST_F(NetKeyFiles, TablesMadeHereGiveMatchingPackages) {
  make_table(5, 20);
  const Bytes table = contents(path("table.bin"));
  const Bytes key = contents(path("tablekey.bin"));
  ASSERT_EQ(key.size(), 38u);
  EXPECT_EQ(key[0], 1);
  EXPECT_EQ(key[1], 1);
  // Header, the table-key path as the name field, 21 entries with sums.
  const std::string name = path("tablekey.bin");
  // The two single bytes are the length byte and the zero that closes the name.
  ASSERT_EQ(table.size(), 4 + 1 + name.size() + 1 + 21u * ENTRY);
  EXPECT_EQ(Bytes(table.begin(), table.begin() + 5), (Bytes{5, 0, 20, 0, static_cast<std::uint8_t>(name.size() + 1)}));
  // Built from a bare pointer, the string ends at the first zero, so this also proves that the
  // name is terminated.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(table.data()) + 5), name);
  const std::size_t at = table_entries_at(table);
  // Inclusive, because a table for 20 subscribers has entries 0 to 20.
  for (int i = 0; i <= 20; ++i) EXPECT_EQ(le32(&table[at + i * ENTRY + 32]), sum_of(&table[at + i * ENTRY])) << i;

  cr_handle context = k1();
  for (int subscriber : {1, 5}) {
    ASSERT_EQ(cut(context, 5, subscriber, table, key), CR_OK);
    const std::string base = "kl05000" + std::to_string(subscriber);
    ASSERT_EQ(install(context, path(base + ".key"), path(base + ".nkl"), base + ".inst"), CR_OK);
  }
  // Both hold the same network entry and the same pair key of 1 and 5.
  const Bytes one = contents(path("kl050001.inst"));
  const Bytes five = contents(path("kl050005.inst"));
  // Entry 0 follows the 6-byte header in both files.
  EXPECT_TRUE(std::equal(one.begin() + 6, one.begin() + 6 + ENTRY, five.begin() + 6));
  // Subscriber 1 keeps its pair with 5 as entry 5, at 6 + 5 * 36 = 186. Subscriber 5 holds the
  // same pair as entry 1, at 42.
  EXPECT_TRUE(std::equal(one.begin() + 6 + 5 * ENTRY, one.begin() + 6 + 6 * ENTRY, five.begin() + 6 + ENTRY));
  // The pair of 1 and 4 must differ, or the match above could come from all entries being alike.
  EXPECT_FALSE(std::equal(one.begin() + 6 + 4 * ENTRY, one.begin() + 6 + 5 * ENTRY, five.begin() + 6 + ENTRY));
}

// Either number above 255 is enough to change the form, so the cases cross the limit once by count
// and once by network.
TEST_F(NetKeyFiles, TableHeadersTakeTheLongFormAbove255) {
  struct Case {
    int network, count;
    Bytes head;
  };
  // In the long form both numbers take four bytes, low byte first: 256 is 0, 1, 0, 0 and 300 is
  // 44, 1, 0, 0, as 44 + 256 = 300.
  const std::vector<Case> cases = {
      {10, 255, {10, 0, 255, 0}},
      {10, 256, {'K', 'T', 'a', 'b', 'l', 'e', 'V', '2', 10, 0, 0, 0, 0, 1, 0, 0}},
      {300, 5, {'K', 'T', 'a', 'b', 'l', 'e', 'V', '2', 44, 1, 0, 0, 5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    make_table(c.network, c.count);
    const Bytes table = contents(path("table.bin"));
    EXPECT_EQ(Bytes(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(c.head.size())), c.head) << c.count;
    EXPECT_EQ(table.size(), table_entries_at(table) + (c.count + 1u) * ENTRY);
  }
  // A long-form table cuts long-form packages.
  cr_handle context = k1();
  // Uses the files of the last case, network 300 with 5 subscribers, which are still in the
  // folder.
  ASSERT_EQ(cut(context, 300, 2, contents(path("table.bin")), contents(path("tablekey.bin"))), CR_OK);
  const Bytes package = contents(path("kl3000002.nkl"));
  EXPECT_EQ(std::string(package.begin(), package.begin() + 8), "KLGENFV2");
  // The long package header has an 8-byte mark and three 4-byte numbers, 20 bytes in all; the
  // network entry and one pair follow.
  EXPECT_EQ(package.size(), 20u + 2 * ENTRY);
  ASSERT_EQ(install(context, path("kl3000002.key"), path("kl3000002.nkl"), "long.inst"), CR_OK);
  cr_handle key = 0;
  ASSERT_EQ(cr_netfile_load(context, path("long.inst").c_str(), 0, &key), CR_OK);
  // The network number must survive cutting, installing and loading without being cut down to one
  // byte, which would give 44.
  EXPECT_EQ(netkey_of(key).network, 300u);
}

// The order matters: a successful call in the middle leaves the one-subscriber table that the
// extension checks read, and the seed is dropped last.
TEST_F(NetKeyFiles, ArgumentsAndCounts) {
  cr_handle context = k1();
  const std::string table = path("t"), key = path("k");
  EXPECT_EQ(cr_gen_netkey_table(context, 5, 10, nullptr, key.c_str()), CR_ERR_PARAM);
  EXPECT_EQ(cr_gen_netkey_table(context, 5, 10, table.c_str(), nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_gen_netkey_table(context, 5, 0, table.c_str(), key.c_str()), CR_ERR_USER_NUMBER);
  EXPECT_EQ(cr_gen_netkey_table(context, 5, 200001, table.c_str(), key.c_str()), CR_ERR_USER_NUMBER);
  // Pads the full path to exactly 199 characters, the longest name allowed; with its closing zero
  // the field takes 200 bytes. One more letter must be refused.
  const std::string long_name = path(std::string(199 - path("").size(), 'n'));
  ASSERT_EQ(long_name.size(), 199u);
  EXPECT_EQ(cr_gen_netkey_table(context, 5, 1, table.c_str(), long_name.c_str()), CR_OK);
  EXPECT_EQ(cr_gen_netkey_table(context, 5, 1, table.c_str(), (long_name + "n").c_str()), CR_ERR_PARAM);
  int old_count = -1;
  // A new count of 0 only asks for the old one, and here there is nowhere to put it.
  EXPECT_EQ(cr_extend_netkey_table(context, table.c_str(), key.c_str(), 0, nullptr), CR_ERR_PARAM);
  EXPECT_EQ(cr_extend_netkey_table(context, table.c_str(), key.c_str(), 200001, &old_count), CR_ERR_USER_NUMBER);
  // Asking for the count reports it and still returns CR_ERR_PARAM, so a caller has to look at
  // old_count and not at the result alone.
  EXPECT_EQ(cr_extend_netkey_table(context, table.c_str(), key.c_str(), 0, &old_count), CR_ERR_PARAM);
  EXPECT_EQ(old_count, 1);
  EXPECT_EQ(cr_extend_netkey_table(context, path("none").c_str(), key.c_str(), 5, &old_count), CR_ERR_OPEN_FILE);

  // Without a main key or a seeded generator.
  cr_handle bare = open("", "");
  EXPECT_EQ(cr_gen_netkey_table(bare, 5, 10, table.c_str(), key.c_str()), CR_ERR_NO_GKUZ);
  // Forgetting the seed makes later draws fail, so nothing that needs random values may follow in
  // this test.
  generator_testing::forget_seed();
  EXPECT_EQ(cr_gen_netkey_table(context, 5, 10, table.c_str(), key.c_str()), CR_ERR_NO_RNG);
}

// Extends one table in stages: to the same count, to 12 within the short header, then to 300,
// where the header changes form.
TEST_F(NetKeyFiles, ExtendingKeepsTheOldEntriesAndAddsNewOnes) {
  make_table(7, 10);
  const Bytes before = contents(path("table.bin"));
  const std::size_t old_at = table_entries_at(before);
  cr_handle context = k1();
  const std::string table = path("table.bin");
  int old_count = 0;
  // An equal count is refused, yet the old count is reported and the file stays as it was, new
  // name included.
  EXPECT_EQ(cr_extend_netkey_table(context, table.c_str(), "renamed", 10, &old_count), CR_ERR_PARAM);
  EXPECT_EQ(old_count, 10);
  EXPECT_EQ(contents(table), before);
  ASSERT_EQ(cr_extend_netkey_table(context, table.c_str(), "renamed", 12, &old_count), CR_OK);
  const Bytes after = contents(table);
  // The field length 8 covers the seven letters and the zero, so the head ends at byte 13.
  EXPECT_EQ(Bytes(after.begin(), after.begin() + 13), (Bytes{7, 0, 12, 0, 8, 'r', 'e', 'n', 'a', 'm', 'e', 'd', 0}));
  ASSERT_EQ(after.size(), 13u + 13 * ENTRY);
  // The old entries move, because the name before them has a new length, but their bytes must not
  // change.
  EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(old_at), before.end(), after.begin() + 13));
  // Only entries 11 and 12 are new; the comparison above covers 0 to 10.
  for (int i = 11; i <= 12; ++i) EXPECT_EQ(le32(&after[13 + i * ENTRY + 32]), sum_of(&after[13 + i * ENTRY]));
  // Past 255 the header grows.
  ASSERT_EQ(cr_extend_netkey_table(context, table.c_str(), "renamed", 300, &old_count), CR_OK);
  // The reported count is that of the previous extension, which shows that the header written then
  // reads back properly.
  EXPECT_EQ(old_count, 12);
  const Bytes longer = contents(table);
  EXPECT_EQ(std::string(longer.begin(), longer.begin() + 8), "KTableV2");
  // A 16-byte header, 9 bytes of name field with its length byte, and entries 0 to 300.
  EXPECT_EQ(longer.size(), 16u + 9 + 301 * ENTRY);
}

// Each case damages one thing in a good table, and the file must still hold the damaged bytes
// afterwards: a refusal writes nothing.
TEST_F(NetKeyFiles, ExtendingRefusesDamagedTables) {
  make_table(7, 10);
  const Bytes good = contents(path("table.bin"));
  const std::size_t at = table_entries_at(good);
  struct Case {
    const char* what;
    Bytes table;
    cr_result expected;
  };
  std::vector<Case> cases;
  Bytes bad_sum = good;
  // Changes the stored sum of entry 4 and leaves its key alone.
  bad_sum[at + 4 * ENTRY + 32] ^= 1;
  cases.push_back({"a wrong sum", bad_sum, 9});
  Bytes trailing = good;
  trailing.push_back(0);
  cases.push_back({"a trailing byte", trailing, CR_ERR_BUFFER});
  cases.push_back({"cut short", Bytes(good.begin(), good.end() - 1), CR_ERR_READ_FILE});
  // The length byte is one above the limit of 200. The body is filled to the size such a table
  // would have, 5 + 201 + 11 * 36 = 602 bytes, so the file is refused for its name length and not
  // for being short.
  Bytes long_name = {7, 0, 10, 0, 201};
  long_name.resize(5 + 201 + 11 * ENTRY, 'x');
  cases.push_back({"name length 201", long_name, CR_ERR_READ_FILE});
  cases.push_back({"no name field", Bytes{7, 0, 10, 0}, CR_ERR_READ_FILE});
  cr_handle context = k1();
  for (const Case& c : cases) {
    put(path("table.bin"), c.table);
    // 12 is above the old count of 10, so the new count itself gives no reason for a refusal.
    EXPECT_EQ(cr_extend_netkey_table(context, path("table.bin").c_str(), "n", 12, nullptr), c.expected) << c.what;
    EXPECT_EQ(contents(path("table.bin")), c.table) << c.what;
  }
}

// A failed write, sync or rename leaves every file as it was: the centre
// keeps its table and table key.
TEST_F(NetKeyFiles, FileFaultsLeaveTheFilesAsTheyWere) {
  // Prepares valid inputs for all five operations below, so that each can fail only through the
  // injected fault.
  make_table(7, 10);
  cr_handle context = k1();
  ASSERT_EQ(cut(context, 7, 3, contents(path("table.bin")), contents(path("tablekey.bin")), "p-"), CR_OK);
  ASSERT_EQ(install(context, path("p-kl070003.key"), path("p-kl070003.nkl"), "inst"), CR_OK);
  // Taken once the setup is finished; both the restoring and the comparison use this state.
  const std::map<std::string, std::string> before = file_faults::snapshot(folder_.path());
  const Bytes table = contents(path("table.bin"));
  const Bytes key = contents(path("tablekey.bin"));
  const std::vector<platform::FileStep> steps = {platform::FileStep::write, platform::FileStep::sync,
                                                 platform::FileStep::rename};
  // Clearing first removes files that an earlier run may have added; writing the old ones back
  // would not do that.
  const auto restore = [&] {
    folder_.clear();
    for (const auto& file : before) put(path(file.first), Bytes(file.second.begin(), file.second.end()));
  };
  // The whole folder is compared, so a leftover temporary or half-written file fails the check
  // just as a changed table does.
  const auto unchanged = [&](const file_faults::Fault& fault, int result) {
    EXPECT_NE(result, CR_OK) << file_faults::describe(fault);
    EXPECT_EQ(file_faults::snapshot(folder_.path()), before) << file_faults::describe(fault);
  };
  // Extension writes over its own input, so here a fault could cost the only copy of the table.
  file_faults::run_table(steps, restore, [&] {
    return cr_extend_netkey_table(context, path("table.bin").c_str(), path("tablekey.bin").c_str(), 20, nullptr);
  }, unchanged);
  // Two new files are written together: a fault at the second must not leave the first behind.
  file_faults::run_table(steps, restore, [&] {
    return cr_gen_netkey_table(context, 9, 3, path("table2.bin").c_str(), path("tablekey2.bin").c_str());
  }, unchanged);
  file_faults::run_table(steps, restore, [&] { return cut(context, 7, 4, table, key, "p-"); }, unchanged);
  // The output has a new name, so after a fault it must not exist at all; the same holds for the
  // changed file below.
  file_faults::run_table(steps, restore, [&] {
    return install(context, path("p-kl070003.key"), path("p-kl070003.nkl"), "inst2");
  }, unchanged);
  file_faults::run_table(steps, restore, [&] {
    return cr_change_netkey(context, path("inst").c_str(), path("changed").c_str(), k1_gk().c_str(),
                            k1_uz().c_str(), "");
  }, unchanged);
}

// Each case differs from a valid request in one respect, and the results depend on which check
// refuses it first.
TEST_F(NetKeyFiles, PackagesRefuseWrongNumbersAndDamagedTables) {
  cr_handle context = k1();
  const Bytes table = fixture("table20.bin");
  const Bytes key = fixture("tablekey.bin");
  const std::size_t at = table_entries_at(table);
  // Keeps the head and the given number of entries. The count in the header stays 20, so the cases
  // test missing bytes and not a smaller table.
  const auto cut_at = [&](std::size_t entries) {
    return Bytes(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(at + entries * ENTRY));
  };
  Bytes sum0 = table, sum7 = table, key_mark = key, key_check = key;
  // A sum can be broken from either side: sum0 alters the stored sum of entry 0, while sum7 alters
  // the key bytes of entry 7.
  sum0[at + 32] ^= 1;
  sum7[at + 7 * ENTRY] ^= 1;
  key_mark[0] = 2;
  // Byte 3 lies in the check value, which takes bytes 2 to 5 after the two marks.
  key_check[3] ^= 1;
  struct Case {
    const char* what;
    int network, subscriber;
    Bytes table, key;
    cr_result expected;
  };
  // With entries 0 to 10 left, subscriber 15 lacks its own entry and gets CR_ERR_PARAM, while
  // subscriber 1 has its own but lacks later pairs and gets CR_ERR_BUFFER. The damaged entry 7 is
  // used twice, as a pair entry of subscriber 1 and as the own entry of subscriber 7.
  const std::vector<Case> cases = {
      {"subscriber 0", 5, 0, table, key, CR_ERR_LOAD_KEY},
      {"subscriber -1", 5, -1, table, key, CR_ERR_LOAD_KEY},
      {"subscriber 21", 5, 21, table, key, CR_ERR_LOAD_KEY},
      {"another network", 6, 5, table, key, CR_ERR_LOAD_KEY},
      {"no entry 0", 5, 5, cut_at(0), key, CR_ERR_BUFFER},
      {"header only", 5, 5, Bytes(table.begin(), table.begin() + 3), key, CR_ERR_BUFFER},
      {"own entry past the end", 5, 15, cut_at(11), key, CR_ERR_PARAM},
      {"pair entries past the end", 5, 1, cut_at(11), key, CR_ERR_BUFFER},
      {"table key of 37 bytes", 5, 5, table, Bytes(key.begin(), key.end() - 1), CR_ERR_PARAM},
      {"table key not starting with 1", 5, 5, table, key_mark, CR_ERR_LOAD_KEY},
      {"table key check value", 5, 5, table, key_check, CR_ERR_LOAD_KEY},
      {"sum of entry 0", 5, 5, sum0, key, CR_ERR_LOAD_KEY},
      {"sum of a pair entry", 5, 1, sum7, key, CR_ERR_LOAD_KEY},
      {"sum of the own entry", 5, 7, sum7, key, CR_ERR_LOAD_KEY},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cut(context, c.network, c.subscriber, c.table, c.key), c.expected) << c.what;
    // Inputs are passed as bytes, so the folder starts empty and must remain so: no half of a
    // package may be left.
    EXPECT_TRUE(names().empty()) << c.what;
  }
  // The table key belongs to K1's centre: under K2 its check value fails.
  EXPECT_EQ(cut(k2(), 5, 5, table, key), CR_ERR_LOAD_KEY);
  // Everything but the output folder is right here, so the error comes from opening the output.
  EXPECT_EQ(cut(context, 5, 5, table, key, "missing/"), CR_ERR_OPEN_FILE);
  EXPECT_EQ(cr_gen_enckey(context, 5, 5, nullptr, 10, key.data(), 38, path("").c_str()), CR_ERR_PARAM);
  EXPECT_EQ(cr_gen_enckey(context, 5, 5, table.data(), -1, key.data(), 38, path("").c_str()), CR_ERR_PARAM);
  EXPECT_EQ(cr_gen_enckey(context, 5, 5, table.data(), 10, key.data(), 38, nullptr), CR_ERR_PARAM);
}

// Damages the key file or the pair-key file of one valid package; a refused package must not leave
// an installed file.
TEST_F(NetKeyFiles, InstallingRefusesDamagedPackages) {
  cr_handle context = k1();
  const Bytes key = fixture("kl050005.key");
  const Bytes pairs = fixture("kl050005.nkl");
  Bytes mark = key, r = key, count0 = pairs, entry = pairs;
  mark[0] = 0x0F;
  r[20] ^= 1;
  // Byte 4 is the low byte of the count, which is 1 in this package, so clearing it gives 0.
  count0[4] = 0;
  // Skips the header and entry 0 to reach a key byte of entry 1, at 6 + 36 + 3 = 45.
  entry[6 + ENTRY + 3] ^= 1;
  struct Case {
    const char* what;
    Bytes key, pairs;
    cr_result expected;
  };
  // The whole pair-key file has 78 bytes. Cut to 77 or to 42 it still has a full header, and both
  // are reported with CR_ERR_WRITE_FILE, unlike the 5-byte header.
  const std::vector<Case> cases = {
      {"key file starting 0x0F", mark, pairs, CR_ERR_NETKEY},
      {"an altered R", r, pairs, CR_ERR_NETKEY},
      {"a key file of 37 bytes", Bytes(key.begin(), key.end() - 1), pairs, CR_ERR_READ_FILE},
      {"a header of 5 bytes", key, Bytes(pairs.begin(), pairs.begin() + 5), CR_ERR_NETKEY},
      {"count 0", key, count0, CR_ERR_NETKEY},
      {"a pair-key file cut inside its last entry", key, Bytes(pairs.begin(), pairs.end() - 1), CR_ERR_WRITE_FILE},
      {"a pair-key file cut before its last entry", key, Bytes(pairs.begin(), pairs.end() - ENTRY), CR_ERR_WRITE_FILE},
      {"an altered pair key", key, entry, CR_ERR_NETKEY},
      {"another package's key file", fixture("kl050001.key"), pairs, CR_ERR_NETKEY},
  };
  for (const Case& c : cases) {
    put(path("k"), c.key);
    put(path("p"), c.pairs);
    EXPECT_EQ(install(context, path("k"), path("p"), "installed"), c.expected) << c.what;
    EXPECT_FALSE(exists("installed")) << c.what;
  }
  // Puts the good files back, so that the failures below come from the paths alone.
  put(path("k"), key);
  put(path("p"), pairs);
  // A missing output folder gives CR_ERR_NETKEY here, whereas cutting a package into one gives
  // CR_ERR_OPEN_FILE.
  EXPECT_EQ(install(context, path("k"), path("p"), "missing/installed"), CR_ERR_NETKEY);
  EXPECT_EQ(install(context, path("none"), path("p"), "installed"), CR_ERR_OPEN_FILE);
  EXPECT_EQ(install(context, path("k"), path("none"), "installed"), CR_ERR_OPEN_FILE);
  EXPECT_EQ(cr_install_netkey(context, nullptr, path("p").c_str(), path("i").c_str()), CR_ERR_PARAM);
}

// From K1 with S-box Z to K2 with S-box A: the output is the model's file
// under K2, and the context keeps its own key and S-box.
TEST_F(NetKeyFiles, ChangingMovesAnInstalledFileToTheCurrentMainKey) {
  cr_handle context = k2();
  const std::string output = path("changed.bin");
  ASSERT_EQ(cr_change_netkey(context, data_path("installed5.bin").c_str(), output.c_str(), k1_gk().c_str(),
                             k1_uz().c_str(), ""),
            CR_OK);
  EXPECT_EQ(contents(output), fixture("installed5_k2.bin"));
  cr_handle key = 0;
  // A fresh K2 context opens the output, so the file does not depend on the context that wrote it.
  ASSERT_EQ(cr_netfile_load(k2(), output.c_str(), 0, &key), CR_OK);
  // The context that did the change still opens files under K2 and refuses the one under K1, so
  // the earlier key did not stay loaded.
  ASSERT_EQ(cr_netfile_load(context, data_path("installed5_k2.bin").c_str(), 0, &key), CR_OK);
  EXPECT_EQ(cr_netfile_load(context, data_path("installed5.bin").c_str(), 0, &key), CR_ERR_LOAD_KEY);
  // A second change works as the first did, and it writes over an output that already exists.
  ASSERT_EQ(cr_change_netkey(context, data_path("installed5.bin").c_str(), output.c_str(), k1_gk().c_str(),
                             k1_uz().c_str(), ""),
            CR_OK);
  EXPECT_EQ(contents(output), fixture("installed5_k2.bin"));

  // A file of another key, or of the long form, opens nowhere.
  EXPECT_EQ(cr_change_netkey(context, data_path("installed5_k2.bin").c_str(), path("x").c_str(), k1_gk().c_str(),
                             k1_uz().c_str(), ""),
            CR_ERR_NETKEY);
  // Describes the same network 5, subscriber 5 and count 1 in the long form. The entries are
  // copied from behind the 6-byte short header, so only the header differs from a file that is
  // accepted.
  Bytes long_form = {'K', 'L', 'G', 'E', 'N', 'F', 'V', '2', 5, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0};
  const Bytes installed = fixture("installed5.bin");
  long_form.insert(long_form.end(), installed.begin() + 6, installed.end());
  put(path("long"), long_form);
  EXPECT_EQ(cr_change_netkey(context, path("long").c_str(), path("x").c_str(), k1_gk().c_str(), k1_uz().c_str(), ""),
            CR_ERR_NETKEY);
  // One byte short, so the last entry is incomplete; this is a read error and not a wrong key.
  put(path("ragged"), Bytes(installed.begin(), installed.end() - 1));
  EXPECT_EQ(cr_change_netkey(context, path("ragged").c_str(), path("x").c_str(), k1_gk().c_str(), k1_uz().c_str(),
                             ""),
            CR_ERR_READ_FILE);
  // Checked after three refusals that all named the same output.
  EXPECT_FALSE(exists("x"));
  EXPECT_EQ(cr_change_netkey(context, path("none").c_str(), path("x").c_str(), k1_gk().c_str(), k1_uz().c_str(), ""),
            CR_ERR_OPEN_FILE);
  EXPECT_EQ(cr_change_netkey(context, path("long").c_str(), path("x").c_str(), k1_gk().c_str(), k1_uz().c_str(),
                             nullptr),
            CR_ERR_PARAM);
  EXPECT_EQ(cr_change_netkey(context, path("long").c_str(), path("x").c_str(), path("no-gk").c_str(),
                             k1_uz().c_str(), ""),
            21);
  // Without an earlier key path the carrier serves, and a file context has none.
  EXPECT_EQ(cr_change_netkey(context, path("long").c_str(), path("x").c_str(), nullptr, nullptr, ""),
            CR_ERR_NO_CARRIER);
}

}  // namespace

/*
 * Builds one folder of key files, bases and network packages through the cr_ exports and shares it
 * with the callers in the process. key_set() makes it on first use and registers its removal at
 * exit. The making is ordered: random script, library, context, generator, keys, bases, and last
 * the signature over users.dat. RemovableDrive copies files from that folder to a test's own place
 * on A:, so put() also makes the set when none exists.
 */
#include "console_keyset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace console_test {
namespace fs = std::filesystem;

namespace {

std::string ansi(const fs::path& path) { return platform::wide_to_ansi(path.wstring()); }

// The id goes into a local buffer and is dropped; callers want the handle. A failed read is
// recorded by EXPECT and the function still returns, so the caller may get 0.
cr_handle load_key(cr_handle context, const std::string& password, const fs::path& path) {
  char id[40] = {};
  int id_size = sizeof id;
  cr_handle key = 0;
  EXPECT_EQ(cr_read_skey(context, password.c_str(), static_cast<int>(password.size()), ansi(path).c_str(), id,
                         &id_size, &key),
            0);
  return key;
}

// The generator chooses the password and reports its length in size; the new file is then read
// back with it, so a loaded handle also shows that file and password agree. The public handle goes
// out through pubkey and is the caller's to close.
cr_handle make_key(cr_handle context, const fs::path& path, const std::string& id, std::string& password,
                   cr_handle* pubkey) {
  char made[16] = {};
  int size = sizeof made;
  EXPECT_EQ(cr_gen_elgkey(context, made, &size, ansi(path).c_str(), 0, pubkey, id.c_str(), nullptr, nullptr), 0);
  password.assign(made, static_cast<std::size_t>(size));
  return load_key(context, password, path);
}

// Closes only the base, so the key handles stay the caller's. ASSERT returns from this function
// alone, and make_key_set carries on after a failure here.
void save_base(const fs::path& path, const std::vector<cr_handle>& keys) {
  cr_handle base = 0;
  ASSERT_EQ(cr_pkbase_open(nullptr, 0, 1, &base), 0);
  for (cr_handle key : keys) ASSERT_EQ(cr_pkbase_add(base, key, nullptr, 0), 0);
  ASSERT_EQ(cr_pkbase_save(base, ansi(path).c_str()), 0);
  cr_pkbase_close(base);
}

// The key centre's table of the network, its subscribers' packages, and
// each package installed under the key set's main key.
void make_network(cr_handle context, const fs::path& at, int network) {
  const std::string table = ansi(at / "net.tbl"), table_key = ansi(at / "net.tkey");
  ASSERT_EQ(cr_gen_netkey_table(context, network, 10, table.c_str(), table_key.c_str()), 0);
  const std::vector<std::uint8_t> table_bytes = read_bytes(at / "net.tbl");
  const std::vector<std::uint8_t> key_bytes = read_bytes(at / "net.tkey");
  const std::string prefix = ansi(at / "p");
  for (int subscriber : {1, 2, 7}) {
    ASSERT_EQ(cr_gen_enckey(context, network, subscriber, table_bytes.data(), static_cast<int>(table_bytes.size()),
                            key_bytes.data(), static_cast<int>(key_bytes.size()), prefix.c_str()),
              0);
    char name[32];
    // Must match the names cr_gen_enckey forms from the prefix: network 5 and subscriber 7 give
    // pkl050007, whose .key and .nkl files become net7.skl.
    std::snprintf(name, sizeof name, "pkl%02d%04d", network, subscriber);
    const std::string installed = ansi(at / ("net" + std::to_string(subscriber) + ".skl"));
    ASSERT_EQ(cr_install_netkey(context, ansi(at / (std::string(name) + ".key")).c_str(),
                                ansi(at / (std::string(name) + ".nkl")).c_str(), installed.c_str()),
              0);
  }
}

KeySet* make_key_set() {
  auto* keys = new KeySet;
  // One folder per process: ctest runs the tests of this program side by side.
#ifdef _WIN32
  const unsigned long process = GetCurrentProcessId();
#else
  const unsigned long process = static_cast<unsigned long>(getpid());
#endif
  keys->folder = fs::current_path() / ("console-keyset-" + std::to_string(process));
  fs::remove_all(keys->folder);
  fs::create_directories(keys->folder);
  const fs::path& at = keys->folder;
  for (const char* name : {"gk.db3", "uz.db3"}) fs::copy_file(fs::path(ZARN_TEST_DATA_DIR) / name, at / name);

  testing_support::EnvironmentScope environment;
  std::wstring script;
  // Each entry pairs a letter code with a growing number: i = 0, 1, 2 give 65 0, 66 1007 and 67
  // 2028, and i = 26 starts at 65 again.
  for (int i = 0; i < 80; ++i)
    script += L"key " + std::to_wstring(65 + i % 26) + L" " + std::to_wstring(1000 * i + 7 * i * i) + L";";
  environment.set("ZARN_RANDOM_SCRIPT", script);
  cr_load_zarn_dll(platform::wide_to_ansi(platform::program_directory()).c_str());

  int flags = 0;
  EXPECT_EQ(cr_init(0, ansi(at / "gk.db3").c_str(), ansi(at / "uz.db3").c_str(), "", nullptr, nullptr, &flags,
                    &keys->context),
            0);
  EXPECT_EQ(cr_init_random(nullptr), 0);
  EXPECT_EQ(cr_write_prnd(keys->context, ansi(at / "prnd.db3").c_str()), 0);

  // The main key under a password.
  unsigned char image[512];
  int size = sizeof image;
  EXPECT_EQ(cr_gen_gk(keys->context, keys->main_key_password.c_str(), image, &size, nullptr, nullptr), 0);
  // size went in as the buffer's capacity and came back as the length used, so only that part of
  // image is kept. It is set anew before each later call for the same reason.
  write_bytes(at / "gk_password.db3", std::vector<std::uint8_t>(image, image + size));

  cr_handle user_pub = 0, other_pub = 0, admin_pub = 0, mk_pub = 0;
  std::string ignored;
  keys->user = make_key(keys->context, at / "user.key", keys->user_id, keys->password, &user_pub);
  keys->other = make_key(keys->context, at / "other.key", keys->other_id, ignored, &other_pub);
  keys->admin = make_key(keys->context, at / "admin.key", keys->admin_id, ignored, &admin_pub);

  unsigned char master[64];
  size = sizeof master;
  EXPECT_EQ(cr_gen_masterkey(keys->context, master, &size), 0);
  unsigned char record[108];
  size = sizeof record;
  EXPECT_EQ(cr_install_masterkey(keys->context, master, 64, record, &size), 0);
  write_bytes(at / "mask.key", std::vector<std::uint8_t>(record, record + 108));
  EXPECT_EQ(cr_gen_elgkey_mk(keys->context, record, 108, ansi(at / "mk_user.key").c_str(), 0, &mk_pub,
                             keys->mk_id.c_str(), nullptr, nullptr),
            0);

  make_network(keys->context, at, keys->network);
  save_base(at / "users.dat", {user_pub, mk_pub});
  save_base(at / "admin.dat", {admin_pub});
  // Signed after saving, as the signature goes into the finished file. The OTHER002 key is in
  // neither base.
  EXPECT_EQ(cr_sign_fileW(keys->context, keys->admin, (at / "users.dat").wstring().c_str()), 0);
  // The bases are written, so the public handles can go; the signature keys stay loaded for the
  // tests.
  for (cr_handle key : {user_pub, other_pub, admin_pub, mk_pub}) cr_pkey_close(key);
  return keys;
}

// Keeps the folders of several drives in one process apart on Windows: the first ends in -0, the
// next in -1.
std::atomic<int> drive_count{0};

KeySet* made_keys = nullptr;

// The keys and the context go when the process ends.
void release_key_set() {
  if (made_keys == nullptr) return;
  cr_uninit(made_keys->context);
  // With an error_code, remove_all reports a file system error instead of throwing; an exception
  // leaving an exit handler would terminate the process.
  std::error_code ignored;
  fs::remove_all(made_keys->folder, ignored);
  delete made_keys;
  made_keys = nullptr;
}

}  // namespace

// There is no lock, so the first call must not run alongside another.
const KeySet& key_set() {
  if (made_keys == nullptr) {
    made_keys = make_key_set();
    std::atexit(release_key_set);
  }
  return *made_keys;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

RemovableDrive::RemovableDrive(const fs::path& test_folder) {
#ifdef _WIN32
  (void)test_folder;
  prefix_ = "A:\\zarn-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(drive_count++) + "\\";
  root_ = fs::path(platform::to_wide(prefix_, platform::CodePage::utf8));
  // Without a removable A: nothing is created or deleted; ModesTest::SetUp checks usable() and
  // stops the test.
  if (usable()) {
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
#else
  root_ = test_folder / "a";
  fs::create_directories(root_);
  environment_.set("ZARN_DRIVE_A", L"removable:" + root_.wstring());
  prefix_ = "A:\\";
#endif
}

RemovableDrive::~RemovableDrive() {
#ifdef _WIN32
  std::error_code ignored;
  if (usable()) fs::remove_all(root_, ignored);
#endif
}

bool RemovableDrive::usable() const {
#ifdef _WIN32
  return GetDriveTypeW(L"A:\\") == DRIVE_REMOVABLE;
#else
  return true;
#endif
}

std::string RemovableDrive::path(const std::string& name) const { return prefix_ + name; }

fs::path RemovableDrive::native(const std::string& name) const { return root_ / name; }

void RemovableDrive::put(const std::string& name) {
  fs::copy_file(key_set().folder / name, native(name), fs::copy_options::overwrite_existing);
}

}  // namespace console_test

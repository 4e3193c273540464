// Keys for the tool's tests, made once per process through the core's
// exports (the generator seeded from scripted input): a main key without a
// password and one with, a master-key record, three signature keys (the
// user's under a key password, another user's, the administrators'), a key
// under the master key, the user's base (signed by the administrator) and
// the administrators' base. And the removable drive A: a test puts its key
// files on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cr_api.h"
#include "testing/test_folder.h"

namespace console_test {

struct KeySet {
  std::filesystem::path folder;  // every file below lies here
  std::string password;          // of user.key
  std::string user_id = "USER0001", other_id = "OTHER002", admin_id = "ADMIN003", mk_id = "MKUSER04";
  std::string main_key_password = "Main-Secret";
  cr_handle context = 0;         // a context with the main key, for the fixtures
  cr_handle user = 0, other = 0, admin = 0;  // loaded signature keys
  int network = 5;               // the demo network: subscribers 1 (its centre), 2 and 7
};

// gk.db3, uz.db3, gk_password.db3, prnd.db3, mask.key, user.key, other.key,
// admin.key, mk_user.key, users.dat (user and mk_user; signed by admin),
// admin.dat (admin); the network's installed key files net1.skl, net2.skl
// and net7.skl under the main key of gk.db3.
const KeySet& key_set();

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A's folder for a test: on Linux a folder of the test mapped as removable
// A:; on Windows a folder of the test's own on the system's A:.
class RemovableDrive {
 public:
  explicit RemovableDrive(const std::filesystem::path& test_folder);
  ~RemovableDrive();
  RemovableDrive(const RemovableDrive&) = delete;
  RemovableDrive& operator=(const RemovableDrive&) = delete;

  // Whether A: is a removable drive here (Wine needs it set up).
  bool usable() const;
  std::string path(const std::string& name) const;            // as the tool takes it
  std::filesystem::path native(const std::string& name) const;  // as the test writes it
  void put(const std::string& name);  // a key-set file copied onto the drive

 private:
  testing_support::EnvironmentScope environment_;
  std::string prefix_;
  std::filesystem::path root_;
};

}  // namespace console_test

// Paths that name a FIFO: every reader of the core refuses it at once, with
// the code it gives for a file it cannot open, instead of waiting for ever
// for a writer at the other end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator.h"
#include "core/generator/generator_status.h"
#include "core/result_codes.h"
#include "core/signkey/key_password.h"
#include "testing/test_folder.h"

namespace {

namespace fs = std::filesystem;

class FifoReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::library_startup());
    environment_.set_temp(folder_);
    fifo_ = (folder_ / "fifo").string();
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    int flags = 0;
    ASSERT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context_), CR_OK);
  }
  void TearDown() override { cr_uninit(context_); }

  // Runs the read; should it wait on the FIFO after all, a writer comes
  // after 10 s so that the test ends (and fails on the time) instead of
  // hanging.
  cr_result read_promptly(const std::function<cr_result()>& read) {
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (std::chrono::steady_clock::now() < give_up) continue;
        const int fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
      }
    });
    const auto start = std::chrono::steady_clock::now();
    const cr_result result = read();
    done = true;
    watchdog.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    return result;
  }

  testing_support::TestFolder folder_{"fifo-readers"};
  testing_support::EnvironmentScope environment_;
  std::string fifo_;
  cr_handle context_ = 0;
};

TEST_F(FifoReaders, AreRefusedAtOnce) {
  char password[7] = "ABCDE?";
  password[5] = key_password_check_char(password);
  const std::string missing = (folder_ / "missing").string();
  struct Case {
    const char* what;
    std::function<cr_result(const std::string& path)> read;
    cr_result code;
  } cases[] = {
      {"key file",
       [&](const std::string& path) {
         char id[40];
         int id_size = sizeof id;
         cr_handle key = 0;
         return cr_load_elgkey(context_, password, 6, path.c_str(), 0, nullptr, nullptr, id, &id_size, &key);
       },
       CR_ERR_OPEN_FILE},
      {"main-key files",
       [&](const std::string& path) {
         int flags = 0;
         cr_handle context = 0;
         const cr_result result = cr_init(0, path.c_str(), path.c_str(), "", nullptr, nullptr, &flags, &context);
         if (context != 0) cr_uninit(context);  // made even when the main key does not load
         return result;
       },
       CR_ERR_READ_UZ},
      {"generator state", [&](const std::string& path) { return generator_state_read_file(fs::path(path).wstring()); },
       CR_ERR_OPEN_FILE},
      {"base", [&](const std::string& path) {
         cr_handle base = 0;
         return cr_pkbase_load(context_, path.c_str(), 0, 0, &base);
       },
       CR_ERR_OPEN_BASE},
      {"base, writable", [&](const std::string& path) {
         cr_handle base = 0;
         return cr_pkbase_load(context_, path.c_str(), 0, 1, &base);
       },
       CR_ERR_OPEN_BASE},
      {"signed file", [&](const std::string& path) {
         unsigned char signature[64];
         char id[40];
         int signature_size = sizeof signature, id_size = sizeof id, block_length = 0;
         return cr_file_get_sign_struct(context_, path.c_str(), 0, signature, &signature_size, id, &id_size,
                                        &block_length);
       },
       CR_ERR_OPEN_FILE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.read(missing), c.code) << c.what << ", a missing file";
    EXPECT_EQ(read_promptly([&] { return c.read(fifo_); }), c.code) << c.what;
  }
}

}  // namespace

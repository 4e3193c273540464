// Subscribers in processes of their own: the centre (main key K1) cuts the
// packages of subscribers 1 and 5 of network 5; 1 installs under K3, 5
// under K1. 5 enciphers a file to 1, who deciphers it; 1 broadcasts and 5
// deciphers. A cancel or a failed check leaves the output as it was and
// no work file; Cyrillic names go through the wide exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/test_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

std::string netkey_data(const std::string& name) { return std::string(NETKEY_TEST_DATA_DIR) + "/" + name; }
const std::string k1_gk = std::string(MAINKEY_TEST_DATA_DIR) + "/gk_plain.db3";
const std::string k1_uz = std::string(MAINKEY_TEST_DATA_DIR) + "/uz.db3";

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

class NetcryptProcess : public ::testing::Test {
 protected:
  std::vector<std::string> run(const char* program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    const testing_support::ProgramRun ran = testing_support::run_program(arguments);
    EXPECT_EQ(ran.code, 0) << arguments[1];
    return testing_support::output_lines(ran.output);
  }
  std::string crypt(std::vector<std::string> arguments) {
    const std::vector<std::string> lines = run(NETCRYPT_HELPER, std::move(arguments));
    return lines.empty() ? "" : lines.back();
  }
  std::string path(const std::string& name) const { return (folder_.path() / name).u8string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder_.path())) out.push_back(entry.path().filename().u8string());
    std::sort(out.begin(), out.end());
    return out;
  }

  testing_support::TestFolder folder_{"netcrypt-process"};
};

TEST_F(NetcryptProcess, SubscribersOfOneCentreExchangeFiles) {
  const std::string k3 = netkey_data("gk3.db3");
  ASSERT_EQ(run(NETKEY_HELPER, {"centre", k1_gk, k1_uz, path("table"), path("tablekey"), "5", "20", path("c-"), "1", "5"}),
            (std::vector<std::string>{"0", "0", "0"}));
  ASSERT_EQ(run(NETKEY_HELPER, {"subscriber", k3, k1_uz, path("c-kl050001.key"), path("c-kl050001.nkl"), path("one"), "0"})[0],
            "0");
  ASSERT_EQ(run(NETKEY_HELPER, {"subscriber", k1_gk, k1_uz, path("c-kl050005.key"), path("c-kl050005.nkl"), path("five"), "0"})[0],
            "0");
  Bytes data(70000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 300);
  write_file(folder_.path() / "plain", data);

  // 5 to 1, and 1 to every subscriber.
  EXPECT_EQ(crypt({"encode", k1_gk, k1_uz, path("five"), "1", path("plain"), path("to-one.CRY")}), "0");
  EXPECT_EQ(crypt({"decode", k3, k1_uz, path("one"), path("to-one.CRY"), path("one-got")}), "0");
  EXPECT_EQ(read_file(folder_.path() / "one-got"), data);
  EXPECT_EQ(crypt({"encode", k3, k1_uz, path("one"), "0", path("plain"), path("to-all.CRY")}), "0");
  EXPECT_EQ(crypt({"decode", k1_gk, k1_uz, path("five"), path("to-all.CRY"), path("five-got")}), "0");
  EXPECT_EQ(read_file(folder_.path() / "five-got"), data);
  // 5 may write only to 1.
  EXPECT_EQ(crypt({"encode", k1_gk, k1_uz, path("five"), "2", path("plain"), path("x.CRY")}), "4");

  // A cancel and a damaged message: the output as it was, no work file.
  const Bytes old_output{'o', 'l', 'd'};
  write_file(folder_.path() / "kept", old_output);
  Bytes damaged = read_file(folder_.path() / "to-one.CRY");
  damaged[40000] ^= 0x20;
  write_file(folder_.path() / "damaged.CRY", damaged);
  const std::vector<std::string> before = names();
  EXPECT_EQ(crypt({"decode", k3, k1_uz, path("one"), path("to-one.CRY"), path("kept"), "1"}), "28");
  EXPECT_EQ(crypt({"encode", k1_gk, k1_uz, path("five"), "1", path("plain"), path("kept"), "2"}), "28");
  EXPECT_EQ(crypt({"decode", k3, k1_uz, path("one"), path("damaged.CRY"), path("kept")}), "44");
  EXPECT_EQ(read_file(folder_.path() / "kept"), old_output);
  EXPECT_EQ(names(), before);

  // Cyrillic names through the wide exports.
  const std::string sealed = path(u8"\u043f\u043b\u0430\u0442\u0451\u0436.CRY");
  const std::string opened = path(u8"\u043f\u043b\u0430\u0442\u0451\u0436.txt");
  EXPECT_EQ(crypt({"encode", k1_gk, k1_uz, path("five"), "1", path("plain"), sealed}), "0");
  EXPECT_EQ(crypt({"decode", k3, k1_uz, path("one"), sealed, opened}), "0");
  EXPECT_EQ(read_file(fs::u8path(opened)), data);
}

}  // namespace

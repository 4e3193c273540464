#include "console_modes_fixture.h"

#include <cstring>

#include "base/checksums.h"
#include "base/hex.h"
#include "platform/codepage.h"
#include "platform/device_sim.h"
#include "tools/console/tool.h"

namespace console_test {
namespace fs = std::filesystem;

void ModesTest::SetUp() {
  ASSERT_TRUE(drive_.usable()) << "A: must be a removable drive";
  const KeySet& keys = key_set();
  put_required_settings(registry_);
  drive_.put("user.key");
  for (const char* name : {"users.dat", "admin.dat"})
    fs::copy_file(keys.folder / name, native(name), fs::copy_options::overwrite_existing);
  set("dev_sys", drive_.path("user.key"));
  set("sys_key", file("users.dat"));
  set("publman", file("admin.dat"));
}

void ModesTest::set(const char* old_name, const std::string& text) {
  registry_.machine(old_name, testing_support::text_value(text));
}

void ModesTest::set(const char* old_name, std::uint32_t number) {
  registry_.machine(old_name, testing_support::number_value(number));
}

void ModesTest::type(const std::string& utf8) {
  for (wchar_t c : platform::to_wide(utf8, platform::CodePage::utf8)) typed_.push_back(static_cast<int>(c));
}

int ModesTest::run(const std::vector<std::string>& arguments) {
  auto hook = io_.on_write;
  io_ = HookedConsole{};
  io_.on_write = hook;
  for (int key : typed_) io_.keys.emplace_back(0, key);
  typed_.clear();
  const console::ModeHandlers handlers = console::built_handlers();
  return console::run(arguments, io_, handlers);
}

std::string ModesTest::out() const {
  const std::size_t length = std::strlen(banner);
  EXPECT_EQ(io_.output.compare(0, length, banner), 0);
  return io_.output.substr(std::min(io_.output.size(), length));
}

std::string ModesTest::file(const std::string& name) const {
  return folder_.path().filename().u8string() + "\\" + name;
}

void ModesTest::make(const std::string& name, const std::string& bytes) {
  write_bytes(native(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void ModesTest::sign(const std::string& name) {
  type(key_set().password + "\r");
  ASSERT_EQ(run({"/s", file(name)}), 0) << io_.output;
}

void ModesTest::append_block(const std::string& name, cr_handle key, bool false_signature) {
  const KeySet& keys = key_set();
  if (!false_signature) {
    ASSERT_EQ(cr_sign_fileW(keys.context, key, native(name).wstring().c_str()), 0);
    return;
  }
  unsigned char digest[32];
  for (int i = 0; i < 32; ++i) digest[i] = static_cast<unsigned char>(i + 1);
  unsigned char signature[64];
  int length = sizeof signature;
  ASSERT_EQ(cr_sign_hash(keys.context, key, digest, 32, signature, &length), 0);
  char id[40] = {};
  int id_size = sizeof id;
  ASSERT_EQ(cr_elgkey_getid(keys.context, key, id, &id_size), 0);
  ASSERT_EQ(cr_file_put_sign_structW(keys.context, native(name).wstring().c_str(), signature, length, id, id_size), 0);
}

void ModesTest::put_tablet(std::uint8_t family) {
  namespace sim = platform::sim;
  const std::wstring carriers = (folder_ / "sim").wstring();
  carriers_.set("ZARN_CARRIER_SIM", carriers);
  ASSERT_TRUE(sim::make_folder(carriers));
  ASSERT_TRUE(sim::make_folder(sim::join(carriers, "tm1")));
  if (family == 0) {
    ASSERT_TRUE(sim::write_file(sim::join(sim::join(carriers, "tm1"), "carrier"), "\n"));
    return;
  }
  std::vector<std::uint8_t> rom = {family, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0};
  rom[7] = crc8_onewire(rom.data(), 7);
  const std::string name = "t" + std::to_string(family);
  const std::wstring tablet = sim::join(carriers, name.c_str());
  ASSERT_TRUE(sim::make_folder(tablet));
  ASSERT_TRUE(sim::write_file(sim::join(tablet, "rom"), hex_encode(rom.data(), 8, HexCase::upper) + "\n"));
  ASSERT_TRUE(sim::write_file(sim::join(sim::join(carriers, "tm1"), "carrier"), "t" + std::to_string(family) + "\n"));
}

}  // namespace console_test

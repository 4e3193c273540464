/*
 * Runs the tool against real keys in two ways: run() calls console::run in this process with a
 * scripted console, and process() starts the built program. Typed keys gather in typed_ and the
 * next run() consumes them; process() takes none of them and does not touch io_. SetUp points the
 * settings at the drive and at copies of the bases, so a test can alter its bases without changing
 * the shared set. The other methods prepare or inspect signature blocks, one-record bases and
 * simulated carriers.
 */
#include "console_modes_fixture.h"

#include <cstring>

#include "base/checksums.h"
#include "base/hex.h"
#include "platform/codepage.h"
#include "platform/device_sim.h"
#include "platform/library.h"
#include "tools/console/tool.h"

#ifdef _WIN32
#include "testing/windows_run.h"
#else
#include "testing/program_run.h"
#endif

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
  // A new console drops the last run's output and errors, but would drop the hook too, so it is
  // carried across.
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
  // An output shorter than the banner gives an empty string here; substr would throw for a start
  // past the end.
  return io_.output.substr(std::min(io_.output.size(), length));
}

ToolRun ModesTest::process(const std::vector<std::string>& arguments, const std::vector<std::string>& prefix) const {
  ToolRun run;
#ifdef _WIN32
  (void)prefix;
  std::vector<std::wstring> wide;
  for (const std::string& argument : arguments) wide.push_back(platform::to_wide(argument, platform::CodePage::utf8));
  const testing_support::WindowsRun ran =
      testing_support::run_windows_program(platform::program_directory() + L"quillmark.exe", wide);
  run.code = static_cast<int>(ran.code);
  // The program's bytes are read as cp866 and turned into UTF-8, so tests compare the same text on
  // each platform.
  run.output = platform::from_wide(platform::to_wide(ran.output, platform::CodePage::cp866), platform::CodePage::utf8);
  // Erases only the "\r" of each pair: "a\r\nb" becomes "a\nb", while a lone "\r" stays.
  for (std::size_t at; (at = run.output.find("\r\n")) != std::string::npos;) run.output.erase(at, 1);
#else
  std::vector<std::string> command = prefix;
  command.push_back(platform::from_wide(platform::program_directory(), platform::CodePage::utf8) + "quillmark");
  command.insert(command.end(), arguments.begin(), arguments.end());
  const testing_support::ProgramRun ran = testing_support::run_program(command, true);
  run.code = ran.code;
  run.output = ran.output;
#endif
  return run;
}

// Only the folder's last component is used, joined with a backslash on both platforms, so the tool
// gets a relative name.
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
  // A false signature is a genuine one over the digest 1, 2, ... 32 rather than the file's. The
  // block still carries the key's own id, so a check can find the right key and fail on the
  // signature itself.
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

void ModesTest::key_file(const std::string& name, const std::string& id, int extra, std::uint8_t fill) {
  const KeySet& keys = key_set();
  int flags = 0;
  cr_handle context = 0, base = 0, key = 0, made = 0;
  ASSERT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context), 0);
  // users.dat is searched first and the search ends at the first match; OTHER002 is in neither
  // base and would stop at the ASSERT below. The found key outlives its base, which is closed in
  // each round.
  for (const char* from : {"users.dat", "admin.dat"}) {
    ASSERT_EQ(cr_pkbase_load(context, (keys.folder / from).string().c_str(), 0, 0, &base), 0);
    cr_pkbase_find(base, id.c_str(), nullptr, nullptr, &key);
    cr_pkbase_close(base);
    if (key != 0) break;
  }
  ASSERT_NE(key, 0) << id;
  ASSERT_EQ(cr_pkbase_open(nullptr, extra, 1, &made), 0);
  const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(extra), fill);
  ASSERT_EQ(cr_pkbase_add(made, key, extra == 0 ? nullptr : bytes.data(), extra), 0);
  // Removes an older file, so the size checked at the end is that of the new one.
  fs::remove(native(name));
  ASSERT_EQ(cr_pkbase_save(made, native(name).string().c_str()), 0);
  cr_pkbase_close(made);
  cr_pkey_close(key);
  cr_uninit(context);
  ASSERT_EQ(fs::file_size(native(name)), 288u + static_cast<unsigned>(extra));
}

// Steps from block to block by the size each read reports, until a read fails; a file with no
// block gives 0, as does one that cannot be read.
int ModesTest::blocks(const std::string& name) const {
  int count = 0;
  int offset = 0;
  for (;;) {
    unsigned char signature[1024];
    // Both sizes are capacity going in and length coming out, so each round sets them anew.
    int signature_size = sizeof signature;
    char id[40];
    int id_size = sizeof id;
    int block = 0;
    if (cr_file_get_sign_structW(key_set().context, native(name).wstring().c_str(), offset, signature, &signature_size,
                                 id, &id_size, &block) != 0)
      return count;
    offset += block;
    ++count;
  }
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
  // The name has the family in decimal, the ROM text in hex: family 10 makes the folder t10 and a
  // rom starting 0A. The reader's carrier file must hold this same name.
  const std::string name = "t" + std::to_string(family);
  const std::wstring tablet = sim::join(carriers, name.c_str());
  ASSERT_TRUE(sim::make_folder(tablet));
  ASSERT_TRUE(sim::write_file(sim::join(tablet, "rom"), hex_encode(rom.data(), 8, HexCase::upper) + "\n"));
  ASSERT_TRUE(sim::write_file(sim::join(sim::join(carriers, "tm1"), "carrier"), "t" + std::to_string(family) + "\n"));
}

void ModesTest::put_token() {
  namespace sim = platform::sim;
  const std::wstring carriers = (folder_ / "sim").wstring();
  carriers_.set("ZARN_CARRIER_SIM", carriers);
  ASSERT_TRUE(sim::make_folder(carriers));
  ASSERT_TRUE(sim::make_folder(sim::join(carriers, "pcsc")));
  const std::wstring token = sim::join(carriers, "tok");
  ASSERT_TRUE(sim::make_folder(token));
  ASSERT_TRUE(sim::write_file(sim::join(token, "rom"), "1122334455667788\n"));
  // The part after the bar names the token's folder, made above.
  ASSERT_TRUE(sim::write_file(sim::join(sim::join(carriers, "pcsc"), "readers"),
                              "AMICON Token 0|tok\n"));
}

}  // namespace console_test

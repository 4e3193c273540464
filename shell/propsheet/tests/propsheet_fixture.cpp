/*
 * Builds the world a test of the extension runs in: settings held in a map, written to a test
 * registry, and a folder of libraries that those settings point to. SetUp fills the map but writes
 * nothing; a test changes values_ or the library folder first and then calls load(), which writes
 * the settings, reads them back through the extension's own code and loads the libraries. The
 * boxes and the log are read afterwards as UTF-8 text.
 */
#include "propsheet_fixture.h"

#include <fstream>
#include <sstream>

#include "common/operation_log.h"
#include "platform/codepage.h"
#include "platform/library.h"

namespace propsheet_test {

std::string library_file(const std::string& base) {
#ifdef _WIN32
  return base + ".dll";
#else
  return "lib" + base + ".so";
#endif
}

// A build of the library kept under the row's own folder; copy_library puts it in place of the
// real one before load().
fs::path variant(const char* row, const std::string& base) { return fs::path(VARIANTS_DIR) / row / library_file(base); }

void PropsheetTest::SetUp() {
  SimTest::SetUp();
  console_test::key_set();
  registry_ = std::make_unique<testing_support::SettingsRegistry>(folder_.path());
  drive_ = std::make_unique<console_test::RemovableDrive>(folder_.path());
  fresh_library_folder();
  values_ = {{"operator", "Оператор"},   {"sys_key", copy_of("users.dat")}, {"sys_key2", "b.dat"},
             {"sys_key3", "c.dat"},      {"sys_key4", "d.dat"},           {"sys_key5", "e.dat"},
             {"check_signdat", "0"},     {"all_sign", "0"},               {"numof_sign", "1"},
             {"log_use", "1"},           {"log_file", file("log.txt").u8string()},
             {"publman", copy_of("admin.dat")}};
  // Set again because the assignment above replaced the whole map, including the path
  // fresh_library_folder() had stored.
  values_["dll_path"] = (lib_ / "zarn_viz64.dll").u8string();
}

void PropsheetTest::TearDown() {
  // The log is not a member of the fixture, so its settings would carry over into the next test;
  // it is turned off while the test's folder still exists.
  common::operation_log().configure(false, "");
  drive_.reset();
  registry_.reset();
  SimTest::TearDown();
}

void PropsheetTest::fresh_library_folder() {
  // The counter gives lib0, lib1 and so on within one test. The new path reaches the registry at
  // the next apply() or load().
  lib_ = folder_.path() / ("lib" + std::to_string(library_folders_++));
  fs::create_directories(lib_);
  const fs::path program = fs::path(platform::program_directory());
  for (const char* base : {"zarn_viz64", "Derkel64", "Sigmora64"}) copy_library(program / library_file(base), base);
  values_["dll_path"] = (lib_ / "zarn_viz64.dll").u8string();
}

void PropsheetTest::copy_library(const fs::path& from, const std::string& base) {
  // copy_file fails when the target exists, so the old file goes first; removing one that is not
  // there is no error.
  fs::remove(lib_ / library_file(base));
  fs::copy_file(from, lib_ / library_file(base));
}

void PropsheetTest::remove_library(const std::string& base) { fs::remove(lib_ / library_file(base)); }

void PropsheetTest::apply() {
  registry_->clear();
  for (const auto& [name, value] : values_) {
    // As the number is what gets stored, leading zeros are lost: "08" is written as 8.
    const bool number = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    registry_->machine(name, number ? testing_support::number_value(static_cast<std::uint32_t>(std::stoul(value)))
                                    : testing_support::text_value(value));
  }
}

// A failed ASSERT leaves this function but not the test that called it. Each failure prints what
// explains it: the message of the settings reader, or the boxes recorded while loading.
void PropsheetTest::load() {
  apply();
  std::string message;
  ASSERT_EQ(propsheet::ReadCheckSettings(settings_, message), 0) << message;
  ASSERT_EQ(propsheet::LoadCryptoLibraries(nullptr, settings_, libs_), 0) << testing::PrintToString(box_texts());
}

std::vector<std::string> PropsheetTest::box_texts() const {
  std::vector<std::string> out;
  for (const platform::MessageBoxCall& box : boxes_.boxes) out.push_back(box.caption + "|" + box.text);
  return out;
}

std::string PropsheetTest::log_text() const {
  std::ifstream in(file("log.txt"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return platform::from_wide(platform::to_wide(bytes.str(), platform::CodePage::cp1251),
                             platform::CodePage::utf8);
}

// Binary mode keeps the bytes as given, with no line end translated; an existing file is replaced.
void PropsheetTest::make(const std::string& name, const std::string& bytes) const {
  std::ofstream(file(name), std::ios::binary) << bytes;
}

// Tests work on the copy, so the shared key set stays unchanged; a second call restores the file
// to its original contents.
std::string PropsheetTest::copy_of(const std::string& name) const {
  fs::copy_file(console_test::key_set().folder / name, file(name), fs::copy_options::overwrite_existing);
  return file(name).u8string();
}

}  // namespace propsheet_test

// The start-up and the crypto-core binding in processes of their own: the
// probe program, the CMS library and the ASN.1 library copied into a
// folder with one build of the core (the real code under other export
// tables), or with an ASN.1 library that lacks a name, or none; message
// boxes go to a log file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/library.h"
#include "testing/test_folder.h"

#ifdef _WIN32
#include "testing/windows_run.h"
#else
#include "testing/program_run.h"
#endif

namespace {

namespace fs = std::filesystem;

// The build folder comes from a compile-time definition; the core variants and the ASN.1 library
// lacking a name lie in subfolders below it.
const fs::path bin = ZARN_BIN_DIR;
const fs::path variants = bin / "library_variants";

// One isolated set-up per case: a new folder holding the probe and the CMS library, with the other
// libraries put in by add as the case needs. All files must be added before run starts the probe.
struct Folder {
  testing_support::TestFolder folder;
  testing_support::EnvironmentScope environment;

  explicit Folder(const std::string& name) : folder("cms-binding-" + name) {
    // Set in the test's own environment, from which the probe process takes it. Message texts then
    // land in the file that boxes reads.
    environment.set("ZARN_MESSAGE_BOX_LOG", (folder / "boxes.txt").wstring());
    environment.set_temp(folder.path());
    environment.set("APPDATA", folder.wide());
    fs::copy_file(bin / PROBE_FILE, folder.path() / PROBE_FILE);
    fs::copy_file(bin / CMS_FILE, folder.path() / CMS_FILE);
  }
  // Keeps the file name, so a variant takes the place of the real library under the name it was
  // built with.
  void add(const fs::path& from) { fs::copy_file(from, folder.path() / from.filename()); }

  // Starts the probe once, with one argument per feature level, and returns what it printed. The
  // Windows helper takes the program apart from its arguments, while the other one expects it as
  // the first element.
  std::string run(const std::vector<std::string>& levels) {
#ifdef _WIN32
    std::vector<std::wstring> arguments;
    for (const std::string& level : levels) arguments.push_back(fs::path(level).wstring());
    return testing_support::run_windows_program((folder.path() / PROBE_FILE).wstring(), arguments).output;
#else
    std::vector<std::string> command = {(folder.path() / PROBE_FILE).string()};
    command.insert(command.end(), levels.begin(), levels.end());
    return testing_support::run_program(command, true).output;
#endif
  }

  std::string boxes() const {
    // If no message was logged the file may not exist. The stream then fails to open and reads as
    // an empty string, which is what the cases without messages expect.
    std::ifstream in(folder.path() / "boxes.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

// Lets one expected text serve both platforms, whichever line ends the probe's output has.
std::string without_carriage_returns(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

TEST(CmsBindingRows, EachBuildOfTheCoreInAProcessOfItsOwn) {
  struct Row {
    const char* folder;
    const char* expected;
  };
  // The rows repeat cases of the decision test with real libraries. For example, row_c3 answers 0,
  // 0 and 111 at levels 0, 74 and 81, as the C3 table does there.
  const Row rows[] = {
      {"row_a", "level 0: 0\nlevel 74: 0\nlevel 81: 0\n"},
      {"row_b", "level 0: 0\nlevel 74: 111\nlevel 81: 111\n"},
      {"row_c2", "level 0: 318\nlevel 74: 318\nlevel 81: 318\n"},
      {"row_c3", "level 0: 0\nlevel 74: 0\nlevel 81: 111\n"},
      {"no_init", "level 0: 318\nlevel 74: 318\nlevel 81: 318\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder);
    Folder f(row.folder);
    f.add(bin / ASN1_FILE);
    f.add(variants / row.folder / CORE_VARIANT_FILE);
    // The version line is expected to be 0 even in the rows where each level answers 318: a core
    // that cannot be bound does not stop the library from starting.
    EXPECT_EQ(without_carriage_returns(f.run({"0", "74", "81"})), std::string(row.expected) + "version: 0\n");
    EXPECT_EQ(f.boxes(), "");
  }
}

// Matches the C1 case of the decision test: the core without the ssl functions is accepted at
// level 0 and answers 111 at level 74.
TEST(CmsBindingRows, TheSuitesOwnCoreBindsForSigningOnly) {
  Folder f("suite");
  f.add(bin / ASN1_FILE);
  f.add(bin / CORE_FILE);
  EXPECT_EQ(without_carriage_returns(f.run({"0", "74"})), "level 0: 0\nlevel 74: 111\nversion: 0\n");
}

TEST(CmsBindingRows, NoCoreAtAll) {
  Folder f("no-core");
  f.add(bin / ASN1_FILE);
  // A missing core gives the same 318 as an unusable one, and the start-up still succeeds.
  EXPECT_EQ(without_carriage_returns(f.run({"0"})), "level 0: 318\nversion: 0\n");
}

// Windows refuses the library's load; Linux, where it cannot, loads it and
// every export answers 318. The message is the same on both.
TEST(CmsBindingRows, AnAsn1LibraryLackingANameOrNoneRefusesTheStartUp) {
#ifdef _WIN32
  const std::string refused = "refused\n";
#else
  const std::string refused = "level 0: 318\nversion: 318\n";
#endif
  {
    Folder f("asn1-lacking");
    f.add(variants / "asn1_lacking" / ASN1_FILE);
    // The real core is present, so the refusal can come from the ASN.1 library alone.
    f.add(bin / CORE_FILE);
    EXPECT_EQ(without_carriage_returns(f.run({"0"})), refused);
    const std::string boxes = f.boxes();
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    // The rest of the message is left open except for the library's name, checked next.
    EXPECT_EQ(boxes.rfind("Sigmora: Error load functions\tnone\tCan not load: ", 0), 0u) << boxes;
    EXPECT_NE(boxes.find(ASN1_WINDOWS_NAME), std::string::npos) << boxes;
  }
  {
    Folder f("asn1-none");
    f.add(bin / CORE_FILE);
    EXPECT_EQ(without_carriage_returns(f.run({"0"})), refused);
    const std::string boxes = f.boxes();
    // A library that is absent is reported as a dll that cannot be loaded, unlike the missing
    // functions of the case above.
    EXPECT_EQ(boxes.rfind("Sigmora: Error load dll\tnone\tCan not load: ", 0), 0u) << boxes;
  }
}

// The two libraries' GetVersionInfo in one process: each answers its own
// banner, whichever was loaded first.
TEST(CmsBindingRows, BothBannersInOneProcess) {
  // Unlike the other cases, this one loads both libraries into the test process itself, straight
  // from the build folder.
  platform::LibraryHandle cms = platform::load_library((bin / CMS_FILE).wstring());
  platform::LibraryHandle asn1 = platform::load_library((bin / ASN1_FILE).wstring());
  ASSERT_NE(cms, nullptr);
  ASSERT_NE(asn1, nullptr);
  using Version = int (*)(char*, uint32_t*);
  auto cms_version = reinterpret_cast<Version>(platform::library_symbol(cms, "GetVersionInfo"));
  auto asn1_version = reinterpret_cast<Version>(platform::library_symbol(asn1, "GetVersionInfo"));
  ASSERT_NE(cms_version, nullptr);
  char banner[100] = {};
  uint32_t size = sizeof banner;
  ASSERT_EQ(cms_version(banner, &size), 0);
  EXPECT_EQ(std::string(banner).rfind("SIGMORA v1.0", 0), 0u) << banner;
  if (asn1_version == nullptr) GTEST_SKIP() << "the ASN.1 library does not export GetVersionInfo yet";
  // The size is both input and output, so the full capacity is set again before each call.
  size = sizeof banner;
  ASSERT_EQ(asn1_version(banner, &size), 0);
  EXPECT_EQ(std::string(banner).rfind("DERKEL v1.0", 0), 0u) << banner;
  size = sizeof banner;
  // Asked a second time, after the ASN.1 library has answered, to show that the CMS library's
  // banner is still its own.
  ASSERT_EQ(cms_version(banner, &size), 0);
  EXPECT_EQ(std::string(banner).rfind("SIGMORA v1.0", 0), 0u) << banner;
}

}  // namespace

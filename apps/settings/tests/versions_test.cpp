// The libraries' versions (dialog 140) from the general page's button:
// the three libraries beside the test program, and a folder holding only
// an ASN.1 library without its version function.
#include <gtest/gtest.h>

#include <string>

#include "apps/settings/general_page.h"
#include "apps/settings/resources/tollend.rh"
#include "apps/settings/tests/tollend_fixture.h"
#include "apps/settings/version_dll.h"
#include "platform/library.h"

namespace settings_test {
namespace {

// The fixture adds nothing of its own; the name only groups the tests on the versions dialog.
class Versions : public TollendTest {};


TEST_F(Versions, TheThreeLibrariesBesideTheProgram) {
  std::string report;
  int runs = 0;
  // Runs in place of the modal dialog and copies the text out, since the view is only lent for the
  // call. The run count later proves that the click opened one dialog, so the report is not left
  // over or overwritten.
  dialog_script = [&](int dialog, testing_support::FakeDialogView& view) {
    EXPECT_EQ(dialog, TOLLEND_VERSIONS);
    report = utf8(view.text(VERSIONS_TEXT));
    ++runs;
    return common::id_ok;
  };
  settings::COpisDlg page(state_);
  open(page);
  // The expected heads join this text and a file name with nothing between, so it has to end in
  // its separator.
  const std::string folder = utf8(view_.text(GENERAL_LIBRARY_FOLDER));
  ASSERT_FALSE(folder.empty());
  view_.click(GENERAL_VERSIONS);
  ASSERT_EQ(runs, 1);
  // Walks the report block by block: a block ends at the first blank line, and adding 4 steps over
  // its two line breaks to the next head.
  std::size_t at = 0;
  for (const char* name : {"zarn_viz64.dll", "sigmora64.dll", "derkel64.dll"}) {
    const std::string head = "Библиотека: " + folder + name + "\r\nВерсия: ";
    ASSERT_EQ(report.compare(at, head.size(), head), 0) << report;
    const std::size_t end = report.find("\r\n\r\n", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_GT(end, at + head.size()) << name;  // a version text
    at = end + 4;
  }
  EXPECT_EQ(at, report.size());
  // The click also changed the shared state: the library paths now follow the folder in the field.
  EXPECT_EQ(state_.sigmora_path, folder + "sigmora64.dll");
}

TEST_F(Versions, MissingLibrariesAndAMissingVersionFunction) {
  const std::string folder = std::string(VARIANTS_DIR) + "/asn1_no_version/";
  settings::TollendState state;
  // The core's own file name need not exist here, as only its folder decides where the three
  // libraries are looked for.
  settings::keep_library_paths(state, folder + "zarn_adm.dll");
  EXPECT_EQ(utf8(settings::LibraryVersionsReport(state)),
            "Библиотека " + folder + "zarn_viz64.dll не найдена\r\n\r\n" + "Библиотека " + folder +
                "sigmora64.dll не найдена\r\n\r\n" + "Библиотека: " + folder +
                "derkel64.dll\r\nВерсию определить не удалось\r\n\r\n");
}

}  // namespace
}  // namespace settings_test

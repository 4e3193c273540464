// The libraries loaded from the folder of dll_path (each failure's box) and
// the signed-file test over them.
#include <gtest/gtest.h>

#include <fstream>

#include "operations/files/core_text.h"
#include "platform/library.h"
#include "propsheet_fixture.h"
#include "shell/propsheet/signed_file.h"

namespace propsheet_test {
namespace {

using propsheet::LoadCryptoLibraries;

// The first two tests change values_ or the files in the library folder and then call
// load_failure(); the others set settings_ themselves or use load(). Either way the outcome stays
// in libs_ for the checks that follow.
class Libraries : public PropsheetTest {
 protected:
  // The box of a failed load, or "" when it loaded.
  std::string load_failure() {
    // apply() comes first, as the tests edit only values_ while ReadCheckSettings() fills
    // settings_ anew.
    apply();
    std::string message;
    EXPECT_EQ(propsheet::ReadCheckSettings(settings_, message), 0) << message;
    // One test loads several times: boxes and pointers left from the load before would otherwise
    // satisfy the checks of this one.
    boxes_.boxes.clear();
    libs_ = propsheet::Libraries{};
    const int result = LoadCryptoLibraries(nullptr, settings_, libs_);
    // Result and box go together: a failure without a box fails here, and so does a box after a
    // successful load.
    EXPECT_EQ(result == 0, boxes_.boxes.empty());
    if (result == 0) return "";
    EXPECT_EQ(libs_.core_module, nullptr);  // the core is let go
    EXPECT_EQ(libs_.core.cr_init, nullptr);
    // at(0) throws when there is no box, so a silent failure ends the test instead of reading past
    // the end.
    return box_texts().at(0);
  }
  std::string beside(const std::string& dll) const { return (lib_ / dll).u8string(); }
};

TEST_F(Libraries, TheCoreAloneOrWithTheCmsLibraries) {
  EXPECT_EQ(load_failure(), "");
  EXPECT_TRUE(libs_.core.current_forms());
  EXPECT_NE(libs_.core.cr_pkey_put, nullptr);
  // A null cr_hash_calc_v4 does not fail the load, while a core without cr_pkey_put is refused in
  // the next test.
  EXPECT_EQ(libs_.core.cr_hash_calc_v4, nullptr);
  EXPECT_EQ(libs_.cms_module, nullptr);
  values_["use_sertif_check"] = "1";
  EXPECT_EQ(load_failure(), "");
  EXPECT_NE(libs_.cms.GetNodeBuffer, nullptr);
  EXPECT_NE(libs_.cms.DeleteCmsSignerInfo, nullptr);
  EXPECT_NE(libs_.asn1.GetCertificateCN, nullptr);
  EXPECT_NE(libs_.GetCmsSignatureTime, nullptr);
}

TEST_F(Libraries, EachFailureHasItsText) {
  const std::string tail = "\nПроверьте параметры в реестре";
  const std::string dll_path = values_["dll_path"];
  remove_library("zarn_viz64");
  EXPECT_EQ(load_failure(), "Error|Не могу загрузить библиотеку zarn_viz64.dll\n" + dll_path + tail);

  // Each case starts from a fresh folder; otherwise the library broken by the case before could be
  // the one reported.
  fresh_library_folder();
  copy_library(variant("propsheet_no_pkey_put", "zarn_viz64"), "zarn_viz64");
  EXPECT_EQ(load_failure(), "Error|Ошибка загрузки функций библиотеки Торвекс\n" + values_["dll_path"] + tail);

  // CMS mode: the CMS library first, then the ASN.1 library.
  values_["use_sertif_check"] = "1";
  fresh_library_folder();
  remove_library("Sigmora64");
  // The first line of the box names the library without "64", the second gives the lower-case path
  // of the file looked for.
  EXPECT_EQ(load_failure(), "Error|Не могу загрузить библиотеку sigmora.dll\n" + beside("sigmora64.dll") + tail);

  fresh_library_folder();
  copy_library(variant("cms_no_node", "Sigmora64"), "Sigmora64");
  EXPECT_EQ(load_failure(), "Error|Ошибка загрузки библиотеки sigmora.dll\n" + beside("sigmora64.dll") + tail);

  fresh_library_folder();
  copy_library(variant("asn1_no_signing_time", "Derkel64"), "Derkel64");
  EXPECT_EQ(load_failure(), "Error|Ошибка загрузки библиотеки derkel.dll\n" + beside("derkel64.dll") + tail);
}

TEST_F(Libraries, SignatureFileNames) {
  apply();
  std::string message;
  ASSERT_EQ(propsheet::ReadCheckSettings(settings_, message), 0);
  // CMS mode outranks extsgn_check: with both set the name ends in ".p7s", not ".sgn". With
  // neither, the signature is looked for in the document itself.
  const std::string doc = file("doc.txt").u8string();
  struct Case {
    int cms_mode, extsgn_check;
    std::string name;
  } cases[] = {{0, 0, doc}, {0, 1, doc + ".sgn"}, {1, 0, doc + ".p7s"}, {1, 1, doc + ".p7s"}};
  for (const Case& c : cases) {
    settings_.cms_mode = c.cms_mode;
    settings_.extsgn_check = c.extsgn_check;
    std::string name;
    // With false only the name is worked out. Nothing is created, and doc.txt itself does not
    // exist either.
    EXPECT_EQ(propsheet::SignatureFileName(settings_, doc, false, name), 0);
    EXPECT_EQ(name, c.name);
    EXPECT_FALSE(fs::exists(fs::u8path(name)));
  }
  // Creating empties what was there.
  settings_.cms_mode = 0;
  settings_.extsgn_check = 1;
  make("doc.txt.sgn", "old blocks");
  std::string name;
  EXPECT_EQ(propsheet::SignatureFileName(settings_, doc, true, name), 0);
  EXPECT_EQ(fs::file_size(fs::u8path(name)), 0u);
  // The folder "none" does not exist, so the file cannot be created and 12 comes back instead of
  // 0.
  EXPECT_EQ(propsheet::SignatureFileName(settings_, file("none/doc.txt").u8string(), true, name), 12);
}

TEST_F(Libraries, SignedFiles) {
  load();
  make("plain.txt", std::string(5000, 'p'));
  make("signed.txt", "signed text");
  const console_test::KeySet& keys = console_test::key_set();
  ASSERT_EQ(cr_sign_fileW(keys.context, keys.user, file("signed.txt").wstring().c_str()), 0);
  EXPECT_EQ(propsheet::IsFileSigned(libs_, settings_, file("plain.txt").u8string()), 0);
  // A missing file gives 0 just as an unsigned one does; the result does not tell them apart.
  EXPECT_EQ(propsheet::IsFileSigned(libs_, settings_, file("none.txt").u8string()), 0);
  EXPECT_EQ(propsheet::IsFileSigned(libs_, settings_, file("signed.txt").u8string()), 1);
  // The whole version text the core gives is kept.
  char version[150] = {};
  // Goes in as the room in the buffer, 150 bytes.
  int size = sizeof version;
  ASSERT_EQ(cr_get_version_info(version, &size), 0);
  EXPECT_EQ(libs_.version, version);
  EXPECT_FALSE(libs_.version.empty());

  // CMS mode: a ".p7s" that opens.
  settings_.cms_mode = 1;
  // An empty file is enough: in this mode the content is not examined, so 1 does not mean that a
  // signature was found in it.
  make("doc.txt.p7s", "");
  EXPECT_EQ(propsheet::IsFileSigned(libs_, settings_, file("doc.txt.p7s").u8string()), 1);
  EXPECT_EQ(propsheet::IsFileSigned(libs_, settings_, file("none.txt.p7s").u8string()), 0);
}

#ifdef THREE_ARG_CORE
TEST_F(Libraries, AnOlderCoreWorksInItsShorterForms) {
  // The older core has to be in place before load(), which fills libs_. The signing below calls
  // cr_sign_fileW directly; only the check goes through libs_.
  copy_library(THREE_ARG_CORE, "zarn_viz64");
  load();
  EXPECT_FALSE(libs_.core.current_forms());
  EXPECT_NE(libs_.core.cr_init3, nullptr);
  make("signed.txt", "signed text");
  const console_test::KeySet& keys = console_test::key_set();
  ASSERT_EQ(cr_sign_fileW(keys.context, keys.user, file("signed.txt").wstring().c_str()), 0);
  EXPECT_EQ(propsheet::IsFileSigned(libs_, settings_, file("signed.txt").u8string()), 1);
}
#endif

}  // namespace
}  // namespace propsheet_test

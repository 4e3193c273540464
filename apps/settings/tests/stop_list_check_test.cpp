// The stop-list check over the real CMS and ASN.1 libraries and the chain
// walk's set (testing/gost_pki/walk, windows up to 2039), with a CA that
// lapsed in 2022 (data/make_stop_lists.sh): single files and masks, each
// result text; codes the set cannot give from a scripted check; the whole
// action from the general page's button, dialog 143 and its chain button.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "apps/settings/general_page.h"
#include "apps/settings/resources/tollend.rh"
#include "apps/settings/stop_list_check.h"
#include "apps/settings/tests/tollend_fixture.h"
#include "common/shared_dialog_forms.h"
#include "operations/binding/linked_libraries.h"

namespace settings_test {
namespace {

using testing_support::number_value;
using testing_support::text_value;

std::string walk(const std::string& name) { return std::string(WALK_DIR) + "/" + name; }
std::string lapsed(const std::string& name) { return std::string(SETTINGS_DATA_DIR) + "/stop_lists/" + name; }

// The CRLs' descriptions by the ASN.1 library: their windows and issuers
// as the fixtures' scripts made them.
std::string described(const char* from, const char* to, const char* issuer) {
  // The tests compare whole texts, so spacing and commas count. Only the dates and the issuer
  // vary; each window starts and ends at midnight GMT.
  return std::string("Версия=1, Действителен с ") + from + " 00:00:00 GMT, по " + to + " 00:00:00 GMT, Поставщик: " +
         issuer;
}
const std::string root_crl = described("01.01.2024", "01.01.2039", "Корневой центр");
// This window closed in 2021, so the CRL itself is out of date whatever certificates it is checked
// by.
const std::string expired_crl = described("01.06.2020", "01.06.2021", "Промежуточный центр");
// The window is open until 2039, so that a refusal can only come from the signature, not from the
// dates.
const std::string forged_crl = described("01.06.2025", "01.01.2039", "Промежуточный центр");
// The CRL is in date here; it is its CA's certificate that lapsed, which must give another code
// (327) than an expired CRL (334).
const std::string lapsed_crl = described("01.01.2021", "01.01.2039", "Истекший центр");

// Holds one chain at a time: single() hands &chain_ to the check, which frees the chain of the
// call before and stores the new one, and TearDown frees the last. Libraries are set anew for each
// test, so a function replaced in one test does not reach the next.
class StopListCheck : public TollendTest {
 protected:
  void SetUp() override {
    TollendTest::SetUp();
    libraries_.cms = operations::linked_cms();
    libraries_.asn1 = operations::linked_asn1();
  }
  void TearDown() override {
    // The chain came from the CMS library and goes back to it, before the base fixture takes its
    // own things down.
    if (chain_ != nullptr) libraries_.cms.FreeCertificateChain(chain_);
    TollendTest::TearDown();
  }

  // The files copied into a folder of the test's own: its mask "*.<ext>".
  std::string put(const std::string& folder, const std::vector<std::string>& files, const std::string& ext) {
    // Copies keep their stem and take the given extension: crl_root.der put with "crl" becomes
    // crl_root.crl. Two sources with one stem would end as one file. Only copies of the same name
    // are replaced, so a folder name used again with other files keeps the earlier ones too.
    const std::filesystem::path to = folder_ / folder;
    std::filesystem::create_directories(to);
    for (const std::string& file : files) {
      const std::filesystem::path from(file);
      // (MinGW's copy cannot overwrite: the old copy goes first.)
      const std::filesystem::path copy = to / (from.stem().string() + "." + ext);
      std::filesystem::remove(copy);
      std::filesystem::copy_file(from, copy);
    }
    return utf8((to / ("*." + ext)).wstring());
  }

  // The result starts with a marker text, so a call that leaves it untouched can be told from one
  // that writes an empty string. The return code goes to code_, for the caller to compare after
  // the text.
  std::string single(const std::string& file, const std::string& certificates) {
    std::wstring result = L"(как было)";
    code_ = settings::StopListResultText(libraries_, file, certificates, "N 2", &chain_, result);
    return utf8(result);
  }

  // The form for masks gives back a text alone: no code and no chain, so code_ and chain_ keep
  // what they held.
  std::string folder(const std::string& mask, const std::string& certificates) {
    return utf8(settings::StopListFolderText(libraries_, mask, certificates, "N 2"));
  }

  settings::PkcsLibraries libraries_;
  CrlChainNode* chain_ = nullptr;
  // No case expects -1, so a code never set cannot pass for a result.
  int code_ = -1;
};

TEST_F(StopListCheck, SingleFiles) {
  // The four sets decide how far a chain can be built: crl_root.der needs the root, the
  // intermediate centre's CRLs need root and inter together, and the lapsed CA's CRL needs its own
  // certificate beside the root.
  const std::string root_only = put("root_only", {walk("root.der")}, "der");
  const std::string root_inter = put("root_inter", {walk("root.der"), walk("inter.der")}, "der");
  const std::string inter_only = put("inter_only", {walk("inter.der")}, "der");
  const std::string root_lapsed = put("root_lapsed", {walk("root.der"), lapsed("lapsed_ca.der")}, "der");
  const std::string checked_by = ", Ошибка при проверке по БОК N 2, код ошибки = ";
  struct Case {
    const char* name;
    std::string file;
    std::string certificates;
    int code;
    std::string text;
    bool chain;
  };
  // A chain is expected even where the check fails with 334, 2 or 327, since it was built before
  // the failure; with 326 there is none to give. Without certificates the code is 0 and the text
  // says that the signature was not checked.
  const Case cases[] = {
      {"good", walk("crl_root.der"), root_only, 0, root_crl + ", ЭП проверена по БОК N 2", true},
      {"expired CRL", walk("crl_expired.der"), root_inter, 334,
       expired_crl + checked_by + "334, истек срок действия стоп-листа", true},
      // The forged CRL's issuer refuses its signature: the core's code, no
      // addition.
      {"forged", walk("crl_forged.der"), root_inter, 2, forged_crl + checked_by + "2", true},
      {"no chain", walk("crl_root.der"), inter_only, 326,
       root_crl + checked_by + "326, невозможно построить цепочку сертификатов для проверки стоп-листа", false},
      {"lapsed CA", lapsed("crl_lapsed.der"), root_lapsed, 327,
       lapsed_crl + checked_by + "327, истек срок действия сертификата проверки стоп-листа", true},
      {"no certificates set", walk("crl_root.der"), "", 0,
       root_crl + ", ЭП не проверялась, БОК N 2 не задана", false},
      {"no certificates found", walk("crl_root.der"), utf8((folder_ / "none" / "*.der").wstring()), 0,
       root_crl + ", ЭП не проверялась, БОК N 2 не найдена", false},
  };
  // All cases share chain_, so the order matters: "no chain" comes after "forged", which leaves a
  // chain, and thus also shows that an old pointer is reset and not just kept.
  for (const Case& c : cases) {
    // The call must come first: it sets the code_ and chain_ that the next two lines look at.
    EXPECT_EQ(single(c.file, c.certificates), c.text) << c.name;
    EXPECT_EQ(code_, c.code) << c.name;
    EXPECT_EQ(chain_ != nullptr, c.chain) << c.name;
  }
  // A certificate is not a CRL (and a PEM CRL is not read: DER only).
  EXPECT_EQ(single(walk("root.der"), root_only), "Ошибка декодирования стоп-листа");
  // Only failure is asked for here, not a certain code.
  EXPECT_NE(code_, 0);
  EXPECT_EQ(chain_, nullptr);  // the last chain freed at the start
}

// The library's entry is a plain function pointer and cannot carry a capture, so the code to
// return travels through this global.
int scripted_code = 0;
// Clears the chain as well, or the fixture would later free a pointer that this function never
// set.
int ScriptedCheck(const LibraryTime*, X509Crl*, CrlChainNode*, CrlChainNode*, const uint8_t*, uint32_t, const char*,
                  CrlChainNode** chain) {
  *chain = nullptr;
  return scripted_code;
}
// Fails without touching the buffer or its length; 49 only has to be a code that the test can
// recognise.
int NoDescription(X509Crl*, char*, uint32_t*) { return 49; }

TEST_F(StopListCheck, AdditionsOfCodesTheSetCannotGive) {
  // Only the check is replaced. The CRL is still read and described by the real libraries, so the
  // head of each text is genuine.
  libraries_.cms.CheckCrlByChains = &ScriptedCheck;
  const std::string certificates = put("root_only", {walk("root.der")}, "der");
  const std::string head = root_crl + ", Ошибка при проверке по БОК N 2, код ошибки = ";
  // Codes 333 and 337 have an explanation after the number; 5 has none and must appear bare, with
  // no trailing comma.
  const std::map<int, std::string> additions = {
      {333, "333, ЭП для стоп-листа неверна"}, {337, "337, ошибка декодирования формата стоп-листа"}, {5, "5"}};
  for (const auto& [code, addition] : additions) {
    scripted_code = code;
    EXPECT_EQ(single(walk("crl_root.der"), certificates), head + addition);
  }
  // Without the CRL's description the result stays as it was.
  libraries_.asn1.GetCrlCN = &NoDescription;
  EXPECT_EQ(single(walk("crl_root.der"), certificates), "(как было)");
  // The map runs in key order, so scripted_code is still 337 from the last round. Getting 49
  // instead shows that the failed description decides the result.
  EXPECT_EQ(code_, 49);
}

TEST_F(StopListCheck, Masks) {
  const std::string good = put("good", {walk("crl_root.der"), walk("crl_link30.der")}, "crl");
  const std::string with_lapsed = put("with_lapsed", {walk("crl_root.der"), lapsed("crl_lapsed.der")}, "crl");
  // The issuer of crl_expired.der, inter.der, is not among the certificates below, yet the
  // expected text is about the expiry: the dates end the loading before a chain is needed.
  const std::string with_expired = put("with_expired", {walk("crl_root.der"), walk("crl_expired.der")}, "crl");
  // A certificate under a .crl name: the mask picks it up by its extension and the decoding then
  // fails, with 337.
  const std::string not_crls = put("not_crls", {walk("root.der")}, "crl");
  // The lapsed CA belongs to the set so that its CRL fails by the certificate's dates (327), not
  // for want of a chain (326).
  const std::string certificates =
      put("certificates", {walk("root.der"), walk("link30.der"), lapsed("lapsed_ca.der")}, "der");
  const std::string nowhere = utf8((folder_ / "none" / "*.crl").wstring());
  // This path is only a string and is never created; its length of over 2100 characters is what
  // makes the loading fail.
  const std::string too_long = utf8((folder_ / std::string(2100, 'a')).wstring()) + "/*.der";
  struct Case {
    std::string mask;
    std::string certificates;
    std::string text;
  };
  // A mask that matches no file reports code 0, while a file that matches but cannot be decoded
  // reports 337. The same two good CRLs appear with four kinds of certificates, so only the
  // certificates can explain the differing texts.
  const Case cases[] = {
      {good, certificates, "Стоп листы (всего 2 шт) - проверены успешно!"},
      {with_lapsed, certificates, "Ошибка номер 327 при проверке стоп-листов"},
      {with_expired, certificates, "Не могу загрузить файлы стоп-листов, срок действия истек"},
      {nowhere, certificates, "Не могу загрузить файлы стоп-листов, код ошибки=0"},
      {not_crls, certificates, "Не могу загрузить файлы стоп-листов, код ошибки=337"},
      // The certificates cannot be read: their loading's code.
      {good, too_long, "Ошибка номер 32 при проверке стоп-листов"},
      // Nothing to check the CRLs by: reported so, not as a success.
      {good, "", "Стоп листы (всего 2 шт) - ЭП не проверялась, БОК N 2 не задана"},
      {good, nowhere, "Стоп листы (всего 2 шт) - ЭП не проверялась, БОК N 2 не найдена"},
  };
  for (const Case& c : cases) EXPECT_EQ(folder(c.mask, c.certificates), c.text) << c.mask;
}

// The whole action from the general page.
class StopListAction : public StopListCheck {
 protected:
  void SetUp() override {
    StopListCheck::SetUp();
    // All 14 slots are filled because a missing one among the first five would empty both paths.
    // The first slot's name has no number: fileSignPKBase, then fileSignPKBase2 and so on.
    for (int k = 1; k <= 14; ++k)
      values_[k == 1 ? "fileSignPKBase" : "fileSignPKBase" + std::to_string(k)] = text_value("c:\\slot" + std::to_string(k));
    values_["flagUseStopList"] = number_value(1);
    values_["fileStopList"] = text_value("N 3");
    values_["fileCertBaseForCRL"] = text_value("N 4");
    // Slots 3 and 4 are what "N 3" and "N 4" above point to; they replace the placeholder paths of
    // the loop.
    values_["fileSignPKBase3"] = text_value(walk("crl_root.der"));
    values_["fileSignPKBase4"] = text_value(put("certificates", {walk("root.der")}, "der"));
    put_settings();
    // Kept after all changes, so that a test with several cases can start each of them from the
    // same values.
    base_ = values_;
    // The chain button runs a second shared dialog from inside the first, so this script is
    // entered again before its first call returns: the outer call takes the first branch, the
    // inner one the second.
    dialog_script = [this](int dialog, testing_support::FakeDialogView& view) {
      if (dialog == TOLLEND_VERIFY_STOP_LIST) {
        shown_ = {utf8(view.text(VERIFY_STOP_FILE)), utf8(view.text(VERIFY_STOP_CERTS)),
                  utf8(view.text(VERIFY_STOP_RESULT))};
        view.click(VERIFY_STOP_CHAIN);
        // With no chain to show, the button answers with a box on this view. The view is gone once
        // the dialog ends, so the texts are copied now.
        for (const auto& box : view.boxes) chain_boxes_.push_back(utf8(box.text));
      } else {
        chain_entries_ = view.controls[common::settings_chain_certif.list].items.size();
      }
      return common::id_ok;
    };
  }

  // `typed`: a stop-list text typed into the combo instead of an item.
  void check(const wchar_t* typed = nullptr) {
    settings::COpisDlg page(state_);
    open(page);
    if (typed != nullptr) {
      // The selection is dropped first, so that the combo's text is the typed one and not an
      // item's.
      view_.select(GENERAL_STOP_LIST, -1);
      view_.set_text(GENERAL_STOP_LIST, typed);
    }
    view_.click(GENERAL_STOP_CHECK);
  }

  std::map<std::string, platform::RegistryValue> base_;
  std::vector<std::string> shown_;
  std::vector<std::string> chain_boxes_;
  std::size_t chain_entries_ = 0;
};

TEST_F(StopListAction, ASingleFileAndItsChain) {
  check();
  // The fixture records a dialog before running it, so the outer dialog stands before the chain
  // dialog opened from it.
  EXPECT_EQ(dialogs_, (std::vector<int>{TOLLEND_VERIFY_STOP_LIST, SETTINGS_CHAIN_CERTIF}));
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_[0], walk("crl_root.der"));
  EXPECT_EQ(shown_[2], root_crl + ", ЭП проверена по БОК N 4");
  EXPECT_EQ(chain_entries_, 1u);  // the root that signed it
  EXPECT_TRUE(chain_boxes_.empty());
}

TEST_F(StopListAction, AMaskHasNoChain) {
  // Slot 3 now holds a mask instead of one file, which sends the same button down the folder
  // check, where no chain is kept.
  values_["fileSignPKBase3"] = text_value(put("crls", {walk("crl_root.der")}, "crl"));
  put_settings();
  check();
  EXPECT_EQ(dialogs_, (std::vector<int>{TOLLEND_VERIFY_STOP_LIST}));
  EXPECT_EQ(shown_.at(2), "Стоп листы (всего 1 шт) - проверены успешно!");
  EXPECT_EQ(chain_boxes_, (std::vector<std::string>{"Нет цепочки сертификатов при проверке Стоп-Листа"}));
}

TEST_F(StopListAction, SlotsLibrariesAndTheCheckBox) {
  struct Case {
    const char* name;
    std::function<void()> change;
    const wchar_t* typed;
    std::vector<std::string> shown;
  };
  // The same folder name and file as in SetUp give the same mask, which is the text the dialog
  // should show for slot 4.
  const std::string certificates = put("certificates", {walk("root.der")}, "der");
  // "N 15" names no slot and empties the stop list's path alone; a missing slot 5 empties both.
  // Without the library both paths are still found and shown, and only the result tells of the
  // failure.
  const Case cases[] = {
      {"slot 15", [] {}, L"N 15", {"", certificates, "Не могу открыть файл(ы) стоп-листов"}},
      {"slot 5 missing", [&] { values_.erase("fileSignPKBase5"); }, nullptr,
       {"", "", "Не могу открыть файл(ы) стоп-листов"}},
      {"no CMS library", [&] { use_folder_without_core(); }, nullptr,
       {walk("crl_root.der"), certificates, "не могу загрузить sigmora.dll"}},
  };
  for (const Case& c : cases) {
    // Each case starts from the saved values, then changes them, then writes them. The records are
    // cleared too, since they would otherwise grow from case to case.
    values_ = base_;
    c.change();
    put_settings();
    dialogs_.clear();
    shown_.clear();
    check(c.typed);
    EXPECT_EQ(shown_, c.shown) << c.name;
  }
  // The stop list not in use: nothing happens.
  values_ = base_;
  // The slots stay valid, so only this flag can keep the dialog from opening.
  values_["flagUseStopList"] = number_value(0);
  put_settings();
  dialogs_.clear();
  check();
  EXPECT_TRUE(dialogs_.empty());
}

}  // namespace
}  // namespace settings_test

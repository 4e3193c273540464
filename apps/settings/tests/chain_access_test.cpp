// The chain dialog in this program's form over a certificate list the real
// CMS library loads: each entry named by its certificate's common name (as
// openssl wrote it into the set), the file's name and the unchecked status
// in the program's texts.
#include <gtest/gtest.h>

#include <string>

#include "apps/settings/chain_access.h"
#include "common/shared_dialog_forms.h"
#include "operations/binding/linked_libraries.h"
#include "platform/codepage.h"
#include "testing/fake_dialog_view.h"

namespace {

TEST(SettingsChain, EntriesNamedByTheCertificatesCommonName) {
  const operations::CmsTable& cms = operations::linked_cms();
  const std::string pattern = std::string(CMS_CHAIN_DIR) + "/root.der";
  CrlChainNode* list = nullptr;
  ASSERT_EQ(cms.CreateCertificateOrCrlChainByPath(0, pattern.c_str(), &list, 0), 0);
  ASSERT_NE(list, nullptr);

  common::CChainCertif dialog(common::settings_chain_certif,
                              settings::SettingsChainAccess(cms, operations::linked_asn1(), list));
  testing_support::FakeDialogView view;
  view.run(dialog);
  const auto& items = view.controls[common::settings_chain_certif.list].items;
  ASSERT_EQ(items.size(), 1u);
  // The library writes the name in code page 1251 and the dialog reads it
  // as the system's ANSI page: the same on the Russian Windows the suite is
  // made for, not under a Wine prefix of another locale.
  std::wstring name;
  platform::ansi_to_wide(platform::from_wide(L"Корневой центр", platform::CodePage::cp1251).c_str(), name, 100);
  EXPECT_EQ(items[0], name + L" - Нет описания ошибки, ошибка номер -1");
  const std::wstring file = view.text(common::settings_chain_certif.file_edit);
  EXPECT_EQ(file.substr(file.size() - 8), L"root.der");

  // No common-name function bound: the entry keeps its number.
  operations::Asn1Table without_name = operations::linked_asn1();
  without_name.GetCertificateCN = nullptr;
  common::CChainCertif plain(common::settings_chain_certif, settings::SettingsChainAccess(cms, without_name, list));
  testing_support::FakeDialogView plain_view;
  plain_view.run(plain);
  EXPECT_EQ(plain_view.controls[common::settings_chain_certif.list].items.at(0),
            L"Сертификат 1 - Нет описания ошибки, ошибка номер -1");
  cms.FreeCertificateChain(list);
}

}  // namespace

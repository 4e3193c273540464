// The signer's certificate over the real core, ASN.1 and CMS libraries and
// the chain walk's committed GOST set: the walk's users' keys under the
// fixture master key, their certificates in stores of the test's own; the
// clock set from the certificate's notAfter, the time zone fixed; the boxes
// through the message-box hook.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "../../../common/tests/message_box_recorder.h"
#include "core/binding/core_linked.h"
#include "core/cr_api.h"
#include "operations/binding/linked_libraries.h"
#include "shell/contextmenu/key_password_rule.h"
#include "shell/contextmenu/signer_certificate.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/test_folder.h"

namespace contextmenu {
namespace {

namespace fs = std::filesystem;

// The directories come from macros set by the build. The last one must expand to a string literal,
// because it is joined to the file name by literal concatenation.
const fs::path walk = WALK_PKI_DIR;
const fs::path main_key = SUITE_MAIN_KEY_DIR;
const fs::path master_key = SUITE_MASTER_KEY_DIR;
const fs::path rsa_certificate = CONTEXTMENU_DATA_DIR "/rsa_user.der";

// A file that cannot be opened gives an empty vector rather than a failure, so a missing fixture
// shows up later, in the call or comparison that uses the bytes.
std::vector<unsigned char> file_bytes(const fs::path& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  std::vector<unsigned char> out;
  if (file == nullptr) return out;
  // An int, because EOF must stay distinct from the byte 0xFF.
  int c;
  while ((c = std::fgetc(file)) != EOF) out.push_back(static_cast<unsigned char>(c));
  std::fclose(file);
  return out;
}

// notAfter of the user's certificate: 2031-01-01 00:00:00 UTC.
std::time_t user_not_after() {
  // tm counts years from 1900 and months from zero, so 2031 is stored as 131 and January as 0.
  std::tm date = {};
  date.tm_year = 2031 - 1900;
  date.tm_mon = 0;
  date.tm_mday = 1;
  // timegm reads the fields as UTC whatever TZ says, which keeps this moment independent of the
  // machine's zone.
  return timegm(&date);
}

class SignerCertificatePki : public ::testing::Test {
 protected:
  void SetUp() override {
    // The days left are counted to a local midnight. With the zone fixed to UTC that midnight is
    // exactly notAfter, so the hour offsets in the tests mean the same on every machine. tzset
    // makes the new value take effect.
    setenv("TZ", "UTC", 1);
    tzset();
    state_.core = binding::linked_core();
    state_.asn1 = operations::linked_asn1();
    state_.cms = operations::linked_cms();
    state_.with_certificates = true;
    int flags = 0;
    // A fatal failure here keeps the test body from running, so no test works with a context that
    // was not opened. TearDown still runs.
    ASSERT_EQ(cr_init(0, (main_key / "gk_plain.db3").string().c_str(), (main_key / "uz.db3").string().c_str(), "",
                      nullptr, nullptr, &flags, &state_.context),
              0);
  }
  void TearDown() override {
    state_.release_handles();
    state_.free_certificate_chains();
    unsetenv("TZ");
    tzset();
  }

  // Opens the named user's key under the fixture master key and leaves its handle in the state,
  // where check() finds it. The fatal assertion needs a void function and ends only this helper,
  // not the test that called it.
  void load_key(const char* user) {
    const std::vector<unsigned char> record = file_bytes(master_key / "mask.key");
    char id[100] = {};
    int id_size = sizeof id;
    ASSERT_EQ(cr_load_elgkey_mk(state_.context, record.data(), static_cast<int>(record.size()),
                                (walk / (std::string(user) + "_suite.key")).string().c_str(), 0, nullptr, nullptr, id,
                                &id_size, &state_.private_key),
              0);
  }
  // A store of the test's own holding `files` (copied under `names`).
  std::string store(const std::string& name, const std::vector<std::pair<fs::path, std::string>>& files) {
    // Returns a mask, not a directory, because the loaders take a path with a wildcard. The target
    // names are the caller's choice and must end in .der, or the mask passes them by.
    const fs::path at = folder_.path() / name;
    fs::create_directories(at);
    for (const auto& [from, to] : files) fs::copy_file(from, at / to, fs::copy_options::overwrite_existing);
    return (at / "*.der").string();
  }
  void load_user_chain(const std::string& mask) {
    // The mask is kept in the settings as well as loaded, because the box for a key without a
    // certificate quotes it from there.
    state_.sign.path_user_cert = mask;
    ASSERT_EQ(state_.cms.CreateCertificateOrCrlChainByPath(0, mask.c_str(), &state_.user_chain, 0), 0);
  }
  // The key goes in by address because a refusal closes it and sets the handle to zero. The clock
  // is a function that returns the fixed moment, so the real date plays no part unless a test
  // passes it.
  int check(std::time_t now) { return CheckKeyCertificate(nullptr, state_, &state_.private_key, [now] { return now; }); }

  // Members are destroyed in reverse order, so the folder declared first outlives the state and
  // the recorder.
  testing_support::TestFolder folder_{"signer-pki"};
  CommandState state_;
  MessageBoxRecorder boxes_;
};

// The matching certificate is named to come last by name, after an RSA one, whose key is of
// another kind, and a GOST one that belongs to another user. The search has to step over both
// without giving up.
TEST_F(SignerCertificatePki, TheMatchIsFoundPastACertificateThatIsNotGost) {
  load_key("user");
  load_user_chain(store("users", {{rsa_certificate, "a_rsa.der"}, {walk / "revoked.der", "b_revoked.der"},
                                  {walk / "user.der", "c_user.der"}}));
  // Part days are dropped toward zero: 30 hours leave 1 day, 10 hours leave 0, and 11 days and 5
  // hours past give 11, not 12. A count of zero already reads as expired, although the certificate
  // still has ten hours to run. At 22 days there is no warning, but the validity text is still
  // written.
  const struct {
    const char* what;
    std::time_t now;
    const char* warning;  // the start of the box's text; empty: none
    std::string validity;
  } cases[] = {
      {"30 hours left", user_not_after() - 30 * 3600, "Внимание! До конца срока действия ключей остается 1 день\n",
       "Срок действия сертификата: осталось 1 день"},
      {"midnight 10 hours away", user_not_after() - 10 * 3600, "Внимание! Срок действия ключей истек 0 дней назад\n",
       "Срок действия сертификата: истек 0 дней назад"},
      {"22 days and some hours", user_not_after() - (22 * 24 + 5) * 3600, "",
       "Срок действия сертификата: осталось 22 дня"},
      {"expired 11 days and some hours ago", user_not_after() + (11 * 24 + 5) * 3600,
       "Внимание! Срок действия ключей истек 11 дней назад\n", "Срок действия сертификата: истек 11 дней назад"},
  };
  const std::vector<unsigned char> user_der = file_bytes(walk / "user.der");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both are emptied on each pass, so the box and the certificate bytes found below can only
    // come from this call.
    boxes_.boxes.clear();
    state_.signer_certificate.clear();
    EXPECT_EQ(check(c.now), 0);  // an expired certificate is only warned about
    // The key survives even the expired case, which is why it is loaded once, before the loop.
    EXPECT_NE(state_.private_key, 0);
    EXPECT_EQ(state_.validity_text, c.validity);
    EXPECT_EQ(state_.signer_certificate, user_der);
    if (*c.warning == '\0') {
      EXPECT_TRUE(boxes_.boxes.empty());
    } else {
      // Fatal, because the next lines index the first box.
      ASSERT_EQ(boxes_.boxes.size(), 1u);
      // rfind with position 0 can match only at the start, so this compares a prefix and leaves
      // the long advice after it unchecked.
      EXPECT_EQ(boxes_.boxes[0].text.rfind(c.warning, 0), 0u) << boxes_.boxes[0].text;
      EXPECT_EQ(boxes_.boxes[0].caption, "Проверьте сроки действия");
      EXPECT_EQ(boxes_.boxes[0].icon, platform::MessageIcon::warning);
    }
  }
}

TEST_F(SignerCertificatePki, NoMatchingCertificateClosesTheKey) {
  load_key("user");
  const std::string mask = store("others", {{rsa_certificate, "a_rsa.der"}, {walk / "revoked.der", "b_revoked.der"}});
  load_user_chain(mask);
  // The real clock will do here: without a matching certificate there is no notAfter to compare,
  // and the single box must be the one about the search.
  EXPECT_NE(check(std::time(nullptr)), 0);
  EXPECT_EQ(state_.private_key, 0);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text,
            "Ошибка поиска сертификата открытого ключа ЭП по введенному закрытому ключу. Подпись невозможна!\n\n"
            "Проверьте Путь к сертификату пользователя:\n" + mask);
  EXPECT_EQ(boxes_.boxes[0].caption, "Ошибка ввода закрытого ключа");
}

// The certificate is found first, since the key is the revoked user's own, and the refusal comes
// from the stop list afterwards. The stop list and the certificates of its issuers are separate
// stores, each given as a mask.
TEST_F(SignerCertificatePki, ARevokedSignerIsNamedAndItsKeyClosed) {
  load_key("revoked");
  load_user_chain(store("users", {{walk / "revoked.der", "revoked.der"}, {walk / "user.der", "user.der"}}));
  state_.sign.use_stop_list = 1;
  state_.stop_list_path = store("stop", {{walk / "crl_after.der", "crl_after.der"}});
  state_.stop_list_signers_path = store("issuers", {{walk / "root.der", "root.der"}, {walk / "inter.der", "inter.der"}});
  EXPECT_NE(check(std::time(nullptr)), 0);
  EXPECT_EQ(state_.private_key, 0);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  // Only the text before the number is compared, so the test does not depend on which error code
  // the library returns.
  EXPECT_EQ(boxes_.boxes[0].text.rfind("Внимание! Ошибка проверки сертификата открытого ключа по стоп-листу! Код ошибки=", 0),
            0u)
      << boxes_.boxes[0].text;
  EXPECT_NE(boxes_.boxes[0].text.find("Проверяемый сертификат = "), std::string::npos);
  EXPECT_NE(boxes_.boxes[0].text.find("Сидоров Пётр"), std::string::npos) << boxes_.boxes[0].text;
  EXPECT_EQ(boxes_.boxes[0].caption, "Проверьте сертификат открытого ключа");

  // The user's own certificate passes the same stop list.
  boxes_.boxes.clear();
  // The refusal closed the earlier key and zeroed its handle, so another has to be opened. The
  // user chain and the stop-list settings stay as they were, which makes the key the only
  // difference.
  load_key("user");
  // 400 days before notAfter is far outside the expiry warning, so an empty list of boxes means
  // that neither the dates nor the stop list objected.
  EXPECT_EQ(check(user_not_after() - 400 * 24 * 3600), 0);
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(SignerCertificatePki, AGeneratedKeyOpensWithItsPassword) {
  // The generator seeded from scripted input, as the key generation
  // program seeds it from the user's.
  testing_support::EnvironmentScope environment;
  std::wstring input;
  // Builds 80 entries whose codes run from 65 to 90 and start again, with times 1300 apart. Entry
  // 0 is "key 65 0;" and entry 27 is "key 66 35100;".
  for (int i = 0; i < 80; ++i) input += L"key " + std::to_wstring(65 + i % 26) + L" " + std::to_wstring(1300 * i) + L";";
  // Set before the library is loaded and the generator initialised, so the script is in place by
  // the time seeding needs it.
  environment.set("ZARN_RANDOM_SCRIPT", input);
  cr_load_zarn_dll(platform::wide_to_ansi(platform::program_directory()).c_str());
  ASSERT_EQ(cr_init_random(nullptr), 0);
  char password[16] = {};
  // Holds the buffer's size on the way in and the password's length on the way out. The string
  // below is built from that length and does not rely on a terminator.
  int password_size = sizeof password;
  cr_handle pubkey = 0, key = 0;
  const std::string path = (folder_.path() / "made.key").string();
  ASSERT_EQ(cr_gen_elgkey(state_.context, password, &password_size, path.c_str(), 0, &pubkey, "MADE0001", nullptr,
                          nullptr),
            0);
  cr_pkey_close(pubkey);
  const std::string typed(password, static_cast<std::size_t>(password_size));
  // Ties the two sides together: a password made by the generator must pass the rule applied to
  // typed ones, and then open the key file it was made for.
  EXPECT_EQ(CheckPasswordChar(typed), 0) << typed;
  char id[40] = {};
  int id_size = 33;
  EXPECT_EQ(cr_read_skey(state_.context, typed.c_str(), static_cast<int>(typed.size()), path.c_str(), id, &id_size, &key),
            0);
  EXPECT_NE(key, 0);
  // EXPECT_NE lets the test go on after a failure, so the handle is tested again before it is
  // closed.
  if (key != 0) cr_elgkey_close(state_.context, key);
}

}  // namespace
}  // namespace contextmenu

// The signer's certificate beside a key just loaded, over scripted CMS and
// ASN.1 tables: certificates are numbered nodes whose public-key record is
// their number repeated, the key's record is the key's number; the boxes
// are recorded through the message-box hook and the clock is the test's.
#include "shell/contextmenu/signer_certificate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/error_texts.h"
#include "platform/codepage.h"

namespace {

// The script and what the fakes saw.
struct Script {
  // Two certificates with the key matching the second, so by default the search must go past a
  // certificate that does not match.
  int certificates = 2;            // nodes of the user chain, numbered 1..n
  unsigned char key_number = 2;    // the key matches certificate 2
  // With 224 the first 224 bytes of the matching record equal the key's and the last 32 differ.
  // The default case must still match, so those last bytes may not be compared.
  int differs_after = 224;         // the certificates' records differ from the key's from this byte on
  // Zero means none, since certificates are numbered from 1.
  int bad_public_key = 0;          // this certificate's public key does not decode
  int encode = 0;
  std::vector<int> loads;          // CreateCertificateOrCrlChainByPath's answers in turn, then again
  std::size_t load_call = 0;
  int crl_check = 0;
  int certificate_check = 0;
  // Made and freed are counted separately so that a test can compare them and find a chain or time
  // object left behind.
  int chains_made = 0, chains_freed = 0, key_closed = 0, times_made = 0, times_freed = 0;
} script;

// Only the addresses matter; the bytes are never read. A pointer's distance from the start is its
// number, so number_of works just for pointers into this array. Element 15 serves as the time
// object, so certificate numbers must stay below it.
unsigned char nodes[16];
CrlChainNode* node(int number) { return reinterpret_cast<CrlChainNode*>(&nodes[number]); }
int number_of(const void* p) { return static_cast<int>(static_cast<const unsigned char*>(p) - nodes); }

int fake_load(int, const char*, CrlChainNode** list, int) {
  // The answers are used in turn and wrap around, so {0, 4} succeeds, fails, succeeds again. An
  // empty list means that every load succeeds.
  const int answer = script.loads.empty() ? 0 : script.loads[script.load_call++ % script.loads.size()];
  // A failed load leaves the caller's list pointer untouched and counts no chain, so nothing is
  // owed a free.
  if (answer != 0) return answer;
  *list = node(1);
  ++script.chains_made;
  return 0;
}
// Ends the walk with null after the last number: with two certificates, node 1 leads to node 2 and
// node 2 to null.
CrlChainNode* fake_next(CrlChainNode* n) { return number_of(n) < script.certificates ? node(number_of(n) + 1) : nullptr; }
// A node and its certificate share one address, so the number can be read back from either.
Certificate* fake_certificate(CrlChainNode* n) { return reinterpret_cast<Certificate*>(n); }
// Stands in for both the certificate and the CRL free functions, so one counter covers the two
// kinds of chain.
int fake_free(CrlChainNode*) { return ++script.chains_freed, 0; }
int fake_crl_check(const LibraryTime*, CrlChainNode*, CrlChainNode*, CrlChainNode*, const uint8_t*, uint32_t,
                   const char*) {
  return script.crl_check;
}
int fake_certificate_check(const LibraryTime*, const LibraryTime*, Certificate*, CrlChainNode*, const char*) {
  return script.certificate_check;
}

// The public key is a single byte, the certificate's number. Decoding passes it through and
// conversion spreads it over the record, so the number survives all three steps to the comparison.
int fake_public_key(const Certificate* c, uint8_t* out, uint32_t* size) {
  out[0] = static_cast<uint8_t>(number_of(c));
  *size = 1;
  return 0;
}
int fake_decode(const uint8_t* data, uint32_t, uint8_t* out, uint32_t* size) {
  if (data[0] == script.bad_public_key) return 5;
  out[0] = data[0];
  *size = 1;
  return 0;
}
// Writes the number up to differs_after and 0xEE from there on. The key's own record is its number
// in all 256 bytes, so the two records part exactly at that byte.
void fill_record(unsigned char* record, unsigned char number) {
  std::memset(record, number, 256);
  std::memset(record + script.differs_after, 0xEE, static_cast<std::size_t>(256 - script.differs_after));
}
int fake_convert(const uint8_t* key, uint32_t, uint8_t* record, uint32_t* size) {
  fill_record(record, key[0]);
  *size = 256;
  return 0;
}
int fake_encode(const Certificate*, uint8_t* out, uint32_t* size) {
  if (script.encode != 0) return script.encode;
  // A null buffer gets the size alone, so the caller may ask for the length first and encode in a
  // second call. The three bytes carry no terminator.
  if (out != nullptr) std::memcpy(out, "DER", 3);
  *size = 3;
  return 0;
}
// In code page 1251, as the ASN.1 library writes its texts.
int fake_cn(Certificate*, char* out, uint32_t* size) {
  // The incoming size bounds the copy. The name is handed over in code page 1251, while the
  // expected box text is a literal of this source, so the code under test has to convert it.
  std::snprintf(out, *size, "%s", platform::from_wide(L"CN=Отозванный", platform::CodePage::cp1251).c_str());
  return 0;
}
LibraryTime* time_token() { return reinterpret_cast<LibraryTime*>(&nodes[15]); }
int fake_make_time(LibraryTime** out) { return *out = time_token(), ++script.times_made, 0; }
int fake_free_time(LibraryTime*) { return ++script.times_freed, 0; }
int fake_not_after(const Certificate*, LibraryTime*) { return 0; }
// Noon, not midnight, on 10 March 2027. The expected counts run from the start of that day, so the
// hour must be dropped: counted from noon, the case 11 days after would come to ten and a half
// days and read 10.
int fake_get_time(const LibraryTime*, int* day, int* month, int* year, int* hour, int* minute, int* second) {
  *day = 10, *month = 3, *year = 2027, *hour = 12, *minute = 0, *second = 0;
  return 0;
}

// The public handle is the key's own value, so fake_getinfo can fill the record with the key's
// number.
cr_result fake_gen_pubkey(cr_handle, cr_handle key, cr_handle* pub) { return *pub = key, 0; }
cr_result fake_getinfo(cr_handle key, char*, int*, void* record, int*) {
  std::memset(record, static_cast<int>(key), 256);
  return 0;
}
cr_result fake_pkey_close(cr_handle) { return 0; }
cr_result fake_elgkey_close(cr_handle, cr_handle) { return ++script.key_closed, 0; }

// Month 2 is March and year 127 is 2027; tm_isdst of -1 leaves daylight saving for mktime to
// settle. The result depends on TZ, so call it only once SetUp has fixed the zone.
std::time_t midnight_of_not_after() {
  std::tm t = {};
  t.tm_mday = 10, t.tm_mon = 2, t.tm_year = 127, t.tm_isdst = -1;
  return std::mktime(&t);
}

class SignerCertificate : public ::testing::Test {
 protected:
  void SetUp() override {
    // A zone away from UTC tells local midnight from UTC midnight, which comes three hours later
    // here. Counted to that one, the case 11 days after would fall short and read 10.
    setenv("TZ", "Europe/Moscow", 1);
    tzset();
    // The fakes are plain functions behind function pointers and cannot capture the fixture, so
    // their script is global. It is reset here to keep one test's answers out of the next.
    script = Script();
    state.with_certificates = true;
    state.sign.path_user_cert = "c:\\cert\\*.cer";
    // Slots are numbered from 1 in this text, so "N 3" selects sys_key[2].
    state.sign.sertif_def = "N 3";
    state.sign.sys_key[2] = "c:\\ca\\*.cer";
    state.cms.CreateCertificateOrCrlChainByPath = &fake_load;
    state.cms.GetNextNode = &fake_next;
    state.cms.GetNodeCertificate = &fake_certificate;
    state.cms.FreeCertificateChain = &fake_free;
    state.cms.FreeCrlChain = &fake_free;
    state.cms.CheckCrlChainByChains = &fake_crl_check;
    state.cms.CheckCertificateByCrlChain = &fake_certificate_check;
    state.asn1.GetCertificatePublicKey = &fake_public_key;
    state.asn1.DecodePublicKeyGostR34102001 = &fake_decode;
    state.asn1.ConvertX509PublicKeyToTorvex = &fake_convert;
    state.asn1.EncodeCertificate = &fake_encode;
    state.asn1.GetCertificateCN = &fake_cn;
    state.asn1.CreateLibraryTime = &fake_make_time;
    state.asn1.FreeLibraryTime = &fake_free_time;
    state.asn1.GetCertificateValidNotAfter = &fake_not_after;
    state.asn1.GetLibraryTime = &fake_get_time;
    state.core.cr_gen_pubkey = &fake_gen_pubkey;
    state.core.cr_pkey_getinfo = &fake_getinfo;
    state.core.cr_pkey_close = &fake_pkey_close;
    state.core.cr_elgkey_close = &fake_elgkey_close;
    // The hook captures this fixture, so TearDown has to remove it before the object goes away.
    // Caption and text are joined with a bar, so one string comparison covers both.
    platform::set_message_box_hook([this](const platform::MessageBoxCall& call) {
      shown.push_back(call.caption + "|" + call.text);
      return 1;
    });
  }
  void TearDown() override {
    platform::set_message_box_hook(nullptr);
    unsetenv("TZ");
    tzset();
  }
  int check_at(std::time_t now) {
    // Set again before each call, because a refusal leaves the handle at zero.
    key = script.key_number;
    return contextmenu::CheckKeyCertificate(nullptr, state, &key, [now] { return now; });
  }

  contextmenu::CommandState state;
  cr_handle key = 0;
  std::vector<std::string> shown;
};

const std::string advice =
    "\n\nПроверьте сроки действия по документу в бумажном виде\n\"Сведения о сертификате открытого ключа\"\n\nИ "
    "при необходимости изготовьте и зарегистрируйте новый ключ посредством\nинициирования процедуры запроса на "
    "новый сертификат открытого ключа";

TEST_F(SignerCertificate, ValidityIsCountedToLocalMidnightAndOnlyWarned) {
  struct Case {
    const char* what;
    long long offset;  // now, from local midnight at the start of notAfter's day
    std::string warning;
    std::string validity;
  };
  // The 14-day case warns and the 22-day case does not, so the limit for warnings lies between
  // them. Ten hours before midnight is less than a whole day and is reported as expired 0 days
  // ago.
  const Case cases[] = {
      {"30 hours before", -30 * 3600, "Внимание! До конца срока действия ключей остается 1 день",
       "осталось 1 день"},
      {"10 hours before", -10 * 3600, "Внимание! Срок действия ключей истек 0 дней назад", "истек 0 дней назад"},
      {"22 days before", -22 * 86400LL, "", "осталось 22 дня"},
      {"14 days before", -14 * 86400LL, "Внимание! До конца срока действия ключей остается 14 дней",
       "осталось 14 дней"},
      {"11 days after", 11 * 86400LL, "Внимание! Срок действия ключей истек 11 дней назад", "истек 11 дней назад"},
  };
  // The chain is put in place directly, so the load function takes no part in this test.
  state.user_chain = node(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shown.clear();
    EXPECT_EQ(check_at(midnight_of_not_after() + static_cast<std::time_t>(c.offset)), 0);
    EXPECT_EQ(key, cr_handle{script.key_number});
    if (c.warning.empty())
      EXPECT_TRUE(shown.empty());
    else
      EXPECT_EQ(shown, std::vector<std::string>{"Проверьте сроки действия|" + c.warning + advice});
    EXPECT_EQ(state.validity_text, "Срок действия сертификата: " + c.validity);
    EXPECT_EQ(state.signer_certificate, (std::vector<std::uint8_t>{'D', 'E', 'R'}));
  }
  // The loop runs the check five times, and each time object made along the way must have been
  // freed by the end.
  EXPECT_EQ(script.times_made, script.times_freed);
}

TEST_F(SignerCertificate, RefusalsCloseTheKey) {
  struct Case {
    const char* what;
    bool chain;
    int differs_after;
    int bad_public_key;
    int encode;
    int crl_check;
    int certificate_check;
    int result;
    std::string box;
  };
  const std::string not_found =
      "Ошибка ввода закрытого ключа|Ошибка поиска сертификата открытого ключа ЭП по введенному закрытому ключу. "
      "Подпись невозможна!\n\nПроверьте Путь к сертификату пользователя:\nc:\\cert\\*.cer";
  // With differs_after at 223 the bytes with indexes 0 to 222 agree and index 223, the 224th byte,
  // does not, so the certificate is refused. Together with the default of 224 this pins the
  // compared length from both sides. An encoding error comes back as the result itself, while a
  // failed decoding only drops that certificate from the search.
  const Case cases[] = {
      {"no user chain", false, 224, 0, 0, 0, 0, 1,
       "Ошибка проверки ввода ключа|Нет ни одного сертификата ЭП в директории хранилища\nПуть(маска)=c:\\cert\\*.cer"
       "\nПодпись невозможна!"},
      {"the 224th byte differs", true, 223, 0, 0, 0, 0, 1, not_found},
      {"the matching certificate does not decode", true, 224, 2, 0, 0, 0, 1, not_found},
      {"encoding fails: refused, not retried", true, 224, 0, 7, 0, 0, 7,
       std::string("Ошибка|Ошибка номер 7 (") + common::CrErrorText(7) + ")"},
      {"the stop list's CRLs fail", true, 224, 0, 0, 3, 0, 3,
       std::string("Проверьте стоп-лист|Внимание! Ошибка проверки стоп-листа! Код ошибки=3\n") +
           common::CrErrorText(3)},
      {"the signer is revoked", true, 224, 0, 0, 0, 9, 9,
       std::string("Проверьте сертификат открытого ключа|Внимание! Ошибка проверки сертификата открытого ключа по "
                   "стоп-листу! Код ошибки=9\n") +
           common::CrErrorText(9) + "\n\nПроверяемый сертификат = CN=Отозванный"},
  };
  state.sign.use_stop_list = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shown.clear();
    // Cleared for each case, so the expected 1 means that this refusal closed the key exactly
    // once.
    script.key_closed = 0;
    script.differs_after = c.differs_after;
    script.bad_public_key = c.bad_public_key;
    script.encode = c.encode;
    script.crl_check = c.crl_check;
    script.certificate_check = c.certificate_check;
    state.user_chain = c.chain ? node(1) : nullptr;
    // At this moment the count is 0 days, which by itself would bring the expiry warning. The
    // single box expected below shows that a refused key gets no word about its dates.
    EXPECT_EQ(check_at(midnight_of_not_after()), c.result);
    EXPECT_EQ(key, cr_handle{0});
    EXPECT_EQ(script.key_closed, 1);
    EXPECT_EQ(shown, std::vector<std::string>{c.box});
  }
  // Without certificates the key is not looked at.
  state.with_certificates = false;
  // The script still holds the last case's revocation, so a result of 0 with the key intact means
  // that no check was made.
  EXPECT_EQ(check_at(0), 0);
  EXPECT_EQ(key, cr_handle{script.key_number});
}

TEST_F(SignerCertificate, StopListFreesBothChainsOnEveryPath) {
  // In the first list one chain is loaded before the other load fails, and that one must still be
  // freed. In the second every load fails and there is nothing to free. In the third both chains
  // are loaded and both must go.
  for (const std::vector<int>& loads : {std::vector<int>{0, 4}, std::vector<int>{4}, std::vector<int>{0, 0}}) {
    script.chains_made = script.chains_freed = 0;
    script.loads = loads;
    script.load_call = 0;
    contextmenu::CheckStopList(nullptr, state.cms, state.asn1, fake_certificate(node(1)), "s", "c", "");
    EXPECT_EQ(script.chains_made, script.chains_freed);
  }
  EXPECT_TRUE(shown.empty());  // a failed load is silent
}

TEST_F(SignerCertificate, StoresComeFromTheSlotAndTheUserMask) {
  EXPECT_EQ(contextmenu::LoadCertStores(nullptr, state), 0);
  EXPECT_EQ(state.ca_store_path, "c:\\ca\\*.cer");
  EXPECT_NE(state.user_chain, nullptr);
  // The count starts after the first call, so it sees only what the second call frees.
  script.chains_freed = 0;
  script.loads = {0, 6};
  script.load_call = 0;
  EXPECT_EQ(contextmenu::LoadCertStores(nullptr, state), 1);  // frees the two chains loaded before
  // Exactly two: the pair from the first call. The chain that loaded just before the failing load
  // is not freed within this call and stays with the state.
  EXPECT_EQ(script.chains_freed, 2);
  // SetUp gives a path to slot 3 alone. The other numbers end in the same box, which quotes the
  // setting as written.
  for (const char* slot : {"N 0", "N 15", "N 4"}) {
    state.sign.sertif_def = slot;
    EXPECT_EQ(contextmenu::LoadCertStores(nullptr, state), 1);
  }
  // The boxes pile up over the whole test, so this also checks that the first, successful call
  // showed none.
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Ошибка|Ошибка - не могу найти сертификаты пользователя! (маска c:\\cert\\*.cer)",
                       "Ошибка|Ошибка - не задана директория хранилища сертификатов УЦ! (номер хранилища N 0)",
                       "Ошибка|Ошибка - не задана директория хранилища сертификатов УЦ! (номер хранилища N 15)",
                       "Ошибка|Ошибка - не задана директория хранилища сертификатов УЦ! (номер хранилища N 4)"}));
  state.free_certificate_chains();
}

// The last digit picks the word, except that endings from 11 to 14 take the form used for many. 21
// follows 1, but 111 follows 11, so the last two digits have to be looked at before the last one.
TEST(DayWordAndDays, WordsFollowTheNumber) {
  const std::pair<int, const char*> words[] = {{0, "дней"},  {1, "день"},  {2, "дня"},  {5, "дней"},
                                               {11, "дней"}, {12, "дней"}, {21, "день"}, {22, "дня"},
                                               {111, "дней"}, {112, "дней"}};
  for (const auto& w : words) EXPECT_STREQ(contextmenu::DayWord(w.first), w.second) << w.first;
}

}  // namespace

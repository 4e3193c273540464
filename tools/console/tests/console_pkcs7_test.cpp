// CMS (PKCS#7) signatures of quillmark in processes of its own: /s with
// use_sertif writes "<file>.p7s" with a fixture user's suite key and
// certificate, and a second run adds a second signer; a failed signing
// leaves no new ".p7s" and an old one whole; /p with use_sertif_check
// checks the ".p7s" up to the trusted certificates of the selected slot,
// with the stop list's CRLs. OpenSSL's `cms -verify` referees what /s
// writes (natively).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cms/cms_api.h"
#include "console_modes_fixture.h"
#include "core/cr_api.h"
#include "platform/codepage.h"
#include "testing/openssl_program.h"
#include "tools/console/cert_store.h"
#include "tools/console/tool.h"

namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ConsolePkcs7 : public console_test::ModesTest {
 protected:
  void SetUp() override {
    ModesTest::SetUp();
    if (HasFatalFailure()) return;
    const fs::path main_key = SUITE_MAIN_KEY_DIR, master = SUITE_MASTER_KEY_DIR;
    // The fixture users' keys live under the signature-key tests' master
    // key, whose record opens under the main key of the main-key tests.
    fs::copy_file(main_key / "gk_plain.db3", drive_.native("gk.db3"), fs::copy_options::overwrite_existing);
    fs::copy_file(main_key / "uz.db3", drive_.native("uz.db3"), fs::copy_options::overwrite_existing);
    fs::copy_file(master / "mask.key", native("mask.key"));
    write_prnd();
    set("use_mask", 1u);
    set("use_sertif", 1u);
    set("gk_db3", drive_.path("gk.db3"));
    set("uz_db3", drive_.path("uz.db3"));
    set("mask", file("mask.key"));
    fs::create_directories(native("cert"));
    fs::create_directories(native("trusted"));
    fs::create_directories(native("crl"));
    fs::create_directories(native("crl_issuers"));
    for (const char* name : {"root.pem", "inter.pem"}) {
      fs::copy_file(chain(name), native("trusted") / name);
      fs::copy_file(chain(name), native("crl_issuers") / name);
    }
    set("path_user_cert", file("cert\\*.pem"));
    set("sys_key", file("trusted\\*.pem"));
    set("sys_key2", file("crl\\*.der"));
    set("sys_key3", file("crl_issuers\\*.pem"));
    set("stop_list", std::string("N 2"));
    set("sertif_crl", std::string("N 3"));
    make("a.txt", "подписанный файл\n");
  }

  static fs::path chain(const std::string& name) { return fs::path(CMS_CHAIN_DIR) / name; }

  // The user whose key signs and whose certificate is entry 0.
  void use_signer(const std::string& user) {
    fs::copy_file(chain(user + "_suite.key"), drive_.native(user + ".key"), fs::copy_options::overwrite_existing);
    set("dev_sys", drive_.path(user + ".key"));
    for (const fs::directory_entry& entry : fs::directory_iterator(native("cert"))) fs::remove(entry.path());
    fs::copy_file(chain(user + ".pem"), native("cert") / (user + ".pem"));
  }

  // The random-number key beside the signature key, under this main key.
  void write_prnd() {
    int flags = 0;
    cr_handle context = 0;
    ASSERT_EQ(cr_init(0, drive_.native("gk.db3").string().c_str(), drive_.native("uz.db3").string().c_str(), "",
                      nullptr, nullptr, &flags, &context),
              0);
    EXPECT_EQ(cr_write_prnd(context, drive_.native("prnd.db3").string().c_str()), 0);
    cr_uninit(context);
  }

  std::uint32_t signers(const std::string& name) {
    std::uint32_t count = 0, content = 0;
    const std::string path = platform::wide_to_ansi(native(name).wstring());
    EXPECT_EQ(GetCmsDataAndInformation(path.c_str(), nullptr, &content, nullptr, nullptr, &count, nullptr, nullptr),
              0);
    return count;
  }

#ifndef _WIN32
  // openssl cms -verify over the detached signature. It builds the chain
  // from the certificates the signature carries only (the signer's), so the
  // intermediate is trusted beside the root.
  testing_support::ProgramRun openssl_verify(const std::string& signature, const std::string& content) {
    std::ofstream(native("ca.pem"), std::ios::binary) << bytes_of(chain("root.pem")) << bytes_of(chain("inter.pem"));
    return testing_support::run_openssl_with_engine(
        native("openssl.cnf").string(),
        {"cms", "-verify", "-binary", "-inform", "DER", "-in", native(signature).string(), "-content",
         native(content).string(), "-CAfile", native("ca.pem").string(), "-out", native("verified.out").string()});
  }
#endif
};

TEST_F(ConsolePkcs7, SignsAP7sAndASecondSignerInto) {
  use_signer("user1");
  console_test::ToolRun run = process({"/s", file("a.txt")});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("### подписываются файлы:\n" + file("a.txt") + "\nподписал: user1\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(bytes_of(native("a.txt")), "подписанный файл\n");  // detached: the data untouched
  EXPECT_EQ(signers("a.txt.p7s"), 1u);
#ifndef _WIN32
  testing_support::ProgramRun verified = openssl_verify("a.txt.p7s", "a.txt");
  EXPECT_NE(verified.output.find("Verification successful"), std::string::npos) << verified.output;
#endif

  use_signer("user2");
  run = process({"/s", file("a.txt")});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(signers("a.txt.p7s"), 2u);
#ifndef _WIN32
  verified = openssl_verify("a.txt.p7s", "a.txt");
  EXPECT_NE(verified.output.find("Verification successful"), std::string::npos) << verified.output;
#endif
}

// An empty ".p7s" left from before holds no signature: a new one is made.
TEST_F(ConsolePkcs7, AnEmptyP7sCountsAsNone) {
  use_signer("user1");
  make("a.txt.p7s", "");
  const console_test::ToolRun run = process({"/s", file("a.txt")});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(signers("a.txt.p7s"), 1u);
}

// Signing that fails (a certificate the library cannot take): the ".p7s"
// made empty for it goes, and an old one stays byte for byte.
TEST_F(ConsolePkcs7, AFailedSigningLeavesNoNewP7sAndAnOldOneWhole) {
  use_signer("user1");
  fs::remove(native("cert") / "user1.pem");
  make("cert/broken.pem", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
  for (const bool old_there : {false, true}) {
    if (old_there) fs::copy_file(chain("one_detached.p7s"), native("a.txt.p7s"));
    const std::string old = old_there ? bytes_of(native("a.txt.p7s")) : std::string();
    const console_test::ToolRun run = process({"/s", file("a.txt")});
    EXPECT_NE(run.code, 0) << run.output;
    EXPECT_NE(run.output.find(file("a.txt") + " - не подписан!"), std::string::npos) << run.output;
    EXPECT_EQ(fs::exists(native("a.txt.p7s")), old_there) << run.output;
    if (old_there) {
      EXPECT_EQ(bytes_of(native("a.txt.p7s")), old);
    }
  }
}

#ifndef _WIN32
// The signature is made and its file cannot be written: the process may
// write no file larger than `limit` bytes (the signal that would end it is
// ignored, so the write itself fails). A new ".p7s" (about 830 bytes) fails
// under 600; a second signer added to an old one of 1499 bytes under 1600.
TEST_F(ConsolePkcs7, AWriteFailingAfterSigningLeavesNoNewP7sAndAnOldOneWhole) {
  use_signer("user1");
  for (const bool old_there : {false, true}) {
    SCOPED_TRACE(old_there);
    if (old_there) fs::copy_file(chain("one_detached.p7s"), native("a.txt.p7s"));
    const std::string old = old_there ? bytes_of(native("a.txt.p7s")) : std::string();
    const std::string limit = old_there ? "1600" : "600";
    const console_test::ToolRun run =
        process({"/s", file("a.txt")}, {"bash", "-c", "trap '' XFSZ; exec prlimit --fsize=" + limit + " \"$@\"", "limited"});
    EXPECT_EQ(run.code, 47) << run.output;
    EXPECT_NE(run.output.find(file("a.txt") + " - не подписан!\n\nОшибка номер 47"), std::string::npos) << run.output;
    EXPECT_EQ(fs::exists(native("a.txt.p7s")), old_there) << run.output;
    if (old_there) {
      EXPECT_EQ(bytes_of(native("a.txt.p7s")), old);
    }
    // Nothing is left beside it either.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name != "a.txt.p7s" && name.rfind("a.txt.p7s", 0) == 0) << name;
    }
  }
  // The same run without the limit signs.
  ASSERT_EQ(process({"/s", file("a.txt")}).code, 0);
  EXPECT_EQ(signers("a.txt.p7s"), 2u);
}
#endif

TEST_F(ConsolePkcs7, ChecksTrueFalseAndRevokedSigners) {
  use_signer("user1");
  ASSERT_EQ(process({"/s", file("a.txt")}).code, 0);
  set("use_sertif_check", 1u);
  console_test::ToolRun run = process({"/p", file("a.txt")});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find(file("a.txt") + " : подпись\nИванов Иван - истинная, формат PKCS#7\n"),
            std::string::npos)
      << run.output;

  // False, by the data changed after signing (the library names no signer
  // then) and by a changed signature byte (the library's 2).
  const std::string data = bytes_of(native("a.txt")), signature = bytes_of(native("a.txt.p7s"));
  std::string changed_signature = signature;
  changed_signature[changed_signature.size() - 10] ^= 0x01;
  const struct {
    std::string data, signature, line;
  } falses[] = {
      {"подписанный файл!\n", signature, "Подписант не найден - ложная, формат PKCS#7 !!!\n"},
      {data, changed_signature, "Иванов Иван - ложная, формат PKCS#7 !!!\n"},
  };
  for (const auto& c : falses) {
    make("a.txt", c.data);
    make("a.txt.p7s", c.signature);
    run = process({"/p", file("a.txt")});
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_NE(run.output.find(" : подпись\n" + c.line + "\n\nКод возврата = 1"), std::string::npos) << run.output;
  }

  // A signer the stop list revokes: its text and code, and the chain.
  make("b.txt", "второй файл\n");
  use_signer("user2");
  set("use_sertif_check", 0u);
  ASSERT_EQ(process({"/s", file("b.txt")}).code, 0);
  set("use_sertif_check", 1u);
  fs::copy_file(chain("crl_inter.der"), native("crl") / "crl_inter.der");
  fs::copy_file(chain("crl_root.der"), native("crl") / "crl_root.der");
  set("use_stop_list", 1u);
  run = process({"/p", file("b.txt")});
#ifdef _WIN32
  EXPECT_EQ(run.code, 332) << run.output;
#else
  EXPECT_EQ(run.code, 232) << run.output;  // 332 as a Linux status
#endif
  EXPECT_NE(run.output.find(" : цепочка сертификатов\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Петрова Анна\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Сертификат в стоп-листе. Ошибка номер 332 !!!\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Код возврата = 332"), std::string::npos) << run.output;
}

// The log tells a CMS signing with its certificate and a CMS check with
// the signer's name, in the order they came.
TEST_F(ConsolePkcs7, TheLogTellsSigningAndChecking) {
  use_signer("user1");
  set("log_use", 1u);
  set("log_file", file("log.txt"));
  ASSERT_EQ(process({"/s", file("a.txt")}).code, 0);
  set("use_sertif_check", 1u);
  ASSERT_EQ(process({"/p", file("a.txt")}).code, 0);
  const std::string bytes = bytes_of(native("log.txt"));
  const std::string log =
      platform::from_wide(platform::to_wide(bytes, platform::CodePage::cp1251), platform::CodePage::utf8);
  const std::string expected[] = {
      "\tФайл: \"" + file("a.txt") +
          "\"\n\t\tПодписал \"user1\" (ЭП и 1 сертификат(ов) PKCS#7 записаны в отдельный файл P7S) - OK\n",
      "\tФайл: \"" + file("a.txt") + "\"\n",
      "Подпись \"Иванов Иван\" истинная, формат PKCS#7\n",
  };
  std::size_t at = 0;
  for (const std::string& line : expected) {
    const std::size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\nin\n" << log;
    if (found != std::string::npos) at = found + line.size();
  }
}

// With check_signdat the chain's trusted root is checked against the
// public-key base the settings name (publman): a base holding the root's
// key passes with its key identifier in the log, one without it does not.
TEST_F(ConsolePkcs7, CheckSignDatChecksTheRootAgainstTheBase) {
  const fs::path walk = WALK_PKI_DIR;
  fs::copy_file(walk / "user_suite.key", drive_.native("walk_user.key"));
  set("dev_sys", drive_.path("walk_user.key"));
  fs::copy_file(walk / "user.pem", native("cert") / "user.pem");
  for (const char* name : {"root.pem", "inter.pem"}) {
    fs::remove(native("trusted") / name);
    fs::copy_file(walk / name, native("trusted") / name);
  }
  ASSERT_EQ(process({"/s", file("a.txt")}).code, 0);
  set("use_sertif_check", 1u);
  set("check_signdat", 1u);
  set("publman", file("base.db3"));
  set("check_admin", 0u);
  set("log_use", 1u);
  set("log_file", file("log.txt"));
  const struct {
    const char* base;
    int code;
    std::string line, log_line;
  } cases[] = {
      {"base_root.db3", 0, "Иванов Иван - истинная, формат PKCS#7\n",
       "Подлинность сертификата проверена по БОК, доверенный ключ: Корень банка\n"},
      {"base_other.db3", 2, "подписи Иванов Иван - нет в списке!\n", "проверки сертификата по базе БОК\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    fs::remove(native("base.db3"));
    fs::remove(native("log.txt"));
    fs::copy_file(walk / c.base, native("base.db3"));
    const console_test::ToolRun run = process({"/p", file("a.txt")});
    EXPECT_EQ(run.code, c.code) << run.output;
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    const std::string log = platform::from_wide(platform::to_wide(bytes_of(native("log.txt")), platform::CodePage::cp1251),
                                                platform::CodePage::utf8);
    EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
  }
}

TEST_F(ConsolePkcs7, AStopListThatCannotBeOpenedEndsWith1111) {
  use_signer("user1");
  ASSERT_EQ(process({"/s", file("a.txt")}).code, 0);
  set("use_sertif_check", 1u);
  set("use_stop_list", 1u);
  set("sys_key2", file("crl\\none.der"));
  const console_test::ToolRun run = process({"/p", file("a.txt")});
  EXPECT_NE(run.output.find("Не могу открыть стоп-лист, файл: " + file("crl\\none.der") + "\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Код возврата = 1111"), std::string::npos) << run.output;
}

namespace store_test {

using console::read_cert_file;

class CertStore : public console_test::ModesTest {
 protected:
  // load_cert_store on its own: the store, or the code that ended the run.
  int load(const std::string& mask) {
    const console::ModeHandlers handlers;
    console::Tool tool(io_, handlers);
    tool.settings.path_user_cert = mask;
    try {
      console::load_cert_store(tool);
    } catch (const console::ToolExit& exit) {
      return exit.code;
    }
    store_ = tool.user_certificates;
    return 0;
  }
  console::CertificateStore store_;
};

TEST_F(CertStore, ReadCertFileAnswersTheSizeQuery) {
  make("c.der", "0123456789");
  const std::string path = file("c.der");
  unsigned char buffer[16] = {};
  const struct {
    std::string path;
    bool buffer;
    std::uint32_t room;
    int result;
    std::uint32_t length;
  } cases[] = {
      {path, false, 0, 0, 10},  {path, true, 9, 49, 10},           {path, true, 10, 0, 10},
      {path, true, 16, 0, 10},  {file("none.der"), true, 16, 12, 16}, {"", true, 16, 32, 16},
  };
  for (const auto& c : cases) {
    std::uint32_t length = c.room;
    EXPECT_EQ(read_cert_file(c.path, c.buffer ? buffer : nullptr, &length), c.result) << c.path << " " << c.room;
    EXPECT_EQ(length, c.length) << c.path << " " << c.room;
  }
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10), "0123456789");
  EXPECT_EQ(read_cert_file(path, buffer, nullptr), 32);
}

// PEM is decoded to the DER that a DER file holds as it is; entries come
// in name order.
TEST_F(CertStore, PemAndDerEntriesHoldTheSameDer) {
  fs::create_directories(native("cert"));
  fs::copy_file(fs::path(CMS_CHAIN_DIR) / "user1.der", native("cert") / "a.cer");
  fs::copy_file(fs::path(CMS_CHAIN_DIR) / "user1.pem", native("cert") / "b.cer");
  ASSERT_EQ(load(file("cert\\*.cer")), 0) << io_.output;
  ASSERT_EQ(store_.size(), 2u);
  const std::string der = bytes_of(fs::path(CMS_CHAIN_DIR) / "user1.der");
  for (const std::vector<unsigned char>& entry : store_) EXPECT_EQ(std::string(entry.begin(), entry.end()), der);
}

TEST_F(CertStore, NoCertificateOrMoreThanAHundredEndTheRun) {
  fs::create_directories(native("cert"));
  EXPECT_EQ(load(file("cert\\*.cer")), 100);
  EXPECT_NE(io_.output.find("Ошибка - не могу найти сертификаты пользователя! (маска " + file("cert\\*.cer") + ")"),
            std::string::npos)
      << io_.output;
  for (int i = 0; i < 100; ++i) make("cert/" + std::to_string(1000 + i) + ".cer", "x");
  EXPECT_EQ(load(file("cert\\*.cer")), 0);
  EXPECT_EQ(store_.size(), 100u);
  make("cert/2000.cer", "x");
  io_.output.clear();
  EXPECT_EQ(load(file("cert\\*.cer")), 100);
  EXPECT_NE(io_.output.find("Cлишком много сертификатов в директории хранилища! (максимально 100)"),
            std::string::npos)
      << io_.output;
}

}  // namespace store_test

}  // namespace

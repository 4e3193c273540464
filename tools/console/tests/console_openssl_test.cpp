// OpenSSL's GOST engine as the referee of quillmark in processes of its
// own: the engine verifies a block `quillmark /s` appended (its md_gost94
// over the bytes before the block, the signature byte-reversed, the key
// from the base record); a signature the engine made, put in as a block,
// passes `quillmark /p`; and so does a control value "hash.adm" made from
// the engine's md_gost94 and the CRC. A base that quillmark /bs signed
// verifies with the engine too.
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/engine.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/checksums.h"
#include "console_modes_fixture.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/openssl_gost_engine.h"
#include "testing/program_run.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using console_test::key_set;

class ConsoleOpenSsl : public console_test::ModesTest {
 protected:
  void SetUp() override {
    engine_ = openssl_gost_engine();
    if (engine_ == nullptr) GTEST_SKIP() << "OpenSSL's GOST engine did not load";
    ModesTest::SetUp();
    environment_.set("LC_ALL", L"C.UTF-8");
    // The key under the master key: no prompt at all.
    for (const char* name : {"gk.db3", "uz.db3", "mk_user.key", "prnd.db3"}) drive_.put(name);
    fs::copy_file(key_set().folder / "mask.key", native("mask.key"));
    set("use_mask", 1u);
    set("gk_db3", drive_.path("gk.db3"));
    set("uz_db3", drive_.path("uz.db3"));
    set("mask", file("mask.key"));
    set("dev_sys", drive_.path("mk_user.key"));
  }

  testing_support::ProgramRun quillmark(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {
        platform::from_wide(platform::program_directory(), platform::CodePage::utf8) + "quillmark"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return testing_support::run_program(command, true);
  }

  Bytes engine_digest(const Bytes& data) {
    const EVP_MD* md = ENGINE_get_digest(engine_, NID_id_GostR3411_94);
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest.data(), &size, md, engine_), 1);
    digest.resize(size);
    return digest;
  }

  EVP_PKEY* generate(const char* paramset) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(NID_id_GostR3410_2001, engine_);
    EVP_PKEY* key = nullptr;
    const bool ok = ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 &&
                    EVP_PKEY_CTX_ctrl_str(ctx, "paramset", paramset) > 0 && EVP_PKEY_keygen(ctx, &key) == 1;
    EVP_PKEY_CTX_free(ctx);
    EXPECT_TRUE(ok);
    return ok ? key : nullptr;
  }

  // The public key of a base record, as an engine key: the point on the
  // curve of the record's set (the engine's own key of that set lends it).
  EVP_PKEY* engine_key_of(const Bytes& record) {
    const char letter = static_cast<char>(record[254]);
    const char* paramset = letter == 'A' ? "A" : letter == 'C' ? "C" : letter == 'X' ? "XA" : "B";
    EVP_PKEY* model = generate(paramset);
    if (model == nullptr) return nullptr;
    EC_KEY* ec = EC_KEY_new();
    EXPECT_EQ(EC_KEY_set_group(ec, EC_KEY_get0_group(static_cast<const EC_KEY*>(EVP_PKEY_get0(model)))), 1);
    EVP_PKEY_free(model);
    BIGNUM* x = BN_lebin2bn(record.data(), 32, nullptr);
    BIGNUM* y = BN_lebin2bn(record.data() + 64, 32, nullptr);
    EXPECT_EQ(EC_KEY_set_public_key_affine_coordinates(ec, x, y), 1);
    BN_free(x);
    BN_free(y);
    EVP_PKEY* key = EVP_PKEY_new();
    EXPECT_EQ(EVP_PKEY_assign(key, NID_id_GostR3410_2001, ec), 1);
    return key;
  }

  // The engine verifies `signature` (as the core writes it) of MKUSER04
  // over `data`, and refuses it one bit off.
  void expect_engine_verifies(const Bytes& data, const Bytes& signature) {
    const console_test::KeySet& keys = key_set();
    ASSERT_EQ(signature.size(), 64u);
    cr_handle base = 0, pubkey = 0;
    ASSERT_EQ(cr_pkbase_load(keys.context, (keys.folder / "users.dat").string().c_str(), 0, 0, &base), 0);
    ASSERT_EQ(cr_pkbase_find(base, "MKUSER04", nullptr, nullptr, &pubkey), 0);
    Bytes record(256);
    int record_size = 256;
    char pub_id[40] = {};
    int pub_id_size = sizeof pub_id;
    ASSERT_EQ(cr_pkey_getinfo(pubkey, pub_id, &pub_id_size, record.data(), &record_size), 0);
    cr_pkey_close(pubkey);
    cr_pkbase_close(base);

    EVP_PKEY* key = engine_key_of(record);
    ASSERT_NE(key, nullptr);
    const Bytes digest = engine_digest(data);
    Bytes engine_signature(signature.rbegin(), signature.rend());
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, engine_);
    ASSERT_EQ(EVP_PKEY_verify_init(ctx), 1);
    EXPECT_EQ(EVP_PKEY_verify(ctx, engine_signature.data(), 64, digest.data(), digest.size()), 1);
    engine_signature[5] ^= 1;
    EXPECT_NE(EVP_PKEY_verify(ctx, engine_signature.data(), 64, digest.data(), digest.size()), 1);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
  }

  ENGINE* engine_ = nullptr;
  testing_support::EnvironmentScope environment_;
};

TEST_F(ConsoleOpenSsl, TheEngineVerifiesWhatQuillmarkSigns) {
  make("a.txt", "платёжное поручение для движка");
  const Bytes data = console_test::read_bytes(native("a.txt"));
  const testing_support::ProgramRun run = quillmark({"/s", file("a.txt")});
  ASSERT_EQ(run.code, 0) << run.output;

  const console_test::KeySet& keys = key_set();
  Bytes signature(1024);
  int signature_size = static_cast<int>(signature.size());
  char id[40] = {};
  int id_size = sizeof id;
  int block = 0;
  ASSERT_EQ(cr_file_get_sign_structW(keys.context, native("a.txt").wstring().c_str(), 0, signature.data(),
                                     &signature_size, id, &id_size, &block),
            0);
  EXPECT_STREQ(id, "MKUSER04");
  signature.resize(static_cast<std::size_t>(signature_size));
  ASSERT_EQ(signature.size(), 64u);
  const Bytes signed_bytes = console_test::read_bytes(native("a.txt"));
  ASSERT_EQ(signed_bytes.size(), data.size() + static_cast<std::size_t>(block));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), signed_bytes.begin()));

  expect_engine_verifies(data, signature);
}

// /bs: the base's new block verifies with the engine over the base's bytes
// before it, and the base then passes the administrator check of /p.
TEST_F(ConsoleOpenSsl, TheEngineVerifiesTheBlockOfARegisteredBase) {
  const console_test::KeySet& keys = key_set();
  fs::copy_file(keys.folder / "users.dat", native("reg.dat"));
  key_file("a.key", "ADMIN003");
  testing_support::ProgramRun run = quillmark({"/bs", file("a.key"), file("reg.dat")});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find(" - ключ \"ADMIN003\" добавлен в базу\n>>> База БОК изменена успешно!"), std::string::npos)
      << run.output;
  ASSERT_EQ(blocks("reg.dat"), 1);
  Bytes signature(1024);
  int signature_size = static_cast<int>(signature.size());
  char id[40] = {};
  int id_size = sizeof id;
  int block = 0;
  ASSERT_EQ(cr_file_get_sign_structW(keys.context, native("reg.dat").wstring().c_str(), 0, signature.data(),
                                     &signature_size, id, &id_size, &block),
            0);
  EXPECT_STREQ(id, "MKUSER04");
  signature.resize(static_cast<std::size_t>(signature_size));
  Bytes base = console_test::read_bytes(native("reg.dat"));
  ASSERT_EQ(base.size(), 3u * 288 + static_cast<std::size_t>(block));
  base.resize(3 * 288);
  expect_engine_verifies(base, signature);

  make("a.txt", "проверено по новой базе");
  run = quillmark({"/s", file("a.txt")});
  ASSERT_EQ(run.code, 0) << run.output;
  set("check_signdat", 1u);
  set("check_admin", 0u);
  set("publman", (keys.folder / "users.dat").string());
  set("sys_key", file("reg.dat"));
  run = quillmark({"/p", file("a.txt")});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find(file("a.txt") + " : подпись\nMKUSER04 - истинная\n"), std::string::npos) << run.output;
}

TEST_F(ConsoleOpenSsl, QuillmarkChecksWhatTheEngineSignsUnderAnEngineControlValue) {
  const console_test::KeySet& keys = key_set();
  // The engine's key in a base of its own (a record without a letter: set B).
  EVP_PKEY* key = generate("B");
  ASSERT_NE(key, nullptr);
  const EC_KEY* ec = static_cast<const EC_KEY*>(EVP_PKEY_get0(key));
  BIGNUM* x = BN_new();
  BIGNUM* y = BN_new();
  ASSERT_EQ(EC_POINT_get_affine_coordinates(EC_KEY_get0_group(ec), EC_KEY_get0_public_key(ec), x, y, nullptr), 1);
  Bytes record(256, 0);
  ASSERT_EQ(BN_bn2lebinpad(x, record.data(), 32), 32);
  ASSERT_EQ(BN_bn2lebinpad(y, record.data() + 64, 32), 32);
  BN_free(x);
  BN_free(y);
  // A context of its own, the latest, for the exports that take none.
  int flags = 0;
  cr_handle context = 0, pubkey = 0, base = 0;
  ASSERT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context), 0);
  EXPECT_EQ(cr_pkey_put(record.data(), "ENGINE01", &pubkey), 0);
  EXPECT_EQ(cr_pkbase_open(nullptr, 0, 1, &base), 0);
  EXPECT_EQ(cr_pkbase_add(base, pubkey, nullptr, 0), 0);
  EXPECT_EQ(cr_pkbase_save(base, native("engine.dat").string().c_str()), 0);
  cr_pkbase_close(base);
  cr_pkey_close(pubkey);
  cr_uninit(context);
  ASSERT_TRUE(fs::exists(native("engine.dat")));
  // The base signed by the administrator, as every selected base must be.
  ASSERT_EQ(cr_sign_fileW(keys.context, keys.admin, native("engine.dat").wstring().c_str()), 0);
  set("sys_key2", file("engine.dat"));

  make("a.txt", "подписано движком");
  const Bytes digest = engine_digest(console_test::read_bytes(native("a.txt")));
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, engine_);
  Bytes signature(64);
  std::size_t length = signature.size();
  ASSERT_EQ(EVP_PKEY_sign_init(ctx), 1);
  ASSERT_EQ(EVP_PKEY_sign(ctx, signature.data(), &length, digest.data(), digest.size()), 1);
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(key);
  const Bytes ours(signature.rbegin(), signature.rend());
  ASSERT_EQ(cr_file_put_sign_structW(keys.context, native("a.txt").wstring().c_str(), ours.data(), 64, "ENGINE01", 8),
            0);

  // The control value of the administrators' base from the engine's digest.
  Bytes value = engine_digest(console_test::read_bytes(native("admin.dat")));
  const std::uint16_t crc = crc16_compute(value.data(), 30);
  value[30] = static_cast<std::uint8_t>(crc & 0xFF);
  value[31] = static_cast<std::uint8_t>(crc >> 8);
  console_test::write_bytes(drive_.native("hash.adm"), value);
  set("check_signdat", 1u);
  set("check_admin", 1u);
  set("check_admin_use_tm", 1u);

  testing_support::ProgramRun run = quillmark({"/p=2", file("a.txt")});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find(file("a.txt") + " : подпись\nENGINE01 - истинная\n"), std::string::npos) << run.output;
  // A control value one bit off stops the check.
  value[0] ^= 1;
  console_test::write_bytes(drive_.native("hash.adm"), value);
  run = quillmark({"/p=2", file("a.txt")});
  EXPECT_EQ(run.code, 120) << run.output;
}

}  // namespace

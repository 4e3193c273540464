// Signing through the CMS library with a fixture user's suite key (user_A
// of the PKI set in the build tree, handed over with UseUser), against
// OpenSSL's GOST engine with the same user's key and certificate:
//   cms_sign_256MiB_file: CreateFileSignaturePkcs7ByFile, detached, against
//     `openssl cms -sign -binary` (a program, as its users run it);
//   cms_sign_1KiB: CreateBufferSignaturePkcs7ByBuffer of 1 KiB messages,
//     detached, against CMS_sign in the process (DER out, no S/MIME
//     capabilities: the same three signed attributes).
#include <benchmark/benchmark.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_data.h"
#include "core/cr_api.h"
#include "platform/library.h"
#include "testing/openssl_gost_engine.h"
#include "testing/program_run.h"

namespace {

namespace fs = std::filesystem;

// 256 shifted left by 20 is 268,435,456 bytes, the size of the file that both file benchmarks sign
// and the byte count they report for each iteration.
constexpr std::int64_t kFileSize = 256ll << 20;
constexpr std::size_t kMessageSize = 1024;

using UseUserFunction = int (*)(void*, std::intptr_t, std::intptr_t);
using SignFileFunction = int (*)(const void*, const char*, const std::uint8_t*, std::uint32_t, const char*,
                                 const char*);
using SignBufferFunction = int (*)(const void*, const std::uint8_t*, std::uint32_t, const std::uint8_t*, std::uint32_t,
                                   const std::uint8_t*, std::uint32_t, std::uint8_t*, std::uint32_t*);

// Reads the whole file through stream-buffer iterators. A file that cannot be opened gives an
// empty vector and no error, so a wrong path shows up only in the calls that are handed the bytes.
std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// State shared by all four benchmarks. A failure on the core side is recorded in error, which the
// core benchmarks test before their loops; a failure on the OpenSSL side leaves a null pointer
// instead, which sign_message_openssl tests. One side can therefore be skipped while the other
// still runs.
struct Setup {
  fs::path folder;
  std::string pki = ZARN_GOST_PKI_DIR, data;
  std::vector<std::uint8_t> certificate, message;
  SignFileFunction sign_file = nullptr;
  SignBufferFunction sign_buffer = nullptr;
  // The signing calls are not given these handles; they reach the CMS library only through
  // UseUser.
  cr_handle context = 0, key = 0;
  EVP_PKEY* openssl_key = nullptr;
  X509* openssl_certificate = nullptr;
  std::string error;

  Setup() {
    // The process id in the name keeps the folders of two concurrent runs apart.
    folder = fs::temp_directory_path() / ("zarn_bench_cms_sign." + std::to_string(getpid()));
    fs::create_directories(folder);
    data = (folder / "data.bin").string();
    bench::write_pseudo_random_file(data, kFileSize, 2424);
    message.resize(kMessageSize);
    // Gives 1, 8, 15 and so on, cut to a byte: i = 36 gives 253 and i = 37 gives 260, stored as 4.
    // As 7 is odd, the pattern repeats only after 256 bytes.
    for (std::size_t i = 0; i < kMessageSize; ++i) message[i] = static_cast<std::uint8_t>(i * 7 + 1);
    certificate = file_bytes(pki + "/user_A.der");

    std::string script;
    // Builds 80 entries. The first number cycles through 65 to 90, back at 65 when i is 26; the
    // second runs 0, 1007, 2028, with each gap 14 larger than the last.
    for (int i = 0; i < 80; ++i)
      script += "key " + std::to_string(65 + i % 26) + " " + std::to_string(1000 * i + 7 * i * i) + ";";
    // The variables are set ahead of cr_init, cr_init_random and the loading of the library, so
    // whichever of them reads the environment finds these values.
    setenv("ZARN_RANDOM_SCRIPT", script.c_str(), 1);
    setenv("TMP", folder.c_str(), 1);
    setenv("APPDATA", folder.c_str(), 1);
    // The suite key under the fixture main key and master key.
    const std::string main_key = ZARN_SUITE_MAIN_KEY_DIR, master = ZARN_SUITE_MASTER_KEY_DIR;
    int flags = 0;
    cr_init(0, (main_key + "/gk_plain.db3").c_str(), (main_key + "/uz.db3").c_str(), "", nullptr, nullptr, &flags,
            &context);
    // A filled context handle is the sign of success here. With a zero context the test stops
    // early and cr_init_random is not called.
    if (context == 0 || cr_init_random(nullptr) != 0) error = "the generator could not be seeded";
    const std::vector<std::uint8_t> record = file_bytes(master + "/mask.key");
    char id[100] = {};
    int id_size = sizeof id;
    // The key is loaded only when the context and the generator are ready.
    if (error.empty() && cr_load_elgkey_mk(context, record.data(), static_cast<int>(record.size()),
                                           (pki + "/user_A_suite.key").c_str(), 0, nullptr, nullptr, id, &id_size,
                                           &key) != 0)
      error = "the suite key did not load";
    platform::LibraryHandle cms = platform::load_library(L"Sigmora64.dll");
    const auto use_user = reinterpret_cast<UseUserFunction>(platform::library_symbol(cms, "UseUser"));
    sign_file = reinterpret_cast<SignFileFunction>(platform::library_symbol(cms, "CreateFileSignaturePkcs7ByFile"));
    sign_buffer =
        reinterpret_cast<SignBufferFunction>(platform::library_symbol(cms, "CreateBufferSignaturePkcs7ByBuffer"));
    // The library is looked up even after an earlier failure, but the test of error keeps the
    // first message, which is nearer the cause.
    if ((use_user == nullptr || sign_file == nullptr || sign_buffer == nullptr) && error.empty())
      error = "the CMS library did not load";
    // Has to come before any signing call, since those calls name a certificate but no private
    // key.
    if (error.empty() && use_user(nullptr, context, key) != 0) error = "UseUser failed";

    // The engine is obtained before the PEM file is parsed, because OpenSSL needs it to make sense
    // of a GOST private key.
    ENGINE* engine = openssl_gost_engine();
    BIO* in = BIO_new_file((pki + "/user_A.key").c_str(), "r");
    if (engine != nullptr && in != nullptr) openssl_key = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
    // BIO_free accepts null, so a file that did not open needs no branch of its own.
    BIO_free(in);
    in = BIO_new_file((pki + "/user_A.pem").c_str(), "r");
    if (in != nullptr) openssl_certificate = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
    BIO_free(in);
  }

  ~Setup() {
    EVP_PKEY_free(openssl_key);
    X509_free(openssl_certificate);
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// Built on the first call. Each benchmark calls this ahead of its loop, so writing the large file
// and loading the keys are not timed.
Setup& setup() {
  static Setup s;
  return s;
}

void sign_file_core(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  const std::string out = (s.folder / "core.p7s").string();
  for (auto _ : state) {
    if (s.sign_file(nullptr, s.data.c_str(), s.certificate.data(), static_cast<std::uint32_t>(s.certificate.size()),
                    nullptr, out.c_str()) != 0)
      state.SkipWithError("CreateFileSignaturePkcs7ByFile failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void sign_file_openssl(benchmark::State& state) {
  Setup& s = setup();
  // Meant for the openssl processes started in the loop, and removed again after it so that later
  // benchmarks do not run under this configuration.
  setenv("OPENSSL_CONF", (s.pki + "/openssl.cnf").c_str(), 1);
  // Without -binary the tool would convert line endings in the content. The signature is detached
  // by default, as -nodetach is not given.
  const std::vector<std::string> command = {
      "openssl", "cms",  "-sign", "-binary", "-md", "md_gost94", "-in", s.data, "-signer", s.pki + "/user_A.pem",
      "-inkey",  s.pki + "/user_A.key", "-outform", "DER", "-out", (s.folder / "openssl.p7s").string()};
  for (auto _ : state) {
    if (testing_support::run_program(command, true).code != 0) state.SkipWithError("openssl cms -sign failed");
  }
  unsetenv("OPENSSL_CONF");
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void sign_message_core(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  std::vector<std::uint8_t> out(4096);
  for (auto _ : state) {
    // The size goes in as the buffer's capacity and comes back as the length used, so it is set
    // again for every call.
    std::uint32_t size = static_cast<std::uint32_t>(out.size());
    if (s.sign_buffer(nullptr, s.message.data(), kMessageSize, s.certificate.data(),
                      static_cast<std::uint32_t>(s.certificate.size()), nullptr, 0, out.data(), &size) != 0)
      state.SkipWithError("CreateBufferSignaturePkcs7ByBuffer failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessageSize));
}

void sign_message_openssl(benchmark::State& state) {
  Setup& s = setup();
  if (s.openssl_key == nullptr || s.openssl_certificate == nullptr) {
    state.SkipWithError("OpenSSL's GOST engine or the user's key is missing");
    return;
  }
  for (auto _ : state) {
    // The BIO reads straight from the message without copying it. Signing consumes it, so each
    // iteration needs a new one.
    BIO* in = BIO_new_mem_buf(s.message.data(), static_cast<int>(kMessageSize));
    CMS_ContentInfo* cms =
        CMS_sign(s.openssl_certificate, s.openssl_key, nullptr, in, CMS_BINARY | CMS_DETACHED | CMS_NOSMIMECAP);
    // A null pointer makes i2d_CMS_ContentInfo allocate the output itself, which is why it is
    // released with OPENSSL_free.
    unsigned char* der = nullptr;
    // A null result of CMS_sign becomes -1, so that failure and an encoding failure share one
    // test.
    const int length = cms == nullptr ? -1 : i2d_CMS_ContentInfo(cms, &der);
    if (length <= 0) state.SkipWithError("CMS_sign failed");
    OPENSSL_free(der);
    CMS_ContentInfo_free(cms);
    BIO_free(in);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMessageSize));
}

}  // namespace

BENCHMARK(sign_file_core)->Name("cms_sign_256MiB_file:core")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
// Wall-clock time is needed here because the work happens in a child process, which this process's
// own CPU time does not include.
BENCHMARK(sign_file_openssl)
    ->Name("cms_sign_256MiB_file:openssl")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(sign_message_core)->Name("cms_sign_1KiB:core")->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(sign_message_openssl)->Name("cms_sign_1KiB:openssl")->Unit(benchmark::kMicrosecond)->Iterations(1000);

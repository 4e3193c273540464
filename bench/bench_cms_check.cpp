// Checking CMS signatures through the CMS library against OpenSSL, over the
// committed chain set (testing/gost_pki/cms_chain): the root trusted, the
// intermediate carried with the signer's certificate.
//   cms_check_file_256MiB: a detached signature of a 256 MiB file with
//     CheckCmsFileSignatureByPath (3 certificates and the intermediate's CRL)
//     against `openssl cms -verify -binary -content` (a program, as its
//     users run it, with the root as CA).
//   cms_check_buffer_1KiB: 1,000 detached signatures of 1 KiB messages with
//     CheckBufferCmsBufferSignatureByPath (the root trusted, no CRL) against
//     d2i_CMS_bio and CMS_verify in this process with the root in the store;
//     the time is per 1,000 messages.
// and extracting the content of an attached signature, as the Explorer
// extension's extraction does it:
//   cms256m_extract: the 256 MiB file signed with `openssl cms -sign
//     -nodetach`, its content read with GetCmsDataAndInformation into a
//     buffer of the signature file's size (the content is never longer) and
//     written to a file through the file commit, against
//     `openssl cms -verify -noverify -out` (a program; it also checks the
//     signature, without the chain).
#include <benchmark/benchmark.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/large_buffer.h"
#include "base/whole_file.h"
#include "bench_data.h"
#include "core/cr_api.h"
#include "platform/library.h"
#include "testing/openssl_gost_engine.h"
#include "testing/openssl_program.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

// 268435456 bytes. The ll suffix makes the shift 64-bit, and the value still fits the 32-bit
// lengths that the extraction call takes.
constexpr std::int64_t kFileSize = 256ll << 20;
constexpr int kMessages = 1000;
constexpr std::size_t kMessageSize = 1024;

using FileCheck = int (*)(std::uint32_t, const void*, const char*, const char*, const char*, int, const char*,
                          const char*, const char*, void**);
using DataAndInformation = int (*)(const char*, std::uint8_t*, std::uint32_t*, int*, std::uint32_t*, std::uint32_t*,
                                   std::uint32_t*, std::uint32_t*);
using BufferCheck = int (*)(std::uint32_t, const void*, const std::uint8_t*, std::uint32_t, const std::uint8_t*,
                            std::uint32_t, const char*, int, const char*, const char*, const char*, void**);

bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string chain(const char* name) { return std::string(ZARN_CMS_CHAIN_DIR) + "/" + name; }

// The fixture shared by the benchmarks here. The constructor prepares files, random generator,
// library entry points and signatures in that order; a step that fails leaves its reason in
// `error`, the signing steps are then skipped, and ready() turns the reason into a skipped
// benchmark.
struct Setup {
  fs::path folder;
  // Paths, not contents: the data file, its detached signature and the OpenSSL configuration that
  // loads the GOST engine.
  std::string data, signature, configuration;
  FileCheck file_check = nullptr;
  BufferCheck buffer_check = nullptr;
  DataAndInformation extract = nullptr;
  std::string attached;  // made by the first extraction benchmark
  // Parallel lists: signatures[i] belongs to messages[i]. A failed signing sets `error`, which
  // keeps the benchmarks from indexing lists of unequal length.
  std::vector<bytes> messages, signatures;
  std::string error;

  Setup() {
    // The process id keeps two runs at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("zarn_bench_cms_check." + std::to_string(getpid()));
    fs::create_directories(folder / "crls");
    // The CRL gets a folder of its own because the file check is given the pattern *.der, which
    // should match nothing else.
    fs::copy_file(chain("crl_inter.der"), folder / "crls" / "crl_inter.der");
    data = (folder / "data.bin").string();
    signature = (folder / "data.p7s").string();
    configuration = (folder / "openssl.cnf").string();
    // Has to exist before sign_file and attached_signature, which both run openssl with it.
    testing_support::write_gost_engine_configuration(configuration);
    write_data();
    seed_generator();
    platform::LibraryHandle cms = platform::load_library(L"Sigmora64.dll");
    file_check = reinterpret_cast<FileCheck>(platform::library_symbol(cms, "CheckCmsFileSignatureByPath"));
    buffer_check = reinterpret_cast<BufferCheck>(platform::library_symbol(cms, "CheckBufferCmsBufferSignatureByPath"));
    extract = reinterpret_cast<DataAndInformation>(platform::library_symbol(cms, "GetCmsDataAndInformation"));
    // Testing `error` here keeps an earlier seeding failure from being overwritten by this
    // message.
    if ((file_check == nullptr || buffer_check == nullptr || extract == nullptr) && error.empty())
      error = "the CMS library did not load";
    if (error.empty()) sign_file();
    if (error.empty()) sign_messages();
  }

  ~Setup() {
    // With an error_code remove_all reports a failure instead of throwing, which in a destructor
    // would end the program.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  void write_data() {
    bench::write_pseudo_random_file(data, kFileSize, 2626);
  }

  // As a host's: seeded once from scripted input, so that the library's
  // temporary contexts find the generator ready in the same core.
  void seed_generator() {
    std::string script;
    // The entries run "key 65 0;", "key 66 1007;", "key 67 2028;", "key 68 3063;": the codes go
    // round 26 values, and the second number grows by 14 more at each step, so the steps are not
    // all equal.
    for (int i = 0; i < 80; ++i)
      script += "key " + std::to_string(65 + i % 26) + " " + std::to_string(1000 * i + 7 * i * i) + ";";
    // Set before the first call into the core. The settings are process-wide and stay in place
    // after seeding; TMP and APPDATA point into the fixture's folder, so whatever is put there
    // goes when the folder is removed.
    setenv("ZARN_RANDOM_SCRIPT", script.c_str(), 1);
    setenv("TMP", folder.c_str(), 1);
    setenv("APPDATA", folder.c_str(), 1);
    int flags = 0;
    cr_handle context = 0;
    cr_init(0, "", "", "", nullptr, nullptr, &flags, &context);
    // The generator is initialized only with a context at hand; the context itself is given back
    // right after, as just the seeding is wanted.
    if (context == 0 || cr_init_random(nullptr) != 0) error = "the generator could not be seeded";
    if (context != 0) cr_uninit(context);
  }

  void sign_file() {
    // Without -nodetach openssl leaves the content out of the signature. -certfile puts the
    // intermediate certificate into the message, so a checker needs only the root from outside,
    // and -binary keeps line ends from being translated.
    const testing_support::ProgramRun run = testing_support::run_openssl_with_engine(
        configuration, {"cms", "-sign", "-binary", "-md", "md_gost94", "-in", data, "-signer", chain("user1.pem"),
                        "-inkey", chain("user1.key"), "-certfile", chain("inter.pem"), "-outform", "DER", "-out",
                        signature});
    if (run.code != 0) error = "openssl cms -sign failed: " + run.output;
  }

  // The data file's attached signature, made once.
  const std::string& attached_signature() {
    // Returns at once when the file is made or an error is recorded, so a failed signing is not
    // tried again; the path is then empty.
    if (!attached.empty() || !error.empty()) return attached;
    const std::string path = (folder / "attached.p7s").string();
    // -nodetach puts all 256 MiB inside the message. The intermediate is not added, since the
    // openssl extraction it is compared with runs with -noverify and builds no chain.
    const testing_support::ProgramRun run = testing_support::run_openssl_with_engine(
        configuration, {"cms", "-sign", "-nodetach", "-binary", "-md", "md_gost94", "-in", data, "-signer",
                        chain("user1.pem"), "-inkey", chain("user1.key"), "-outform", "DER", "-out", path});
    if (run.code != 0) error = "openssl cms -sign -nodetach failed: " + run.output;
    else attached = path;
    return attached;
  }

  // 1,000 messages signed in this process by the engine.
  void sign_messages() {
    // The engine comes first: reading the GOST private key from its PEM file already needs the
    // algorithms it provides.
    if (openssl_gost_engine() == nullptr) {
      error = "OpenSSL's GOST engine did not load";
      return;
    }
    BIO* key_in = BIO_new_file(chain("user1.key").c_str(), "r");
    BIO* cert_in = BIO_new_file(chain("user1.pem").c_str(), "r");
    BIO* inter_in = BIO_new_file(chain("inter.pem").c_str(), "r");
    EVP_PKEY* key = PEM_read_bio_PrivateKey(key_in, nullptr, nullptr, nullptr);
    X509* certificate = PEM_read_bio_X509(cert_in, nullptr, nullptr, nullptr);
    X509* inter = PEM_read_bio_X509(inter_in, nullptr, nullptr, nullptr);
    BIO_free(key_in);
    BIO_free(cert_in);
    BIO_free(inter_in);
    // The stack takes over `inter`, which sk_X509_pop_free releases together with it; the signer's
    // certificate is not in the stack and is freed on its own.
    STACK_OF(X509)* extra = sk_X509_new_null();
    sk_X509_push(extra, inter);
    // Declared outside the loop so that it runs on from message to message; started anew each
    // time, it would repeat the first message.
    bench::PseudoRandom random(77);
    for (int i = 0; i < kMessages && error.empty(); ++i) {
      bytes message = random.bytes(kMessageSize);
      // A memory BIO reads the caller's bytes without copying them, so `message` has to stay alive
      // and unchanged until the BIO is freed.
      BIO* in = BIO_new_mem_buf(message.data(), static_cast<int>(message.size()));
      CMS_ContentInfo* cms = key == nullptr || certificate == nullptr
                                 ? nullptr
                                 : CMS_sign(certificate, key, extra, in, CMS_BINARY | CMS_DETACHED);
      BIO_free(in);
      unsigned char* der = nullptr;
      // Given a null pointer, i2d allocates the output itself; the bytes are copied into the list
      // and the allocation is released with OPENSSL_free.
      const int length = cms == nullptr ? 0 : i2d_CMS_ContentInfo(cms, &der);
      if (length <= 0) error = "CMS_sign failed";
      else signatures.emplace_back(der, der + length);
      OPENSSL_free(der);
      CMS_ContentInfo_free(cms);
      messages.push_back(message);
    }
    sk_X509_pop_free(extra, X509_free);
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
};

// Built on the first call rather than at program start, so a run whose filter picks none of these
// benchmarks does not pay for the files and signatures.
Setup& setup() {
  static Setup s;
  return s;
}

// Called ahead of the timing loop, so that the slow first construction of the fixture stays out of
// the measured time.
bool ready(benchmark::State& state) {
  if (setup().error.empty()) return true;
  state.SkipWithError(setup().error.c_str());
  return false;
}

void cms_check_file_core(benchmark::State& state) {
  if (!ready(state)) return;
  Setup& s = setup();
  // Named strings rather than temporaries, because the loop passes their c_str() pointers on each
  // iteration.
  const std::string crls = (s.folder / "crls" / "*.der").string(), root = chain("root.der");
  for (auto _ : state) {
    if (s.file_check(1, nullptr, s.data.c_str(), s.signature.c_str(), crls.c_str(), 0, root.c_str(), nullptr,
                     nullptr, nullptr) != 0)
      state.SkipWithError("CheckCmsFileSignatureByPath did not answer 0");
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void cms_check_file_openssl(benchmark::State& state) {
  if (!ready(state)) return;
  Setup& s = setup();
  // The child openssl inherits this and finds the GOST engine through it. It is unset after the
  // loop so that later benchmarks do not run with it.
  setenv("OPENSSL_CONF", s.configuration.c_str(), 1);
  // Sent to /dev/null, as openssl would otherwise write the verified content to standard output.
  const std::vector<std::string> command = {"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                                            s.signature, "-content", s.data, "-CAfile", chain("root.pem"),
                                            "-out", "/dev/null"};
  for (auto _ : state) {
    if (testing_support::run_program(command, true).code != 0) state.SkipWithError("openssl cms -verify failed");
  }
  unsetenv("OPENSSL_CONF");
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void cms_check_buffer_core(benchmark::State& state) {
  if (!ready(state)) return;
  Setup& s = setup();
  const std::string root = chain("root.der");
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      const bytes& m = s.messages[i];
      const bytes& cms = s.signatures[i];
      if (s.buffer_check(1, nullptr, m.data(), static_cast<std::uint32_t>(m.size()), cms.data(),
                         static_cast<std::uint32_t>(cms.size()), nullptr, 0, root.c_str(), nullptr, nullptr,
                         nullptr) != 0) {
        state.SkipWithError("CheckBufferCmsBufferSignatureByPath did not answer 0");
        return;
      }
    }
  }
  // One iteration checks 1,000 messages, so the items per second are single signatures while the
  // time shown is for the whole batch.
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void cms_check_buffer_openssl(benchmark::State& state) {
  if (!ready(state)) return;
  Setup& s = setup();
  BIO* root_in = BIO_new_file(chain("root.pem").c_str(), "r");
  X509* root = PEM_read_bio_X509(root_in, nullptr, nullptr, nullptr);
  BIO_free(root_in);
  X509_STORE* store = X509_STORE_new();
  // The store takes its own reference to the root, so both the store and `root` are freed at the
  // end.
  X509_STORE_add_cert(store, root);
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      const bytes& m = s.messages[i];
      const bytes& der = s.signatures[i];
      // Both BIOs are made anew per message because reading uses them up; the signature is
      // detached, so the content needs one of its own.
      BIO* in = BIO_new_mem_buf(der.data(), static_cast<int>(der.size()));
      BIO* content = BIO_new_mem_buf(m.data(), static_cast<int>(m.size()));
      CMS_ContentInfo* cms = d2i_CMS_bio(in, nullptr);
      // No certificates are passed in: the signer's and the intermediate come from the message,
      // and the store supplies the root. CMS_BINARY matches the flag used when signing.
      const int ok = cms != nullptr && CMS_verify(cms, nullptr, store, content, nullptr, CMS_BINARY) == 1;
      CMS_ContentInfo_free(cms);
      BIO_free(content);
      BIO_free(in);
      if (!ok) {
        state.SkipWithError("CMS_verify failed");
        break;
      }
    }
  }
  X509_STORE_free(store);
  X509_free(root);
  state.SetItemsProcessed(state.iterations() * kMessages);
}

// Asks ready() twice: the second call catches a failure in making the attached signature, which
// happens here, before timing starts. As `error` is shared, such a failure also skips the
// benchmarks that run afterwards.
bool attached_ready(benchmark::State& state) {
  if (!ready(state)) return false;
  setup().attached_signature();
  return ready(state);
}

void cms_extract_core(benchmark::State& state) {
  if (!attached_ready(state)) return;
  Setup& s = setup();
  const std::size_t signature_size = static_cast<std::size_t>(fs::file_size(s.attached));
  const std::wstring out = (s.folder / "core.bin").wstring();
  for (auto _ : state) {
    // Allocated and released within the iteration, so the cost of getting the memory counts in the
    // result.
    LargeBuffer content;
    // Goes in as the buffer's capacity and comes back as the content's length, so it is set again
    // on each iteration.
    std::uint32_t length = static_cast<std::uint32_t>(signature_size);
    // The order matters: extraction runs only with a buffer in hand, and the file is written only
    // when the length is exactly that of the data signed.
    if (!content.allocate(signature_size) ||
        s.extract(s.attached.c_str(), content.data(), &length, nullptr, nullptr, nullptr, nullptr, nullptr) != 0 ||
        length != kFileSize || write_whole_file(out, content.data(), length) != WHOLE_FILE_OK) {
      state.SkipWithError("GetCmsDataAndInformation or the write failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void cms_extract_openssl(benchmark::State& state) {
  if (!attached_ready(state)) return;
  Setup& s = setup();
  setenv("OPENSSL_CONF", s.configuration.c_str(), 1);
  const std::vector<std::string> command = {"openssl", "cms", "-verify", "-noverify", "-binary", "-inform", "DER",
                                            "-in", s.attached, "-out", (s.folder / "openssl.bin").string()};
  for (auto _ : state) {
    if (testing_support::run_program(command, true).code != 0) {
      state.SkipWithError("openssl cms -verify -noverify failed");
      break;
    }
  }
  unsetenv("OPENSSL_CONF");
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

}  // namespace

// Real time, because the openssl rows do their work in a child process whose CPU time is not
// counted here. The count is fixed at 2, as each iteration handles 256 MiB.
BENCHMARK(cms_extract_core)->Name("cms256m_extract:core")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(cms_extract_openssl)
    ->Name("cms256m_extract:openssl")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(cms_check_file_core)->Name("cms_check_file_256MiB:core")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(cms_check_file_openssl)
    ->Name("cms_check_file_256MiB:openssl")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
// Two iterations make 2,000 checks; the fixed count is the same as in the openssl row, so both
// sides do equal work.
BENCHMARK(cms_check_buffer_core)->Name("cms_check_buffer_1KiB:core")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(cms_check_buffer_openssl)
    ->Name("cms_check_buffer_1KiB:openssl")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

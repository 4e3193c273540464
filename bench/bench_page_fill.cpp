// The signatures page's fill on a 256 MiB file carrying ten stacked own
// blocks (page_fill:core): the settings, the libraries' context, the base,
// the ten blocks read from the end and checked, on the fake view. Against
// one hash pass of the core over the file (page_fill:one_hash_pass: the ten
// signed prefixes are hashed in one read, so the bar is core/one_hash_pass
// of at least 0.83x) and against `openssl dgst -engine gost -md_gost94
// -verify` over each of the ten prefixes (page_fill:openssl: hashing every
// prefix on its own reads the file ten times; the bar is core/openssl of at
// least 20x).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_data.h"
#include "core/cr_api.h"
#include "platform/codepage.h"
#include "shell/propsheet/page_controls.h"
#include "shell/propsheet/page_start.h"
#include "shell/propsheet/prop_sheet_page.h"
#include "testing/fake_dialog_view.h"
#include "testing/openssl_program.h"
#include "testing/program_run.h"
#include "testing/settings_registry.h"
#include "testing/test_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t file_size = std::int64_t{256} << 20;
constexpr int blocks = 10;

struct FillSetting {
  FillSetting() : folder("bench-page-fill"), registry(folder.path()) {
    const fs::path at = folder.path();
    fs::copy_file(ZARN_CORE_LIBRARY, at / "libzarn_viz64.so", fs::copy_options::overwrite_existing);
    document = (at / "big.bin").string();
    bench::write_pseudo_random_file(document, file_size, 31415926);
    std::string script;
    for (int i = 0; i < 80; ++i) script += "key " + std::to_string(65 + i % 26) + " " + std::to_string(977 * i) + ";";
    ::setenv("ZARN_RANDOM_SCRIPT", script.c_str(), 1);
    int flags = 0;
    cr_handle context = 0, key = 0, pubkey = 0, base = 0;
    ready = cr_init(0, "", "", "", nullptr, nullptr, &flags, &context) == 0 && cr_init_random(nullptr) == 0 &&
            cr_gen_onetime_keypair(context, &key, &pubkey, "PAGE0001") == 0 &&
            cr_pkbase_load(context, nullptr, 0, 1, &base) == 0 && cr_pkbase_add(base, pubkey, nullptr, 0) == 0 &&
            cr_pkbase_save(base, (at / "base.dat").string().c_str()) == 0;
    for (int i = 0; ready && i < blocks; ++i) ready = cr_sign_file(context, key, document.c_str()) == 0;
    if (base != 0) cr_pkbase_close(base);
    if (pubkey != 0) cr_pkey_close(pubkey);
    if (key != 0) cr_elgkey_close(context, key);
    if (context != 0) cr_uninit(context);

    const std::pair<const char*, std::string> texts[] = {
        {"operator", "bench"}, {"sys_key", (at / "base.dat").string()}, {"sys_key2", "b.dat"}, {"sys_key3", "c.dat"},
        {"sys_key4", "d.dat"}, {"sys_key5", "e.dat"}, {"publman", "admin.dat"},
        {"dll_path", (at / "zarn_viz64.dll").string()}};
    for (const auto& [name, value] : texts) registry.machine(name, testing_support::text_value(value));
    for (const char* name : {"check_signdat", "all_sign", "numof_sign", "log_use"})
      registry.machine(name, testing_support::number_value(0));
  }
  testing_support::TestFolder folder;
  testing_support::SettingsRegistry registry;
  std::string document;
  bool ready = false;
};

FillSetting& setting() {
  static FillSetting made;
  return made;
}

void page_fill_core(benchmark::State& state) {
  FillSetting& s = setting();
  propsheet::CheckSettings settings;
  if (!s.ready || !propsheet::PreparePage(nullptr, settings)) {
    state.SkipWithError("the signed file or the libraries could not be made ready");
    return;
  }
  for (auto _ : state) {
    propsheet::PageSetup setup;
    setup.file = s.document;
    propsheet::CPropSheetPage page(propsheet::libraries(), setup);
    testing_support::FakeDialogView view;
    view.run(page);
    const std::vector<std::wstring> rows = view.row_texts(IDC_SIGNATURE_LIST);
    if (rows.size() != blocks || rows.back() != L"PAGE0001|истинная") {
      state.SkipWithError("the page did not list ten true signatures");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file_size);
}

void page_fill_hash_pass(benchmark::State& state) {
  FillSetting& s = setting();
  for (auto _ : state) {
    if (!bench::core_hash_pass(s.document)) {
      state.SkipWithError("the hash pass failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file_size);
}

// Each prefix through openssl's verify: the time is the hashing, whatever
// the verdict on a signature of another key.
void page_fill_openssl(benchmark::State& state) {
  FillSetting& s = setting();
  const fs::path at = s.folder.path();
  const std::string configuration = (at / "openssl.cnf").string();
  const std::string key = (at / "openssl_pub.pem").string(), signature = (at / "signature.bin").string();
  testing_support::write_gost_engine_configuration(configuration);
  const testing_support::ProgramRun pub = testing_support::run_openssl_with_engine(
      configuration, {"x509", "-pubkey", "-noout", "-in", (fs::path(ZARN_CMS_CHAIN_DIR) / "user1.pem").string(),
                      "-out", key});
  std::ofstream(signature, std::ios::binary) << std::string(64, '\x5a');
  if (pub.code != 0) {
    state.SkipWithError("openssl could not give the public key");
    return;
  }
  const std::int64_t size = static_cast<std::int64_t>(fs::file_size(s.document));
  for (auto _ : state) {
    std::int64_t prefix = size;
    for (int i = 0; i < blocks; ++i) {
      prefix -= 100;  // about one block each
      const testing_support::ProgramRun run = testing_support::run_program(
          {"sh", "-c", "head -c \"$1\" \"$2\" | openssl dgst -engine gost -md_gost94 -verify \"$3\" -signature \"$4\"",
           "sh", std::to_string(prefix), s.document, key, signature},
          true);
      if (run.output.find("Verif") == std::string::npos) {
        state.SkipWithError("openssl dgst -verify did not run");
        return;
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file_size);
}

}  // namespace

BENCHMARK(page_fill_core)->Name("page_fill:core")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(page_fill_hash_pass)->Name("page_fill:one_hash_pass")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(page_fill_openssl)->Name("page_fill:openssl")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// What Explorer waits for on its UI thread at every Properties dialog: the
// property-sheet extension's AddPages steps on an unsigned 1 MiB file with
// the libraries already loaded (propsheet_addpages:core): the settings
// read, the libraries bound again, the core probed, the signed-file test's
// context and newest-block read. No peer does this; a reload of the core,
// a read of the whole file or a self-test slipping in would show at once.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "shell/propsheet/crypto_libraries.h"
#include "shell/propsheet/page_start.h"
#include "testing/settings_registry.h"

namespace {

namespace fs = std::filesystem;

struct PageSetting {
  PageSetting() : folder("bench-propsheet"), registry(folder.path()) {
    fs::copy_file(ZARN_CORE_LIBRARY, folder.path() / "libzarn_viz64.so", fs::copy_options::overwrite_existing);
    document = (folder.path() / "document.bin").string();
    std::ofstream(document, std::ios::binary) << std::string(1 << 20, 'd');
    const std::pair<const char*, const char*> texts[] = {
        {"operator", "bench"}, {"sys_key", "a.dat"}, {"sys_key2", "b.dat"}, {"sys_key3", "c.dat"},
        {"sys_key4", "d.dat"}, {"sys_key5", "e.dat"}, {"publman", "admin.dat"}};
    for (const auto& [name, value] : texts) registry.machine(name, testing_support::text_value(value));
    registry.machine("dll_path", testing_support::text_value((folder.path() / "zarn_viz64.dll").string()));
    for (const char* name : {"check_signdat", "all_sign", "numof_sign", "log_use"})
      registry.machine(name, testing_support::number_value(0));
    // Explorer reads settings written long before; a hive changed within the
    // last seconds is compared byte by byte at every read instead.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  }
  testing_support::TestFolder folder;
  testing_support::SettingsRegistry registry;
  std::string document;
};


// Runs one page's steps per iteration after a first preparation has loaded
// the core; `step` is what Explorer repeats at each Properties dialog.
template <typename Step>
void run_page_steps(benchmark::State& state, Step step) {
  PageSetting setting;
  propsheet::CheckSettings settings;
  if (!propsheet::PreparePage(nullptr, settings)) {
    state.SkipWithError("the core did not load");
    return;
  }
  for (auto _ : state) {
    if (!step(settings) || propsheet::FileSigned(settings, setting.document)) {
      state.SkipWithError("the page's steps failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void propsheet_addpages(benchmark::State& state) {
  run_page_steps(state, [](propsheet::CheckSettings& settings) { return propsheet::PreparePage(nullptr, settings); });
}

// The same without the settings read: what is left when the registry is
// the system's (on Linux the settings come from the hive files, each read
// a parse of them).
void propsheet_addpages_bound(benchmark::State& state) {
  run_page_steps(state, [](propsheet::CheckSettings& settings) {
    return propsheet::LoadCryptoLibraries(nullptr, settings, propsheet::libraries()) == 0;
  });
}

// A fixed count, so that the settings are written and left to settle once.
constexpr benchmark::IterationCount page_runs = 3000;
BENCHMARK(propsheet_addpages)->Name("propsheet_addpages:core")->Iterations(page_runs)->Unit(benchmark::kMicrosecond);
BENCHMARK(propsheet_addpages_bound)
    ->Name("propsheet_addpages_without_settings:core")
    ->Iterations(page_runs)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

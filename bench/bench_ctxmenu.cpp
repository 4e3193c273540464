// The context menu's probe of the crypto core, made each time the menu is
// built: the settings read, the core loaded beside dll_path, its
// cr_load_elgkey_mk looked up, the core freed (ctxmenu_query:core); against
// a bare load and free of the same core file (ctxmenu_query:bare_load).
// The core is a copy of its own, so that each load maps it anew; a cr_init
// slipping into the probe (its self-tests) would show as a ratio far above
// the bare load's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "platform/codepage.h"
#include "platform/library.h"
#include "shell/contextmenu/encryption_support.h"
#include "testing/settings_registry.h"

namespace {

namespace fs = std::filesystem;

struct ProbeSetting {
  ProbeSetting() : folder("bench-ctxmenu"), registry(folder.path()) {
    core = folder.path() / "libzarn_viz64.so";
    fs::copy_file(ZARN_CORE_LIBRARY, core, fs::copy_options::overwrite_existing);
    registry.user("pathSetupDll", testing_support::text_value((folder.path() / "zarn_viz64.dll").string()));
  }
  testing_support::TestFolder folder;
  testing_support::SettingsRegistry registry;
  fs::path core;
};

void ctxmenu_query(benchmark::State& state) {
  ProbeSetting setting;
  for (auto _ : state) {
    if (contextmenu::IsEncryptionSupported() != operations::encryption_present) {
      state.SkipWithError("the probe did not find the core");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void bare_load(benchmark::State& state) {
  ProbeSetting setting;
  for (auto _ : state) {
    platform::LibraryHandle core = platform::load_library(setting.core.wstring());
    if (core == nullptr) {
      state.SkipWithError("the core did not load");
      break;
    }
    platform::free_library(core);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(ctxmenu_query)->Name("ctxmenu_query:core")->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_load)->Name("ctxmenu_query:bare_load")->Unit(benchmark::kMicrosecond);

}  // namespace

// Opening and closing a file-based library context, as the CMS library does
// for every call. The start-up self-tests run at the first cr_init of the
// process only, so the figure is that of every later context.
#include <benchmark/benchmark.h>

#include "core/cr_api.h"

namespace {

void context_open_close(benchmark::State& state) {
  for (auto _ : state) {
    int length = 0, flags = 0;
    cr_handle context = 0;
    // The built-in test main key, no carrier.
    if (cr_init(0, "test", "test", "", nullptr, &length, &flags, &context) != 0 || cr_uninit(context) != 0) {
      state.SkipWithError("cr_init failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(context_open_close)->Name("cr_init_uninit:core")->Unit(benchmark::kMicrosecond);

}  // namespace

// Opening and closing a library context: cr_init runs every start-up
// self-test on each call, so this is what every program pays per operation.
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

BENCHMARK(context_open_close)->Name("cr_init_uninit:core")->Unit(benchmark::kMillisecond);

}  // namespace

// Opening and closing library contexts. The start-up self-tests run at the
// first cr_init of the process only, so the figures are those of every later
// context: one keyed with the built-in test main key, and the CMS library's
// temporary context of every export call (no key material, the generator's
// state asked for from the default state file, then closed).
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

void temporary_context(benchmark::State& state) {
  for (auto _ : state) {
    int flags = 0;
    cr_handle context = 0;
    // The context is made even though no main key loads (the answer is not 0).
    cr_init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context);
    if (context == 0) {
      state.SkipWithError("cr_init failed");
      break;
    }
    cr_init_prnd(context, "", 0);
    if (cr_uninit(context) != 0) {
      state.SkipWithError("cr_uninit failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(context_open_close)->Name("cr_init_uninit:core")->Unit(benchmark::kMicrosecond);
BENCHMARK(temporary_context)->Name("temporary_context:core")->Unit(benchmark::kMicrosecond);

}  // namespace

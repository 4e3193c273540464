// Runs the benchmarks, then prints for every operation the throughput of the
// core against each other implementation, e.g.
//   gost3411_1MiB: core/botan = 2.7x, core/openssl = 3.4x
// and for the Java binding the share of the core's speed it keeps, e.g.
//   java_hash_calc_1MiB: java/core = 0.99x
// Benchmarks are named <operation>:<implementation>.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Tabular counters; colours only on a terminal.
  RatioReporter()
      : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions, the mean stands for the benchmark.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
      // Bytes per second, or items per second for what is counted in calls.
      auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end()) rate = run.counters.find("items_per_second");
      if (rate == run.counters.end()) continue;
      const std::string& name = run.run_name.function_name;
      const std::size_t colon = name.rfind(':');
      if (colon == std::string::npos) continue;
      Entry& entry = rates_[name.substr(0, colon)][name.substr(colon + 1)];
      if (run.run_type == Run::RT_Aggregate || !entry.from_mean) {
        entry.rate = rate->second.value;
        entry.from_mean = run.run_type == Run::RT_Aggregate;
      }
    }
  }

  void PrintRatios() const {
    bool header = false;
    for (const auto& [operation, by_implementation] : rates_) {
      const auto core = by_implementation.find("core");
      if (core == by_implementation.end() || core->second.rate <= 0) continue;
      std::string line;
      for (const char* other : {"botan", "openssl", "zlib"}) {
        const auto it = by_implementation.find(other);
        if (it == by_implementation.end() || it->second.rate <= 0) continue;
        char part[64];
        std::snprintf(part, sizeof part, "%score/%s = %.1fx", line.empty() ? "" : ", ", other,
                      core->second.rate / it->second.rate);
        line += part;
      }
      // `label` with the ratio of `numerator`'s rate to `denominator`'s.
      auto add = [&](const char* label, const char* numerator, const char* denominator) {
        const auto top = by_implementation.find(numerator), bottom = by_implementation.find(denominator);
        if (top == by_implementation.end() || bottom == by_implementation.end() || top->second.rate <= 0 ||
            bottom->second.rate <= 0)
          return;
        char part[96];
        std::snprintf(part, sizeof part, "%s%s = %.2fx", line.empty() ? "" : ", ", label,
                      top->second.rate / bottom->second.rate);
        line += part;
      };
      // The CMS library's file hashing against the core's own: the share it keeps.
      add("core/core_own", "core", "core_own");
      // The Java binding is measured the other way round: its share of the core's speed.
      add("java/core", "java", "core");
      // The context menu's probe against a bare load and free of the core:
      // the time it takes for each of the bare load's.
      add("core time/bare_load time", "bare_load", "core");
      // A file's type read through its pieces against one plain read of it.
      add("core time/sequential_read time", "sequential_read", "core");
      if (line.empty()) continue;
      if (!header) {
        std::printf("\nThroughput of the core against the others:\n");
        header = true;
      }
      std::printf("%s: %s\n", operation.c_str(), line.c_str());
    }
    std::fflush(stdout);
  }

 private:
  struct Entry {
    double rate = 0;
    bool from_mean = false;
  };
  std::map<std::string, std::map<std::string, Entry>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

// Shared harness of the benchmarks: each runs our code beside a well-known
// peer on the same input and prints ours / peer per pair at the end, by
// wall-clock and by process CPU (peers may spread work over threads).
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "imaging/startup/ie_startup.h"

struct TBenchPair {
  const char* Ours;
  const char* Peer;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<TBenchPair> Pairs) : fPairs(std::move(Pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median stands for the benchmark; the other
    // aggregates (mean, deviation) share its name and are left out.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Aggregate && (r.aggregate_name == "min" || r.aggregate_name == "max")) {
        auto& range = fRanges[r.run_name.function_name];
        (r.aggregate_name == "min" ? range.first : range.second) = r.GetAdjustedRealTime();
        continue;
      }
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      fTimes[r.run_name.function_name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    std::printf("\n%-24s / %-22s %10s %13s\n", "ours", "peer", "wall-clock", "process CPU");
    for (const TBenchPair& p : fPairs) {
      const auto a = fTimes.find(p.Ours), b = fTimes.find(p.Peer);
      if (a == fTimes.end() || b == fTimes.end()) continue;
      std::printf("%-24s / %-22s %10.2f %13.2f\n", p.Ours, p.Peer, a->second.first / b->second.first,
                  a->second.second / b->second.second);
    }
    // Benchmarks that ask for min and max statistics (AddMinMax) show the
    // spread of their rounds beside the median.
    if (!fRanges.empty()) {
      std::printf("\n%-34s %12s %12s %12s\n", "wall-clock per round", "min", "median", "max");
      for (const auto& [name, range] : fRanges) {
        const auto t = fTimes.find(name);
        std::printf("%-34s %12.2f %12.2f %12.2f\n", name.c_str(), range.first,
                    t == fTimes.end() ? 0.0 : t->second.first, range.second);
      }
    }
  }

 private:
  std::vector<TBenchPair> fPairs;
  std::map<std::string, std::pair<double, double>> fTimes;
  std::map<std::string, std::pair<double, double>> fRanges;
};

// Min and max of the repetitions, for the spread table of the reporter.
inline benchmark::internal::Benchmark* AddMinMax(benchmark::internal::Benchmark* b) {
  return b
      ->ComputeStatistics("min",
                          [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("max",
                          [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

// The whole main of a benchmark: the Qt application and the library's
// start-up around one Fixture, whose address Global holds while the
// benchmarks registered by Register run.
template <class Fixture>
int RunBenchmarks(int argc, char** argv, Fixture*& Global, void (*Register)(), std::vector<TBenchPair> Pairs) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  StaticInitialization();
  benchmark::Initialize(&argc, argv);
  {
    Fixture fixture;
    Global = &fixture;
    Register();
    RatioReporter reporter(std::move(Pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    Global = nullptr;
  }
  benchmark::Shutdown();
  StaticFinalization();
  return 0;
}

// Shared harness of the benchmarks: each runs our code beside a well-known
// peer on the same input and prints ours / peer per pair at the end.
//
// One sample of each side is not a ratio on a machine others share: a side
// that takes over half a second runs once per sample, and a busy moment
// lands on one side only. So the pairs run in rounds (five unless
// --rounds=N asks for more; --pairs=TEXT runs only the pairs named with TEXT), our side and the peer one after the other in
// each round, the order reversed every other round so that a slow drift
// does not always hit the same side. Each round gives one ratio; the
// median of the rounds is printed with the smallest and largest, by
// wall-clock and by process CPU (peers may spread work over threads).
//
// A fixture with a Verify() member has it called once before the rounds:
// there each benchmark checks that both sides produce the same output.
//
// A pair may name the input both sides worked on and the threads each side
// was given (a count both share, or a text where the sides differ); the
// table of ratios then shows them beside the pair, so that a ratio is never
// read without what it was measured on. ColdCall times one first call of a
// side, for the pairs whose first call differs from the repeated ones
// (caches, set-up). Beside each ratio the table prints the machine's load
// average (one minute) over the pair's rounds, median [min max]: a ratio
// measured while others used every core reads differently.
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "imaging/startup/ie_startup.h"

// The threads of a pair's sides: one count both share ("4 threads"), or a
// text where they differ ("ours 1, libpng 1"); empty when not told.
struct TBenchThreads {
  std::string Text;
  TBenchThreads() = default;
  TBenchThreads(int Count) {
    if (Count > 0) Text = std::to_string(Count) + (Count == 1 ? " thread" : " threads");
  }
  TBenchThreads(const char* Described) : Text(Described != nullptr ? Described : "") {}
};

struct TBenchPair {
  const char* Ours;
  const char* Peer;
  const char* Input = nullptr;  // what both sides worked on, when told
  TBenchThreads Threads;
};

// Wall-clock milliseconds of one call of Fn.
template <class F>
double ColdCall(F&& Fn) {
  const auto start = std::chrono::steady_clock::now();
  Fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<TBenchPair> Pairs) : fPairs(std::move(Pairs)) {}

  bool ReportContext(const Context& context) override {
    // The machine's description once, not once per run.
    if (fContextShown) return true;
    fContextShown = true;
    return ConsoleReporter::ReportContext(context);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type == Run::RT_Aggregate) continue;
      fLast[r.run_name.function_name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Every benchmark named in a pair, once, in the order of the pairs.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TBenchPair& p : fPairs)
      for (const char* n : {p.Ours, p.Peer})
        if (std::find(names.begin(), names.end(), n) == names.end()) names.emplace_back(n);
    return names;
  }

  // Runs each named benchmark once, in the given order, and keeps this
  // round's ratios.
  void RunRound(const std::vector<std::string>& Order) {
    fLast.clear();
    for (const std::string& name : Order) {
      // The run's full name may carry suffixes such as "/real_time".
      std::string spec = "^";
      spec += Escaped(name);
      spec += "(/|$)";
      benchmark::RunSpecifiedBenchmarks(this, spec);
    }
    for (size_t i = 0; i < fPairs.size(); ++i) {
      const auto a = fLast.find(fPairs[i].Ours), b = fLast.find(fPairs[i].Peer);
      if (a == fLast.end() || b == fLast.end() || b->second.first <= 0 || b->second.second <= 0) continue;
      fWall[i].push_back(a->second.first / b->second.first);
      fCpu[i].push_back(a->second.second / b->second.second);
      fOursWall[i].push_back(a->second.first);
      fLoad[i].push_back(LoadAverage());
    }
  }

  // The one-minute load average now; 0 where the system does not tell.
  static double LoadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : 0.0;
  }

  void PrintRatios() const {
    // "ours max/min": the spread of our own wall-clock times over the rounds,
    // which a side whose work waits for one slow thread shows.
    std::printf("\n%-26s / %-24s %6s %21s %21s %12s %21s\n", "ours", "peer", "rounds", "wall median [min max]",
                "CPU median [min max]", "ours max/min", "load median [min max]");
    for (size_t i = 0; i < fPairs.size(); ++i) {
      const auto w = fWall.find(i), c = fCpu.find(i);
      if (w == fWall.end() || w->second.empty()) {
        std::printf("%-26s / %-24s %6s%s\n", fPairs[i].Ours, fPairs[i].Peer, "failed", Described(fPairs[i]).c_str());
        continue;
      }
      const auto [wm, wlo, whi] = Summary(w->second);
      const auto [cm, clo, chi] = Summary(c->second);
      const auto [olo, ohi] = std::minmax_element(fOursWall.at(i).begin(), fOursWall.at(i).end());
      const auto [lm, llo, lhi] = Summary(fLoad.at(i));
      std::printf("%-26s / %-24s %6zu %6.2f [%5.2f %5.2f] %6.2f [%5.2f %5.2f] %12.2f %6.1f [%5.1f %5.1f]%s\n",
                  fPairs[i].Ours, fPairs[i].Peer, w->second.size(), wm, wlo, whi, cm, clo, chi,
                  *olo > 0 ? *ohi / *olo : 0.0, lm, llo, lhi, Described(fPairs[i]).c_str());
    }
  }

 private:
  // "  input, N threads" for a pair that tells them; nothing otherwise.
  static std::string Described(const TBenchPair& P) {
    std::string out;
    if (P.Input != nullptr) out += std::string("  ") + P.Input;
    if (!P.Threads.Text.empty()) out += (out.empty() ? "  " : ", ") + P.Threads.Text;
    return out;
  }

  static std::string Escaped(const std::string& Name) {
    std::string out;
    for (char ch : Name) {
      if (std::strchr("\\^$.|?*+()[]{}", ch) != nullptr) out += '\\';
      out += ch;
    }
    return out;
  }

  struct TSummary {
    double Median, Min, Max;
  };
  static TSummary Summary(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    const size_t n = V.size();
    const double median = n % 2 == 1 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
    return {median, V.front(), V.back()};
  }

  std::vector<TBenchPair> fPairs;
  bool fContextShown = false;
  std::map<std::string, std::pair<double, double>> fLast;  // this round: real, CPU per iteration
  std::map<size_t, std::vector<double>> fWall, fCpu;       // per pair, one ratio per round
  std::map<size_t, std::vector<double>> fOursWall;         // per pair, our wall-clock time per round
  std::map<size_t, std::vector<double>> fLoad;             // per pair, the load average after each round
};

// The whole main of a benchmark: the Qt application and the library's
// start-up around one Fixture, whose address Global holds while the
// benchmarks registered by Register run in alternating rounds. A benchmark
// of widgets names QApplication as App.
template <class Fixture, class App = QGuiApplication>
int RunBenchmarks(int argc, char** argv, Fixture*& Global, void (*Register)(), std::vector<TBenchPair> Pairs) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Our own flag first: Google Benchmark rejects flags it does not know.
  // --pairs=TEXT keeps the pairs whose names contain TEXT.
  int rounds = 5;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
      rounds = std::max(5, std::atoi(argv[i] + 9));
      continue;
    }
    if (std::strncmp(argv[i], "--pairs=", 8) == 0) {
      const std::string text = argv[i] + 8;
      std::erase_if(Pairs, [&text](const TBenchPair& p) {
        return std::string(p.Ours).find(text) == std::string::npos && std::string(p.Peer).find(text) == std::string::npos;
      });
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  App app(argc, argv);
  StaticInitialization();
  benchmark::Initialize(&argc, argv);
  {
    Fixture fixture;
    Global = &fixture;
    if constexpr (requires(Fixture& f) { f.Verify(); }) fixture.Verify();
    Register();
    RatioReporter reporter(std::move(Pairs));
    std::vector<std::string> order = reporter.Names();
    for (int r = 0; r < rounds; ++r) {
      std::printf("-- round %d of %d\n", r + 1, rounds);
      reporter.RunRound(order);
      std::reverse(order.begin(), order.end());
    }
    reporter.PrintRatios();
    Global = nullptr;
  }
  benchmark::Shutdown();
  StaticFinalization();
  return 0;
}

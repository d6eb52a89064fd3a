// The benchmarks whose two sides each list paths (finder, content search,
// metadata rules): the check that both found the same files, and the
// registration of the pair.
#pragma once

#include <benchmark/benchmark.h>

#include <QStringList>

#include <cstdio>
#include <cstdlib>

// Stops the benchmark when the two lists (in any order) differ or are
// empty; What describes the input, Peer names the other side.
inline void RequireSamePaths(QStringList Ours, QStringList Peer, const QString& What, const char* PeerName) {
  Ours.sort();
  Peer.sort();
  const bool same = Ours == Peer && !Ours.isEmpty();
  std::printf("%s: %lld found; same paths as %s: %s\n", qPrintable(What), static_cast<long long>(Ours.size()),
              PeerName, same ? "yes" : "NO");
  if (!same) std::exit(1);
}

// Our side and the peer's, each a call that returns the paths it found.
template <class OursFn, class PeerFn>
void RegisterPathListPair(const char* Ours, OursFn OurSide, const char* Peer, PeerFn PeerSide) {
  const auto add = [](const char* Name, auto Side) {
    benchmark::RegisterBenchmark(Name, [Side](benchmark::State& s) {
      for (auto _ : s) benchmark::DoNotOptimize(Side().size());
    })->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add(Ours, OurSide);
  add(Peer, PeerSide);
}

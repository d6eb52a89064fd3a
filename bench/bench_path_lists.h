// The benchmarks whose two sides each list paths (finder, content search,
// metadata rules, Velora's folder scan): the tree of files they list, the
// check that both found the same files, and the registration of the pair.
#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <functional>

// Fills Root with Tops x 2,000 files in Tops x 100 folders (t0../s0..s99,
// twenty files each; 100,000 in 5,000 by default): file i of a folder is
// Prefix, i and Extensions[i % 5], and holds SizeOf(i) bytes (empty when
// SizeOf is not given). Exits when a file cannot be made.
inline void MakeFileTree(const QString& Root, const char* Prefix, const char* const (&Extensions)[5],
                         const std::function<int(int)>& SizeOf = {}, int Tops = 50) {
  for (int top = 0; top < Tops; ++top)
    for (int sub = 0; sub < 100; ++sub) {
      const QString folder = QString("%1/t%2/s%3").arg(Root).arg(top).arg(sub);
      QDir().mkpath(folder);
      for (int i = 0; i < 20; ++i) {
        QFile f(QString("%1/%2%3%4").arg(folder, QString::fromLatin1(Prefix)).arg(i).arg(Extensions[i % 5]));
        if (!f.open(QIODevice::WriteOnly)) std::exit(2);
        if (SizeOf) f.write(QByteArray(SizeOf(i), 'x'));
      }
    }
}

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

// "Remove Duplicates and Sort" of the favourites list on 100,000 entries (a
// fifth of them repeated with other letter case), beside `sort -fu` over the
// same list in a file (a child process that reads, folds case, sorts and
// writes). Ours must stay under 200 ms; sort's time includes starting it.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/ratio_reporter.h"
#include "suite/favourites_file.h"

namespace {

constexpr int kEntries = 100000;

struct Fixture {
  QTemporaryDir dir;
  QStringList entries;
  QString listFile;
  Fixture() {
    entries.reserve(kEntries);
    uint32_t seed = 12345;
    for (int i = 0; i < kEntries; ++i) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t n = (seed >> 8) % uint32_t(kEntries * 4 / 5);
      QString path = QStringLiteral("/home/user/Pictures/Holiday %1/IMG_%2.jpg").arg(n % 97).arg(n, 6, 10, QLatin1Char('0'));
      if (seed & 1) path = path.toUpper();
      entries << path;
    }
    listFile = dir.filePath(QStringLiteral("list.txt"));
    QFile f(listFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(entries.join(QLatin1Char('\n')).toUtf8() + '\n') < 0) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(listFile));
      std::exit(1);
    }
  }
  void Verify();
};

Fixture* gFixture = nullptr;

bool PeerSort(QByteArray* Out = nullptr) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  p.setProcessEnvironment(env);
  if (Out == nullptr) p.setStandardOutputFile(QProcess::nullDevice());
  p.start(QStringLiteral("sort"), {QStringLiteral("-fu"), gFixture->listFile});
  const bool ok = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (Out != nullptr) *Out = p.readAllStandardOutput();
  return ok;
}

void Fixture::Verify() {
  const QStringList ours = SortedFavouritesWithoutDuplicates(entries);
  QByteArray peer;
  if (!PeerSort(&peer)) {
    std::fprintf(stderr, "sort -fu failed\n");
    std::exit(1);
  }
  const qsizetype peerLines = peer.count('\n');
  std::printf("favourites: %lld entries kept of %d, sort -fu kept %lld\n", static_cast<long long>(ours.size()), kEntries,
              static_cast<long long>(peerLines));
  if (ours.size() != peerLines) {
    std::fprintf(stderr, "ours and sort -fu kept different numbers of entries\n");
    std::exit(1);
  }
}

void BM_OursFavouritesSort(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SortedFavouritesWithoutDuplicates(gFixture->entries));
}

void BM_SortFu(benchmark::State& state) {
  for (auto _ : state)
    if (!PeerSort()) state.SkipWithError("sort -fu failed");
}

void Register() {
  benchmark::RegisterBenchmark("BM_OursFavouritesSort", BM_OursFavouritesSort)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_SortFu", BM_SortFu)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks<Fixture, QGuiApplication>(argc, argv, gFixture, Register,
                                                 {{"BM_OursFavouritesSort", "BM_SortFu", "100,000 entries", 1}});
}

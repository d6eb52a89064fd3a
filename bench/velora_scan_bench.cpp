// Velora's folder scan of 100,000 images in 5,000 folders into a show list
// sorted by name, beside find(1) -iname '*.jpg' on the same tree. find runs
// as a process, so its start-up is part of its time; its output is read
// whole. Both sides list the same paths. Target: within 1.5 x of find.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/ratio_reporter.h"
#include "velora/core/show_list.h"

namespace {

struct Fixture {
  QTemporaryDir Dir;
  QString Root;

  Fixture() {
    Root = QDir(Dir.path()).canonicalPath();
    const char* exts[] = {".jpg", ".JPG", ".jpg", ".Jpg", ".jpg"};
    for (int top = 0; top < 50; ++top)
      for (int sub = 0; sub < 100; ++sub) {
        const QString folder = QString("%1/t%2/s%3").arg(Root).arg(top).arg(sub);
        QDir().mkpath(folder);
        for (int i = 0; i < 20; ++i) {
          QFile f(QString("%1/img%2%3").arg(folder).arg(i).arg(exts[i % 5]));
          if (!f.open(QIODevice::WriteOnly)) std::exit(2);
        }
      }
  }

  QStringList Ours() const {
    TFolderScan scan;
    scan.Folders = Root;
    scan.Masks = "*.jpg";
    return ScanFolders(scan).Pictures;
  }

  QStringList Peer() const {
    QProcess p;
    p.start("find", {Root, "-mindepth", "1", "-not", "-path", "*/.*", "-type", "f", "-iname", "*.jpg"});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  }

  void Verify() {
    QStringList ours = Ours(), peer = Peer();
    ours.sort();
    peer.sort();
    const bool same = ours == peer && ours.size() == 100000;
    std::printf("%s: %lld images listed; same paths as find: %s\n", qPrintable(Root),
                static_cast<long long>(ours.size()), same ? "yes" : "NO");
    if (!same) std::exit(1);
  }
};

Fixture* gFixture = nullptr;

void Register() {
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("velora_scan/ours", [](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(gFixture->Ours().size());
  });
  add("velora_scan/find", [](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(gFixture->Peer().size());
  });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {{"velora_scan/ours", "velora_scan/find",
                         "100,000 images in 5,000 folders into a sorted show list, mask *.jpg", "ours 1, find 1"}});
}

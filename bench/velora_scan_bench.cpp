// Velora's folder scan of 100,000 images in 5,000 folders into a show list
// sorted by name, beside find(1) -iname '*.jpg' on the same tree. find runs
// as a process, so its start-up is part of its time; its output is read
// whole. Both sides list the same paths. Target: within 1.5 x of find.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_path_lists.h"
#include "bench/ratio_reporter.h"
#include "velora/core/show_list.h"

namespace {

struct Fixture {
  QTemporaryDir Dir;
  QString Root;

  Fixture() {
    Root = QDir(Dir.path()).canonicalPath();
    MakeFileTree(Root, "img", {".jpg", ".JPG", ".jpg", ".Jpg", ".jpg"});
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
    const QStringList ours = Ours();
    RequireSamePaths(ours, Peer(), Root, "find");
    if (ours.size() != 100000) {
      std::printf("expected 100000 images, listed %lld\n", static_cast<long long>(ours.size()));
      std::exit(1);
    }
  }
};

Fixture* gFixture = nullptr;

void Register() {
  RegisterPathListPair("velora_scan/ours", [] { return gFixture->Ours(); }, "velora_scan/find",
                       [] { return gFixture->Peer(); });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {{"velora_scan/ours", "velora_scan/find",
                         "100,000 images in 5,000 folders into a sorted show list, mask *.jpg", "ours 1, find 1"}});
}

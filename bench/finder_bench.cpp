// Search's file finder over a tree of 100,000 files in 5,000 folders, with
// two name masks and a size bound, beside find(1) with the same tests
// (-iname for the masks, -size for the bound, hidden entries left out as the
// finder's default attributes leave them). find runs as a process, so its
// start-up is part of its time; its output is read whole. Both sides work on
// one thread and list the same paths. Target: within 1.5 x of find.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_path_lists.h"
#include "bench/ratio_reporter.h"
#include "search/core/find_file.h"

namespace {

struct Fixture {
  QTemporaryDir Dir;
  QString Root;

  Fixture() {
    Root = QDir(Dir.path()).canonicalPath();
    MakeFileTree(Root, "f", {".jpg", ".PNG", ".txt", ".jpeg", ".png"}, [](int i) { return (i * 37) % 400; });
  }

  QStringList Ours() const {
    TFindFile finder;
    finder.Criteria().Files().SetLocation(Root);
    finder.Criteria().Files().SetFileName("*.jpg;*.png");
    finder.Criteria().Size().Min = 100;
    QStringList out;
    finder.OnFileMatch = [&](TObject*, const TFileDetails& d) { out << d.Location + d.Name; };
    finder.Execute();
    return out;
  }

  QStringList Peer() const {
    QProcess p;
    p.start("find", {Root, "-mindepth", "1", "-not", "-path", "*/.*", "-type", "f", "(", "-iname", "*.jpg", "-o",
                     "-iname", "*.png", ")", "-size", "+99c"});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  }

  void Verify() {
    RequireSamePaths(Ours(), Peer(), Root, "find");
  }
};

Fixture* gFixture = nullptr;

void Register() {
  RegisterPathListPair("finder/ours", [] { return gFixture->Ours(); }, "finder/find", [] { return gFixture->Peer(); });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {{"finder/ours", "finder/find",
                         "100,000 files in 5,000 folders, masks *.jpg;*.png, at least 100 bytes", "ours 1, find 1"}});
}

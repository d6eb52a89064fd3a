// Search's file finder over a tree of 200,000 files in 10,000 folders,
// beside find(1) with the same tests (-iname for the masks, -size for a
// size bound, hidden entries left out as the finder's default attributes
// leave them), in four pairs: the masks *.jpg;*.png alone, the one mask
// f7.* (one file in twenty), the two masks with a size bound (which makes
// find read every named file's size, as ours does), and the two masks with
// every found file's size asked for (find's -printf "%s", ours through the
// record, as Search's list does for each row it shows). find runs as a
// process, so its start-up is part of its time; its output is read whole.
// Where no test needs them, neither side reads a file's size or times.
// Both sides work on one thread and list the same paths (and sizes).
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

// One pair's tests: our name masks and size bound, and find's.
struct TFinderCase {
  const char* Name;
  const char* Masks;
  int64_t MinSize;  // 0: none
  QStringList FindTests;
  bool Sizes = false;  // each found file is listed with its size
};

const TFinderCase& Case(int I) {
  static const TFinderCase cases[] = {
      {"masks", "*.jpg;*.png", 0, {"(", "-iname", "*.jpg", "-o", "-iname", "*.png", ")"}},
      {"onemask", "f7.*", 0, {"-iname", "f7.*"}},
      {"masks_size", "*.jpg;*.png", 100, {"(", "-iname", "*.jpg", "-o", "-iname", "*.png", ")", "-size", "+99c"}},
      {"masks_sizes_asked", "*.jpg;*.png", 0,
       {"(", "-iname", "*.jpg", "-o", "-iname", "*.png", ")", "-printf", "%p %s\n"}, true},
  };
  return cases[I];
}
constexpr int kCases = 4;

struct Fixture {
  QTemporaryDir Dir;
  QString Root;

  Fixture() {
    Root = QDir(Dir.path()).canonicalPath();
    MakeFileTree(Root, "f", {".jpg", ".PNG", ".txt", ".jpeg", ".png"}, [](int i) { return (i * 37) % 400; }, 100);
  }

  QStringList Ours(const TFinderCase& C) const {
    TFindFile finder;
    finder.Criteria().Files().SetLocation(Root);
    finder.Criteria().Files().SetFileName(QString::fromLatin1(C.Masks));
    finder.Criteria().Size().Min = C.MinSize;
    QStringList out;
    finder.OnFileMatch = [&](TObject*, const TFileDetails& d) {
      out << (C.Sizes ? d.Location + d.Name + u' ' + QString::number(d.Size()) : d.Location + d.Name);
    };
    finder.Execute();
    return out;
  }

  QStringList Peer(const TFinderCase& C) const {
    QProcess p;
    p.start("find", QStringList{Root, "-mindepth", "1", "-not", "-path", "*/.*", "-type", "f"} + C.FindTests);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  }

  void Verify() {
    for (int i = 0; i < kCases; ++i) RequireSamePaths(Ours(Case(i)), Peer(Case(i)), Case(i).Name, "find");
  }
};

Fixture* gFixture = nullptr;

std::string Named(int I, const char* Side) { return std::string("finder_") + Case(I).Name + "/" + Side; }

void Register() {
  for (int i = 0; i < kCases; ++i) {
    const TFinderCase& c = Case(i);
    RegisterPathListPair(Named(i, "ours").c_str(), [&c] { return gFixture->Ours(c); }, Named(i, "find").c_str(),
                         [&c] { return gFixture->Peer(c); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  static std::vector<std::string> names;  // what the pairs point at
  for (int i = 0; i < kCases; ++i) names.push_back(Named(i, "ours")), names.push_back(Named(i, "find"));
  const char* const inputs[kCases] = {"200,000 files in 10,000 folders, masks *.jpg;*.png",
                                      "200,000 files in 10,000 folders, mask f7.*",
                                      "200,000 files in 10,000 folders, masks *.jpg;*.png, at least 100 bytes",
                                      "200,000 files in 10,000 folders, masks *.jpg;*.png, every size asked"};
  std::vector<TBenchPair> pairs;
  for (int i = 0; i < kCases; ++i)
    pairs.push_back({names[size_t(2 * i)].c_str(), names[size_t(2 * i + 1)].c_str(), inputs[i], "ours 1, find 1"});
  return RunBenchmarks(argc, argv, gFixture, &Register, std::move(pairs));
}

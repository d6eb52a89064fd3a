// Search's metadata rules over 10,000 JPEGs in 100 folders, two rules
// ("Make" is "Canon" and "ISO Speed Ratings" >= 400), beside one exiftool
// run with the same test (-fast2 -r -if). Our side walks the tree with the
// finder and reads each photo's metadata once; exiftool's start-up is part
// of its time. Both list the same paths. Target: faster than exiftool.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_path_lists.h"
#include "bench/ratio_reporter.h"
#include "search/core/find_file.h"
#include "search/core/metadata_rules.h"

namespace {

bool Run(const QString& Program, const QStringList& Args) {
  QProcess p;
  p.start(Program, Args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct Fixture {
  QTemporaryDir Dir;
  QString Root;

  Fixture() {
    Root = QDir(Dir.path()).canonicalPath() + "/photos";
    // Twelve tagged originals (three makes, four speeds), copied round.
    const char* makes[] = {"Canon", "NIKON CORPORATION", "canon"};
    const int speeds[] = {100, 200, 400, 1600};
    QStringList originals;
    for (int m = 0; m < 3; ++m)
      for (int s = 0; s < 4; ++s) {
        const QString path = QString("%1/original-%2-%3.jpg").arg(Dir.path()).arg(m).arg(s);
        if (!Run("convert", {"-size", "320x240", "plasma:fractal", "-quality", "85", path}) ||
            !Run("exiftool", {"-q", "-overwrite_original", QString("-Make=%1").arg(makes[m]), "-Model=Bench",
                              QString("-ISO=%1").arg(speeds[s]), "-DateTimeOriginal=2020:01:02 03:04:05", path})) {
          std::fprintf(stderr, "convert or exiftool failed\n");
          std::exit(2);
        }
        originals << path;
      }
    for (int folder = 0; folder < 100; ++folder) {
      const QString dir = QString("%1/f%2").arg(Root).arg(folder);
      QDir().mkpath(dir);
      for (int i = 0; i < 100; ++i)
        if (!QFile::copy(originals[(folder * 100 + i) % originals.size()], QString("%1/p%2.jpg").arg(dir).arg(i)))
          std::exit(2);
    }
  }

  QStringList Ours() const {
    TMetadataRuleFilter filter;
    TMetadataRule make;
    make.Field = int(MetadataFieldNames().indexOf("Make"));
    make.Operator = moIs;
    make.Value = "Canon";
    make.Visible = true;
    TMetadataRule iso = make;
    iso.Field = int(MetadataFieldNames().indexOf("ISO Speed Ratings"));
    iso.Operator = moAtLeast;
    iso.Value = "400";
    filter.Rules.Rows = {make, iso};
    TFindFile finder;
    finder.Criteria().Files().SetLocation(Root);
    QStringList out;
    finder.OnFileMatch = [&](TObject*, const TFileDetails& d) {
      const QString path = d.Location + d.Name;
      if (filter.Accepts(path)) out << path;
    };
    finder.Execute();
    return out;
  }

  QStringList Peer() const {
    QProcess p;
    p.start("exiftool", {"-fast2", "-q", "-q", "-r", "-if", "$Make eq 'Canon' and $ISO >= 400", "-p",
                         "$Directory/$FileName", Root});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  }

  void Verify() {
    RequireSamePaths(Ours(), Peer(), Root + QStringLiteral(" (10,000 photos, those that pass)"), "exiftool");
  }
};

Fixture* gFixture = nullptr;

void Register() {
  RegisterPathListPair("rules/ours", [] { return gFixture->Ours(); }, "rules/exiftool", [] { return gFixture->Peer(); });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {{"rules/ours", "rules/exiftool",
                         "10,000 JPEGs, Make is Canon and ISO >= 400", "ours < 1 x exiftool"}});
}

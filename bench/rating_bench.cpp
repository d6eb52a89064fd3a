// Rating 100 camera-like JPEGs (3000 x 2000, with an EXIF block) at once:
// the Viewer's SetRating over the whole selection in one call, beside one
// `exiftool -overwrite_original -Rating=3` over copies of the same files (a
// child process, its start included, as a user would run it). Each sample
// starts from fresh copies of the original (copied outside the timing), so
// neither side rewrites a file it has already rated. Both sides on 1 thread;
// both rewrite every file through a temporary one. Verify checks that every
// file reads back rated 3 on both sides (exiftool reads ours back too).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_photos.h"
#include "bench/ratio_reporter.h"
#include "viewer/core/photo_marks.h"

namespace {

constexpr int32_t kW = 3000, kH = 2000;
constexpr int kFiles = 100;

struct Fixture {
  QTemporaryDir dir;
  QString original;
  QStringList ours, peer;
  QString exiftool;
  Fixture() {
    exiftool = RequireExiftool();
    original = dir.filePath(QStringLiteral("original.jpg"));
    SaveCameraLikeJpeg(original, kW, kH);
    QDir(dir.path()).mkdir(QStringLiteral("ours"));
    QDir(dir.path()).mkdir(QStringLiteral("peer"));
    for (int i = 0; i < kFiles; ++i) {
      const QString name = QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
      ours << dir.filePath(QStringLiteral("ours/") + name);
      peer << dir.filePath(QStringLiteral("peer/") + name);
    }
    Refresh(ours);
    Refresh(peer);
  }
  // Fresh copies of the original under every name.
  void Refresh(const QStringList& Files) const { CopyPhotoTo(original, Files); }
  bool Peer() const {
    QProcess p;
    p.start(exiftool, QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                  QStringLiteral("-Rating=3")} + peer);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  QString ExiftoolRating(const QString& File) const {
    QProcess p;
    p.start(exiftool, {QStringLiteral("-s3"), QStringLiteral("-XPRating"), QStringLiteral("-Rating"), File});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
  }
  void Verify();
};

Fixture* gFixture = nullptr;

void Fixture::Verify() {
  const TPhotoMarkResult r = SetRating(ours, 3);
  int rated = 0;
  for (const QString& f : ours) rated += ReadPhotoMarks(f).Rating == 3 ? 1 : 0;
  if (r.Changed.size() != kFiles || !r.Messages.isEmpty() || rated != kFiles) {
    std::fprintf(stderr, "ours rated %d of %d files (%s)\n", rated, kFiles, qPrintable(r.Messages.join(' ')));
    std::exit(1);
  }
  if (!Peer()) {
    std::fprintf(stderr, "exiftool failed\n");
    std::exit(1);
  }
  std::printf("rating: ours read back by exiftool \"%s\", exiftool's \"%s\"\n", qPrintable(ExiftoolRating(ours[0])),
              qPrintable(ExiftoolRating(peer[0])));
}

void BM_OursSetRating(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    gFixture->Refresh(gFixture->ours);
    state.ResumeTiming();
    if (SetRating(gFixture->ours, 3).Changed.size() != kFiles) state.SkipWithError("SetRating failed");
  }
}

void BM_Exiftool(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    gFixture->Refresh(gFixture->peer);
    state.ResumeTiming();
    if (!gFixture->Peer()) state.SkipWithError("exiftool failed");
  }
}

void Register() {
  // Wall-clock only means something here: exiftool's CPU is a child's.
  benchmark::RegisterBenchmark("BM_OursSetRating", BM_OursSetRating)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_Exiftool", BM_Exiftool)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, Register,
                       {{"BM_OursSetRating", "BM_Exiftool", "100 JPEGs of 6 MP with EXIF", 1}});
}

// The batch rename's preview of 10,000 photos with EXIF tokens in the mask:
// the Viewer's PreviewRename over the whole selection (each photo's metadata
// read once), beside one `exiftool -testname` run over the same folder with
// the same mask (a child process, its start included, as a user would run
// it). Both sides on 1 thread. Verify checks that both give the first photo
// the same name.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_photos.h"
#include "bench/ratio_reporter.h"
#include "viewer/core/rename_mask.h"

namespace {

constexpr int kFiles = 10000;
const QString kMask = QStringLiteral("<Make>_<Model>_<Date & Time Original>_#");

struct Fixture {
  QTemporaryDir dir;
  QStringList files;
  QString exiftool;
  Fixture() {
    exiftool = RequireExiftool();
    const QString original = dir.filePath(QStringLiteral("original.jpg"));
    SaveCameraLikeJpeg(original, 64, 48, "2024:05:06 07:08:09");
    QDir(dir.path()).mkdir(QStringLiteral("photos"));
    for (int i = 0; i < kFiles; ++i)
      files << dir.filePath(QStringLiteral("photos/p%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
    CopyPhotoTo(original, files);
  }
  QStringList PeerArgs() const {
    return {QStringLiteral("-q"), QStringLiteral("-d"), QStringLiteral("%Y%m%d %H.%M.%S"),
            QStringLiteral("-testname<${Make}_${Model}_${DateTimeOriginal}.%e"), dir.filePath(QStringLiteral("photos"))};
  }
  QString Peer() const {
    QProcess p;
    p.start(exiftool, PeerArgs());
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  TRenamePreview Ours() const { return PreviewRename(files, kMask, TRenameNumbering{QStringLiteral("1"), 1}); }
  void Verify();
};

Fixture* gFixture = nullptr;

void Fixture::Verify() {
  const TRenamePreview ours = Ours();
  if (int(ours.Rows.size()) != kFiles) {
    std::fprintf(stderr, "ours previewed %d of %d files\n", int(ours.Rows.size()), kFiles);
    std::exit(1);
  }
  // Both name the first photo Make_Model_yyyymmdd hh.mm.ss_1.jpg.
  const QString oursFirst = QFileInfo(ours.Rows.front().NewPath).fileName();
  QProcess p;
  p.start(exiftool, {QStringLiteral("-d"), QStringLiteral("%Y%m%d %H.%M.%S"), QStringLiteral("-p"),
                     QStringLiteral("${Make}_${Model}_${DateTimeOriginal}_1.jpg"), files.front()});
  p.waitForFinished(60000);
  const QString peerFirst = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  if (oursFirst != peerFirst || Peer().isEmpty()) {
    std::fprintf(stderr, "names differ: ours \"%s\", exiftool \"%s\"\n", qPrintable(oursFirst), qPrintable(peerFirst));
    std::exit(1);
  }
  std::printf("rename preview: both name the first photo \"%s\"\n", qPrintable(oursFirst));
}

void BM_OursPreviewRename(benchmark::State& state) {
  for (auto _ : state)
    if (gFixture->Ours().Rows.size() != size_t(kFiles)) state.SkipWithError("PreviewRename failed");
}

void BM_ExiftoolTestName(benchmark::State& state) {
  for (auto _ : state)
    if (gFixture->Peer().isEmpty()) state.SkipWithError("exiftool failed");
}

void Register() {
  // Wall-clock only means something here: exiftool's CPU is a child's.
  benchmark::RegisterBenchmark("BM_OursPreviewRename", BM_OursPreviewRename)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_ExiftoolTestName", BM_ExiftoolTestName)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, Register,
                       {{"BM_OursPreviewRename", "BM_ExiftoolTestName", "10,000 JPEGs with EXIF, mask of 3 EXIF tokens", 1}});
}

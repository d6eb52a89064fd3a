// Lossless 90-degree rotation of a 24-megapixel JPEG, file to file, beside
// `jpegtran -rotate 90 -copy all` on the same file. jpegtran runs as a
// process, so its start-up is part of its time. The photograph is the real
// one of bench_images.h enlarged to 6000 x 4000 (a whole number of blocks,
// so neither side trims an edge). Target: at most 0.8 of jpegtran's time.
//
// Our save flushes the result to the disk before it renames it over the
// target (and the folder after), so that a crash or power cut leaves the
// old file or the new one; jpegtran writes and leaves the flushing to the
// system. The second pair charges jpegtran the same flush of its output and
// folder, the time a save as safe as ours would take: on a busy disk the
// flush alone varies by a hundred milliseconds and more, which the first
// pair counts against our side only.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "bench/bench_images.h"
#include "bench/peer_process.h"
#include "bench/ratio_reporter.h"
#include "imaging/jpeg/jpeg_file_transforms.h"

namespace {

struct Fixture {
  QTemporaryDir Dir;
  QString Source, OursOut, PeerOut;

  Fixture() {
    const QString photo = BenchPhotoPath();
    Source = Dir.filePath(QStringLiteral("photo.jpg"));
    OursOut = Dir.filePath(QStringLiteral("ours.jpg"));
    PeerOut = Dir.filePath(QStringLiteral("jpegtran.jpg"));
    if (photo.isEmpty() || !RunPeerProcess(QStringLiteral("convert"), {photo, QStringLiteral("-resize"), QStringLiteral("6000x4000!"),
                                                                   QStringLiteral("-quality"), QStringLiteral("92"), Source})) {
      std::fprintf(stderr, "no 24-megapixel photograph: IE_BENCH_PHOTO and ImageMagick's convert are needed\n");
      std::exit(1);
    }
  }

  bool Ours() const { return IEJpegTransformFile(Source, OursOut, 6, 0, 2, TRect(0, 0, 0, 0), false); }
  bool Peer() const {
    return RunPeerProcess(QStringLiteral("jpegtran"), {QStringLiteral("-rotate"), QStringLiteral("90"), QStringLiteral("-copy"),
                                                QStringLiteral("all"), QStringLiteral("-outfile"), PeerOut, Source});
  }

  // jpegtran, then its output and the folder flushed to the disk as our
  // save flushes its own.
  bool PeerSynced() const {
    if (!Peer()) return false;
    bool flushed = true;
    for (const QString& name : {PeerOut, Dir.path()}) {
      const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
      flushed = fd >= 0 && ::fsync(fd) == 0 && flushed;
      if (fd >= 0) ::close(fd);
    }
    return flushed;
  }

  void Verify() {
    if (!Ours() || !Peer()) {
      std::fprintf(stderr, "a rotation failed\n");
      std::exit(1);
    }
    QByteArray a, b;
    if (!RunPeerProcess(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), OursOut}, &a) ||
        !RunPeerProcess(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), PeerOut}, &b) || a.isEmpty() || a != b) {
      std::fprintf(stderr, "the two rotations decode to different pixels\n");
      std::exit(1);
    }
    std::printf("rotated 6000 x 4000: both decode to the same pixels (%lld and %lld bytes)\n",
                static_cast<long long>(QFile(OursOut).size()), static_cast<long long>(QFile(PeerOut).size()));
  }
};

Fixture* gFixture = nullptr;

void BM_OursRotate90(benchmark::State& state) {
  for (auto _ : state)
    if (!gFixture->Ours()) state.SkipWithError("rotation failed");
}

void BM_JpegtranRotate90(benchmark::State& state) {
  for (auto _ : state)
    if (!gFixture->Peer()) state.SkipWithError("jpegtran failed");
}

void BM_JpegtranSyncedRotate90(benchmark::State& state) {
  for (auto _ : state)
    if (!gFixture->PeerSynced()) state.SkipWithError("jpegtran or the flush of its output failed");
}

void PrintLoadAverage(const char* When) {
  double load[3] = {};
  if (getloadavg(load, 3) == 3) std::printf("load average %s: %.2f %.2f %.2f\n", When, load[0], load[1], load[2]);
}

void Register() {
  benchmark::RegisterBenchmark("BM_OursRotate90", BM_OursRotate90)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_JpegtranRotate90", BM_JpegtranRotate90)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_JpegtranSyncedRotate90", BM_JpegtranSyncedRotate90)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  PrintLoadAverage("before");
  const int result = RunBenchmarks(
      argc, argv, gFixture, Register,
      {{"BM_OursRotate90", "BM_JpegtranRotate90", "6000 x 4000 photograph, file to file", "ours 1, jpegtran 1"},
       {"BM_OursRotate90", "BM_JpegtranSyncedRotate90", "the same, jpegtran's output flushed to the disk as ours is",
        "ours 1, jpegtran 1"}});
  PrintLoadAverage("after");
  return result;
}

// The thumbnail view's workers over a folder of camera JPEGs (bench/
// prepare-photos: 400 files of 12 MP, half with an EXIF thumbnail): every
// thumbnail made by a TThumbnailPool of 4 threads, results handed to the GUI
// thread as the view gets them, beside libvips' vips_thumbnail at 160 pixels
// (what `vipsthumbnail --size 160` does) over the same files on 4 threads
// of ours, each image at libvips concurrency 1. Two pairs, one per cell:
//   the 120 x 120 cell of a fresh install (112 x 84 inside its border and
//     caption): ours takes the embedded EXIF thumbnail where there is one,
//     since it fills a box of up to 120 pixels; libvips always decodes;
//   the 156 x 179 cell (148 x 145 inside): too large a box for the EXIF
//     thumbnail, so both sides decode with DCT scaling, EXIF allowed or not.
// Verify checks that both sides make one thumbnail per file at the same
// aspect.
#include <benchmark/benchmark.h>

#include <vips/vips.h>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_photos.h"
#include "bench/bench_thumbnails.h"
#include "bench/ratio_reporter.h"
#include "imaging/view/thumbnails/thumbnail_pool.h"

namespace {

constexpr int kThreads = 4;

struct TMade {
  int Count = 0;
  std::vector<QSize> Sizes;
};

// The boxes inside the two cells.
TThumbnailOptions Box(int Width, int Height) {
  TThumbnailOptions o;
  o.Width = Width;
  o.Height = Height;
  o.UseExifThumbnail = true;
  return o;
}
const TThumbnailOptions kFreshCell = Box(112, 84);
const TThumbnailOptions kLargeCell = Box(148, 145);

TMade Ours(const QStringList& Files, const TThumbnailOptions& o) {
  TMade r;
  r.Sizes.resize(size_t(Files.size()));
  TThumbnailPool pool(kThreads);
  int done = 0;
  pool.OnDone = [&](const String& FileName, bool Ok, const TThumbnailInfo& Info, const String&) {
    ++done;
    if (!Ok) return;
    ++r.Count;
    r.Sizes[size_t(Files.indexOf(FileName))] = Info.Image.size();
  };
  for (const QString& f : Files) pool.Request(f, o);
  while (done < Files.size()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (pool.Pending() > 0) QThread::usleep(200);
  }
  return r;
}

TMade Peer(const QStringList& Files) {
  TMade r;
  r.Count = VipsThumbnails(Files, kThreads, &r.Sizes);
  return r;
}

struct Fixture {
  QStringList Files;
  Fixture() {
    const QString dir =
        QString::fromStdString(BenchPhoto("camera/IMG_0000.jpg")).section(QLatin1Char('/'), 0, -2);
    for (const QString& n : QDir(dir).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
      Files << QDir(dir).filePath(n);
    if (VIPS_INIT("thumbnail_bench") != 0) std::exit(1);
    vips_cache_set_max(0);
    vips_concurrency_set(1);
  }
  ~Fixture() { vips_shutdown(); }

  void Verify() {
    const TMade ours = Ours(Files, kFreshCell), plain = Ours(Files, kLargeCell), peer = Peer(Files);
    bool same = ours.Count == int(Files.size()) && plain.Count == ours.Count && peer.Count == ours.Count;
    // Same aspect (4:3), each within its box.
    for (size_t i = 0; same && i < ours.Sizes.size(); ++i)
      for (const QSize s : {ours.Sizes[i], plain.Sizes[i], peer.Sizes[i]})
        same = same && s.width() > 0 && std::abs(s.width() * 3 - s.height() * 4) <= 4 * 3;
    std::printf("%d files; ours %d (120 x 120 cell) and %d (156 x 179 cell), libvips %d thumbnails; first sizes "
                "%dx%d, %dx%d, %dx%d; same count and aspect: %s\n",
                int(Files.size()), ours.Count, plain.Count, peer.Count, ours.Sizes[0].width(), ours.Sizes[0].height(),
                plain.Sizes[0].width(), plain.Sizes[0].height(), peer.Sizes[0].width(), peer.Sizes[0].height(),
                same ? "yes" : "NO");
    if (!same) std::exit(1);
  }
};

Fixture* gFixture = nullptr;

void Register() {
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("thumbnails_120x120_cell/ours", [](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(Ours(gFixture->Files, kFreshCell).Count);
  });
  add("thumbnails_156x179_cell/ours", [](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(Ours(gFixture->Files, kLargeCell).Count);
  });
  add("thumbnails/vips_thumbnail", [](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(Peer(gFixture->Files).Count);
  });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {
                           {"thumbnails_120x120_cell/ours", "thumbnails/vips_thumbnail",
                            "camera/ (400 JPEGs 4000 x 3000, half with an EXIF thumbnail), the fresh install's "
                            "120 x 120 cell: ours takes the EXIF thumbnail where there is one, libvips decodes",
                            kThreads},
                           {"thumbnails_156x179_cell/ours", "thumbnails/vips_thumbnail",
                            "the same folder, the 156 x 179 cell: both decode with DCT scaling (no EXIF "
                            "thumbnail fills a box over 120)",
                            kThreads},
                       });
}

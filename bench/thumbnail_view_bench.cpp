// The Viewer's thumbnail view over a folder of camera JPEGs: 10,000 files of
// 12 MP (hard links to bench/prepare-photos' two camera photographs, every
// other one with a 160 x 120 EXIF thumbnail), made once into photos/ of the
// build folder; --files=N takes a folder of N of them for a quick run.
//
// The view is the widget itself, shown at 1920 x 1080 on its own pool (the
// pool's default: the processor count, at most 8 threads), thumbnails for the 156 x 179 cell, EXIF thumbnails allowed:
//   first_screenful: from BrowseTo until every item in sight has its
//     thumbnail (the folder read included; the disk cache is warm, since
//     every file links to one of two photographs). Beside it libvips'
//     vips_thumbnail at 160 pixels (`vipsthumbnail --size 160`) over the
//     same items on as many threads, each image at libvips concurrency 1.
//   all_thumbnails: "Load All Thumbnails at Once", until every file has its
//     thumbnail, beside libvips over every file.
//   album_reopen: the folder shown again from the album the view wrote,
//     until the folder is read, the album loaded and the screenful painted;
//     beside libvips over the first screenful, which is what a view without
//     an album would have to make first.
#include <benchmark/benchmark.h>

#include <vips/vips.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench/bench_photos.h"
#include "bench/bench_events.h"
#include "bench/bench_thumbnails.h"
#include "bench/ratio_reporter.h"
#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "imaging/view/thumbnails/thumbnail_pool.h"

namespace {

const int kThreads = TThumbnailPool::DefaultThreadCount();
int gFileCount = 10000;

int Peer(const QStringList& Files) { return VipsThumbnails(Files, kThreads); }

// A view as the Viewer's thumbnail tab has it, shown at 1920 x 1080.
std::unique_ptr<TVirtualExplorerEasyListview> MakeView(const String& Repository, bool LoadAll, bool Album) {
  auto view = std::make_unique<TVirtualExplorerEasyListview>();
  TThumbsManager& m = view->ThumbsManager();
  m.LoadAllAtOnce = LoadAll;
  m.UseExifThumbnail = true;
  m.StorageRepositoryFolder = Album ? Repository : String();
  m.AutoLoad = Album;
  m.AutoSave = Album;
  view->resize(1920, 1080);
  view->show();
  return view;
}

// The paths of the items the view shows now (the folder must be read).
QStringList InSight(TVirtualExplorerEasyListview& View) {
  QStringList paths;
  const QRect shown = View.viewport()->rect();
  for (int row = 0; row < View.Model().rowCount(); ++row) {
    const QRect r = View.visualRect(View.Model().index(row, 0));
    if (r.intersects(shown)) paths << View.Model().Entry(row).Path;
    else if (r.top() > shown.bottom()) break;
  }
  return paths;
}

bool AllMade(TVirtualExplorerEasyListview& View, const QStringList& Paths) {
  for (const QString& p : Paths)
    if (View.Thumbnail(p) == nullptr) return false;
  return true;
}

struct Fixture {
  QString Folder;
  QStringList Files;
  QStringList FirstScreenful;  // the files the first screenful shows
  QTemporaryDir Repository;    // the album of album_reopen

  Fixture() {
    const QString plain = QString::fromStdString(BenchPhoto("camera_plain.jpg"));
    const QString exif = QString::fromStdString(BenchPhoto("camera_exif.jpg"));
    Folder = BenchPhotoDir() + QStringLiteral("/camera_%1").arg(gFileCount);
    QDir().mkpath(Folder);
    for (int i = 0; i < gFileCount; ++i) {
      const QString path = Folder + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
      if (!QFileInfo::exists(path) && ::link(QFile::encodeName(i % 2 ? exif : plain).constData(),
                                             QFile::encodeName(path).constData()) != 0) {
        std::fprintf(stderr, "cannot link %s: %s\n", qPrintable(path), std::strerror(errno));
        std::exit(1);
      }
      Files << path;
    }
    if (VIPS_INIT("thumbnail_view_bench") != 0) std::exit(1);
    vips_cache_set_max(0);
    vips_concurrency_set(1);
  }
  ~Fixture() { vips_shutdown(); }

  void Verify() {
    // The first screenful, and the album album_reopen opens.
    auto view = MakeView(Repository.path(), true, true);
    view->BrowseTo(Folder);
    if (!WaitForEvents([&] { return !view->Model().Enumerating() && view->Model().rowCount() == gFileCount; })) std::exit(1);
    FirstScreenful = InSight(*view);
    if (!WaitForEvents([&] { return AllMade(*view, Files); })) {
      std::fprintf(stderr, "the view did not make every thumbnail\n");
      std::exit(1);
    }
    view->SaveAlbum();
    const bool album = QFileInfo::exists(view->AlbumPath());
    const int peer = Peer(FirstScreenful);
    std::printf("%d files in %s; %d in the first screenful at 1920 x 1080; album written: %s; libvips made %d of "
                "the screenful\n",
                gFileCount, qPrintable(Folder), int(FirstScreenful.size()), album ? "yes" : "NO", peer);
    if (!album || FirstScreenful.isEmpty() || peer != FirstScreenful.size()) std::exit(1);
  }
};

Fixture* gFixture = nullptr;

void FirstScreenful(benchmark::State& s) {
  for (auto _ : s) {
    s.PauseTiming();
    auto view = MakeView({}, false, false);
    s.ResumeTiming();
    view->BrowseTo(gFixture->Folder);
    if (!WaitForEvents([&] { return !view->Model().Enumerating() && AllMade(*view, gFixture->FirstScreenful); }))
      s.SkipWithError("no first screenful");
    // Cancelling the rest is no part of the first screenful.
    s.PauseTiming();
    view.reset();
    s.ResumeTiming();
  }
}

void AllThumbnails(benchmark::State& s) {
  for (auto _ : s) {
    s.PauseTiming();
    auto view = MakeView({}, true, false);
    s.ResumeTiming();
    view->BrowseTo(gFixture->Folder);
    if (!WaitForEvents([&] { return !view->Model().Enumerating() && AllMade(*view, gFixture->Files); }))
      s.SkipWithError("not every thumbnail");
    s.PauseTiming();
    view.reset();
    s.ResumeTiming();
  }
}

void AlbumReopen(benchmark::State& s) {
  for (auto _ : s) {
    s.PauseTiming();
    auto view = MakeView(gFixture->Repository.path(), false, true);
    s.ResumeTiming();
    view->BrowseTo(gFixture->Folder);
    // Read, loaded from the album, and the screenful painted from it.
    if (!WaitForEvents([&] { return !view->Model().Enumerating() && view->Model().rowCount() == gFileCount; }))
      s.SkipWithError("folder not read");
    view->viewport()->repaint();
    if (view->ThumbnailPool().Pending() > 0 || !AllMade(*view, gFixture->FirstScreenful))
      s.SkipWithError("thumbnails made again instead of read from the album");
    s.PauseTiming();
    view.reset();
    s.ResumeTiming();
  }
}

void Register() {
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);
  };
  add("first_screenful/ours", FirstScreenful);
  add("first_screenful/vips_thumbnail", [](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(Peer(gFixture->FirstScreenful));
  });
  add("all_thumbnails/ours", AllThumbnails);
  add("all_thumbnails/vips_thumbnail", [](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(Peer(gFixture->Files));
  });
  add("album_reopen/ours", AlbumReopen);
}

}  // namespace

int main(int argc, char** argv) {
  // Our own --files=N first: the harness and Google Benchmark see the rest.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--files=", 8) == 0) {
      gFileCount = std::max(1, std::atoi(argv[i] + 8));
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  static std::string input = std::to_string(gFileCount) + " JPEGs 4000 x 3000, half with an EXIF thumbnail";
  static std::string screen = input + ", the first screenful";
  return RunBenchmarks<Fixture, QApplication>(
      argc, argv, gFixture, &Register,
      {
          {"first_screenful/ours", "first_screenful/vips_thumbnail", screen.c_str(), kThreads},
          {"all_thumbnails/ours", "all_thumbnails/vips_thumbnail", input.c_str(), kThreads},
          {"album_reopen/ours", "first_screenful/vips_thumbnail", screen.c_str(), kThreads},
      });
}

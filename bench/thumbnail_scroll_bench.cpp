// Scrolling the Viewer's thumbnail tab with the rating and label glyphs on:
// the main window as the program builds it, 1920 x 1080, over a folder of
// 1,000 rated and labelled camera JPEGs (hard links to one copy of bench/
// prepare-photos' camera photograph given Rating 3 and the label "Work" by
// exiftool), every thumbnail made before the clock starts. One pass scrolls
// from the top to the bottom a step of the scroll bar's arrow at a time,
// each step painted at once; the time per frame is the pass over its frames. Beside it the
// same pass with the glyphs option off: what the glyphs add to a frame.
// Verify checks that the marks of each file were read once, and that a
// second pass reads none again.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "bench/bench_photos.h"
#include "bench/bench_events.h"
#include "bench/ratio_reporter.h"
#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "platform/widgets/shell/shell_views.h"
#include "viewer/core/photo_marks.h"
#include "viewer/viewer_main.h"
#include "viewer/viewer_options.h"

namespace {

constexpr int kFiles = 1000;

struct TPass {
  int Frames = 0;
  double Milliseconds = 0;
  double Longest = 0;
};

struct Fixture {
  QTemporaryDir Home;
  QString Folder;
  std::unique_ptr<TMainForm1> Form;

  Fixture() {
    // The window's settings and albums in a folder of the benchmark's own.
    qputenv("XDG_CONFIG_HOME", Home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", Home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", Home.filePath(QStringLiteral("cache")).toLocal8Bit());
    const QString rated = BenchPhotoDir() + QStringLiteral("/camera_rated.jpg");
    if (!QFileInfo::exists(rated)) {
      QFile::copy(QString::fromStdString(BenchPhoto("camera_exif.jpg")), rated);
      if (QProcess::execute(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                                         QStringLiteral("-EXIF:Rating=3"),
                                                         QStringLiteral("-EXIF:UserComment=Work"), rated}) != 0) {
        std::fprintf(stderr, "exiftool could not rate %s\n", qPrintable(rated));
        QFile::remove(rated);
        std::exit(1);
      }
    }
    Folder = BenchPhotoDir() + QStringLiteral("/rated_%1").arg(kFiles);
    QDir().mkpath(Folder);
    for (int i = 0; i < kFiles; ++i) {
      const QString path = Folder + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
      if (!QFileInfo::exists(path) &&
          ::link(QFile::encodeName(rated).constData(), QFile::encodeName(path).constData()) != 0) {
        std::fprintf(stderr, "cannot link %s: %s\n", qPrintable(path), std::strerror(errno));
        std::exit(1);
      }
    }
    Form = std::make_unique<TMainForm1>(QStringList{Folder});
    Form->resize(1920, 1080);
    Form->show();
    TShellFileList* list = Form->VirtualExplorerListview1;
    if (!WaitForEvents([&] { return !list->Model().Enumerating() && list->Model().rowCount() == kFiles; })) {
      std::fprintf(stderr, "the file list did not read %s\n", qPrintable(Folder));
      std::exit(1);
    }
    Glyphs(true);
    Form->Options()->SetValue(QStringLiteral("LoadAllThumbnailsAtOnce"), true);
    Form->TabControl1->setCurrentIndex(1);
    TVirtualExplorerEasyListview* thumbs = Form->VirtualExplorerEasyListview1;
    if (!WaitForEvents([&] {
          if (thumbs->Model().Enumerating() || thumbs->Model().rowCount() != kFiles) return false;
          for (int row = 0; row < kFiles; ++row)
            if (thumbs->Thumbnail(thumbs->Model().Entry(row).Path) == nullptr) return false;
          return true;
        })) {
      std::fprintf(stderr, "the thumbnails of %s were not made\n", qPrintable(Folder));
      std::exit(1);
    }
  }
  ~Fixture() {
    Form.reset();
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
  }

  void Glyphs(bool On) { Form->Options()->SetValue(QStringLiteral("ShowRatingandColorLabels"), On); }

  // Top to bottom, one step of the scroll bar's arrow at a time (the least
  // a user scrolls), each step painted at once.
  TPass Scroll() {
    TVirtualExplorerEasyListview* thumbs = Form->VirtualExplorerEasyListview1;
    QScrollBar* bar = thumbs->verticalScrollBar();
    const int step = std::max(1, bar->singleStep());
    TPass pass;
    QElapsedTimer all;
    all.start();
    for (int at = 0; at <= bar->maximum(); at += step) {
      QElapsedTimer frame;
      frame.start();
      bar->setValue(at);
      thumbs->viewport()->repaint();
      pass.Longest = std::max(pass.Longest, frame.nsecsElapsed() / 1e6);
      ++pass.Frames;
    }
    pass.Milliseconds = all.nsecsElapsed() / 1e6;
    bar->setValue(0);
    return pass;
  }

  void Verify() {
    Glyphs(true);
    const int64_t before = Form->PhotoMarks().Reads();
    const TPass first = Scroll();
    const int64_t afterFirst = Form->PhotoMarks().Reads();
    const TPass second = Scroll();
    const int64_t afterSecond = Form->PhotoMarks().Reads();
    const QSize cell = Form->VirtualExplorerEasyListview1->CellSize(elsThumbnail);
    std::printf("%d rated JPEGs at 1920 x 1080, cells %d x %d: %d frames a pass, %.2f ms a frame (longest %.2f); "
                "marks read %lld times in all (%lld before the first pass), %lld more in the second pass\n",
                kFiles, cell.width(), cell.height(), first.Frames, first.Milliseconds / std::max(1, first.Frames),
                second.Longest,
                static_cast<long long>(afterFirst), static_cast<long long>(before),
                static_cast<long long>(afterSecond - afterFirst));
    if (first.Frames < 2 || afterFirst != kFiles || afterSecond != afterFirst) std::exit(1);
  }
};

Fixture* gFixture = nullptr;

void Pass(benchmark::State& s, bool Glyphs) {
  gFixture->Glyphs(Glyphs);
  double longest = 0;
  int frames = 0;
  for (auto _ : s) {
    const TPass p = gFixture->Scroll();
    longest = std::max(longest, p.Longest);
    frames += p.Frames;
  }
  // Per frame: the iteration time is one pass.
  s.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  s.counters["longest_ms"] = longest;
}

void Register() {
  benchmark::RegisterBenchmark("scroll_glyphs/ours", [](benchmark::State& s) { Pass(s, true); })
      ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("scroll/without_glyphs", [](benchmark::State& s) { Pass(s, false); })
      ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks<Fixture, QApplication>(
      argc, argv, gFixture, &Register,
      {{"scroll_glyphs/ours", "scroll/without_glyphs", "1,000 rated JPEGs, window 1920 x 1080, one pass", 1}});
}

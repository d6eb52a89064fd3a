// Transition frames: first the time of every frame of every style at
// 1920 x 1080 and 3840 x 2160 between two photographs, each frame rendered
// and handed to the screen (drawn into a window-sized image as the
// control's paint does): the median and the worst frame of each style's
// first showing in a fresh process, each frame drawn once as a show draws
// it, the worst being what a viewer sees stutter. Then five styles
// beside ffmpeg's xfade filter making the same number of frames of the same
// size (frames per second of both, as a ratio).
//
// The photographs: the wallpaper photograph of the other benchmarks
// (bench_images.h) and the Meizu M5 Note phone photograph of Debian's
// gdk-pixbuf-tests, each scaled to cover the frame and cut to it, as a
// slide show fills its window; made pictures stand in when one is missing.
#include "bench/bench_images.h"
#include "bench/ratio_reporter.h"
#include "transitions/effect_framework.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kFrames = 99;  // progress 1 .. 99, one transition
const char* const kPhonePhoto = "/usr/libexec/installed-tests/gdk-pixbuf/issue70.jpg";
constexpr double kHdBudgetMs = 8.0, kUhdBudgetMs = 30.0;  // the worst frame each size may take

// Smooth gradients with a little texture, for a photograph that is missing.
QImage MadePicture(int32_t W, int32_t H, uint32_t Seed) {
  QImage q(W, H, QImage::Format_RGB32);
  for (int32_t y = 0; y < H; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(q.scanLine(y));
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t n = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u) ^ Seed;
      const uint32_t r = (x * 255 / W + (n & 7)) & 0xFF, g = (y * 255 / H + ((n >> 3) & 7)) & 0xFF;
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | ((Seed * 37 + (n >> 6)) & 0xFF);
    }
  }
  return q;
}

// The photograph at Path scaled to cover W x H and cut to it, centred.
QImage Photo(const QString& Path, int32_t W, int32_t H, uint32_t Seed) {
  const QImage source = Path.isEmpty() ? QImage() : QImage(Path);
  if (source.isNull()) {
    std::printf("no photograph at \"%s\": a made picture instead\n", qPrintable(Path));
    return MadePicture(W, H, Seed);
  }
  const QImage covered =
      source.scaled(W, H, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
  return covered.copy((covered.width() - W) / 2, (covered.height() - H) / 2, W, H);
}

std::unique_ptr<TBitmap> Picture(const QImage& Q) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(Q.width(), Q.height());
  for (int32_t y = 0; y < Q.height(); ++y) std::memcpy(b->ScanLine(y), Q.constScanLine(y), size_t(Q.width()) * 4);
  return b;
}

struct TFrames {
  std::unique_ptr<TBitmap> Old, New;
  TBitmap Display;
  QImage Screen;
  TEffectContext Context;
  TFrames(int32_t W, int32_t H)
      : Old(Picture(Photo(BenchPhotoPath(), W, H, 1))),
        New(Picture(Photo(QString::fromLatin1(kPhonePhoto), W, H, 2))),
        Screen(W, H, QImage::Format_RGB32) {
    // As the control prepares a transition before its first frame: the
    // display starts as the old picture, and the window has been painted.
    Display.SetPixelFormat(pf32bit);
    Display.SetSize(W, H);
    for (int32_t y = 0; y < H; ++y) std::memcpy(Display.ScanLine(y), Old->ScanLine(y), size_t(W) * 4);
    Screen.fill(Qt::black);
    Context.PictureSeed = 0x5EED;
  }
  // One frame as the control makes it: rendered, then painted.
  void Frame(TShowStyle Style, TPercent Progress) {
    RenderTransitionFrame(Context, &Display, New.get(), Old.get(), Style, Progress, {});
    const QImage view(Display.Bits(), Display.Width(), Display.Height(), Display.BytesPerScanline(),
                      QImage::Format_RGB32);
    QPainter painter(&Screen);
    painter.drawImage(QPoint(0, 0), view);
  }
};

// The median and the worst of the frames of one transition of Style, in
// milliseconds, each frame drawn once as a show draws it, and the processor
// time of the worst one on this thread: a frame whose wall-clock time is far
// above its processor time waited for the machine, not for the style.
struct TFrameTimes {
  double Median = 0, Worst = 0, WorstCpu = 0;
};
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
TFrameTimes FrameTimes(TFrames& F, TShowStyle Style) {
  std::vector<std::pair<double, double>> ms;  // wall, processor
  for (TPercent p = 1; p <= kFrames; ++p) {
    const double cpu = ThreadCpuMs();
    const double wall = ColdCall([&] { F.Frame(Style, p); });
    ms.emplace_back(wall, ThreadCpuMs() - cpu);
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2].first, ms.back().first, ms.back().second};
}

double LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : 0.0;
}

// Every style's first showing at one size, in a process of its own so that
// no style finds what an earlier showing of it set up: one line per style,
// then the summary.
int ReportSize(int32_t W, int32_t H, double Budget, TShowStyle First, TShowStyle Last) {
  TFrames frames(W, H);
  std::printf("%dx%d, each style's first showing, each frame drawn once; load average %.1f\n", W, H, LoadAverage());
  std::printf("%-5s %-48s %9s %9s %9s\n", "style", "name", "median", "worst", "worst CPU");
  std::vector<double> medians;
  double worst = 0, worstCpu = 0;
  int over = 0, overCpu = 0;
  for (TShowStyle s = First; s <= Last; ++s) {
    const TFrameTimes t = FrameTimes(frames, s);
    medians.push_back(t.Median);
    worst = std::max(worst, t.Worst), worstCpu = std::max(worstCpu, t.WorstCpu);
    over += t.Worst >= Budget;
    overCpu += t.WorstCpu >= Budget;
    std::printf("%5d %-48s %7.2fms %7.2fms %7.2fms%s\n", s, TVEffects()[size_t(s - 1)].Name, t.Median, t.Worst,
                t.WorstCpu, t.Worst >= Budget ? "  over" : "");
    std::fflush(stdout);
  }
  std::sort(medians.begin(), medians.end());
  std::printf("%dx%d: median of the styles' median frames %.2f ms; worst frame %.2f ms (%d styles at %.0f ms or "
              "more), worst frame's processor time %.2f ms (%d styles at %.0f ms or more); load average %.1f\n\n",
              W, H, medians[medians.size() / 2], worst, over, Budget, worstCpu, overCpu, Budget, LoadAverage());
  std::fflush(stdout);
  return 0;
}

// The table at both sizes, each in a child process of this program.
void ReportEveryStyle(const char* Self, TShowStyle First, TShowStyle Last) {
  for (const char* size : {"hd", "uhd"}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QString::fromLocal8Bit(Self),
            {QStringLiteral("--table-size=%1").arg(QLatin1String(size)),
             QStringLiteral("--styles=%1-%2").arg(First).arg(Last)});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) std::printf("the %s table failed\n", size);
  }
}

// Each frame of one transition of Style at both sizes, the fastest of Tries
// (--frames=STYLE, one try: the first showing): which progress is a style's
// worst.
void ReportFrames(TShowStyle Style, int Tries) {
  TFrames hd(1920, 1080), uhd(3840, 2160);
  std::vector<double> a(kFrames, 1e300), b(kFrames, 1e300);
  for (int t = 0; t < Tries; ++t)
    for (TPercent p = 1; p <= kFrames; ++p) {
      a[size_t(p - 1)] = std::min(a[size_t(p - 1)], ColdCall([&] { hd.Frame(Style, p); }));
      b[size_t(p - 1)] = std::min(b[size_t(p - 1)], ColdCall([&] { uhd.Frame(Style, p); }));
    }
  std::printf("style %d %s: progress, 1920x1080 ms, 3840x2160 ms\n", Style, TVEffects()[size_t(Style - 1)].Name);
  for (TPercent p = 1; p <= kFrames; ++p) std::printf("%3d %8.2f %8.2f\n", p, a[size_t(p - 1)], b[size_t(p - 1)]);
}

struct TransitionFixture {
  TFrames Frames{1920, 1080};
  QString Ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));

  // ffmpeg making the frames of one xfade transition between two still
  // pictures of the same size, written nowhere.
  bool RunXfade(const char* Transition) const {
    if (Ffmpeg.isEmpty()) return false;
    const double seconds = kFrames / 25.0;
    const QString length = QString::number(seconds + 0.04, 'f', 2);
    QProcess p;
    p.setProgram(Ffmpeg);
    p.setArguments({"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                    "testsrc2=s=1920x1080:r=25:d=" + length, "-f", "lavfi", "-i",
                    "testsrc2=s=1920x1080:r=25:d=" + length, "-filter_complex",
                    QStringLiteral("[0][1]xfade=transition=%1:duration=%2:offset=0,format=bgra")
                        .arg(QLatin1String(Transition), QString::number(seconds, 'f', 2)),
                    "-frames:v", QString::number(kFrames), "-threads", "1", "-filter_threads", "1", "-f", "null",
                    "-"});
    p.start();
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
};

TransitionFixture* gFixture = nullptr;

void OursStyle(benchmark::State& State, TShowStyle Style) {
  for (auto _ : State)
    for (TPercent p = 1; p <= kFrames; ++p) gFixture->Frames.Frame(Style, p);
}

void PeerXfade(benchmark::State& State, const char* Transition) {
  for (auto _ : State)
    if (!gFixture->RunXfade(Transition)) State.SkipWithError("ffmpeg xfade failed or is missing");
}

void Register() {
  const std::pair<const char*, std::pair<TShowStyle, const char*>> pairs[] = {
      {"fade", {119, "fade"}},       {"dissolve", {169, "dissolve"}},     {"pixelate", {168, "pixelize"}},
      {"wipe", {5, "wipeleft"}},     {"slide", {3, "slideleft"}},
  };
  for (const auto& [name, sides] : pairs) {
    const TShowStyle style = sides.first;
    const char* transition = sides.second;
    benchmark::RegisterBenchmark((std::string(name) + "/ours").c_str(),
                                 [style](benchmark::State& s) { OursStyle(s, style); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark((std::string(name) + "/ffmpeg").c_str(),
                                 [transition](benchmark::State& s) { PeerXfade(s, transition); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* input = "99 frames of 1920 x 1080, ffmpeg from two testsrc2 sources (its generation counts on its side)";
  const char* threads = "ours 1, ffmpeg 1";
  // The table of every style needs no peer: run it first, once
  // (--styles-only: nothing else; --styles=FIRST-LAST: those styles alone;
  // --frames=STYLE: that style's every frame instead).
  bool table = true, only = false;
  int first = 1, last = kTransitionStyleCount;
  char size[8] = {};
  for (int i = 1; i < argc; ++i) {
    table &= std::strncmp(argv[i], "--pairs=", 8) != 0;
    only |= std::strcmp(argv[i], "--styles-only") == 0;
    if (std::sscanf(argv[i], "--styles=%d-%d", &first, &last) == 2) only = true;
    std::sscanf(argv[i], "--table-size=%7s", size);
    int style = 0;
    if (std::sscanf(argv[i], "--frames=%d", &style) == 1 && style >= 1 && style <= kTransitionStyleCount) {
      ReportFrames(TShowStyle(style), 1);
      return 0;
    }
  }
  first = std::clamp(first, 1, int(kTransitionStyleCount));
  last = std::clamp(last, first, int(kTransitionStyleCount));
  if (size[0] != 0) {
    // One size's table, as ReportEveryStyle starts it.
    QGuiApplication app(argc, argv);
    StaticInitialization();
    const bool hd = std::strcmp(size, "hd") == 0;
    const int rc = ReportSize(hd ? 1920 : 3840, hd ? 1080 : 2160, hd ? kHdBudgetMs : kUhdBudgetMs, TShowStyle(first),
                              TShowStyle(last));
    StaticFinalization();
    return rc;
  }
  if (table) ReportEveryStyle(argv[0], TShowStyle(first), TShowStyle(last));
  if (only) return 0;
  return RunBenchmarks(argc, argv, gFixture, Register,
                       {{"fade/ours", "fade/ffmpeg", input, threads},
                        {"dissolve/ours", "dissolve/ffmpeg", input, threads},
                        {"pixelate/ours", "pixelate/ffmpeg", input, threads},
                        {"wipe/ours", "wipe/ffmpeg", input, threads},
                        {"slide/ours", "slide/ffmpeg", input, threads}});
}

// Transition frames: first the time of one frame of every style at
// 1920 x 1080 and 3840 x 2160, each frame rendered and handed to the screen
// (drawn into a window-sized image as the control's paint does), median of
// the frames of a whole transition; then five styles beside ffmpeg's xfade
// filter making the same number of frames of the same size (frames per
// second of both, as a ratio).
#include "bench/ratio_reporter.h"
#include "transitions/effect_framework.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

namespace {

constexpr int kFrames = 99;  // progress 1 .. 99, one transition

std::unique_ptr<TBitmap> Picture(int32_t W, int32_t H, uint32_t Seed) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(W, H);
  // Smooth gradients with a little texture: what a photograph's frame moves.
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint32_t*>(b->ScanLine(y));
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t n = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u) ^ Seed;
      const uint32_t r = (x * 255 / W + (n & 7)) & 0xFF, g = (y * 255 / H + ((n >> 3) & 7)) & 0xFF;
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | ((Seed * 37 + (n >> 6)) & 0xFF);
    }
  }
  return b;
}

struct TFrames {
  std::unique_ptr<TBitmap> Old, New;
  TBitmap Display;
  QImage Screen;
  TEffectContext Context;
  TFrames(int32_t W, int32_t H) : Old(Picture(W, H, 1)), New(Picture(W, H, 2)), Screen(W, H, QImage::Format_RGB32) {
    Display.SetPixelFormat(pf32bit);
    Display.SetSize(W, H);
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

// Milliseconds of each frame of one whole transition of Style, median.
double MedianFrameMs(TFrames& F, TShowStyle Style) {
  std::vector<double> ms;
  ms.reserve(kFrames);
  for (TPercent p = 1; p <= kFrames; ++p) ms.push_back(ColdCall([&] { F.Frame(Style, p); }));
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

void ReportEveryStyle() {
  TFrames hd(1920, 1080), uhd(3840, 2160);
  std::printf("%-5s %-58s %10s %10s\n", "style", "name", "1920x1080", "3840x2160");
  double worstHd = 0, worstUhd = 0;
  int overHd = 0, overUhd = 0;
  for (TShowStyle s = 1; s <= kTransitionStyleCount; ++s) {
    const double a = MedianFrameMs(hd, s), b = MedianFrameMs(uhd, s);
    worstHd = std::max(worstHd, a);
    worstUhd = std::max(worstUhd, b);
    overHd += a > 8.0;
    overUhd += b > 30.0;
    std::printf("%5d %-58s %8.2fms %8.2fms%s\n", s, TVEffects()[size_t(s - 1)].Name, a, b,
                a > 8.0 || b > 30.0 ? "  over" : "");
  }
  std::printf("worst median frame: %.2f ms at 1920x1080 (%d styles over 8 ms), %.2f ms at 3840x2160 (%d over 30 ms)\n\n",
              worstHd, overHd, worstUhd, overUhd);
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
  // The table of every style needs no peer: run it first, once.
  bool table = true;
  for (int i = 1; i < argc; ++i) table &= std::strncmp(argv[i], "--pairs=", 8) != 0;
  if (table) ReportEveryStyle();
  return RunBenchmarks(argc, argv, gFixture, Register,
                       {{"fade/ours", "fade/ffmpeg", input, threads},
                        {"dissolve/ours", "dissolve/ffmpeg", input, threads},
                        {"pixelate/ours", "pixelate/ffmpeg", input, threads},
                        {"wipe/ours", "wipe/ffmpeg", input, threads},
                        {"slide/ours", "slide/ffmpeg", input, threads}});
}

// Resampling a 6000 x 4000 ie24RGB image to 1920 x 1280 with the nearest,
// bilinear, bicubic and Lanczos filters, beside Qt's QImage::scaled (fast
// and smooth) and ImageMagick's -resize (Point, Triangle, Catrom, Lanczos).
// ImageMagick is timed by its own -bench report (two iterations; it gives
// none for one) at four threads, the count our resampler uses by default,
// so its start-up and file reading are left out. Five rounds each, in random interleaved order; the median, min and
// max are printed, and the ratios ours / peer at the end (the process-CPU
// column means nothing for the ImageMagick pairs, whose work runs in
// another process). Each pair's outputs are compared once (PSNR) to show
// they compute the same thing.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/resample.h"

namespace {

constexpr int32_t kSrcW = 6000, kSrcH = 4000;
constexpr int32_t kDstW = 1920, kDstH = 1280;
constexpr int kMagickThreads = 4;

std::unique_ptr<TIEBitmap> Image(int32_t w, int32_t h) { return BenchImage(w, h); }

struct Fixture {
  std::unique_ptr<TIEBitmap> src = Image(kSrcW, kSrcH);
  QImage q888;
  QTemporaryDir dir;
  QString mpc;  // ImageMagick's own memory-mapped copy of the source
  Fixture() {
    PaintPhotoLike(*src);
    q888 = QImage(kSrcW, kSrcH, QImage::Format_BGR888);
    for (int32_t y = 0; y < kSrcH; ++y) std::memcpy(q888.scanLine(y), src->GetScanline(y), size_t(kSrcW) * 3);
    const QString ppm = dir.filePath(QStringLiteral("src.ppm"));
    q888.save(ppm, "PPM");
    mpc = dir.filePath(QStringLiteral("src.mpc"));
    QProcess p;
    p.start(QStringLiteral("convert"), {ppm, mpc});
    p.waitForFinished(-1);
  }
};

Fixture* gFixture = nullptr;

void Ours(benchmark::State& state, TResampleFilter Filter) {
  Fixture& f = *gFixture;
  const TIEProgressEvent none;
  for (auto _ : state) {
    auto dst = Image(kDstW, kDstH);
    IEResampleBitmap(f.src.get(), dst.get(), Filter, none, nullptr);
    benchmark::DoNotOptimize(dst->GetScanline(0));
  }
}

void Qt(benchmark::State& state, Qt::TransformationMode Mode) {
  Fixture& f = *gFixture;
  for (auto _ : state) {
    QImage out = f.q888.scaled(kDstW, kDstH, Qt::IgnoreAspectRatio, Mode);
    benchmark::DoNotOptimize(out.constBits());
  }
}

// Seconds of one resize by ImageMagick at kMagickThreads threads, or a
// negative value when the tool is missing or reports nothing.
double MagickSeconds(const QString& Filter) {
  QProcess p;
  p.start(QStringLiteral("convert"),
          {gFixture->mpc, QStringLiteral("-filter"), Filter, QStringLiteral("-bench"), QStringLiteral("2"),
           QStringLiteral("-resize"), QString::fromLatin1("%1x%2!").arg(kDstW).arg(kDstH), QStringLiteral("null:")});
  if (!p.waitForFinished(-1)) return -1;
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
  const QRegularExpression line(QString::fromLatin1("Performance\\[%1\\]: \\S+ ([0-9.]+)ips").arg(kMagickThreads));
  const QRegularExpressionMatch m = line.match(out);
  if (!m.hasMatch()) return -1;
  return 1.0 / m.captured(1).toDouble();
}

void Magick(benchmark::State& state, const char* Filter) {
  for (auto _ : state) {
    const double s = MagickSeconds(QString::fromLatin1(Filter));
    if (s < 0) {
      state.SkipWithError("ImageMagick's convert is missing or gave no timing");
      break;
    }
    state.SetIterationTime(s);
  }
}

// The PSNR between our result and a peer's (QImage or ImageMagick output).
double Psnr(TIEBitmap& Ours, const QImage& Peer) {
  const QImage p = Peer.convertToFormat(QImage::Format_BGR888);
  double se = 0;
  for (int32_t y = 0; y < kDstH; ++y) {
    const auto* a = static_cast<const uint8_t*>(Ours.GetScanline(y));
    const uint8_t* b = p.constScanLine(y);
    for (int32_t i = 0; i < kDstW * 3; ++i) se += double(a[i] - b[i]) * double(a[i] - b[i]);
  }
  return se == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / (se / (double(kDstW) * kDstH * 3)));
}

QImage MagickImage(const char* Filter) {
  QProcess p;
  const QString out = gFixture->dir.filePath(QStringLiteral("out.ppm"));
  p.start(QStringLiteral("convert"), {gFixture->mpc, QStringLiteral("-filter"), QString::fromLatin1(Filter),
                                      QStringLiteral("-resize"),
                                      QString::fromLatin1("%1x%2!").arg(kDstW).arg(kDstH), out});
  p.waitForFinished(-1);
  return QImage(out);
}

void CheckOutputs() {
  struct {
    const char* Name;
    TResampleFilter Filter;
    const char* Magick;
    int Qt;  // -1 none, else the transformation mode
  } pairs[] = {{"nearest", rfNone, "Point", Qt::FastTransformation},
               {"bilinear", rfBilinear, "Triangle", Qt::SmoothTransformation},
               {"bicubic", rfBicubic, "Catrom", -1},
               {"lanczos", rfLanczos3, "Lanczos", -1}};
  std::printf("Same work? PSNR of ours against each peer (dB):\n");
  for (const auto& c : pairs) {
    auto dst = Image(kDstW, kDstH);
    IEResampleBitmap(gFixture->src.get(), dst.get(), c.Filter, TIEProgressEvent(), nullptr);
    std::printf("  %-9s ImageMagick %6.2f", c.Name, Psnr(*dst, MagickImage(c.Magick)));
    if (c.Qt >= 0)
      std::printf("   Qt %6.2f",
                  Psnr(*dst, gFixture->q888.scaled(kDstW, kDstH, Qt::IgnoreAspectRatio, Qt::TransformationMode(c.Qt))));
    std::printf("\n");
  }
  std::fflush(stdout);
}

void Register() {
  CheckOutputs();
  auto add = [](const char* name, auto fn, bool manual) {
    auto* b = benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond);
    if (manual)
      b->UseManualTime();
    else
      b->UseRealTime()->MeasureProcessCPUTime();
  };
  add("nearest/ours", [](benchmark::State& s) { Ours(s, rfNone); }, false);
  add("nearest/qt_fast", [](benchmark::State& s) { Qt(s, Qt::FastTransformation); }, false);
  add("nearest/magick_point", [](benchmark::State& s) { Magick(s, "Point"); }, true);
  add("bilinear/ours", [](benchmark::State& s) { Ours(s, rfBilinear); }, false);
  add("bilinear/qt_smooth", [](benchmark::State& s) { Qt(s, Qt::SmoothTransformation); }, false);
  add("bilinear/magick_triangle", [](benchmark::State& s) { Magick(s, "Triangle"); }, true);
  add("bicubic/ours", [](benchmark::State& s) { Ours(s, rfBicubic); }, false);
  add("bicubic/magick_catrom", [](benchmark::State& s) { Magick(s, "Catrom"); }, true);
  add("lanczos/ours", [](benchmark::State& s) { Ours(s, rfLanczos3); }, false);
  add("lanczos/magick_lanczos", [](benchmark::State& s) { Magick(s, "Lanczos"); }, true);
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {
                           {"nearest/ours", "nearest/qt_fast"},
                           {"nearest/ours", "nearest/magick_point"},
                           {"bilinear/ours", "bilinear/qt_smooth"},
                           {"bilinear/ours", "bilinear/magick_triangle"},
                           {"bicubic/ours", "bicubic/magick_catrom"},
                           {"lanczos/ours", "lanczos/magick_lanczos"},
                       });
}

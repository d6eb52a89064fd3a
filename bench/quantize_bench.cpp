// Reducing a 12 MP picture (4240 x 2832) to 256 colours: ours is
// SetPixelFormat(ie8p) of a 24-bit image (the colour quantiser with the
// global settings' defaults, no dithering), beside ImageMagick's
// `convert in.ppm +dither -colors 256 null:` (its tree quantiser without
// dithering; not linked, so its side includes starting the program and
// reading the 36 MB picture, which convert_read_only measures alone; its
// CPU time is a child's and not counted, so only wall ratios hold). Verify prints once, for both, the mean distance per pixel
// between the picture and its reduction (the length of the RGB difference
// vector) and the largest one, from ImageMagick's result written as PPM.
// The picture is the real photograph of bench_images.h (IE_BENCH_PHOTO, or
// the one bench/run fetches), resized by ImageMagick, else ImageMagick's
// plasma:fractal (seed 7). Our quantiser runs on one thread, so ImageMagick
// is held to one as well (-limit thread 1).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/bench_images.h"
#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"

namespace {

constexpr int32_t kW = 4240, kH = 2832;

QString Convert() { return QStandardPaths::findExecutable(QStringLiteral("convert")); }

bool Run(const QStringList& Args) {
  QProcess p;
  p.start(Convert(), QStringList{QStringLiteral("-limit"), QStringLiteral("thread"), QStringLiteral("1")} + Args);
  if (!p.waitForStarted(30000) || !p.waitForFinished(600000)) return false;
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool Load(const QString& Path, TIEBitmap& Out) {
  TVazuzAdIO io;
  io.IEBitmap()->SetMinFileSize(int64_t(1) << 40);
  if (!io.LoadFromFile(Path)) return false;
  Out.SetMinFileSize(int64_t(1) << 40);
  Out.Assign(io.IEBitmap());
  if (Out.PixelFormat() != ie24RGB) Out.SetPixelFormat(ie24RGB);
  return Out.Width() == kW && Out.Height() == kH;
}

struct TError {
  double Mean = 0, Largest = 0;
};

// Reduced: a paletted result (ie8p) or a 24-bit one.
TError Error(TIEBitmap& Picture, TIEBitmap& Reduced) {
  TError e;
  double sum = 0;
  for (int32_t y = 0; y < kH; ++y) {
    const auto* a = static_cast<const uint8_t*>(Picture.GetScanline(y));
    const auto* b = static_cast<const uint8_t*>(Reduced.GetScanline(y));
    for (int32_t x = 0; x < kW; ++x, a += 3) {
      TRGB c;
      if (Reduced.PixelFormat() == ie8p)
        c = Reduced.GetPalette(b[x]);
      else
        c = TRGB{b[3 * x], b[3 * x + 1], b[3 * x + 2]};
      const double db = double(a[0]) - c.b, dg = double(a[1]) - c.g, dr = double(a[2]) - c.r;
      const double d = std::sqrt(db * db + dg * dg + dr * dr);
      sum += d;
      e.Largest = std::max(e.Largest, d);
    }
  }
  e.Mean = sum / (double(kW) * kH);
  return e;
}

struct Fixture {
  QTemporaryDir temp;
  QString ppm = temp.filePath(QStringLiteral("picture.ppm"));
  TIEBitmap picture;

  Fixture() {
    if (Convert().isEmpty()) {
      std::fprintf(stderr, "ImageMagick's convert is not installed\n");
      std::exit(1);
    }
    const QString photo = BenchPhotoPath();
    const QString size = QStringLiteral("%1x%2").arg(kW).arg(kH);
    const bool made = photo.isEmpty() ? Run({QStringLiteral("-seed"), QStringLiteral("7"), QStringLiteral("-size"),
                                             size, QStringLiteral("plasma:fractal"), ppm})
                                      : Run({photo, QStringLiteral("-resize"), size + QLatin1Char('!'), ppm});
    if (!made || !Load(ppm, picture)) {
      std::fprintf(stderr, "cannot make the picture\n");
      std::exit(1);
    }
    std::printf("picture: %s\n", photo.isEmpty() ? "plasma:fractal" : qPrintable(photo));
  }

  void Verify() {
    TIEBitmap ours;
    ours.Assign(&picture);
    ours.SetPixelFormat(ie8p);
    const QString out = temp.filePath(QStringLiteral("reduced.ppm"));
    TIEBitmap peer;
    if (!Run({ppm, QStringLiteral("+dither"), QStringLiteral("-colors"), QStringLiteral("256"), out}) ||
        !Load(out, peer)) {
      std::fprintf(stderr, "convert could not reduce the picture\n");
      std::exit(1);
    }
    const TError a = Error(picture, ours), b = Error(picture, peer);
    std::printf("mean error per pixel: ours %.3f, ImageMagick %.3f (ours / ImageMagick %.3f); largest %.1f / %.1f\n",
                a.Mean, b.Mean, a.Mean / b.Mean, a.Largest, b.Largest);
  }
};

Fixture* gFixture = nullptr;

void Ours(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TIEBitmap b;
    b.SetMinFileSize(int64_t(1) << 40);
    b.Assign(&gFixture->picture);
    state.ResumeTiming();
    b.SetPixelFormat(ie8p);
    benchmark::DoNotOptimize(b.Scanline(0));
  }
}

void Peer(benchmark::State& state) {
  for (auto _ : state)
    if (!Run({gFixture->ppm, QStringLiteral("+dither"), QStringLiteral("-colors"), QStringLiteral("256"),
              QStringLiteral("null:")}))
      state.SkipWithError("convert failed");
}

// The peer's fixed cost: starting and reading the picture.
void PeerReadOnly(benchmark::State& state) {
  for (auto _ : state)
    if (!Run({gFixture->ppm, QStringLiteral("null:")})) state.SkipWithError("convert failed");
}

void Register() {
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("colors256/ours", Ours);
  add("colors256/convert", Peer);
  add("colors256/convert_read_only", PeerReadOnly);
}

}  // namespace

int main(int argc, char** argv) {
  const char* input = BenchPhotoPath().isEmpty() ? "plasma:fractal 4240 x 2832" : "photo at 4240 x 2832";
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {{"colors256/ours", "colors256/convert", input, 1},
                        {"colors256/convert_read_only", "colors256/convert", input, 1}});
}

// The compare window's measures on two 24 MP pictures, beside ImageMagick's
// `compare -metric PSNR` on the same pair. Both read the two files (PPM, so
// that neither spends its time in a codec the other lacks) and measure them;
// ours gives every measure of the window at once (the ratio, squared, root
// and absolute errors per channel), ImageMagick the one ratio.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct Fixture {
  QTemporaryDir dir;
  QString left, right, magick;
  Fixture() {
    magick = QStandardPaths::findExecutable(QStringLiteral("compare"));
    if (magick.isEmpty()) {
      std::fprintf(stderr, "ImageMagick's compare is not installed\n");
      std::exit(1);
    }
    left = dir.filePath(QStringLiteral("left.ppm"));
    right = dir.filePath(QStringLiteral("right.ppm"));
    // A gradient with noise on the left, the same with a little more noise
    // on the right: a pair that differs everywhere by a few levels.
    QByteArray a, b;
    const QByteArray header = QByteArray("P6\n") + QByteArray::number(kWidth) + ' ' + QByteArray::number(kHeight) + "\n255\n";
    a.reserve(header.size() + qsizetype(kWidth) * kHeight * 3);
    b.reserve(a.capacity());
    a += header;
    b += header;
    uint32_t seed = 2026;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) {
          seed = seed * 1664525u + 1013904223u;
          const int base = ((x * 255) / kWidth + (y * 255) / kHeight + c * 40 + int((seed >> 24) & 15)) & 255;
          a += char(base);
          b += char(std::clamp(base + int((seed >> 16) & 7) - 3, 0, 255));
        }
    for (const auto& [name, bytes] : {std::pair{left, a}, std::pair{right, b}}) {
      QFile f(name);
      if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
        std::exit(1);
      }
    }
  }
};

Fixture* gFixture = nullptr;

bool OursMeasure(double& Psnr) {
  TVazuzAdIO one, two;
  if (!one.LoadFromFile(gFixture->left) || !two.LoadFromFile(gFixture->right)) return false;
  double psnr_min = 0, psnr_max = 0, mse_min = 0, mse_max = 0, rmse_min = 0, rmse_max = 0, pae_min = 0, pae_max = 0,
         mae_min = 0, mae_max = 0;
  auto proc = TVazuzAdProc::CreateFromBitmap(one.IEBitmap());
  proc->ComputeImageEquality(two.IEBitmap(), psnr_min, psnr_max, mse_min, mse_max, rmse_min, rmse_max, pae_min, pae_max,
                             mae_min, mae_max);
  Psnr = psnr_min;
  return psnr_max > 0;
}

bool PeerMeasure() {
  QProcess p;
  p.start(gFixture->magick, {QStringLiteral("-metric"), QStringLiteral("PSNR"), gFixture->left, gFixture->right,
                             QStringLiteral("null:")});
  // compare exits 1 when the pictures differ, which they do.
  return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() <= 1;
}

void BM_OursCompareMeasures(benchmark::State& state) {
  double psnr = 0;
  for (auto _ : state)
    if (!OursMeasure(psnr)) state.SkipWithError("our measures failed");
  benchmark::DoNotOptimize(psnr);
}

void BM_MagickComparePsnr(benchmark::State& state) {
  for (auto _ : state)
    if (!PeerMeasure()) state.SkipWithError("compare -metric PSNR failed");
}

void Register() {
  benchmark::RegisterBenchmark("BM_OursCompareMeasures", BM_OursCompareMeasures)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_MagickComparePsnr", BM_MagickComparePsnr)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks<Fixture, QGuiApplication>(argc, argv, gFixture, Register,
                                                 {{"BM_OursCompareMeasures", "BM_MagickComparePsnr", "two 24 MP pictures", 1}});
}

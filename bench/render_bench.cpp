// RenderToTIEBitmap of a 6000 x 4000 image into a 1920 x 1280 container,
// ours beside Qt doing the same kind of reduction on the same pixels:
// - nearest: our rfNone beside QPainter::drawImage with smooth
//   transformation off (both pick one source pixel per target pixel);
// - area average: our rfWICFant beside QImage::scaled(...,
//   Qt::SmoothTransformation), which reduces by averaging the source pixels
//   each target pixel covers. (QPainter's smooth drawImage interpolates
//   between neighbours instead: less work, and not the same result.)
// Qt runs on Format_BGR888 (the same bytes as our ie24RGB) and on
// Format_RGB32 (Qt's fastest format), ours from ie24RGB and ie32RGB into
// ie24RGB (the only target the render takes). The area
// average sides both make a new result image on every call (scaled returns
// one); the nearest sides draw into one target made up front. The
// thumbnail pair reduces the same 32-bit source to 160 x 107, where the
// source, not the target, is the work. Verify prints, once, how far our
// results lie from Qt's. The render spreads its rows over the whole worker
// pool; Qt's smooth scaling spreads them over its global thread pool, which
// is set to the same size (Qt's drawImage uses one thread whatever it has).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QThreadPool>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "bench/bench_images.h"
#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/strip_pool.h"
#include "imaging/startup/ie_startup.h"

namespace {

constexpr int32_t kSrcW = 6000, kSrcH = 4000;
constexpr int32_t kDstW = 1920, kDstH = 1280;
constexpr int32_t kThumbW = 160, kThumbH = 107;

struct Fixture {
  std::unique_ptr<TIEBitmap> src = BenchImage(kSrcW, kSrcH, ie24RGB);
  std::unique_ptr<TIEBitmap> src32 = BenchImage(kSrcW, kSrcH, ie32RGB);
  std::unique_ptr<TIEBitmap> dst = BenchImage(kDstW, kDstH, ie24RGB);
  QImage q888, q32, d888, d32;
  Fixture() {
    std::mt19937 gen(7);
    for (int32_t y = 0; y < kSrcH; ++y) {
      auto* row = static_cast<uint8_t*>(src->GetScanline(y));
      for (int32_t i = 0; i < kSrcW * 3; ++i) row[i] = uint8_t((i / 7 + y / 5 + int32_t(gen() % 24)) & 0xFF);
      auto* row32 = static_cast<uint8_t*>(src32->GetScanline(y));
      for (int32_t x = 0; x < kSrcW; ++x) {
        std::memcpy(row32 + 4 * x, row + 3 * x, 3);
        row32[4 * x + 3] = 255;
      }
    }
    q888 = QImage(kSrcW, kSrcH, QImage::Format_BGR888);
    for (int32_t y = 0; y < kSrcH; ++y) std::memcpy(q888.scanLine(y), src->GetScanline(y), size_t(kSrcW) * 3);
    q32 = q888.convertToFormat(QImage::Format_RGB32);
    d888 = QImage(kDstW, kDstH, QImage::Format_BGR888);
    d32 = QImage(kDstW, kDstH, QImage::Format_RGB32);
    d888.fill(0);
    d32.fill(0);
  }
  void Verify();
};

Fixture* gFixture = nullptr;

void Render(TIEBitmap& Src, TIEBitmap& Dst, TResampleFilter Filter) {
  Src.RenderToTIEBitmap(&Dst, nullptr, nullptr, nullptr, 0, 0, Dst.Width(), Dst.Height(), 0, 0, kSrcW, kSrcH, false,
                        false, 255, Filter, true, ielNormal, 1.0);
}

void OursNearest(benchmark::State& state) {
  for (auto _ : state) {
    Render(*gFixture->src, *gFixture->dst, rfNone);
    benchmark::ClobberMemory();
  }
}

// A new target each call, as QImage::scaled makes one (the render's targets
// are ie24RGB whatever the source).
std::unique_ptr<TIEBitmap> OursAverage(TIEBitmap& Src, int32_t w = kDstW, int32_t h = kDstH) {
  std::unique_ptr<TIEBitmap> dst = BenchImage(w, h, ie24RGB);
  Render(Src, *dst, rfWICFant);
  return dst;
}

void OursFant(benchmark::State& state, TIEBitmap* Src, int32_t w = kDstW, int32_t h = kDstH) {
  for (auto _ : state) {
    std::unique_ptr<TIEBitmap> dst = OursAverage(*Src, w, h);
    benchmark::DoNotOptimize(dst->Scanline(0));
  }
}

void DrawNearest(const QImage& Src, QImage& Dst) {
  QPainter p(&Dst);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRect(0, 0, kDstW, kDstH), Src);
}

void QtNearest(benchmark::State& state, const QImage& Src, QImage& Dst) {
  for (auto _ : state) {
    DrawNearest(Src, Dst);
    benchmark::ClobberMemory();
  }
}

QImage QtAverage(const QImage& Src, int32_t w = kDstW, int32_t h = kDstH) {
  return Src.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void QtScaled(benchmark::State& state, const QImage& Src, int32_t w = kDstW, int32_t h = kDstH) {
  for (auto _ : state) {
    QImage scaled = QtAverage(Src, w, h);
    benchmark::DoNotOptimize(scaled.constBits());
  }
}

// The largest and the mean difference of a colour byte between our target
// (Bpp bytes a pixel, blue first) and Qt's image converted to RGB32.
void Compare(const char* Name, TIEBitmap& Ours, const QImage& Qt) {
  const QImage q = Qt.convertToFormat(QImage::Format_RGB32);
  const int32_t bpp = Ours.BitCount() / 8;
  int maxDiff = 0;
  double sum = 0;
  const int32_t w = Ours.Width(), h = Ours.Height();
  for (int32_t y = 0; y < h; ++y) {
    const auto* a = static_cast<const uint8_t*>(Ours.GetScanline(y));
    const uint8_t* b = q.constScanLine(y);
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int(a[bpp * x + c]) - int(b[4 * x + c]));
        maxDiff = std::max(maxDiff, d);
        sum += d;
      }
  }
  std::printf("%-34s largest difference %3d, mean %.3f levels\n", Name, maxDiff, sum / (3.0 * w * h));
}

void Fixture::Verify() {
  Render(*src, *dst, rfNone);
  DrawNearest(q888, d888);
  Compare("nearest: ours / drawImage", *dst, d888);
  Compare("area average 24-bit: ours / scaled", *OursAverage(*src), QtAverage(q888));
  Compare("area average 32-bit: ours / scaled", *OursAverage(*src32), QtAverage(q32));
  Compare("thumbnail 32-bit: ours / scaled", *OursAverage(*src32, kThumbW, kThumbH), QtAverage(q32, kThumbW, kThumbH));
}

void Register() {
  Fixture& f = *gFixture;
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("nearest/ours", [](benchmark::State& s) { OursNearest(s); });
  add("nearest/qt_bgr888", [&f](benchmark::State& s) { QtNearest(s, f.q888, f.d888); });
  add("nearest/qt_rgb32", [&f](benchmark::State& s) { QtNearest(s, f.q32, f.d32); });
  add("average/ours_fant_24", [&f](benchmark::State& s) { OursFant(s, f.src.get()); });
  add("average/ours_fant_32", [&f](benchmark::State& s) { OursFant(s, f.src32.get()); });
  add("average/qt_scaled_bgr888", [&f](benchmark::State& s) { QtScaled(s, f.q888); });
  add("average/qt_scaled_rgb32", [&f](benchmark::State& s) { QtScaled(s, f.q32); });
  add("thumbnail/ours_fant_32", [&f](benchmark::State& s) { OursFant(s, f.src32.get(), kThumbW, kThumbH); });
  add("thumbnail/qt_scaled_rgb32", [&f](benchmark::State& s) { QtScaled(s, f.q32, kThumbW, kThumbH); });
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = IEWorkerPoolSize();
  QThreadPool::globalInstance()->setMaxThreadCount(threads);
  const char* made = "made 6000 x 4000";
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {
                           {"nearest/ours", "nearest/qt_bgr888", made, threads},
                           {"nearest/ours", "nearest/qt_rgb32", made, threads},
                           {"average/ours_fant_24", "average/qt_scaled_bgr888", made, threads},
                           {"average/ours_fant_32", "average/qt_scaled_rgb32", made, threads},
                           {"thumbnail/ours_fant_32", "thumbnail/qt_scaled_rgb32", made, threads},
                       });
}

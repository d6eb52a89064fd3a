// RenderToTIEBitmap of a 6000 x 4000 ie24RGB image into a 1920 x 1280
// container, nearest and filtered, beside QPainter::drawImage of the same
// pixels at the same scale with smooth transformation off and on. Qt runs on
// Format_BGR888 (the same bytes as ours) and on Format_RGB32 (Qt's fastest
// drawing format); the ratios ours / Qt are printed at the end.
//
// The filtered runs use rfWICFant (an area average, what Qt's smooth
// reduction does) and rfTriangle (a widened linear filter).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "bench/ratio_reporter.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/startup/ie_startup.h"

namespace {

constexpr int32_t kSrcW = 6000, kSrcH = 4000;
constexpr int32_t kDstW = 1920, kDstH = 1280;

std::unique_ptr<TIEBitmap> Image(int32_t w, int32_t h) {
  auto b = std::make_unique<TIEBitmap>();
  b->SetMinFileSize(int64_t(1) << 40);  // memory: the pixels are measured, not the disk
  if (!b->Allocate(w, h, ie24RGB, -1, 255)) {
    std::fprintf(stderr, "cannot allocate %d x %d\n", w, h);
    std::exit(1);
  }
  return b;
}

struct Fixture {
  std::unique_ptr<TIEBitmap> src = Image(kSrcW, kSrcH);
  std::unique_ptr<TIEBitmap> dst = Image(kDstW, kDstH);
  QImage q888, q32, d888, d32;
  Fixture() {
    std::mt19937 gen(7);
    for (int32_t y = 0; y < kSrcH; ++y) {
      auto* row = static_cast<uint8_t*>(src->GetScanline(y));
      for (int32_t i = 0; i < kSrcW * 3; ++i) row[i] = uint8_t((i / 7 + y / 5 + int32_t(gen() % 24)) & 0xFF);
    }
    q888 = QImage(kSrcW, kSrcH, QImage::Format_BGR888);
    for (int32_t y = 0; y < kSrcH; ++y) std::memcpy(q888.scanLine(y), src->GetScanline(y), size_t(kSrcW) * 3);
    q32 = q888.convertToFormat(QImage::Format_RGB32);
    d888 = QImage(kDstW, kDstH, QImage::Format_BGR888);
    d32 = QImage(kDstW, kDstH, QImage::Format_RGB32);
    d888.fill(0);
    d32.fill(0);
  }
};

Fixture* gFixture = nullptr;

void Ours(benchmark::State& state, TResampleFilter Filter) {
  Fixture& f = *gFixture;
  for (auto _ : state) {
    f.src->RenderToTIEBitmap(f.dst.get(), nullptr, nullptr, nullptr, 0, 0, kDstW, kDstH, 0, 0, kSrcW, kSrcH, false,
                             false, 255, Filter, true, ielNormal, 1.0);
    benchmark::ClobberMemory();
  }
}

void Qt(benchmark::State& state, const QImage& Src, QImage& Dst, bool Smooth) {
  for (auto _ : state) {
    QPainter p(&Dst);
    p.setRenderHint(QPainter::SmoothPixmapTransform, Smooth);
    p.drawImage(QRect(0, 0, kDstW, kDstH), Src);
    p.end();
    benchmark::ClobberMemory();
  }
}

void Register() {
  Fixture& f = *gFixture;
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("nearest/ours", [](benchmark::State& s) { Ours(s, rfNone); });
  add("nearest/qt_bgr888", [&f](benchmark::State& s) { Qt(s, f.q888, f.d888, false); });
  add("nearest/qt_rgb32", [&f](benchmark::State& s) { Qt(s, f.q32, f.d32, false); });
  add("filtered/ours_fant", [](benchmark::State& s) { Ours(s, rfWICFant); });
  add("filtered/ours_triangle", [](benchmark::State& s) { Ours(s, rfTriangle); });
  add("smooth/qt_bgr888", [&f](benchmark::State& s) { Qt(s, f.q888, f.d888, true); });
  add("smooth/qt_rgb32", [&f](benchmark::State& s) { Qt(s, f.q32, f.d32, true); });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {
                           {"nearest/ours", "nearest/qt_bgr888"},
                           {"nearest/ours", "nearest/qt_rgb32"},
                           {"filtered/ours_fant", "smooth/qt_bgr888"},
                           {"filtered/ours_fant", "smooth/qt_rgb32"},
                           {"filtered/ours_triangle", "smooth/qt_bgr888"},
                           {"filtered/ours_triangle", "smooth/qt_rgb32"},
                       });
}

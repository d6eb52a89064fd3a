// CopyAndConvertFormat on a 6000 x 4000 image beside the same conversion by
// a well-known peer on the same pixels: Qt's QImage::convertToFormat for the
// pairs Qt has, LittleCMS's cmsDoTransform for CMYK to RGB. Each pair prints
// the ratio ours / peer at the end, by wall-clock time and by the CPU time
// of the whole process (Qt spreads large conversions over worker threads;
// ours run on the calling thread).
//
// Our destinations are allocated once, as callers of CopyAndConvertFormat
// hand them in; Qt's convertToFormat makes its result image on every call.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "imaging/container/cmyk_conversion.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/startup/ie_startup.h"

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;

// Photograph-like content: smooth gradients with noise, so that neither a
// colour cache nor a constant row flatters anyone.
void FillPicture(TIEBitmap& b) {
  std::mt19937 gen(42);
  const int32_t bytes = int32_t(kWidth * (b.BitCount() / 8));
  for (int32_t y = 0; y < kHeight; ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    for (int32_t i = 0; i < bytes; ++i) row[i] = uint8_t((i / 7 + y / 5 + int32_t(gen() % 24)) & 0xFF);
  }
}

std::unique_ptr<TIEBitmap> Image(TIEPixelFormat f) {
  auto b = std::make_unique<TIEBitmap>();
  // Memory, whatever the machine's size rule says: the pixels are measured, not
  // the disk.
  b->SetMinFileSize(int64_t(1) << 40);
  if (!b->Allocate(kWidth, kHeight, f, -1, 255)) {
    std::fprintf(stderr, "cannot allocate %d x %d\n", kWidth, kHeight);
    std::exit(1);
  }
  return b;
}

QImage ToQt(TIEBitmap& b, QImage::Format f) {
  QImage q(kWidth, kHeight, f);
  const int32_t bytes = int32_t(kWidth * (b.BitCount() / 8));
  for (int32_t y = 0; y < kHeight; ++y) {
    const auto* s = static_cast<const uint8_t*>(b.GetScanline(y));
    uchar* d = q.scanLine(y);
    if (f == QImage::Format_RGB888) {
      // Ours b, g, r; Qt's r, g, b.
      for (int32_t x = 0; x < kWidth; ++x) {
        d[3 * x] = s[3 * x + 2];
        d[3 * x + 1] = s[3 * x + 1];
        d[3 * x + 2] = s[3 * x];
      }
    } else {
      std::memcpy(d, s, size_t(bytes));
    }
  }
  return q;
}

struct Fixture {
  std::unique_ptr<TIEBitmap> rgb24 = Image(ie24RGB);
  std::unique_ptr<TIEBitmap> rgb32 = Image(ie32RGB);
  std::unique_ptr<TIEBitmap> cmyk = Image(ieCMYK);
  std::unique_ptr<TIEBitmap> gray = Image(ie8g);
  std::unique_ptr<TIEBitmap> bw = Image(ie1g);
  std::unique_ptr<TIEBitmap> out24 = Image(ie24RGB);
  std::unique_ptr<TIEBitmap> out32 = Image(ie32RGB);
  QImage q888, q32;
  cmsHTRANSFORM lcms = nullptr;

  Fixture() {
    FillPicture(*rgb24);
    FillPicture(*rgb32);
    FillPicture(*cmyk);
    q888 = ToQt(*rgb24, QImage::Format_RGB888);
    q32 = ToQt(*rgb32, QImage::Format_RGB32);
    // The peer's own transform between the same two profiles our profile
    // route uses, on the container's bytes (255 = no ink: the reversed form).
    cmsHPROFILE in =
        cmsOpenProfileFromFile(QFile::encodeName(IEICCBuiltInProfilePath(TIEICCBuiltIn::CMYK)).constData(), "r");
    cmsHPROFILE out =
        cmsOpenProfileFromFile(QFile::encodeName(IEICCBuiltInProfilePath(TIEICCBuiltIn::sRGB)).constData(), "r");
    if (in && out) lcms = cmsCreateTransform(in, TYPE_CMYK_8_REV, out, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
    if (in) cmsCloseProfile(in);
    if (out) cmsCloseProfile(out);
  }
  ~Fixture() {
    if (lcms) cmsDeleteTransform(lcms);
  }
};

Fixture* gFixture = nullptr;

// ---- The pairs
// --------------------------------------------------------------------

void Ours(benchmark::State& state, TIEBitmap* source, TIEBitmap* dest) {
  for (auto _ : state) {
    dest->CopyAndConvertFormat(source);
    benchmark::ClobberMemory();
  }
}

void QtConvert(benchmark::State& state, const QImage* source, QImage::Format format, Qt::ImageConversionFlags flags) {
  for (auto _ : state) {
    QImage converted = source->convertToFormat(format, flags);
    benchmark::DoNotOptimize(converted.constBits());
  }
}

void OursCMYK(benchmark::State& state, bool profile) {
  IEGetGlobalSettings()->SetUseCMYKProfile(profile);
  if (profile && !IEPrepareCMYKTransforms()) {
    state.SkipWithError("no CMYK profile pair");
    return;
  }
  Ours(state, gFixture->cmyk.get(), gFixture->out24.get());
  IEGetGlobalSettings()->SetUseCMYKProfile(false);
}

void LittleCMS(benchmark::State& state) {
  if (!gFixture->lcms) {
    state.SkipWithError("no CMYK profile");
    return;
  }
  TIEBitmap* src = gFixture->cmyk.get();
  TIEBitmap* dst = gFixture->out24.get();
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; ++y)
      cmsDoTransform(gFixture->lcms, src->GetScanline(y), dst->GetScanline(y), kWidth);
    benchmark::ClobberMemory();
  }
}

// ---- Ratios
// -----------------------------------------------------------------------

void Register() {
  Fixture& f = *gFixture;
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("24to8g/ours", [&f](benchmark::State& s) { Ours(s, f.rgb24.get(), f.gray.get()); });
  add("24to8g/qt", [&f](benchmark::State& s) { QtConvert(s, &f.q888, QImage::Format_Grayscale8, Qt::AutoColor); });
  add("24to32/ours", [&f](benchmark::State& s) { Ours(s, f.rgb24.get(), f.out32.get()); });
  add("24to32/qt", [&f](benchmark::State& s) { QtConvert(s, &f.q888, QImage::Format_RGB32, Qt::AutoColor); });
  add("32to24/ours", [&f](benchmark::State& s) { Ours(s, f.rgb32.get(), f.out24.get()); });
  add("32to24/qt", [&f](benchmark::State& s) { QtConvert(s, &f.q32, QImage::Format_RGB888, Qt::AutoColor); });
  add("24to1g/ours_threshold", [&f](benchmark::State& s) {
    f.bw->SetDefaultDitherMethod(ieThreshold);
    Ours(s, f.rgb24.get(), f.bw.get());
  });
  add("24to1g/ours_ordered", [&f](benchmark::State& s) {
    f.bw->SetDefaultDitherMethod(ieOrdered);
    Ours(s, f.rgb24.get(), f.bw.get());
  });
  add("24to1g/qt_threshold",
      [&f](benchmark::State& s) { QtConvert(s, &f.q888, QImage::Format_Mono, Qt::ThresholdDither); });
  add("CMYKto24/ours_formula", [](benchmark::State& s) { OursCMYK(s, false); });
  add("CMYKto24/ours_profile", [](benchmark::State& s) { OursCMYK(s, true); });
  add("CMYKto24/lcms", [](benchmark::State& s) { LittleCMS(s); });
}

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {
                           {"24to8g/ours", "24to8g/qt"},
                           {"24to32/ours", "24to32/qt"},
                           {"32to24/ours", "32to24/qt"},
                           {"24to1g/ours_threshold", "24to1g/qt_threshold"},
                           {"24to1g/ours_ordered", "24to1g/qt_threshold"},
                           {"CMYKto24/ours_formula", "CMYKto24/lcms"},
                           {"CMYKto24/ours_profile", "CMYKto24/lcms"},
                       });
}

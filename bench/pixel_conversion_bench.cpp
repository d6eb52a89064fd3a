// CopyAndConvertFormat on a 6000 x 4000 image beside the same conversion by
// a well-known peer on the same pixels: Qt's QImage::convertToFormat for the
// pairs Qt has, LittleCMS's cmsDoTransform for CMYK to RGB. Each pair prints
// the ratio ours / peer at the end, by wall-clock time and by the CPU time
// of the whole process. Ours run on the calling thread; Qt would spread
// large conversions over its global thread pool, which is held to one
// thread here so that both sides get the same count.
//
// Every side makes its result image on every call, as Qt's convertToFormat
// does: ours allocates a new container for CopyAndConvertFormat, the
// LittleCMS side a new one for its rows.
//
// The 24 to 8 grey pair is not the same formula: ours is the library's
// weighted sum (21 R + 71 G + 8 B) / 100, truncated; Qt 6 takes the
// luminance of its own colour conversion. It measures the same amount of
// work per pixel; Verify prints how far the results lie apart. The 1-bit
// threshold pair compares our grey threshold with Qt's own; the others must
// give the same pixels.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QThreadPool>
#include <cstdio>
#include <cstring>
#include <map>
#include <cstdlib>
#include <algorithm>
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
  void Verify();
};

Fixture* gFixture = nullptr;

// ---- The pairs
// --------------------------------------------------------------------

// A new container of Source's size in Format, as the result of a conversion.
std::unique_ptr<TIEBitmap> Result(TIEPixelFormat Format, TIEDitherMethod Dither = ieThreshold) {
  auto b = std::make_unique<TIEBitmap>();
  b->SetMinFileSize(int64_t(1) << 40);
  b->SetDefaultDitherMethod(Dither);
  if (!b->Allocate(kWidth, kHeight, Format, -1, 255)) return nullptr;
  return b;
}

std::unique_ptr<TIEBitmap> OursConvert(TIEBitmap* Source, TIEPixelFormat Format, TIEDitherMethod Dither) {
  std::unique_ptr<TIEBitmap> dest = Result(Format, Dither);
  if (dest) dest->CopyAndConvertFormat(Source);
  return dest;
}

void Ours(benchmark::State& state, TIEBitmap* source, TIEPixelFormat format,
          TIEDitherMethod dither = ieThreshold) {
  for (auto _ : state) {
    std::unique_ptr<TIEBitmap> dest = OursConvert(source, format, dither);
    if (!dest) state.SkipWithError("allocation failed");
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
  Ours(state, gFixture->cmyk.get(), ie24RGB);
  IEGetGlobalSettings()->SetUseCMYKProfile(false);
}

std::unique_ptr<TIEBitmap> LittleCMSConvert() {
  TIEBitmap* src = gFixture->cmyk.get();
  std::unique_ptr<TIEBitmap> dst = Result(ie24RGB);
  if (dst)
    for (int32_t y = 0; y < kHeight; ++y)
      cmsDoTransform(gFixture->lcms, src->GetScanline(y), dst->GetScanline(y), kWidth);
  return dst;
}

void LittleCMS(benchmark::State& state) {
  if (!gFixture->lcms) {
    state.SkipWithError("no CMYK profile");
    return;
  }
  for (auto _ : state) {
    std::unique_ptr<TIEBitmap> dst = LittleCMSConvert();
    if (!dst) state.SkipWithError("allocation failed");
    benchmark::ClobberMemory();
  }
}

// How far ours lies from the peer's result: the largest difference of a
// byte and the share of differing bytes. Peer rows are in Qt's byte order
// (Swap: red first against our blue first); 1-bit rows compare their bits.
void Compare(const char* Name, TIEBitmap& Ours, const QImage* Qt, TIEBitmap* Peer, int32_t Bytes, bool Swap,
             bool Exact) {
  int maxDiff = 0;
  int64_t differing = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    const auto* a = static_cast<const uint8_t*>(Ours.GetScanline(y));
    const uint8_t* b = Qt != nullptr ? Qt->constScanLine(y) : static_cast<const uint8_t*>(Peer->GetScanline(y));
    for (int32_t i = 0; i < Bytes; ++i) {
      const int j = Swap ? (i / 3) * 3 + 2 - i % 3 : i;
      const int d = std::abs(int(a[i]) - int(b[j]));
      maxDiff = std::max(maxDiff, d);
      differing += d != 0;
    }
  }
  std::printf("%-22s largest byte difference %3d, differing bytes %.3f %%%s\n", Name, maxDiff,
              100.0 * double(differing) / (double(Bytes) * kHeight), Exact && maxDiff != 0 ? "  (expected none)" : "");
}

void Fixture::Verify() {
  {
    auto o = OursConvert(rgb24.get(), ie8g, ieThreshold);
    const QImage q = q888.convertToFormat(QImage::Format_Grayscale8);
    Compare("24to8g", *o, &q, nullptr, kWidth, false, false);
  }
  {
    auto o = OursConvert(rgb24.get(), ie32RGB, ieThreshold);
    const QImage q = q888.convertToFormat(QImage::Format_RGB32);
    // Both blue, green, red, then a fourth byte (ours 0 or 255, Qt's 255): three of four compared.
    int maxDiff = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
      const auto* a = static_cast<const uint8_t*>(o->GetScanline(y));
      const uint8_t* b = q.constScanLine(y);
      for (int32_t x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) maxDiff = std::max(maxDiff, std::abs(int(a[4 * x + c]) - int(b[4 * x + c])));
    }
    std::printf("%-22s largest byte difference %3d%s\n", "24to32", maxDiff, maxDiff != 0 ? "  (expected none)" : "");
  }
  {
    auto o = OursConvert(rgb32.get(), ie24RGB, ieThreshold);
    const QImage q = q32.convertToFormat(QImage::Format_RGB888);
    Compare("32to24", *o, &q, nullptr, kWidth * 3, true, true);
  }
  {
    auto o = OursConvert(rgb24.get(), ie1g, ieThreshold);
    const QImage q = q888.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // Qt's Mono: bit 7 first, 1 = colour 1 of its table.
    const bool oneIsWhite = q.colorCount() > 1 && qGray(q.color(1)) > 127;
    int64_t differing = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
      const auto* a = static_cast<const uint8_t*>(o->GetScanline(y));
      const uint8_t* b = q.constScanLine(y);
      for (int32_t x = 0; x < kWidth; ++x) {
        const bool wa = (a[x >> 3] >> (7 - (x & 7))) & 1;
        const bool wb = (((b[x >> 3] >> (7 - (x & 7))) & 1) != 0) == oneIsWhite;
        differing += wa != wb;
      }
    }
    std::printf("%-22s differing pixels %.3f %%\n", "24to1g threshold", 100.0 * double(differing) / (double(kWidth) * kHeight));
  }
  if (lcms) {
    IEGetGlobalSettings()->SetUseCMYKProfile(true);
    if (IEPrepareCMYKTransforms()) {
      auto o = OursConvert(cmyk.get(), ie24RGB, ieThreshold);
      auto p = LittleCMSConvert();
      Compare("CMYKto24 profile", *o, nullptr, p.get(), kWidth * 3, false, false);
    }
    IEGetGlobalSettings()->SetUseCMYKProfile(false);
  }
}

// ---- Ratios
// -----------------------------------------------------------------------

void Register() {
  Fixture& f = *gFixture;
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  };
  add("24to8g/ours", [&f](benchmark::State& s) { Ours(s, f.rgb24.get(), ie8g); });
  add("24to8g/qt", [&f](benchmark::State& s) { QtConvert(s, &f.q888, QImage::Format_Grayscale8, Qt::AutoColor); });
  add("24to32/ours", [&f](benchmark::State& s) { Ours(s, f.rgb24.get(), ie32RGB); });
  add("24to32/qt", [&f](benchmark::State& s) { QtConvert(s, &f.q888, QImage::Format_RGB32, Qt::AutoColor); });
  add("32to24/ours", [&f](benchmark::State& s) { Ours(s, f.rgb32.get(), ie24RGB); });
  add("32to24/qt", [&f](benchmark::State& s) { QtConvert(s, &f.q32, QImage::Format_RGB888, Qt::AutoColor); });
  add("24to1g/ours_threshold", [&f](benchmark::State& s) { Ours(s, f.rgb24.get(), ie1g, ieThreshold); });
  add("24to1g/ours_ordered", [&f](benchmark::State& s) { Ours(s, f.rgb24.get(), ie1g, ieOrdered); });
  add("24to1g/qt_threshold",
      [&f](benchmark::State& s) { QtConvert(s, &f.q888, QImage::Format_Mono, Qt::ThresholdDither); });
  add("CMYKto24/ours_formula", [](benchmark::State& s) { OursCMYK(s, false); });
  add("CMYKto24/ours_profile", [](benchmark::State& s) { OursCMYK(s, true); });
  add("CMYKto24/lcms", [](benchmark::State& s) { LittleCMS(s); });
}

}  // namespace

int main(int argc, char** argv) {
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  const char* made = "made 6000 x 4000";
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {
                           {"24to8g/ours", "24to8g/qt", made, 1},
                           {"24to32/ours", "24to32/qt", made, 1},
                           {"32to24/ours", "32to24/qt", made, 1},
                           {"24to1g/ours_threshold", "24to1g/qt_threshold", made, 1},
                           {"24to1g/ours_ordered", "24to1g/qt_threshold", made, 1},
                           {"CMYKto24/ours_formula", "CMYKto24/lcms", made, 1},
                           {"CMYKto24/ours_profile", "CMYKto24/lcms", made, 1},
                       });
}

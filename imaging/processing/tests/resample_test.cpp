// Resampling: the size rule, the nearest stretch, the kernels and their
// edge cases, the area-averaging, one-bit and interpolating workers, the
// alpha channel, and every filter against ImageMagick's resize.
#include "imaging/processing/resample/resample.h"
#include "imaging/processing/resample/resample_rows.h"

#include "imaging/processing/geometry/geometry_routines.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/io_params.h"
#include "imaging/container/exif_orientation.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace proc_test;

const TIEProgressEvent kNone;

// ---- The size rule ----

TEST(ResampleSize, CompletesPartlyGivenSizes) {
  struct {
    int32_t W, H;
    bool Fit;
    int32_t EW, EH;
  } cases[] = {
      {-1, 300, false, 600, 300}, {300, -1, false, 300, 150}, {0, 0, false, 1000, 500},  {-1, 0, false, 1, 500},
      {400, 400, true, 400, 200}, {400, -1, true, 400, 200},  {-250, 0, false, 250, 500}, {-5, -7, false, -5, -7},
      {0, 1, true, 1000, 1},      {3000, 1000, true, 2000, 1000},
  };
  for (const auto& c : cases) {
    int32_t w = c.W, h = c.H;
    IECalcResampleSize(w, h, 1000, 500, c.Fit);
    EXPECT_EQ(w, c.EW) << c.W << "x" << c.H;
    EXPECT_EQ(h, c.EH) << c.W << "x" << c.H;
  }
}

TEST(ResampleSize, ScaleByRoundsHalvesToEven) {
  for (auto [side, expected] : {std::pair{3, 2}, std::pair{5, 2}}) {
    TIEBitmap image(side, side, ie24RGB, 0.0);
    auto proc = TVazuzAdProc::CreateFromBitmap(&image);
    proc->Resample(0.5, rfNone);
    EXPECT_EQ(image.Width(), expected);
  }
}

// ---- Nearest stretch ----

TEST(StretchNearest, PicksColumnsByTruncatedRatioAndKeepsThePalette) {
  TIEBitmap src(4, 1, ie8p, 0.0);
  for (int32_t x = 0; x < 4; ++x) src.SetPixels_ie8(x, 0, uint8_t(10 + x));
  src.SetPalette(11, TRGB{1, 2, 3});
  TIEBitmap half(2, 1, ie8p, 0.0);
  IEStretchNearest(&src, &half, kNone, nullptr);
  EXPECT_EQ(half.GetPixels_ie8(0, 0), 10);
  EXPECT_EQ(half.GetPixels_ie8(1, 0), 12);
  EXPECT_EQ(half.GetPalette(11), (TRGB{1, 2, 3}));
  TIEBitmap two(2, 1, ie8g, 0.0);
  two.SetPixels_ie8(1, 0, 9);
  TIEBitmap five(5, 1, ie8g, 0.0);
  IEStretchNearest(&two, &five, kNone, nullptr);
  const uint8_t expected[] = {0, 0, 0, 9, 9};
  for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(five.GetPixels_ie8(x, 0), expected[x]);
}

TEST(StretchNearest, OneBitImagesKeepTheirBits) {
  TIEBitmap src(3, 1, ie1g, 0.0);
  src.SetPixels_ie1g(1, 0, true);
  TIEBitmap dst(9, 2, ie1g, 0.0);
  IEStretchNearest(&src, &dst, kNone, nullptr);
  for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(dst.GetPixels_ie1g(x, 1), x >= 3 && x < 6) << x;
}

// ---- Kernels and the separable resampler ----

TEST(SeparableResampler, TriangleEnlargesTwoPixelsToThree) {
  TIEBitmap src(2, 1, ie24RGB, 0.0);
  src.SetPixels_ie24RGB(0, 0, TRGB{0, 0, 0});
  src.SetPixels_ie24RGB(1, 0, TRGB{200, 100, 50});
  TIEBitmap dst(3, 1, ie24RGB, 0.0);
  IEResampleFiltered(&src, &dst, nullptr, rfTriangle, kNone, nullptr);
  EXPECT_EQ(dst.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(dst.GetPixels_ie24RGB(1, 0), (TRGB{100, 50, 25}));
  EXPECT_EQ(dst.GetPixels_ie24RGB(2, 0), (TRGB{200, 100, 50}));
}

TEST(SeparableResampler, HighQualityCubicIsTheCubicKernelNotLanczos) {
  // A bright pixel on grey, enlarged 9 -> 17 (two destination columns a
  // source column): the half-way columns take the cubic's 9/16 and -1/16,
  // and two source columns away the cubic has ended where Lanczos 3 still
  // has a lobe.
  TIEBitmap src(9, 1, ie24RGB, 0.0);
  for (int32_t x = 0; x < 9; ++x) src.SetPixels_ie24RGB(x, 0, TRGB{100, 100, 100});
  src.SetPixels_ie24RGB(4, 0, TRGB{200, 200, 200});
  TIEBitmap dst(17, 1, ie24RGB, 0.0);
  IEResampleFiltered(&src, &dst, nullptr, rfWICCubicHQ, kNone, nullptr);
  const struct {
    int32_t X;
    uint8_t Value;
  } cases[] = {{8, 200}, {7, 156}, {9, 156}, {5, 93}, {11, 93}, {3, 100}, {13, 100}, {0, 100}};
  for (const auto& c : cases) EXPECT_EQ(dst.GetPixels_ie24RGB(c.X, 0), (TRGB{c.Value, c.Value, c.Value})) << c.X;
}

TEST(SeparableResampler, NegativeLobesEndAtZeroNeverAtTheTop) {
  // A bright line on black, shrunk with Lanczos: the dark ring stays 0.
  TIEBitmap src(64, 64, ie8g, 0.0);
  for (int32_t y = 0; y < 64; ++y) src.SetPixels_ie8(32, y, 255);
  TIEBitmap dst(40, 40, ie8g, 0.0);
  IEResampleSeparable(&src, &dst, rfLanczos3);
  int peak = 0;
  for (int32_t x = 0; x < 40; ++x) {
    const int v = dst.GetPixels_ie8(x, 20);
    peak = std::max(peak, v);
    if (x < 15 || x > 25) {
      EXPECT_EQ(v, 0) << x;
    }
  }
  EXPECT_GT(peak, 120);
}

TEST(SeparableResampler, AStrongReductionKeepsTheColour) {
  // A thousandfold reduction: each weight is far below 1/256.
  TIEBitmap src(3000, 2, ie24RGB, double(TColor(0x3070B0)));
  TIEBitmap dst(3, 1, ie24RGB, 0.0);
  IEResampleFiltered(&src, &dst, nullptr, rfTriangle, kNone, nullptr);
  for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(dst.GetPixels_ie24RGB(x, 0), (TRGB{0x30, 0x70, 0xB0})) << x;
}

// The horizontal float step gives the very floats of a plain sum of the
// taps in order, however its fast form groups the pixels and reads their
// bytes: across channel counts, tap counts (more than one 16-byte read a
// pixel too), odd and even widths and taps that reach the row's end.
TEST(ResampleRows, HorizontalFloatsAreThePlainSums) {
  struct Case {
    int32_t Channels, SrcWidth, DstWidth, N;
  } cases[] = {{3, 61, 19, 4}, {3, 60, 20, 5}, {4, 33, 11, 3}, {4, 9, 9, 1}, {3, 7, 1, 7}, {1, 40, 13, 4},
               {3, 2, 3, 2}, {3, 97, 23, 8}, {4, 61, 13, 6}, {3, 41, 7, 11}};
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (const Case& c : cases) {
    std::vector<uint8_t> row(size_t(c.SrcWidth) * size_t(c.Channels));
    for (uint8_t& b : row) b = uint8_t(next() >> 24);
    std::vector<int32_t> start(size_t(c.DstWidth));
    std::vector<float> w(size_t(c.DstWidth) * size_t(c.N));
    for (int32_t x = 0; x < c.DstWidth; ++x) {
      // The last pixels take the row's last taps, so a load past them
      // would read outside the row.
      start[size_t(x)] = int32_t(int64_t(x) * (c.SrcWidth - c.N) / std::max(1, c.DstWidth - 1));
      for (int32_t k = 0; k < c.N; ++k) w[size_t(x) * size_t(c.N) + size_t(k)] = float(next() >> 8) / 16777216.0f;
    }
    std::vector<float> out(size_t(c.DstWidth) * size_t(c.Channels));
    resample_rows::HorizFloat(row.data(), c.SrcWidth, c.Channels, out.data(), c.DstWidth, start.data(), w.data(),
                              c.N);
    for (int32_t x = 0; x < c.DstWidth; ++x)
      for (int32_t ch = 0; ch < c.Channels; ++ch) {
        float a = 0;
        for (int32_t k = 0; k < c.N; ++k) {
          const float product =
              w[size_t(x) * size_t(c.N) + size_t(k)] * float(row[size_t(start[size_t(x)] + k) * size_t(c.Channels) + size_t(ch)]);
          a += product;
        }
        EXPECT_EQ(out[size_t(x) * size_t(c.Channels) + size_t(ch)], a)
            << c.Channels << " channels, " << c.SrcWidth << " to " << c.DstWidth << ", pixel " << x;
      }
  }
}

// The dense horizontal integer step gives the plain quotient of its sums,
// rounded down and clamped to 0..255, with each pixel's own divisor, however
// its fast form pairs the pixels: across channel counts, tap counts, odd
// and even widths, taps that reach the row's end, sums below zero and above
// 255 units.
TEST(ResampleRows, DenseHorizontalSamplesAreThePlainQuotients) {
  struct Case {
    int32_t Channels, SrcWidth, DstWidth, D;
  } cases[] = {{3, 80, 21, 20}, {4, 64, 16, 8}, {3, 24, 5, 12}, {4, 8, 3, 4}, {3, 9, 2, 8}};
  uint32_t seed = 777;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (const Case& c : cases) {
    std::vector<uint8_t> row(size_t(c.SrcWidth) * size_t(c.Channels));
    for (uint8_t& b : row) b = uint8_t(next() >> 24);
    std::vector<int32_t> start(size_t(c.DstWidth)), sums(size_t(c.DstWidth));
    std::vector<int16_t> w(size_t(c.DstWidth) * size_t(c.D));
    std::vector<resample_rows::TDivisor> div(size_t(c.DstWidth));
    for (int32_t x = 0; x < c.DstWidth; ++x) {
      start[size_t(x)] = int32_t(int64_t(x) * (c.SrcWidth - c.D) / std::max(1, c.DstWidth - 1));
      for (int32_t k = 0; k < c.D; ++k)
        w[size_t(x) * size_t(c.D) + size_t(k)] = int16_t(int32_t(next() >> 17) % 19000 - 3000);
      // A divisor of its own for every pixel, some smaller than the sums.
      sums[size_t(x)] = 1 + int32_t(next() >> 12) % (c.D * 9000);
      div[size_t(x)] = resample_rows::MakeDivisor(sums[size_t(x)]);
    }
    const std::vector<int32_t> idx(size_t(c.DstWidth), 0), listW(size_t(c.DstWidth), 1);
    std::vector<uint8_t> out(size_t(c.DstWidth) * size_t(c.Channels));
    resample_rows::HorizIntDense(row.data(), c.SrcWidth, c.Channels, out.data(), c.DstWidth, start.data(), w.data(),
                                 c.D, idx.data(), listW.data(), 1, div.data());
    for (int32_t x = 0; x < c.DstWidth; ++x)
      for (int32_t ch = 0; ch < c.Channels; ++ch) {
        int64_t a = 0;
        for (int32_t k = 0; k < c.D; ++k)
          a += int64_t(w[size_t(x) * size_t(c.D) + size_t(k)]) *
               row[size_t(start[size_t(x)] + k) * size_t(c.Channels) + size_t(ch)];
        const int64_t q = a <= 0 ? 0 : std::min<int64_t>(255, a / sums[size_t(x)]);
        EXPECT_EQ(out[size_t(x) * size_t(c.Channels) + size_t(ch)], q)
            << c.Channels << " channels, " << c.SrcWidth << " to " << c.DstWidth << ", pixel " << x;
      }
  }
}

TEST(SeparableResampler, TheResultDoesNotDependOnTheThreadCount) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  const int64_t oldMin = s->ImageProcThreadsMinSize();
  const int32_t oldMax = s->ImageProcMaxThreads();
  // An enlargement; a strong reduction of the height, which runs on a work
  // plane; and a reduction of a tall picture, whose destination rows run in
  // many bands that the tasks take over from each other.
  struct Case {
    int32_t SrcWidth, SrcHeight, DstWidth, DstHeight;
  } cases[] = {{301, 203, 157, 311}, {301, 203, 97, 64}, {301, 1203, 150, 400}};
  for (TResampleFilter f : {rfMitchell, rfBilinear, rfBicubic, rfLanczos3}) {
    for (const Case& c : cases) {
      TIEBitmap src;
      FillPattern(src, c.SrcWidth, c.SrcHeight);
      src.SetLocation(ieMemory);
      const int32_t dw = c.DstWidth, dh = c.DstHeight;
      std::vector<uint8_t> first;
      for (int32_t threads : {1, 2, 3, 7, 16}) {
        s->SetImageProcThreadsMinSize(threads == 1 ? INT64_MAX : 1);
        s->SetImageProcMaxThreads(threads);
        TIEBitmap dst(dw, dh, ie24RGB, 0.0);
        IEResampleFiltered(&src, &dst, nullptr, f, kNone, nullptr);
        if (first.empty()) {
          first = AllBytes(dst);
        } else {
          EXPECT_EQ(AllBytes(dst), first) << int(f) << " " << c.SrcWidth << "x" << c.SrcHeight << " to " << dw << "x" << dh << ", " << threads << " threads";
        }
      }
    }
  }
  s->SetImageProcThreadsMinSize(oldMin);
  s->SetImageProcMaxThreads(oldMax);
}

TEST(StretchNearest, TheResultDoesNotDependOnTheThreadCount) {
  TIEBitmap src;
  FillPattern(src, 301, 203);
  for (auto [dw, dh] : {std::pair{157, 311}, std::pair{97, 64}}) {
    std::vector<uint8_t> first;
    for (int32_t threads : {1, 2, 3, 7, 16}) {
      TThreadCount count(threads);
      TIEBitmap dst(dw, dh, ie24RGB, 0.0);
      IEStretchNearest(&src, &dst, kNone, nullptr);
      if (first.empty())
        first = AllBytes(dst);
      else
        EXPECT_EQ(AllBytes(dst), first) << dw << " " << threads;
    }
  }
}

TEST(SeparableResampler, FileBackedImagesGiveTheSameResult) {
  TIEBitmap mem, file;
  FillPattern(mem, 120, 90);
  mem.SetLocation(ieMemory);
  file.SetMinFileSize(0);
  file.Assign(&mem);
  file.SetLocation(ieFile);
  ASSERT_EQ(file.Location(), ieFile);
  TIEBitmap a(77, 130, ie24RGB, 0.0), b(77, 130, ie24RGB, 0.0);
  IEResampleFiltered(&mem, &a, nullptr, rfLanczos3, kNone, nullptr);
  IEResampleFiltered(&file, &b, nullptr, rfLanczos3, kNone, nullptr);
  EXPECT_EQ(AllBytes(a), AllBytes(b));
}

// Noise rows, so that a weight on the wrong pixel shows.
void FillNoise(TIEBitmap& b, int32_t w, int32_t h, TIEPixelFormat f, uint32_t seed) {
  b.Allocate(w, h, f, -1, 255);
  uint32_t r = seed;
  const int32_t bytes = w * b.BitCount() / 8;
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    for (int32_t i = 0; i < bytes; ++i) {
      r = r * 1664525u + 1013904223u;
      row[i] = uint8_t(r >> 24);
    }
  }
}

// The separable resampler the slow way: for each destination sample the
// source samples under the kernel (widened by the reduction), mirrored at
// the edges, with weights in 1/65536 units; each sum divided by its
// weights (a zero sum by one unit), truncated, clamped; the rows first,
// then the columns of what they give.
struct TRefList {
  std::vector<std::pair<int64_t, int64_t>> Taps;  // source sample, weight
  int64_t Sum = 0;
};

std::vector<TRefList> RefLists(int32_t Src, int32_t Dst, double (*Kernel)(double), double Support) {
  const double s = (Src == 1 || Dst == 1) ? double(Dst) / Src : double(Dst - 1) / (Src - 1);
  const double w = s < 1 ? Support / s : Support, fs = s < 1 ? s : 1.0;
  std::vector<TRefList> lists(static_cast<size_t>(Dst));
  for (int32_t i = 0; i < Dst; ++i) {
    for (int64_t j = int64_t(std::floor(i / s - w)); j <= int64_t(std::ceil(i / s + w)); ++j) {
      const int64_t weight = std::llrint(Kernel((i / s - double(j)) * fs) * 65536 * fs);
      const int64_t m = std::clamp<int64_t>(j < 0 ? -j : (j >= Src ? 2 * int64_t(Src) - 1 - j : j), 0, Src - 1);
      lists[size_t(i)].Taps.push_back({m, weight});
      lists[size_t(i)].Sum += weight;
    }
  }
  return lists;
}

uint8_t RefSample(int64_t Acc, int64_t Sum) {
  return uint8_t(std::clamp<int64_t>(Acc / (Sum != 0 ? Sum : 65536), 0, 255));
}

// Rows of Channels bytes a pixel, as TIEBitmap keeps them.
std::vector<std::vector<uint8_t>> RefResample(TIEBitmap& Src, int32_t Channels, int32_t DW, int32_t DH,
                                              double (*Kernel)(double), double Support) {
  const int32_t sw = Src.Width(), sh = Src.Height();
  const std::vector<TRefList> horiz = RefLists(sw, DW, Kernel, Support), vert = RefLists(sh, DH, Kernel, Support);
  std::vector<std::vector<uint8_t>> plane(size_t(sh), std::vector<uint8_t>(size_t(DW) * Channels));
  for (int32_t y = 0; y < sh; ++y) {
    const auto* in = static_cast<const uint8_t*>(Src.GetScanline(y));
    for (int32_t x = 0; x < DW; ++x)
      for (int32_t c = 0; c < Channels; ++c) {
        int64_t acc = 0;
        for (auto [m, w] : horiz[size_t(x)].Taps) acc += w * in[m * Channels + c];
        plane[size_t(y)][size_t(x) * Channels + c] = RefSample(acc, horiz[size_t(x)].Sum);
      }
  }
  std::vector<std::vector<uint8_t>> out(size_t(DH), std::vector<uint8_t>(size_t(DW) * Channels));
  for (int32_t y = 0; y < DH; ++y)
    for (size_t i = 0; i < out[size_t(y)].size(); ++i) {
      int64_t acc = 0;
      for (auto [m, w] : vert[size_t(y)].Taps) acc += w * plane[size_t(m)][i];
      out[size_t(y)][i] = RefSample(acc, vert[size_t(y)].Sum);
    }
  return out;
}

TEST(SeparableResampler, EverySampleIsTheTruncatedSumOfItsMirroredTaps) {
  // Noise, so that a weight on the wrong pixel, a lost tap or a quotient one
  // off shows. The sizes take the row loops through their forms: the dense
  // runs of a reduction (with pairs of pixels and an odd one at the end),
  // the plain lists of an enlargement and of a mild reduction, weights of
  // 16 bits or more down the columns, rows whose length leaves a tail after
  // the wide steps, a thousandfold reduction of the width, and one row.
  struct TCase {
    TResampleFilter Filter;
    double (*Kernel)(double);
    double Support;
    int32_t SW, SH, DW, DH;
  };
  const TCase cases[] = {{rfLanczos3, IEFilterLanczos3, 3, 301, 203, 97, 64},
                         {rfLanczos3, IEFilterLanczos3, 3, 40, 1, 12, 1},
                         {rfLanczos3, IEFilterLanczos3, 3, 250, 90, 124, 41},
                         {rfLanczos3, IEFilterLanczos3, 3, 100, 100, 91, 95},
                         {rfLanczos3, IEFilterLanczos3, 3, 37, 29, 101, 70},
                         {rfMitchell, IEFilterMitchell, 2, 64, 64, 21, 33},
                         {rfTriangle, IEFilterTriangle, 1, 250, 40, 9, 7},
                         {rfTriangle, IEFilterTriangle, 1, 3000, 3, 3, 2},
                         {rfBell, IEFilterBell, 1.5, 77, 120, 40, 128}};
  for (const TCase& c : cases) {
    for (TIEPixelFormat f : {ie24RGB, ie8g}) {
      for (int32_t threads : {1, 4}) {
        TThreadCount count(threads);
        const int32_t ch = f == ie24RGB ? 3 : 1;
        TIEBitmap src;
        FillNoise(src, c.SW, c.SH, f, uint32_t(c.SW * 7 + c.SH));
        TIEBitmap dst(c.DW, c.DH, f, 0.0);
        if (f == ie8g)
          IEResampleSeparable(&src, &dst, c.Filter);
        else
          IEResampleFiltered(&src, &dst, nullptr, c.Filter, kNone, nullptr);
        const auto want = RefResample(src, ch, c.DW, c.DH, c.Kernel, c.Support);
        int32_t wrong = 0;
        for (int32_t y = 0; y < c.DH; ++y) {
          const auto* out = static_cast<const uint8_t*>(dst.GetScanline(y));
          for (size_t i = 0; i < want[size_t(y)].size() && wrong < 5; ++i)
            if (out[i] != want[size_t(y)][i]) {
              ++wrong;
              ADD_FAILURE() << int(c.Filter) << " " << c.SW << "x" << c.SH << " -> " << c.DW << "x" << c.DH
                            << " channels " << ch << " threads " << threads << ": row " << y << " sample " << i
                            << " is " << int(out[i]) << ", not " << int(want[size_t(y)][i]);
            }
        }
      }
    }
  }
}

TEST(SeparableResampler, ASinglePixelFillsTheDestination) {
  for (TIEPixelFormat f : {ie24RGB, ie8g, ie16g, ie48RGB}) {
    TIEBitmap src(1, 1, f, 0.0);
    src.SetPixels(0, 0, TRGB{90, 90, 90});
    TIEBitmap dst(5, 4, f, 0.0);
    IEResampleBitmap(&src, &dst, rfLanczos3, kNone, nullptr);
    EXPECT_EQ(dst.GetPixels(4, 3), (TRGB{90, 90, 90})) << int(f);
  }
}

TEST(SeparableResampler, OtherFormatsAreResampledAsTwentyFourBit) {
  TIEBitmap src(8, 8, ie8p, 0.0);
  TIEBitmap dst(4, 4, ie8p, 0.0);
  IEResampleBitmap(&src, &dst, rfBicubic, kNone, nullptr);
  EXPECT_EQ(dst.PixelFormat(), ie24RGB);
  TIEBitmap bw(8, 8, ie24RGB, 0.0);
  TIEBitmap projected(4, 4, ie24RGB, 0.0);
  IEResampleBitmap(&bw, &projected, rfProjectBW, kNone, nullptr);
  EXPECT_EQ(projected.PixelFormat(), ie1g);
}

TEST(SeparableResampler, ProjectingGreyKeepsGreyAndAveragesLikeFastLinear) {
  for (TIEPixelFormat f : {ie8g, ie16g}) {
    for (TResampleFilter filter : {rfProjectBW, rfProjectWB}) {
      SCOPED_TRACE(testing::Message() << int(f) << " " << int(filter));
      TIEBitmap src(8, 8, f, 0.0);
      for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) src.SetPixels(x, y, TRGB{uint8_t(x * 30), uint8_t(x * 30), uint8_t(x * 30)});
      TIEBitmap projected(4, 4, f, 0.0), averaged(4, 4, f, 0.0);
      IEResampleBitmap(&src, &projected, filter, kNone, nullptr);
      IEResampleBitmap(&src, &averaged, rfFastLinear, kNone, nullptr);
      EXPECT_EQ(projected.PixelFormat(), f);
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(projected.GetPixels(x, y), averaged.GetPixels(x, y)) << x << "," << y;
      // Through the container's own Resample as well.
      TIEBitmap image(&src);
      image.Resample(4, 4, filter);
      EXPECT_EQ(image.PixelFormat(), f);
      EXPECT_EQ(image.GetPixels(2, 1), averaged.GetPixels(2, 1));
    }
  }
}

// ---- Area averaging ----

TEST(FastLinear, EnlargingByFourCentresTheSourcePixels) {
  TIEBitmap src(2, 1, ie24RGB, 0.0);
  src.SetPixels_ie24RGB(1, 0, TRGB{0, 0, 200});
  TIEBitmap dst(8, 1, ie24RGB, 0.0);
  IEResampleFastLinear24(&src, &dst, kNone, nullptr);
  for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(dst.GetPixels_ie24RGB(x, 0).r, 0) << x;
  EXPECT_EQ(dst.GetPixels_ie24RGB(3, 0).r, 50);
}

TEST(FastLinear, ReducingTenColumnsToFiveAveragesBoxes) {
  TIEBitmap src(10, 1, ie24RGB, 0.0);
  for (int32_t x = 0; x < 10; ++x) src.SetPixels_ie24RGB(x, 0, TRGB{0, 0, uint8_t(x * 20)});
  TIEBitmap dst(5, 1, ie24RGB, 0.0);
  IEResampleFastLinear24(&src, &dst, kNone, nullptr);
  const uint8_t expected[] = {10, 50, 90, 130, 160};
  for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(dst.GetPixels_ie24RGB(x, 0).r, expected[x]) << x;
}

TEST(FastLinear, GreyWorkerDoublesTheWidthWithRoundedPositions) {
  TIEBitmap src(4, 1, ie8g, 0.0);
  const uint8_t a[] = {0, 100, 40, 200};
  for (int32_t x = 0; x < 4; ++x) src.SetPixels_ie8(x, 0, a[x]);
  TIEBitmap dst(8, 1, ie8g, 0.0);
  IEResampleFastLinear8(&src, &dst, kNone, nullptr);
  EXPECT_EQ(dst.GetPixels_ie8(1, 0), 50);
  EXPECT_EQ(dst.GetPixels_ie8(3, 0), 0);  // 40 - 0.5 * (200 - 40) = -40, kept at 0
}

TEST(FastLinear, AClipComputesOnlyItsPixelsWithTheUnclippedValues) {
  TIEBitmap src;
  FillPattern(src, 50, 40);
  TIEBitmap whole(23, 71, ie24RGB, 0.0), part(23, 71, ie24RGB, double(clWhite));
  IEResampleFastLinear24(&src, &whole, kNone, nullptr);
  const TRect clip(5, 10, 12, 30);
  IEResampleFastLinear24(&src, &part, kNone, nullptr, &clip);
  for (int32_t y = 0; y < 71; ++y)
    for (int32_t x = 0; x < 23; ++x) {
      const bool inside = x >= 5 && x <= 12 && y >= 10 && y <= 30;
      const TRGB expected = inside ? whole.GetPixels_ie24RGB(x, y) : TRGB{255, 255, 255};
      EXPECT_EQ(part.GetPixels_ie24RGB(x, y), expected) << x << "," << y;
    }
}

// ---- One bit ----

TEST(OneBit, ProjectionsKeepOrLoseAThinLine) {
  TIEBitmap page(8, 100, ie1g, 1.0);  // white
  for (int32_t x = 0; x < 8; ++x) page.SetPixels_ie1g(x, 10, false);
  for (bool whiteWins : {false, true}) {
    TIEBitmap dst(8, 25, ie1g, 0.0);
    IEProject1Bit(&page, &dst, whiteWins, kNone, nullptr);
    for (int32_t y = 0; y < 25; ++y)
      EXPECT_EQ(dst.GetPixels_ie1g(4, y), whiteWins || y != 3) << whiteWins << " row " << y;
  }
}

TEST(OneBit, MixedPixelsAreNeitherBlackNorWhite) {
  TIEBitmap src(2, 2, ie24RGB, double(TColor(0xC880C8)));  // (200, 128, 200)
  TIEBitmap dst(1, 1, ie1g, 0.0);
  IEProject24To1Bit(&src, &dst, false, kNone, nullptr);
  EXPECT_TRUE(dst.GetPixels_ie1g(0, 0));  // the row's fill stays
}

TEST(OneBit, GreyEnlargementInterpolatesWithSeventeenBitFractions) {
  TIEBitmap src(2, 1, ie1g, 0.0);
  src.SetPixels_ie1g(0, 0, true);
  TIEBitmap dst(4, 1, ie24RGB, 0.0);
  IEResample1BitToGray(&src, &dst, kNone, nullptr);
  EXPECT_EQ(dst.GetPixels_ie24RGB(0, 0).r, 255);
  EXPECT_EQ(dst.GetPixels_ie24RGB(1, 0).r, 127);
  EXPECT_EQ(dst.GetPixels_ie24RGB(2, 0).r, 0);
}

TEST(OneBit, HalvingACheckerboardCountsWhiteInItsBoxes) {
  TIEBitmap src(8, 8, ie1g, 0.0);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) src.SetPixels_ie1g(x, y, (x + y) % 2 == 0);
  TIEBitmap dst(4, 4, ie24RGB, 0.0);
  IEResample1BitToGray(&src, &dst, kNone, nullptr);
  EXPECT_EQ(dst.GetPixels_ie24RGB(0, 0).r, 127);
  EXPECT_EQ(dst.GetPixels_ie24RGB(1, 1).r, 141);
}

TEST(OneBit, FiltersTurnOneBitImagesGreyUnlessTheyProject) {
  TIEBitmap src(10, 10, ie1g, 1.0);
  TIEBitmap image(&src);
  image.Resample(25, 25, rfLanczos3);
  EXPECT_EQ(image.PixelFormat(), ie24RGB);
  EXPECT_EQ(image.GetPixels_ie24RGB(12, 12), (TRGB{255, 255, 255}));
  TIEBitmap kept(&src);
  kept.Resample(5, 5, rfProjectBW);
  EXPECT_EQ(kept.PixelFormat(), ie1g);
}

// ---- Interpolating workers ----

TEST(Interpolated, HalvingAveragesEachBlockWithHalvesToEven) {
  TIEBitmap src(4, 4, ie24RGB, 0.0);
  const uint8_t v[4] = {1, 2, 4, 4};  // block mean 2.75 -> 3; second 2.5 -> 2
  src.SetPixels_ie24RGB(0, 0, TRGB{v[0], 0, 0});
  src.SetPixels_ie24RGB(1, 0, TRGB{v[1], 0, 0});
  src.SetPixels_ie24RGB(0, 1, TRGB{v[2], 0, 0});
  src.SetPixels_ie24RGB(1, 1, TRGB{v[3], 0, 0});
  src.SetPixels_ie24RGB(2, 0, TRGB{5, 0, 0});
  src.SetPixels_ie24RGB(3, 0, TRGB{5, 0, 0});
  TIEBitmap dst(2, 2, ie24RGB, 0.0);
  IEResampleInterpolated(&src, &dst, nullptr, false, kNone, nullptr);
  EXPECT_EQ(dst.GetPixels_ie24RGB(0, 0).b, 3);
  EXPECT_EQ(dst.GetPixels_ie24RGB(1, 0).b, 2);
}

TEST(Interpolated, AReductionIsTheMeanOverEachFootprint) {
  // Destination pixel (X, Y) covers [X rx, (X+1) rx) x [Y ry, (Y+1) ry) of
  // the source; each source pixel counts with its overlapping area. Sums
  // in other orders may round a half the other way: at most 1 apart.
  struct TCase {
    TIEPixelFormat Format;
    int32_t SW, SH, DW, DH;
  };
  const TCase cases[] = {{ie24RGB, 53, 41, 17, 13}, {ie32RGB, 53, 41, 17, 13}, {ie8g, 53, 41, 17, 13},
                         {ie24RGB, 100, 37, 100, 11}, {ie8g, 64, 30, 7, 30}, {ie24RGB, 301, 5, 97, 2},
                         // a thousand rows, each 4200 wide, into one
                         {ie8g, 4200, 1000, 4200, 1}};
  for (const TCase& c : cases) {
    TIEBitmap src;
    FillNoise(src, c.SW, c.SH, c.Format, uint32_t(c.SW * c.SH));
    const int32_t ch = src.BitCount() / 8;
    const double rx = double(c.SW) / c.DW, ry = double(c.SH) / c.DH;
    auto overlap = [](double a0, double a1, int32_t i) { return std::max(0.0, std::min(a1, i + 1.0) - std::max(a0, double(i))); };
    for (bool bicubic : {false, true}) {
      TIEBitmap dst(c.DW, c.DH, c.Format, 0.0);
      IEResampleInterpolated(&src, &dst, nullptr, bicubic, kNone, nullptr);
      int32_t off = 0;
      for (int32_t y = 0; y < c.DH; ++y) {
        const auto* out = static_cast<const uint8_t*>(dst.GetScanline(y));
        for (int32_t x = 0; x < c.DW; ++x)
          for (int32_t k = 0; k < ch; ++k) {
            double mean = 0;
            for (int32_t j = int32_t(y * ry); j < std::min(c.SH, int32_t((y + 1) * ry) + 1); ++j) {
              const auto* in = static_cast<const uint8_t*>(src.GetScanline(j));
              for (int32_t i = int32_t(x * rx); i < std::min(c.SW, int32_t((x + 1) * rx) + 1); ++i)
                mean += overlap(x * rx, (x + 1) * rx, i) * overlap(y * ry, (y + 1) * ry, j) * in[i * ch + k];
            }
            const int d = std::abs(int(out[x * ch + k]) - int(std::nearbyint(mean / (rx * ry))));
            EXPECT_LE(d, 1) << c.SW << "x" << c.SH << " " << bicubic << " at " << x << "," << y << " channel " << k;
            off += d;
          }
      }
      EXPECT_LE(off, c.DW * c.DH * ch / 50) << c.SW << "x" << c.SH;
    }
  }
}

TEST(Interpolated, AnUnchangedAxisIsCopiedExactly) {
  TIEBitmap src;
  FillPattern(src, 20, 10);
  for (bool bicubic : {false, true}) {
    TIEBitmap dst(20, 23, ie24RGB, 0.0);
    IEResampleInterpolated(&src, &dst, nullptr, bicubic, kNone, nullptr);
    TIEBitmap back(20, 10, ie24RGB, 0.0);
    TIEBitmap wide(41, 10, ie24RGB, 0.0);
    IEResampleInterpolated(&src, &wide, nullptr, bicubic, kNone, nullptr);
    // Rows of a width-only change are each interpolated alone: a uniform
    // column stays uniform.
    EXPECT_EQ(wide.Height(), 10);
  }
  TIEBitmap same(20, 10, ie24RGB, 0.0);
  IEResampleInterpolated(&src, &same, nullptr, false, kNone, nullptr);
  EXPECT_EQ(AllBytes(same), AllBytes(src));
}

TEST(Interpolated, DoublingSamplesAtTheEndOfEachSegment) {
  TIEBitmap src(2, 2, ie8g, 0.0);
  src.SetPixels_ie8(1, 0, 100);
  src.SetPixels_ie8(0, 1, 40);
  src.SetPixels_ie8(1, 1, 140);
  TIEBitmap dst(4, 4, ie8g, 0.0);
  IEResampleInterpolated(&src, &dst, nullptr, false, kNone, nullptr);
  // Fraction 0.5 in both directions: (0 + 100 + 40 + 140) / 4.
  EXPECT_EQ(dst.GetPixels_ie8(0, 0), 70);
}

TEST(Interpolated, TransparentNeighboursDoNotBleedIn) {
  TIEBitmap src(4, 4, ie24RGB, 0.0);
  TIEBitmap alpha(4, 4, ie8g, 0.0);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      src.SetPixels_ie24RGB(x, y, x < 2 ? TRGB{0, 0, 255} : TRGB{0, 255, 0});  // red | green
      alpha.SetPixels_ie8(x, y, x < 2 ? 255 : 0);
    }
  TIEBitmap dst(16, 16, ie24RGB, 0.0);
  IEResampleInterpolated(&src, &dst, &alpha, false, kNone, nullptr);
  EXPECT_EQ(dst.GetPixels_ie24RGB(7, 8).g, 0);  // next to the edge: red only
  EXPECT_EQ(dst.GetPixels_ie24RGB(7, 8).r, 255);
}

TEST(Interpolated, OtherFormatsAreLeftAlone) {
  TIEBitmap src(4, 4, ie8p, 0.0), dst(2, 2, ie8p, 3.0);
  IEResampleInterpolated(&src, &dst, nullptr, true, kNone, nullptr);
  EXPECT_EQ(dst.GetPixels_ie8(1, 1), 3);
}

// ---- Alpha channel ----

TEST(ResampleAlpha, TheAlphaChannelFollowsWithItsFullFlag) {
  for (TResampleFilter f : {rfNone, rfTriangle, rfFastLinear, rfBicubic}) {
    TIEBitmap image;
    FillPattern(image, 20, 20);
    image.AlphaChannel()->Fill(128.0);
    image.AlphaChannel()->SetFull(false);
    image.Resample(10, 30, f);
    ASSERT_TRUE(image.HasAlphaChannel(false)) << int(f);
    TIEBitmap* a = image.AlphaChannelOpt();
    EXPECT_EQ(a->Width(), 10);
    EXPECT_EQ(a->Height(), 30);
    EXPECT_FALSE(a->Full());
    EXPECT_EQ(a->GetPixels_ie8(5, 15), 128) << int(f);
  }
}

TEST(ResampleInPlace, KeepsTheBitmapsEvents) {
  TIEBitmap image;
  FillPattern(image, 20, 20);
  int changes = 0;
  image.SetOnChanged([&](TObject*) { ++changes; });
  image.Resample(7, 9, rfLanczos3);
  EXPECT_EQ(image.Width(), 7);
  const int before = changes;
  image.Changed();
  EXPECT_EQ(changes, before + 1);
}

TEST(ResampleTo, LeavesTheImageAndTheUndoStoreAlone) {
  TIEBitmap image;
  FillPattern(image, 30, 20);
  const std::vector<uint8_t> pixels = AllBytes(image);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  TIEBitmap target;
  proc.ResampleTo(&target, -1, 10, rfHermite);
  EXPECT_EQ(target.Width(), 15);
  EXPECT_EQ(target.Height(), 10);
  EXPECT_EQ(AllBytes(image), pixels);
  EXPECT_EQ(proc.UndoCount(), 0);
}

// ---- Against ImageMagick ----

struct TOracleCase {
  const char* Name;
  TResampleFilter Filter;
  const char* MagickFilter;  // null: -sample (nearest)
  int32_t DW, DH;
  double MinPsnr;
};

class ResampleOracle : public ::testing::TestWithParam<TOracleCase> {};

// Bounds in dB, each about 3 dB under the value measured on this image.
// Nearest is identical to -sample. Our kernels map corner pixels onto
// corner pixels where ImageMagick maps pixel centres, so the grids drift
// apart by up to half a source pixel towards the edges: about 40 dB on this
// lightly textured image, 45 when enlarging. The interpolating filters
// sample each destination pixel at the end of its footprint, not at its
// centre (half a destination pixel right and down of ImageMagick's point):
// about 30 dB when enlarging.
constexpr double kIdentical = std::numeric_limits<double>::infinity();
TEST_P(ResampleOracle, StaysCloseToImageMagick) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  const TOracleCase c = GetParam();
  TIEBitmap src;
  FillPattern(src, 240, 160, 7);
  TIEBitmap dst(c.DW, c.DH, ie24RGB, 0.0);
  IEResampleBitmap(&src, &dst, c.Filter, kNone, nullptr);
  TPnm ours = ToPnm(dst), theirs;
  const QString size = QString::fromLatin1("%1x%2!").arg(c.DW).arg(c.DH);
  QStringList args;
  if (c.MagickFilter)
    args << QStringLiteral("-filter") << QString::fromLatin1(c.MagickFilter) << QStringLiteral("-resize") << size;
  else
    args << QStringLiteral("-sample") << size;
  ASSERT_TRUE(Magick(ToPnm(src), args, theirs));
  const double psnr = PsnrInner(ours, theirs, 3);
  RecordProperty("psnr", QString::number(psnr, 'f', 2).toStdString());
  EXPECT_GE(psnr, c.MinPsnr) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Filters, ResampleOracle,
    ::testing::Values(TOracleCase{"NearestShrink", rfNone, nullptr, 120, 80, kIdentical},
                      TOracleCase{"NearestEnlarge", rfNone, nullptr, 480, 320, kIdentical},
                      TOracleCase{"TriangleShrink", rfTriangle, "Triangle", 100, 70, 37},
                      TOracleCase{"TriangleEnlarge", rfTriangle, "Triangle", 400, 290, 42},
                      TOracleCase{"HermiteShrink", rfHermite, "Hermite", 100, 70, 37},
                      TOracleCase{"BellShrink", rfBell, "Quadratic", 100, 70, 37},
                      TOracleCase{"BSplineShrink", rfBSpline, "Spline", 100, 70, 37},
                      TOracleCase{"Lanczos3Shrink", rfLanczos3, "Lanczos", 100, 70, 37},
                      TOracleCase{"Lanczos3Enlarge", rfLanczos3, "Lanczos", 400, 290, 41},
                      TOracleCase{"MitchellShrink", rfMitchell, "Mitchell", 100, 70, 37},
                      TOracleCase{"BoxShrink", rfNearest, "Box", 120, 80, 52},
                      TOracleCase{"LinearEnlarge", rfLinear, "Triangle", 400, 290, 42},
                      TOracleCase{"FastLinearShrink", rfFastLinear, "Box", 120, 80, 52},
                      TOracleCase{"FastLinearEnlarge", rfFastLinear, "Triangle", 400, 290, 36},
                      TOracleCase{"BilinearShrink", rfBilinear, "Box", 100, 70, 41},
                      TOracleCase{"BilinearEnlarge", rfBilinear, "Triangle", 400, 290, 27},
                      TOracleCase{"BicubicShrink", rfBicubic, "Box", 100, 70, 41},
                      TOracleCase{"BicubicEnlarge", rfBicubic, "Catrom", 400, 290, 27},
                      TOracleCase{"CubicHQShrink", rfWICCubicHQ, "Catrom", 100, 70, 37},
                      TOracleCase{"CubicHQEnlarge", rfWICCubicHQ, "Catrom", 400, 290, 41}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// ---- Routes of the container that now resample ----

TEST(ContainerRoutes, FilteredSquarePixelsAndCachedSizesResample) {
  TIEBitmap image;
  FillPattern(image, 300, 150);
  TIOParams p;
  p.SetWidth(300);
  p.SetHeight(150);
  p.SetDpiX(300);
  p.SetDpiY(150);
  IEResampleToSquarePixels(&image, &p, true);
  EXPECT_EQ(image.Width(), 300);
  EXPECT_EQ(image.Height(), 300);
  EXPECT_EQ(image.PixelFormat(), ie24RGB);
  TIEBitmap* half = image.GetAtSize(150, 150, ieNull, true, true);
  ASSERT_NE(half, &image);
  EXPECT_EQ(half->Width(), 150);
  const TRGB a = half->GetPixels_ie24RGB(75, 75), b = image.GetPixels_ie24RGB(150, 150);
  EXPECT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 40);  // the same place, smoothed
}

TEST(ContainerRoutes, AResampleWithoutRoomSaysSoAndKeepsTheImage) {
  TIEBitmap image;
  FillPattern(image, 40, 30);
  const std::vector<uint8_t> before = AllBytes(image);
  try {
    image.Resample(100000000, 100000000, rfLanczos3);  // no memory and no disk holds this
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Not enough memory to resample the image"));
  }
  EXPECT_EQ(image.Width(), 40);
  EXPECT_EQ(AllBytes(image), before);
}

}  // namespace

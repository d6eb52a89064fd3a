#include "imaging/processing/analysis/image_compare.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/worker_pool.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct TChannelSums {
  std::array<int64_t, 3> Abs{}, Sq{};
  std::array<int32_t, 3> Peak{};
};

void AddRow(const uint8_t* a, const uint8_t* b, int32_t w, TChannelSums& s) {
  for (int32_t x = 0; x < w; ++x)
    for (int c = 0; c < 3; ++c) {
      const int32_t d = int32_t(b[size_t(x) * 3 + size_t(c)]) - int32_t(a[size_t(x) * 3 + size_t(c)]);
      const int32_t ad = std::abs(d);
      s.Abs[size_t(c)] += ad;
      s.Sq[size_t(c)] += int64_t(d) * d;
      s.Peak[size_t(c)] = std::max(s.Peak[size_t(c)], ad);
    }
}

}  // namespace

void IEImageEqualityStats(TIEBitmap* Image, TIEBitmap* Second, double& psnr_min, double& psnr_max, double& mse_min,
                          double& mse_max, double& rmse_min, double& rmse_max, double& pae_min, double& pae_max,
                          double& mae_min, double& mae_max, bool& Equal) {
  psnr_min = mse_min = rmse_min = pae_min = mae_min = 1e9;
  psnr_max = mse_max = rmse_max = pae_max = mae_max = 0;
  Equal = true;
  const int32_t w = Image->Width(), h = Image->Height();
  TChannelSums total;
  if (w > 0 && h > 0) {
    const std::vector<uint8_t*> ra = proc_rows::MemoryRows(Image), rb = proc_rows::MemoryRows(Second);
    const bool inMemory = !ra.empty() && !rb.empty();
    const std::vector<TIERowStrip> strips = IESplitRows(h, inMemory ? IEProcThreadCount(Image) : 1);
    std::vector<TChannelSums> part(strips.size());
    std::vector<uint8_t> rowA;
    IERunStrips(int32_t(strips.size()), [&](int32_t s) {
      const TIERowStrip strip = strips[size_t(s)];
      for (int32_t y = strip.First; y < strip.First + strip.Count; ++y) {
        if (inMemory) {
          AddRow(ra[size_t(y)], rb[size_t(y)], w, part[size_t(s)]);
          continue;
        }
        // A file-backed image hands out one row at a time: the first row is
        // copied before the second is asked for.
        const auto* a = proc_rows::RowOf(Image, y, proc_rows::TRowUse::kRead);
        rowA.assign(a, a + size_t(w) * 3);
        const auto* b = proc_rows::RowOf(Second, y, proc_rows::TRowUse::kRead);
        AddRow(rowA.data(), b, w, part[size_t(s)]);
      }
    });
    for (const TChannelSums& p : part)
      for (size_t c = 0; c < 3; ++c) {
        total.Abs[c] += p.Abs[c];
        total.Sq[c] += p.Sq[c];
        total.Peak[c] = std::max(total.Peak[c], p.Peak[c]);
      }
  }
  // Two empty images have no pixel to differ: they count as identical
  // rather than dividing by zero.
  const double n = double(std::max<int64_t>(int64_t(w) * h, 1));
  auto track = [](double v, double& lo, double& hi) {
    if (v > hi) hi = v;
    if (v < lo) lo = v;
  };
  for (size_t c = 0; c < 3; ++c) {
    const double mse = double(total.Sq[c]) / n;
    const double mae = double(total.Abs[c]) / n;
    const double rmse = std::sqrt(mse);
    const double psnr = mse != 0 ? 20 * std::log10(255 / rmse) : 0;
    track(psnr, psnr_min, psnr_max);
    track(mse, mse_min, mse_max);
    track(rmse, rmse_min, rmse_max);
    track(double(total.Peak[c]), pae_min, pae_max);
    track(mae, mae_min, mae_max);
    if (total.Peak[c] != 0) Equal = false;
  }
}

double IEGrayDifference(const TRGB& P1, uint8_t A1, const TRGB& P2, uint8_t A2, int32_t CoefR, int32_t CoefG,
                        int32_t CoefB, bool CheckAlpha) {
  auto grey = [&](const TRGB& p, uint8_t a) {
    int32_t g = (CoefR * p.r + CoefG * p.g + CoefB * p.b) / 100;
    if (CheckAlpha) g += int32_t(std::nearbyint((255 - g) * (255 - a) / 255.0));
    return g;
  };
  return std::abs(grey(P1, A1) - grey(P2, A2)) / 255.0;
}

double IEColorDistance(const TRGB& P1, uint8_t A1, const TRGB& P2, uint8_t A2, bool CheckAlpha) {
  double m, dR, dG, dB;
  if (!CheckAlpha) {
    m = (double(P1.r) + P2.r) / 2;
    dR = double(P1.r) - P2.r;
    dG = double(P1.g) - P2.g;
    dB = double(P1.b) - P2.b;
  } else {
    const double k1 = (1 - A1 / 255.0) * 255, k2 = (1 - A2 / 255.0) * 255;
    m = std::nearbyint((P1.r + k1 + P2.r + k2) / 2);
    dR = std::nearbyint((P1.r + k1) - (P2.r + k2));
    dG = std::nearbyint((P1.g + k1) - (P2.g + k2));
    dB = std::nearbyint((P1.b + k1) - (P2.b + k2));
  }
  return std::sqrt((m / 256 + 2) * dR * dR + 4 * dG * dG + ((255 - m) / 256 + 2) * dB * dB) / 764.834;
}

double IECompareBitmapRects(TIEBitmap* Image, int32_t Left1, int32_t Top1, int32_t Width1, int32_t Height1,
                            TIEBitmap* Second, int32_t Left2, int32_t Top2, int32_t Width2, int32_t Height2,
                            TIEBitmap* DiffBitmap, bool CheckAlpha, double Coverage, TIECompareMethod CompareMethod) {
  // Rectangles are kept inside their images, so that no pixel outside is read.
  auto fit = [](TIEBitmap* b, int32_t& l, int32_t& t, int32_t& w, int32_t& h) {
    l = std::clamp(l, 0, b->Width());
    t = std::clamp(t, 0, b->Height());
    w = std::clamp(w, 0, b->Width() - l);
    h = std::clamp(h, 0, b->Height() - t);
  };
  fit(Image, Left1, Top1, Width1, Height1);
  fit(Second, Left2, Top2, Width2, Height2);
  const int32_t w = std::min(Width1, Width2), h = std::min(Height1, Height2);
  // No common pixel: the sizes alone decide (a strip of zero width or
  // height would otherwise divide zero by zero).
  if (w == 0 || h == 0) return Width1 == Width2 && Height1 == Height2 ? 1.0 : 0.0;
  if (DiffBitmap) {
    if (DiffBitmap->PixelFormat() != ie8g && DiffBitmap->PixelFormat() != ie8p) DiffBitmap->SetPixelFormat(ie8g);
    // A palette map keeps its palette through the new allocation.
    TIEBitmap palette;
    const bool paletted = DiffBitmap->PixelFormat() == ie8p;
    if (paletted && palette.Allocate(1, 1, ie8p, 0.0)) DiffBitmap->CopyPaletteTo(&palette);
    if (!DiffBitmap->Allocate(w, h, DiffBitmap->PixelFormat(), 255, 255))
      throw EIEException("Not enough memory for the difference map");
    if (paletted) palette.CopyPaletteTo(DiffBitmap);
  }
  int32_t cr, cg, cb;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cr, cg, cb);
  // Callers pass a fraction in (0, 1]; anything else samples every pixel
  // instead of giving a negative, infinite or inflated similarity.
  if (!(Coverage > 0 && Coverage <= 1)) Coverage = 1;
  int32_t xs = 1, ys = 1;
  const double r = 1 / Coverage;
  if (h > w) {
    if (h > r) ys = int32_t(std::ceil(r));
  } else if (w > r) {
    xs = int32_t(std::ceil(r));
  }
  TIEBitmap* alpha1 = CheckAlpha && Image->HasAlphaChannel(false) ? Image->AlphaChannelOpt() : nullptr;
  TIEBitmap* alpha2 = CheckAlpha && Second->HasAlphaChannel(false) ? Second->AlphaChannelOpt() : nullptr;
  auto distance = [&](const TRGB& p1, uint8_t a1, const TRGB& p2, uint8_t a2) {
    return CompareMethod == iecwColorMetric ? IEColorDistance(p1, a1, p2, a2, CheckAlpha)
                                            : IEGrayDifference(p1, a1, p2, a2, cr, cg, cb, CheckAlpha);
  };
  const int32_t rowsSampled = (h + ys - 1) / ys;
  std::vector<double> rowSum(size_t(rowsSampled), 0.0);

  // Rows of images in memory are walked directly on the worker threads;
  // anything else goes through the pixel accessors on this thread.
  const std::vector<uint8_t*> m1 = proc_rows::MemoryRows(Image), m2 = proc_rows::MemoryRows(Second);
  const std::vector<uint8_t*> ma1 = proc_rows::MemoryRows(alpha1), ma2 = proc_rows::MemoryRows(alpha2);
  const std::vector<uint8_t*> md = proc_rows::MemoryRows(DiffBitmap);
  const bool direct = Image->PixelFormat() == ie24RGB && Second->PixelFormat() == ie24RGB && !m1.empty() &&
                      !m2.empty() && (!alpha1 || !ma1.empty()) && (!alpha2 || !ma2.empty()) &&
                      (!DiffBitmap || !md.empty());
  if (direct) {
    const std::vector<TIERowStrip> strips =
        IESplitRows(rowsSampled, IEProcThreadCountFor(int64_t(w) * rowsSampled / xs));
    IERunStrips(int32_t(strips.size()), [&](int32_t s) {
      const TIERowStrip strip = strips[size_t(s)];
      for (int32_t i = strip.First; i < strip.First + strip.Count; ++i) {
        const int32_t dy = i * ys;
        const auto* p1 = reinterpret_cast<const TRGB*>(m1[size_t(Top1 + dy)]) + Left1;
        const auto* p2 = reinterpret_cast<const TRGB*>(m2[size_t(Top2 + dy)]) + Left2;
        const uint8_t* a1 = alpha1 ? ma1[size_t(Top1 + dy)] + Left1 : nullptr;
        const uint8_t* a2 = alpha2 ? ma2[size_t(Top2 + dy)] + Left2 : nullptr;
        uint8_t* d = DiffBitmap ? md[size_t(dy)] : nullptr;
        double sum = 0;
        for (int32_t dx = 0; dx < w; dx += xs) {
          const double v = distance(p1[dx], a1 ? a1[dx] : 255, p2[dx], a2 ? a2[dx] : 255);
          sum += v;
          if (d) d[dx] = uint8_t(std::clamp(std::nearbyint(v * 255), 0.0, 255.0));
        }
        rowSum[size_t(i)] = sum;
      }
    });
  } else {
    for (int32_t i = 0; i < rowsSampled; ++i) {
      const int32_t dy = i * ys;
      double sum = 0;
      for (int32_t dx = 0; dx < w; dx += xs) {
        const uint8_t a1 = alpha1 ? alpha1->GetPixels_ie8(Left1 + dx, Top1 + dy) : 255;
        const uint8_t a2 = alpha2 ? alpha2->GetPixels_ie8(Left2 + dx, Top2 + dy) : 255;
        const double v =
            distance(Image->GetPixels(Left1 + dx, Top1 + dy), a1, Second->GetPixels(Left2 + dx, Top2 + dy), a2);
        sum += v;
        if (DiffBitmap) DiffBitmap->SetPixels_ie8(dx, dy, uint8_t(std::clamp(std::nearbyint(v * 255), 0.0, 255.0)));
      }
      rowSum[size_t(i)] = sum;
    }
  }
  if (DiffBitmap) DiffBitmap->UnmapAllRows();
  // Added in row order: the same value whatever the number of threads.
  double sum = 0;
  for (double v : rowSum) sum += v;
  return 1 - sum / (double(w) * h * Coverage);
}

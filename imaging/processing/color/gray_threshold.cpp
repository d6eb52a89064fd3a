#include "imaging/processing/color/gray_threshold.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/read_access.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/analysis/channel_statistics.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

struct TWeights {
  int32_t R, G, B;
  uint8_t Gray(int32_t r, int32_t g, int32_t b) const {
    return uint8_t(std::clamp<int64_t>((int64_t(r) * R + int64_t(g) * G + int64_t(b) * B) / 100, 0, 255));
  }
};

TWeights ReadWeights() {
  TWeights w{};
  IEGetGlobalSettings()->GetColorToGrayCoefficients(w.R, w.G, w.B);
  return w;
}

// Grey levels of one row of a bitmap that is not ie1g.
class TGrayRows {
 public:
  TGrayRows(TIEBitmap* Bitmap, const TWeights& W) : fBitmap(Bitmap), fW(W), fFormat(Bitmap->PixelFormat()) {
    if (fFormat == ie8p)
      for (int32_t i = 0; i < 256; ++i) {
        const TRGB c = Bitmap->GetPalette(i);
        fPaletteGray[size_t(i)] = fW.Gray(c.r, c.g, c.b);
      }
    if (fFormat == ieCMYK || fFormat == ieCIELab) {
      fToRGB = std::make_unique<TIERowConversion>(fFormat, ie24RGB, IEConvertContextFromSettings());
      fRGB.resize(size_t(Bitmap->Width()) * 3);
    }
  }
  bool Usable() const {
    switch (fFormat) {
      case ie8p: case ie8g: case ie16g: case ie24RGB: case ie32RGB: case ie32f: case ie48RGB: return true;
      case ieCMYK: case ieCIELab: return fToRGB && fToRGB->IsValid();
      default: return false;
    }
  }
  // Columns x1 .. x2-1 of row y into Out; false when the row cannot be had.
  bool Row(int32_t y, int32_t x1, int32_t x2, uint8_t* Out) {
    const auto* s = static_cast<const uint8_t*>(fBitmap->GetScanline(y));
    if (!s) return false;
    const int32_t n = x2 - x1;
    switch (fFormat) {
      case ie8p:
        for (int32_t i = 0; i < n; ++i) Out[i] = fPaletteGray[s[x1 + i]];
        break;
      case ie8g:
        for (int32_t i = 0; i < n; ++i) Out[i] = fW.Gray(s[x1 + i], s[x1 + i], s[x1 + i]);
        break;
      case ie16g: {
        const auto* w = reinterpret_cast<const uint16_t*>(s);
        for (int32_t i = 0; i < n; ++i) {
          const int32_t v = w[x1 + i] >> 8;
          Out[i] = fW.Gray(v, v, v);
        }
        break;
      }
      case ie24RGB:
        for (int32_t i = 0; i < n; ++i) {
          const uint8_t* p = s + size_t(x1 + i) * 3;
          Out[i] = fW.Gray(p[2], p[1], p[0]);
        }
        break;
      case ie32RGB:
        for (int32_t i = 0; i < n; ++i) {
          const uint8_t* p = s + size_t(x1 + i) * 4;
          Out[i] = fW.Gray(p[2], p[1], p[0]);
        }
        break;
      case ie32f: {
        const auto* f = reinterpret_cast<const float*>(s);
        for (int32_t i = 0; i < n; ++i) {
          // Values outside 0 .. 1 (and NaN) are held to black and white.
          const double v = double(f[x1 + i]) * 255;
          const int32_t t = std::isnan(v) ? 0 : int32_t(std::trunc(std::clamp(v, 0.0, 255.0)));
          Out[i] = fW.Gray(t, t, t);
        }
        break;
      }
      case ie48RGB: {
        const auto* w = reinterpret_cast<const uint16_t*>(s);
        for (int32_t i = 0; i < n; ++i) {
          const uint16_t* p = w + size_t(x1 + i) * 3;  // red, green, blue
          Out[i] = fW.Gray(p[0] >> 8, p[1] >> 8, p[2] >> 8);
        }
        break;
      }
      default: {
        fToRGB->Convert(s, fRGB.data(), fBitmap->Width());
        for (int32_t i = 0; i < n; ++i) {
          const uint8_t* p = fRGB.data() + size_t(x1 + i) * 3;
          Out[i] = fW.Gray(p[2], p[1], p[0]);
        }
        break;
      }
    }
    return true;
  }

 private:
  TIEBitmap* fBitmap;
  TWeights fW;
  TIEPixelFormat fFormat;
  uint8_t fPaletteGray[256] = {};
  std::unique_ptr<TIERowConversion> fToRGB;
  std::vector<uint8_t> fRGB;
};

int32_t SetBits(uint8_t v) {
  static constexpr int32_t kNibble[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
  return kNibble[v & 15] + kNibble[v >> 4];
}

}  // namespace

void IECalcGrayHistogram(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TIEGrayHistogram& Hist) {
  Hist.fill(0);
  if (!Bitmap || Bitmap->IsEmpty()) return;
  if (x2 == 0) x2 = Bitmap->Width();
  if (y2 == 0) y2 = Bitmap->Height();
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Bitmap->Width());
  y2 = std::min(y2, Bitmap->Height());
  if (x2 <= x1 || y2 <= y1) return;
  TIEReadAccess access(Bitmap);
  if (Bitmap->PixelFormat() == ie1g) {
    int64_t white = 0;
    ForEachRow(Bitmap, y1, y2, TRowUse::kRead, [&](uint8_t* s, int32_t) {
      int32_t x = x1;
      for (; x < x2 && (x & 7); ++x) white += (s[x >> 3] >> (7 - (x & 7))) & 1;
      for (; x + 8 <= x2; x += 8) white += SetBits(s[x >> 3]);
      for (; x < x2; ++x) white += (s[x >> 3] >> (7 - (x & 7))) & 1;
    });
    const int64_t all = int64_t(x2 - x1) * (y2 - y1);
    // The counters are 32 bits wide; a larger count stops at their top.
    const auto held = [](int64_t v) { return int32_t(std::min<int64_t>(v, std::numeric_limits<int32_t>::max())); };
    Hist[1] = held(white);
    Hist[0] = held(all - white);
    return;
  }
  TGrayRows rows(Bitmap, ReadWeights());
  if (!rows.Usable()) return;
  std::vector<uint8_t> gray(size_t(x2 - x1));
  for (int32_t y = y1; y < y2; ++y) {
    if (!rows.Row(y, x1, x2, gray.data())) throw EIEException("Cannot read a row of the image");
    for (uint8_t g : gray)
      if (Hist[g] < std::numeric_limits<int32_t>::max()) ++Hist[g];
  }
  Bitmap->UnmapAllRows();
}

int32_t IEMaxEntropyThreshold(const TIEGrayHistogram& Hist, double Total) {
  if (Total <= 0) return -2;
  double p[256];
  double all = 0;
  for (int k = 0; k < 256; ++k) {
    p[k] = Hist[size_t(k)] / Total;
    if (p[k] > 0) all -= p[k] * std::log(p[k]);
  }
  // Of equal entropies the first level wins; a split whose two sides each
  // hold one grey level has entropy 0 and still counts, so that an image of
  // two levels keeps them apart.
  double best = -std::numeric_limits<double>::infinity();
  int32_t threshold = -2;
  double below = 0, belowEntropy = 0;
  for (int t = 1; t < 256; ++t) {
    below += p[t - 1];
    if (p[t - 1] > 0) belowEntropy -= p[t - 1] * std::log(p[t - 1]);
    if (below <= 0 || below >= 1 - 1e-12) continue;
    const double j = std::log(below * (1 - below)) + belowEntropy / below + (all - belowEntropy) / (1 - below);
    if (j > best + 1e-12) {
      best = j;
      threshold = t;
    }
  }
  return threshold;
}

int32_t IEThresholdTo1Bit(TIEBitmap* Source, TIEBitmap* Dest, int32_t Threshold, TProgressRec& Progress) {
  if (!Source || !Dest || Source == Dest || Dest->PixelFormat() != ie1g) return -1;
  const int32_t width = Source->Width(), height = Source->Height();
  if (width != Dest->Width() || height != Dest->Height() || width <= 0 || height <= 0) return -1;
  TIEReadAccess sourceAccess(Source);
  if (Source->PixelFormat() == ie1g) {
    const size_t bytes = size_t(std::min(Source->RowLen(), Dest->RowLen()));
    ForEachRow(Source, 0, height, TRowUse::kRead, [&](const uint8_t* s, int32_t y) {
      const std::vector<uint8_t> row(s, s + bytes);
      std::memcpy(proc_rows::RowOf(Dest, y, TRowUse::kWrite), row.data(), bytes);
    });
    Dest->UnmapAllRows();
    return -1;
  }
  const TWeights weights = ReadWeights();
  TGrayRows rows(Source, weights);
  if (!rows.Usable()) return -1;
  if (Threshold == -2) {
    TIEGrayHistogram hist;
    IECalcGrayHistogram(Source, 0, 0, 0, 0, hist);
    Threshold = IEMaxEntropyThreshold(hist, double(width) * double(height));
  } else if (Threshold == -1) {
    int32_t r, g, b;
    IEAverageChannels(Source, r, g, b);
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    // A mean of 0 would make every pixel of a black image white: black
    // stays black.
    Threshold = std::max<int32_t>(weights.Gray(r, g, b), 1);
  }
  std::vector<uint8_t> gray(static_cast<size_t>(width));
  TRowProgress progress = TRowProgress::EveryRow(Progress, TRowPercent::kDonePadded);
  ForEachRow(0, height, progress, [&](int32_t y) {
    if (!rows.Row(y, 0, width, gray.data())) throw EIEException("Cannot read a row of the image");
    uint8_t* d = proc_rows::RowOf(Dest, y, TRowUse::kWrite);
    std::memset(d, 0, size_t((width + 7) / 8));
    for (int32_t x = 0; x < width; ++x)
      if (gray[size_t(x)] >= Threshold) d[x >> 3] |= uint8_t(0x80u >> (x & 7));
  });
  Dest->UnmapAllRows();
  Source->UnmapAllRows();
  return Threshold;
}

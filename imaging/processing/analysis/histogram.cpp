#include "imaging/processing/analysis/histogram.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/pixel/color_conversion.h"
#include "imaging/processing/engine/row_access.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

struct TArea {
  int32_t x1, y1, x2, y2;
  bool Empty() const { return x2 <= x1 || y2 <= y1; }
};

TArea Clip(TIEBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return {std::max(x1, 0), std::max(y1, 0), std::min(x2, B->Width()), std::min(y2, B->Height())};
}

uint8_t ClampByte(double v) {
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : uint8_t(v);
}

int32_t Grey(int32_t r, int32_t g, int32_t b, int32_t cr, int32_t cg, int32_t cb) {
  return std::clamp((r * cr + g * cg + b * cb) / 100, 0, 255);
}

}  // namespace

void IECalcHistogram(TIEHistogram& Hist, TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     TIEMask* Mask, THistogramKind Content) {
  if (!Bitmap || Bitmap->Width() <= 0) return;
  size_t length;
  if (Content == THistogramKind{hkHue}) {
    length = 360;
  } else {
    const int32_t channels = std::max(Bitmap->ChannelCount(), 1);
    const int32_t bits = std::clamp(Bitmap->BitCount() / channels, 1, 16);
    length = size_t(1) << bits;
  }
  Hist.assign(length, THistogramItem{});
  const TIEPixelFormat f = Bitmap->PixelFormat();
  if (f != ie8g && f != ie16g && f != ie24RGB && f != ie32RGB) return;
  const TArea a = Clip(Bitmap, x1, y1, x2, y2);
  if (a.Empty()) return;
  const bool useMask = Mask && !Mask->IsEmpty();
  int32_t cr, cg, cb;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cr, cg, cb);
  const bool kr = Content.Contains(hkRed), kg = Content.Contains(hkGreen), kb = Content.Contains(hkBlue);
  const bool kgray = Content.Contains(hkGray), khue = Content.Contains(hkHue);
  ForEachRow(Bitmap, a.y1, a.y2, TRowUse::kRead, [&](const uint8_t* row, int32_t y) {
    for (int32_t x = a.x1; x < a.x2; ++x) {
      if (useMask && !Mask->IsPointInside(x, y)) continue;
      if (f == ie8g || f == ie16g) {
        const size_t v = f == ie8g ? row[x] : reinterpret_cast<const uint16_t*>(row)[x];
        if (v >= length) continue;
        if (kr) ++Hist[v].R;
        if (kg) ++Hist[v].G;
        if (kb) ++Hist[v].B;
        if (kgray) ++Hist[v].Gray;
        continue;
      }
      const uint8_t* p = row + size_t(x) * (f == ie24RGB ? 3 : 4);
      if (length >= 256) {
        if (kr) ++Hist[p[2]].R;
        if (kg) ++Hist[p[1]].G;
        if (kb) ++Hist[p[0]].B;
        if (kgray) ++Hist[size_t(Grey(p[2], p[1], p[0], cr, cg, cb))].Gray;
      }
      if (khue) {
        int32_t h, s, v;
        RGBToHSV99(TRGB{p[0], p[1], p[2]}, h, s, v);
        const size_t i = std::min(size_t(std::trunc(h / 360.0 * double(length))), length - 1);
        ++Hist[i].Hue;
      }
    }
  });
}

void IEHistAutoEqualizeBitmap(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              const TProgressRec& Progress) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB || Bitmap->IsEmpty()) return;
  const TArea a = Clip(Bitmap, x1, y1, x2, y2);
  if (a.Empty()) return;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  TIEHistogram hist;
  IECalcHistogram(hist, Bitmap, 0, 0, W, H, nullptr, THistogramKind{hkRed, hkGreen, hkBlue, hkGray});
  const double s = double(W) * H / 256;
  uint8_t Low[256], High[256];
  {
    int64_t j = 0;
    double sum = 0;
    for (int i = 0; i < 256; ++i) {
      Low[i] = uint8_t(std::clamp<int64_t>(j, 0, 255));
      sum += hist[size_t(i)].Gray;
      while (sum > s) {
        ++j;
        sum -= s;
      }
      High[i] = uint8_t(std::clamp<int64_t>(j, 0, 255));
    }
  }
  int32_t cr, cg, cb;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cr, cg, cb);
  // The rows the neighbourhoods reach, as they were.
  const int32_t r0 = std::max(a.y1 - 1, 0), r1 = std::min(a.y2, H - 1);
  const size_t rowBytes = size_t(W) * 3;
  const std::vector<uint8_t> src = proc_rows::ReadBand(Bitmap, r0, r1, rowBytes);
  auto px = [&](int32_t x, int32_t y) { return src.data() + size_t(y - r0) * rowBytes + size_t(x) * 3; };
  TRowProgress progress = TRowProgress::Changed(Progress, TRowPercent::kDone);
  ForEachRow(Bitmap, a.y1, a.y2, TRowUse::kWrite, progress, [&](uint8_t* out, int32_t y) {
    const int32_t ys[3] = {std::max(y - 1, 0), y, std::min(y + 1, H - 1)};
    for (int32_t x = a.x1; x < a.x2; ++x) {
      const int32_t xs[3] = {std::max(x - 1, 0), x, std::min(x + 1, W - 1)};
      int32_t sum[3] = {0, 0, 0};
      for (int32_t yy : ys)
        for (int32_t xx : xs)
          for (int c = 0; c < 3; ++c) sum[c] += px(xx, yy)[c];
      const uint8_t avg[3] = {uint8_t(sum[0] / 9), uint8_t(sum[1] / 9), uint8_t(sum[2] / 9)};
      const uint8_t* p = px(x, y);
      const int32_t g = Grey(p[2], p[1], p[0], cr, cg, cb);
      const int32_t n = Grey(avg[2], avg[1], avg[0], cr, cg, cb);
      uint8_t* o = out + size_t(x) * 3;
      if (Low[g] == High[g]) {
        for (int c = 0; c < 3; ++c) o[c] = Low[p[c]];
      } else if (n > High[g]) {
        for (int c = 0; c < 3; ++c) o[c] = High[p[c]];
      } else if (n < Low[g]) {
        for (int c = 0; c < 3; ++c) o[c] = Low[p[c]];
      } else {
        for (int c = 0; c < 3; ++c) o[c] = avg[c];
      }
    }
  });
}

void IEHistEqualizeBitmap(TIEBitmap* Bitmap, TRGB LoThresh, TRGB HiThresh, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2, const TProgressRec& Progress) {
  if (!Bitmap || (Bitmap->PixelFormat() != ie24RGB && Bitmap->PixelFormat() != ie32RGB)) return;
  HiThresh.r = std::max<uint8_t>(HiThresh.r, 1);
  HiThresh.g = std::max<uint8_t>(HiThresh.g, 1);
  HiThresh.b = std::max<uint8_t>(HiThresh.b, 1);
  if (LoThresh == HiThresh) return;
  const TArea a = Clip(Bitmap, x1, y1, x2, y2);
  if (a.Empty()) return;
  // Tables of blue, green, red (the byte order of the pixels).
  const uint8_t lo[3] = {LoThresh.b, LoThresh.g, LoThresh.r}, hi[3] = {HiThresh.b, HiThresh.g, HiThresh.r};
  uint8_t T[3][256];
  for (int c = 0; c < 3; ++c) {
    const double D = lo[c] == 255 ? 1 : 255.0 - lo[c];
    for (int i = 0; i < 256; ++i) {
      const uint8_t A = ClampByte(std::nearbyint((i - lo[c]) / D * 255));
      T[c][i] = ClampByte(std::nearbyint(A / double(hi[c]) * 255));
    }
  }
  const size_t n = size_t(Bitmap->BitCount() / 8);
  TRowProgress progress = TRowProgress::Changed(Progress, TRowPercent::kDone);
  ForEachRow(Bitmap, a.y1, a.y2, TRowUse::kWrite, progress, [&](uint8_t* row, int32_t) {
    for (int32_t x = a.x1; x < a.x2; ++x) {
      uint8_t* p = row + size_t(x) * n;
      for (int c = 0; c < 3; ++c) p[c] = T[c][p[c]];
    }
  });
}

int32_t IECountColors(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!Bitmap) return 0;
  const TIEPixelFormat f = Bitmap->PixelFormat();
  const TArea a = Clip(Bitmap, x1, y1, x2, y2);
  if (a.Empty()) return 0;
  if (f == ie1g) {
    bool seen[2] = {false, false};
    for (int32_t y = a.y1; y < a.y2; ++y) {
      const auto* row = static_cast<const uint8_t*>(Bitmap->GetScanline(y));
      if (!row) continue;
      for (int32_t x = a.x1; x < a.x2; ++x) seen[(row[x >> 3] & (0x80 >> (x & 7))) ? 1 : 0] = true;
      if (seen[0] && seen[1]) return 2;
    }
    return int32_t(seen[0]) + int32_t(seen[1]);
  }
  if (f != ie24RGB && f != ie32RGB) return 0;
  const size_t n = f == ie24RGB ? 3 : 4;
  std::unordered_set<uint32_t> colours;
  colours.reserve(262144);
  ForEachRow(Bitmap, a.y1, a.y2, TRowUse::kRead, [&](const uint8_t* row, int32_t) {
    for (int32_t x = a.x1; x < a.x2; ++x) {
      const uint8_t* p = row + size_t(x) * n;
      colours.insert(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
  });
  return int32_t(colours.size());
}

int64_t IECountTransparentPixels(TIEBitmap* Bitmap, uint8_t MaxAlpha) {
  if (!Bitmap || !Bitmap->HasAlphaChannel(false)) return 0;
  TIEBitmap* alpha = Bitmap->AlphaChannelOpt();
  int64_t count = 0;
  ForEachRow(alpha, 0, alpha->Height(), TRowUse::kRead, [&](const uint8_t* row, int32_t) {
    for (int32_t x = 0; x < alpha->Width(); ++x) count += row[x] <= MaxAlpha ? 1 : 0;
  });
  return count;
}

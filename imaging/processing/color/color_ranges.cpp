#include "imaging/processing/color/color_ranges.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/color_conversion.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/settings/ie_global_settings.h"

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

inline uint8_t ClampInt(int64_t v) { return uint8_t(std::clamp<int64_t>(v, 0, 255)); }
inline uint8_t RoundClamp(double v) {
  const double r = std::nearbyint(v);
  if (!(r > 0)) return 0;
  return r >= 255 ? 255 : uint8_t(r);
}

// The rectangle held inside the bitmap; false when nothing is left of it or
// the bitmap is not ie24RGB.
bool Clip24(TIEBitmap* Bitmap, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB) return false;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Bitmap->Width());
  y2 = std::min(y2, Bitmap->Height());
  return x2 > x1 && y2 > y1;
}

TRGB* Row24(TIEBitmap* Bitmap, int32_t y) {
  return reinterpret_cast<TRGB*>(proc_rows::RowOf(Bitmap, y, TRowUse::kWrite));
}

// Trunc((p - Light) / Lamp x 128), held far outside the table's reach so
// that a lamp far off the image cannot overflow the integer.
inline int32_t LampOffset(int32_t p, int32_t Light, int32_t Lamp) {
  const double t = std::trunc(double(p - int64_t(Light)) / Lamp * 128);
  return int32_t(std::clamp(t, -1e6, 1e6));
}

}  // namespace

void IECastColorRangeBitmap(TIEBitmap* Bitmap, const TRGB& BeginColor, const TRGB& EndColor, const TRGB& CastColor,
                            int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& Progress) {
  if (!Clip24(Bitmap, x1, y1, x2, y2)) return;
  TRowProgress progress = TRowProgress::Changed(Progress, TRowPercent::kDone);
  ForEachRow(Bitmap, y1, y2, TRowUse::kWrite, progress, [&](uint8_t* bytes, int32_t) {
    auto* row = reinterpret_cast<TRGB*>(bytes);
    for (int32_t x = x1; x < x2; ++x) {
      TRGB& p = row[x];
      if (p.r >= BeginColor.r && p.r <= EndColor.r && p.g >= BeginColor.g && p.g <= EndColor.g && p.b >= BeginColor.b &&
          p.b <= EndColor.b)
        p = CastColor;
    }
  });
}

int32_t IEMatchHSVRangeBitmap(TIEBitmap* Bitmap, int32_t HueBegin, int32_t HueEnd, int32_t SatBegin, int32_t SatEnd,
                              int32_t ValBegin, int32_t ValEnd, bool ColorizeMatched, const TRGB& MatchColor,
                              bool ColorizeNonMatched, const TRGB& NonMatchColor, int32_t x1, int32_t y1, int32_t x2,
                              int32_t y2, const TProgressRec& Progress) {
  if (!Clip24(Bitmap, x1, y1, x2, y2)) return 0;
  int32_t count = 0;
  TRowProgress progress = TRowProgress::Changed(Progress, TRowPercent::kDone);
  ForEachRow(Bitmap, y1, y2, TRowUse::kWrite, progress, [&](uint8_t* bytes, int32_t) {
    auto* row = reinterpret_cast<TRGB*>(bytes);
    for (int32_t x = x1; x < x2; ++x) {
      int32_t h, s, v;
      RGBToHSV99(row[x], h, s, v);
      if (h >= HueBegin && h <= HueEnd && s >= SatBegin && s <= SatEnd && v >= ValBegin && v <= ValEnd) {
        ++count;
        if (ColorizeMatched) row[x] = MatchColor;
      } else if (ColorizeNonMatched) {
        row[x] = NonMatchColor;
      }
    }
  });
  return count;
}

void IEMergeBitmaps(TIEBitmap* Bitmap, TIEBitmap* Source, int32_t pcf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    const TProgressRec& Progress) {
  if (!Source || Source->Width() <= 0 || Source->Height() <= 0 || !Clip24(Bitmap, x1, y1, x2, y2)) return;
  // The stretch wants one format on both sides: a source of another format
  // is read through a 24-bit copy.
  std::unique_ptr<TIEBitmap> source24;
  TIEBitmap* src = Source;
  if (Source->PixelFormat() != ie24RGB) {
    source24 = std::make_unique<TIEBitmap>();
    source24->Assign(Source);
    source24->SetPixelFormat(ie24RGB);
    if (source24->PixelFormat() != ie24RGB) return;
    src = source24.get();
  }
  TIEBitmap work;
  if (!work.Allocate(x2 - x1, y2 - y1, ie24RGB, -1, 255)) throw EIEException("Not enough memory for the selected area");
  IEStretchNearest(src, &work, nullptr, nullptr);
  const double keep = pcf / 100.0, take = (100 - pcf) / 100.0;
  TRowProgress progress = TRowProgress::Changed(Progress, TRowPercent::kDone);
  ForEachRow(y1, y2, progress, [&](int32_t y) {
    auto* d = reinterpret_cast<uint8_t*>(Row24(Bitmap, y) + x1);
    const auto* s = static_cast<const uint8_t*>(work.GetScanline(y - y1));
    for (int32_t i = 0; i < (x2 - x1) * 3; ++i) d[i] = RoundClamp(keep * d[i] + take * s[i]);
  });
  Bitmap->UnmapAllRows();
}

void IEMergeWithMask(TIEBitmap* Bitmap, TIEBitmap* Source, TIEBitmap* Mask, int32_t x1, int32_t y1, int32_t x2,
                     int32_t y2) {
  if (!Bitmap || !Source || !Mask || Source->PixelFormat() != ie24RGB || Mask->PixelFormat() != ie8g) return;
  if (Source->Width() != Bitmap->Width() || Source->Height() != Bitmap->Height() || Mask->Width() != Bitmap->Width() ||
      Mask->Height() != Bitmap->Height())
    return;
  if (!Clip24(Bitmap, x1, y1, x2, y2)) return;
  for (int32_t y = y1; y < y2; ++y) {
    auto* d = reinterpret_cast<uint8_t*>(Row24(Bitmap, y));
    const uint8_t* s = proc_rows::RowOf(Source, y, TRowUse::kRead);
    const uint8_t* m = proc_rows::RowOf(Mask, y, TRowUse::kRead);
    for (int32_t x = x1; x < x2; ++x) {
      const double a = m[x] / 255.0;
      for (int c = 0; c < 3; ++c) {
        const size_t i = size_t(x) * 3 + size_t(c);
        d[i] = uint8_t(std::trunc(d[i] * (1 - a) + s[i] * a));
      }
    }
  }
  Bitmap->UnmapAllRows();
}

void IEBumpMappingBitmap(TIEBitmap* Bitmap, int32_t LightX, int32_t LightY, int32_t LampX, int32_t LampY, int32_t pcf,
                         const TRGB& Color, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         const TProgressRec& Progress) {
  if (LampX == 0 || LampY == 0 || !Clip24(Bitmap, x1, y1, x2, y2)) return;
  // The lamp: bright at the middle of the table, dark from radius 1 out.
  std::vector<uint16_t> lamp(256 * 256);
  for (int32_t i = 0; i < 256; ++i)
    for (int32_t j = 0; j < 256; ++j) {
      const double u = (i - 128) / 128.0, v = (j - 128) / 128.0;
      lamp[size_t(i) * 256 + size_t(j)] = uint16_t(std::trunc(std::max(0.0, 1 - std::sqrt(u * u + v * v)) * 256));
    }
  lamp[128 * 256 + 128] = uint16_t((lamp[129 * 256 + 129] + lamp[127 * 256 + 127]) / 2);

  // The relief: the grey of every pixel of the rectangle.
  int32_t cr, cg, cb;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cr, cg, cb);
  const int32_t w = x2 - x1;
  std::vector<int32_t> relief(size_t(w) * size_t(y2 - y1));
  for (int32_t y = y1; y < y2; ++y) {
    const TRGB* row = Row24(Bitmap, y);
    for (int32_t x = x1; x < x2; ++x)
      relief[size_t(y - y1) * size_t(w) + size_t(x - x1)] =
          int32_t((int64_t(row[x].r) * cr + int64_t(row[x].g) * cg + int64_t(row[x].b) * cb) / 100);
  }
  auto R = [&](int32_t x, int32_t y) { return relief[size_t(y - y1) * size_t(w) + size_t(x - x1)]; };

  const double keep = pcf / 100.0, lampShare = (100 - pcf) / 100.0;
  TRowProgress progress = TRowProgress::EveryRow(Progress, TRowPercent::kDone);
  ForEachRow(Bitmap, y1, y2, TRowUse::kWrite, progress, [&](uint8_t* bytes, int32_t y) {
    auto* row = reinterpret_cast<TRGB*>(bytes);
    const int32_t up = std::max(y - 1, y1), down = std::min(y + 1, y2 - 1);
    const int32_t ty = LampOffset(y, LightY, LampY);
    for (int32_t x = x1; x < x2; ++x) {
      const int32_t left = std::max(x - 1, x1), right = std::min(x + 1, x2 - 1);
      const int32_t tx = LampOffset(x, LightX, LampX);
      const uint8_t nx = ClampInt(int64_t(R(right, y)) - R(left, y) - tx + 128);
      const uint8_t ny = ClampInt(int64_t(R(x, down)) - R(x, up) - ty + 128);
      const double L = lampShare * lamp[size_t(nx) * 256 + ny];
      TRGB& p = row[x];
      p.r = RoundClamp(p.r * keep + Color.r / 255.0 * L);
      p.g = RoundClamp(p.g * keep + Color.g / 255.0 * L);
      p.b = RoundClamp(p.b * keep + Color.b / 255.0 * L);
    }
  });
}

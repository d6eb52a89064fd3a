#include "imaging/processing/color/white_balance.h"

#include <algorithm>
#include <cmath>

#include "imaging/pixel/color_conversion.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/processing/engine/vazuzad_proc.h"

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

template <class T, class Fn>
void ForRowsOf(TIEBitmap* Bitmap, const TIEProgressEvent* OnProgress, TObject* Sender, Fn Row) {
  TRowProgress progress =
      OnProgress ? TRowProgress::Changed(*OnProgress, Sender, TRowPercent::kBeforeScaled) : TRowProgress();
  ForEachRow(Bitmap, 0, Bitmap->Height(), TRowUse::kWrite, progress,
             [&](uint8_t* r, int32_t) { Row(reinterpret_cast<T*>(r)); });
}

bool Usable24(TIEBitmap* Bitmap) {
  return Bitmap && Bitmap->PixelFormat() == ie24RGB && Bitmap->Width() > 0 && Bitmap->Height() > 0;
}

}  // namespace

void CalcAverageChannels(TIEBitmap* Bitmap, double (&Mean)[3]) {
  Mean[0] = Mean[1] = Mean[2] = 0;
  if (!Usable24(Bitmap)) return;
  const int32_t w = Bitmap->Width();
  double sum[3] = {};
  ForRowsOf<uint8_t>(Bitmap, nullptr, nullptr, [&](uint8_t* r) {
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) sum[c] += r[size_t(x) * 3 + size_t(c)];
  });
  const double n = double(w) * Bitmap->Height();
  for (int32_t c = 0; c < 3; ++c) Mean[c] = sum[c] / n;
}

void CalcChannelMinMax(TIEBitmap* Bitmap, int32_t (&Min)[3], int32_t (&Max)[3]) {
  for (int32_t c = 0; c < 3; ++c) Min[c] = 65535, Max[c] = 0;
  if (!Bitmap || Bitmap->Width() <= 0) return;
  const int32_t w = Bitmap->Width();
  auto visit = [&](auto* r) {
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t v = r[size_t(x) * 3 + size_t(c)];
        Min[c] = std::min(Min[c], v);
        Max[c] = std::max(Max[c], v);
      }
  };
  if (Bitmap->PixelFormat() == ie24RGB)
    ForRowsOf<uint8_t>(Bitmap, nullptr, nullptr, visit);
  else if (Bitmap->PixelFormat() == ie48RGB)
    ForRowsOf<uint16_t>(Bitmap, nullptr, nullptr, visit);
}

bool IsExcludedWhiteHue(double Hue) {
  return (Hue >= 0.01 && Hue <= 0.04) || (Hue >= 0.35 && Hue <= 0.5) || (Hue >= 0.57 && Hue <= 0.59);
}

void CalcWhiteReferenceAverage(TIEBitmap* Bitmap, double (&Mean)[3]) {
  Mean[0] = Mean[1] = Mean[2] = 255;
  if (!Usable24(Bitmap)) return;
  const int32_t w = Bitmap->Width();
  double sum[3] = {};
  int64_t count = 0;
  ForRowsOf<uint8_t>(Bitmap, nullptr, nullptr, [&](uint8_t* r) {
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = r + size_t(x) * 3;
      double hh, s, l;
      RGBToHSL(TRGB{p[0], p[1], p[2]}, hh, s, l);
      if (IsExcludedWhiteHue(hh) || !(s < 0.3) || !(l > 0.7)) continue;
      for (int32_t c = 0; c < 3; ++c) sum[c] += p[c];
      ++count;
    }
  });
  if (count > 0)
    for (int32_t c = 0; c < 3; ++c) Mean[c] = sum[c] / double(count);
}

void WhiteBalanceCoefBitmap(TIEBitmap* Bitmap, const TIEChannelCoefs& Coefs, const TIEProgressEvent& OnProgress,
                            TObject* Sender) {
  if (!Usable24(Bitmap)) return;
  uint8_t t[3][256];
  const double k[3] = {Coefs.Blue, Coefs.Green, Coefs.Red};
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t i = 0; i < 256; ++i) {
      // A coefficient that is not a number gives the identity entry.
      const double v = std::trunc(i * k[c]);
      t[c][i] = std::isnan(v) ? uint8_t(i) : uint8_t(std::clamp(v, 0.0, 255.0));
    }
  const int32_t w = Bitmap->Width();
  ForRowsOf<uint8_t>(Bitmap, &OnProgress, Sender, [&](uint8_t* r) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = r + size_t(x) * 3;
      p[0] = t[0][p[0]];
      p[1] = t[1][p[1]];
      p[2] = t[2][p[2]];
    }
  });
}

void WhiteBalanceGrayWorldBitmap(TIEBitmap* Bitmap, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Usable24(Bitmap)) return;
  double m[3];
  CalcAverageChannels(Bitmap, m);
  const double top = std::max({0.0, m[0], m[1], m[2]});
  auto coef = [&](double v) { return v == 0 ? 1.0 : top / v; };
  WhiteBalanceCoefBitmap(Bitmap, TIEChannelCoefs{coef(m[0]), coef(m[1]), coef(m[2])}, OnProgress, Sender);
}

void WhiteBalanceWhiteAtBitmap(TIEBitmap* Bitmap, int32_t x, int32_t y, const TIEProgressEvent& OnProgress,
                               TObject* Sender) {
  if (!Usable24(Bitmap) || x < 0 || y < 0 || x >= Bitmap->Width() || y >= Bitmap->Height()) return;
  int32_t mn[3], mx[3];
  CalcChannelMinMax(Bitmap, mn, mx);
  const TRGB p = Bitmap->GetPixels_ie24RGB(x, y);
  Bitmap->UnmapAllRows();
  const int32_t v[3] = {p.b, p.g, p.r};
  double k[3];
  for (int32_t c = 0; c < 3; ++c) k[c] = double(mx[c]) / double(std::max(1, v[c]));
  WhiteBalanceCoefBitmap(Bitmap, TIEChannelCoefs{k[0], k[1], k[2]}, OnProgress, Sender);
}

void WhiteBalanceAutoWhiteBitmap(TIEBitmap* Bitmap, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Usable24(Bitmap)) return;
  double m[3];
  CalcWhiteReferenceAverage(Bitmap, m);
  // A near-white pixel has lightness above 0.7, so no average is 0.
  WhiteBalanceCoefBitmap(Bitmap, TIEChannelCoefs{255 / m[0], 255 / m[1], 255 / m[2]}, OnProgress, Sender);
}

void AdjustGainOffsetBitmap(TIEBitmap* Bitmap, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  const TIEPixelFormat f = Bitmap->PixelFormat();
  if (f != ie24RGB && f != ie48RGB) return;
  const double full = f == ie24RGB ? 255 : 65535;
  int32_t mn[3], mx[3];
  CalcChannelMinMax(Bitmap, mn, mx);
  double k[3];
  for (int32_t c = 0; c < 3; ++c) k[c] = mx[c] > mn[c] ? full / double(mx[c] - mn[c]) : 0;
  const int32_t w = Bitmap->Width();
  auto row = [&](auto* r) {
    using T = std::remove_reference_t<decltype(*r)>;
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        if (k[c] == 0) continue;  // a flat channel has no range to stretch
        T& v = r[size_t(x) * 3 + size_t(c)];
        v = T(std::trunc(k[c] * (v - mn[c])));
      }
  };
  if (f == ie24RGB)
    ForRowsOf<uint8_t>(Bitmap, &OnProgress, Sender, row);
  else
    ForRowsOf<uint16_t>(Bitmap, &OnProgress, Sender, row);
}

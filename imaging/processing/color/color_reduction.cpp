#include "imaging/processing/color/color_reduction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/palette_quantizer.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/processing/color/gray_threshold.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/settings/ie_global_settings.h"

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

constexpr const char* kNoRoom = "Not enough memory for the converted image";

inline uint8_t AddClamped(uint8_t v, int32_t e) { return uint8_t(std::clamp(int32_t(v) + e, 0, 255)); }

}  // namespace

void IEConvertToBWOrdered(TIEBitmap* Bitmap, const TProgressRec& Progress) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB) return;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  TIEBitmap bw;
  if (!bw.Allocate(w, h, ie1g, -1, 255)) throw EIEException(kNoRoom);
  int32_t cr, cg, cb;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cr, cg, cb);
  std::vector<uint8_t> gray(size_t(std::max(w, 0)));
  TRowProgress progress = TRowProgress::Changed(Progress, TRowPercent::kDonePadded);
  ForEachRow(0, h, progress, [&](int32_t y) {
    const auto* s = reinterpret_cast<const TRGB*>(proc_rows::RowOf(Bitmap, y, TRowUse::kRead));
    uint8_t* d = proc_rows::RowOf(&bw, y, TRowUse::kWrite);
    for (int32_t x = 0; x < w; ++x)
      gray[size_t(x)] =
          uint8_t(std::min<int64_t>(255, (int64_t(s[x].r) * cr + int64_t(s[x].g) * cg + int64_t(s[x].b) * cb) / 100));
    IEGrayRowToBWOrdered(gray.data(), d, w, y);
    // Near-white counts as 64, above every entry of the matrix.
    for (int32_t x = 0; x < w; ++x)
      if (s[x].r > 250 && s[x].g > 250 && s[x].b > 250) d[x >> 3] = uint8_t(d[x >> 3] | (0x80u >> (x & 7)));
  });
  Bitmap->UnmapAllRows();
  Bitmap->TakeImage(&bw);
}

int32_t IEConvertToBWThreshold(TIEBitmap* Bitmap, int32_t Threshold, TProgressRec& Progress) {
  if (!Bitmap || Bitmap->PixelFormat() == ieNull) return Threshold;
  TIEBitmap bw;
  if (!bw.Allocate(Bitmap->Width(), Bitmap->Height(), ie1g, -1, 255)) throw EIEException(kNoRoom);
  const int32_t used = IEThresholdTo1Bit(Bitmap, &bw, Threshold, Progress);
  // An ie1g image is already black and white.
  if (Bitmap->PixelFormat() != ie1g) Bitmap->TakeImage(&bw);
  return used;
}

void IEQuantizeBitmap(TIEBitmap* Bitmap, int32_t NCol, TRGB* Palette, const TProgressRec& Progress) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB) return;
  const int32_t n = std::clamp(NCol, 2, 256);
  std::vector<TRGB> own;
  TRGB* map = Palette;
  // The quantiser fills up to 256 entries: a caller's palette smaller than
  // that is filled from a full-size one.
  if (!map || NCol < n) {
    own.assign(size_t(n), TRGB{});
    map = own.data();
  }
  TIEQuantizer q(Bitmap, map, n, false);
  if (Palette && map != Palette) std::copy(own.begin(), own.begin() + std::max(NCol, 0), Palette);
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  TRowProgress progress = TRowProgress::Changed(Progress, TRowPercent::kDonePadded);
  ForEachRow(Bitmap, 0, h, TRowUse::kWrite, progress, [&](uint8_t* bytes, int32_t) {
    auto* row = reinterpret_cast<TRGB*>(bytes);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t i = q.GetRGBIndex(row[x]);
      if (i >= 0 && i < n) row[x] = map[i];
    }
  });
}

void IEDiffuseToPalette(TIEBitmap* Source, TIEBitmap* Dest, int32_t NCol) {
  if (!Source || !Dest || Source == Dest || Source->PixelFormat() != ie24RGB) return;
  const int32_t n = std::clamp(NCol, 2, 256);
  std::vector<TRGB> pal(size_t(n), TRGB{});
  { TIEQuantizer q(Source, pal.data(), n, false); }
  const int32_t w = Source->Width(), h = Source->Height();
  if (!Dest->Allocate(w, h, ie8p, -1, 255)) throw EIEException(kNoRoom);
  Dest->SetPaletteUsed(n);
  for (int32_t i = 0; i < n; ++i) Dest->SetPalette(i, pal[size_t(i)]);

  // Two rows of the source, carrying the diffused error.
  std::vector<TRGB> cur(static_cast<size_t>(w)), next(static_cast<size_t>(w));
  auto load = [&](std::vector<TRGB>& buf, int32_t y) {
    const auto* s = reinterpret_cast<const TRGB*>(proc_rows::RowOf(Source, y, proc_rows::TRowUse::kRead));
    std::copy(s, s + w, buf.begin());
  };
  if (h > 0) load(cur, 0);
  if (h > 1) load(next, 1);
  ForEachRow(Dest, 0, h, TRowUse::kWrite, [&](uint8_t* d, int32_t y) {
    for (int32_t x = 0; x < w; ++x) {
      const TRGB c = cur[size_t(x)];
      int32_t best = 0, bestDist = -1;
      for (int32_t i = 0; i < n; ++i) {
        const int32_t dr = c.r - pal[size_t(i)].r, dg = c.g - pal[size_t(i)].g, db = c.b - pal[size_t(i)].b;
        const int32_t dist = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || dist < bestDist) {
          bestDist = dist;
          best = i;
        }
      }
      d[x] = uint8_t(best);
      const TRGB& p = pal[size_t(best)];
      const int32_t err[3] = {c.r - p.r, c.g - p.g, c.b - p.b};
      for (int k = 0; k < 3; ++k) {
        auto ch = [k](TRGB& px) -> uint8_t& { return k == 0 ? px.r : k == 1 ? px.g : px.b; };
        const int32_t e = err[k];
        if (x + 1 < w) ch(cur[size_t(x) + 1]) = AddClamped(ch(cur[size_t(x) + 1]), e * 7 / 16);
        if (y + 1 < h) {
          if (x >= 1) ch(next[size_t(x) - 1]) = AddClamped(ch(next[size_t(x) - 1]), e * 3 / 16);
          ch(next[size_t(x)]) = AddClamped(ch(next[size_t(x)]), e * 5 / 16);
          if (x + 1 < w) ch(next[size_t(x) + 1]) = AddClamped(ch(next[size_t(x) + 1]), e / 16);
        }
      }
    }
    std::swap(cur, next);
    if (y + 2 < h) load(next, y + 2);
  });
  Source->UnmapAllRows();
}

int32_t IEFindNearestPaletteColor(const TRGB* Palette, int32_t Count, const TRGB& Color) {
  int32_t best = 0, bestDist = 1000;
  for (int32_t i = 0; Palette && i < Count; ++i) {
    const int32_t d =
        std::abs(Color.r - Palette[i].r) + std::abs(Color.g - Palette[i].g) + std::abs(Color.b - Palette[i].b);
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

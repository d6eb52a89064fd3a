// The per-format render stages of TIEBitmap and its display adjustments
// (black and white points, contrast, channel offsets, colour map and the
// mask that limits them). The adjustments never touch the container's
// pixels: they only change what a stage writes into the 24-bit destination.
//
// Every stage walks the drawn area row by row on row pointers. The work per
// pixel is settled once per call (lookup tables for the 8-bit adjustments,
// a weight table for the alpha), so the inner loops only index.
#include "imaging/container/cmyk_conversion.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/pixel/blend_modes.h"
#include "imaging/pixel/strip_pool.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the 24-bit copy loop reads pixels as little-endian words");

namespace {

// 16.16 contrast factor of the 8-bit paths.
double ContrastFactor(int32_t Contrast) {
  if (Contrast >= 0) return 1.0 + double(Contrast) / 10.0;
  return 1.0 - std::sqrt(-double(Contrast)) / 10.0;
}

int64_t ContrastK(int32_t Contrast) {
  // Clamped so that a huge contrast saturates instead of overflowing.
  const double k = std::trunc(ContrastFactor(Contrast) * 65536.0);
  return int64_t(std::clamp(k, -2147483648.0, 2147483647.0));
}

inline uint8_t ContrastByte(int32_t v, int64_t Offset, int64_t K) {
  const int64_t t = ((int64_t(v) + Offset - 128) * K) / 65536 + 128;
  return t < 0 ? uint8_t(0) : (t > 255 ? uint8_t(255) : uint8_t(t));
}

// Black/white stretch of a value on the source's own scale.
inline uint8_t StretchValue(double v, double Black, double White) {
  const double mid = (White + Black) / 2.0;
  const double range = White - Black;
  if (v <= mid - range / 2.0) return 0;
  if (v > mid + range / 2.0) return 255;
  const double r = std::floor(((v - mid) / range + 0.5) * 255.0 + 0.5);
  return r <= 0 ? uint8_t(0) : (r >= 255 ? uint8_t(255) : uint8_t(r));
}

struct GrayCoefs {
  int32_t R = 21, G = 71, B = 8;
};

GrayCoefs CurrentGrayCoefs() {
  GrayCoefs c;
  if (TIEGlobalSettings* s = IEGetGlobalSettings()) s->GetColorToGrayCoefficients(c.R, c.G, c.B);
  return c;
}

// Everything a stage settles before its loops.
struct StageSetup {
  TIEBitmap* Dest = nullptr;
  const int32_t* XTable = nullptr;
  const int32_t* YTable = nullptr;
  int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool SolidBackground = false;
  bool RowReuse = false;  // the format may copy a repeated row from the row above
  TIERenderOperation Op = ielNormal;
  // Alpha stages.
  bool Alpha = false;
  bool UseAlpha = false;
  bool AlphaInPixel = false;      // ie32RGB iaRGBA: the pixel's fourth byte
  TIEBitmap* AlphaCh = nullptr;   // the separate channel, when UseAlpha reads it
  const uint8_t* AlphaRow = nullptr;
  int32_t Weight[256] = {};       // Trunc(min(Transparency, a) x Opacity) x 1024
  // Colour map.
  const TIEArrayOfTRGB* Map = nullptr;
  GrayCoefs Coefs;
  // Where the adjustments apply; null = everywhere.
  TIEMask* Mask = nullptr;
};

bool MaskLimits(TIEMask* Mask) { return Mask && !Mask->IsEmpty(); }

// Checks the drawn area against both images and the tables against the
// source, so that a stage never reads or writes outside them.
bool PrepareArea(TIEBitmap* Self, StageSetup& s, TIEBitmap* Dest, const int32_t* XTable, const int32_t* YTable,
                 int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!Dest || Dest->PixelFormat() != ie24RGB) return false;
  s.Dest = Dest;
  s.x1 = std::max(x1, 0);
  s.y1 = std::max(y1, 0);
  s.x2 = std::min(x2, Dest->Width() - 1);
  s.y2 = std::min(y2, Dest->Height() - 1);
  if (s.x2 < s.x1 || s.y2 < s.y1) return false;
  if (!XTable || !YTable) return false;
  // Tables are indexed from the requested x1, y1.
  s.XTable = XTable + (s.x1 - x1);
  s.YTable = YTable + (s.y1 - y1);
  const int32_t w = Self->Width(), h = Self->Height();
  for (int32_t i = 0; i <= s.x2 - s.x1; ++i)
    if (s.XTable[i] < 0 || s.XTable[i] >= w) return false;
  for (int32_t i = 0; i <= s.y2 - s.y1; ++i)
    if (s.YTable[i] < 0 || s.YTable[i] >= h) return false;
  return true;
}

void PrepareWeights(StageSetup& s, int32_t Transparency, double Opacity) {
  const int32_t t = std::clamp(Transparency, 0, 255);
  const double o = std::clamp(Opacity, 0.0, 1.0);
  for (int32_t a = 0; a < 256; ++a) s.Weight[a] = int32_t(std::trunc(double(std::min(t, a)) * o)) * 1024;
}

void PrepareAlpha(TIEBitmap* Self, StageSetup& s, int32_t Transparency, bool UseAlpha, const uint8_t* AlphaRow,
                  double Opacity, bool AlphaInPixel) {
  s.Alpha = true;
  s.AlphaRow = AlphaRow;
  PrepareWeights(s, Transparency, Opacity);
  if (!UseAlpha) return;
  if (AlphaInPixel) {
    s.UseAlpha = true;
    s.AlphaInPixel = true;
    return;
  }
  // The existing channel only: reading AlphaChannel would give the source an
  // opaque channel as a side effect of being drawn.
  TIEBitmap* a = Self->AlphaChannelOpt();
  if (a && a->PixelFormat() == ie8g && a->Width() >= Self->Width() && a->Height() >= Self->Height()) {
    s.UseAlpha = true;
    s.AlphaCh = a;
  }
}

inline void BlendChannel(uint8_t& d, uint8_t t, int32_t w1024) {
  d = uint8_t(int32_t(d) + ((int32_t(t) - int32_t(d)) * w1024 >> 18));
}

// Puts px on d: as it is, or through the blend mode Op with Blend; with
// Weighted, that result is then mixed into d by the weight w1024.
inline void PutPixel(TRGB& d, const TRGB& px, bool Blend, bool Weighted, int32_t w1024, TIERenderOperation Op,
                     int32_t y) {
  if (!Weighted) {
    if (!Blend)
      d = px;
    else
      BlendRGBPixel(px, d, Op, y);
    return;
  }
  TRGB t = d;
  if (!Blend)
    t = px;
  else
    BlendRGBPixel(px, t, Op, y);
  BlendChannel(d.r, t.r, w1024);
  BlendChannel(d.g, t.g, w1024);
  BlendChannel(d.b, t.b, w1024);
}

// What a stage's pixel function answers.
enum PixelResult : uint8_t {
  kSkip = 0,      // leave the destination alone
  kAdjusted = 1,  // goes through the blend mode
  kPlain = 2,     // outside the adjustments mask: drawn as it is
};

// The common row loop. Pixel(srcRow, sx, sy, out) converts and adjusts one
// source pixel into out and answers a PixelResult (true counts as kAdjusted).
template <class PixelFn>
void RunStage(TIEBitmap* Self, StageSetup& s, PixelFn&& Pixel) {
  const int32_t n = s.x2 - s.x1 + 1;
  const bool reuse = s.RowReuse && s.SolidBackground;
  std::vector<uint8_t> previous;
  if (reuse) previous.resize(size_t(n) * 3);
  int32_t previousRow = -1;
  const bool normal = s.Op == ielNormal;
  const bool mapped = s.Map && !s.Map->empty();
  for (int32_t y = s.y1; y <= s.y2; ++y) {
    const int32_t sy = s.YTable[y - s.y1];
    auto* d = static_cast<uint8_t*>(s.Dest->GetScanline(y));
    if (!d) continue;
    d += size_t(s.x1) * 3;
    // Only the drawn columns are copied: the rest of the row may lie
    // outside the update rectangle.
    if (reuse && sy == previousRow) {
      std::memcpy(d, previous.data(), previous.size());
      continue;
    }
    const auto* src = static_cast<const uint8_t*>(Self->GetScanline(sy));
    if (!src) continue;
    const uint8_t* arow = nullptr;
    if (s.UseAlpha && s.AlphaCh) {
      arow = static_cast<const uint8_t*>(s.AlphaCh->GetScanline(sy));
      if (!arow) continue;
    }
    auto* dp = reinterpret_cast<TRGB*>(d);
    for (int32_t i = 0; i < n; ++i, ++dp) {
      const int32_t sx = s.XTable[i];
      TRGB px;
      const int r = int(Pixel(src, sx, sy, px));
      if (r == kSkip) continue;
      const bool blend = !normal && r == kAdjusted;
      int32_t w = 0;
      if (s.Alpha) {
        if (s.UseAlpha)
          w = s.Weight[s.AlphaInPixel ? src[size_t(sx) * 4 + 3] : arow[sx]];
        else if (s.AlphaRow)
          w = int32_t(s.AlphaRow[sx]) * 1024;  // already Transparency x Opacity
        else
          w = s.Weight[255];
      }
      PutPixel(*dp, px, blend, s.Alpha, w, s.Op, y);
      if (mapped) TIEBitmap::ApplyColorMap(*dp, *s.Map, s.Coefs.R, s.Coefs.G, s.Coefs.B);
    }
    if (reuse) {
      std::memcpy(previous.data(), d, previous.size());
      previousRow = sy;
    }
  }
}

// Offsets and contrast of one 8-bit channel as a table, followed by the
// stretch when one applies.
void BuildChannelLut(uint8_t* Lut, int32_t Offset, int64_t K, bool Stretch, double Black, double White) {
  for (int32_t v = 0; v < 256; ++v) {
    uint8_t c = ContrastByte(v, Offset, K);
    if (Stretch) c = StretchValue(c, Black, White);
    Lut[v] = c;
  }
}

}  // namespace

// ---- Display adjustments ----

void TIEBitmap::SetChannelOffset(TIEChannel Ch, int32_t Value) {
  if (Ch > iecBlue) return;
  fChannelOffset[Ch] = Value;
  fEnableChannelOffset = fChannelOffset[0] != 0 || fChannelOffset[1] != 0 || fChannelOffset[2] != 0;
  Changed();
}

TIEMask* TIEBitmap::AdjustmentsMask() {
  if (!fAdjustmentsMask) fAdjustmentsMask = IEOwn(new TIEMask());
  return fAdjustmentsMask.get();
}

void TIEBitmap::AssignColorMap(const TIEArrayOfTRGB& Map) { fColorMap = Map; }

void TIEBitmap::ApplyColorMap(TRGB& Pixel, const TIEArrayOfTRGB& Map, int32_t CoefR, int32_t CoefG, int32_t CoefB) {
  const size_t n = Map.size();
  if (n == 0) return;
  int64_t grey = (int64_t(Pixel.r) * CoefR + int64_t(Pixel.g) * CoefG + int64_t(Pixel.b) * CoefB) / 100;
  // Coefficients that do not sum to 100 must not index past the map.
  grey = std::clamp<int64_t>(grey, 0, 255);
  size_t index = n == 256 ? size_t(grey) : size_t(grey) * n / 256;
  if (index >= n) index = n - 1;
  Pixel = Map[index];
}

// ---- Shared set-up of the stages ----

namespace {

// What the adjusted 24- and 32-bit paths share.
struct RGBAdjust {
  bool Active = false;
  bool Stretch = false;
  uint8_t Lut[3][256];  // indexed by TIEChannel
};

// The set-up every stage starts with: the checked area and tables, the
// colour map, the mask of the adjustments and, for the formats that have
// them, the blend mode. False when nothing is drawn.
bool PrepareStage(TIEBitmap* Self, const TIERenderStageArgs& A, TIEMask* AdjustmentsMask, bool BlendModes,
                  StageSetup& s) {
  if (!PrepareArea(Self, s, A.Dest, A.XTable, A.YTable, A.x1, A.y1, A.x2, A.y2)) return false;
  s.Op = BlendModes ? A.RenderOperation : ielNormal;
  s.SolidBackground = A.SolidBackground;
  s.Coefs = CurrentGrayCoefs();
  s.Map = &Self->ColorMap();
  s.Mask = MaskLimits(AdjustmentsMask) ? AdjustmentsMask : nullptr;
  return true;
}

// Pixels of b, g, r first, Stride bytes apart, drawn as they are.
template <size_t Stride>
void RunPlainRGB(TIEBitmap* Self, StageSetup& s) {
  RunStage(Self, s, [](const uint8_t* src, int32_t sx, int32_t, TRGB& out) {
    const uint8_t* p = src + size_t(sx) * Stride;
    out = TRGB{p[0], p[1], p[2]};
    return true;
  });
}

// The adjusted 24-bit path: offsets, contrast and the black and white
// stretch through lookup tables, inside the adjustments mask.
void RunAdjusted24(TIEBitmap* Self, StageSetup& s, const int32_t* Offsets, int32_t Contrast, double Black,
                   double White) {
  const bool stretch = White - Black != 0;
  // Repeated rows are only copied while no stretch applies.
  s.RowReuse = !stretch;
  RGBAdjust adj;
  const int64_t K = ContrastK(Contrast);
  for (int c = 0; c < 3; ++c) BuildChannelLut(adj.Lut[c], Offsets[c], K, stretch, Black, White);
  TIEMask* mask = s.Mask;
  RunStage(Self, s, [&](const uint8_t* src, int32_t sx, int32_t sy, TRGB& out) {
    const uint8_t* p = src + size_t(sx) * 3;
    if (!mask || mask->IsPointInside(sx, sy)) {
      out.b = adj.Lut[iecBlue][p[0]];
      out.g = adj.Lut[iecGreen][p[1]];
      out.r = adj.Lut[iecRed][p[2]];
    } else {
      out = TRGB{p[0], p[1], p[2]};
      return kPlain;
    }
    return kAdjusted;
  });
}

}  // namespace

// ---- ie24RGB ----

void TIEBitmap::Render_ie24RGB(const TIERenderStageArgs& A) {
  if (IsVirtual()) {
    Render_Virtual(A);
    return;
  }
  const bool adjusted = fEnableChannelOffset || fContrast != 0 || A.RenderOperation != ielNormal ||
                        fWhiteValue != fBlackValue || !fColorMap.empty();
  if (!adjusted && A.XStep == 16384 && A.YStep == 16384) {
    // 1:1 without adjustment: straight row copies, no tables.
    if (!A.Dest || A.Dest->PixelFormat() != ie24RGB) return;
    const int32_t cx1 = std::max(A.x1, 0), cy1 = std::max(A.y1, 0);
    const int32_t cx2 = std::min(A.x2, A.Dest->Width() - 1), cy2 = std::min(A.y2, A.Dest->Height() - 1);
    const int32_t sx = A.xSrc + (cx1 - A.xDst);
    if (cx2 < cx1 || sx < 0) return;
    const int32_t n = std::min(cx2 - cx1 + 1, Width() - sx);
    if (n <= 0) return;
    auto copyRows = [&](int32_t y0, int32_t y1) {
      for (int32_t y = y0; y < y1; ++y) {
        const int32_t sy = A.ySrc + (y - A.yDst);
        if (sy < 0 || sy >= Height()) continue;
        auto* d = static_cast<uint8_t*>(A.Dest->GetScanline(y));
        const auto* src = static_cast<const uint8_t*>(GetScanline(sy));
        if (d && src) std::memcpy(d + size_t(cx1) * 3, src + size_t(sx) * 3, size_t(n) * 3);
      }
    };
    // Large copies between images in memory (whose rows any thread may
    // reach) run in strips on the shared pool: a new target's first touch
    // of its pages costs as much as the copy.
    const int64_t bytes = int64_t(n) * 3 * (cy2 - cy1 + 1);
    const bool threads = Location() == ieMemory && A.Dest->Location() == ieMemory && !A.Dest->IsVirtual() &&
                         bytes >= (int64_t(4) << 20);
    const std::vector<TIERowStrip> strips = IESplitRows(cy2 - cy1 + 1, threads ? IEWorkerPoolSize() : 1);
    IERunStrips(int32_t(strips.size()), [&](int32_t i) {
      const TIERowStrip& st = strips[size_t(i)];
      copyRows(cy1 + st.First, cy1 + st.First + st.Count);
    });
    return;
  }
  StageSetup s;
  if (!PrepareStage(this, A, fAdjustmentsMask.get(), true, s)) return;
  s.RowReuse = true;
  if (!adjusted) {
    // Scaled copy: the hot loop of every view. Three bytes per pixel
    // through the column table, nothing else.
    const int32_t n = s.x2 - s.x1 + 1;
    std::vector<uint8_t> previous;
    int32_t previousRow = -1;
    // Byte offsets of the source pixels, once per call.
    std::vector<uint32_t> offsets(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) offsets[size_t(i)] = uint32_t(s.XTable[i]) * 3u;
    for (int32_t y = s.y1; y <= s.y2; ++y) {
      const int32_t sy = s.YTable[y - s.y1];
      auto* d = static_cast<uint8_t*>(A.Dest->GetScanline(y));
      if (!d) continue;
      d += size_t(s.x1) * 3;
      if (A.SolidBackground && sy == previousRow) {
        std::memcpy(d, previous.data(), previous.size());
        continue;
      }
      const auto* src = static_cast<const uint8_t*>(GetScanline(sy));
      if (!src) continue;
      const uint32_t* off = offsets.data();
      // One 32-bit load and store a pixel: the load starts a byte early
      // (never before the row) and the store spills one byte into the next
      // pixel, which is written right after; the last pixel is copied
      // exactly so that nothing past the drawn area changes.
      for (int32_t i = 0; i < n - 1; ++i) {
        const uint32_t o = off[i];
        uint32_t v;
        if (o != 0) {
          std::memcpy(&v, src + o - 1, 4);
          v >>= 8;
        } else {
          v = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
        }
        std::memcpy(d, &v, 4);
        d += 3;
      }
      std::memcpy(d, src + off[n - 1], 3);
      d += 3;
      if (A.SolidBackground) {
        d -= size_t(n) * 3;
        previous.assign(d, d + size_t(n) * 3);
        previousRow = sy;
      }
    }
    return;
  }
  RunAdjusted24(this, s, fChannelOffset, fContrast, fBlackValue, fWhiteValue);
}

void TIEBitmap::RenderAlpha_ie24RGB(const TIERenderStageArgs& A) {
  if (IsVirtual()) {
    RenderAlpha_Virtual(A);
    return;
  }
  StageSetup s;
  if (!PrepareStage(this, A, fAdjustmentsMask.get(), true, s)) return;
  s.RowReuse = true;
  PrepareAlpha(this, s, A.Transparency, A.UseAlpha, A.AlphaRow, A.Opacity, false);
  const bool adjusted = fEnableChannelOffset || fContrast != 0 || fWhiteValue != fBlackValue;
  if (!adjusted) {
    RunPlainRGB<3>(this, s);
    return;
  }
  RunAdjusted24(this, s, fChannelOffset, fContrast, fBlackValue, fWhiteValue);
}

// ---- ie32RGB: offsets, contrast, colour map, blend mode; no stretch, no mask ----

namespace {

void Run32(TIEBitmap* Self, StageSetup& s, bool Adjusted, const int32_t* Offsets, int32_t Contrast) {
  s.RowReuse = true;
  if (!Adjusted) {
    RunPlainRGB<4>(Self, s);
    return;
  }
  RGBAdjust adj;
  const int64_t K = ContrastK(Contrast);
  for (int c = 0; c < 3; ++c) BuildChannelLut(adj.Lut[c], Offsets[c], K, false, 0, 0);
  RunStage(Self, s, [&](const uint8_t* src, int32_t sx, int32_t, TRGB& out) {
    const uint8_t* p = src + size_t(sx) * 4;
    out.b = adj.Lut[iecBlue][p[0]];
    out.g = adj.Lut[iecGreen][p[1]];
    out.r = adj.Lut[iecRed][p[2]];
    return true;
  });
}

}  // namespace

void TIEBitmap::Render_ie32RGB(const TIERenderStageArgs& A) {
  StageSetup s;
  if (!PrepareStage(this, A, fAdjustmentsMask.get(), true, s)) return;
  Run32(this, s, fEnableChannelOffset || fContrast != 0, fChannelOffset, fContrast);
}

void TIEBitmap::RenderAlpha_ie32RGB(const TIERenderStageArgs& A) {
  StageSetup s;
  if (!PrepareStage(this, A, fAdjustmentsMask.get(), true, s)) return;
  PrepareAlpha(this, s, A.Transparency, A.UseAlpha, A.AlphaRow, A.Opacity, AlphaLocation() == iaRGBA);
  Run32(this, s, fEnableChannelOffset || fContrast != 0, fChannelOffset, fContrast);
}

// ---- Grey, palette and Lab formats: pixel to TRGB, then the colour map ----

namespace {

// The 8-bit grey table of one call: stretch inside the mask, plain outside.
struct GreyLuts {
  uint8_t Adjusted[256];
  bool Stretch = false;
};

}  // namespace

namespace {

struct GreyState {
  double Black, White;
  TIEMask* Mask;
  bool Stretch() const { return White - Black != 0; }
};

GreyState GreyOf(TIEBitmap* b, const StageSetup& s) { return GreyState{b->BlackValue(), b->WhiteValue(), s.Mask}; }

void Stage_ie1g(TIEBitmap* Self, StageSetup& s) {
  s.RowReuse = true;
  RunStage(Self, s, [](const uint8_t* src, int32_t sx, int32_t, TRGB& out) {
    const uint8_t v = (src[sx >> 3] & uint8_t(0x80u >> (uint32_t(sx) & 7u))) ? 255 : 0;
    out = TRGB{v, v, v};
    return true;
  });
}

void Stage_ie8g(TIEBitmap* Self, StageSetup& s) {
  const GreyState g = GreyOf(Self, s);
  GreyLuts lut;
  lut.Stretch = g.Stretch();
  for (int32_t v = 0; v < 256; ++v) lut.Adjusted[v] = lut.Stretch ? StretchValue(v, g.Black, g.White) : uint8_t(v);
  RunStage(Self, s, [&](const uint8_t* src, int32_t sx, int32_t sy, TRGB& out) {
    uint8_t v = src[sx];
    if (lut.Stretch && (!g.Mask || g.Mask->IsPointInside(sx, sy))) v = lut.Adjusted[v];
    out = TRGB{v, v, v};
    return true;
  });
}

void Stage_ie8p(TIEBitmap* Self, StageSetup& s) {
  if (Self->PaletteLength() <= 0) return;  // nothing is drawn without a palette
  TRGB pal[256];
  for (int32_t i = 0; i < 256; ++i) pal[i] = Self->GetPalette(i);
  RunStage(Self, s, [&](const uint8_t* src, int32_t sx, int32_t, TRGB& out) {
    out = pal[src[sx]];
    return true;
  });
}

// A grey format read one sample at a time: stretched between the black and
// white values inside the mask, mapped plainly outside it.
template <typename Sample, typename Plain, typename Stretched>
void RunGreyStage(TIEBitmap* Self, StageSetup& s, Plain plain, Stretched stretched) {
  const GreyState g = GreyOf(Self, s);
  const bool stretch = g.Stretch();
  RunStage(Self, s, [&](const uint8_t* src, int32_t sx, int32_t sy, TRGB& out) {
    Sample w;
    std::memcpy(&w, src + size_t(sx) * sizeof(Sample), sizeof(Sample));
    const uint8_t v = stretch && (!g.Mask || g.Mask->IsPointInside(sx, sy)) ? stretched(w, g) : plain(w);
    out = TRGB{v, v, v};
    return true;
  });
}

void Stage_ie16g(TIEBitmap* Self, StageSetup& s) {
  RunGreyStage<uint16_t>(
      Self, s, [](uint16_t w) { return uint8_t(w >> 8); },
      [](uint16_t w, const GreyState& g) { return StretchValue(w, g.Black, g.White); });
}

void Stage_ie32f(TIEBitmap* Self, StageSetup& s) {
  RunGreyStage<float>(
      Self, s,
      [](float f) {
        // NaN counts as 0.
        const double c = f > 0 ? std::min(double(f), 1.0) : 0.0;
        return uint8_t(std::trunc(c * 255.0));
      },
      [](float f, const GreyState& g) { return StretchValue(std::isnan(f) ? 0.0 : double(f), g.Black, g.White); });
}

void Stage_ieCIELab(TIEBitmap* Self, StageSetup& s) {
  RunStage(Self, s, [](const uint8_t* src, int32_t sx, int32_t, TRGB& out) {
    TCIELab lab;
    std::memcpy(&lab, src + size_t(sx) * 3, 3);
    out = IEPixelLabToRGB(lab);
    return true;
  });
}

}  // namespace

namespace {

// A stage of a format without blend modes: the pixel loop alone, with or
// without the alpha weights.
void RunFormatStage(TIEBitmap* Self, const TIERenderStageArgs& A, TIEMask* AdjustmentsMask, bool WithAlpha,
                    void (*Stage)(TIEBitmap*, StageSetup&)) {
  StageSetup s;
  if (!PrepareStage(Self, A, AdjustmentsMask, false, s)) return;
  if (WithAlpha) PrepareAlpha(Self, s, A.Transparency, A.UseAlpha, A.AlphaRow, A.Opacity, false);
  Stage(Self, s);
}

}  // namespace

void TIEBitmap::Render_ie1g(const TIERenderStageArgs& A) {
  RunFormatStage(this, A, fAdjustmentsMask.get(), false, Stage_ie1g);
}
void TIEBitmap::RenderAlpha_ie1g(const TIERenderStageArgs& A) {
  RunFormatStage(this, A, fAdjustmentsMask.get(), true, Stage_ie1g);
}
void TIEBitmap::Render_ie8g(const TIERenderStageArgs& A) {
  RunFormatStage(this, A, fAdjustmentsMask.get(), false, Stage_ie8g);
}
void TIEBitmap::RenderAlpha_ie8g(const TIERenderStageArgs& A) {
  RunFormatStage(this, A, fAdjustmentsMask.get(), true, Stage_ie8g);
}
void TIEBitmap::Render_ie8p(const TIERenderStageArgs& A) {
  RunFormatStage(this, A, fAdjustmentsMask.get(), false, Stage_ie8p);
}
void TIEBitmap::RenderAlpha_ie8p(const TIERenderStageArgs& A) {
  RunFormatStage(this, A, fAdjustmentsMask.get(), true, Stage_ie8p);
}
void TIEBitmap::Render_ie16g(const TIERenderStageArgs& A) {
  RunFormatStage(this, A, fAdjustmentsMask.get(), false, Stage_ie16g);
}
void TIEBitmap::RenderAlpha_ie16g(const TIERenderStageArgs& A) {
  RunFormatStage(this, A, fAdjustmentsMask.get(), true, Stage_ie16g);
}
void TIEBitmap::Render_ie32f(const TIERenderStageArgs& A) {
  RunFormatStage(this, A, fAdjustmentsMask.get(), false, Stage_ie32f);
}
void TIEBitmap::RenderAlpha_ie32f(const TIERenderStageArgs& A) {
  RunFormatStage(this, A, fAdjustmentsMask.get(), true, Stage_ie32f);
}
void TIEBitmap::Render_ieCIELab(const TIERenderStageArgs& A) {
  RunFormatStage(this, A, fAdjustmentsMask.get(), false, Stage_ieCIELab);
}
void TIEBitmap::RenderAlpha_ieCIELab(const TIERenderStageArgs& A) {
  RunFormatStage(this, A, fAdjustmentsMask.get(), true, Stage_ieCIELab);
}

// ---- ieCMYK: whole rows through the CMYK row conversion ----

namespace {

void Stage_ieCMYK(TIEBitmap* Self, StageSetup& s, TIEICC* Profile) {
  const int32_t n = s.x2 - s.x1 + 1;
  std::vector<uint8_t> work(size_t(n) * 4);
  std::vector<uint32_t> weights;
  if (s.Alpha) weights.resize(size_t(n));
  const bool mapped = s.Map && !s.Map->empty();
  for (int32_t y = s.y1; y <= s.y2; ++y) {
    const int32_t sy = s.YTable[y - s.y1];
    auto* d = static_cast<uint8_t*>(s.Dest->GetScanline(y));
    if (!d) continue;
    d += size_t(s.x1) * 3;
    const auto* src = static_cast<const uint8_t*>(Self->GetScanline(sy));
    if (!src) continue;
    const uint8_t* arow = nullptr;
    if (s.UseAlpha && s.AlphaCh) {
      arow = static_cast<const uint8_t*>(s.AlphaCh->GetScanline(sy));
      if (!arow) continue;
    }
    for (int32_t i = 0; i < n; ++i) {
      const int32_t sx = s.XTable[i];
      std::memcpy(&work[size_t(i) * 4], src + size_t(sx) * 4, 4);
      if (s.Alpha) {
        int32_t w;
        if (s.UseAlpha)
          w = s.Weight[arow[sx]];
        else if (s.AlphaRow)
          w = int32_t(s.AlphaRow[sx]) * 1024;
        else
          w = s.Weight[255];
        weights[size_t(i)] = uint32_t(w);
      }
    }
    const uint32_t* wp = s.Alpha ? weights.data() : nullptr;
    if (Profile)
      IECMYKRowToRGBWithProfile(work.data(), d, n, wp, Profile);
    else
      IECMYKRowToRGB(work.data(), d, n, wp);
    if (mapped) {
      auto* dp = reinterpret_cast<TRGB*>(d);
      for (int32_t i = 0; i < n; ++i) TIEBitmap::ApplyColorMap(dp[i], *s.Map, s.Coefs.R, s.Coefs.G, s.Coefs.B);
    }
  }
}

}  // namespace

namespace {

const TIEArrayOfTRGB kNoColorMap;

// The prepared transform from the image's profile to the render profile,
// when colour management applies; null for the plain formula.
TIEICC* CMYKRenderProfile(TIEBitmap* Self) {
  TIEGlobalSettings* g = IEGetGlobalSettings();
  TIEICC* profile = Self->ColorProfile();
  if (!g || !g->ApplyColorProfileOnRendering() || !profile || !profile->IsValid()) return nullptr;
  if (!profile->InitTransform(Self->RenderColorProfile(), 2, 1, 0, 0)) return nullptr;
  return profile;
}

}  // namespace

void TIEBitmap::Render_ieCMYK(const TIERenderStageArgs& A) {
  StageSetup s;
  if (!PrepareStage(this, A, fAdjustmentsMask.get(), false, s)) return;
  s.Map = &kNoColorMap;
  Stage_ieCMYK(this, s, CMYKRenderProfile(this));
}

void TIEBitmap::RenderAlpha_ieCMYK(const TIERenderStageArgs& A) {
  StageSetup s;
  if (!PrepareStage(this, A, fAdjustmentsMask.get(), false, s)) return;
  s.Map = &kNoColorMap;
  PrepareAlpha(this, s, A.Transparency, A.UseAlpha, A.AlphaRow, A.Opacity, false);
  Stage_ieCMYK(this, s, CMYKRenderProfile(this));
}

// ---- ie48RGB: 16-bit channels ----

namespace {

struct RGB48Adjust {
  double F = 1;
  int64_t Offset[3] = {0, 0, 0};  // by TIEChannel
  bool Stretch = false;
  double Black = 0, White = 0;
};

inline uint8_t Adjust48(uint16_t v16, int64_t Offset, const RGB48Adjust& a) {
  double v = v16;
  if (a.Stretch) v = double(StretchValue(v, a.Black, a.White)) * 257.0;
  const double t = std::trunc((v + double(Offset) - 32768.0) * a.F + 32768.0);
  if (t <= 0) return 0;
  if (t >= 65536.0) return 255;
  return uint8_t(int32_t(t) / 256);
}

void Stage_ie48RGB(TIEBitmap* Self, StageSetup& s, bool Adjusted, const RGB48Adjust& a) {
  if (!Adjusted) {
    RunStage(Self, s, [](const uint8_t* src, int32_t sx, int32_t, TRGB& out) {
      uint16_t c[3];  // r, g, b
      std::memcpy(c, src + size_t(sx) * 6, 6);
      out = TRGB{uint8_t(c[2] >> 8), uint8_t(c[1] >> 8), uint8_t(c[0] >> 8)};
      return true;
    });
    return;
  }
  TIEMask* mask = s.Mask;
  RunStage(Self, s, [&](const uint8_t* src, int32_t sx, int32_t sy, TRGB& out) {
    uint16_t c[3];
    std::memcpy(c, src + size_t(sx) * 6, 6);
    if (!mask || mask->IsPointInside(sx, sy)) {
      out.r = Adjust48(c[0], a.Offset[iecRed], a);
      out.g = Adjust48(c[1], a.Offset[iecGreen], a);
      out.b = Adjust48(c[2], a.Offset[iecBlue], a);
    } else {
      out = TRGB{uint8_t(c[2] >> 8), uint8_t(c[1] >> 8), uint8_t(c[0] >> 8)};
      return kPlain;
    }
    return kAdjusted;
  });
}

}  // namespace

void TIEBitmap::Render_ie48RGB(const TIERenderStageArgs& A) {
  StageSetup s;
  if (!PrepareStage(this, A, fAdjustmentsMask.get(), true, s)) return;
  RGB48Adjust a;
  a.F = ContrastFactor(fContrast);
  for (int c = 0; c < 3; ++c) a.Offset[c] = fChannelOffset[c];
  a.Stretch = fWhiteValue - fBlackValue != 0;
  a.Black = fBlackValue;
  a.White = fWhiteValue;
  const bool adjusted = fEnableChannelOffset || fContrast != 0 || a.Stretch;
  Stage_ie48RGB(this, s, adjusted, a);
}

void TIEBitmap::RenderAlpha_ie48RGB(const TIERenderStageArgs& A) {
  StageSetup s;
  if (!PrepareStage(this, A, fAdjustmentsMask.get(), true, s)) return;
  PrepareAlpha(this, s, A.Transparency, A.UseAlpha, A.AlphaRow, A.Opacity, false);
  RGB48Adjust a;  // the alpha stage has no stretch
  a.F = ContrastFactor(fContrast);
  for (int c = 0; c < 3; ++c) a.Offset[c] = fChannelOffset[c];
  Stage_ie48RGB(this, s, fEnableChannelOffset || fContrast != 0, a);
}

// ---- Virtual containers: the provider, then the pixel handler ----

namespace {

void RunVirtual(TIEBitmap* Self, StageSetup& s, const TIERenderVirtualPixel& Handler, bool Adjusted,
                const RGBAdjust& adj) {
  const int32_t n = s.x2 - s.x1 + 1;
  const bool normal = s.Op == ielNormal;
  const bool mapped = s.Map && !s.Map->empty();
  for (int32_t y = s.y1; y <= s.y2; ++y) {
    const int32_t sy = s.YTable[y - s.y1];
    auto* d = static_cast<uint8_t*>(s.Dest->GetScanline(y));
    if (!d) continue;
    auto* dp = reinterpret_cast<TRGB*>(d + size_t(s.x1) * 3);
    const uint8_t* arow = nullptr;
    if (s.UseAlpha && s.AlphaCh) {
      arow = static_cast<const uint8_t*>(s.AlphaCh->GetScanline(sy));
      if (!arow) continue;
    }
    for (int32_t i = 0; i < n; ++i, ++dp) {
      const int32_t sx = s.XTable[i];
      int32_t w = 0;
      if (s.Alpha) {
        const uint8_t a = arow ? arow[sx] : 255;
        if (a == 0) continue;
        w = s.Weight[a];
      }
      // Room for the widest pixel a handler may write.
      alignas(8) uint8_t outval[16] = {};
      Handler(Self, sx, sy, outval);
      TRGB px{outval[0], outval[1], outval[2]};
      if (!s.Alpha && !Adjusted) {
        *dp = px;
        continue;
      }
      if (Adjusted) {
        px.b = adj.Lut[iecBlue][px.b];
        px.g = adj.Lut[iecGreen][px.g];
        px.r = adj.Lut[iecRed][px.r];
      }
      PutPixel(*dp, px, !normal, s.Alpha, w, s.Op, y);
      if (mapped) TIEBitmap::ApplyColorMap(*dp, *s.Map, s.Coefs.R, s.Coefs.G, s.Coefs.B);
    }
  }
}

}  // namespace

void TIEBitmap::Render_Virtual(const TIERenderStageArgs& A) {
  StageSetup s;
  if (!PrepareStage(this, A, fAdjustmentsMask.get(), true, s)) return;
  if (auto* provider = dynamic_cast<TIEVirtualBitmapProvider*>(fVirtualBitmapProvider.get()))
    provider->Render(this, A.Dest, A.Dest->Width(), A.Dest->Height(), s.x1, s.y1, s.x2, s.y2, s.XTable, s.YTable, 255,
                     A.RenderOperation, 1.0);
  if (!fOnRenderVirtualPixel) return;
  const bool adjusted = fEnableChannelOffset || fContrast != 0 || A.RenderOperation != ielNormal || !fColorMap.empty();
  RGBAdjust adj;
  const int64_t K = ContrastK(fContrast);
  for (int c = 0; c < 3; ++c) BuildChannelLut(adj.Lut[c], fChannelOffset[c], K, false, 0, 0);
  RunVirtual(this, s, fOnRenderVirtualPixel, adjusted, adj);
}

void TIEBitmap::RenderAlpha_Virtual(const TIERenderStageArgs& A) {
  StageSetup s;
  if (!PrepareStage(this, A, fAdjustmentsMask.get(), true, s)) return;
  if (auto* provider = dynamic_cast<TIEVirtualBitmapProvider*>(fVirtualBitmapProvider.get()))
    provider->Render(this, A.Dest, A.Dest->Width(), A.Dest->Height(), s.x1, s.y1, s.x2, s.y2, s.XTable, s.YTable,
                     A.Transparency, A.RenderOperation, A.Opacity);
  if (!fOnRenderVirtualPixel) return;
  // The handler's pixels carry no alpha of their own: the channel or 255.
  PrepareAlpha(this, s, A.Transparency, A.UseAlpha, nullptr, A.Opacity, false);
  const bool adjusted = fEnableChannelOffset || fContrast != 0 || A.RenderOperation != ielNormal || !fColorMap.empty();
  RGBAdjust adj;
  const int64_t K = ContrastK(fContrast);
  for (int c = 0; c < 3; ++c) BuildChannelLut(adj.Lut[c], fChannelOffset[c], K, false, 0, 0);
  RunVirtual(this, s, fOnRenderVirtualPixel, adjusted, adj);
}

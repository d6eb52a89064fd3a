// TIFF pixel layouts: decoded rows into bitmap rows and alpha.
//
// Every handler reads at most the samples its selection condition
// guarantees the row holds, and writes at most Width pixels from DstX;
// the selection also checks that the working bitmap has the pixel format the
// handler writes, so a mismatch leaves the block undecoded instead of
// writing a row of the wrong size.
#include "imaging/tiff/tiff_pixel_layouts.h"

#include "imaging/container/color_rows.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/pixel/rgb_rows.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/tiff/tiff_reader_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>


namespace {

bool IsGrey(const TTIFFReaderContext& c) {
  return c.PhotometricInterpretation == 0 || c.PhotometricInterpretation == 1;
}

uint16_t LEWord(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

float FloatLE(const uint8_t* p) {
  uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// Without colour management the default routine only exchanges red and
// blue of RGB rows; done apart, it costs a fraction of the per-pixel call.
bool RGBConversionOnlySwaps() {
  TIEGlobalSettings* g = IEGetGlobalSettings();
  const TIEConvertColorFunction fn = g->ConvertColorFunction();
  return (fn == nullptr || fn == &IEConvertColorRow) && !g->EnableCMS();
}

void ConvertRow(TTIFFReaderContext& c, void* In, TIECMSColorSpace InSpace, void* Out, int32_t Width) {
  if (InSpace == iecmsRGB && RGBConversionOnlySwaps()) {
    IESwapRedBlueRow(static_cast<const uint8_t*>(In), static_cast<uint8_t*>(Out), Width);
    return;
  }
  TIEConvertColorFunction fn = IEGetGlobalSettings()->ConvertColorFunction();
  if (fn == nullptr) fn = &IEConvertColorRow;
  fn(In, InSpace, Out, iecmsBGR, Width, c.RefParams);
}

uint8_t* Scratch(TTIFFReaderContext& c, size_t Bytes) {
  if (c.Scratch.size() < Bytes) c.Scratch.resize(Bytes);
  return c.Scratch.data();
}

// The alpha row of the mask for bitmap row y, or null when no alpha is
// written.
uint8_t* AlphaRow(TTIFFReaderContext& c, int32_t y) {
  if (c.IgnoreAlpha || c.AlphaChannel == nullptr) return nullptr;
  if (y < 0 || y >= c.AlphaChannel->Height()) return nullptr;
  return c.AlphaChannel->GetScanline(y);
}

// Whether the page's first extra sample is alpha the colours were
// multiplied by (associated alpha).
bool AssociatedAlpha(const TTIFFReaderContext& c) { return c.ExtraSamplesCount >= 1 && c.ExtraSamplesVal[0] == 1; }

// Whether the page's first extra sample is alpha of either kind.
bool FirstExtraIsAlpha(const TTIFFReaderContext& c) {
  return c.ExtraSamplesCount >= 1 && (c.ExtraSamplesVal[0] == 1 || c.ExtraSamplesVal[0] == 2);
}

// A colour sample stored multiplied by its alpha, divided back out so that
// the colours and the mask are independent. A colour above its alpha keeps
// the low eight bits of the quotient.
uint8_t Unassociate8(uint8_t Colour, uint8_t Alpha) {
  const double div = std::max(Alpha / 255.0, 1.0 / 255.0);
  return uint8_t(uint32_t(std::trunc(Colour / div)));
}

// The same for 16-bit samples; there a colour above its alpha is held at
// full scale.
uint16_t Unassociate16(uint16_t Colour, uint16_t Alpha) {
  const uint32_t v = uint32_t(Colour) * 65535u / std::max<uint32_t>(Alpha, 1u);
  return uint16_t(std::min<uint32_t>(v, 65535u));
}

// Palette colour, black for indices beyond the palette the page carries.
TRGB PaletteColor(const TTIFFReaderContext& c, uint32_t Index) {
  return Index < c.ColorMap.size() ? c.ColorMap[Index] : TRGB{};
}

void Put24(uint8_t* d, const TRGB& v) {
  d[0] = v.b;
  d[1] = v.g;
  d[2] = v.r;
}

// Gamma used for floating-point RGB: about 1 / 2.2.
constexpr double kFloatGamma = 256.0 / 563.0;

double FloatGamma(float v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v > 1e6f) v = 1e6f;  // keeps the integer conversions below defined
  return std::pow(double(v), kFloatGamma);
}

// Grey 16-bit value as the page means it, for photometric 1 (signed samples
// moved to the unsigned range) and photometric 0 (inverted).
uint16_t Grey16(const TTIFFReaderContext& c, uint16_t v) {
  if (c.PhotometricInterpretation == 0) return uint16_t(65535u - v);
  if (c.SampleFormat == 2) return uint16_t(v + 32768u);
  return v;
}

}  // namespace

TTIFFChunkyLayout SelectTIFFChunkyLayout(const TTIFFReaderContext& c, TIEPixelFormat f) {
  using L = TTIFFChunkyLayout;
  const int32_t spp = c.SamplesPerPixel, bps = c.BitsPerSample;
  const uint16_t ph = c.PhotometricInterpretation;
  const bool to24 = f == ie24RGB;
  if ((ph == 2 || ph == 3) && (spp == 3 || spp == 4) && bps == 8) return to24 ? L::RGB8 : L::None;
  if (ph == 2 && spp > 3 && c.ExtraSamplesCount >= 1 && bps == 8) return to24 ? L::RGBExtra8 : L::None;
  if (ph == 2 && spp == 3 && bps == 16) return (to24 || f == ie48RGB) ? L::RGB16 : L::None;
  if (c.SampleFormat == 3 && ph == 2 && spp == 3 && bps == 32) return (to24 || f == ie48RGB) ? L::RGBFloat32 : L::None;
  if (ph == 2 && spp == 4 && bps == 16) return (to24 || f == ie48RGB) ? L::RGBA16 : L::None;
  if (ph == 2 && spp == 1 && bps == 16) return to24 ? L::RGB555 : L::None;
  if (ph == 3 && bps == 1 && spp == 1) return (to24 || f == ie8p) ? L::Palette1 : L::None;
  if (ph == 3 && spp == 2 && bps == 8) return to24 ? L::PaletteAlpha8 : L::None;
  if (ph == 3 && bps <= 8 && bps >= 1) return (to24 || f == ie8p) ? L::Palette : L::None;
  if (IsGrey(c) && (bps == 8 || bps == 4 || bps == 2 || bps == 7) && spp == 1)
    return (to24 || f == ie8g) ? L::Grey8 : L::None;
  if (IsGrey(c) && spp > 1 && bps == 8) return to24 ? L::GreyExtra8 : L::None;
  if (IsGrey(c) && bps == 16) return (to24 || f == ie16g) ? L::Grey16 : L::None;
  if (IsGrey(c) && bps == 12 && spp == 1) return (to24 || f == ie16g) ? L::Grey12 : L::None;
  if (ph == 1 && bps == 32 && spp == 1 && c.SampleFormat == 3 && f == ie32f) return L::GreyFloat32;
  if (IsGrey(c) && spp == 1 && bps == 1 && f == ie1g) return L::Bilevel;
  if (ph == 5 && spp == 4 && bps == 8) return (to24 || f == ieCMYK) ? L::CMYK8 : L::None;
  if (ph == 5 && spp > 4 && bps == 8) return (to24 || f == ieCMYK) ? L::CMYKExtra8 : L::None;
  if (ph == 5 && spp == 4 && bps == 16) return (to24 || f == ieCMYK) ? L::CMYK16 : L::None;
  if (ph == 8 && spp == 3 && bps == 8) return to24 ? L::CIELab8 : L::None;
  if (ph == 6 && spp == 3 && bps == 8 && c.YCbCrSubSampling[0] == 2 && c.YCbCrSubSampling[1] == 1)
    return to24 ? L::YCbCr422 : L::None;
  return L::None;
}

TTIFFPlanarLayout SelectTIFFPlanarLayout(const TTIFFReaderContext& c) {
  using L = TTIFFPlanarLayout;
  const int32_t spp = c.SamplesPerPixel, bps = c.BitsPerSample;
  const uint16_t ph = c.PhotometricInterpretation;
  if (ph == 3 && spp == 1 && bps == 8) return L::Palette8;
  // Planes past the third are alpha when the page says so, else unused.
  if (ph == 2 && spp >= 3 && bps == 8) return L::RGB8;
  if (ph == 2 && spp >= 3 && bps == 16) return L::RGB16;
  if (ph == 5 && spp >= 4 && bps == 8) return L::CMYK8;
  if (IsGrey(c) && spp >= 2 && bps == 8) return L::GreyAlpha8;
  return L::None;
}

bool TIFFChunkyLayoutWritesAlpha(const TTIFFReaderContext& c, TTIFFChunkyLayout Layout) {
  switch (Layout) {
    case TTIFFChunkyLayout::RGB8: return c.SamplesPerPixel == 4 && c.ExtraSamples > 0;
    case TTIFFChunkyLayout::RGBExtra8:
      for (int32_t k = 0; k < c.ExtraSamplesCount; ++k)
        if (c.ExtraSamplesVal[k] == 1 || c.ExtraSamplesVal[k] == 2) return true;
      return false;
    case TTIFFChunkyLayout::PaletteAlpha8:
    case TTIFFChunkyLayout::GreyExtra8: return true;
    case TTIFFChunkyLayout::CMYKExtra8: return c.SamplesPerPixel >= 5 && c.ExtraSamples > 0;
    case TTIFFChunkyLayout::RGBA16: return c.SamplesPerPixel == 4 && c.ExtraSamples > 0;
    case TTIFFChunkyLayout::Grey16: return c.SamplesPerPixel >= 2 && FirstExtraIsAlpha(c);
    default: return false;
  }
}

bool TIFFPlanarLayoutWritesAlpha(const TTIFFReaderContext& c, TTIFFPlanarLayout Layout) {
  switch (Layout) {
    case TTIFFPlanarLayout::GreyAlpha8: return true;
    case TTIFFPlanarLayout::RGB8:
    case TTIFFPlanarLayout::RGB16: return c.SamplesPerPixel >= 4 && FirstExtraIsAlpha(c);
    default: return false;
  }
}

int64_t TIFFChunkyLayoutRowBytes(TTIFFChunkyLayout Layout, int32_t Width) {
  // 4:2:2 rows hold Y0 Y1 Cb Cr per pair of pixels; an odd width still
  // stores a whole last group.
  if (Layout == TTIFFChunkyLayout::YCbCr422) return (int64_t(Width) + 1) / 2 * 4;
  return -1;
}

namespace {

// One decoded chunky row on its way into the bitmap: what every layout
// function takes.
struct TChunkyRow {
  TTIFFReaderContext& c;
  uint8_t* Row;           // the decoded row, Width pixels from its start
  uint8_t* Dst;           // the bitmap row (column 0)
  uint8_t* Alpha;         // the alpha row from column X, or null
  TIEPixelFormat Format;  // of the bitmap
  int32_t X;              // first bitmap column written
  int32_t Width;          // pixels to write
  int32_t Spp;            // samples per pixel
};

void RGB8Row(const TChunkyRow& r) {
  uint8_t* d = r.Dst + size_t(r.X) * 3;
  if (r.Spp != 4) {
    ConvertRow(r.c, r.Row, iecmsRGB, d, r.Width);
    return;
  }
  const uint8_t* s = r.Row;
  const bool associated = r.Alpha != nullptr && r.c.ExtraSamples == 1;
  for (int32_t x = 0; x < r.Width; ++x, s += 4, d += 3) {
    if (associated) {
      d[0] = Unassociate8(s[2], s[3]);
      d[1] = Unassociate8(s[1], s[3]);
      d[2] = Unassociate8(s[0], s[3]);
    } else {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
    if (r.Alpha != nullptr) r.Alpha[x] = s[3];
  }
}

void RGBExtra8Row(const TChunkyRow& r) {
  const TTIFFReaderContext& c = r.c;
  uint8_t* d = r.Dst + size_t(r.X) * 3;
  // A pixel is SamplesPerPixel samples; only as many extra samples as
  // the pixel really holds are looked at.
  const int32_t extras = std::min(c.ExtraSamplesCount, r.Spp - 3);
  const uint8_t* s = r.Row;
  for (int32_t x = 0; x < r.Width; ++x, s += r.Spp, d += 3) {
    uint8_t b = s[2], g = s[1], red = s[0];
    if (r.Alpha != nullptr) {
      for (int32_t k = 0; k < extras; ++k) {
        const uint8_t a = s[3 + k];
        if (c.ExtraSamplesVal[k] == 1) {
          r.Alpha[x] = a;
          red = Unassociate8(red, a);
          g = Unassociate8(g, a);
          b = Unassociate8(b, a);
        } else if (c.ExtraSamplesVal[k] == 2) {
          r.Alpha[x] = a;
        }
      }
    }
    d[0] = b;
    d[1] = g;
    d[2] = red;
  }
}

// RGB16 (Step 6) and RGBA16 (Step 8); the fourth sample goes into the
// mask (its high byte, like the colours in 24 bits) when it is alpha.
void RGB16Row(const TChunkyRow& r, int32_t Step) {
  const bool associated = r.Alpha != nullptr && r.c.ExtraSamples == 1;
  uint8_t* rgb = r.Row;
  if (r.Format == ie48RGB)
    rgb = r.Dst + size_t(r.X) * 6;
  else if (Step != 6)
    rgb = Scratch(r.c, size_t(r.Width) * 6);
  if (rgb != r.Row) {
    for (int32_t x = 0; x < r.Width; ++x) {
      const uint8_t* s = r.Row + size_t(x) * size_t(Step);
      uint16_t v[3] = {LEWord(s), LEWord(s + 2), LEWord(s + 4)};
      if (r.Alpha != nullptr) {
        const uint16_t a = LEWord(s + 6);
        r.Alpha[x] = uint8_t(a >> 8);
        if (associated)
          for (uint16_t& k : v) k = Unassociate16(k, a);
      }
      std::memcpy(rgb + size_t(x) * 6, v, 6);
    }
  }
  if (r.Format != ie48RGB) ConvertRow(r.c, rgb, iecmsRGB48, r.Dst + size_t(r.X) * 3, r.Width);
}

void RGBFloat32Row(const TChunkyRow& r) {
  if (r.Format == ie48RGB) {
    uint8_t* d = r.Dst + size_t(r.X) * 6;
    for (int32_t x = 0; x < r.Width * 3; ++x) {
      const uint16_t v = uint16_t(uint64_t(std::trunc(FloatGamma(FloatLE(r.Row + size_t(x) * 4)) * 65535.0)));
      std::memcpy(d + size_t(x) * 2, &v, 2);
    }
    return;
  }
  uint8_t* d = r.Dst + size_t(r.X) * 3;
  for (int32_t x = 0; x < r.Width; ++x, d += 3) {
    for (int32_t k = 0; k < 3; ++k) {
      const double v = std::nearbyint(FloatGamma(FloatLE(r.Row + (size_t(x) * 3 + size_t(k)) * 4)) * 255.0);
      d[2 - k] = uint8_t(std::clamp(v, 0.0, 255.0));
    }
  }
}

void RGB555Row(const TChunkyRow& r) {
  uint8_t* d = r.Dst + size_t(r.X) * 3;
  for (int32_t x = 0; x < r.Width; ++x, d += 3) {
    const uint32_t v = LEWord(r.Row + size_t(x) * 2);
    d[2] = uint8_t(((v >> 10) & 31) * 8);
    d[1] = uint8_t(((v >> 5) & 31) * 8);
    d[0] = uint8_t((v & 31) * 8);
  }
}

// A palette index into an 8-bit palette bitmap, or its colour into RGB.
void PutPaletteIndex(const TChunkyRow& r, int32_t x, uint32_t Index) {
  if (r.Format == ie8p)
    r.Dst[r.X + x] = uint8_t(Index);
  else
    Put24(r.Dst + size_t(r.X + x) * 3, PaletteColor(r.c, Index));
}

void Palette1Row(const TChunkyRow& r) {
  for (int32_t x = 0; x < r.Width; ++x) PutPaletteIndex(r, x, (r.Row[x >> 3] >> (7 - (x & 7))) & 1u);
}

void PaletteAlpha8Row(const TChunkyRow& r) {
  uint8_t* d = r.Dst + size_t(r.X) * 3;
  const uint8_t* s = r.Row;
  for (int32_t x = 0; x < r.Width; ++x, s += 2, d += 3) {
    Put24(d, PaletteColor(r.c, s[0]));
    if (r.Alpha != nullptr) r.Alpha[x] = uint8_t(255 - s[1]);
  }
}

void PaletteRow(const TChunkyRow& r) {
  // 8-bit samples keep their pixel stride; smaller samples arrive one
  // per byte, and only the first of each pixel is looked at.
  const int32_t stride = r.c.BitsPerSample == 8 ? r.Spp : 1;
  for (int32_t x = 0; x < r.Width; ++x) PutPaletteIndex(r, x, r.Row[size_t(x) * size_t(stride)]);
}

void Grey8Row(const TChunkyRow& r) {
  if (r.Format == ie8g) {
    std::memcpy(r.Dst + r.X, r.Row, size_t(r.Width));
    return;
  }
  uint8_t* d = r.Dst + size_t(r.X) * 3;
  const bool inv = r.c.PhotometricInterpretation == 0;
  for (int32_t x = 0; x < r.Width; ++x, d += 3) d[0] = d[1] = d[2] = inv ? uint8_t(255 - r.Row[x]) : r.Row[x];
}

void GreyExtra8Row(const TChunkyRow& r) {
  uint8_t* d = r.Dst + size_t(r.X) * 3;
  const size_t spp = size_t(r.Spp);
  if (r.c.PhotometricInterpretation == 1) {
    uint8_t* g = Scratch(r.c, size_t(r.Width));
    const bool associated = r.Alpha != nullptr && AssociatedAlpha(r.c);
    for (int32_t x = 0; x < r.Width; ++x) {
      const uint8_t a = r.Row[size_t(x) * spp + 1];
      g[x] = associated ? Unassociate8(r.Row[size_t(x) * spp], a) : r.Row[size_t(x) * spp];
      if (r.Alpha != nullptr) r.Alpha[x] = a;
    }
    ConvertRow(r.c, g, iecmsGray8, d, r.Width);
    return;
  }
  for (int32_t x = 0; x < r.Width; ++x, d += 3) {
    d[0] = d[1] = d[2] = uint8_t(255 - r.Row[size_t(x) * spp]);
    if (r.Alpha != nullptr) r.Alpha[x] = r.Row[size_t(x) * spp + 1];
  }
}

// The grey sample of pixel x of a 16-bit grey row; with alpha, the alpha
// (its high byte) goes into the mask and associated grey is divided out.
uint16_t Grey16Sample(const TChunkyRow& r, int32_t x) {
  const uint8_t* s = r.Row + size_t(x) * size_t(r.Spp) * 2;
  uint16_t v = LEWord(s);
  if (r.Alpha != nullptr) {
    const uint16_t a = LEWord(s + 2);
    r.Alpha[x] = uint8_t(a >> 8);
    if (r.c.ExtraSamplesVal[0] == 1 && r.c.PhotometricInterpretation == 1 && r.c.SampleFormat != 2)
      v = Unassociate16(v, a);
  }
  return Grey16(r.c, v);
}

void Grey16Row(const TChunkyRow& r) {
  if (r.Format == ie16g) {
    uint8_t* d = r.Dst + size_t(r.X) * 2;
    for (int32_t x = 0; x < r.Width; ++x) {
      const uint16_t v = Grey16Sample(r, x);
      std::memcpy(d + size_t(x) * 2, &v, 2);
    }
    return;
  }
  const int32_t shift = r.c.Software.compare(0, 15, "Look@Molli v1.1") == 0 ? 4 : 8;
  uint8_t* d = r.Dst + size_t(r.X) * 3;
  for (int32_t x = 0; x < r.Width; ++x, d += 3) {
    const uint32_t v = Grey16Sample(r, x);
    d[0] = d[1] = d[2] = uint8_t(v >> shift);
  }
}

void Grey12Row(const TChunkyRow& r) {
  if (r.c.PhotometricInterpretation != 1) return;
  for (int32_t x = 0; x < r.Width; ++x) {
    const uint8_t* p = r.Row + size_t(x / 2) * 3;
    const uint32_t s = (x & 1) == 0 ? uint32_t(p[0]) * 16 + p[1] / 16 : uint32_t(p[1] & 15) * 256 + p[2];
    if (r.Format == ie16g) {
      const uint16_t v = uint16_t(s * 16);
      std::memcpy(r.Dst + size_t(r.X + x) * 2, &v, 2);
    } else {
      uint8_t* d = r.Dst + size_t(r.X + x) * 3;
      d[0] = d[1] = d[2] = uint8_t(s / 16);
    }
  }
}

void GreyFloat32Row(const TChunkyRow& r) { std::memcpy(r.Dst + size_t(r.X) * 4, r.Row, size_t(r.Width) * 4); }

void BilevelRow(const TChunkyRow& r) {
  const TTIFFReaderContext& c = r.c;
  const bool invert = (c.PhotometricInterpretation == 0 && (c.Compression == 1 || c.Compression >= 5)) ||
                      (c.PhotometricInterpretation == 1 && (c.Compression >= 2 && c.Compression <= 4));
  const uint8_t x8 = invert ? 0xFF : 0x00;
  if ((r.X & 7) == 0) {
    // Byte-aligned: whole bytes, then the bits of the last one.
    uint8_t* d = r.Dst + r.X / 8;
    const int32_t full = r.Width / 8;
    for (int32_t i = 0; i < full; ++i) d[i] = uint8_t(r.Row[i] ^ x8);
    const int32_t rest = r.Width & 7;
    if (rest != 0) {
      const uint8_t keep = uint8_t(0xFFu >> rest);
      d[full] = uint8_t((d[full] & keep) | ((r.Row[full] ^ x8) & ~keep));
    }
    return;
  }
  for (int32_t x = 0; x < r.Width; ++x) {
    const bool bit = (((r.Row[x >> 3] ^ x8) >> (7 - (x & 7))) & 1u) != 0;
    const int32_t dx = r.X + x;
    const uint8_t m = uint8_t(0x80u >> (dx & 7));
    if (bit)
      r.Dst[dx >> 3] |= m;
    else
      r.Dst[dx >> 3] &= uint8_t(~m);
  }
}

// CMYK8 and CMYKExtra8: the fifth sample, where written, is alpha.
void CMYK8Row(const TChunkyRow& r) {
  const size_t step = size_t(r.Spp);
  const bool direct = r.Format == ieCMYK;
  uint8_t* b = direct ? r.Dst + size_t(r.X) * 4 : Scratch(r.c, size_t(r.Width) * 4);
  for (int32_t x = 0; x < r.Width; ++x) {
    const uint8_t* s = r.Row + x * step;
    for (int k = 0; k < 4; ++k) b[size_t(x) * 4 + k] = uint8_t(255 - s[k]);
    if (r.Alpha != nullptr) r.Alpha[x] = s[4];
  }
  if (!direct) ConvertRow(r.c, b, iecmsCMYK, r.Dst + size_t(r.X) * 3, r.Width);
}

void CMYK16Row(const TChunkyRow& r) {
  const bool direct = r.Format == ieCMYK;
  uint8_t* b = direct ? r.Dst + size_t(r.X) * 4 : Scratch(r.c, size_t(r.Width) * 4);
  for (int32_t x = 0; x < r.Width; ++x)
    for (int k = 0; k < 4; ++k) b[size_t(x) * 4 + k] = uint8_t(255 - (LEWord(r.Row + (size_t(x) * 4 + k) * 2) >> 8));
  if (!direct) ConvertRow(r.c, b, iecmsCMYK, r.Dst + size_t(r.X) * 3, r.Width);
}

void CIELab8Row(const TChunkyRow& r) { ConvertRow(r.c, r.Row, iecmsCIELab, r.Dst + size_t(r.X) * 3, r.Width); }

void YCbCr422Row(const TChunkyRow& r) {
  // Each group Y0 Y1 Cb Cr becomes two full YCbCr pixels.
  uint8_t* b = Scratch(r.c, size_t(r.Width) * 3 + 3);
  for (int32_t x = 0; x < r.Width; x += 2) {
    const uint8_t* g = r.Row + size_t(x / 2) * 4;
    uint8_t* p = b + size_t(x) * 3;
    p[0] = g[0];
    p[1] = g[2];
    p[2] = g[3];
    if (x + 1 < r.Width) {
      p[3] = g[1];
      p[4] = g[2];
      p[5] = g[3];
    }
  }
  ConvertRow(r.c, b, iecmsYCBCR, r.Dst + size_t(r.X) * 3, r.Width);
}

}  // namespace

bool TIFFChunkyRowOnlySwapsRGB8(const TTIFFReaderContext& Ctx, TTIFFChunkyLayout Layout) {
  return Layout == TTIFFChunkyLayout::RGB8 && Ctx.SamplesPerPixel == 3 && Ctx.BitsPerSample == 8 &&
         RGBConversionOnlySwaps();
}

void ConvertTIFFChunkyRow(TTIFFReaderContext& Ctx, TTIFFChunkyLayout Layout, const TTIFFRowTarget& Target,
                          uint8_t* Row) {
  using L = TTIFFChunkyLayout;
  if (Target.Width <= 0 || Target.Bitmap == nullptr) return;
  TIEBitmap* bitmap = Target.Bitmap;
  auto* dst = static_cast<uint8_t*>(bitmap->Scanline(Target.Y));
  if (dst == nullptr) return;
  uint8_t* alpha = TIFFChunkyLayoutWritesAlpha(Ctx, Layout) ? AlphaRow(Ctx, Target.Y) : nullptr;
  if (alpha != nullptr) alpha += Target.X;
  const TChunkyRow r{Ctx,
                     Row,
                     dst,
                     alpha,
                     bitmap->PixelFormat(),
                     Target.X,
                     Target.Width,
                     Ctx.SamplesPerPixel};
  switch (Layout) {
    case L::None: return;
    case L::RGB8: return RGB8Row(r);
    case L::RGBExtra8: return RGBExtra8Row(r);
    case L::RGB16: return RGB16Row(r, 6);
    case L::RGBA16: return RGB16Row(r, 8);
    case L::RGBFloat32: return RGBFloat32Row(r);
    case L::RGB555: return RGB555Row(r);
    case L::Palette1: return Palette1Row(r);
    case L::PaletteAlpha8: return PaletteAlpha8Row(r);
    case L::Palette: return PaletteRow(r);
    case L::Grey8: return Grey8Row(r);
    case L::GreyExtra8: return GreyExtra8Row(r);
    case L::Grey16: return Grey16Row(r);
    case L::Grey12: return Grey12Row(r);
    case L::GreyFloat32: return GreyFloat32Row(r);
    case L::Bilevel: return BilevelRow(r);
    case L::CMYK8:
    case L::CMYKExtra8: return CMYK8Row(r);
    case L::CMYK16: return CMYK16Row(r);
    case L::CIELab8: return CIELab8Row(r);
    case L::YCbCr422: return YCbCr422Row(r);
  }
}

namespace {

// The plane rows of one planar row on their way into the bitmap.
struct TPlanarRow {
  TTIFFReaderContext& c;
  uint8_t* const* Planes;  // one row per sample, Width samples each
  uint8_t* Dst;            // the bitmap row
  TIEPixelFormat Format;   // of the bitmap
  int32_t Y;               // the bitmap row's index
  int32_t Width;
};

void PlanarPalette8Row(const TPlanarRow& r) {
  for (int32_t x = 0; x < r.Width; ++x) {
    if (r.Format == ie8p)
      r.Dst[x] = r.Planes[0][x];
    else if (r.Format == ie24RGB)
      Put24(r.Dst + size_t(x) * 3, PaletteColor(r.c, r.Planes[0][x]));
  }
}

// The mask row a planar RGB row with an alpha plane writes, or null.
uint8_t* PlanarAlphaRow(const TPlanarRow& r, TTIFFPlanarLayout Layout) {
  return TIFFPlanarLayoutWritesAlpha(r.c, Layout) ? AlphaRow(r.c, r.Y) : nullptr;
}

void PlanarRGB8Row(const TPlanarRow& r) {
  if (r.Format != ie24RGB) return;
  uint8_t* alpha = PlanarAlphaRow(r, TTIFFPlanarLayout::RGB8);
  const bool associated = alpha != nullptr && AssociatedAlpha(r.c);
  for (int32_t x = 0; x < r.Width; ++x) {
    uint8_t red = r.Planes[0][x], g = r.Planes[1][x], b = r.Planes[2][x];
    if (alpha != nullptr) {
      const uint8_t a = r.Planes[3][x];
      alpha[x] = a;
      if (associated) {
        red = Unassociate8(red, a);
        g = Unassociate8(g, a);
        b = Unassociate8(b, a);
      }
    }
    r.Dst[x * 3] = b;
    r.Dst[x * 3 + 1] = g;
    r.Dst[x * 3 + 2] = red;
  }
}

void PlanarRGB16Row(const TPlanarRow& r) {
  uint8_t* d = r.Format == ie48RGB ? r.Dst : Scratch(r.c, size_t(r.Width) * 6);
  uint8_t* alpha = PlanarAlphaRow(r, TTIFFPlanarLayout::RGB16);
  const bool associated = alpha != nullptr && AssociatedAlpha(r.c);
  for (int32_t x = 0; x < r.Width; ++x) {
    uint16_t v[3];
    for (int k = 0; k < 3; ++k) v[k] = LEWord(r.Planes[k] + size_t(x) * 2);
    if (alpha != nullptr) {
      const uint16_t a = LEWord(r.Planes[3] + size_t(x) * 2);
      alpha[x] = uint8_t(a >> 8);
      if (associated)
        for (uint16_t& k : v) k = Unassociate16(k, a);
    }
    std::memcpy(d + size_t(x) * 6, v, 6);
  }
  if (r.Format == ie24RGB) ConvertRow(r.c, d, iecmsRGB48, r.Dst, r.Width);
}

void PlanarCMYK8Row(const TPlanarRow& r) {
  uint8_t* d = r.Format == ieCMYK ? r.Dst : Scratch(r.c, size_t(r.Width) * 4);
  for (int32_t x = 0; x < r.Width; ++x)
    for (int k = 0; k < 4; ++k) d[size_t(x) * 4 + k] = uint8_t(255 - r.Planes[k][x]);
  if (r.Format == ie24RGB) ConvertRow(r.c, d, iecmsCMYK, r.Dst, r.Width);
}

void PlanarGreyAlpha8Row(const TPlanarRow& r) {
  if (r.Format != ie24RGB) return;
  uint8_t* alpha = AlphaRow(r.c, r.Y);
  if (alpha != nullptr) std::memcpy(alpha, r.Planes[1], size_t(r.Width));
  if (r.c.PhotometricInterpretation == 1) {
    uint8_t* grey = r.Planes[0];
    if (alpha != nullptr && AssociatedAlpha(r.c)) {
      uint8_t* g = Scratch(r.c, size_t(r.Width));
      for (int32_t x = 0; x < r.Width; ++x) g[x] = Unassociate8(r.Planes[0][x], r.Planes[1][x]);
      grey = g;
    }
    ConvertRow(r.c, grey, iecmsGray8, r.Dst, r.Width);
    return;
  }
  for (int32_t x = 0; x < r.Width; ++x)
    r.Dst[x * 3] = r.Dst[x * 3 + 1] = r.Dst[x * 3 + 2] = uint8_t(255 - r.Planes[0][x]);
}

}  // namespace

void ConvertTIFFPlanarRow(TTIFFReaderContext& Ctx, TTIFFPlanarLayout Layout, const TTIFFRowTarget& Target,
                          uint8_t* const* Planes) {
  using L = TTIFFPlanarLayout;
  if (Target.Width <= 0 || Target.Bitmap == nullptr) return;
  auto* dst = static_cast<uint8_t*>(Target.Bitmap->Scanline(Target.Y));
  if (dst == nullptr) return;
  const TPlanarRow r{Ctx, Planes, dst, Target.Bitmap->PixelFormat(), Target.Y, Target.Width};
  switch (Layout) {
    case L::None: return;
    case L::Palette8: return PlanarPalette8Row(r);
    case L::RGB8: return PlanarRGB8Row(r);
    case L::RGB16: return PlanarRGB16Row(r);
    case L::CMYK8: return PlanarCMYK8Row(r);
    case L::GreyAlpha8: return PlanarGreyAlpha8Row(r);
  }
}

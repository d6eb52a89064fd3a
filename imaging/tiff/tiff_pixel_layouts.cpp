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
#include "imaging/settings/ie_global_settings.h"
#include "imaging/tiff/tiff_reader_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)
// Sixteen pixels (48 bytes, three vectors) a step: output byte i takes input
// byte 3 * (i / 3) + 2 - i % 3, which lies in the same input vector or a
// neighbouring one; kSwapMasks[k][m] picks the bytes of output vector k
// that come from input vector m (0x80 zeroes the others).
struct TSwapMasks {
  uint8_t m[3][3][16];
};
constexpr TSwapMasks MakeSwapMasks() {
  TSwapMasks t{};
  for (int k = 0; k < 3; ++k)
    for (int m = 0; m < 3; ++m)
      for (int j = 0; j < 16; ++j) {
        const int i = 16 * k + j;
        const int src = 3 * (i / 3) + 2 - i % 3;
        t.m[k][m][j] = src / 16 == m ? uint8_t(src % 16) : uint8_t(0x80);
      }
  return t;
}
constexpr TSwapMasks kSwapMasks = MakeSwapMasks();

// Returns the pixels done; the caller finishes the row. Streaming stores
// (for rows of a bitmap far larger than the caches, whose lines would
// otherwise be read in only to be overwritten) need 16-byte aligned
// destinations, so the pixels before the first aligned one go one by one.
template <bool Stream>
__attribute__((target("ssse3"))) int32_t SwapRedBlueSSSE3(const uint8_t* in, uint8_t* out, int32_t Width) {
  int32_t x = 0;
  if (Stream) {
    for (; x < Width && (reinterpret_cast<uintptr_t>(out) & 15) != 0; ++x, in += 3, out += 3) {
      const uint8_t r = in[0], b = in[2];
      out[0] = b;
      out[1] = in[1];
      out[2] = r;
    }
  }
  auto mask = [](int k, int m) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSwapMasks.m[k][m])); };
  const __m128i m00 = mask(0, 0), m01 = mask(0, 1), m10 = mask(1, 0), m11 = mask(1, 1), m12 = mask(1, 2),
                m21 = mask(2, 1), m22 = mask(2, 2);
  for (; x + 16 <= Width; x += 16, in += 48, out += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
    const __m128i o0 = _mm_or_si128(_mm_shuffle_epi8(a, m00), _mm_shuffle_epi8(b, m01));
    const __m128i o1 =
        _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m10), _mm_shuffle_epi8(b, m11)), _mm_shuffle_epi8(c, m12));
    const __m128i o2 = _mm_or_si128(_mm_shuffle_epi8(b, m21), _mm_shuffle_epi8(c, m22));
    if (Stream) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(out), o0);
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + 16), o1);
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + 32), o2);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), o0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), o1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), o2);
    }
  }
  if (Stream) _mm_sfence();
  return x;
}
const bool kHaveSSSE3 = __builtin_cpu_supports("ssse3");
#endif

// Bitmaps from this size on are written with streaming stores.
constexpr int64_t kStreamingBitmapBytes = int64_t(64) << 20;

// RGB to BGR.
void SwapRedBlue(const uint8_t* in, uint8_t* out, int32_t Width, bool Stream) {
  int32_t x = 0;
#if defined(__x86_64__)
  if (kHaveSSSE3) {
    x = Stream ? SwapRedBlueSSSE3<true>(in, out, Width) : SwapRedBlueSSSE3<false>(in, out, Width);
    in += size_t(x) * 3;
    out += size_t(x) * 3;
  }
#else
  (void)Stream;
#endif
  for (; x + 4 <= Width; x += 4, in += 12, out += 12) {
    uint8_t t[12];
    std::memcpy(t, in, 12);
    const uint8_t o[12] = {t[2], t[1], t[0], t[5], t[4], t[3], t[8], t[7], t[6], t[11], t[10], t[9]};
    std::memcpy(out, o, 12);
  }
  for (; x < Width; ++x, in += 3, out += 3) {
    const uint8_t r = in[0], g = in[1], b = in[2];
    out[0] = b;
    out[1] = g;
    out[2] = r;
  }
}

// Stream: Out is a row of a bitmap of kStreamingBitmapBytes or more.
void ConvertRow(TTIFFReaderContext& c, void* In, TIECMSColorSpace InSpace, void* Out, int32_t Width,
                bool Stream = false) {
  TIEGlobalSettings* g = IEGetGlobalSettings();
  TIEConvertColorFunction fn = g->ConvertColorFunction();
  if (fn == nullptr) fn = &IEConvertColorRow;
  // Without colour management the default routine only exchanges red and
  // blue; done here, it costs a fraction of the per-pixel call.
  if (InSpace == iecmsRGB && fn == &IEConvertColorRow && !g->EnableCMS()) {
    SwapRedBlue(static_cast<const uint8_t*>(In), static_cast<uint8_t*>(Out), Width, Stream);
    return;
  }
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
  if (ph == 2 && spp == 3 && bps == 8) return L::RGB8;
  if (ph == 2 && spp == 3 && bps == 16) return L::RGB16;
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
    default: return false;
  }
}

bool TIFFPlanarLayoutWritesAlpha(const TTIFFReaderContext&, TTIFFPlanarLayout Layout) {
  return Layout == TTIFFPlanarLayout::GreyAlpha8;
}

int64_t TIFFChunkyLayoutRowBytes(TTIFFChunkyLayout Layout, int32_t Width) {
  // 4:2:2 rows hold Y0 Y1 Cb Cr per pair of pixels; an odd width still
  // stores a whole last group.
  if (Layout == TTIFFChunkyLayout::YCbCr422) return (int64_t(Width) + 1) / 2 * 4;
  return -1;
}

void ConvertTIFFChunkyRow(TTIFFReaderContext& c, TTIFFChunkyLayout Layout, TIEBitmap* Bitmap, uint8_t* Row,
                          int32_t DstX, int32_t DstY, int32_t Width) {
  using L = TTIFFChunkyLayout;
  if (Width <= 0) return;
  const int32_t spp = c.SamplesPerPixel;
  const TIEPixelFormat f = Bitmap->PixelFormat();
  auto* dst = static_cast<uint8_t*>(Bitmap->Scanline(DstY));
  if (dst == nullptr) return;
  uint8_t* alpha = TIFFChunkyLayoutWritesAlpha(c, Layout) ? AlphaRow(c, DstY) : nullptr;
  if (alpha != nullptr) alpha += DstX;
  switch (Layout) {
    case L::None: return;
    case L::RGB8: {
      uint8_t* d = dst + size_t(DstX) * 3;
      if (spp == 4) {
        for (int32_t x = 0; x < Width; ++x, Row += 4, d += 3) {
          d[0] = Row[2];
          d[1] = Row[1];
          d[2] = Row[0];
          if (alpha != nullptr) alpha[x] = Row[3];
        }
      } else {
        ConvertRow(c, Row, iecmsRGB, d, Width, Bitmap->RowLen() * Bitmap->Height() >= kStreamingBitmapBytes);
      }
      return;
    }
    case L::RGBExtra8: {
      uint8_t* d = dst + size_t(DstX) * 3;
      // A pixel is SamplesPerPixel samples; only as many extra samples as
      // the pixel really holds are looked at.
      const int32_t extras = std::min(c.ExtraSamplesCount, spp - 3);
      for (int32_t x = 0; x < Width; ++x, Row += spp, d += 3) {
        uint8_t b = Row[2], g = Row[1], r = Row[0];
        if (alpha != nullptr) {
          for (int32_t k = 0; k < extras; ++k) {
            const uint8_t a = Row[3 + k];
            if (c.ExtraSamplesVal[k] == 1) {
              alpha[x] = a;
              const double div = std::max(a / 255.0, 1.0 / 255.0);
              r = uint8_t(uint32_t(std::trunc(r / div)));
              g = uint8_t(uint32_t(std::trunc(g / div)));
              b = uint8_t(uint32_t(std::trunc(b / div)));
            } else if (c.ExtraSamplesVal[k] == 2) {
              alpha[x] = a;
            }
          }
        }
        d[0] = b;
        d[1] = g;
        d[2] = r;
      }
      return;
    }
    case L::RGB16:
    case L::RGBA16: {
      const int32_t step = Layout == L::RGB16 ? 6 : 8;
      if (f == ie48RGB) {
        auto* d = dst + size_t(DstX) * 6;
        for (int32_t x = 0; x < Width; ++x, Row += step, d += 6) std::memcpy(d, Row, 6);
      } else {
        uint8_t* s = Row;
        if (step != 6) {
          s = Scratch(c, size_t(Width) * 6);
          for (int32_t x = 0; x < Width; ++x) std::memcpy(s + size_t(x) * 6, Row + size_t(x) * step, 6);
        }
        ConvertRow(c, s, iecmsRGB48, dst + size_t(DstX) * 3, Width);
      }
      return;
    }
    case L::RGBFloat32: {
      if (f == ie48RGB) {
        auto* d = dst + size_t(DstX) * 6;
        for (int32_t x = 0; x < Width * 3; ++x) {
          const uint16_t v = uint16_t(uint64_t(std::trunc(FloatGamma(FloatLE(Row + size_t(x) * 4)) * 65535.0)));
          std::memcpy(d + size_t(x) * 2, &v, 2);
        }
      } else {
        uint8_t* d = dst + size_t(DstX) * 3;
        for (int32_t x = 0; x < Width; ++x, d += 3) {
          for (int32_t k = 0; k < 3; ++k) {
            const double v = std::nearbyint(FloatGamma(FloatLE(Row + (size_t(x) * 3 + size_t(k)) * 4)) * 255.0);
            d[2 - k] = uint8_t(std::clamp(v, 0.0, 255.0));
          }
        }
      }
      return;
    }
    case L::RGB555: {
      uint8_t* d = dst + size_t(DstX) * 3;
      for (int32_t x = 0; x < Width; ++x, d += 3) {
        const uint32_t v = LEWord(Row + size_t(x) * 2);
        d[2] = uint8_t(((v >> 10) & 31) * 8);
        d[1] = uint8_t(((v >> 5) & 31) * 8);
        d[0] = uint8_t((v & 31) * 8);
      }
      return;
    }
    case L::Palette1: {
      for (int32_t x = 0; x < Width; ++x) {
        const uint32_t idx = (Row[x >> 3] >> (7 - (x & 7))) & 1u;
        if (f == ie8p)
          dst[DstX + x] = uint8_t(idx);
        else
          Put24(dst + size_t(DstX + x) * 3, PaletteColor(c, idx));
      }
      return;
    }
    case L::PaletteAlpha8: {
      uint8_t* d = dst + size_t(DstX) * 3;
      for (int32_t x = 0; x < Width; ++x, Row += 2, d += 3) {
        Put24(d, PaletteColor(c, Row[0]));
        if (alpha != nullptr) alpha[x] = uint8_t(255 - Row[1]);
      }
      return;
    }
    case L::Palette: {
      // 8-bit samples keep their pixel stride; smaller samples arrive one
      // per byte, and only the first of each pixel is looked at.
      const int32_t stride = c.BitsPerSample == 8 ? spp : 1;
      for (int32_t x = 0; x < Width; ++x) {
        const uint8_t idx = Row[size_t(x) * size_t(stride)];
        if (f == ie8p)
          dst[DstX + x] = idx;
        else
          Put24(dst + size_t(DstX + x) * 3, PaletteColor(c, idx));
      }
      return;
    }
    case L::Grey8: {
      if (f == ie8g) {
        std::memcpy(dst + DstX, Row, size_t(Width));
      } else {
        uint8_t* d = dst + size_t(DstX) * 3;
        const bool inv = c.PhotometricInterpretation == 0;
        for (int32_t x = 0; x < Width; ++x, d += 3) d[0] = d[1] = d[2] = inv ? uint8_t(255 - Row[x]) : Row[x];
      }
      return;
    }
    case L::GreyExtra8: {
      uint8_t* d = dst + size_t(DstX) * 3;
      if (c.PhotometricInterpretation == 1) {
        uint8_t* g = Scratch(c, size_t(Width));
        for (int32_t x = 0; x < Width; ++x) {
          g[x] = Row[size_t(x) * spp];
          if (alpha != nullptr) alpha[x] = Row[size_t(x) * spp + 1];
        }
        ConvertRow(c, g, iecmsGray8, d, Width);
      } else {
        for (int32_t x = 0; x < Width; ++x, d += 3) {
          d[0] = d[1] = d[2] = uint8_t(255 - Row[size_t(x) * spp]);
          if (alpha != nullptr) alpha[x] = Row[size_t(x) * spp + 1];
        }
      }
      return;
    }
    case L::Grey16: {
      const size_t step = size_t(spp) * 2;
      if (f == ie16g) {
        auto* d = dst + size_t(DstX) * 2;
        for (int32_t x = 0; x < Width; ++x) {
          const uint16_t v = Grey16(c, LEWord(Row + x * step));
          std::memcpy(d + size_t(x) * 2, &v, 2);
        }
      } else {
        const int32_t shift = c.Software.compare(0, 15, "Look@Molli v1.1") == 0 ? 4 : 8;
        uint8_t* d = dst + size_t(DstX) * 3;
        for (int32_t x = 0; x < Width; ++x, d += 3) {
          const uint32_t v = Grey16(c, LEWord(Row + x * step));
          d[0] = d[1] = d[2] = uint8_t(v >> shift);
        }
      }
      return;
    }
    case L::Grey12: {
      if (c.PhotometricInterpretation != 1) return;
      for (int32_t x = 0; x < Width; ++x) {
        const uint8_t* p = Row + size_t(x / 2) * 3;
        const uint32_t s = (x & 1) == 0 ? uint32_t(p[0]) * 16 + p[1] / 16 : uint32_t(p[1] & 15) * 256 + p[2];
        if (f == ie16g) {
          const uint16_t v = uint16_t(s * 16);
          std::memcpy(dst + size_t(DstX + x) * 2, &v, 2);
        } else {
          uint8_t* d = dst + size_t(DstX + x) * 3;
          d[0] = d[1] = d[2] = uint8_t(s / 16);
        }
      }
      return;
    }
    case L::GreyFloat32: {
      std::memcpy(dst + size_t(DstX) * 4, Row, size_t(Width) * 4);
      return;
    }
    case L::Bilevel: {
      const bool invert = (c.PhotometricInterpretation == 0 && (c.Compression == 1 || c.Compression >= 5)) ||
                          (c.PhotometricInterpretation == 1 && (c.Compression >= 2 && c.Compression <= 4));
      const uint8_t x8 = invert ? 0xFF : 0x00;
      if ((DstX & 7) == 0) {
        uint8_t* d = dst + DstX / 8;
        const int32_t full = Width / 8;
        for (int32_t i = 0; i < full; ++i) d[i] = uint8_t(Row[i] ^ x8);
        const int32_t rest = Width & 7;
        if (rest != 0) {
          const uint8_t keep = uint8_t(0xFFu >> rest);
          d[full] = uint8_t((d[full] & keep) | ((Row[full] ^ x8) & ~keep));
        }
      } else {
        for (int32_t x = 0; x < Width; ++x) {
          const bool bit = (((Row[x >> 3] ^ x8) >> (7 - (x & 7))) & 1u) != 0;
          const int32_t dx = DstX + x;
          const uint8_t m = uint8_t(0x80u >> (dx & 7));
          if (bit)
            dst[dx >> 3] |= m;
          else
            dst[dx >> 3] &= uint8_t(~m);
        }
      }
      return;
    }
    case L::CMYK8:
    case L::CMYKExtra8: {
      const size_t step = size_t(spp);
      if (f == ieCMYK) {
        uint8_t* d = dst + size_t(DstX) * 4;
        for (int32_t x = 0; x < Width; ++x, d += 4) {
          const uint8_t* s = Row + x * step;
          for (int k = 0; k < 4; ++k) d[k] = uint8_t(255 - s[k]);
          if (alpha != nullptr) alpha[x] = s[4];
        }
      } else {
        uint8_t* b = Scratch(c, size_t(Width) * 4);
        for (int32_t x = 0; x < Width; ++x) {
          const uint8_t* s = Row + x * step;
          for (int k = 0; k < 4; ++k) b[size_t(x) * 4 + k] = uint8_t(255 - s[k]);
          if (alpha != nullptr) alpha[x] = s[4];
        }
        ConvertRow(c, b, iecmsCMYK, dst + size_t(DstX) * 3, Width);
      }
      return;
    }
    case L::CMYK16: {
      uint8_t* b = f == ieCMYK ? dst + size_t(DstX) * 4 : Scratch(c, size_t(Width) * 4);
      for (int32_t x = 0; x < Width; ++x)
        for (int k = 0; k < 4; ++k) b[size_t(x) * 4 + k] = uint8_t(255 - (LEWord(Row + (size_t(x) * 4 + k) * 2) >> 8));
      if (f != ieCMYK) ConvertRow(c, b, iecmsCMYK, dst + size_t(DstX) * 3, Width);
      return;
    }
    case L::CIELab8: {
      ConvertRow(c, Row, iecmsCIELab, dst + size_t(DstX) * 3, Width);
      return;
    }
    case L::YCbCr422: {
      uint8_t* b = Scratch(c, size_t(Width) * 3 + 3);
      for (int32_t x = 0; x < Width; x += 2) {
        const uint8_t* g = Row + size_t(x / 2) * 4;
        uint8_t* p = b + size_t(x) * 3;
        p[0] = g[0];
        p[1] = g[2];
        p[2] = g[3];
        if (x + 1 < Width) {
          p[3] = g[1];
          p[4] = g[2];
          p[5] = g[3];
        }
      }
      ConvertRow(c, b, iecmsYCBCR, dst + size_t(DstX) * 3, Width);
      return;
    }
  }
}

void ConvertTIFFPlanarRow(TTIFFReaderContext& c, TTIFFPlanarLayout Layout, TIEBitmap* Bitmap,
                          uint8_t* const* Planes, int32_t DstY, int32_t Width) {
  using L = TTIFFPlanarLayout;
  if (Width <= 0) return;
  const TIEPixelFormat f = Bitmap->PixelFormat();
  auto* dst = static_cast<uint8_t*>(Bitmap->Scanline(DstY));
  if (dst == nullptr) return;
  switch (Layout) {
    case L::None: return;
    case L::Palette8:
      for (int32_t x = 0; x < Width; ++x) {
        if (f == ie8p)
          dst[x] = Planes[0][x];
        else if (f == ie24RGB)
          Put24(dst + size_t(x) * 3, PaletteColor(c, Planes[0][x]));
      }
      return;
    case L::RGB8:
      if (f != ie24RGB) return;
      for (int32_t x = 0; x < Width; ++x) {
        dst[x * 3] = Planes[2][x];
        dst[x * 3 + 1] = Planes[1][x];
        dst[x * 3 + 2] = Planes[0][x];
      }
      return;
    case L::RGB16: {
      uint8_t* d = f == ie48RGB ? dst : Scratch(c, size_t(Width) * 6);
      for (int32_t x = 0; x < Width; ++x)
        for (int k = 0; k < 3; ++k) std::memcpy(d + size_t(x) * 6 + k * 2, Planes[k] + size_t(x) * 2, 2);
      if (f == ie24RGB) ConvertRow(c, d, iecmsRGB48, dst, Width);
      return;
    }
    case L::CMYK8: {
      uint8_t* d = f == ieCMYK ? dst : Scratch(c, size_t(Width) * 4);
      for (int32_t x = 0; x < Width; ++x)
        for (int k = 0; k < 4; ++k) d[size_t(x) * 4 + k] = uint8_t(255 - Planes[k][x]);
      if (f == ie24RGB) ConvertRow(c, d, iecmsCMYK, dst, Width);
      return;
    }
    case L::GreyAlpha8: {
      if (f != ie24RGB) return;
      if (uint8_t* a = AlphaRow(c, DstY)) std::memcpy(a, Planes[1], size_t(Width));
      if (c.PhotometricInterpretation == 1) {
        ConvertRow(c, Planes[0], iecmsGray8, dst, Width);
      } else {
        for (int32_t x = 0; x < Width; ++x) dst[x * 3] = dst[x * 3 + 1] = dst[x * 3 + 2] = uint8_t(255 - Planes[0][x]);
      }
      return;
    }
  }
}

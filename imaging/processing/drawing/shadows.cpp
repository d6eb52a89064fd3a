// Soft, inner and frame shadows.
#include "imaging/processing/drawing/shadows.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/cpu_features.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/container/mask_filters.h"
#include "imaging/processing/engine/worker_pool.h"
#include "imaging/processing/filter/gaussian_blur.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define IE_SHADOW_AVX2 1
#endif

namespace {

int64_t Abs64(int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); }

int64_t MaxOffset(int32_t OffsetX, int32_t OffsetY) { return std::max(Abs64(OffsetX), Abs64(OffsetY)); }

// An ie8g copy of a channel, without an alpha channel of its own.
void CopyChannel(TIEBitmap* From, TIEBitmap& To) {
  if (!To.Allocate(From->Width(), From->Height(), ie8g, -1, 255))
    throw EIEException("Not enough memory for the work image");
  From->CopyRectTo(&To, 0, 0, 0, 0, From->Width(), From->Height(), false);
}

// A whole channel moved by the offsets, the uncovered part 0. A channel in
// memory moves in place, row by row, in the order that reads each row
// before it is written over; any other goes through the container's move.
void MoveChannel(TIEBitmap* Channel, int32_t OffsetX, int32_t OffsetY) {
  if (OffsetX == 0 && OffsetY == 0) return;
  const int32_t w = Channel->Width(), h = Channel->Height();
  if (Channel->PixelFormat() != ie8g || Channel->Location() != ieMemory || Channel->IsVirtual() || w <= 0 ||
      h <= 0) {
    Channel->MoveRegion(0, 0, w - 1, h - 1, OffsetX, OffsetY, 0, true);
    return;
  }
  const int64_t dx = OffsetX, dy = OffsetY;
  const size_t shift = size_t(std::min<int64_t>(dx < 0 ? -dx : dx, w)), kept = size_t(w) - shift;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t y = dy > 0 ? h - 1 - i : i;
    auto* row = static_cast<uint8_t*>(Channel->Scanline(y));
    const int64_t from = y - dy;
    if (from < 0 || from >= h || kept == 0) {
      std::memset(row, 0, size_t(w));
      continue;
    }
    const auto* src = static_cast<const uint8_t*>(Channel->Scanline(int32_t(from)));
    if (dx >= 0) {
      std::memmove(row + shift, src, kept);
      std::memset(row, 0, shift);
    } else {
      std::memmove(row, src + shift, kept);
      std::memset(row + kept, 0, shift);
    }
  }
}

uint8_t* WritableRow(TIEBitmap* B, int32_t y) {
  auto* row = proc_rows::RowOf(B, y, proc_rows::TRowUse::kWrite);
  return row;
}

#if defined(IE_SHADOW_AVX2)

// Four pixels of a soft shadow's last pass where the shape is partly
// covering (O between 1 and 254): the scalar formulas of IEAddSoftShadow,
// operation for operation in doubles four at a time, so that the bytes are
// the same. S: the blurred shadow's weights, Px the four pixels.
[[gnu::target("avx2")]] void MixUnderShape4(const uint8_t* O, uint8_t* S, uint8_t* Px, const double* Shadow) {
  int32_t o4, s4;
  std::memcpy(&o4, O, 4);
  std::memcpy(&s4, S, 4);
  const __m256d k255 = _mm256_set1_pd(255.0), one = _mm256_set1_pd(1.0);
  const __m256d fo = _mm256_div_pd(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(o4))), k255);
  const __m256d fs = _mm256_div_pd(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(s4))), k255);
  const __m256d restS = _mm256_sub_pd(one, fs), restO = _mm256_sub_pd(one, fo);
  alignas(16) uint8_t bytes[16] = {};
  std::memcpy(bytes, Px, 12);
  const __m128i px = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
  __m128i out = _mm_setzero_si128();
  for (int c = 0; c < 3; ++c) {
    // Channel c of the four pixels in four 32-bit lanes, and back.
    const __m128i take = _mm_setr_epi8(char(c), -1, -1, -1, char(c + 3), -1, -1, -1, char(c + 6), -1, -1, -1,
                                       char(c + 9), -1, -1, -1);
    alignas(16) int8_t back[16];
    for (int j = 0; j < 16; ++j) back[j] = j < 12 && j % 3 == c ? int8_t(j / 3 * 4) : int8_t(-1);
    const __m256d p = _mm256_cvtepi32_pd(_mm_shuffle_epi8(px, take));
    const __m256d under = _mm256_round_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(Shadow[c]), fs), _mm256_mul_pd(restS, p)),
        _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m128i mixed = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(p, fo), _mm256_mul_pd(restO, under)));
    out = _mm_or_si128(out, _mm_shuffle_epi8(mixed, _mm_load_si128(reinterpret_cast<const __m128i*>(back))));
  }
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), out);
  std::memcpy(Px, bytes, 12);
  const __m128i weight =
      _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_add_pd(fo, _mm256_mul_pd(fs, restO)), k255));
  const int32_t s = _mm_cvtsi128_si32(
      _mm_shuffle_epi8(weight, _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)));
  std::memcpy(S, &s, 4);
}

// Whether the four shape weights from O all lie strictly between 0 and 255.
inline bool PartlyCovered4(const uint8_t* O) {
  return uint8_t(O[0] - 1) < 254 && uint8_t(O[1] - 1) < 254 && uint8_t(O[2] - 1) < 254 && uint8_t(O[3] - 1) < 254;
}
#endif


// Into To (Bpp bytes a pixel) From's rows at Left, Top, the rest 0.
void CopyCentred(TIEBitmap& From, TIEBitmap& To, int32_t Left, int32_t Top, size_t Bpp) {
  const size_t rowBytes = size_t(To.Width()) * Bpp, fromBytes = size_t(From.Width()) * Bpp;
  const size_t left = size_t(Left) * Bpp;
  for (int32_t y = 0; y < To.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(To.Scanline(y));
    const int32_t fy = y - Top;
    if (fy < 0 || fy >= From.Height()) {
      std::memset(row, 0, rowBytes);
      continue;
    }
    std::memset(row, 0, left);
    std::memcpy(row + left, From.Scanline(fy), fromBytes);
    std::memset(row + left + fromBytes, 0, rowBytes - left - fromBytes);
  }
}

// Bitmap (ie24RGB with its alpha channel, both in memory) grown to W x H,
// the picture in the middle and the new margins black and clear: what
// Resize(W, H, 0, 0, iehCenter, ievCenter) gives, in one pass over each
// plane instead of a copy for each side and each move. False, with Bitmap
// unchanged, for any other picture.
bool GrowCentred(TIEBitmap* Bitmap, int32_t W, int32_t H) {
  TIEBitmap* alpha = Bitmap->AlphaChannelOpt();
  const auto inMemory = [](const TIEBitmap* B) { return B->Location() == ieMemory && !B->IsVirtual(); };
  if (!alpha || Bitmap->PixelFormat() != ie24RGB || alpha->PixelFormat() != ie8g || !inMemory(Bitmap) ||
      !inMemory(alpha) || W < Bitmap->Width() || H < Bitmap->Height() || alpha->Width() != Bitmap->Width() ||
      alpha->Height() != Bitmap->Height())
    return false;
  TIEBitmap grown(W, H, ie24RGB);
  if (grown.IsEmpty() || !inMemory(&grown)) return false;
  TIEBitmap* grownAlpha = grown.AlphaChannel();
  if (!grownAlpha || grownAlpha->IsEmpty() || !inMemory(grownAlpha)) return false;
  const int32_t left = (W - Bitmap->Width()) / 2, top = (H - Bitmap->Height()) / 2;
  CopyCentred(*Bitmap, grown, left, top, 3);
  CopyCentred(*alpha, *grownAlpha, left, top, 1);
  grownAlpha->SetFull(false);
  // The rows change hands; the container keeps all that is not its pixels.
  Bitmap->Swap(&grown);
  Bitmap->Changed();
  return true;
}

}  // namespace

int64_t IEShadowSize(double Radius, int32_t OffsetX, int32_t OffsetY) {
  if (std::isnan(Radius)) throw EIEException("Invalid shadow radius");
  // Any blur reach beyond 2^40 pixels is larger than an image can be.
  const double blur = std::clamp(std::trunc(5 * Radius), -1099511627776.0, 1099511627776.0);
  return std::max<int64_t>(2 * MaxOffset(OffsetX, OffsetY) + int64_t(blur), 1);
}

namespace {

// Whether a Width x Height ie8g and Format image can be had; they are
// tried and freed.
void ProbeCanvas(int64_t Width, int64_t Height, TIEPixelFormat Format) {
  if (Width > std::numeric_limits<int32_t>::max() || Height > std::numeric_limits<int32_t>::max())
    throw EIEException("Not enough memory for the shadow");
  TIEBitmap probe, probeAlpha;
  if (!probe.Allocate(int32_t(Width), int32_t(Height), Format, -1, 255) ||
      !probeAlpha.Allocate(int32_t(Width), int32_t(Height), ie8g, -1, 255))
    throw EIEException("Not enough memory for the shadow");
}

// The margin only stands for the transparency all round the image. Once
// both margins are at least 1 pixel and at least the offset, the blur
// (whose ends repeat the zero edge) and the move see the same zeros as with
// any wider margin; and an offset that moves the blurred shape (at most 100
// pixels beyond the image) off the image entirely leaves the same zeros
// whatever its size. So both are bounded without changing the result, and
// large radii or offsets cost no large canvas.
int64_t InnerCanvasGrow(TIEBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, int32_t& ox,
                        int32_t& oy) {
  const int64_t width = Bitmap->Width(), height = Bitmap->Height();
  ox = int32_t(std::clamp<int64_t>(OffsetX, -(width + 101), width + 101));
  oy = int32_t(std::clamp<int64_t>(OffsetY, -(height + 101), height + 101));
  return std::min(IEShadowSize(Radius, OffsetX, OffsetY), std::max<int64_t>(2 * MaxOffset(ox, oy), 2));
}

}  // namespace

void IECheckSoftShadow(TIEBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, bool AdaptSize) {
  if (std::isnan(Radius)) throw EIEException("Invalid shadow radius");
  if (!Bitmap || !AdaptSize) return;
  const int64_t grow = IEShadowSize(Radius, OffsetX, OffsetY);
  // A resize that cannot get its memory would leave the image empty.
  ProbeCanvas(Bitmap->Width() + grow, Bitmap->Height() + grow, Bitmap->PixelFormat());
}

void IECheckInnerShadow(TIEBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY) {
  if (std::isnan(Radius)) throw EIEException("Invalid shadow radius");
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  int32_t ox, oy;
  const int64_t grow = InnerCanvasGrow(Bitmap, Radius, OffsetX, OffsetY, ox, oy);
  ProbeCanvas(Bitmap->Width() + grow, Bitmap->Height() + grow, ie8g);
}

void IEAddSoftShadow(TIEBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, int32_t Intensity,
                     bool AdaptSize, const TRGB& ShadowColor, int32_t BGAlphaThreshold,
                     const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap) return;
  IECheckSoftShadow(Bitmap, Radius, OffsetX, OffsetY, AdaptSize);
  if (AdaptSize) {
    const int64_t grow = IEShadowSize(Radius, OffsetX, OffsetY);
    const int32_t w = int32_t(Bitmap->Width() + grow), h = int32_t(Bitmap->Height() + grow);
    Bitmap->AlphaChannel()->SetFull(false);
    if (!GrowCentred(Bitmap, w, h)) Bitmap->Resize(w, h, 0, 0, iehCenter, ievCenter);
  }
  TIEBitmap* A = Bitmap->AlphaChannel();
  if (!A) return;
  A->SetFull(false);
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  if (width <= 0 || height <= 0) return;

  // O: the shape before the shadow; A becomes the shadow.
  TIEBitmap O;
  CopyChannel(A, O);
  if (BGAlphaThreshold > 0)
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* o = WritableRow(&O, y);
      for (int32_t x = 0; x < width; ++x)
        if (o[x] < BGAlphaThreshold) o[x] = 0;
    }
  IEGaussianBlur(A, Radius, OnProgress, Sender);
  MoveChannel(A, OffsetX, OffsetY);

  const double b = 3 - std::clamp(Intensity, 0, 100) / 100.0 * 2;
  const bool divide = b != 1;
  const TIEPixelFormat format = Bitmap->PixelFormat();
  if (format != ie24RGB && format != ie1g) return;
  const double shadow[3] = {double(ShadowColor.b), double(ShadowColor.g), double(ShadowColor.r)};
  // The divisions of the formulas, made once for each byte value: the
  // same doubles, so the same results, without two divisions a pixel.
  double unit[256];
  uint8_t divided[256];
  for (int32_t v = 0; v < 256; ++v) {
    unit[v] = v / 255.0;
    divided[v] = divide ? uint8_t(std::trunc(v / b)) : uint8_t(v);
  }
#if defined(IE_SHADOW_AVX2)
  const bool vectors = format == ie24RGB && IECpuHasAvx2();
#endif
  const auto row = [&](const uint8_t* o, uint8_t* s, uint8_t* px) {
    for (int32_t x = 0; x < width; ++x) {
#if defined(IE_SHADOW_AVX2)
      // A picture with soft edges or partial alpha is mostly partly covered.
      while (vectors && x + 4 <= width && PartlyCovered4(o + x)) {
        MixUnderShape4(o + x, s + x, px + size_t(x) * 3, shadow);
        x += 4;
      }
      if (x >= width) break;
#endif
      const uint8_t ox = o[x];
      if (ox == 0 && s[x] != 0) {
        if (format == ie24RGB) {
          px[x * 3 + 0] = ShadowColor.b;
          px[x * 3 + 1] = ShadowColor.g;
          px[x * 3 + 2] = ShadowColor.r;
        } else {
          px[x >> 3] = uint8_t(px[x >> 3] & ~(0x80u >> (x & 7)));
        }
        s[x] = divided[s[x]];
      } else if (ox == 0 || ox == 255 || format != ie24RGB) {
        s[x] = ox;
      } else {
        const double fo = unit[ox], fs = unit[s[x]];
        for (int c = 0; c < 3; ++c) {
          uint8_t& p = px[x * 3 + c];
          const double under = std::trunc(shadow[c] * fs + (1 - fs) * p);
          p = uint8_t(std::trunc(p * fo + (1 - fo) * under));
        }
        s[x] = uint8_t(std::trunc((fo + fs * (1 - fo)) * 255));
      }
    }
  };
  const auto rowsStay = [](const TIEBitmap& B) { return B.Location() != ieFile && !B.IsVirtual(); };
  if (!rowsStay(*Bitmap) || !rowsStay(*A) || !rowsStay(O)) {
    // Rows kept in a file come through a mapping one at a time.
    for (int32_t y = 0; y < height; ++y) row(WritableRow(&O, y), WritableRow(A, y), WritableRow(Bitmap, y));
  } else {
    // The rows are fetched on the calling thread; the pixels, each on its
    // own, are worked on by the pool.
    const size_t rows = static_cast<size_t>(height);
    std::vector<uint8_t*> oRows(rows), sRows(rows), pxRows(rows);
    for (int32_t y = 0; y < height; ++y) {
      oRows[size_t(y)] = WritableRow(&O, y);
      sRows[size_t(y)] = WritableRow(A, y);
      pxRows[size_t(y)] = WritableRow(Bitmap, y);
    }
    IERunRowQueue(height, IEProcThreadCountFor(int64_t(width) * height), [&](const TIENextStrip& Next) {
      for (TIERowStrip strip; Next(strip);)
        for (int32_t y = strip.First; y < strip.First + strip.Count; ++y)
          row(oRows[size_t(y)], sRows[size_t(y)], pxRows[size_t(y)]);
    });
  }
  Bitmap->UnmapAllRows();
  A->UnmapAllRows();
}

void IEAddInnerShadow(TIEBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, const TRGB& ShadowColor,
                      const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap) return;
  IECheckInnerShadow(Bitmap, Radius, OffsetX, OffsetY);
  TIEBitmap* A = Bitmap->AlphaChannel();
  if (!A) return;
  A->SetFull(false);
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  if (width <= 0 || height <= 0) return;
  int32_t ox, oy;
  const int64_t grow = InnerCanvasGrow(Bitmap, Radius, OffsetX, OffsetY, ox, oy);
  const int32_t cw = int32_t(width + grow), ch = int32_t(height + grow);

  TIEBitmap C;
  CopyChannel(A, C);
  C.Resize(cw, ch, 0, 255, iehCenter, ievCenter);
  IEGaussianBlur(&C, Radius, OnProgress, Sender);
  MoveChannel(&C, ox, oy);
  if (Bitmap->PixelFormat() != ie24RGB) return;

  const int32_t margin = int32_t(grow / 2);
  const int32_t shadow[3] = {ShadowColor.b, ShadowColor.g, ShadowColor.r};
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* c = WritableRow(&C, y + margin) + margin;
    uint8_t* px = WritableRow(Bitmap, y);
    for (int32_t x = 0; x < width; ++x) {
      const int32_t k = (255 - c[x]) * 1024;
      for (int i = 0; i < 3; ++i) {
        uint8_t& p = px[x * 3 + i];
        // An arithmetic shift: the step rounds toward minus infinity.
        p = uint8_t(p + (((shadow[i] - p) * k) >> 18));
      }
    }
  }
  Bitmap->UnmapAllRows();
}

// ---- Frame shadows ------------------------------------------------------------------

namespace {

// Multiplies pixel (x, y) by f in the 24-bit bitmap when it lies there,
// else through the canvas.
void Darken(TCanvas* Canvas, TBitmap* Bitmap, int64_t x, int64_t y, double f) {
  if (Bitmap && x >= 0 && y >= 0 && x < Bitmap->Width() && y < Bitmap->Height()) {
    auto* p = static_cast<uint8_t*>(Bitmap->ScanLine(int32_t(y))) + x * 3;
    for (int i = 0; i < 3; ++i) p[i] = uint8_t(std::trunc(p[i] * f));
    return;
  }
  if (!Canvas || x < INT32_MIN || y < INT32_MIN || x > INT32_MAX || y > INT32_MAX) return;
  const TColor c = Canvas->Pixels(int32_t(x), int32_t(y));
  if (c == TColor(-1)) return;  // outside what the canvas holds
  const auto channel = [&](int shift) { return uint32_t(std::trunc(((uint32_t(c) >> shift) & 0xFF) * f)); };
  Canvas->SetPixels(int32_t(x), int32_t(y), TColor(channel(0) | (channel(8) << 8) | (channel(16) << 16)));
}

TBitmap* Bitmap24(TBitmap* Bitmap) { return Bitmap && Bitmap->BitsPerPixel() == 24 ? Bitmap : nullptr; }

// Darkens a band along one edge: `len` lines deep, each line running from
// first + len to last - len + its index + overrun, fading as it leaves the
// object. darkenAt(depth, along, factor) darkens one pixel of the band.
template <class DarkenAt>
void DrawEdgeShadow(int64_t len, int64_t first, int64_t last, int64_t overrun, DarkenAt darkenAt) {
  if (len <= 0) return;
  const double s = len / 3.0;
  for (int64_t i = 0; i < len; ++i) {
    const double t = (len - i) / s;
    const double f = std::exp(-0.1 - t * t / 6);
    for (int64_t k = first + len; k <= last - len + i + overrun; ++k) darkenAt(i, k, f);
  }
}

}  // namespace

void IEDrawRightShadow(TCanvas* Canvas, TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Bitmap = Bitmap24(Bitmap);
  DrawEdgeShadow(int64_t(x2) - x1 + 1, y1, y2, 3,
                 [&](int64_t i, int64_t r, double f) { Darken(Canvas, Bitmap, x1 + i, r, f); });
}

void IEDrawBottomShadow(TCanvas* Canvas, TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Bitmap = Bitmap24(Bitmap);
  DrawEdgeShadow(int64_t(y2) - y1 + 1, x1, x2, 1,
                 [&](int64_t i, int64_t c, double f) { Darken(Canvas, Bitmap, c, y1 + i, f); });
}

void IEDrawSoftRectShadow(TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Size,
                          int32_t ExtraRight, int32_t ExtraBottom, TColor Color) {
  Bitmap = Bitmap24(Bitmap);
  if (!Bitmap) return;
  const int64_t a = Size;
  const int64_t mw = int64_t(x2) - x1 + 2 * a + 1, mh = int64_t(y2) - y1 + 2 * a + 1;
  if (mw <= 0 || mh <= 0) return;
  if (mw > TBitmap::MaxDimension || mh > TBitmap::MaxDimension) throw EIEException("Invalid shadow size");
  TIEBitmap mask;
  if (!mask.Allocate(int32_t(mw), int32_t(mh), ie8g, 0.0)) throw EIEException("Invalid shadow size");
  // The shape: the rectangle widened by the extra reach, clipped to the mask.
  const int64_t fx1 = std::max<int64_t>(a, 0), fy1 = std::max<int64_t>(a, 0);
  const int64_t fx2 = std::min<int64_t>(int64_t(x2) - x1 + a + ExtraRight, mw - 1);
  const int64_t fy2 = std::min<int64_t>(int64_t(y2) - y1 + a + ExtraBottom, mh - 1);
  for (int64_t y = fy1; y <= fy2; ++y) {
    uint8_t* row = WritableRow(&mask, int32_t(y));
    for (int64_t x = fx1; x <= fx2; ++x) row[x] = 255;
  }
  IEBlurGrayRect(&mask, 0, 0, int32_t(mw - 1), int32_t(mh - 1), a / 2.0);
  const double colour[3] = {double((uint32_t(Color) >> 16) & 0xFF), double((uint32_t(Color) >> 8) & 0xFF),
                            double(uint32_t(Color) & 0xFF)};
  const int64_t rFrom = std::max<int64_t>(int64_t(y1) - a, 0), rTo = std::min<int64_t>(int64_t(y2) + a, Bitmap->Height() - 1);
  const int64_t cFrom = std::max<int64_t>(int64_t(x1) - a, 0), cTo = std::min<int64_t>(int64_t(x2) + a, Bitmap->Width() - 1);
  // The mask's rows run a rows above the rectangle's first.
  const int32_t mFrom = int32_t(rFrom - y1 + a), mTo = int32_t(rTo - y1 + a + 1);
  proc_rows::ForEachRow(&mask, mFrom, mTo, proc_rows::TRowUse::kRead, [&](const uint8_t* m, int32_t my) {
    const int64_t r = int64_t(my) + y1 - a;
    auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(int32_t(r)));
    for (int64_t i = cFrom; i <= cTo; ++i) {
      if (i >= x1 && i < x2 && r >= y1 && r < y2) continue;
      const double l = 1 - m[i - x1 + a] / 255.0;
      for (int c = 0; c < 3; ++c) {
        uint8_t& p = row[i * 3 + c];
        p = uint8_t(std::trunc(l * p + (1 - l) * colour[c]));
      }
    }
  });
}

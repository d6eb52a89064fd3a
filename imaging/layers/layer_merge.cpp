// Two layers flattened into one bitmap, pixel by pixel, with the upper
// layer's blend mode, transparency, opacity and mask; the render bitmaps;
// the shared work bitmap.
#include "imaging/layers/layer_merge.h"

#include "imaging/container/bitmap_flip.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/image_layer.h"
#include "imaging/pixel/blend_modes.h"
#include "imaging/pixel/cpu_features.h"
#include "imaging/pixel/geometry_rounding.h"
#include "imaging/processing/drawing/shadows.h"
#include "imaging/processing/engine/worker_pool.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/exceptions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define IE_MERGE_AVX2 1
#endif

using ie_geometry::RoundInt;
// Held to the 32-bit range: sizes and radii from a layers file may be anything.
using ie_geometry::TruncInt;

void IECheckLayerDrawable(int64_t Width, int64_t Height) {
  // Sides up to 2^31 (and a shadow's growth) keep the product in 63 bits:
  // the four bytes of a pixel are divided out of the limit rather than
  // multiplied in.
  if (std::max<int64_t>(Width, 0) > INT32_MAX || std::max<int64_t>(Height, 0) > INT32_MAX ||
      std::max<int64_t>(Width, 0) * std::max<int64_t>(Height, 0) > IEImageBlockLimit() / 4)
    throw EIEException("A layer is too large to be drawn");
}

namespace {

std::unique_ptr<TIEBitmap>& WorkBitmap() {
  static std::unique_ptr<TIEBitmap> work;
  return work;
}

// One layer ready to be merged: its picture at displayed size, its position
// and its alpha weights. The picture is a copy (Bitmap), or the layer's own
// bitmap (Borrowed) when it is already what the merge reads and the merge
// only reads it.
struct TPrepared {
  std::unique_ptr<TIEBitmap> Bitmap;
  TIEBitmap* Borrowed = nullptr;
  int32_t X = 0, Y = 0;
  bool Visible = true;
  int32_t Transparency = 255;
  double Opacity = 1;
  TIEBitmap* Picture() const { return Borrowed ? Borrowed : Bitmap.get(); }
  int32_t W() const { return Picture()->Width(); }
  int32_t H() const { return Picture()->Height(); }
  uint8_t Alpha(int32_t Px, int32_t Py) const {
    if (TIEBitmap* a = Picture()->AlphaChannelOpt()) return static_cast<const uint8_t*>(a->Scanline(Py))[Px];
    return Visible ? 255 : 0;
  }
};

// The layer itself when it is an image layer, else a temporary image layer
// made from it for this merge (kept in Temp).
TIEImageLayer* ImageOf(TIELayer* L, std::unique_ptr<TIEImageLayer>& Temp) {
  if (L->Kind() == ielkImage) return static_cast<TIEImageLayer*>(L);
  Temp = std::make_unique<TIEImageLayer>(L->Owner(), *L, 2.0, true);
  return Temp.get();
}

void DrawMergeBorder(TIEBitmap& B, int32_t W, TColor Color) {
  if (W <= 0 || B.Width() <= 0 || B.Height() <= 0) return;
  TCanvas* c = B.Canvas();
  if (!c) return;
  TPen pen;
  pen.Color = Color, pen.Width = W;
  c->SetPen(pen);
  TBrush brush;
  brush.Style = bsClear;
  c->SetBrush(brush);
  c->Rectangle(W / 2, W / 2, B.Width() - W / 2 + 1, B.Height() - W / 2 + 1);
}

// Whether the image layer L's own bitmap is its picture at displayed size
// as it stands: nothing to resample, convert, draw or shadow.
bool ShownAsItIs(TIEImageLayer* L, TIELayer* Layer) {
  TIEBitmap* src = L->Bitmap();
  return src && src->PixelFormat() == ie24RGB && src->Width() == L->Width() && src->Height() == L->Height() &&
         L->ScaledBorderWidth(1) <= 0 && L->Flip() == fdNone && L->AlphaEdgeFeathering() <= 0 &&
         !L->InnerGlow.Enabled && !(L->SoftShadow.Enabled && Layer->LayerIndex() > 0);
}

// A bitmap of Source's size, format and attributes whose rows are still to
// be copied from Source (in memory, without alpha), or null when Source is
// not such a picture. The rows are copied by the threads that compose over
// them, each just before its compositions, so that a picture of many
// megapixels goes through memory once, not once for the copy and again for
// the layers over it.
std::unique_ptr<TIEBitmap> BlankLike(TIEBitmap& Source) {
  if (Source.AlphaChannelOpt() || Source.Location() != ieMemory || Source.IsVirtual()) return nullptr;
  auto blank = std::make_unique<TIEBitmap>(Source.Width(), Source.Height(), Source.PixelFormat());
  if (blank->IsEmpty() || blank->Location() != ieMemory || blank->IsVirtual()) return nullptr;
  blank->CopyImageAttributes(&Source, true);
  return blank;
}

// Layer made ready to merge. With MayBorrow the picture may be the layer's
// own bitmap, which the caller must then only read.
TPrepared Prepare(TIELayer* Layer, TResampleFilter MergeFilter, bool MayBorrow) {
  std::unique_ptr<TIEImageLayer> temp;
  TIEImageLayer* l = ImageOf(Layer, temp);
  TPrepared p;
  p.X = l->PosX(), p.Y = l->PosY();
  p.Visible = l->Visible();
  p.Transparency = l->Transparency();
  p.Opacity = l->Opacity();
  const int32_t w = l->Width(), h = l->Height();
  if (!l->Visible() || (w < 2 && h < 2)) {
    p.Bitmap = std::make_unique<TIEBitmap>();
    p.Bitmap->Allocate(w, h, clWhite, 0);
    p.Bitmap->EnsureAlphaChannel()->Fill(0.0);
    return p;
  }
  // A made image layer dies with this call: its picture is copied.
  if (MayBorrow && !temp && ShownAsItIs(l, Layer)) {
    p.Borrowed = l->Bitmap();
    return p;
  }
  TIEBitmap* src = l->Bitmap();
  p.Bitmap = std::make_unique<TIEBitmap>();
  p.Bitmap->Assign(src);
  if (p.Bitmap->PixelFormat() != ie24RGB) p.Bitmap->SetPixelFormat(ie24RGB);
  const double s = src->Width() > 0 && src->Height() > 0
                       ? (double(w) / src->Width() + double(h) / src->Height()) / 2
                       : 1.0;
  if (w != p.Bitmap->Width() || h != p.Bitmap->Height())
    p.Bitmap->Resample(w, h, l->UseResampleFilter() ? l->ResampleFilter() : MergeFilter);
  DrawMergeBorder(*p.Bitmap, l->ScaledBorderWidth(1), l->BorderColor());
  if (l->Flip() != fdNone) IEFlipBitmap(p.Bitmap.get(), l->Flip());
  if (l->AlphaEdgeFeathering() > 0) p.Bitmap->FeatherAlphaEdges(TruncInt(l->AlphaEdgeFeathering() * s), false);
  if (l->InnerGlow.Enabled)
    IEAddInnerShadow(p.Bitmap.get(), TruncInt(l->InnerGlow.Radius * s), TruncInt(l->InnerGlow.OffsetX * s),
                     TruncInt(l->InnerGlow.OffsetY * s), l->InnerGlow.ShadowColor, {}, nullptr);
  if (l->SoftShadow.Enabled && Layer->LayerIndex() > 0) {
    const int32_t ow = p.W(), oh = p.H();
    const int32_t radius = TruncInt(l->SoftShadow.Radius * s), ox = TruncInt(l->SoftShadow.OffsetX * s),
                  oy = TruncInt(l->SoftShadow.OffsetY * s);
    // The shadow widens the canvas by its radius, which a file states too.
    const int64_t grow = IEShadowSize(radius, ox, oy);
    IECheckLayerDrawable(ow + grow, oh + grow);
    IEAddSoftShadow(p.Bitmap.get(), radius, ox, oy, l->SoftShadow.Intensity, true, l->SoftShadow.ShadowColor,
                    IEGetGlobalSettings()->LayerShadowAlphaThreshold(), {}, nullptr);
    p.X -= (p.W() - ow) / 2;
    p.Y -= (p.H() - oh) / 2;
  }
  return p;
}

// Mask, stretched to its displayed size, as grey levels, and its place.
std::unique_ptr<TIEBitmap> PrepareMask(TIELayer* Mask, int32_t& X, int32_t& Y) {
  std::unique_ptr<TIEImageLayer> temp;
  TIEImageLayer* m = ImageOf(Mask, temp);
  auto mask = std::make_unique<TIEBitmap>();
  mask->Assign(m->Bitmap());
  if (mask->PixelFormat() != ie8g) mask->SetPixelFormat(ie8g);
  if (mask->Width() != m->Width() || mask->Height() != m->Height()) {
    auto stretched = std::make_unique<TIEBitmap>(m->Width(), m->Height(), ie8g);
    IEStretchNearest(mask.get(), stretched.get(), {}, nullptr);
    mask = std::move(stretched);
  }
  X = m->PosX(), Y = m->PosY();
  return mask;
}

// Two masks: the upper one joins the lower layer's, which then shapes the
// result; Mask is then no longer applied by itself.
void JoinMasks(TIELayer* Lower, TIELayer* Upper, TIELayer*& Mask) {
  if (!Mask || Mask != Upper->GetLayerMask()) return;
  TIELayer* lowerMask = Lower->GetLayerMask();
  if (lowerMask && lowerMask != Upper && lowerMask->Kind() == ielkImage && Mask->Kind() == ielkImage) {
    static_cast<TIEImageLayer*>(lowerMask)->MergeMaskLayer(*static_cast<TIEImageLayer*>(Mask));
    Mask = nullptr;
  }
}

// The weight of the upper layer's pixel: its alpha held to the layer's
// transparency, cut by the mask (null: no mask; a pixel outside a mask gets 0).
inline int32_t UpperWeight(uint8_t Alpha, int32_t Transparency, const TIEBitmap* Mask, const uint8_t* MaskRow,
                           int32_t MaskX) {
  int32_t m = std::min<int32_t>(Alpha, Transparency);
  if (Mask) m = (MaskRow && MaskX >= 0 && MaskX < Mask->Width()) ? std::min<int32_t>(m, MaskRow[MaskX]) : 0;
  return m;
}

// Upper colour C at weight A2 over lower colour L at weight A1, with the
// upper layer's blend mode (Row is the result's row, which some modes read).
inline void OverPixel(TRGB C, TRGB L, double A1, double A2, TIERenderOperation Operation, int32_t Row, TRGB& Out,
                      uint8_t& Alpha) {
  const double r = (1 - A2) * A1, s = A2 + r;
  if (Operation != ielNormal) {
    TRGB blended = L;
    BlendRGBPixel(C, blended, Operation, Row);
    C = blended;
  }
  Out = C;
  if (s != 0) {
    Out.r = uint8_t(std::clamp(RoundInt((A2 * C.r + r * L.r) / s), 0, 255));
    Out.g = uint8_t(std::clamp(RoundInt((A2 * C.g + r * L.g) / s), 0, 255));
    Out.b = uint8_t(std::clamp(RoundInt((A2 * C.b + r * L.b) / s), 0, 255));
  }
  Alpha = uint8_t(std::clamp(RoundInt(s * 255), 0, 255));
}

// The lower layer's own weight of a pixel where no upper pixel falls.
inline uint8_t LowerAlone(uint8_t Alpha, int32_t Transparency, double Opacity) {
  return uint8_t(std::clamp(TruncInt(std::min<int32_t>(Alpha, Transparency) * Opacity), 0, 255));
}

}  // namespace

void IEMergeLayers(TIELayer* Lower, TIELayer* Upper, TIELayer* Mask, TIEBitmap& Dest, TResampleFilter Filter,
                   TColor Background, bool LowerIsNotBackground, bool CropToLower) {
  JoinMasks(Lower, Upper, Mask);
  TPrepared lo = Prepare(Lower, Filter, true);
  TPrepared up = Prepare(Upper, Filter, true);
  std::unique_ptr<TIEBitmap> mask;
  int32_t mx = 0, my = 0;
  if (Mask) mask = PrepareMask(Mask, mx, my);
  const bool crop = CropToLower || (Upper->Cropped() && !LowerIsNotBackground);
  if (lo.X < 0) {
    const int32_t d = -lo.X;
    lo.X += d, up.X += d, mx += d;
  }
  if (lo.Y < 0) {
    const int32_t d = -lo.Y;
    lo.Y += d, up.Y += d, my += d;
  }
  if (!crop) {
    if (up.X < 0) {
      const int32_t d = -up.X;
      lo.X += d, up.X += d, mx += d;
    }
    if (up.Y < 0) {
      const int32_t d = -up.Y;
      lo.Y += d, up.Y += d, my += d;
    }
  }
  int32_t left = lo.X, top = lo.Y, right = lo.X + lo.W(), bottom = lo.Y + lo.H();
  if (!crop) {
    left = std::min(left, up.X), top = std::min(top, up.Y);
    right = std::max(right, up.X + up.W()), bottom = std::max(bottom, up.Y + up.H());
  }
  const int32_t dw = std::max(0, right - left), dh = std::max(0, bottom - top);
  if (Dest.Width() != dw || Dest.Height() != dh || Dest.PixelFormat() != ie24RGB) Dest.Allocate(dw, dh, ie24RGB);
  TIEBitmap* da = Dest.EnsureAlphaChannel();
  const TRGB bg{uint8_t((Background >> 16) & 0xFF), uint8_t((Background >> 8) & 0xFF), uint8_t(Background & 0xFF)};
  bool allOpaque = true;
  for (int32_t y = 0; y < dh; ++y) {
    auto* drow = static_cast<TRGB*>(Dest.Scanline(y));
    auto* arow = static_cast<uint8_t*>(da->Scanline(y));
    const int32_t ly = y + top - lo.Y, uy = y + top - up.Y, my2 = y + top - my;
    const bool inLoRow = ly >= 0 && ly < lo.H(), inUpRow = uy >= 0 && uy < up.H();
    const TRGB* lrow = inLoRow ? static_cast<const TRGB*>(lo.Picture()->Scanline(ly)) : nullptr;
    const TRGB* urow = inUpRow ? static_cast<const TRGB*>(up.Picture()->Scanline(uy)) : nullptr;
    const bool inMaskRow = mask && my2 >= 0 && my2 < mask->Height();
    const uint8_t* mrow = inMaskRow ? static_cast<const uint8_t*>(mask->Scanline(my2)) : nullptr;
    for (int32_t x = 0; x < dw; ++x) {
      const int32_t lx = x + left - lo.X, ux = x + left - up.X, mxx = x + left - mx;
      const bool inLo = lrow && lx >= 0 && lx < lo.W(), inUp = urow && ux >= 0 && ux < up.W();
      const int32_t m2 = inUp ? UpperWeight(up.Alpha(ux, uy), up.Transparency, mask.get(), mrow, mxx) : 0;
      const double a2 = m2 / 255.0 * up.Opacity;
      uint8_t alpha;
      if (!inLo && !inUp) {
        drow[x] = bg;
        alpha = 0;
      } else if (inLo && !inUp) {
        drow[x] = lrow[lx];
        alpha = LowerAlone(lo.Alpha(lx, ly), lo.Transparency, lo.Opacity);
      } else if (!inLo) {
        drow[x] = urow[ux];
        alpha = uint8_t(std::clamp(TruncInt(m2 * up.Opacity), 0, 255));
      } else {
        const double a1 = std::min<int32_t>(lo.Alpha(lx, ly), lo.Transparency) / 255.0 * lo.Opacity;
        OverPixel(urow[ux], lrow[lx], a1, a2, Upper->Operation(), y, drow[x], alpha);
      }
      arow[x] = alpha;
      if (alpha != 255) allOpaque = false;
    }
  }
  if (allOpaque) Dest.RemoveAlphaChannel(false);
}

// ---- A stack merged into one work bitmap ----------------------------------------

TIELayerStackMerge::TIELayerStackMerge(TIELayer* Bottom, TResampleFilter Filter)
    : fBottom(Bottom), fFilter(Filter) {}

TIELayerStackMerge::~TIELayerStackMerge() = default;

struct TIELayerStackMerge::TReady {
  TPrepared Up;
  std::unique_ptr<TIEBitmap> Mask;
  int32_t MX = 0, MY = 0;
};

// One layer's composition over the work bitmap, worked out before any of
// its rows is composed.
struct TIELayerStackMerge::TPlan {
  TReady* R = nullptr;
  TIERenderOperation Op = ielNormal;
  int32_t OX = 0, OY = 0;    // the upper picture's place on the work bitmap
  int32_t MOX = 0, MOY = 0;  // the mask's
  int32_t X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;  // the part of the work bitmap it covers
  int32_t First = 0, Last = 0;             // the rows with work
  int32_t LoT = 255;                       // the bottom's weights in the first composition
  double LoOp = 1.0;
  bool LoPlain = true;
  bool PlainOver = false;
  uint8_t UpFill = 255;  // the weight of a pixel of an upper picture without alpha
};

TIELayerStackMerge::TReady TIELayerStackMerge::Ready(TIELayer* Layer, TIELayer* Mask, bool MayBorrow) const {
  TReady r;
  r.Up = Prepare(Layer, fFilter, MayBorrow);
  if (Mask) r.Mask = PrepareMask(Mask, r.MX, r.MY);
  return r;
}

void TIELayerStackMerge::Start() {
  // The bottom is copied, since the merge writes over it: a picture shown
  // as it is row by row in the first composition (see ComposeAll), any
  // other one here.
  TReady bottom;
  bottom.Up = Prepare(fBottom, fFilter, true);
  if (TIEBitmap* own = bottom.Up.Borrowed) {
    bottom.Up.Borrowed = nullptr;
    bottom.Up.Bitmap = BlankLike(*own);
    if (bottom.Up.Bitmap) {
      fCopyFrom = own;
    } else {
      bottom.Up.Bitmap = std::make_unique<TIEBitmap>();
      bottom.Up.Bitmap->Assign(own);
    }
  }
  Begin(bottom);
}

void TIELayerStackMerge::Begin(TReady& Bottom) {
  TPrepared& lo = Bottom.Up;
  fWork = std::move(lo.Bitmap);
  fX = lo.X, fY = lo.Y;
  fJustBegun = true;
  fTransparency = lo.Transparency, fOpacity = lo.Opacity;
  // A shown bottom without alpha and with plain weights stays opaque through
  // every composition over it (see Plan): its alpha channel, all 255, is
  // made only when a layer needs it.
  const bool hadAlpha = fWork->AlphaChannelOpt() != nullptr;
  fOpaque = !hadAlpha && lo.Visible && fTransparency >= 255 && fOpacity == 1.0;
  if (fOpaque) return;
  // A lower layer without an alpha channel weighs its pixels by whether it is shown.
  TIEBitmap* a = fWork->EnsureAlphaChannel();
  if (!hadAlpha) a->Fill(lo.Visible ? 255.0 : 0.0);
}

void TIELayerStackMerge::EndOpaque() {
  if (!fOpaque) return;
  fWork->EnsureAlphaChannel()->Fill(255.0);
  fOpaque = false;
}

void TIELayerStackMerge::Add(TIELayer* Upper, TIELayer* Mask) {
  if (!fWork) {
    JoinMasks(fBottom, Upper, Mask);
    Start();
  }
  TReady up = Ready(Upper, Mask, true);
  TPlan plan = Plan(Upper, up);
  ComposeAll(&plan, 1);
}

namespace {

// What preparing a layer holds at its peak, roughly: its rendering, the
// copy, the shadow's larger picture and their alpha planes, some eight
// bitmaps of the layer's size at four bytes a pixel.
int64_t PreparePeakBytes(const TIELayer* L) {
  if (!L) return 0;
  return int64_t(std::max(L->Width(), 1)) * std::max(L->Height(), 1) * 4 * 8;
}

// What a prepared layer holds until it is composed: its picture and alpha,
// with room for a shadow's margin.
int64_t PreparedBytes(const TIELayer* L) { return PreparePeakBytes(L) / 4; }

// One byte of OverOpaque: upper sample U at weight W over lower sample D.
// At most 255 x 255 + 128, the sum fits sixteen bits, which lets the
// compiler put twice as many bytes in a vector register.
inline uint8_t OverOpaqueByte(uint16_t U, uint16_t D, uint16_t W) {
  const auto v = uint16_t(W * U + (255 - W) * D + 128);
  return uint8_t((v + (v >> 8)) >> 8);
}

#if defined(IE_MERGE_AVX2)

// OverOpaque sixteen pixels a step: the weights of a step are spread three
// to a pixel by byte shuffles, and each of the step's three vectors of
// samples is blended in sixteen-bit lanes with the same arithmetic as
// OverOpaqueByte. Returns the pixels done; the caller does the rest.
[[gnu::target("avx2")]] int32_t OverOpaqueAvx2(uint8_t* D, const uint8_t* U, const uint8_t* W, uint8_t Transparency,
                                               int32_t N) {
  const __m128i spread[3] = {_mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5),
                             _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10),
                             _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)};
  const __m128i t = _mm_set1_epi8(char(Transparency));
  const __m256i full = _mm256_set1_epi16(255), half = _mm256_set1_epi16(128);
  int32_t i = 0;
  for (; i + 16 <= N; i += 16) {
    const __m128i w = _mm_min_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(W + i)), t);
    uint8_t* d = D + size_t(i) * 3;
    const uint8_t* u = U + size_t(i) * 3;
    for (int k = 0; k < 3; ++k) {
      const __m256i wk = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(w, spread[k]));
      const __m256i uk = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + 16 * k)));
      const __m256i dk = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16 * k)));
      __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(wk, uk), _mm256_mullo_epi16(_mm256_sub_epi16(full, wk), dk));
      v = _mm256_add_epi16(v, half);
      v = _mm256_srli_epi16(_mm256_add_epi16(v, _mm256_srli_epi16(v, 8)), 8);
      const __m128i packed = _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * k), packed);
    }
  }
  return i;
}
#endif

// Upper colours U at weights W (0 .. 255 each) over the opaque lower colours
// D, N pixels: the result of OverPixel for a lower weight of one, in whole
// numbers. The sum w x u + (255 - w) x d over 255 is never half-way between
// two whole numbers (255 is odd), so its rounding is exact and agrees with
// the floating-point formula. Without vector instructions the weights go
// three to a pixel into a buffer, so that the loop over the bytes runs on
// the vector registers the compiler may use everywhere.
void OverOpaque(uint8_t* D, const uint8_t* U, const uint8_t* W, int32_t Transparency, int32_t N) {
  const uint8_t t = uint8_t(std::clamp(Transparency, 0, 255));
#if defined(IE_MERGE_AVX2)
  if (IECpuHasAvx2()) {
    const int32_t done = OverOpaqueAvx2(D, U, W, t, N);
    D += size_t(done) * 3, U += size_t(done) * 3, W += done, N -= done;
  }
#endif
  constexpr int32_t kChunk = 512;
  uint8_t w3[kChunk * 3];
  for (int32_t from = 0; from < N; from += kChunk) {
    const int32_t n = std::min(kChunk, N - from);
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t w = std::min(W[from + i], t);
      w3[3 * i] = w, w3[3 * i + 1] = w, w3[3 * i + 2] = w;
    }
    uint8_t* d = D + size_t(from) * 3;
    const uint8_t* u = U + size_t(from) * 3;
    for (int32_t i = 0; i < 3 * n; ++i) d[i] = OverOpaqueByte(u[i], d[i], w3[i]);
  }
}

// One pixel of OverOpaque.
inline TRGB OverOpaquePixel(TRGB C, TRGB L, int32_t W) {
  const auto w = uint16_t(W);
  return TRGB{OverOpaqueByte(C.b, L.b, w), OverOpaqueByte(C.g, L.g, w), OverOpaqueByte(C.r, L.r, w)};
}

}  // namespace

void TIELayerStackMerge::AddAll(const std::vector<TEntry>& Layers) {
  const size_t n = Layers.size();
  if (n == 0) return;
  const int32_t threads =
      fBottom ? IEProcThreadCountFor(int64_t(std::max(fBottom->Width(), 0)) * std::max(fBottom->Height(), 0)) : 1;
  std::vector<TIELayer*> masks(n);
  for (size_t i = 0; i < n; ++i) masks[i] = Layers[i].Mask;
  if (!fWork) {
    // The bottom first, before any layer is rendered, as in Add.
    JoinMasks(fBottom, Layers[0].Upper, masks[0]);
    Start();
  }
  // Prepared layers wait for their turn: those of one run, with what the
  // threads hold while preparing, must fit in what one image may take.
  const int64_t budget = IEImageBlockLimit();
  std::vector<const TIELayer*> inRun;
  for (size_t i = 0; i < n;) {
    // A run: the layers from i on while they fit the budget, at least one.
    // Each layer is rendered by one task alone, since rendering a layer may
    // measure and cache things in it, so a layer named twice starts a new
    // run.
    inRun.clear();
    int64_t held = 0, peak = 0;
    size_t j = i;
    for (; j < n; ++j) {
      TIELayer* up = Layers[j].Upper;
      const int64_t more = PreparedBytes(up) + PreparedBytes(masks[j]);
      const int64_t morePeak = std::max(peak, PreparePeakBytes(up) + PreparePeakBytes(masks[j]));
      const bool seen = std::find(inRun.begin(), inRun.end(), up) != inRun.end() ||
                        (masks[j] && std::find(inRun.begin(), inRun.end(), masks[j]) != inRun.end());
      if (!inRun.empty() && (seen || held + more + morePeak * threads > budget)) break;
      inRun.push_back(up);
      if (masks[j]) inRun.push_back(masks[j]);
      held += more, peak = morePeak;
    }
    // The threads take the run's layers one at a time, so that one slow
    // layer holds up no other.
    std::vector<TReady> ready(j - i);
    IERunRowQueue(int32_t(ready.size()), threads, [&](const TIENextStrip& Next) {
      for (TIERowStrip s; Next(s);)
        for (int32_t k = s.First; k < s.First + s.Count; ++k)
          ready[size_t(k)] = Ready(Layers[i + size_t(k)].Upper, masks[i + size_t(k)], true);
    });
    // Composed in order, all in one pass over the rows; a one-pixel work
    // bitmap is renewed between compositions (see Plan), so its layers go
    // one by one.
    std::vector<TPlan> plans;
    plans.reserve(ready.size());
    const bool tiny = fWork->Width() < 2 && fWork->Height() < 2;
    for (size_t k = 0; k < ready.size(); ++k) {
      plans.push_back(Plan(Layers[i + k].Upper, ready[k]));
      if (tiny) ComposeAll(&plans.back(), 1), plans.clear();
    }
    ComposeAll(plans.data(), plans.size());
    i = j;
  }
}

TIELayerStackMerge::TPlan TIELayerStackMerge::Plan(TIELayer* Upper, TReady& R) {
  if (!fJustBegun && fWork->Width() < 2 && fWork->Height() < 2) {
    // A merge of two picks a lower picture this small as an empty one.
    FinishCopy();
    EndOpaque();
    fWork->Fill(double(clWhite));
    fWork->AlphaChannel()->Fill(0.0);
  }
  fJustBegun = false;
  TPlan p;
  p.R = &R;
  const TPrepared& up = R.Up;
  const int32_t w = fWork->Width(), h = fWork->Height();
  p.OX = up.X - fX, p.OY = up.Y - fY;
  p.MOX = R.MX - fX, p.MOY = R.MY - fY;
  p.X0 = std::max(0, p.OX), p.X1 = std::min(w, p.OX + up.W());
  p.Y0 = std::max(0, p.OY), p.Y1 = std::min(h, p.OY + up.H());
  // The first merge weighs the bottom layer by its own transparency and
  // opacity, everywhere; the merged picture after it has neither.
  p.LoT = fTransparency, p.LoOp = fOpacity;
  p.LoPlain = p.LoT >= 255 && p.LoOp == 1.0;
  fTransparency = 255, fOpacity = 1.0;
  p.Op = Upper->Operation();
  p.UpFill = up.Visible ? 255 : 0;
  p.PlainOver = p.LoPlain && p.Op == ielNormal && up.Opacity == 1.0;
  // Over a lower weight of one, OverPixel's weight sum is one whatever the
  // colours and the mode, as long as the upper weight lies in 0 .. 1: the
  // work stays opaque. An opacity outside that range takes the full form.
  if (fOpaque && !(up.Opacity >= 0.0 && up.Opacity <= 1.0)) EndOpaque();
  // Only the rows the upper picture covers have work, unless the bottom's
  // weights change everywhere.
  p.First = p.LoPlain ? p.Y0 : 0, p.Last = p.LoPlain ? p.Y1 : h;
  if (p.X1 <= p.X0 && p.LoPlain) p.Last = p.First;
  return p;
}

void TIELayerStackMerge::ComposeRows(const TPlan& P, TIEBitmap* WorkAlpha, int32_t First, int32_t Count) {
  const TPrepared& up = P.R->Up;
  TIEBitmap* mask = P.R->Mask.get();
  TIEBitmap* upPicture = up.Picture();
  TIEBitmap* ua = upPicture->AlphaChannelOpt();
  TIEBitmap* wa = WorkAlpha;
  const int32_t w = fWork->Width();
  const int32_t x0 = P.X0, x1 = P.X1, ox = P.OX;
  for (int32_t y = First; y < First + Count; ++y) {
    auto* drow = static_cast<TRGB*>(fWork->Scanline(y));
    auto* arow = wa ? static_cast<uint8_t*>(wa->Scanline(y)) : nullptr;
    const bool inUpRow = y >= P.Y0 && y < P.Y1 && x0 < x1;
    if (!P.LoPlain && arow) {
      const int32_t skip0 = inUpRow ? x0 : w, skip1 = inUpRow ? x1 : w;
      for (int32_t x = 0; x < w; ++x)
        if (x < skip0 || x >= skip1) arow[x] = LowerAlone(arow[x], P.LoT, P.LoOp);
    }
    if (!inUpRow) continue;
    const int32_t uy = y - P.OY, my2 = y - P.MOY;
    const auto* urow = static_cast<const TRGB*>(upPicture->Scanline(uy));
    const uint8_t* uarow = ua ? static_cast<const uint8_t*>(ua->Scanline(uy)) : nullptr;
    const uint8_t* mrow =
        mask && my2 >= 0 && my2 < mask->Height() ? static_cast<const uint8_t*>(mask->Scanline(my2)) : nullptr;
    if (!arow && P.PlainOver && !mask && up.Transparency >= 0) {
      // The common case, a picture over an opaque one: whole rows in whole numbers.
      if (uarow) {
        OverOpaque(reinterpret_cast<uint8_t*>(drow + x0), reinterpret_cast<const uint8_t*>(urow + (x0 - ox)),
                   uarow + (x0 - ox), up.Transparency, x1 - x0);
      } else if (const int32_t m = std::min<int32_t>(P.UpFill, up.Transparency); m == 255) {
        std::memcpy(drow + x0, urow + (x0 - ox), size_t(x1 - x0) * sizeof(TRGB));
      } else if (m > 0) {
        for (int32_t x = x0; x < x1; ++x) drow[x] = OverOpaquePixel(urow[x - ox], drow[x], m);
      }
      continue;
    }
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t ux = x - ox;
      const int32_t m2 = UpperWeight(uarow ? uarow[ux] : P.UpFill, up.Transparency, mask, mrow, x - P.MOX);
      const uint8_t lowAlpha = arow ? arow[x] : 255;
      if (P.PlainOver) {
        // What OverPixel gives for these two, without its arithmetic: a
        // clear upper pixel over a lower one with weight leaves it as it
        // is, an opaque one replaces it, and over an opaque lower pixel the
        // sum comes out in whole numbers.
        if (m2 == 0 && lowAlpha != 0) continue;
        if (m2 == 255) {
          drow[x] = urow[ux];
          if (arow) arow[x] = 255;
          continue;
        }
        if (lowAlpha == 255 && m2 > 0) {
          drow[x] = OverOpaquePixel(urow[ux], drow[x], m2);
          continue;
        }
      }
      const double a2 = m2 / 255.0 * up.Opacity;
      const double a1 = std::min<int32_t>(lowAlpha, P.LoT) / 255.0 * P.LoOp;
      uint8_t alpha = 255;
      OverPixel(urow[ux], drow[x], a1, a2, P.Op, y, drow[x], alpha);
      if (arow) arow[x] = alpha;
    }
  }
}

void TIELayerStackMerge::ComposeAll(const TPlan* Plans, size_t Count) {
  const int32_t w = fWork->Width();
  // Rows that come through a mapping of a file are not read by two
  // threads at once.
  const auto inMemory = [](TIEBitmap* B) { return B->Location() == ieMemory && !B->IsVirtual(); };
  bool threaded = inMemory(fWork.get());
  // The bottom's rows still to be copied are all copied in this pass.
  TIEBitmap* copyFrom = fCopyFrom;
  fCopyFrom = nullptr;
  int32_t first = INT32_MAX, last = INT32_MIN;
  if (copyFrom) first = 0, last = fWork->Height();
  for (size_t i = 0; i < Count; ++i) {
    if (Plans[i].Last <= Plans[i].First) continue;
    first = std::min(first, Plans[i].First), last = std::max(last, Plans[i].Last);
    threaded = threaded && inMemory(Plans[i].R->Up.Picture());
  }
  if (last <= first) return;
  TIEBitmap* workAlpha = fOpaque ? nullptr : fWork->AlphaChannel();
  const int32_t threads = threaded ? IEProcThreadCountFor(int64_t(w) * (last - first)) : 1;
  const size_t rowBytes = size_t(w) * sizeof(TRGB);
  // A row gets every layer in order, one after the other while it is in
  // the processor's cache: a pixel sees the same compositions in the same
  // order as when the layers go one at a time.
  IERunRowQueue(last - first, threads, [&](const TIENextStrip& Next) {
    for (TIERowStrip s; Next(s);)
      for (int32_t y = first + s.First; y < first + s.First + s.Count; ++y) {
        if (copyFrom) std::memcpy(fWork->Scanline(y), copyFrom->Scanline(y), rowBytes);
        for (size_t i = 0; i < Count; ++i)
          if (y >= Plans[i].First && y < Plans[i].Last) ComposeRows(Plans[i], workAlpha, y, 1);
      }
  });
}

void TIELayerStackMerge::FinishCopy() {
  if (fCopyFrom) ComposeAll(nullptr, 0);
}

std::unique_ptr<TIEBitmap> TIELayerStackMerge::Take() {
  if (!fWork) return nullptr;
  FinishCopy();
  if (fOpaque) {
    // As the channel of 255s would have been made and dropped.
    fWork->SetAlphaLocation(iaAlphaChannel);
    return std::move(fWork);
  }
  TIEBitmap* a = fWork->AlphaChannel();
  bool opaque = true;
  for (int32_t y = 0; y < a->Height() && opaque; ++y) {
    const auto* row = static_cast<const uint8_t*>(a->Scanline(y));
    opaque = std::all_of(row, row + a->Width(), [](uint8_t v) { return v == 255; });
  }
  if (opaque) fWork->RemoveAlphaChannel(false);
  return std::move(fWork);
}

void TIEImageLayer::MergeMaskLayer(TIEImageLayer& Other) {
  TIEBitmap* mine = fBitmap.get();
  TIEBitmap* theirs = Other.Bitmap();
  const int32_t px = PosX(), py = PosY(), ox = Other.PosX(), oy = Other.PosY();
  const int32_t left = std::min(px, ox), top = std::min(py, oy);
  const int32_t right = std::max(px + mine->Width() - 1, ox + theirs->Width() - 1);
  const int32_t bottom = std::max(py + mine->Height() - 1, oy + theirs->Height() - 1);
  mine->Resize(px - left, py - top, right - (px + mine->Width() - 1), bottom - (py + mine->Height() - 1), 0.0, 0);
  theirs->MergeRectTo(mine, 0, 0, ox - left, oy - top, theirs->Width(), theirs->Height(), iemmMax, 1.0, false);
  SetPosX(left);
  SetPosY(top);
}

void IEPrepareRenderBitmap(std::unique_ptr<TIEBitmap>& Bitmap, int32_t Width, int32_t Height, TColor Colour) {
  if (!Bitmap || Bitmap->Width() != Width || Bitmap->Height() != Height || Bitmap->PixelFormat() != ie24RGB)
    Bitmap = std::make_unique<TIEBitmap>(Width, Height, ie24RGB);
  Bitmap->Fill(double(Colour));
}

void IEPrepareRenderBitmapAlpha(std::unique_ptr<TIEBitmap>& Bitmap, int32_t Width, int32_t Height) {
  if (!Bitmap || Bitmap->Width() != Width || Bitmap->Height() != Height || Bitmap->PixelFormat() != ie32RGB)
    Bitmap = std::make_unique<TIEBitmap>(Width, Height, ie32RGB);
  Bitmap->Fill(TRGBA{255, 255, 255, 0});
  Bitmap->EnsureAlphaChannel()->Fill(0.0);
}

TIEBitmap* IELayersWorkBitmap() {
  auto& w = WorkBitmap();
  if (!w) w = std::make_unique<TIEBitmap>();
  return w.get();
}

void IELayersFinalization() { WorkBitmap().reset(); }

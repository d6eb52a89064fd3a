// Two layers flattened into one bitmap, pixel by pixel, with the upper
// layer's blend mode, transparency, opacity and mask; the render bitmaps;
// the shared work bitmap.
#include "imaging/layers/layer_merge.h"

#include "imaging/container/bitmap_flip.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/image_layer.h"
#include "imaging/pixel/blend_modes.h"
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

// One layer ready to be merged: its picture at displayed size (a copy), its
// position and its alpha weights.
struct TPrepared {
  std::unique_ptr<TIEBitmap> Bitmap;
  int32_t X = 0, Y = 0;
  bool Visible = true;
  int32_t Transparency = 255;
  double Opacity = 1;
  int32_t W() const { return Bitmap->Width(); }
  int32_t H() const { return Bitmap->Height(); }
  uint8_t Alpha(int32_t Px, int32_t Py) const {
    if (TIEBitmap* a = Bitmap->AlphaChannelOpt()) return static_cast<const uint8_t*>(a->Scanline(Py))[Px];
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

TPrepared Prepare(TIELayer* Layer, TResampleFilter MergeFilter) {
  std::unique_ptr<TIEImageLayer> temp;
  TIEImageLayer* l = ImageOf(Layer, temp);
  TPrepared p;
  p.X = l->PosX(), p.Y = l->PosY();
  p.Visible = l->Visible();
  p.Transparency = l->Transparency();
  p.Opacity = l->Opacity();
  p.Bitmap = std::make_unique<TIEBitmap>();
  const int32_t w = l->Width(), h = l->Height();
  if (!l->Visible() || (w < 2 && h < 2)) {
    p.Bitmap->Allocate(w, h, clWhite, 0);
    p.Bitmap->EnsureAlphaChannel()->Fill(0.0);
    return p;
  }
  TIEBitmap* src = l->Bitmap();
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
  TPrepared lo = Prepare(Lower, Filter);
  TPrepared up = Prepare(Upper, Filter);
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
    const TRGB* lrow = inLoRow ? static_cast<const TRGB*>(lo.Bitmap->Scanline(ly)) : nullptr;
    const TRGB* urow = inUpRow ? static_cast<const TRGB*>(up.Bitmap->Scanline(uy)) : nullptr;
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

TIELayerStackMerge::TReady TIELayerStackMerge::Ready(TIELayer* Layer, TIELayer* Mask) const {
  TReady r;
  r.Up = Prepare(Layer, fFilter);
  if (Mask) r.Mask = PrepareMask(Mask, r.MX, r.MY);
  return r;
}

void TIELayerStackMerge::Start() {
  TReady bottom = Ready(fBottom, nullptr);
  Begin(bottom);
}

void TIELayerStackMerge::Begin(TReady& Bottom) {
  TPrepared& lo = Bottom.Up;
  fWork = std::move(lo.Bitmap);
  fX = lo.X, fY = lo.Y;
  fJustBegun = true;
  fTransparency = lo.Transparency, fOpacity = lo.Opacity;
  // A lower layer without an alpha channel weighs its pixels by whether it is shown.
  const bool hadAlpha = fWork->AlphaChannelOpt() != nullptr;
  TIEBitmap* a = fWork->EnsureAlphaChannel();
  if (!hadAlpha) a->Fill(lo.Visible ? 255.0 : 0.0);
}

void TIELayerStackMerge::Add(TIELayer* Upper, TIELayer* Mask) {
  if (!fWork) {
    JoinMasks(fBottom, Upper, Mask);
    Start();
  }
  TReady up = Ready(Upper, Mask);
  Compose(Upper, up);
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

}  // namespace

void TIELayerStackMerge::AddAll(const std::vector<TEntry>& Layers) {
  const size_t n = Layers.size();
  if (n == 0) return;
  const int32_t threads =
      fBottom ? IEProcThreadCountFor(int64_t(std::max(fBottom->Width(), 0)) * std::max(fBottom->Height(), 0)) : 1;
  if (threads <= 1) {
    for (const TEntry& e : Layers) Add(e.Upper, e.Mask);
    return;
  }
  std::vector<TIELayer*> masks(n);
  for (size_t i = 0; i < n; ++i) masks[i] = Layers[i].Mask;
  bool needBottom = !fWork;
  if (needBottom) JoinMasks(fBottom, Layers[0].Upper, masks[0]);
  // Prepared layers wait for their turn: those of one run, with what the
  // threads hold while preparing, must fit in what one image may take.
  const int64_t budget = IEImageBlockLimit();
  std::vector<const TIELayer*> inRun;
  for (size_t i = 0; i < n;) {
    // A run: the bottom (the first time) and the layers from i on while
    // they fit the budget, at least one. Each layer is rendered by one task
    // alone, since rendering a layer may measure and cache things in it, so
    // a layer named twice starts a new run.
    inRun.clear();
    int64_t held = 0, peak = 0;
    if (needBottom) {
      inRun.push_back(fBottom);
      held += PreparedBytes(fBottom);
      peak = PreparePeakBytes(fBottom);
    }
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
    // The threads take the run's layers one at a time, bottom first, so that
    // one slow layer holds up no other.
    const size_t first = needBottom ? 1 : 0;
    std::vector<TReady> ready(first + (j - i));
    IERunRowQueue(int32_t(ready.size()), threads, [&](const TIENextStrip& Next) {
      for (TIERowStrip s; Next(s);)
        for (int32_t k = s.First; k < s.First + s.Count; ++k) {
          if (size_t(k) < first)
            ready[size_t(k)] = Ready(fBottom, nullptr);
          else
            ready[size_t(k)] = Ready(Layers[i + size_t(k) - first].Upper, masks[i + size_t(k) - first]);
        }
    });
    if (needBottom) {
      Begin(ready[0]);
      needBottom = false;
    }
    for (size_t k = first; k < ready.size(); ++k) {
      Compose(Layers[i + k - first].Upper, ready[k]);
      ready[k] = TReady();  // freed as soon as it is composed
    }
    i = j;
  }
}

void TIELayerStackMerge::Compose(TIELayer* Upper, TReady& R) {
  if (!fJustBegun && fWork->Width() < 2 && fWork->Height() < 2) {
    // A merge of two picks a lower picture this small as an empty one.
    fWork->Fill(double(clWhite));
    fWork->AlphaChannel()->Fill(0.0);
  }
  fJustBegun = false;
  TPrepared& up = R.Up;
  const std::unique_ptr<TIEBitmap>& mask = R.Mask;
  const int32_t mx = R.MX, my = R.MY;
  const int32_t w = fWork->Width(), h = fWork->Height();
  const int32_t ox = up.X - fX, oy = up.Y - fY;  // the upper picture's place on the work bitmap
  const int32_t mox = mx - fX, moy = my - fY;
  const int32_t x0 = std::max(0, ox), x1 = std::min(w, ox + up.W());
  const int32_t y0 = std::max(0, oy), y1 = std::min(h, oy + up.H());
  // The first merge weighs the bottom layer by its own transparency and
  // opacity, everywhere; the merged picture after it has neither.
  const int32_t loT = fTransparency;
  const double loOp = fOpacity;
  const bool loPlain = loT >= 255 && loOp == 1.0;
  fTransparency = 255, fOpacity = 1.0;
  const TIERenderOperation op = Upper->Operation();
  TIEBitmap* wa = fWork->AlphaChannel();
  TIEBitmap* ua = up.Bitmap->AlphaChannelOpt();
  const uint8_t upFill = up.Visible ? 255 : 0;
  const bool plainOver = loPlain && op == ielNormal && up.Opacity == 1.0;
  auto band = [&](int32_t First, int32_t Count) {
    for (int32_t y = First; y < First + Count; ++y) {
      auto* drow = static_cast<TRGB*>(fWork->Scanline(y));
      auto* arow = static_cast<uint8_t*>(wa->Scanline(y));
      const bool inUpRow = y >= y0 && y < y1 && x0 < x1;
      if (!loPlain) {
        const int32_t skip0 = inUpRow ? x0 : w, skip1 = inUpRow ? x1 : w;
        for (int32_t x = 0; x < w; ++x)
          if (x < skip0 || x >= skip1) arow[x] = LowerAlone(arow[x], loT, loOp);
      }
      if (!inUpRow) continue;
      const int32_t uy = y - oy, my2 = y - moy;
      const auto* urow = static_cast<const TRGB*>(up.Bitmap->Scanline(uy));
      const uint8_t* uarow = ua ? static_cast<const uint8_t*>(ua->Scanline(uy)) : nullptr;
      const uint8_t* mrow =
          mask && my2 >= 0 && my2 < mask->Height() ? static_cast<const uint8_t*>(mask->Scanline(my2)) : nullptr;
      for (int32_t x = x0; x < x1; ++x) {
        const int32_t ux = x - ox;
        const int32_t m2 = UpperWeight(uarow ? uarow[ux] : upFill, up.Transparency, mask.get(), mrow, x - mox);
        if (plainOver) {
          // What OverPixel gives for these two, without its arithmetic: a
          // clear upper pixel over a lower one with weight leaves it as it
          // is, an opaque one replaces it.
          if (m2 == 0 && arow[x] != 0) continue;
          if (m2 == 255) {
            drow[x] = urow[ux];
            arow[x] = 255;
            continue;
          }
        }
        const double a2 = m2 / 255.0 * up.Opacity;
        const double a1 = std::min<int32_t>(arow[x], loT) / 255.0 * loOp;
        OverPixel(urow[ux], drow[x], a1, a2, op, y, drow[x], arow[x]);
      }
    }
  };
  // Only the rows the upper picture covers have work, unless the bottom's weights change everywhere.
  const int32_t first = loPlain ? y0 : 0, last = loPlain ? y1 : h;
  if (last <= first) return;
  const bool inMemory = fWork->Location() == ieMemory && !fWork->IsVirtual();
  const int32_t threads =
      inMemory ? std::min(IEProcThreadCount(up.Bitmap.get()), IEProcThreadCountFor(int64_t(w) * (last - first))) : 1;
  IERunRowQueue(last - first, threads, [&](const TIENextStrip& Next) {
    for (TIERowStrip s; Next(s);) band(first + s.First, s.Count);
  });
}

std::unique_ptr<TIEBitmap> TIELayerStackMerge::Take() {
  if (!fWork) return nullptr;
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

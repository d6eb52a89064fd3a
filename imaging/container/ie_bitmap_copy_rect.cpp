// Rectangles of pixels moved between two containers: copied between images
// of one pixel format (optionally with the alpha channel and optionally
// inside the inscribed ellipse), 8-bit values merged by one of five rules,
// and two images joined side by side. No pixel format is converted here,
// except 1-bit pixels into 24-bit ones.
//
// Both images may be the same container, and either may keep its rows in a
// temporary file (one row reachable at a time): every source row is copied
// out before the destination row is taken.
#include "imaging/container/ie_bitmap.h"

#include "imaging/container/bitmap_geometry.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/value_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kBitWeight[8] = {128, 64, 32, 16, 8, 4, 2, 1};

// The part of a rectangle that lies inside both images, as source and
// destination starts and a size. A start left of (or above) either image
// moves both starts in and shortens the rectangle by as much.
struct TIECopyArea {
  int32_t SrcX = 0, SrcY = 0, DstX = 0, DstY = 0, Width = 0, Height = 0;
  bool IsEmpty() const { return Width <= 0 || Height <= 0; }
};

// One axis of the clip: false when nothing of it is left.
bool ClipAxis(int64_t& Src, int64_t& Dst, int64_t& Extent, int64_t SrcExtent, int64_t DstExtent) {
  if (Dst < 0) {
    Src -= Dst;
    Extent += Dst;
    Dst = 0;
  }
  if (Src < 0) {
    Dst -= Src;
    Extent += Src;
    Src = 0;
  }
  Extent = std::min({Extent, SrcExtent - Src, DstExtent - Dst});
  return Extent > 0;
}

TIECopyArea ClipCopyArea(TIEBitmap* Source, TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY,
                         int32_t RectWidth, int32_t RectHeight) {
  int64_t sx = SrcX, sy = SrcY, dx = DstX, dy = DstY, w = RectWidth, h = RectHeight;
  TIECopyArea area;
  if (!ClipAxis(sx, dx, w, Source->Width(), Dest->Width()) || !ClipAxis(sy, dy, h, Source->Height(), Dest->Height()))
    return area;
  area.SrcX = int32_t(sx);
  area.SrcY = int32_t(sy);
  area.DstX = int32_t(dx);
  area.DstY = int32_t(dy);
  area.Width = int32_t(w);
  area.Height = int32_t(h);
  return area;
}

// The order in which the rows of the area are visited: bottom-up when an
// image copies onto itself further down, so that no row is read after it
// was written.
auto RowOrder(const TIEBitmap* Source, const TIEBitmap* Dest, const TIECopyArea& Area) {
  const bool upwards = Source == Dest && Area.DstY > Area.SrcY;
  const int32_t last = Area.Height - 1;
  return [upwards, last](int32_t k) { return upwards ? last - k : k; };
}

// Pixels of row i (0-based) of the ellipse inscribed in a Width x Height
// rectangle; the span is centred in the row.
int32_t EllipseSpan(int32_t i, int32_t Width, int32_t Height) {
  const double k = i + 1 - (Height + 1) / 2.0;
  const double n = double(Height) + 1;
  const double t = Width * std::sqrt(std::max(0.0, 1 - 4 * k * k / (n * n)));
  return int32_t(std::clamp<long>(std::lrint(t), 0, Width));
}

// Count bits from bit SrcBit of Src to bit DstBit of Dst (most significant
// bit first); the other bits of Dst keep their values.
void CopyBitRun(uint8_t* Dst, const uint8_t* Src, int64_t DstBit, int64_t SrcBit, int64_t Count) {
  if (Count < 1 || DstBit < 0 || SrcBit < 0) return;
  int64_t i = 0;
  if ((DstBit & 7) == 0 && (SrcBit & 7) == 0) {
    // Whole bytes where both runs start on a byte boundary.
    const int64_t bytes = Count >> 3;
    std::memcpy(Dst + (DstBit >> 3), Src + (SrcBit >> 3), size_t(bytes));
    i = bytes << 3;
  }
  for (; i < Count; ++i) {
    const int64_t s = SrcBit + i, d = DstBit + i;
    if (Src[s >> 3] & kBitWeight[s & 7])
      Dst[d >> 3] |= kBitWeight[d & 7];
    else
      Dst[d >> 3] &= uint8_t(~kBitWeight[d & 7]);
  }
}

// The alpha channel at the image's size in ie8g: the channel itself when it
// already is, else the cached resampled copy of GetAtSize.
TIEBitmap* AlphaAtImageSize(TIEBitmap* Channel, int32_t Width, int32_t Height) {
  if (Channel->Width() == Width && Channel->Height() == Height && Channel->PixelFormat() == ie8g) return Channel;
  return Channel->GetAtSize(Width, Height, ie8g, true, true);
}

// Round(s * Percent) kept inside 0 .. 255 (and far from the integer limits).
int32_t ScaledSample(uint8_t s, double Percent) {
  const double v = double(s) * Percent;
  if (!(v > -1024)) return -1024;  // also NaN
  if (v > 1024) return 1024;
  return int32_t(std::nearbyint(v));
}

}  // namespace

void TIEBitmap::CopyRectTo(TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, int32_t RectWidth,
                           int32_t RectHeight, bool CopyAlpha) {
  CopyToEx(Dest, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, CopyAlpha, iemmReplaceWithSrc, false);
}

void TIEBitmap::CopyToEx(TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, int32_t RectWidth,
                         int32_t RectHeight, bool CopyAlpha, TIEMergeMethod AlphaMerge, bool EllipticalCopy) {
  if (!Dest || RectWidth < 1 || RectHeight < 1) return;

  if (CopyAlpha && HasAlphaChannel(false)) {
    TIEBitmap* destAlpha = Dest->AlphaChannel();
    if (destAlpha) {
      TIEBitmap* srcAlpha = AlphaAtImageSize(fAlphaChannel.get(), Width(), Height());
      const bool bothFull = destAlpha->Full() && srcAlpha->Full();
      if (AlphaMerge == iemmReplaceWithSrc)
        srcAlpha->CopyToEx(destAlpha, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, false, iemmReplaceWithSrc,
                           EllipticalCopy);
      else
        srcAlpha->MergeRectTo(destAlpha, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, AlphaMerge, 1.0,
                              EllipticalCopy);
      destAlpha->SetFull(bothFull);
    }
  }

  const TIECopyArea area = ClipCopyArea(this, Dest, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight);
  const TIEPixelFormat sf = PixelFormat(), df = Dest->PixelFormat();
  // A virtual destination has no storage to receive pixels.
  bool copied = false;
  if (!area.IsEmpty() && !Dest->IsVirtual()) {
    const int32_t w = area.Width, h = area.Height;
    const auto RowAt = RowOrder(this, Dest, area);
    std::vector<uint8_t> buffer;
    if (fOnRenderVirtualPixel && df == ie24RGB) {
      // The handler writes a pixel of this image's format: it goes to a
      // scratch pixel first, of which Dest takes the three colour bytes.
      const int32_t srcBytes = BitCount() / 8;
      buffer.assign(size_t(w) * 3, 0);
      for (int32_t i = 0; i < h; ++i) {
        for (int32_t j = 0; j < w; ++j) {
          uint8_t pixel[16] = {};
          if (srcBytes > 0 && srcBytes <= int32_t(sizeof(pixel)))
            fOnRenderVirtualPixel(this, area.SrcX + j, area.SrcY + i, pixel);
          std::memcpy(buffer.data() + size_t(j) * 3, pixel, 3);
        }
        auto* dst = static_cast<uint8_t*>(Dest->GetScanline(area.DstY + i));
        if (dst) std::memcpy(dst + int64_t(area.DstX) * 3, buffer.data(), buffer.size());
      }
      copied = true;
    } else if (sf == ie1g && (df == ie1g || df == ie24RGB)) {
      buffer.resize(size_t(std::max<int64_t>(RowLen(), 0)));
      for (int32_t k = 0; k < h; ++k) {
        const int32_t i = RowAt(k);
        auto* src = static_cast<const uint8_t*>(GetScanline(area.SrcY + i));
        if (!src) continue;
        std::memcpy(buffer.data(), src, buffer.size());
        auto* dst = static_cast<uint8_t*>(Dest->GetScanline(area.DstY + i));
        if (!dst) continue;
        if (df == ie1g) {
          CopyBitRun(dst, buffer.data(), area.DstX, area.SrcX, w);
        } else {
          auto* p = reinterpret_cast<TRGB*>(dst) + area.DstX;
          for (int32_t j = 0; j < w; ++j) {
            const int64_t x = int64_t(area.SrcX) + j;
            const uint8_t v = (buffer[size_t(x >> 3)] & kBitWeight[x & 7]) ? 255 : 0;
            p[j] = TRGB{v, v, v};
          }
        }
      }
      copied = true;
    } else if (sf == df && BitCount() >= 8) {
      const int64_t pixelBytes = BitCount() / 8;
      for (int32_t k = 0; k < h; ++k) {
        const int32_t i = RowAt(k);
        int32_t span = w, offset = 0;
        if (EllipticalCopy) {
          span = EllipseSpan(i, w, h);
          offset = (w - span) / 2;
        }
        if (span <= 0) continue;
        const size_t bytes = size_t(span * pixelBytes);
        auto* src = static_cast<const uint8_t*>(GetSegment(area.SrcY + i, area.SrcX + offset, span));
        if (!src) continue;
        buffer.assign(src, src + bytes);
        auto* dst = static_cast<uint8_t*>(Dest->GetSegment(area.DstY + i, area.DstX + offset, span));
        if (dst) std::memcpy(dst, buffer.data(), bytes);
      }
      copied = true;
      if (sf == ie8p && Dest != this) {
        const bool wholeDest = !EllipticalCopy && area.DstX == 0 && area.DstY == 0 && w == Dest->Width() &&
                               h == Dest->Height();
        if (wholeDest || Dest->IsPaletteNull()) CopyPaletteTo(Dest);
      }
    }
    UnmapAllRows();
    Dest->UnmapAllRows();
  }
  // Full may only claim what is known: copied values need not be the maximum.
  if (copied && !Full()) Dest->SetFull(false);
  Dest->Changed();
}

void TIEBitmap::MergeRectTo(TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, int32_t RectWidth,
                            int32_t RectHeight, TIEMergeMethod MergeMethod, double MergePercent, bool EllipticalMerge) {
  if (!Dest) return;
  if (PixelFormat() != ie8g || Dest->PixelFormat() != ie8g) {
    // Only 8-bit values merge; an ie8g image lands in Dest's alpha channel.
    if (TIEBitmap* destAlpha = Dest->AlphaChannel())
      CopyToEx(destAlpha, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, false, iemmReplaceWithSrc, EllipticalMerge);
    Dest->Changed();
    return;
  }

  const TIECopyArea area = ClipCopyArea(this, Dest, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight);
  if (!area.IsEmpty()) {
    const int32_t w = area.Width, h = area.Height;
    const TRect ellipse(0, 0, w - 1, h - 1);
    const auto RowAt = RowOrder(this, Dest, area);
    std::vector<uint8_t> src(size_t(w), 0);
    bool allFull = true;
    for (int32_t k = 0; k < h; ++k) {
      const int32_t i = RowAt(k);
      auto* s = static_cast<const uint8_t*>(GetSegment(area.SrcY + i, area.SrcX, w));
      if (!s) continue;
      std::memcpy(src.data(), s, src.size());
      auto* d = static_cast<uint8_t*>(Dest->GetSegment(area.DstY + i, area.DstX, w));
      if (!d) continue;
      for (int32_t j = 0; j < w; ++j) {
        if (EllipticalMerge && !PointInEllipse(j, i, ellipse)) continue;
        const uint8_t sv = src[size_t(j)];
        int32_t v = d[j];
        switch (MergeMethod) {
          case iemmMax: v = std::max<int32_t>(sv, v); break;
          case iemmMin: v = std::min<int32_t>(sv, v); break;
          case iemmAdd: v = ScaledSample(sv, MergePercent) + v; break;
          case iemmSubtract: v = v - ScaledSample(sv, MergePercent); break;
          case iemmReplaceWithSrc:
            if (sv > 0) v = ScaledSample(sv, MergePercent);
            break;
        }
        // Every rule stays inside the byte range, whatever the factor.
        d[j] = ClampByte(v);
        if (d[j] != 255) allFull = false;
      }
    }
    UnmapAllRows();
    Dest->UnmapAllRows();
    if (!allFull) Dest->SetFull(false);
  }
  Dest->Changed();
}

void TIEBitmap::MergeAlphaRectTo(TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY,
                                 int32_t RectWidth, int32_t RectHeight, TIEMergeMethod MergeMethod,
                                 double MergePercent) {
  if (!Dest) return;
  TIEBitmap* srcAlpha = AlphaChannel();
  TIEBitmap* destAlpha = Dest->AlphaChannel();
  if (srcAlpha && destAlpha)
    srcAlpha->MergeRectTo(destAlpha, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, MergeMethod, MergePercent, false);
  Dest->Changed();
}

int32_t TIEBitmap::JoinBitmaps(TIEBitmap* Source1, TIEBitmap* Source2, bool JoinVertically, TColor BGColor,
                               bool StripOverlap, double MinEquality, bool Exhaustive, double Coverage) {
  // The joiner works on copies of its inputs, so this image may be one of
  // them (a missing source stands for it).
  TIEBitmap* first = Source1 ? Source1 : this;
  TIEBitmap* second = Source2 ? Source2 : this;
  const bool search = !Source1 || !Source2 || Source1 == this || Source2 == this || StripOverlap;
  int32_t stripped;
  if (search)
    stripped = IEBitmapGeometry().JoinTwoBitmaps(this, first, second, JoinVertically, BGColor, StripOverlap, MinEquality,
                                                 Exhaustive, 0.0, 0.5, Coverage, fOnProgress, this);
  else
    stripped = IEBitmapGeometry().JoinTwoBitmaps(this, first, second, JoinVertically, BGColor, false, 0.99, false, 0.0,
                                                 0.5, 1.0, TIEProgressEvent(), nullptr);
  Changed();
  UpdateOwner(ieurImageEdited);
  return stripped;
}

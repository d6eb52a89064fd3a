// Drawing one container onto another through the source's alpha: each pair
// of pixels is combined by a blend mode, and the blended colour is laid over
// the old destination colour by source-over compositing,
//   F = min(sa, Transparency) / 255 x Opacity,  G = (1 - F) x da / 255,
//   colour = (F x blended + G x old) / (F + G),  alpha = F + G,
// so that repeated merges build up transparency as they should. The source
// may first be resampled to the size of the merged area.
#include "imaging/container/ie_bitmap.h"

#include "imaging/pixel/blend_modes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The alpha channel at the image's size in ie8g: the channel itself when it
// already is, else the cached resampled copy of GetAtSize.
TIEBitmap* AlphaAtImageSize(TIEBitmap* Channel, int32_t Width, int32_t Height) {
  if (Channel->Width() == Width && Channel->Height() == Height && Channel->PixelFormat() == ie8g) return Channel;
  return Channel->GetAtSize(Width, Height, ie8g, true, true);
}

// A copy of Source's pixels, palette and alpha in a new container.
std::unique_ptr<TIEBitmap> CopyOf(TIEBitmap* Source) {
  auto copy = std::make_unique<TIEBitmap>();
  if (!copy->Allocate(Source->Width(), Source->Height(), Source->PixelFormat()))
    throw EIEException("Not enough memory to merge an image onto itself");
  Source->CopyRectTo(copy.get(), 0, 0, 0, 0, Source->Width(), Source->Height(), true);
  return copy;
}

uint8_t RoundToByte(double v) { return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

// One pixel of the merge: d and da are the destination's colour and alpha,
// replaced by the result. False when the result has no coverage at all.
struct TIEAlphaMerge {
  TIERenderOperation Operation;
  int32_t Transparency;
  double Opacity;

  bool Merge(const TRGB& s, uint8_t sa, TRGB& d, uint8_t& da, int32_t Row) const {
    const double F = std::min<int32_t>(sa, Transparency) / 255.0 * Opacity;
    const double G = (1 - F) * (da / 255.0);
    const double A = F + G;
    TRGB b = d;
    ApplyRenderOperation(s, b, Operation, Row);
    if (A == 0) {
      d = b;
      da = 0;
      return false;
    }
    d.r = RoundToByte((F * b.r + G * d.r) / A);
    d.g = RoundToByte((F * b.g + G * d.g) / A);
    d.b = RoundToByte((F * b.b + G * d.b) / A);
    da = RoundToByte(A * 255);
    return true;
  }
};

}  // namespace

void TIEBitmap::MergeWithAlpha(TIEBitmap* Bitmap, int32_t DstX, int32_t DstY, int32_t DstWidth, int32_t DstHeight,
                               int32_t Transparency, TResampleFilter ResampleFilter, TIERenderOperation Operation,
                               bool Resample, int32_t SrcX, int32_t SrcY, double Opacity) {
  if (!Bitmap) return;
  // Merging onto itself would read pixels already merged.
  std::unique_ptr<TIEBitmap> selfCopy;
  if (Bitmap == this) {
    selfCopy = CopyOf(Bitmap);
    Bitmap = selfCopy.get();
  }
  if (DstWidth == -1) DstWidth = Bitmap->Width();
  if (DstHeight == -1) DstHeight = Bitmap->Height();

  TIEBitmap* S = Bitmap;
  std::unique_ptr<TIEBitmap> resampled;
  if (Resample && DstWidth > 0 && DstHeight > 0 && (DstWidth != Bitmap->Width() || DstHeight != Bitmap->Height())) {
    const TIEPixelFormat format = Bitmap->PixelFormat();
    resampled = CopyOf(Bitmap);
    resampled->Resample(DstWidth, DstHeight, ResampleFilter, false, false);
    // The resampler may have widened the format.
    if (resampled->PixelFormat() != format) resampled->SetPixelFormat(format);
    S = resampled.get();
  }

  // Start and end of the merged area in this image.
  const int64_t offX = DstX < 0 ? -int64_t(DstX) : 0, offY = DstY < 0 ? -int64_t(DstY) : 0;
  const int64_t x0 = DstX + offX, y0 = DstY + offY;
  int64_t x1 = std::min<int64_t>(Width(), int64_t(DstWidth) + DstX);
  int64_t y1 = std::min<int64_t>(Height(), int64_t(DstHeight) + DstY);
  // Source column of destination column x: SrcX + offX + (x - x0). The area
  // also ends where S does, and starts where S does for a negative SrcX.
  const int64_t colShift = int64_t(SrcX) + offX - x0, rowShift = int64_t(SrcY) + offY - y0;
  const int64_t fromX = std::max(x0, -colShift), fromY = std::max(y0, -rowShift);
  x1 = std::min<int64_t>(x1, S->Width() - colShift);
  y1 = std::min<int64_t>(y1, S->Height() - rowShift);

  // A virtual image has no storage to take the results.
  if (fromX < x1 && fromY < y1 && !fIsVirtual) {
    const TIEPixelFormat sf = S->PixelFormat();
    if (sf != ie24RGB && sf != ie32RGB) throw EIEException("Unsupported pixel format");
    TIEBitmap* sourceAlpha = nullptr;
    if (sf == ie24RGB)
      if (TIEBitmap* channel = S->AlphaChannel()) sourceAlpha = AlphaAtImageSize(channel, S->Width(), S->Height());

    const TIEPixelFormat df = PixelFormat();
    const bool innerAlpha = df == ie32RGB && AlphaLocation() == iaRGBA;
    TIEBitmap* destAlpha = nullptr;
    if (!innerAlpha) {
      destAlpha = AlphaChannel();  // null when this image is itself an alpha channel
      // Results must land in the channel itself, not in a resampled copy.
      if (destAlpha && (destAlpha->Width() != Width() || destAlpha->Height() != Height())) {
        SyncAlphaChannel(true, false);
        destAlpha = AlphaChannel();
      }
    }

    const TIEAlphaMerge merge{Operation, std::clamp(Transparency, 0, 255),
                              Opacity >= 0 ? std::min(Opacity, 1.0) : 0.0};
    const int32_t count = int32_t(x1 - fromX);
    std::vector<TRGB> srcRow(static_cast<size_t>(count));
    std::vector<uint8_t> srcAlphaRow(static_cast<size_t>(count));
    bool alphaFull = true;
    for (int64_t y = fromY; y < y1; ++y) {
      // Source colours and alpha of this row, read out before any destination row is taken.
      const int32_t sy = int32_t(y + rowShift), sx = int32_t(fromX + colShift);
      const void* srcPixels = S->GetSegment(sy, sx, count);
      if (!srcPixels) continue;
      if (sf == ie24RGB) {
        std::memcpy(srcRow.data(), srcPixels, size_t(count) * 3);
        auto* a = sourceAlpha ? static_cast<const uint8_t*>(sourceAlpha->GetSegment(sy, sx, count)) : nullptr;
        if (a)
          std::memcpy(srcAlphaRow.data(), a, size_t(count));
        else
          std::fill(srcAlphaRow.begin(), srcAlphaRow.end(), uint8_t(255));
      } else {
        auto* p = static_cast<const TRGBA*>(srcPixels);
        for (int32_t i = 0; i < count; ++i) {
          srcRow[size_t(i)] = TRGB{p[i].b, p[i].g, p[i].r};
          srcAlphaRow[size_t(i)] = p[i].a;
        }
      }

      const int32_t row = int32_t(y);
      uint8_t* alphaRow = destAlpha ? static_cast<uint8_t*>(destAlpha->GetSegment(row, int32_t(fromX), count)) : nullptr;
      if (innerAlpha) {
        auto* p = static_cast<TRGBA*>(GetSegment(row, int32_t(fromX), count));
        if (!p) continue;
        for (int32_t i = 0; i < count; ++i) {
          TRGB d{p[i].b, p[i].g, p[i].r};
          uint8_t da = p[i].a;
          // Nothing covers the pixel: it stays as it was.
          if (!merge.Merge(srcRow[size_t(i)], srcAlphaRow[size_t(i)], d, da, row)) continue;
          p[i] = TRGBA{d.b, d.g, d.r, da};
        }
      } else {
        TRGB* p = df == ie24RGB ? static_cast<TRGB*>(GetSegment(row, int32_t(fromX), count)) : nullptr;
        if (df == ie24RGB && !p) continue;
        for (int32_t i = 0; i < count; ++i) {
          const int32_t x = int32_t(fromX) + i;
          TRGB d = p ? p[i] : GetPixels(x, row);
          uint8_t da = alphaRow ? alphaRow[i] : 255;
          merge.Merge(srcRow[size_t(i)], srcAlphaRow[size_t(i)], d, da, row);
          if (p)
            p[i] = d;
          else
            SetPixels(x, row, d);
          if (alphaRow) {
            alphaRow[i] = da;
            if (da != 255) alphaFull = false;
          }
        }
      }
    }
    S->UnmapAllRows();
    if (sourceAlpha) sourceAlpha->UnmapAllRows();
    UnmapAllRows();
    if (destAlpha) {
      destAlpha->UnmapAllRows();
      if (!alphaFull) destAlpha->SetFull(false);
    }
  }
  Changed();
}

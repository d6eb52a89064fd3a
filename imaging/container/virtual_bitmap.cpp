// Virtual mode of the container and the two ready-made views over another
// container: turned by an angle, or clipped to a rectangle.
#include "imaging/container/virtual_bitmap.h"

#include "imaging/pixel/color_packing.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "imaging/pixel/scanline_length.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// The rotated view keeps every table term, and the sum of two, inside 32
// bits: sides up to 2^29 leave room for the turned bounding box (at most
// 1.5 times the longer side from the centre).
constexpr double kMaxRotatedSide = double(1 << 29);

// Display settings travel with the pixels a view shows.
void CopyDisplaySettings(TIEBitmap* View, TIEBitmap* Source) {
  View->SetContrast(Source->Contrast());
  // Offsets are set only where they differ, so that a view of an image
  // without offsets keeps them disabled.
  for (TIEChannel ch : {iecRed, iecGreen, iecBlue})
    if (View->GetChannelOffset(ch) != Source->GetChannelOffset(ch))
      View->SetChannelOffset(ch, Source->GetChannelOffset(ch));
  View->SetBlackValue(Source->BlackValue());
  View->SetWhiteValue(Source->WhiteValue());
}

}  // namespace

// ---- Virtual mode of the container --------------------------------------------

void TIEBitmap::SetOnRenderVirtualPixel(TIERenderVirtualPixel Value) {
  fOnRenderVirtualPixel = std::move(Value);
  fIsVirtual = bool(fOnRenderVirtualPixel) || fVirtualBitmapProvider != nullptr;
}

void TIEBitmap::SetVirtualBitmapProvider(std::unique_ptr<TObject> Value) {
  if (Value.get() == fVirtualBitmapProvider.get()) {
    // The provider handed over again is the one already owned: keep it,
    // and do not let the second owner free it.
    (void)Value.release();
  } else {
    fVirtualBitmapProvider = std::move(Value);
  }
  fIsVirtual = bool(fOnRenderVirtualPixel) || fVirtualBitmapProvider != nullptr;
}

// ---- Rotated view ------------------------------------------------------------------

TIEVirtualRotatedBitmap::TIEVirtualRotatedBitmap(TIEBitmap* Source, double Rotation, TColor Background,
                                                 bool FreeSourceOnDestroy)
    : fSource(Source), fRotation(Rotation) {
  if (FreeSourceOnDestroy) fOwnedSource.reset(Source);
  SetOnRenderVirtualPixel([this](TObject* Sender, int32_t SrcX, int32_t SrcY, void* outval) {
    RenderVirtualPixel(Sender, SrcX, SrcY, outval);
  });
  fRotationRad = Rotation * std::numbers::pi / 180.0;
  fBackgroundRGB = TColorToRGB(Background);
  fBackgroundGray = uint8_t(uint32_t(Background) & 0xFFu);
  if (!Source) return;

  fSourceWidth = Source->Width();
  fSourceHeight = Source->Height();
  fSourcePixelFormat = Source->PixelFormat();
  SetIsAlpha(Source->IsAlpha());
  CopyDisplaySettings(this, Source);

  const double w = fSourceWidth, h = fSourceHeight;
  const double c = std::cos(fRotationRad), s = std::sin(fRotationRad);
  const double viewWidth = std::nearbyint(std::fabs(w * c) + std::fabs(h * s));
  const double viewHeight = std::nearbyint(std::fabs(w * s) + std::fabs(h * c));
  // NaN fails every comparison: a rotation that is not finite stops here.
  if (!(viewWidth >= 1 && viewHeight >= 1)) return;
  if (w > kMaxRotatedSide || h > kMaxRotatedSide || viewWidth > kMaxRotatedSide || viewHeight > kMaxRotatedSide)
    return;
  // Four tables of doubles, one entry per view column and per view row.
  const int64_t tableBytes = int64_t(viewWidth + viewHeight) * 2 * int64_t(sizeof(double));
  if (tableBytes > IEImageBlockLimit()) return;
  // Only size and format are recorded: the container is virtual.
  if (!Allocate(int32_t(viewWidth), int32_t(viewHeight), IsAlpha() ? ie8g : ie24RGB, -1, 255)) return;
  SetRowLen(ScanlineByteLength(Width(), BitCount(), 8));

  const double csx = (w - 1) / 2, csy = (h - 1) / 2;
  const double cvx = (viewWidth - 1) / 2, cvy = (viewHeight - 1) / 2;
  const auto vw = size_t(viewWidth), vh = size_t(viewHeight);
  fArx1.resize(vw);
  fArx2.resize(vw);
  fAry1.resize(vh);
  fAry2.resize(vh);
  for (size_t x = 0; x < vw; ++x) {
    fArx1[x] = csx + (double(x) - cvx) * c;
    fArx2[x] = csy + (double(x) - cvx) * s;
  }
  for (size_t y = 0; y < vh; ++y) {
    fAry1[y] = (double(y) - cvy) * s;
    fAry2[y] = (double(y) - cvy) * c;
  }
  SetModified(false);
}

TIEVirtualRotatedBitmap::~TIEVirtualRotatedBitmap() { fOwnedSource.reset(); }

void TIEVirtualRotatedBitmap::RenderVirtualPixel(TObject*, int32_t SrcX, int32_t SrcY, void* outval) {
  auto* out = static_cast<uint8_t*>(outval);
  const bool grayView = IsAlpha();
  int64_t sx = -1, sy = -1;
  if (SrcX >= 0 && SrcY >= 0 && size_t(SrcX) < fArx1.size() && size_t(SrcY) < fAry1.size()) {
    // Transform to source coordinates, rounding once (halves to even).
    sx = std::llrint(fArx1[size_t(SrcX)] - fAry1[size_t(SrcY)]);
    sy = std::llrint(fArx2[size_t(SrcX)] + fAry2[size_t(SrcY)]);
  }
  const bool inside = fSource && sx >= 0 && sy >= 0 && sx < fSourceWidth && sy < fSourceHeight;
  if (!inside) {
    if (grayView) {
      out[0] = fBackgroundGray;
    } else {
      out[0] = fBackgroundRGB.b;
      out[1] = fBackgroundRGB.g;
      out[2] = fBackgroundRGB.r;
    }
    return;
  }
  const auto x = int32_t(sx), y = int32_t(sy);
  // The view's own format decides how many bytes are written.
  if (grayView) {
    if (fSourcePixelFormat == ie8g) {
      auto* row = static_cast<const uint8_t*>(fSource->GetScanline(y));
      out[0] = row ? row[x] : fBackgroundGray;
    } else {
      // An alpha source in another format: its grey level (the channels of
      // a grey pixel are equal).
      out[0] = fSource->GetPixels(x, y).r;
    }
    return;
  }
  if (fSourcePixelFormat == ie24RGB) {
    auto* row = static_cast<const uint8_t*>(fSource->GetScanline(y));
    if (row) {
      std::memcpy(out, row + int64_t(x) * 3, 3);
      return;
    }
  }
  const TRGB p = fSourcePixelFormat == ie24RGB ? fBackgroundRGB : fSource->GetPixels(x, y);
  out[0] = p.b;
  out[1] = p.g;
  out[2] = p.r;
}

// ---- Clipped view ------------------------------------------------------------------

TIEVirtualClippedBitmap::TIEVirtualClippedBitmap(TIEBitmap* Source, const TRect& Rect, bool FreeSourceOnDestroy)
    : fSource(Source) {
  if (FreeSourceOnDestroy) fOwnedSource.reset(Source);
  SetOnRenderVirtualPixel([this](TObject* Sender, int32_t SrcX, int32_t SrcY, void* outval) {
    RenderVirtualPixel(Sender, SrcX, SrcY, outval);
  });
  if (!Source) return;
  const int32_t sw = Source->Width(), sh = Source->Height();
  if (sw <= 0 || sh <= 0) return;
  fRect.Left = std::clamp(Rect.Left, 0, sw - 1);
  fRect.Right = std::clamp(Rect.Right, 0, sw - 1);
  fRect.Top = std::clamp(Rect.Top, 0, sh - 1);
  fRect.Bottom = std::clamp(Rect.Bottom, 0, sh - 1);
  SetIsAlpha(Source->IsAlpha());
  CopyDisplaySettings(this, Source);
  // Both sides lie inside the source: the extents fit in 32 bits.
  const int32_t width = fRect.Right - fRect.Left + 1, height = fRect.Bottom - fRect.Top + 1;
  if (width <= 0 || height <= 0) return;
  if (!Allocate(width, height, Source->PixelFormat(), -1, 255)) return;
  SetBitCount(Source->BitCount());
  SetChannelCount(Source->ChannelCount());
  SetRowLen(ScanlineByteLength(width, BitCount(), Source->BitAlignment()));
  SetModified(false);
}

TIEVirtualClippedBitmap::~TIEVirtualClippedBitmap() {
  // The alpha view reads the source's alpha channel: it goes first.
  fAlphaChannel.reset();
  fOwnedSource.reset();
}

void TIEVirtualClippedBitmap::RenderVirtualPixel(TObject*, int32_t, int32_t, void*) {}

int32_t TIEVirtualClippedBitmap::SourceRow(int32_t Row) const {
  if (!fSource || Row < 0 || Row >= Height()) return -1;
  return Row + fRect.Top;
}

void* TIEVirtualClippedBitmap::GetScanline(int32_t Row) {
  const int32_t s = SourceRow(Row);
  if (s < 0) return nullptr;
  auto* row = static_cast<uint8_t*>(fSource->GetScanline(s));
  return row ? row + int64_t(BitCount() / 8) * fRect.Left : nullptr;
}

void* TIEVirtualClippedBitmap::GetRow(int32_t Row) {
  const int32_t s = SourceRow(Row);
  if (s < 0) return nullptr;
  auto* row = static_cast<uint8_t*>(fSource->GetRow(s));
  return row ? row + int64_t(BitCount() / 8) * fRect.Left : nullptr;
}

void TIEVirtualClippedBitmap::FreeRow(int32_t Row) {
  const int32_t s = SourceRow(Row);
  if (s >= 0) fSource->FreeRow(s);
}

void* TIEVirtualClippedBitmap::GetSegment(int32_t Row, int32_t Col, int32_t Width) {
  const int32_t s = SourceRow(Row);
  if (s < 0 || Col < 0 || Col >= this->Width()) return nullptr;
  return fSource->GetSegment(s, Col + fRect.Left, Width);
}

void* TIEVirtualClippedBitmap::PaletteBuffer() { return fSource ? fSource->PaletteBuffer() : nullptr; }

TRGB TIEVirtualClippedBitmap::GetPalette(int32_t Index) const {
  return fSource ? fSource->GetPalette(Index) : TRGB();
}

int32_t TIEVirtualClippedBitmap::PaletteLength() const { return fSource ? fSource->PaletteLength() : 0; }

int32_t TIEVirtualClippedBitmap::PaletteUsed() const { return fSource ? fSource->PaletteUsed() : 0; }

TIEBitmap* TIEVirtualClippedBitmap::AlphaChannel() {
  if (!fAlphaChannel && fSource) {
    TIEBitmap* sourceAlpha = fSource->AlphaChannel();
    if (!sourceAlpha) return nullptr;
    fAlphaChannel = std::make_unique<TIEVirtualClippedBitmap>(sourceAlpha, fRect, false);
  }
  return fAlphaChannel.get();
}

TIEBitmap* TIEVirtualClippedBitmap::AlphaChannelOpt() { return fAlphaChannel.get(); }

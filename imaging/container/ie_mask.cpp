// The selection mask's storage, single pixels and whole-mask operations:
// allocation on first use, depth changes, resizing and resampling, the
// bounding rectangle and the Full flag, negation, intersection, the
// combination with an alpha channel, feathering and antialiasing.
#include "imaging/container/ie_mask.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/mask_bits.h"
#include "imaging/container/mask_filters.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

using namespace ie_mask_bits;

int64_t MaskRowLen(int32_t Width, int32_t BitsPerPixel) {
  return ((int64_t(Width) * BitsPerPixel + 31) / 32) * 4;
}

// Trunc of a double into the 32-bit range (NaN gives 0).
int32_t TruncClamped(double v) {
  if (!(v == v)) return 0;
  if (v >= double(INT32_MAX)) return INT32_MAX;
  if (v <= double(INT32_MIN)) return INT32_MIN;
  return int32_t(std::trunc(v));
}

// Bytes of one pixel of a whole-byte format.
int32_t PixelBytes(TIEPixelFormat Format) { return PixelFormatBitsPerPixel(Format) / 8; }

// A nearest-neighbour copy of Source at Width x Height in its own format:
// column i reads min(sw - 1, Trunc(i x sw / Width)), rows likewise.
std::unique_ptr<TIEBitmap> StretchNearest(TIEBitmap* Source, int32_t Width, int32_t Height) {
  const TIEPixelFormat format = Source->PixelFormat();
  auto dest = std::make_unique<TIEBitmap>();
  if (!dest->Allocate(Width, Height, format, -1, 255)) throw EOutOfMemory("Out of memory");
  const int32_t sw = Source->Width(), sh = Source->Height();
  const double xr = double(sw) / Width, yr = double(sh) / Height;
  std::vector<int32_t> columns(static_cast<size_t>(Width));
  for (int32_t i = 0; i < Width; ++i) columns[size_t(i)] = std::min(sw - 1, TruncClamped(i * xr));
  const int32_t bytes = PixelBytes(format);
  std::vector<uint8_t> srcRow(size_t(Source->RowLen()));
  for (int32_t r = 0; r < Height; ++r) {
    const int32_t sr = std::min(sh - 1, TruncClamped(r * yr));
    const auto* src = static_cast<const uint8_t*>(Source->GetScanline(sr));
    if (!src) continue;
    std::memcpy(srcRow.data(), src, srcRow.size());
    auto* dst = static_cast<uint8_t*>(dest->GetScanline(r));
    if (!dst) continue;
    if (format == ie1g) {
      for (int32_t i = 0; i < Width; ++i) SetBitAt(dst, i, BitAt(srcRow.data(), columns[size_t(i)]));
    } else {
      for (int32_t i = 0; i < Width; ++i)
        std::memcpy(dst + int64_t(i) * bytes, srcRow.data() + int64_t(columns[size_t(i)]) * bytes, size_t(bytes));
    }
  }
  if (format == ie8p) Source->CopyPaletteTo(dest.get());
  return dest;
}

// Source converted into a new container of the given format.
std::unique_ptr<TIEBitmap> ConvertedCopy(TIEBitmap* Source, TIEPixelFormat Format) {
  auto dest = std::make_unique<TIEBitmap>();
  if (!dest->Allocate(Source->Width(), Source->Height(), Format, -1, 255)) throw EOutOfMemory("Out of memory");
  dest->SetDefaultDitherMethod(Source->DefaultDitherMethod());
  dest->CopyAndConvertFormat(Source);
  return dest;
}

}  // namespace

// ---- Life cycle and storage ------------------------------------------------------

TIEMask::TIEMask() {
  fBitmapInfoHeader1.biSize = 40;
  fBitmapInfoHeader1.biPlanes = 1;
  fBitmapInfoHeader1.biBitCount = 1;
  fBitmapInfoHeader1.biCompression = 0;
  fBitmapInfoHeader1.Palette[0] = {0, 0, 0, 0};
  fBitmapInfoHeader1.Palette[1] = {255, 255, 255, 0};
  fDrawPixelBitmap = std::make_unique<TBitmap>();
  fDrawPixelBitmap->SetPixelFormat(pf24bit);
  fDrawPixelBitmap->SetSize(1, 1);
  fDrawPixelPtr = static_cast<TRGB*>(fDrawPixelBitmap->ScanLine(0));
}

TIEMask::~TIEMask() {
  fDrawPixelPtr = nullptr;
  fDrawPixelBitmap.reset();
  FreeBits();
}

void TIEMask::EnsureBits() {
  if (fBits) return;
  const int64_t size = int64_t(fHeight) * fRowLen;
  if (size <= 0) return;
  auto* block = static_cast<uint8_t*>(std::calloc(size_t(size), 1));
  if (!block) throw EOutOfMemory("Out of memory");
  fBits.reset(block);
}

uint8_t* TIEMask::Bits() {
  EnsureBits();
  return fBits.get();
}

uint8_t* TIEMask::GetScanline(int32_t RowIndex) {
  if (RowIndex < 0 || RowIndex >= fHeight) return nullptr;
  EnsureBits();
  return fBits ? Row(RowIndex) : nullptr;
}

void TIEMask::FreeDrawingBuffer() {
  fTmpBmp.clear();
  fTmpBmp.shrink_to_fit();
  fTmpBmpScanline.clear();
  fTmpBmpWidth = 0;
  fTmpBmpHeight = 0;
}

void TIEMask::FreeBits() {
  FreeDrawingBuffer();
  fBits.reset();
  fWidth = 0;
  fHeight = 0;
  fBitsperpixel = 0;
  fRowLen = 0;
}

void TIEMask::AllocateBits(int32_t Width, int32_t Height, int32_t BitsPerPixel, int32_t FillValue,
                           bool ResetSelRect) {
  if (Width < 0 || Height < 0) throw EIEException("Invalid size");
  if (BitsPerPixel != 1 && BitsPerPixel != 8) throw EIEException("Invalid bits per pixel");
  FreeBits();
  fWidth = Width;
  fHeight = Height;
  fBitsperpixel = BitsPerPixel;
  fRowLen = MaskRowLen(Width, BitsPerPixel);
  if (ResetSelRect) {
    EmptyRect();
    fFull = false;
  }
  if (FillValue >= 0) Fill(FillValue);
}

void TIEMask::SetBitsPerPixel(int32_t Value) {
  if ((Value != 1 && Value != 8) || Value == fBitsperpixel) return;
  const int32_t oldDepth = fBitsperpixel;
  const int64_t oldRowLen = fRowLen;
  std::unique_ptr<uint8_t, FreeBlock> old(fBits.release());
  const int32_t width = fWidth, height = fHeight;
  AllocateBits(width, height, Value, -1, false);
  EnsureBits();
  if (!old || !fBits) return;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = old.get() + (int64_t(height) - 1 - y) * oldRowLen;
    uint8_t* dst = Row(y);
    if (Value == 1) {
      // Any partial strength counts as selected.
      for (int32_t x = 0; x < width; ++x)
        if (oldDepth == 8 ? src[x] != 0 : BitAt(src, x)) SetBitAt(dst, x, true);
    } else {
      for (int32_t x = 0; x < width; ++x) dst[x] = (oldDepth == 1 ? BitAt(src, x) : src[x] != 0) ? 255 : 0;
    }
  }
}

void TIEMask::Resize(int32_t NewWidth, int32_t NewHeight) {
  if (NewWidth < 0 || NewHeight < 0) throw EIEException("Invalid size");
  if (NewWidth == fWidth && NewHeight == fHeight) return;
  const int64_t newRowLen = MaskRowLen(NewWidth, fBitsperpixel);
  if (fBits) {
    const int64_t size = int64_t(NewHeight) * newRowLen;
    std::unique_ptr<uint8_t, FreeBlock> block;
    if (size > 0) {
      block.reset(static_cast<uint8_t*>(std::calloc(size_t(size), 1)));
      if (!block) throw EOutOfMemory("Out of memory");
    }
    const int32_t rows = std::min(fHeight, NewHeight);
    const int64_t bytes = std::min(fRowLen, newRowLen);
    for (int32_t y = 0; y < rows; ++y)
      std::memcpy(block.get() + (int64_t(NewHeight) - 1 - y) * newRowLen, Row(y), size_t(bytes));
    FreeDrawingBuffer();
    fBits = std::move(block);
  }
  fRowLen = newRowLen;
  fWidth = NewWidth;
  fHeight = NewHeight;
  if (!IsEmpty()) {
    fX1 = std::min(fX1, NewWidth - 1);
    fX2 = std::min(fX2, NewWidth - 1);
    fY1 = std::min(fY1, NewHeight - 1);
    fY2 = std::min(fY2, NewHeight - 1);
  }
}

void TIEMask::Assign(const TIEMask* Source) {
  if (!Source || Source == this) return;
  AllocateBits(Source->fWidth, Source->fHeight, Source->fBitsperpixel == 1 ? 1 : 8, -1, true);
  // A source that was never allocated has depth 0: keep its depth too.
  fBitsperpixel = Source->fBitsperpixel;
  fRowLen = Source->fRowLen;
  if (Source->fBits) {
    EnsureBits();
    if (fBits) std::memcpy(fBits.get(), Source->fBits.get(), size_t(int64_t(fHeight) * fRowLen));
  }
  fX1 = Source->fX1;
  fY1 = Source->fY1;
  fX2 = Source->fX2;
  fY2 = Source->fY2;
  fFull = Source->fFull;
}

void TIEMask::Assign(TIEBitmap* Source, bool AdaptSource) {
  if (!Source) return;
  TIEBitmap* from = Source;
  std::unique_ptr<TIEBitmap> scaled, converted;
  const bool hasPixels = Source->Width() > 0 && Source->Height() > 0 && Source->PixelFormat() != ieNull;
  if (AdaptSource && hasPixels) {
    // A side of 0 keeps the source's own, as resampling to 0 does.
    const int32_t width = fWidth > 0 ? fWidth : Source->Width();
    const int32_t height = fHeight > 0 ? fHeight : Source->Height();
    if (width != Source->Width() || height != Source->Height()) {
      scaled = StretchNearest(Source, width, height);
      from = scaled.get();
    }
    const TIEPixelFormat target = fBitsperpixel == 1 ? ie1g : ie8g;
    if (from->PixelFormat() != target) {
      converted = ConvertedCopy(from, target);
      from = converted.get();
    }
  } else if (!AdaptSource && hasPixels && Source->PixelFormat() != ie1g && Source->PixelFormat() != ie8g &&
             Source->PixelFormat() != ie24RGB) {
    converted = ConvertedCopy(Source, ie8g);
    from = converted.get();
  }
  from->CopyToTIEMask(this);
  fX1 = 0;
  fY1 = 0;
  fX2 = fWidth - 1;
  fY2 = fHeight - 1;
}

std::unique_ptr<TIEMask> TIEMask::CreateResampledMask(int32_t NewWidth, int32_t NewHeight) {
  EnsureBits();
  auto mask = std::make_unique<TIEMask>();
  mask->AllocateBits(NewWidth, NewHeight, fBitsperpixel == 1 ? 1 : 8, -1, true);
  mask->fBitsperpixel = fBitsperpixel;
  mask->fRowLen = MaskRowLen(NewWidth, fBitsperpixel);
  const double sx = double(fWidth) / NewWidth, sy = double(fHeight) / NewHeight;
  if (fBits && NewWidth > 0 && NewHeight > 0) {
    mask->EnsureBits();
    std::vector<int32_t> columns(static_cast<size_t>(NewWidth));
    for (int32_t i = 0; i < NewWidth; ++i) columns[size_t(i)] = std::clamp(TruncClamped(i * sx), 0, fWidth - 1);
    for (int32_t r = 0; r < NewHeight; ++r) {
      const uint8_t* src = Row(std::clamp(TruncClamped(r * sy), 0, fHeight - 1));
      uint8_t* dst = mask->Row(r);
      if (fBitsperpixel == 1) {
        for (int32_t i = 0; i < NewWidth; ++i)
          if (BitAt(src, columns[size_t(i)])) SetBitAt(dst, i, true);
      } else {
        for (int32_t i = 0; i < NewWidth; ++i) dst[i] = src[columns[size_t(i)]];
      }
    }
  }
  if (!IsEmpty() && NewWidth > 0 && NewHeight > 0) {
    mask->fX1 = TruncClamped(fX1 / sx);
    mask->fY1 = TruncClamped(fY1 / sy);
    mask->fX2 = TruncClamped(fX2 / sx);
    mask->fY2 = TruncClamped(fY2 / sy);
    mask->ClampRect();
  }
  mask->fFull = fFull;
  return mask;
}

// ---- Rectangle helpers ---------------------------------------------------------

void TIEMask::IncludePoint(int32_t x, int32_t y) {
  fX1 = std::min(fX1, x);
  fX2 = std::max(fX2, x);
  fY1 = std::min(fY1, y);
  fY2 = std::max(fY2, y);
  ClampRect();
}

void TIEMask::ClampRect() {
  if (IsEmpty()) return;
  fX1 = std::clamp(fX1, 0, std::max(fWidth - 1, 0));
  fX2 = std::clamp(fX2, 0, std::max(fWidth - 1, 0));
  fY1 = std::clamp(fY1, 0, std::max(fHeight - 1, 0));
  fY2 = std::clamp(fY2, 0, std::max(fHeight - 1, 0));
}

bool TIEMask::RectInside(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const {
  x1 = std::max(fX1, 0);
  y1 = std::max(fY1, 0);
  x2 = std::min(fX2, fWidth - 1);
  y2 = std::min(fY2, fHeight - 1);
  return x1 <= x2 && y1 <= y2;
}

// ---- Single pixels ---------------------------------------------------------------

void TIEMask::SetPixel(int32_t x, int32_t y, int32_t Alpha) {
  if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return;
  EnsureBits();
  if (!fBits) return;
  if (Alpha != 0) IncludePoint(x, y);
  uint8_t* row = Row(y);
  if (fBitsperpixel == 1) {
    // Clearing a bit is the only 1-bit write that can end fullness.
    if (Alpha == 0) fFull = false;
    SetBitAt(row, x, Alpha != 0);
  } else {
    if (fFull) fFull = Alpha == 255;
    row[x] = uint8_t(Alpha);
  }
}

int32_t TIEMask::GetPixel(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return 0;
  EnsureBits();
  if (!fBits) return 0;
  const uint8_t* row = Row(y);
  if (fBitsperpixel == 1) return row[x >> 3] & kBitWeight[x & 7];
  return row[x];
}

bool TIEMask::IsPointInside(int32_t x, int32_t y) { return fBits && GetPixel(x, y) != 0; }

// ---- Whole-mask operations ---------------------------------------------------------

void TIEMask::Fill(int32_t Alpha) {
  EnsureBits();
  const uint8_t value = uint8_t(Alpha);
  if (fBits) std::memset(fBits.get(), value, size_t(int64_t(fHeight) * fRowLen));
  // In a 1-bit mask only a byte of all ones selects every pixel.
  fFull = fBitsperpixel == 1 ? value == 255 : Alpha == 255;
}

void TIEMask::Empty() {
  if (fBits)
    Fill(0);
  else
    fFull = false;
  EmptyRect();
}

void TIEMask::SyncRect() {
  EnsureBits();
  EmptyRect();
  if (!fBits) return;
  for (int32_t y = 0; y < fHeight; ++y) {
    const uint8_t* row = Row(y);
    int32_t first = -1, last = -1;
    if (fBitsperpixel == 1) {
      for (int32_t x = 0; x < fWidth; ++x) {
        // Whole empty bytes are skipped.
        if ((x & 7) == 0 && row[x >> 3] == 0) {
          x += 7;
          continue;
        }
        if (BitAt(row, x)) {
          if (first < 0) first = x;
          last = x;
        }
      }
    } else {
      for (int32_t x = 0; x < fWidth; ++x)
        if (row[x] != 0) {
          if (first < 0) first = x;
          last = x;
        }
    }
    if (first < 0) continue;
    fX1 = std::min(fX1, first);
    fX2 = std::max(fX2, last);
    fY1 = std::min(fY1, y);
    fY2 = std::max(fY2, y);
  }
  ClampRect();
}

bool TIEMask::SyncFull() {
  fFull = true;
  EnsureBits();
  if (!fBits) return fFull;
  for (int32_t y = 0; y < fHeight && fFull; ++y) {
    const uint8_t* row = Row(y);
    if (fBitsperpixel == 1) {
      const int32_t whole = fWidth / 8;
      for (int32_t i = 0; i < whole; ++i)
        if (row[i] != 255) {
          fFull = false;
          break;
        }
      for (int32_t x = whole * 8; fFull && x < fWidth; ++x)
        if (!BitAt(row, x)) fFull = false;
    } else {
      for (int32_t x = 0; x < fWidth; ++x)
        if (row[x] != 255) {
          fFull = false;
          break;
        }
    }
  }
  return fFull;
}

void TIEMask::Negative(int32_t MaxVal) {
  if (fX1 == kEmptyCoord || fY1 == kEmptyCoord) return;
  EnsureBits();
  fFull = false;
  EmptyRect();
  if (!fBits) return;
  for (int32_t y = 0; y < fHeight; ++y) {
    uint8_t* row = Row(y);
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < fWidth; ++x) {
      const bool selected = fBitsperpixel == 1 ? BitAt(row, x) : row[x] != 0;
      if (fBitsperpixel == 1)
        SetBitAt(row, x, !selected && MaxVal != 0);
      else
        row[x] = selected ? 0 : uint8_t(MaxVal);
      if (!selected && MaxVal != 0) {
        if (first < 0) first = x;
        last = x;
      }
    }
    // The rectangle grows to every pixel that became selected.
    if (first >= 0) {
      IncludePoint(first, y);
      IncludePoint(last, y);
    }
  }
}

void TIEMask::Intersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  EnsureBits();
  int32_t rx1, ry1, rx2, ry2;
  if (fBits && RectInside(rx1, ry1, rx2, ry2)) {
    for (int32_t y = ry1; y <= ry2; ++y) {
      uint8_t* row = Row(y);
      const bool rowInside = y >= y1 && y <= y2;
      for (int32_t x = rx1; x <= rx2; ++x) {
        if (rowInside && x >= x1 && x <= x2) continue;
        if (fBitsperpixel == 1)
          SetBitAt(row, x, false);
        else
          row[x] = 0;
      }
    }
  }
  SyncRect();
  SyncFull();
}

void TIEMask::CombineWithAlpha(TIEBitmap* SourceAlpha, int32_t ox, int32_t oy, bool SynchronizeBoundingRect) {
  EnsureBits();
  if (!SourceAlpha || (SourceAlpha->PixelFormat() != ie8g && SourceAlpha->PixelFormat() != ie8p)) return;
  if (fBits) {
    // Alpha pixel (i, j) lies on mask pixel (ox + i, oy + j).
    const int64_t aw = SourceAlpha->Width(), ah = SourceAlpha->Height();
    const int64_t i1 = std::max<int64_t>(0, -int64_t(ox)), i2 = std::min<int64_t>(aw, int64_t(fWidth) - ox);
    const int64_t j1 = std::max<int64_t>(0, -int64_t(oy)), j2 = std::min<int64_t>(ah, int64_t(fHeight) - oy);
    for (int64_t j = j1; j < j2; ++j) {
      const auto* alpha = static_cast<const uint8_t*>(SourceAlpha->GetScanline(int32_t(j)));
      if (!alpha) continue;
      uint8_t* row = Row(int32_t(oy + j));
      for (int64_t i = i1; i < i2; ++i) {
        const int64_t x = ox + i;
        if (fBitsperpixel == 1) {
          if (alpha[i] == 0) SetBitAt(row, x, false);
        } else {
          row[x] = std::min(alpha[i], row[x]);
        }
      }
    }
  }
  if (SynchronizeBoundingRect) SyncRect();
  SyncFull();
}

void TIEMask::ApplyFeathering(double Radius) {
  // A 1-bit mask cannot hold the soft edge; callers switch to 8 bits first.
  if (fBitsperpixel != 8) return;
  EnsureBits();
  if (!fBits) return;
  const int32_t margin = std::max(TruncClamped(Radius * 5), 1);
  const int32_t x1 = int32_t(std::max<int64_t>(int64_t(fX1) - margin, 0));
  const int32_t x2 = int32_t(std::min<int64_t>(int64_t(fX2) + margin, fWidth - 1));
  const int32_t y1 = int32_t(std::max<int64_t>(int64_t(fY1) - margin, 0));
  const int32_t y2 = int32_t(std::min<int64_t>(int64_t(fY2) + margin, fHeight - 1));
  IEBlurGrayPlane({Row(0), -fRowLen, fWidth, fHeight}, x1, y1, x2, y2, Radius);
  SyncRect();
  // The blur lowers values at the edge: a Full mask must be counted again.
  if (fFull) SyncFull();
}

void TIEMask::ApplyAntiAliasing(TResampleFilter Filter) {
  if (Filter == rfNone) return;
  // Partial values need 8 bits.
  if (fBitsperpixel == 1) SetBitsPerPixel(8);
  EnsureBits();
  if (!fBits || fBitsperpixel != 8) return;
  IEAntialiasPlaneBy2x({Row(0), -fRowLen, fWidth, fHeight}, Filter);
  SyncRect();
  if (fFull) SyncFull();
}

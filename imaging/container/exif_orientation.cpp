// Metadata and image utilities: orientation, square pixels, XMP APP1
// payloads, platform palettes and in-place frame or page deletion.
#include "imaging/container/exif_orientation.h"

#include "imaging/container/bitmap_geometry.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/io_params.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// The stored image's coordinates of output pixel (x, y) for an orientation.
// W and H are the stored size; rotating orientations swap the output size.
struct TOrientationMap {
  int32_t Orientation;
  int32_t W, H;
  void Source(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const {
    switch (Orientation) {
      case 2: sx = W - 1 - x; sy = y; break;               // mirror horizontal
      case 3: sx = W - 1 - x; sy = H - 1 - y; break;       // rotate 180
      case 4: sx = x; sy = H - 1 - y; break;               // mirror vertical
      case 5: sx = y; sy = x; break;                       // transpose
      case 6: sx = y; sy = H - 1 - x; break;               // rotate 90 clockwise
      case 7: sx = W - 1 - y; sy = H - 1 - x; break;       // transverse
      case 8: sx = W - 1 - y; sy = x; break;               // rotate 270 clockwise
      default: sx = x; sy = y; break;
    }
  }
  bool SwapsSize() const { return Orientation >= 5 && Orientation <= 8; }
};

// Read access to every row of a bitmap at once: the rows themselves while
// they stay in memory, else a copy of them (a file-backed image keeps only
// one row pointer valid at a time).
class TSourceRows {
 public:
  TSourceRows(TIEBitmap* Bitmap, size_t RowBytes) {
    const int32_t height = Bitmap->Height();
    fRows.resize(size_t(height));
    if (Bitmap->Location() == ieFile) {
      fCopy.resize(RowBytes * size_t(height));
      for (int32_t y = 0; y < height; ++y) {
        std::memcpy(fCopy.data() + RowBytes * size_t(y), Bitmap->Scanline(y), RowBytes);
        fRows[size_t(y)] = fCopy.data() + RowBytes * size_t(y);
      }
    } else {
      for (int32_t y = 0; y < height; ++y) fRows[size_t(y)] = static_cast<const uint8_t*>(Bitmap->Scanline(y));
    }
  }
  const uint8_t* operator[](int64_t Row) const { return fRows[size_t(Row)]; }

 private:
  std::vector<uint8_t> fCopy;
  std::vector<const uint8_t*> fRows;
};

// Bytes that hold the pixels of one row (without padding).
size_t PixelRowBytes(int32_t Width, int32_t BitCount) { return (size_t(Width) * size_t(BitCount) + 7) / 8; }

// Count pixels of BPP bytes along one source row, from column X moving by
// DX (+1 or -1) per output pixel (a fixed pixel size lets the copy inline).
template <size_t BPP>
void CopyAlongRow(uint8_t* Out, const uint8_t* Row, int64_t X, int64_t DX, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i, Out += BPP, X += DX) std::memcpy(Out, Row + size_t(X) * BPP, BPP);
}
// The same down one source column X, from row Y moving by DY per output pixel.
template <size_t BPP>
void CopyAlongColumn(uint8_t* Out, const TSourceRows& Rows, int64_t X, int64_t Y, int64_t DY, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i, Out += BPP, Y += DY) std::memcpy(Out, Rows[Y] + size_t(X) * BPP, BPP);
}

template <size_t BPP>
void MapRow(uint8_t* Out, const TSourceRows& Rows, int64_t X, int64_t Y, int64_t DX, int64_t DY, int32_t Count) {
  if (DY == 0)
    CopyAlongRow<BPP>(Out, Rows[Y], X, DX, Count);
  else
    CopyAlongColumn<BPP>(Out, Rows, X, Y, DY, Count);
}

void MapRowAny(uint8_t* Out, const TSourceRows& Rows, int64_t X, int64_t Y, int64_t DX, int64_t DY, int32_t Count,
               size_t Bpp) {
  switch (Bpp) {
    case 1: MapRow<1>(Out, Rows, X, Y, DX, DY, Count); return;
    case 2: MapRow<2>(Out, Rows, X, Y, DX, DY, Count); return;
    case 3: MapRow<3>(Out, Rows, X, Y, DX, DY, Count); return;
    case 4: MapRow<4>(Out, Rows, X, Y, DX, DY, Count); return;
    case 6: MapRow<6>(Out, Rows, X, Y, DX, DY, Count); return;
    default:
      for (int32_t i = 0; i < Count; ++i, Out += Bpp, X += DX, Y += DY)
        std::memcpy(Out, Rows[Y] + size_t(X) * Bpp, Bpp);
  }
}

// Fills Dest (already of the mapped size and the same format) from Source's
// rows through the map. Along an output row the source moves by one pixel
// along a row or a column, so each row is one stepped copy; 1-bit rows move
// bit by bit.
void MapPixels(const TSourceRows& Source, int32_t BitCount, TIEBitmap* Dest, const TOrientationMap& Map) {
  const int32_t width = Dest->Width();
  const int32_t height = Dest->Height();
  const size_t destRowBytes = PixelRowBytes(width, BitCount);
  for (int32_t y = 0; y < height; ++y) {
    auto* out = static_cast<uint8_t*>(Dest->Scanline(y));
    if (BitCount == 1) {
      std::memset(out, 0, destRowBytes);
      for (int32_t x = 0; x < width; ++x) {
        int32_t sx = 0, sy = 0;
        Map.Source(x, y, sx, sy);
        const uint8_t byte = Source[sy][size_t(sx) / 8];
        if ((byte >> (7 - (sx & 7))) & 1u) out[size_t(x) / 8] |= uint8_t(0x80u >> (x & 7));
      }
      continue;
    }
    const size_t bpp = size_t(BitCount) / 8;
    int32_t sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
    Map.Source(0, y, sx0, sy0);
    Map.Source(1, y, sx1, sy1);
    const int64_t dx = width > 1 ? int64_t(sx1) - sx0 : 0;
    const int64_t dy = width > 1 ? int64_t(sy1) - sy0 : 0;
    if (dy == 0 && dx == 1)
      std::memcpy(out, Source[sy0] + size_t(sx0) * bpp, bpp * size_t(width));
    else
      MapRowAny(out, Source, sx0, sy0, dx, dy, width, bpp);
  }
}

// The image of Bitmap through the map, in a new bitmap of the same format.
// Null when the new pixels cannot be placed.
std::unique_ptr<TIEBitmap> MappedCopy(TIEBitmap* Bitmap, const TOrientationMap& Map) {
  const int32_t bitCount = Bitmap->BitCount();
  if (bitCount != 1 && bitCount % 8 != 0) return nullptr;
  auto result = std::make_unique<TIEBitmap>();
  const int32_t width = Map.SwapsSize() ? Bitmap->Height() : Bitmap->Width();
  const int32_t height = Map.SwapsSize() ? Bitmap->Width() : Bitmap->Height();
  if (!result->Allocate(width, height, Bitmap->PixelFormat(), -1, 255) || result->IsEmpty()) return nullptr;
  const TSourceRows source(Bitmap, PixelRowBytes(Bitmap->Width(), bitCount));
  MapPixels(source, bitCount, result.get(), Map);
  return result;
}

// Nearest-neighbour stretch of Source into Dest's size (same pixel format).
void StretchNearest(TIEBitmap* Source, TIEBitmap* Dest) {
  const int32_t bitCount = Source->BitCount();
  const TSourceRows rows(Source, PixelRowBytes(Source->Width(), bitCount));
  const int64_t sw = Source->Width(), sh = Source->Height();
  const int32_t dw = Dest->Width(), dh = Dest->Height();
  for (int32_t y = 0; y < dh; ++y) {
    const int64_t sy = std::min<int64_t>(sh - 1, int64_t(y) * sh / dh);
    const uint8_t* in = rows[sy];
    auto* out = static_cast<uint8_t*>(Dest->Scanline(y));
    if (bitCount == 1) {
      std::memset(out, 0, PixelRowBytes(dw, 1));
      for (int32_t x = 0; x < dw; ++x) {
        const int64_t sx = std::min<int64_t>(sw - 1, int64_t(x) * sw / dw);
        if ((in[sx / 8] >> (7 - (sx & 7))) & 1u) out[x / 8] |= uint8_t(0x80u >> (x & 7));
      }
      continue;
    }
    const size_t bpp = size_t(bitCount) / 8;
    for (int32_t x = 0; x < dw; ++x) {
      const int64_t sx = std::min<int64_t>(sw - 1, int64_t(x) * sw / dw);
      std::memcpy(out + bpp * size_t(x), in + bpp * size_t(sx), bpp);
    }
  }
}

}  // namespace

void IEApplyExifOrientation(TIEBitmap* Bitmap, int32_t Orientation) {
  if (Bitmap == nullptr || Orientation < 2 || Orientation > 8 || Bitmap->IsEmpty()) return;
  const TOrientationMap map{Orientation, Bitmap->Width(), Bitmap->Height()};
  std::unique_ptr<TIEBitmap> image = MappedCopy(Bitmap, map);
  if (!image) return;  // no room for the turned image: it stays as it was
  std::unique_ptr<TIEBitmap> alpha;
  if (TIEBitmap* oldAlpha = Bitmap->AlphaChannelOpt()) {
    const TOrientationMap alphaMap{Orientation, oldAlpha->Width(), oldAlpha->Height()};
    alpha = MappedCopy(oldAlpha, alphaMap);
    if (!alpha) return;
  }
  const TIEAlphaLocation alphaLocation = Bitmap->AlphaLocation();
  if (Bitmap->PixelFormat() == ie8p) Bitmap->CopyPaletteTo(image.get());
  Bitmap->TakeImage(image.get());
  if (alphaLocation == iaRGBA) Bitmap->SetAlphaLocation(iaRGBA);
  if (alpha) Bitmap->ReplaceAlphaChannel(std::move(alpha));
  Bitmap->Changed();
}

void IEResampleToSquarePixels(TIEBitmap* Bitmap, TIOParams* Params, bool Filtered) {
  if (Bitmap == nullptr || Params == nullptr) return;
  const int32_t dpiX = Params->DpiX(), dpiY = Params->DpiY();
  if (dpiX == dpiY || dpiX <= 0 || dpiY <= 0) return;
  if (Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  const int32_t w = Params->Width(), h = Params->Height();
  if (w <= 0 || h <= 0) return;

  int32_t newWidth = w, newHeight = h;
  // Trunc of the scaled side, limited to what a bitmap can hold.
  auto scaled = [](int32_t Side, int32_t From, int32_t To) {
    const double v = double(Side) / double(From) * double(To);
    return int32_t(std::clamp(v, 1.0, 1.0e9));
  };
  if (w > h)
    newHeight = scaled(h, dpiY, dpiX);
  else
    newWidth = scaled(w, dpiX, dpiY);

  std::unique_ptr<TIEBitmap> alpha;
  if (Bitmap->HasAlphaChannel(false)) alpha = std::make_unique<TIEBitmap>(Bitmap->AlphaChannel());

  auto result = std::make_unique<TIEBitmap>();
  if (Filtered) {
    TIEBitmap work(Bitmap);
    work.RemoveAlphaChannel(false);
    if (work.PixelFormat() != ie24RGB) work.SetPixelFormat(ie24RGB);
    TIEGlobalSettings* settings = IEGetGlobalSettings();
    const TResampleFilter filter = settings != nullptr ? settings->DefaultResampleFilter() : rfNone;
    TIEProgressEvent noProgress;
    IEBitmapGeometry().ResampleInPlace(&work, filter, newWidth, newHeight, noProgress, nullptr);
    result->Assign(&work);
  } else {
    const int32_t bitCount = Bitmap->BitCount();
    if (bitCount != 1 && bitCount % 8 != 0) return;
    if (!result->Allocate(newWidth, newHeight, Bitmap->PixelFormat(), -1, 255) || result->IsEmpty()) return;
    StretchNearest(Bitmap, result.get());
    if (Bitmap->PixelFormat() == ie8p) Bitmap->CopyPaletteTo(result.get());
  }

  std::unique_ptr<TIEBitmap> newAlpha;
  if (alpha) {
    newAlpha = std::make_unique<TIEBitmap>();
    if (!newAlpha->Allocate(result->Width(), result->Height(), alpha->PixelFormat(), -1, 255) || newAlpha->IsEmpty())
      return;
    StretchNearest(alpha.get(), newAlpha.get());
  }

  if (w > h) {
    Params->SetDpiY(dpiX);
    Params->SetHeight(newHeight);
  } else {
    Params->SetDpiX(dpiY);
    Params->SetWidth(newWidth);
  }
  Bitmap->RemoveAlphaChannel(false);
  Bitmap->TakeImage(result.get());
  if (newAlpha) Bitmap->ReplaceAlphaChannel(std::move(newAlpha));
  Bitmap->Changed();
}


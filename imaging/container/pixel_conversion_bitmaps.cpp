// The whole-image and platform-bitmap routines of pixel format conversion:
// a row of any format as 24-bit pixels, and the platform-bitmap copies that
// in-place conversion of a platform-bitmap image runs.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/pixel/progress.h"
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The 256 entries of an ie8p image (black past its palette).
std::vector<TRGB> PaletteOf(TIEBitmap* b) {
  std::vector<TRGB> p(256);
  for (int32_t i = 0; i < 256; ++i) p[size_t(i)] = b->GetPalette(i);
  return p;
}

}  // namespace

bool IERowsDescendInMemory(TIEBitmap* Bitmap) {
  if (!Bitmap || Bitmap->Location() != ieMemory || Bitmap->IsVirtual() || Bitmap->Height() < 2) return false;
  return Bitmap->GetScanline(0) > Bitmap->GetScanline(1);
}

TIEBitmap* IEBitmapInFormat(TIEBitmap* Bitmap, TIEPixelFormat Format, std::unique_ptr<TIEBitmap>& Copy) {
  if (Bitmap->PixelFormat() == Format) return Bitmap;
  Copy = std::make_unique<TIEBitmap>(Bitmap);
  Copy->SetPixelFormat(Format);
  return Copy.get();
}

void* IECopyRowTo24Bit(TIEBitmap* Self, int32_t Row, void* Dest, bool Copy) {
  if (!Self || !Dest) return nullptr;
  const TIEPixelFormat format = Self->PixelFormat();
  const int32_t width = Self->Width();
  auto* row = static_cast<const uint8_t*>(Self->GetScanline(Row));
  if (!row) return nullptr;
  if (format == ie24RGB) {
    if (Copy) std::memmove(Dest, row, size_t(width) * 3);
    return const_cast<uint8_t*>(row);
  }
  TIEConvertContext ctx = IEConvertContextFromSettings();
  std::vector<TRGB> palette;
  std::vector<uint8_t> window;
  if (format == ie8p) {
    palette = PaletteOf(Self);
    ctx.Palette = palette.data();
  } else if (format == ie8g || format == ie16g) {
    // The image's own display window, in whole levels.
    const double black = std::trunc(Self->BlackValue()), white = std::trunc(Self->WhiteValue());
    if (white != black) {
      window.resize(format == ie8g ? 256 : 65536);
      IEBuildGrayWindowTable(black, white, int32_t(window.size()), window.data());
      ctx.GrayToRGB = window.data();
    }
  }
  TIERowConversion conversion(format, ie24RGB, ctx);
  if (!conversion.IsValid()) return nullptr;
  conversion.Convert(row, Dest, width);
  return Dest;
}

// ---- Platform bitmaps -------------------------------------------------------------

void IESetGrayColorTable(TBitmap* Bitmap) {
  if (!Bitmap) return;
  TRGBQuad table[256];
  for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  Bitmap->SetDIBColorTable(0, 256, table);
}

std::unique_ptr<TBitmap> IEDuplicateTBitmap(TBitmap* Bitmap) {
  auto copy = std::make_unique<TBitmap>();
  if (Bitmap) copy->Assign(Bitmap);
  return copy;
}

void IECopyTBitmapTo24Bit(TBitmap* Source, TBitmap* Dest, TProgressRec& Progress) {
  if (!Source || !Dest || Source == Dest || Source->PixelFormat() != pf1bit) return;
  const int32_t width = Source->Width(), height = Source->Height();
  Dest->SetPixelFormat(pf24bit);
  Dest->SetSize(width, height);
  const TIEConvertContext ctx;
  const TIERowConverter expand = IEGetRowConverter(ie1g, ie24RGB);
  int32_t last = kProgressNoLast;
  for (int32_t y = 0; y < height; ++y) {
    expand(static_cast<const uint8_t*>(Source->ScanLine(y)), static_cast<uint8_t*>(Dest->ScanLine(y)), width, ctx);
    if (!ProgressReportChanged(Progress, int32_t(int64_t(y + 1) * 100 / height), last)) break;
  }
}

void IECopyTBitmapTo8BitGray(TBitmap* Source, TBitmap* Dest) {
  if (!Source || !Dest || Source == Dest) return;
  if (Source->PixelFormat() != pf24bit && Source->PixelFormat() != pfDevice) return;
  const int32_t width = Source->Width(), height = Source->Height();
  Dest->SetSize(1, 1);
  Dest->SetPixelFormat(pf8bit);
  Dest->SetSize(width, height);
  IESetGrayColorTable(Dest);
  const TIEConvertContext ctx = IEConvertContextFromSettings();
  const TIERowConverter gray = IEGetRowConverter(ie24RGB, ie8g);
  for (int32_t y = 0; y < height; ++y)
    gray(static_cast<const uint8_t*>(Source->ScanLine(y)), static_cast<uint8_t*>(Dest->ScanLine(y)), width, ctx);
}

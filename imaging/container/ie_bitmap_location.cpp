// Moving existing pixels to another location or row alignment, and keeping
// the container in step with a platform bitmap that holds its pixels (the
// caller may draw on it, resize it or change its format behind our back).
#include "imaging/container/ie_bitmap.h"

#include "imaging/container/ie_file_buffer.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Every entry i holds grey i (the table a grey platform bitmap carries).
bool IsGrayRamp(const TBitmap* Bitmap) {
  const int32_t count = Bitmap->PaletteCount();
  if (count == 0) return false;
  std::vector<TRGBQuad> table(static_cast<size_t>(count));
  Bitmap->GetDIBColorTable(0, count, table.data());
  for (int32_t i = 0; i < count; ++i)
    if (table[size_t(i)].rgbRed != i || table[size_t(i)].rgbGreen != i || table[size_t(i)].rgbBlue != i) return false;
  return true;
}

void SetGrayTable(TBitmap* Bitmap) {
  TRGBQuad table[256];
  for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  Bitmap->SetDIBColorTable(0, 256, table);
}

// Copies every row of Source into Dest, the shorter row length each; the
// source is only read and the destination rows are overwritten whole.
void CopyRows(TIEBitmap* Source, TIEBitmap* Dest) {
  const TIEDataAccess sourceAccess = Source->Access();
  const TIEDataAccess destAccess = Dest->Access();
  Source->SetAccess(iedRead);
  Dest->SetAccess(iedWrite);
  const int64_t bytes = std::min(Source->RowLen(), Dest->RowLen());
  const int32_t rows = std::min(Source->Height(), Dest->Height());
  for (int32_t y = 0; y < rows; ++y) {
    // The source row first: for file images each GetScanline replaces the previous one.
    const void* src = Source->GetScanline(y);
    void* dst = Dest->GetScanline(y);
    if (src && dst) std::memmove(dst, src, size_t(bytes));
  }
  Source->UnmapAllRows();
  Dest->UnmapAllRows();
  Source->SetAccess(sourceAccess);
  Dest->SetAccess(destAccess);
}

}  // namespace

void TIEBitmap::SetLocation(TIELocation Value) {
  if (Value == fLocation || fIsVirtual) return;
  fFullReallocate = true;
  TIEBitmap old;
  SwitchTo(&old);
  fLocation = Value;
  if (old.fPixelFormat == ieNull || old.fWidth <= 0 || old.fHeight <= 0) {
    // Nothing to move: only the wish is recorded; take the empty state back.
    const TIELocation wanted = fLocation;
    old.SwitchTo(this);
    fLocation = wanted;
    return;
  }
  if (old.fPixelFormat == ie16g && Value == ieTBitmap) {
    // A platform bitmap holds grey in 8 bits: convert rather than copy the
    // 16-bit rows byte for byte into the shorter 8-bit ones.
    old.SetPixelFormat(ie8g);
  }
  const bool placed = Allocate(old.fWidth, old.fHeight, old.fPixelFormat, -1, 255);
  // Back to the old storage when the size put the pixels where they were, and
  // when the new place cannot be had (the pixels are kept, not dropped).
  if (!placed || fLocation == old.fLocation) {
    old.SwitchTo(this);
    return;
  }
  CopyRows(&old, this);
  fRGBPalette = old.fRGBPalette;
  fPaletteUsed = old.fPaletteUsed;
  SyncPaletteToTBitmap();
  fIsAlpha = old.fIsAlpha;
  fAlphaChannel = std::move(old.fAlphaChannel);
  fAlphaLocation = old.fAlphaLocation;
  // The pixels are the same: so is their colour space.
  fColorProfile->Assign(old.fColorProfile.get());
}

void TIEBitmap::SetBitAlignment(int32_t Value) {
  if (Value == fBitAlignment) return;
  if (fIsVirtual) {
    fBitAlignment = Value;
    return;
  }
  fFullReallocate = true;
  if (fLocation == ieMemory && !IsEmpty()) {
    // Rows narrower than their pixels cannot be laid out: refuse such values.
    const int64_t rowLen = ScanlineByteLength(fWidth, fBitCount, Value);
    if (rowLen <= 0 || rowLen * 8 < int64_t(fWidth) * fBitCount) return;
    TIEBitmap old;
    SwitchTo(&old);
    fBitAlignment = Value;
    if (Allocate(old.fWidth, old.fHeight, old.fPixelFormat, -1, 255)) {
      CopyRows(&old, this);
      fRGBPalette = old.fRGBPalette;
      fPaletteUsed = old.fPaletteUsed;
      // The alpha channel keeps its own alignment, so the object itself comes back.
      fAlphaChannel = std::move(old.fAlphaChannel);
      fAlphaLocation = old.fAlphaLocation;
      fColorProfile->Assign(old.fColorProfile.get());
    } else {
      // No room for the new layout: the image stays as it was.
      old.SwitchTo(this);  // brings the old alignment back too
      return;
    }
  } else if (fLocation == ieMemory) {
    fBitAlignment = Value;
  }
  Changed();
}

void TIEBitmap::UpdateFromTBitmap() {
  if (!fBitmap || fIsVirtual) return;
  if (fBitmap->PixelFormat() == pfDevice) fBitmap->SetPixelFormat(pf24bit);
  // Formats without a container layout are brought to one whose rows match.
  switch (fBitmap->PixelFormat()) {
    case pf1bit:
    case pf8bit:
    case pf24bit:
    case pf32bit: break;
    default: fBitmap->SetPixelFormat(pf24bit); break;
  }
  TIEPixelFormat format;
  switch (fBitmap->PixelFormat()) {
    case pf1bit: format = ie1g; break;
    case pf8bit: format = fIsAlpha || IsGrayRamp(fBitmap) ? ie8g : ie8p; break;
    case pf32bit: format = ie32RGB; break;
    default: format = ie24RGB; break;
  }
  const int32_t width = fBitmap->Width();
  const int32_t height = fBitmap->Height();
  if (width != fWidth || height != fHeight || format != fPixelFormat) {
    fWidth = width;
    fHeight = height;
    fPixelFormat = format;
    fBitCount = PixelFormatBitsPerPixel(format);
    fChannelCount = PixelFormatChannelCount(format);
    fRowLen = std::min<int64_t>(ScanlineByteLength(fWidth, fBitCount, fBitAlignment), fBitmap->BytesPerScanline());
    fAlphaLocation = iaAlphaChannel;
    if (fAlphaChannel && (fAlphaChannel->Width() != fWidth || fAlphaChannel->Height() != fHeight))
      fAlphaChannel->Allocate(fWidth, fHeight, ie8g, -1, 255);
    BuildTBitmapScanlines();
  }
  if (fHeight > 0 && !fBitmapScanlines.empty() && fBitmapScanlines[0] != fBitmap->ScanLine(0)) BuildTBitmapScanlines();
  if (fPixelFormat == ie8p) {
    const int32_t count = std::min(fBitmap->PaletteCount(), 256);
    std::vector<TRGBQuad> table(static_cast<size_t>(count));
    fBitmap->GetDIBColorTable(0, count, table.data());
    if (fRGBPalette.size() < 256) fRGBPalette.resize(256);
    for (int32_t i = 0; i < count; ++i) {
      const TRGBQuad& q = table[size_t(i)];
      fRGBPalette[size_t(i)] = TRGB{q.rgbBlue, q.rgbGreen, q.rgbRed};
    }
  }
}

TBitmap* TIEBitmap::VclBitmap() {
  SetLocation(ieTBitmap);
  AdjustCanvasOrientation();
  if (!fBitmap) {
    fBitmap = new TBitmap();
    fBitmapOwner = TIEStorageOwner::Container;
  }
  return fBitmap;
}

void TIEBitmap::SetVclBitmap(TBitmap* Value) {
  if (Value == fBitmap) return;
  // The bitmap it replaces would otherwise be lost (and leak) when it was ours.
  if (fBitmapOwner == TIEStorageOwner::Container) delete fBitmap;
  fBitmap = Value;
}

void TIEBitmap::AdjustCanvasOrientation() {
  if (!fBitmap || fOrigin != ieboTOPLEFT || fLocation != ieTBitmap) return;
  // The platform canvas has no world transform to mirror its drawing, so the
  // rows are put in the canvas's own order instead: with the default origin,
  // canvas row y is container row y. The picture stays as it is.
  const int32_t height = fBitmap->Height();
  const int32_t bytes = fBitmap->BytesPerScanline();
  std::vector<uint8_t> swapRow(static_cast<size_t>(bytes));
  for (int32_t y = 0; y < height / 2; ++y) {
    auto* a = static_cast<uint8_t*>(fBitmap->ScanLine(y));
    auto* b = static_cast<uint8_t*>(fBitmap->ScanLine(height - 1 - y));
    std::memcpy(swapRow.data(), a, size_t(bytes));
    std::memcpy(a, b, size_t(bytes));
    std::memcpy(b, swapRow.data(), size_t(bytes));
  }
  fOrigin = ieboBOTTOMLEFT;
  Changed();
}

void TIEBitmap::SetCanvasCurrentAlpha(int32_t Value) {
  if (fCanvasCurrentAlpha == -1) {
    SetLocation(ieTBitmap);
    SetPixelFormat(ie8g);
    if (fBitmap) {
      fBitmap->SetPixelFormat(pf8bit);
      SetGrayTable(fBitmap);
    }
  }
  if (Value != -1 && fBitmap) {
    // On a grey colour table the plain grey is the entry of that value.
    const uint8_t v = uint8_t(Value);
    fBitmap->Canvas()->Pen()->Color = MakeTColor(v, v, v);
    fBitmap->Canvas()->Brush()->Color = MakeTColor(v, v, v);
  }
  fCanvasCurrentAlpha = Value;
  Changed();
}

void TIEBitmap::SyncPaletteToTBitmap() {
  if (fLocation != ieTBitmap) return;
  if (fBitmap && !fRGBPalette.empty()) {
    const int32_t count = int32_t(std::min<size_t>(fRGBPalette.size(), 256));
    std::vector<TRGBQuad> table(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const TRGB& c = fRGBPalette[size_t(i)];
      table[size_t(i)] = {c.b, c.g, c.r, 0};
    }
    // One table serves both the logical palette and the DIB colour table.
    fBitmap->SetDIBColorTable(0, count, table.data());
  }
  Changed();
}

void TIEBitmap::LoadPaletteFromTBitmap(TBitmap* bitmap, int32_t count) {
  fRGBPalette.resize(256);
  if (bitmap) {
    count = std::clamp(count, 0, 256);
    std::vector<TPaletteEntry> entries(static_cast<size_t>(count));
    const int32_t got = bitmap->GetPaletteEntries(0, count, entries.data());
    for (int32_t i = 0; i < got; ++i) {
      const TPaletteEntry& e = entries[size_t(i)];
      fRGBPalette[size_t(i)] = TRGB{e.peBlue, e.peGreen, e.peRed};
    }
  }
  Changed();
}

// Where the container's pixels live and how rows are reached: the placement
// rule (memory or file by size, fragments when one block cannot be had, the
// platform bitmap on request), release, taking over a caller's storage, the
// row interface, and moving all storage between two containers.
//
// Stored row s of caller row r: s = r for ieboBOTTOMLEFT, Height - 1 - r for
// ieboTOPLEFT. One memory block keeps s at (Height - 1 - s) x RowLen (so the
// default origin is bottom-up, as in a DIB), fragments at block s div
// RowsPerFragment, the file at byte s x RowLen, the platform bitmap in its
// scan line s.
#include "imaging/container/ie_bitmap.h"

#include "imaging/container/ie_file_buffer.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/pixel/image_memory.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "platform/graphics/bitmap.h"
#include "platform/os/system_info.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The spare bytes of a memory block; the pixels start at a multiple of 64.
constexpr int64_t kBlockSpare = 128;
constexpr uintptr_t kBlockAlign = 64;
// Fragments smaller than this are not worth a finer split.
constexpr int64_t kMinFragmentSplit = 10485760;
// Rows are addressed in 32-bit arithmetic by many callers: Width x BitCount
// stays below 2^31.
constexpr int64_t kMaxRowBits = int64_t(1) << 31;

TPixelFormat PlatformFormatOf(TIEPixelFormat Format) {
  switch (Format) {
    case ie1g: return pf1bit;
    case ie8p:
    case ie8g:
    case ie16g: return pf8bit;
    case ie24RGB: return pf24bit;
    case ie32RGB: return pf32bit;
    case ie32f: throw EIEException("ie32f pixel format not allowed when IEBitmap.Location=ieTBitmap");
    case ieCMYK: throw EIEException("ieCMYK pixel format not allowed when IEBitmap.Location=ieTBitmap");
    case ie48RGB: throw EIEException("ieRGB48 pixel format not allowed when IEBitmap.Location=ieTBitmap");
    case ieCIELab: throw EIEException("ieCIELab pixel format not allowed when IEBitmap.Location=ieTBitmap");
    default: throw EIEException("Invalid pixel format");
  }
}

void SetGrayColorTable(TBitmap* Bitmap) {
  TRGBQuad table[256];
  for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  Bitmap->SetDIBColorTable(0, 256, table);
}

}  // namespace

// ---- Placement ---------------------------------------------------------------

bool TIEBitmap::AllocateStorage() {
  if (fWidth <= 0 || fHeight <= 0 || fPixelFormat == ieNull) return false;
  fIECanvas.reset();
  if (fPixelFormat == ie8p) fRGBPalette.resize(256);
  fBitCount = PixelFormatBitsPerPixel(fPixelFormat);
  fChannelCount = PixelFormatChannelCount(fPixelFormat);
  if (fBitCount <= 0 || int64_t(fWidth) * fBitCount >= kMaxRowBits) return false;
  fRowLen = ScanlineByteLength(fWidth, fBitCount, fBitAlignment);
  // An alignment that is not a whole number of bytes would give rows shorter
  // than their pixels.
  if (fRowLen <= 0 || fRowLen * 8 < int64_t(fWidth) * fBitCount) return false;
  if (fIsVirtual) {
    fFull = false;
    return true;
  }
  // RowLen < 2^28 and Height < 2^31: the product stays far inside 64 bits.
  const int64_t size = fRowLen * fHeight;
  if (TIELoadScope::Active() && size > IEImageBlockLimit()) return false;
  // The size decides between memory and file, whatever the caller set.
  if (fLocation == ieFile && size <= fMinFileSize)
    fLocation = ieMemory;
  else if (fLocation == ieMemory && size > fMinFileSize)
    fLocation = ieFile;
  if (fLocation == ieFile && !fMemMap->AllocateFile(size, QStringLiteral("IMG"), true)) fLocation = ieMemory;
  if (fLocation == ieMemory) {
    if (!AllocateMemoryBlock(size) && !AllocateFragments()) {
      if (!IEGetGlobalSettings()->AutoLocateOnDisk()) return false;
      fLocation = ieFile;
      if (!fMemMap->AllocateFile(size, QStringLiteral("IMG"), true)) return false;
    }
  } else if (fLocation == ieTBitmap) {
    if (!AllocatePlatformBitmap(size)) return false;
  }
  fFull = false;
  return true;
}

bool TIEBitmap::AllocateMemoryBlock(int64_t Size) {
  if (Size > IEImageBlockLimit() - kBlockSpare) return false;
  const int64_t total = Size + kBlockSpare;
  void* block = nullptr;
  switch (fMemoryAllocator) {
    case iemaVCL: block = std::malloc(size_t(total)); break;
    case iemaSystem: block = AllocImageMemory(total, true); break;
    default: block = AllocImageMemory(total, false); break;
  }
  if (!block) return false;
  fRealMemory = block;
  const uintptr_t p = reinterpret_cast<uintptr_t>(block);
  fMemory = static_cast<uint8_t*>(block) + ((kBlockAlign - p % kBlockAlign) % kBlockAlign);
  return true;
}

bool TIEBitmap::AllocateFragments() {
  if (!IEGetGlobalSettings()->AutoFragmentBitmap()) return false;
  // Each fragment is one block of the allocator; all of them together must
  // still fit in the machine.
  static const uint64_t physical = GetPhysicalMemorySize();
  const int64_t limit = IEImageBlockLimit();
  if (uint64_t(fRowLen * fHeight) > physical) return false;
  for (int64_t n = 4; n < fHeight || n == 4;) {
    const int64_t rowsPer = (fHeight + n - 1) / n;
    const int64_t fragmentSize = rowsPer * fRowLen;
    if (fragmentSize < kMinFragmentSplit && n > 4) return false;
    auto** table = static_cast<void**>(std::calloc(size_t(n), sizeof(void*)));
    if (!table) return false;
    bool complete = true;
    for (int64_t i = 0; i < n && complete; ++i) {
      table[i] = fragmentSize <= limit ? GlobalAllocZeroed(size_t(fragmentSize)) : nullptr;
      complete = table[i] != nullptr;
    }
    if (complete) {
      fFragments = table;
      fFragmentsCount = int32_t(n);
      fRowsPerFragment = int32_t(rowsPer);
      return true;
    }
    for (int64_t i = 0; i < n; ++i) GlobalFreeAndNil(table[i]);
    std::free(table);
    n *= 2;
  }
  return false;
}

void TIEBitmap::FreeFragments() {
  if (fFragments && fMemoryOwner == TIEStorageOwner::Container) {
    for (int32_t i = 0; i < fFragmentsCount; ++i) GlobalFreeAndNil(fFragments[i]);
    std::free(fFragments);
  }
  fFragments = nullptr;
  fFragmentsCount = 0;
  fRowsPerFragment = 0;
}

bool TIEBitmap::AllocatePlatformBitmap(int64_t Size) {
  if (uint64_t(Size) > uint64_t(IEImageBlockLimit())) return false;
  // Every failure here, the refused formats included, is a placement failure.
  try {
    const TPixelFormat format = PlatformFormatOf(fPixelFormat);
    if (!fBitmap) {
      fBitmap = new TBitmap();
      fBitmapOwner = TIEStorageOwner::Container;
    }
    fBitmap->SetPixelFormat(pfDevice);
    fBitmap->SetSize(1, 1);
    fBitmap->SetPixelFormat(format);
    fBitmap->SetSize(fWidth, fHeight);
    if (fPixelFormat == ie16g) {
      // A platform bitmap has no 16-bit grey: it holds the image as ie8g.
      fPixelFormat = ie8g;
      fBitCount = PixelFormatBitsPerPixel(ie8g);
      fChannelCount = PixelFormatChannelCount(ie8g);
    }
    fRowLen = std::min<int64_t>(ScanlineByteLength(fWidth, fBitCount, fBitAlignment), fBitmap->BytesPerScanline());
    if (fPixelFormat == ie8g) {
      SetGrayColorTable(fBitmap);
    } else if (fPixelFormat == ie8p) {
      TRGBQuad table[256];
      for (size_t i = 0; i < 256; ++i) table[i] = {fRGBPalette[i].b, fRGBPalette[i].g, fRGBPalette[i].r, 0};
      fBitmap->SetDIBColorTable(0, 256, table);
    }
    BuildTBitmapScanlines();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// ---- Release -----------------------------------------------------------------

void TIEBitmap::ReleaseStorage() {
  UnmapAllRows();
  fMemMap->DeAllocate();
  if (fMemoryOwner == TIEStorageOwner::Container && fMemory && fRealMemory) {
    if (fMemoryAllocator == iemaVCL)
      std::free(fRealMemory);
    else
      FreeImageMemory(fRealMemory);
  }
  fIECanvas.reset();
  if (fBitmapOwner == TIEStorageOwner::Container) delete fBitmap;
  ClearTBitmapScanlines();
  FreeFragments();
  fMemory = nullptr;
  fRealMemory = nullptr;
  fBitmap = nullptr;
  fWidth = 0;
  fHeight = 0;
  fRowLen = 0;
  fBitCount = 0;
  fChannelCount = 0;
  fFull = false;
  fBitmapOwner = TIEStorageOwner::Container;
  fMemoryOwner = TIEStorageOwner::Container;
}

void TIEBitmap::FreeImage(bool freeAlpha) {
  if (freeAlpha) fAlphaChannel.reset();
  fRGBPalette.clear();
  ReleaseStorage();
  if (fVirtualBitmapRowBuffer) FreeImageMemory(fVirtualBitmapRowBuffer);
  if (fColorProfile) fColorProfile->Clear();
}

void TIEBitmap::SetMemoryAllocator(TIEMemoryAllocator Value) {
  FreeImage(true);
  fMemoryAllocator = Value;
}

// ---- Encapsulation -----------------------------------------------------------

void TIEBitmap::EncapsulateTBitmap(TBitmap* obj, bool DoFreeImage) {
  // Keeping an owned bitmap that obj replaces would leak it.
  const bool ownsObj = obj && obj == fBitmap && fBitmapOwner == TIEStorageOwner::Container;
  if (DoFreeImage && !ownsObj) {
    FreeImage(true);
  } else if (obj != fBitmap) {
    ReleaseStorage();
  }
  if (!obj) return;
  TIEPixelFormat format;
  switch (obj->PixelFormat()) {
    case pf1bit: format = ie1g; break;
    case pf8bit: format = ie8p; break;
    case pf24bit: format = ie24RGB; break;
    case pf32bit: format = ie32RGB; break;
    // Other layouts have no container format whose rows would match them.
    default: throw EIEException("Invalid Source");
  }
  if (obj == fBitmap && fWidth == obj->Width() && fHeight == obj->Height() && fPixelFormat == format) return;
  fWidth = obj->Width();
  fHeight = obj->Height();
  fPixelFormat = format;
  fBitCount = PixelFormatBitsPerPixel(format);
  fChannelCount = PixelFormatChannelCount(format);
  fRowLen = std::min<int64_t>(ScanlineByteLength(fWidth, fBitCount, fBitAlignment), obj->BytesPerScanline());
  fLocation = ieTBitmap;
  fBitmapOwner = ownsObj ? TIEStorageOwner::Container : TIEStorageOwner::Caller;
  fBitmap = obj;
  fIECanvas.reset();
  if (format == ie8p) LoadPaletteFromTBitmap(obj, 256);
  BuildTBitmapScanlines();
}

void TIEBitmap::EncapsulateMemory(void* mem, int32_t bmpWidth, int32_t bmpHeight, TIEPixelFormat bmpPixelFormat,
                                  bool DoFreeImage, TIEBitmapOrigin Origin) {
  if (DoFreeImage)
    FreeImage(true);
  else
    ReleaseStorage();
  if (!mem) return;
  const int64_t rowLen = CallerRowLength(bmpWidth, bmpHeight, bmpPixelFormat);
  if (rowLen == 0) return;
  fMemory = static_cast<uint8_t*>(mem);
  fRealMemory = mem;
  AdoptCallerRows(bmpWidth, bmpHeight, bmpPixelFormat, rowLen, Origin);
}

void TIEBitmap::EncapsulateFragmentedMemory(int32_t fragmentsCount, int32_t rowsPerFragment, void** fragments,
                                            int32_t bmpWidth, int32_t bmpHeight, TIEPixelFormat bmpPixelFormat,
                                            bool DoFreeImage, TIEBitmapOrigin Origin) {
  if (DoFreeImage)
    FreeImage(true);
  else
    ReleaseStorage();
  if (!fragments) return;
  const int64_t rowLen = CallerRowLength(bmpWidth, bmpHeight, bmpPixelFormat);
  if (rowLen == 0) return;
  // Rows beyond the fragments would be read from memory that is not there.
  if (fragmentsCount <= 0 || rowsPerFragment <= 0 || int64_t(fragmentsCount) * rowsPerFragment < bmpHeight) return;
  fFragments = fragments;
  fFragmentsCount = fragmentsCount;
  fRowsPerFragment = rowsPerFragment;
  AdoptCallerRows(bmpWidth, bmpHeight, bmpPixelFormat, rowLen, Origin);
}

int64_t TIEBitmap::CallerRowLength(int32_t W, int32_t H, TIEPixelFormat Format) const {
  const int32_t bits = PixelFormatBitsPerPixel(Format);
  if (W <= 0 || H <= 0 || bits <= 0 || int64_t(W) * bits >= kMaxRowBits) return 0;
  const int64_t rowLen = ScanlineByteLength(W, bits, fBitAlignment);
  if (rowLen * 8 < int64_t(W) * bits) return 0;
  return rowLen;
}

void TIEBitmap::AdoptCallerRows(int32_t W, int32_t H, TIEPixelFormat Format, int64_t RowLen, TIEBitmapOrigin Origin) {
  fWidth = W;
  fHeight = H;
  fPixelFormat = Format;
  fBitCount = PixelFormatBitsPerPixel(Format);
  fChannelCount = PixelFormatChannelCount(Format);
  fRowLen = RowLen;
  fLocation = ieMemory;
  fMemoryOwner = TIEStorageOwner::Caller;
  fOrigin = Origin;
  if (Format == ie8p) fRGBPalette.resize(256);
  fIECanvas.reset();
  ClearTBitmapScanlines();
}

// ---- Rows --------------------------------------------------------------------

int32_t TIEBitmap::StoredRow(int32_t Row) const { return fOrigin == ieboBOTTOMLEFT ? Row : fHeight - 1 - Row; }

uint8_t* TIEBitmap::MemoryRow(int32_t s) const {
  if (fMemory) return fMemory + int64_t(fHeight - 1 - s) * fRowLen;
  if (fFragments && fRowsPerFragment > 0) {
    auto* fragment = static_cast<uint8_t*>(fFragments[s / fRowsPerFragment]);
    return fragment ? fragment + int64_t(s % fRowsPerFragment) * fRowLen : nullptr;
  }
  return nullptr;
}

void* TIEBitmap::VirtualRow(int32_t s, int32_t Col, int32_t Count) {
  if (fRowLen <= 0) return nullptr;
  if (!fVirtualBitmapRowBuffer) fVirtualBitmapRowBuffer = AllocImageMemory(fRowLen, false);
  if (!fVirtualBitmapRowBuffer) return nullptr;
  auto* buffer = static_cast<uint8_t*>(fVirtualBitmapRowBuffer);
  const int32_t bytes = fBitCount / 8;
  // The buffer holds one row: never more pixels than fit in it.
  if (bytes > 0) Count = int32_t(std::min<int64_t>(Count, fRowLen / bytes));
  for (int32_t x = 0; x < Count; ++x) fOnRenderVirtualPixel(this, Col + x, s, buffer + int64_t(x) * bytes);
  return buffer;
}

void* TIEBitmap::GetScanline(int32_t Row) {
  if (fIsVirtual) {
    const int32_t s = StoredRow(Row);
    if (fVirtualBitmapProvider) {
      auto* provider = dynamic_cast<TIEVirtualBitmapProvider*>(fVirtualBitmapProvider.get());
      return provider ? provider->GetSegment(this, s, 0, fWidth) : nullptr;
    }
    return fOnRenderVirtualPixel ? VirtualRow(s, 0, fWidth) : nullptr;
  }
  if (Row < 0 || Row >= fHeight) return nullptr;
  const int32_t s = StoredRow(Row);
  switch (fLocation) {
    case ieMemory: return MemoryRow(s);
    case ieFile:
      if (!fMemMap->IsAllocated()) return nullptr;
      if (fWorkingMap) {
        fMemMap->UnMap(fWorkingMap);
        fWorkingMap = nullptr;
      }
      fWorkingMap = fMemMap->Map(int64_t(s) * fRowLen, fRowLen, fAccess);
      return fWorkingMap;
    case ieTBitmap:
      if (!fBitmap || s >= fBitmap->Height()) return nullptr;
      // Through the bitmap itself: pending canvas drawing is folded in first.
      return fBitmap->ScanLine(s);
  }
  return nullptr;
}

void* TIEBitmap::GetRow(int32_t Row) {
  if (fIsVirtual || fLocation != ieFile) return GetScanline(Row);
  if (Row < 0 || Row >= fHeight || !fMemMap->IsAllocated()) return nullptr;
  if (fWorkingMap) {
    fMemMap->UnMap(fWorkingMap);
    fWorkingMap = nullptr;
  }
  const int32_t s = StoredRow(Row);
  void* row = fMemMap->Map(int64_t(s) * fRowLen, fRowLen, fAccess);
  if (row) {
    fScanlinesToUnMapPtr->push_back(row);
    fScanlinesToUnMapRow->push_back(s);
  }
  return row;
}

void TIEBitmap::FreeRow(int32_t Row) {
  if (fIsVirtual || fLocation != ieFile || Row < 0 || Row >= fHeight) return;
  const int32_t s = StoredRow(Row);
  auto& rows = *fScanlinesToUnMapRow;
  auto it = std::find(rows.begin(), rows.end(), s);
  if (it == rows.end()) return;
  const auto i = it - rows.begin();
  fMemMap->UnMap((*fScanlinesToUnMapPtr)[size_t(i)]);
  fScanlinesToUnMapPtr->erase(fScanlinesToUnMapPtr->begin() + i);
  rows.erase(it);
}

void* TIEBitmap::GetSegment(int32_t Row, int32_t Col, int32_t Width) {
  if (fIsVirtual) {
    const int32_t s = StoredRow(Row);
    if (fVirtualBitmapProvider) {
      auto* provider = dynamic_cast<TIEVirtualBitmapProvider*>(fVirtualBitmapProvider.get());
      return provider ? provider->GetSegment(this, s, Col, Width) : nullptr;
    }
    return fOnRenderVirtualPixel ? VirtualRow(s, Col, Width) : nullptr;
  }
  if (Col < 0 || Col >= fWidth) return nullptr;
  auto* row = static_cast<uint8_t*>(GetScanline(Row));
  return row ? row + int64_t(Col) * (fBitCount / 8) : nullptr;
}

void TIEBitmap::UnmapAllRows() {
  if (!fMemMap) return;
  if (fWorkingMap) fMemMap->UnMap(fWorkingMap);
  if (fScanlinesToUnMapPtr) {
    for (auto it = fScanlinesToUnMapPtr->rbegin(); it != fScanlinesToUnMapPtr->rend(); ++it) fMemMap->UnMap(*it);
    fScanlinesToUnMapPtr->clear();
  }
  if (fScanlinesToUnMapRow) fScanlinesToUnMapRow->clear();
  fWorkingMap = nullptr;
}

void TIEBitmap::BuildTBitmapScanlines() {
  fBitmapScanlines.clear();
  if (!fBitmap) return;
  const int32_t rows = fBitmap->Height();
  fBitmapScanlines.reserve(size_t(std::max(rows, 0)));
  for (int32_t y = 0; y < rows; ++y) fBitmapScanlines.push_back(fBitmap->ScanLine(y));
}

// ---- Copying a caller's block ------------------------------------------------

void TIEBitmap::CopyFromMemory(const void* SrcBuffer, int32_t SrcWidth, int32_t SrcHeight,
                               TIEPixelFormat SrcPixelFormat, TIEBitmapOrigin SrcOrigin, int64_t SrcRowLen) {
  if (!SrcBuffer || SrcRowLen <= 0) return;
  TIEBitmap source;
  // Only read through: the buffer stays the caller's and is never written.
  source.EncapsulateMemory(const_cast<void*>(SrcBuffer), SrcWidth, SrcHeight, SrcPixelFormat, false, SrcOrigin);
  if (source.IsEmpty()) return;
  source.fRowLen = SrcRowLen;
  if (!Allocate(SrcWidth, SrcHeight, SrcPixelFormat, -1, 255)) return;
  const int64_t bytes = std::min(SrcRowLen, fRowLen);
  const TIEDataAccess access = fAccess;
  fAccess = iedWrite;  // rows of a file image are overwritten whole: no need to read them
  for (int32_t r = 0; r < SrcHeight; ++r) {
    void* dst = GetScanline(r);
    const void* src = source.GetScanline(r);
    if (dst && src) std::memcpy(dst, src, size_t(bytes));
  }
  UnmapAllRows();
  fAccess = access;
  fFull = false;
}

// ---- Moving storage between containers ---------------------------------------

TIEBitmapRowBlock::TIEBitmapRowBlock() : fMemMap(std::make_unique<TIEFileBuffer>()) {}

TIEBitmapStorage::TIEBitmapStorage()
    : fScanlinesToUnMapPtr(std::make_unique<std::vector<void*>>()),
      fScanlinesToUnMapRow(std::make_unique<std::vector<int32_t>>()) {}

void TIEBitmap::SwitchTo(TIEBitmap* Target) {
  if (!Target || Target == this) return;
  Target->FreeImage(true);
  // This container keeps its location, IsAlpha, palette length, layout
  // rules, pixel source, events and parameters; the rest of its storage
  // starts over empty.
  TIEBitmapStorage kept;
  kept.fLocation = fLocation;
  kept.fIsAlpha = fIsAlpha;
  kept.fPaletteUsed = fPaletteUsed;
  kept.fDefaultDitherMethod = fDefaultDitherMethod;
  kept.fBitAlignment = fBitAlignment;
  kept.fMemoryAllocator = fMemoryAllocator;
  kept.fOnRenderVirtualPixel = fOnRenderVirtualPixel;
  kept.fIsVirtual = bool(fOnRenderVirtualPixel);
  Target->Storage() = std::move(Storage());
  Storage() = std::move(kept);

  Target->fColorProfile->Assign(fColorProfile.get());
  Target->fOnChanged = fOnChanged;
  Target->fOnProgress = fOnProgress;
  Target->fModified = fModified;

  fFullReallocate = true;
  fColorProfile->Clear();
  // The row buffer of a virtual container belongs to its old size.
  if (fVirtualBitmapRowBuffer) FreeImageMemory(fVirtualBitmapRowBuffer);
}

bool TIEBitmap::TakeStorageOf(TIEBitmap* Source) {
  if (!Source || Source == this || Source == fAlphaChannel.get()) return false;
  const bool plainSource = !Source->fIsVirtual && Source->fBitmapOwner == TIEStorageOwner::Container &&
                           Source->fMemoryOwner == TIEStorageOwner::Container && Source->fWidth > 0 &&
                           Source->fHeight > 0 &&
                           (Source->fLocation == ieMemory || Source->fLocation == ieFile);
  if (!plainSource || fIsVirtual || fLocation == ieTBitmap) return false;
  // The rows must sit where our own placement would put them, or a later
  // row access (or the release, by our allocator) would read them wrongly.
  if (Source->fOrigin != fOrigin || Source->fBitAlignment != fBitAlignment ||
      Source->fMemoryAllocator != fMemoryAllocator)
    return false;
  const int64_t size = Source->fRowLen * Source->fHeight;
  if (TIELoadScope::Active() && size > IEImageBlockLimit()) return false;
  if (Source->fLocation != (size <= fMinFileSize ? ieMemory : ieFile)) return false;

  Source->UnmapAllRows();
  ReleaseStorage();  // our pixels go; alpha channel, palette and profile stay
  Shape() = Source->Shape();
  fLocation = Source->fLocation;
  // Ours holds no block, fragment or file after the release: Source is
  // left with nothing to free.
  std::swap(Rows(), Source->Rows());
  fFull = false;
  Source->ReleaseStorage();
  return true;
}

void TIEBitmap::Swap(TIEBitmap* Target) {
  if (!Target || Target == this) return;
  using std::swap;
  swap(Storage(), Target->Storage());
  swap(fVirtualBitmapRowBuffer, Target->fVirtualBitmapRowBuffer);
  swap(fColorProfile, Target->fColorProfile);
  swap(fOnChanged, Target->fOnChanged);
  swap(fOnProgress, Target->fOnProgress);
  swap(fModified, Target->fModified);
}

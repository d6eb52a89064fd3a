// The image store: many images in one backing store (a temporary file or a
// memory stream), at most MaxImagesInMemory + 1 of them in memory at a time,
// with lending as bitmaps and a stream form of the whole store.
#include "imaging/container/virtual_image_list.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "imaging/pixel/stream_copy.h"
#include "imaging/pixel/stream_layouts.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr char kStreamTag[] = "VIRTUALIMAGELIST";
constexpr int32_t kStreamTagLength = 16;
constexpr int32_t kRecordSize = 48;
constexpr int64_t kPaletteSize = 768;

int64_t RowBytes(int32_t Width, int32_t BitCount) { return ((int64_t(Width) * BitCount + 31) / 32) * 4; }

int64_t PixelBytes(int32_t Width, int32_t Height, int32_t BitCount) { return RowBytes(Width, BitCount) * Height; }

// -1 for a size no store could hold (a hostile record may name any size).
int64_t BlockSize(int32_t Width, int32_t Height, int32_t BitCount, TIEPixelFormat PixelFormat, bool HasAlpha) {
  if (Width < 0 || Height < 0 || BitCount < 0) return -1;
  const auto rows = [&](int32_t Bits) {
    return (unsigned __int128)((uint64_t(uint32_t(Width)) * uint32_t(Bits) + 31) / 32 * 4) * uint32_t(Height);
  };
  unsigned __int128 need = rows(BitCount);
  if (HasAlpha) need += rows(8) + 1;
  if (PixelFormat == ie8p) need += kPaletteSize;
  if (need > (unsigned __int128)(std::numeric_limits<int64_t>::max() / 4)) return -1;
  return int64_t(need);
}

bool ValidFormat(int32_t Value) { return Value > ieNull && Value < kPixelFormatCount; }

void PutLE(uint8_t* Dest, uint64_t Value, int Bytes) {
  for (int i = 0; i < Bytes; ++i) Dest[i] = uint8_t(Value >> (8 * i));
}

uint64_t GetLE(const uint8_t* Src, int Bytes) {
  uint64_t v = 0;
  for (int i = 0; i < Bytes; ++i) v |= uint64_t(Src[i]) << (8 * i);
  return v;
}

// Where the bytes of a data block go: into the block in memory, or straight
// into the backing store, gathered into pieces of up to 1 MiB so that a
// block of many rows takes a few writes instead of one a row. Finish writes
// what is still gathered. The piece buffer is the thread's, kept from one
// block to the next: a new one for every block (a frame of an animation
// each) would be fresh memory each time, its pages faulted in one by one
// as it grows. One writer at a time uses it (WriteBlock's).
class TBlockWriter {
 public:
  TBlockWriter(uint8_t* Address, TIEFileBuffer* Store, int64_t Position)
      : fAddress(Address), fStore(Store), fPosition(Position), fPiece(ThreadPiece()) {
    fPiece.clear();
  }
  ~TBlockWriter() { fPiece.clear(); }
  TBlockWriter(const TBlockWriter&) = delete;
  TBlockWriter& operator=(const TBlockWriter&) = delete;
  bool Put(const void* Data, int64_t Count) {
    if (Count <= 0) return true;
    if (fAddress) {
      std::memcpy(fAddress + fOffset, Data, size_t(Count));
      fOffset += Count;
      return true;
    }
    bool ok = true;
    if (!fPiece.empty() && int64_t(fPiece.size()) + Count > kPiece) ok = Flush();
    if (Count >= kPiece) {
      ok = fStore->CopyFrom(fPosition + fOffset, Data, Count) && ok;
      fOffset += Count;
      return ok;
    }
    const auto* bytes = static_cast<const uint8_t*>(Data);
    fPiece.insert(fPiece.end(), bytes, bytes + Count);
    return ok;
  }
  void Skip(int64_t Count) { fOffset += Count; }
  bool Finish() { return fAddress || Flush(); }

 private:
  static constexpr int64_t kPiece = int64_t(1) << 20;
  bool Flush() {
    if (fPiece.empty()) return true;
    const bool ok = fStore->CopyFrom(fPosition + fOffset, fPiece.data(), int64_t(fPiece.size()));
    fOffset += int64_t(fPiece.size());
    fPiece.clear();
    return ok;
  }

  static std::vector<uint8_t>& ThreadPiece() {
    thread_local std::vector<uint8_t> piece;
    if (piece.capacity() < size_t(kPiece)) piece.reserve(size_t(kPiece));
    return piece;
  }

  uint8_t* fAddress;
  TIEFileBuffer* fStore;
  int64_t fPosition;
  int64_t fOffset = 0;
  std::vector<uint8_t>& fPiece;
};

// Copies a bitmap row into a block row of BlockRow bytes (or back), never
// beyond either row: a shorter bitmap row leaves zeros at the block row's end.
void RowToBlock(uint8_t* Block, int64_t BlockRow, const void* Row, int64_t RowLen) {
  const int64_t n = Row ? std::min(BlockRow, RowLen) : 0;
  if (n > 0) std::memcpy(Block, Row, size_t(n));
  if (n < BlockRow) std::memset(Block + n, 0, size_t(BlockRow - n));
}

void BlockToRow(void* Row, int64_t RowLen, const uint8_t* Block, int64_t BlockRow) {
  if (!Row) return;
  const int64_t n = std::min(BlockRow, RowLen);
  if (n > 0) std::memcpy(Row, Block, size_t(n));
}

}  // namespace

uint32_t IEHashIdentifier(const String& Value) {
  constexpr uint32_t m = 0x5BD1E995u;
  const int32_t n = int32_t(Value.size());
  const char16_t* c = reinterpret_cast<const char16_t*>(Value.utf16());
  uint32_t h = 0x9747B28Cu ^ uint32_t(n);
  int32_t i = 0;
  int32_t r = n;
  while (r >= 4) {
    // Each step consumes four code units and mixes the first two.
    uint32_t k = uint32_t(c[i]) + uint32_t(c[i + 1]) * 65536u;
    k *= m;
    k ^= k >> 24;
    k *= m;
    h = (h * m) ^ k;
    i += 4;
    r -= 4;
  }
  if (r == 3) h ^= uint32_t(c[i + 2]) << 16;
  if (r >= 2) h ^= uint32_t(c[i + 1]) << 8;
  if (r >= 1) {
    h ^= uint32_t(c[i]);
    h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

TIEVirtualImageList::TIEVirtualImageList(const String& Descriptor, bool UseDisk)
    : fUseDisk(UseDisk), fDescriptor(Descriptor.isEmpty() ? QStringLiteral("~ietemp") : Descriptor) {
  fAllocationBlock = 262144;
  fMaxImagesInMemory = 10;
  Initialize();
}

TIEVirtualImageList::~TIEVirtualImageList() {
  Guard g(fLock);
  ClearImages();
  fMemMap.reset();
}

void TIEVirtualImageList::Initialize() {
  fMemMap = std::make_unique<TIEFileBuffer>();
  fMemMap->SetSizeLimit(fMaxStorageSize);
  fSize = fAllocationBlock;
  fInsPos = 0;
  fImageInfo.clear();
  fToDiscardList.clear();
  fFreeBlocks.clear();
  fBmpToRelease.clear();
  fImagesInMemory = 0;
  fLastVImageSize = 0;
  ReallocateStorage();
}

void TIEVirtualImageList::SetMaxStorageSize(int64_t Value) {
  Guard g(fLock);
  fMaxStorageSize = Value < 0 ? 0 : Value;
  fMemMap->SetSizeLimit(fMaxStorageSize);
}

String TIEVirtualImageList::LastError() {
  Guard g(fLock);
  return fLastError;
}

bool TIEVirtualImageList::ReallocateStorage() {
  Guard g(fLock);
  bool ok;
  if (fMemMap->IsAllocated()) {
    // Images in memory are copies of their blocks and stay valid while the
    // store grows; a smaller store must take them back first.
    if (fSize < fMemMap->Size()) DiscardAllImages();
    ok = fMemMap->ReAllocateFile(fSize);
  } else {
    ClearImages();
    ok = fMemMap->AllocateFile(fSize, fDescriptor, fUseDisk);
  }
  if (ok) {
    // The free regions recorded so far are given up with every resize.
    fFreeBlocks.clear();
    fLastError.clear();
  } else {
    fLastError = fMemMap->LastError();
    // Keep the size in step with the store that is really there.
    fSize = fMemMap->Size();
  }
  return ok;
}

void TIEVirtualImageList::PrepareSpaceFor(int32_t Width, int32_t Height, int32_t Bitcount, int32_t ImageCount) {
  Guard g(fLock);
  if (Width <= 0 || Height <= 0 || Bitcount <= 0 || ImageCount <= 0) return;
  const int64_t one = BlockSize(Width, Height, Bitcount, ieNull, false);
  if (one < 0) return;
  const unsigned __int128 grow = (unsigned __int128)one * uint32_t(ImageCount);
  if (grow > (unsigned __int128)(std::numeric_limits<int64_t>::max() / 4 - fSize)) {
    fLastError = QStringLiteral("Invalid size");
    return;
  }
  const int64_t old = fSize;
  fSize += int64_t(grow);
  if (!ReallocateStorage()) fSize = std::max(old, fMemMap->Size());
}

void TIEVirtualImageList::ClearImages() {
  fToDiscardList.clear();
  fImagesInMemory = 0;
  // The blocks in memory are dropped without writing back: the store goes too.
  fBmpToRelease.clear();
  fImageInfo.clear();
  fFreeBlocks.clear();
  fMemMap->DeAllocate();
  fInsPos = 0;
}

void TIEVirtualImageList::DiscardImage(TImageRecord* rec) {
  if (!rec->address) return;
  if (!fMemMap->UnMap(rec->address)) fLastError = QStringLiteral("Writing to the image store failed");
  rec->address = nullptr;
  auto it = std::find(fToDiscardList.begin(), fToDiscardList.end(), rec);
  if (it != fToDiscardList.end()) fToDiscardList.erase(it);
  --fImagesInMemory;
}

void TIEVirtualImageList::DiscardOldestImage() {
  if (!fToDiscardList.empty()) DiscardImage(fToDiscardList.front());
}

void TIEVirtualImageList::DiscardAllImages() {
  while (!fToDiscardList.empty()) DiscardImage(fToDiscardList.front());
}

void TIEVirtualImageList::MapImage(TImageRecord* rec, TIEDataAccess access) {
  // Write access is had by bringing the block in again; a block in memory
  // for writing holds the image as it stands and serves reads as it is.
  const bool covered = !(access & iedWrite) || (rec->access & iedWrite);
  if (!covered) DiscardImage(rec);
  if (rec->address) {
    auto it = std::find(fToDiscardList.begin(), fToDiscardList.end(), rec);
    if (it != fToDiscardList.end()) fToDiscardList.erase(it);
    fToDiscardList.push_back(rec);
    return;
  }
  while (fImagesInMemory > fMaxImagesInMemory && !fToDiscardList.empty()) DiscardOldestImage();
  void* address = fMemMap->Map(rec->position, rec->size, access);
  while (!address && fImagesInMemory > 0) {
    DiscardOldestImage();
    address = fMemMap->Map(rec->position, rec->size, access);
  }
  if (address) {
    ++fImagesInMemory;
    fToDiscardList.push_back(rec);
  }
  rec->address = address;
  rec->access = access;
}

void TIEVirtualImageList::MergeFreeBlocks() {
  // Only neighbours in list order merge.
  for (size_t i = 0; i + 1 < fFreeBlocks.size();) {
    TFreeBlock& a = fFreeBlocks[i];
    const TFreeBlock& b = fFreeBlocks[i + 1];
    if (a.position + int64_t(a.size) == b.position && uint64_t(a.size) + b.size <= UINT32_MAX) {
      a.size += b.size;
      fFreeBlocks.erase(fFreeBlocks.begin() + ptrdiff_t(i + 1));
    } else {
      ++i;
    }
  }
}

bool TIEVirtualImageList::AllocateImageSpace(TImageRecord* rec, int32_t Width, int32_t Height, int32_t Bitcount,
                                             TIEPixelFormat PixelFormat, bool HasAlpha, bool MapNow) {
  if (!fMemMap->IsAllocated() && !ReallocateStorage()) return false;
  const int64_t need = BlockSize(Width, Height, Bitcount, PixelFormat, HasAlpha);
  if (need < 0) {
    fLastError = QStringLiteral("Invalid size");
    return false;
  }
  MergeFreeBlocks();
  auto fit = std::find_if(fFreeBlocks.begin(), fFreeBlocks.end(),
                          [need](const TFreeBlock& b) { return int64_t(b.size) >= need; });
  if (fit != fFreeBlocks.end()) {
    rec->position = fit->position;
    if (int64_t(fit->size) == need) {
      fFreeBlocks.erase(fit);
    } else {
      fit->position += need;
      fit->size -= uint32_t(need);
    }
  } else {
    const uint32_t oldBlock = fAllocationBlock, oldLast = fLastVImageSize;
    const int64_t oldSize = fSize, oldInsPos = fInsPos;
    if (int64_t(fAllocationBlock) < need)
      fAllocationBlock = uint32_t(std::min<int64_t>(int64_t(fLastVImageSize) + need, UINT32_MAX));
    fLastVImageSize = uint32_t(std::min<int64_t>(need, UINT32_MAX));
    rec->position = fInsPos;
    fInsPos += need;
    if (fInsPos > fSize) {
      fSize += fAllocationBlock;
      if (fInsPos > fSize) fSize = fInsPos;
      if (!ReallocateStorage()) {
        fAllocationBlock = oldBlock;
        fLastVImageSize = oldLast;
        fInsPos = oldInsPos;
        fSize = std::max(oldSize, fMemMap->Size());
        return false;
      }
    }
  }
  rec->size = need;
  rec->address = nullptr;
  rec->lent = 0;
  rec->hasAlpha = HasAlpha ? 1 : 0;
  rec->access = iedWrite;
  rec->width = Width;
  rec->height = Height;
  rec->bitCount = Bitcount;
  rec->pixelFormat = PixelFormat;
  rec->identifier = 0;
  if (MapNow) MapImage(rec, iedWrite);
  return true;
}

void* TIEVirtualImageList::AddBlankImage(int32_t Width, int32_t Height, int32_t Bitcount, TIEPixelFormat PixelFormat,
                                         bool HasAlpha, bool MapNow) {
  Guard g(fLock);
  if (Width <= 0 || Height <= 0 || Bitcount <= 0 || !ValidFormat(PixelFormat)) {
    fLastError = QStringLiteral("Invalid size");
    return nullptr;
  }
  auto rec = std::make_unique<TImageRecord>();
  if (!AllocateImageSpace(rec.get(), Width, Height, Bitcount, PixelFormat, HasAlpha, MapNow)) return nullptr;
  fLastError.clear();
  fImageInfo.push_back(std::move(rec));
  return fImageInfo.back().get();
}

void TIEVirtualImageList::WriteBlock(TImageRecord* rec, TIEBaseBitmap* bitmap, bool NoMap) {
  uint8_t* const address = NoMap ? nullptr : static_cast<uint8_t*>(rec->address);
  TBlockWriter out(address, fMemMap.get(), rec->position);
  const int64_t blockRow = RowBytes(rec->width, rec->bitCount);
  std::vector<uint8_t> row(size_t(std::max<int64_t>(blockRow, 1)));
  bool ok = true;
  for (int32_t y = rec->height - 1; y >= 0; --y) {
    if (address) {
      // A block in memory takes the rows in place.
      RowToBlock(address + int64_t(rec->height - 1 - y) * blockRow, blockRow, bitmap->GetScanline(y),
                 bitmap->RowLen());
      continue;
    }
    RowToBlock(row.data(), blockRow, bitmap->GetScanline(y), bitmap->RowLen());
    ok = out.Put(row.data(), blockRow) && ok;
  }
  if (address) out.Skip(blockRow * rec->height);
  if (rec->pixelFormat == ie8p) {
    uint8_t pal[kPaletteSize];
    for (int32_t i = 0; i < 256; ++i) {
      const TRGB c = bitmap->GetPalette(i);
      pal[i * 3] = c.b;
      pal[i * 3 + 1] = c.g;
      pal[i * 3 + 2] = c.r;
    }
    ok = out.Put(pal, kPaletteSize) && ok;
  }
  if (rec->hasAlpha) {
    auto* ie = dynamic_cast<TIEBitmap*>(bitmap);
    TIEBitmap* alpha = ie ? ie->AlphaChannelOpt() : nullptr;
    const uint8_t full = alpha && alpha->Full() ? 1 : 0;
    ok = out.Put(&full, 1) && ok;
    const int64_t alphaRow = RowBytes(rec->width, 8);
    std::vector<uint8_t> arow(size_t(std::max<int64_t>(alphaRow, 1)));
    for (int32_t y = rec->height - 1; y >= 0; --y) {
      if (alpha && y < alpha->Height())
        RowToBlock(arow.data(), alphaRow, alpha->GetScanline(y), alpha->RowLen());
      else
        std::memset(arow.data(), 255, size_t(alphaRow));
      ok = out.Put(arow.data(), alphaRow) && ok;
    }
  }
  ok = out.Finish() && ok;
  if (!ok) fLastError = QStringLiteral("Writing to the image store failed");
}

void* TIEVirtualImageList::AddIEBitmap(TIEBaseBitmap* bitmap) {
  Guard g(fLock);
  if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) return nullptr;
  auto* ie = dynamic_cast<TIEBitmap*>(bitmap);
  const bool alpha = ie && ie->HasAlphaChannel(false);
  void* handle =
      AddBlankImage(bitmap->Width(), bitmap->Height(), bitmap->BitCount(), bitmap->PixelFormat(), alpha, true);
  if (!handle) return nullptr;
  TImageRecord* rec = Record(handle);
  if (rec->address) WriteBlock(rec, bitmap, false);
  return handle;
}

void* TIEVirtualImageList::AddIEBitmapNoMap(TIEBaseBitmap* bitmap) {
  Guard g(fLock);
  if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) return nullptr;
  auto* ie = dynamic_cast<TIEBitmap*>(bitmap);
  const bool alpha = ie && ie->HasAlphaChannel(false);
  // While fewer images than the bound are in memory the new one stays there
  // too (it reaches the backing store when it is discarded): no other image
  // has to leave memory for it, and it is not written only to be read back.
  const bool inMemory = fImagesInMemory < fMaxImagesInMemory;
  void* handle =
      AddBlankImage(bitmap->Width(), bitmap->Height(), bitmap->BitCount(), bitmap->PixelFormat(), alpha, inMemory);
  if (!handle) return nullptr;
  TImageRecord* rec = Record(handle);
  WriteBlock(rec, bitmap, rec->address == nullptr);
  return handle;
}

void* TIEVirtualImageList::AddBitmap(TBitmap* bitmap) {
  if (!bitmap || bitmap->Empty()) return nullptr;
  TIEBitmap temp;
  temp.CopyFromTBitmap(bitmap, false);
  return AddIEBitmap(&temp);
}

void* TIEVirtualImageList::AddBitmapRect(TBitmap* bitmap, int32_t xsrc, int32_t ysrc, int32_t dxsrc, int32_t dysrc) {
  if (!bitmap || bitmap->Empty() || dxsrc <= 0 || dysrc <= 0) return nullptr;
  // Converted to a container first, so that the stored bit count and pixel
  // format always describe the same layout whatever the bitmap's depth.
  TIEBitmap full;
  full.CopyFromTBitmap(bitmap, false);
  TIEBitmap part(dxsrc, dysrc, full.PixelFormat(), 0.0, 255);
  full.CopyPaletteTo(&part);
  const int32_t x0 = std::max(xsrc, 0), y0 = std::max(ysrc, 0);
  const int32_t x1 = std::min<int64_t>(int64_t(xsrc) + dxsrc, full.Width());
  const int32_t y1 = std::min<int64_t>(int64_t(ysrc) + dysrc, full.Height());
  if (x1 > x0 && y1 > y0) full.CopyRectTo(&part, x0, y0, x0 - xsrc, y0 - ysrc, x1 - x0, y1 - y0, false);
  return AddIEBitmap(&part);
}

void TIEVirtualImageList::CopyStoredImageTo(TImageRecord* rec, TIEBitmap* bitmap) {
  MapImage(rec, iedRead);
  if (!rec->address) return;
  if (bitmap->Width() != rec->width || bitmap->Height() != rec->height || bitmap->PixelFormat() != rec->pixelFormat)
    if (!bitmap->Allocate(rec->width, rec->height, rec->pixelFormat, -1.0, 255)) return;
  const uint8_t* block = static_cast<const uint8_t*>(rec->address);
  const int64_t blockRow = RowBytes(rec->width, rec->bitCount);
  for (int32_t i = 0; i < rec->height; ++i)
    BlockToRow(bitmap->GetScanline(rec->height - 1 - i), bitmap->RowLen(), block + blockRow * i, blockRow);
  int64_t offset = blockRow * rec->height;
  if (rec->pixelFormat == ie8p) {
    for (int32_t i = 0; i < 256; ++i) {
      const uint8_t* p = block + offset + i * 3;
      TRGB c;
      c.b = p[0];
      c.g = p[1];
      c.r = p[2];
      bitmap->SetPalette(i, c);
    }
    offset += kPaletteSize;
  }
  if (rec->hasAlpha) {
    TIEBitmap* alpha = bitmap->AlphaChannel();
    if (alpha) {
      const int64_t alphaRow = RowBytes(rec->width, 8);
      const bool full = block[offset] != 0;
      ++offset;
      for (int32_t i = 0; i < rec->height && rec->height - 1 - i < alpha->Height(); ++i)
        BlockToRow(alpha->GetScanline(rec->height - 1 - i), alpha->RowLen(), block + offset + alphaRow * i,
                   alphaRow);
      alpha->SetFull(full);
    }
  } else if (bitmap->HasAlphaChannel(false)) {
    bitmap->RemoveAlphaChannel(false, TColor(0xFFFFFF));
  }
}

TIEVirtualImageList::TBorrowing* TIEVirtualImageList::FindLentBitmap(TImageRecord* rec) {
  for (auto& b : fBmpToRelease)
    if (b.image == rec) return &b;
  return nullptr;
}

TIEVirtualImageList::TBorrowing* TIEVirtualImageList::FindBorrowing(TIEBitmap* bitmap) {
  for (auto& b : fBmpToRelease)
    if (b.bitmap.get() == bitmap) return &b;
  return nullptr;
}

void TIEVirtualImageList::CopyToIEBitmap(void* image, TIEBitmap* bitmap) {
  Guard g(fLock);
  if (!image || !bitmap) return;
  TImageRecord* rec = Record(image);
  if (rec->lent) {
    if (TBorrowing* b = FindLentBitmap(rec)) {
      bitmap->AssignEx(b->bitmap.get(), false);
      return;
    }
  }
  CopyStoredImageTo(rec, bitmap);
}

bool TIEVirtualImageList::CopyFromIEBitmap(void* image, TIEBitmap* bitmap) {
  Guard g(fLock);
  if (!image || !bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) return false;
  TImageRecord* rec = Record(image);
  const bool alpha = bitmap->HasAlphaChannel(false);
  if (bitmap->Width() != rec->width || bitmap->Height() != rec->height || bitmap->BitCount() != rec->bitCount ||
      bitmap->PixelFormat() != rec->pixelFormat || alpha != (rec->hasAlpha != 0)) {
    DiscardImage(rec);
    const TImageRecord old = *rec;
    if (!AllocateImageSpace(rec, bitmap->Width(), bitmap->Height(), bitmap->BitCount(), bitmap->PixelFormat(), alpha,
                            true)) {
      *rec = old;
      return false;
    }
    rec->lent = old.lent;
    rec->identifier = old.identifier;
    // The old region can take another image now.
    if (old.size <= int64_t(UINT32_MAX) && old.position + old.size <= fInsPos)
      fFreeBlocks.push_back({old.position, uint32_t(old.size)});
  } else {
    MapImage(rec, iedRead | iedWrite);
  }
  if (!rec->address) {
    fLastError = QStringLiteral("Not enough memory to bring an image of the store into memory");
    return false;
  }
  WriteBlock(rec, bitmap, false);
  return true;
}

TIEBitmap* TIEVirtualImageList::GetBitmap(void* image) {
  Guard g(fLock);
  if (!image) return nullptr;
  TImageRecord* rec = Record(image);
  if (TBorrowing* b = FindLentBitmap(rec)) {
    ++b->count;
    return b->bitmap.get();
  }
  MapImage(rec, iedRead);
  if (!rec->address) return nullptr;
  auto bitmap = std::make_unique<TIEBitmap>();
  CopyStoredImageTo(rec, bitmap.get());
  TIEBitmap* result = bitmap.get();
  fBmpToRelease.push_back({rec, std::move(bitmap), 1});
  rec->lent = 1;
  return result;
}

void TIEVirtualImageList::ReleaseBitmap(TIEBitmap* bitmap, bool changed) {
  Guard g(fLock);
  if (!bitmap) return;
  TBorrowing* b = FindBorrowing(bitmap);
  if (!b) return;
  if (bitmap->Location() == ieTBitmap) bitmap->UpdateFromTBitmap();
  TImageRecord* rec = b->image;
  --b->count;
  if (changed) CopyFromIEBitmap(rec, bitmap);
  b = FindBorrowing(bitmap);
  if (b && b->count <= 0) {
    rec->lent = 0;
    fBmpToRelease.erase(fBmpToRelease.begin() + (b - fBmpToRelease.data()));
  }
}

void TIEVirtualImageList::ReleaseBitmapByImage(void* image, bool changed) {
  Guard g(fLock);
  if (!image) return;
  if (TBorrowing* b = FindLentBitmap(Record(image))) ReleaseBitmap(b->bitmap.get(), changed);
}

void TIEVirtualImageList::DeleteImageAt(int32_t index, bool remove) {
  TImageRecord* rec = fImageInfo[size_t(index)].get();
  if (rec->lent) {
    auto it = std::find_if(fBmpToRelease.begin(), fBmpToRelease.end(),
                           [rec](const TBorrowing& b) { return b.image == rec; });
    if (it != fBmpToRelease.end()) fBmpToRelease.erase(it);
  }
  DiscardImage(rec);
  if (remove) fImageInfo.erase(fImageInfo.begin() + index);
}

void TIEVirtualImageList::Delete(void* image) {
  Guard g(fLock);
  const int32_t index = FindImageIndex(image);
  if (index < 0) throw EListError(QStringLiteral("The image does not belong to the image store"));
  TImageRecord* rec = Record(image);
  if (rec->size <= int64_t(UINT32_MAX)) fFreeBlocks.push_back({rec->position, uint32_t(rec->size)});
  DeleteImageAt(index, true);
  if (fImageInfo.empty()) {
    fSize = fAllocationBlock;
    fInsPos = 0;
    ReallocateStorage();
  }
}

int32_t TIEVirtualImageList::GetImageWidth(void* image) {
  Guard g(fLock);
  if (!image) return 0;
  if (TBorrowing* b = FindLentBitmap(Record(image))) return b->bitmap->Width();
  return Record(image)->width;
}

int32_t TIEVirtualImageList::GetImageHeight(void* image) {
  Guard g(fLock);
  if (!image) return 0;
  if (TBorrowing* b = FindLentBitmap(Record(image))) return b->bitmap->Height();
  return Record(image)->height;
}

int32_t TIEVirtualImageList::GetImageBitCount(void* image) {
  Guard g(fLock);
  if (!image) return 0;
  if (TBorrowing* b = FindLentBitmap(Record(image))) return b->bitmap->BitCount();
  return Record(image)->bitCount;
}

TIEPixelFormat TIEVirtualImageList::GetImagePixelFormat(void* image) {
  Guard g(fLock);
  if (!image) return ieNull;
  if (TBorrowing* b = FindLentBitmap(Record(image))) return b->bitmap->PixelFormat();
  return Record(image)->pixelFormat;
}

void* TIEVirtualImageList::GetImageBits(void* image, TIEBitmapOrigin& origin) {
  Guard g(fLock);
  origin = ieboBOTTOMLEFT;
  if (!image) return nullptr;
  TImageRecord* rec = Record(image);
  if (rec->lent) {
    TBorrowing* b = FindLentBitmap(rec);
    if (!b) return nullptr;
    origin = b->bitmap->Origin();
    return b->bitmap->Memory();
  }
  MapImage(rec, iedRead);
  return rec->address;
}

void* TIEVirtualImageList::GetImagePalette(void* image) {
  Guard g(fLock);
  if (!image) return nullptr;
  TImageRecord* rec = Record(image);
  if (rec->lent) {
    TBorrowing* b = FindLentBitmap(rec);
    return b ? b->bitmap->PaletteBuffer() : nullptr;
  }
  MapImage(rec, iedRead);
  if (!rec->address) return nullptr;
  return static_cast<uint8_t*>(rec->address) + PixelBytes(rec->width, rec->height, rec->bitCount);
}

void* TIEVirtualImageList::GetAlphaBits(void* image, TIEBitmapOrigin& origin) {
  Guard g(fLock);
  origin = ieboBOTTOMLEFT;
  if (!image) return nullptr;
  TImageRecord* rec = Record(image);
  if (!rec->hasAlpha) return nullptr;
  if (rec->lent) {
    TBorrowing* b = FindLentBitmap(rec);
    TIEBitmap* alpha = b ? b->bitmap->AlphaChannelOpt() : nullptr;
    if (!alpha) return nullptr;
    origin = alpha->Origin();
    return alpha->Memory();
  }
  MapImage(rec, iedRead);
  if (!rec->address) return nullptr;
  int64_t offset = PixelBytes(rec->width, rec->height, rec->bitCount);
  if (rec->pixelFormat == ie8p) offset += kPaletteSize;
  uint8_t* block = static_cast<uint8_t*>(rec->address);
  // A fully opaque alpha counts as none.
  if (block[offset] != 0) return nullptr;
  return block + offset + 1;
}

int64_t TIEVirtualImageList::GetImageFilePos(void* image) const { return image ? Record(image)->position : 0; }

void TIEVirtualImageList::SetImageIdentifier(void* image, const String& Value) {
  if (image) Record(image)->identifier = Value.isEmpty() ? 0 : IEHashIdentifier(Value);
}

void* TIEVirtualImageList::GetImageByIdentifier(const String& value) {
  Guard g(fLock);
  if (value.isEmpty()) return nullptr;
  const uint32_t id = IEHashIdentifier(value);
  for (auto& rec : fImageInfo)
    if (rec->identifier == id) return rec.get();
  return nullptr;
}

int32_t TIEVirtualImageList::FindImageIndex(void* image) {
  Guard g(fLock);
  for (size_t i = 0; i < fImageInfo.size(); ++i)
    if (fImageInfo[i].get() == image) return int32_t(i);
  return -1;
}

void* TIEVirtualImageList::GetImageFromIndex(int32_t index) {
  Guard g(fLock);
  if (index == -1) return nullptr;
  if (index < 0 || index >= int32_t(fImageInfo.size()))
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
  return fImageInfo[size_t(index)].get();
}

int32_t TIEVirtualImageList::ImageCount() {
  Guard g(fLock);
  return int32_t(fImageInfo.size());
}

void TIEVirtualImageList::SaveToStream(TStream* Stream, const TIEProgressEvent& OnProgress, TObject* Sender) {
  Guard g(fLock);
  DiscardAllImages();
  WriteAnsiStringToStream(Stream, AnsiString(kStreamTag));
  const uint8_t version = 1;
  Stream->WriteBuffer(&version, 1);
  const int32_t n = int32_t(fImageInfo.size());
  uint8_t head[4];
  PutLE(head, uint32_t(n), 4);
  Stream->WriteBuffer(head, 4);
  for (const auto& rec : fImageInfo) {
    uint8_t r[kRecordSize] = {};
    PutLE(r + 0, uint64_t(rec->position), 8);
    PutLE(r + 8, uint64_t(rec->size), 8);
    // address (16..23) stays 0: nothing is in memory in the stream.
    r[24] = rec->lent;
    r[25] = rec->hasAlpha;
    r[26] = uint8_t(rec->access);
    PutLE(r + 28, uint32_t(rec->width), 4);
    PutLE(r + 32, uint32_t(rec->height), 4);
    PutLE(r + 36, uint32_t(rec->bitCount), 4);
    r[40] = uint8_t(rec->pixelFormat);
    PutLE(r + 44, rec->identifier, 4);
    Stream->WriteBuffer(r, kRecordSize);
  }
  int32_t last = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (OnProgress) {
      const int32_t per = int32_t(int64_t(i) * 100 / n);
      if (per != last) {
        last = per;
        OnProgress(Sender, per);
      }
    }
    const TImageRecord* rec = fImageInfo[size_t(i)].get();
    if (!fMemMap->CopyTo(Stream, rec->position, rec->size))
      throw EWriteError(QStringLiteral("The image store could not be written to the stream"));
  }
}

bool TIEVirtualImageList::LoadFromStream(TStream* Stream, const TIEProgressEvent& OnProgress, TObject* Sender) {
  Guard g(fLock);
  uint8_t head[4];
  if (Stream->Read(head, 4) != 4) {
    fLastError = QStringLiteral("Not an image store stream");
    return false;
  }
  const int32_t tagLength = int32_t(GetLE(head, 4));
  char tag[kStreamTagLength];
  if (tagLength != kStreamTagLength || Stream->Read(tag, kStreamTagLength) != kStreamTagLength ||
      std::memcmp(tag, kStreamTag, kStreamTagLength) != 0) {
    fLastError = QStringLiteral("Not an image store stream");
    return false;
  }
  uint8_t version;
  Stream->ReadBuffer(&version, 1);
  Stream->ReadBuffer(head, 4);
  const int32_t n = int32_t(GetLE(head, 4));
  if (n <= 0) return true;

  auto broken = [this](const String& why) {
    ClearImages();
    Initialize();
    fLastError = QStringLiteral("Broken image store stream: %1").arg(why);
    return false;
  };
  ClearImages();
  Initialize();
  const int64_t remaining = Stream->Size() - Stream->Position();
  if (int64_t(n) * kRecordSize > remaining) return broken(QStringLiteral("%1 image records do not fit").arg(n));
  // What the data blocks after the records can take at most.
  const int64_t dataRemaining = remaining - int64_t(n) * kRecordSize;
  int64_t total = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint8_t r[kRecordSize];
    if (Stream->Read(r, kRecordSize) != kRecordSize) return broken(QStringLiteral("the records end early"));
    auto rec = std::make_unique<TImageRecord>();
    rec->size = int64_t(GetLE(r + 8, 8));
    rec->hasAlpha = r[25] ? 1 : 0;
    rec->access = TIEDataAccess(r[26] & (iedRead | iedWrite));
    rec->width = int32_t(GetLE(r + 28, 4));
    rec->height = int32_t(GetLE(r + 32, 4));
    rec->bitCount = int32_t(GetLE(r + 36, 4));
    const int32_t format = r[40];
    rec->identifier = uint32_t(GetLE(r + 44, 4));
    // Every reader of a block relies on size, format and bit count agreeing.
    if (!ValidFormat(format) || rec->width <= 0 || rec->height <= 0 ||
        rec->bitCount != PixelFormatBitsPerPixel(TIEPixelFormat(format)))
      return broken(QStringLiteral("image %1 has an invalid size or format").arg(i));
    rec->pixelFormat = TIEPixelFormat(format);
    if (rec->size != BlockSize(rec->width, rec->height, rec->bitCount, rec->pixelFormat, rec->hasAlpha))
      return broken(QStringLiteral("image %1 has a wrong block size").arg(i));
    rec->position = total;
    total += rec->size;
    if (total > dataRemaining) return broken(QStringLiteral("the image data ends early"));
    fImageInfo.push_back(std::move(rec));
  }
  fSize = total + 1;
  if (!ReallocateStorage()) {
    const String why = fLastError;
    return broken(why);
  }
  try {
    fMemMap->Stream()->SetPosition(0);
    CopyStreamBytes(Stream, fMemMap->Stream(), total, OnProgress, Sender);
  } catch (const Exception&) {
    return broken(QStringLiteral("the image data ends early"));
  }
  fInsPos = total;
  return true;
}

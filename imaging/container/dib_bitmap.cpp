// The DIB-section bitmap over our own pixel block, and the work bitmap with
// its fall-back to row fragments.
#include "imaging/container/dib_bitmap.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/pixel/image_memory.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Fragments smaller than this are tried only in the first split into four.
constexpr int64_t kMinFragmentSize = 10485760;
// Byte counts are 32-bit in both bitmaps.
constexpr int64_t kMaxBlockSize = 2147483647;
// Alignment of the samples of a work bitmap's single block.
constexpr int64_t kBlockAlign = 64;

std::atomic<int64_t> gWorkBitmapContiguousLimit{0};

// Bytes of a row of Width pixels at BitCount bits, padded to 4 bytes.
int64_t DWordRowLength(int64_t Width, int64_t BitCount) { return (Width * BitCount + 31) / 32 * 4; }

void PutWord(uint8_t*& p, uint16_t v) {
  *p++ = uint8_t(v);
  *p++ = uint8_t(v >> 8);
}
void PutDWord(uint8_t*& p, uint32_t v) {
  for (int i = 0; i < 4; ++i) *p++ = uint8_t(v >> (8 * i));
}

}  // namespace

// ---- The DIB header ---------------------------------------------------------------

void IEWriteBitmapInfoHeader256(TStream* Stream, const TBitmapInfoHeader256& Header) {
  uint8_t bytes[kBitmapInfoHeader256Size];
  uint8_t* p = bytes;
  PutDWord(p, Header.biSize);
  PutDWord(p, uint32_t(Header.biWidth));
  PutDWord(p, uint32_t(Header.biHeight));
  PutWord(p, Header.biPlanes);
  PutWord(p, Header.biBitCount);
  PutDWord(p, Header.biCompression);
  PutDWord(p, Header.biSizeImage);
  PutDWord(p, uint32_t(Header.biXPelsPerMeter));
  PutDWord(p, uint32_t(Header.biYPelsPerMeter));
  PutDWord(p, Header.biClrUsed);
  PutDWord(p, Header.biClrImportant);
  for (const auto& e : Header.Palette) {
    *p++ = e.rgbBlue;
    *p++ = e.rgbGreen;
    *p++ = e.rgbRed;
    *p++ = e.rgbReserved;
  }
  Stream->WriteBuffer(bytes, kBitmapInfoHeader256Size);
}

bool IEReadBitmapInfoHeader256(TStream* Stream, TBitmapInfoHeader256& Header) {
  uint8_t bytes[kBitmapInfoHeader256Size];
  const int64_t start = Stream->Position();
  if (Stream->Read(bytes, kBitmapInfoHeader256Size) != kBitmapInfoHeader256Size) {
    Stream->SetPosition(start);
    return false;
  }
  TByteReader r(bytes, sizeof bytes);
  TBitmapInfoHeader256 h;
  h.biSize = r.U32();
  h.biWidth = int32_t(r.U32());
  h.biHeight = int32_t(r.U32());
  h.biPlanes = r.U16();
  h.biBitCount = r.U16();
  h.biCompression = r.U32();
  h.biSizeImage = r.U32();
  h.biXPelsPerMeter = int32_t(r.U32());
  h.biYPelsPerMeter = int32_t(r.U32());
  h.biClrUsed = r.U32();
  h.biClrImportant = r.U32();
  for (auto& e : h.Palette) {
    e.rgbBlue = r.U8();
    e.rgbGreen = r.U8();
    e.rgbRed = r.U8();
    e.rgbReserved = r.U8();
  }
  Header = h;
  return true;
}

// ---- DIB-section bitmap ----------------------------------------------------------

TIEDibbitmap::TIEDibbitmap() {
  fBitmapInfoHeader1.biSize = 40;
  fBitmapInfoHeader1.biPlanes = 1;
  fBitmapInfoHeader1.biCompression = 0;
  fBitmapInfoHeader1.Palette[0] = {0, 0, 0, 0};
  fBitmapInfoHeader1.Palette[1] = {255, 255, 255, 0};
}

TIEDibbitmap::~TIEDibbitmap() { FreeBits(); }

bool TIEDibbitmap::AllocateBits(uint32_t BmpWidth, uint32_t BmpHeight, uint32_t BmpBitCount) {
  if (BmpWidth == 0 || BmpHeight == 0) return false;
  // The colour table holds two entries: no other palette depth can be made.
  if (BmpBitCount != 1 && BmpBitCount != 24 && BmpBitCount != 32) return false;
  if (BmpWidth > uint32_t(INT32_MAX) || BmpHeight > uint32_t(INT32_MAX)) return false;
  const int64_t rowLen = DWordRowLength(BmpWidth, BmpBitCount);
  // RowLen < 2^34 and Height < 2^31: compare without forming the product.
  if (rowLen > kMaxBlockSize / int64_t(BmpHeight)) return false;
  const int64_t size = rowLen * int64_t(BmpHeight);
  if (size > IEImageBlockLimit()) return false;

  FreeBits();
  // Sections start zero-filled.
  fBits.reset(static_cast<uint8_t*>(std::calloc(size_t(size), 1)));
  if (!fBits) return false;
  fWidth = BmpWidth;
  fHeight = BmpHeight;
  fBitCount = BmpBitCount;
  fRowLen = uint32_t(rowLen);
  fTopDown = false;
  fBitmapInfoHeader1.biWidth = int32_t(fWidth);
  fBitmapInfoHeader1.biHeight = int32_t(fHeight);
  fBitmapInfoHeader1.biBitCount = uint16_t(fBitCount);
  fBitmapInfoHeader1.biSizeImage = uint32_t(size);

  const QImage::Format format = fBitCount == 1    ? QImage::Format_Mono
                                : fBitCount == 24 ? QImage::Format_BGR888
                                                  : QImage::Format_RGB32;
  fDIB = std::make_unique<QImage>(fBits.get(), int(fWidth), int(fHeight), qsizetype(fRowLen), format);
  if (fDIB->isNull()) {
    FreeBits();
    return false;
  }
  if (fBitCount == 1) fDIB->setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  fHDC = std::make_unique<TCanvas>(fDIB.get());
  return true;
}

void TIEDibbitmap::FreeBits() {
  // The canvas reads the image, the image the block.
  fHDC.reset();
  fDIB.reset();
  fBits.reset();
  fWidth = 0;
  fHeight = 0;
  fBitCount = 0;
  fRowLen = 0;
  fTopDown = false;
}

void TIEDibbitmap::SetTopDown(bool Value) {
  if (Value == fTopDown) return;
  fTopDown = Value;
  uint8_t* block = fBits.get();
  if (!block) return;
  for (uint32_t r = 0; r < fHeight / 2; ++r) {
    uint8_t* a = block + int64_t(r) * fRowLen;
    uint8_t* b = block + int64_t(fHeight - 1 - r) * fRowLen;
    std::swap_ranges(a, a + fRowLen, b);
  }
}

TCanvas* TIEDibbitmap::HDC() {
  if (!fHDC) return nullptr;
  SetTopDown(true);
  return fHDC.get();
}

QImage* TIEDibbitmap::DIB() {
  if (!fDIB) return nullptr;
  SetTopDown(true);
  return fDIB.get();
}

uint8_t* TIEDibbitmap::Bits() {
  SetTopDown(false);
  return fBits.get();
}

void* TIEDibbitmap::GetScanline(int32_t Row) {
  if (!fBits || Row < 0 || uint32_t(Row) >= fHeight) return nullptr;
  const uint32_t stored = fTopDown ? uint32_t(Row) : fHeight - 1 - uint32_t(Row);
  return fBits.get() + int64_t(stored) * fRowLen;
}

void TIEDibbitmap::SetWidth(int32_t) { throw EIEException("Cannot resize TIEDibBitmap"); }

void TIEDibbitmap::SetHeight(int32_t) { throw EIEException("Cannot resize TIEDibBitmap"); }

TIEPixelFormat TIEDibbitmap::PixelFormat() const {
  switch (fBitCount) {
    case 1: return ie1g;
    case 24: return ie24RGB;
    default: return ieNull;
  }
}

TRGB TIEDibbitmap::GetPalette(int32_t) const { return TRGB(); }

void TIEDibbitmap::SetPalette(int32_t, const TRGB&) {}

void TIEDibbitmap::SetPaletteUsed(int32_t) {}

bool TIEDibbitmap::Allocate(int32_t ImageWidth, int32_t ImageHeight, TIEPixelFormat ImagePixelFormat, double,
                            int32_t) {
  // A negative side becomes a size far beyond the limit and is refused.
  switch (ImagePixelFormat) {
    case ie1g: return AllocateBits(uint32_t(ImageWidth), uint32_t(ImageHeight), 1);
    case ie24RGB: return AllocateBits(uint32_t(ImageWidth), uint32_t(ImageHeight), 24);
    default: return false;
  }
}

bool TIEDibbitmap::Allocate(int32_t, int32_t, TColor, int32_t) { throw EAbstractError(QStringLiteral("Abstract Error")); }

void TIEDibbitmap::Assign(TObject* Source) {
  auto* source = dynamic_cast<TIEDibbitmap*>(Source);
  // Allocating would free the pixels about to be copied.
  if (!source || source == this) return;
  if (!AllocateBits(source->fWidth, source->fHeight, source->fBitCount)) return;
  // Row by row: each side may lie in either order.
  for (int32_t r = 0; r < Height(); ++r) std::memcpy(GetScanline(r), source->GetScanline(r), fRowLen);
}

void TIEDibbitmap::CopyPaletteTo(TIEBaseBitmap*) {}

void TIEDibbitmap::CopyToTBitmap(TBitmap* Dest) {
  if (!Dest) return;
  Dest->SetSize(1, 1);
  switch (fBitCount) {
    case 1: Dest->SetPixelFormat(pf1bit); break;
    case 24: Dest->SetPixelFormat(pf24bit); break;
    case 32: Dest->SetPixelFormat(pf32bit); break;
    default: break;
  }
  Dest->SetSize(Width(), Height());
  // A format kept from before may have shorter rows than ours.
  const int64_t bytes = std::min<int64_t>(fRowLen, Dest->BytesPerScanline());
  for (int32_t r = 0; r < Height(); ++r) std::memcpy(Dest->ScanLine(r), GetScanline(r), size_t(bytes));
}

// ---- Work bitmap ---------------------------------------------------------------------

int64_t IEWorkBitmapContiguousLimit() {
  const int64_t limit = gWorkBitmapContiguousLimit.load(std::memory_order_relaxed);
  return limit > 0 ? std::min(limit, IEImageBlockLimit()) : IEImageBlockLimit();
}

void IESetWorkBitmapContiguousLimit(int64_t Limit) {
  gWorkBitmapContiguousLimit.store(Limit > 0 ? Limit : 0, std::memory_order_relaxed);
}

TIEWorkBitmap::TIEWorkBitmap(int32_t BmpWidth, int32_t BmpHeight, int32_t BmpBitCount) {
  if (BmpWidth > 0 && BmpHeight > 0) AllocateBits(BmpWidth, BmpHeight, BmpBitCount);
}

TIEWorkBitmap::~TIEWorkBitmap() { FreeBits(); }

void TIEWorkBitmap::AllocateBits(int32_t BmpWidth, int32_t BmpHeight, int32_t BmpBitCount) {
  if (BmpWidth == fWidth && BmpHeight == fHeight && BmpBitCount == fBitCount) return;
  if (BmpWidth < 0 || BmpHeight < 0 || BmpBitCount < 0) throw EIEException("Invalid size");
  const int64_t rowLen = DWordRowLength(BmpWidth, BmpBitCount);
  if (rowLen > kMaxBlockSize || (BmpHeight > 0 && rowLen > kMaxBlockSize / BmpHeight))
    throw EIEException("Invalid size");
  const int64_t size = rowLen * BmpHeight;

  FreeBits();
  fBitCount = BmpBitCount;
  fWidth = BmpWidth;
  fHeight = BmpHeight;
  fRowLen = int32_t(rowLen);
  if (size <= IEWorkBitmapContiguousLimit() - kBlockAlign) {
    // Image memory is aligned to one byte only; the samples need their own
    // alignment (doubles, 8 bytes; 64 also suits vector loads).
    fRealBits = AllocImageMemory(size + kBlockAlign, false);
    if (fRealBits) {
      const auto p = reinterpret_cast<uintptr_t>(fRealBits);
      fBits = static_cast<uint8_t*>(fRealBits) + (kBlockAlign - p % kBlockAlign) % kBlockAlign;
    }
  }
  if (!fBits && !AllocateFragments()) throw EOutOfMemory(QStringLiteral("Out of memory"));
}

bool TIEWorkBitmap::AllocateFragments() {
  FreeFragments();
  if (!IEGetGlobalSettings()->AutoFragmentBitmap() || fHeight <= 0) return false;
  const int64_t limit = IEImageBlockLimit();
  for (int64_t count = 4;;) {
    const int64_t rowsPer = (fHeight + count - 1) / count;
    const int64_t fragmentSize = int64_t(fRowLen) * rowsPer;
    if (fragmentSize < kMinFragmentSize && count > 4) return false;
    // Together the fragments are what the pages would cost once touched.
    if (fragmentSize <= limit / count) {
      fFragments.assign(size_t(count), nullptr);
      bool complete = true;
      for (auto& fragment : fFragments) {
        fragment = GlobalAllocZeroed(size_t(fragmentSize));
        if (!fragment) {
          complete = false;
          break;
        }
      }
      if (complete) {
        fRowsPerFragment = int32_t(rowsPer);
        return true;
      }
      FreeFragments();
    }
    count *= 2;
    if (count >= fHeight) return false;
  }
}

void TIEWorkBitmap::FreeFragments() {
  for (auto& fragment : fFragments) GlobalFreeAndNil(fragment);
  fFragments.clear();
  fRowsPerFragment = 0;
}

void TIEWorkBitmap::FreeBits() {
  FreeImageMemory(fRealBits);
  fBits = nullptr;
  FreeFragments();
  fWidth = 0;
  fHeight = 0;
  fBitCount = 0;
  fRowLen = 0;
}

void TIEWorkBitmap::SetBit(int32_t Row, int32_t Col, int32_t Value) {
  uint8_t& byte = static_cast<uint8_t*>(GetScanline(Row))[Col / 8];
  const auto mask = uint8_t(128u >> (uint32_t(Col) % 8));
  if (Value != 0)
    byte |= mask;
  else
    byte = uint8_t(byte & ~mask);
}

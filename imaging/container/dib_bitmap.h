// Two small pixel holders beside TIEBitmap.
//
// TIEDibbitmap: a device-independent bitmap that the platform's drawing can
// paint into and the pixel code can read, with no copy between them. Its
// pixels are one zero-filled block, rows padded to 4 bytes and kept
// bottom-up (the bottom row at Bits()), of 1, 24 or 32 bits per pixel; the
// block stands for a DIB section, a QImage over the same bytes for the
// section handle (DIB) and a TCanvas over that image for the device context
// it is selected into (HDC).
//
// Qt draws only on images whose top row comes first. So while the platform
// draws (after HDC or DIB was asked for) the rows lie top-down in the block,
// and Bits() turns them back to bottom-up before it answers: a Bits
// pointer, and a container wrapping it, show the picture upside down after
// the next HDC or DIB call, and the canvas draws upside down after the next
// Bits call, so ask again after switching sides. GetScanline and
// everything built on it find row r (0 = top) in either order.
//
// TIEWorkBitmap: the processing engine's scratch grid of samples (bytes,
// words, RGB triples, 32-bit integers, singles or doubles) addressed by row
// and column, in one block (bottom-up) or, when one block cannot be had,
// in several separately allocated fragments of rows (top-down).
//
// Sizes stay within 32-bit byte counts: a row length times height beyond
// 2,147,483,647 bytes is refused by both.
#pragma once

#include "imaging/container/ie_bitmap.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class QImage;
class TBitmap;
class TCanvas;
class TStream;

// ---- The DIB header with its two colour entries -------------------------------

// Bytes of a streamed TBitmapInfoHeader256: the 40-byte header, then the
// two 4-byte colour entries (blue, green, red, reserved).
constexpr int64_t kBitmapInfoHeader256Size = 48;

// Writes the header field by field, little-endian (EWriteError when the
// stream takes less).
void IEWriteBitmapInfoHeader256(TStream* Stream, const TBitmapInfoHeader256& Header);
// Reads the 48 bytes; false, with Header and the stream position as they
// were, when fewer remain.
bool IEReadBitmapInfoHeader256(TStream* Stream, TBitmapInfoHeader256& Header);

// ---- DIB-section bitmap --------------------------------------------------------

class TIEDibbitmap : public TIEBaseBitmap {
 public:
  // Empty, with the header prepared (size 40, one plane, uncompressed,
  // colours black and white).
  TIEDibbitmap();
  ~TIEDibbitmap() override;

  // A new zero-filled block of BmpWidth x BmpHeight at 1, 24 or 32 bits per
  // pixel. False, leaving the current block, for a zero side, another bit
  // count or an impossible size; false with an empty bitmap when the
  // memory cannot be had.
  bool AllocateBits(uint32_t BmpWidth, uint32_t BmpHeight, uint32_t BmpBitCount);
  // Drops block, image and canvas; all sizes 0.
  void FreeBits();
  // Dest becomes a copy at the same size (1, 24 or 32 bits per pixel; other
  // depths keep Dest's format), row by row.
  void CopyToTBitmap(TBitmap* Dest);

  // The device context: a canvas drawing into the block (null while empty).
  // Over a 1-bit bitmap only Pixels and SetPixels work (Qt paints on no
  // indexed image).
  TCanvas* HDC();
  // The section: a QImage over the block (Format_Mono with black and white,
  // Format_BGR888 or Format_RGB32), top row first; null while empty. Do not
  // keep copies of it while drawing: a shared image is copied before Qt
  // paints on it, and the drawing would miss the block.
  QImage* DIB();
  // The block, bottom-up (row r at Bits() + (Height - 1 - r) x RowLen).
  uint8_t* Bits();
  const TBitmapInfoHeader256& BitmapInfoHeader1() const { return fBitmapInfoHeader1; }

  // Row Row (0 = top) in the block's current order; null outside the bitmap.
  void* GetScanline(int32_t Row) override;
  int32_t BitCount() const override { return int32_t(fBitCount); }
  int32_t Height() const override { return int32_t(fHeight); }
  int32_t Width() const override { return int32_t(fWidth); }
  // Raise EIEException "Cannot resize TIEDibBitmap".
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  // ie1g for 1 bit, ie24RGB for 24 bits, ieNull otherwise.
  TIEPixelFormat PixelFormat() const override;
  int64_t RowLen() const override { return fRowLen; }

  // No palette of its own: black for every index, writes ignored.
  void* PaletteBuffer() override { return nullptr; }
  TRGB GetPalette(int32_t Index) const override;
  void SetPalette(int32_t Index, const TRGB& Value) override;
  int32_t PaletteLength() const override { return 0; }
  int32_t PaletteUsed() const override { return 0; }
  void SetPaletteUsed(int32_t Value) override;

  // ie1g and ie24RGB only; FillValue and Alpha are ignored.
  bool Allocate(int32_t ImageWidth, int32_t ImageHeight, TIEPixelFormat ImagePixelFormat, double FillValue = -1,
                int32_t Alpha = 255) override;
  // Not provided: raises EAbstractError.
  bool Allocate(int32_t ImageWidth, int32_t ImageHeight, TColor FillColor, int32_t Alpha) override;
  // A copy of another TIEDibbitmap (when it can be allocated); other
  // sources are ignored.
  void Assign(TObject* Source) override;
  void AssignImage(TIEBaseBitmap* Source) override { Assign(Source); }
  void CopyPaletteTo(TIEBaseBitmap* Dest) override;

 private:
  struct FreeBlock {
    void operator()(uint8_t* p) const { std::free(p); }
  };

  // Puts the rows in the order one side needs (swapping them in place).
  void SetTopDown(bool Value);

  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  uint32_t fBitCount = 0;
  uint32_t fRowLen = 0;
  std::unique_ptr<TCanvas> fHDC;
  std::unique_ptr<QImage> fDIB;
  TBitmapInfoHeader256 fBitmapInfoHeader1;
  std::unique_ptr<uint8_t, FreeBlock> fBits;
  // The rows lie top row first (the platform's order) rather than bottom-up.
  bool fTopDown = false;
};

// ---- Work bitmap ---------------------------------------------------------------

// The largest single block a work bitmap asks for before it splits into
// fragments: IEImageBlockLimit() unless set lower (tests, memory-tight
// hosts); 0 or less restores the default.
int64_t IEWorkBitmapContiguousLimit();
void IESetWorkBitmapContiguousLimit(int64_t Limit);

class TIEWorkBitmap : public TObject {
 public:
  // Empty; allocated when both sides are positive.
  TIEWorkBitmap(int32_t BmpWidth = 0, int32_t BmpHeight = 0, int32_t BmpBitCount = 0);
  ~TIEWorkBitmap() override;
  TIEWorkBitmap(const TIEWorkBitmap&) = delete;
  TIEWorkBitmap& operator=(const TIEWorkBitmap&) = delete;

  // Nothing when size and bit count are the current ones (the samples
  // stay). Otherwise new samples in one block, or in fragments when the
  // global settings allow them (AutoFragmentBitmap). EIEException "Invalid
  // size" for a negative value or an impossible size (the bitmap stays as
  // it was); EOutOfMemory when no memory can be had (the sizes then
  // describe a bitmap without samples).
  void AllocateBits(int32_t BmpWidth, int32_t BmpHeight, int32_t BmpBitCount);
  void FreeBits();

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  int32_t BitCount() const { return fBitCount; }
  int32_t RowLen() const { return fRowLen; }
  // The one block; null when fragmented or empty.
  void* Bits() const { return fBits; }
  // Rows per fragment, 0 when not fragmented.
  int32_t RowsPerFragment() const { return fRowsPerFragment; }
  int32_t FragmentsCount() const { return int32_t(fFragments.size()); }
  void* Fragment(int32_t Index) const { return fFragments[size_t(Index)]; }

  // Row Row (0 = top): bottom-up in one block, top-down in fragments.
  // Rows, columns and the accessors below are not range-checked.
  void* GetScanline(int32_t Row) const {
    assert(Row >= 0 && Row < fHeight);
    if (fBits) return static_cast<uint8_t*>(fBits) + int64_t(fHeight - 1 - Row) * fRowLen;
    if (fRowsPerFragment == 0) return nullptr;
    return static_cast<uint8_t*>(fFragments[size_t(Row / fRowsPerFragment)]) +
           int64_t(Row % fRowsPerFragment) * fRowLen;
  }
  uint8_t* GetPByte(int32_t Row, int32_t Col) const { return Sample<uint8_t>(Row, Col, 1); }
  uint16_t* GetPWord(int32_t Row, int32_t Col) const { return Sample<uint16_t>(Row, Col, 2); }
  TRGB* GetPRGB(int32_t Row, int32_t Col) const { return Sample<TRGB>(Row, Col, 3); }
  float* GetPSingle(int32_t Row, int32_t Col) const { return Sample<float>(Row, Col, 4); }
  int32_t* GetPInteger(int32_t Row, int32_t Col) const { return Sample<int32_t>(Row, Col, 4); }
  double* GetPDouble(int32_t Row, int32_t Col) const { return Sample<double>(Row, Col, 8); }
  // Sets (Value != 0) or clears bit 128 shr (Col mod 8) of byte Col div 8.
  void SetBit(int32_t Row, int32_t Col, int32_t Value);

 private:
  template <class T>
  T* Sample(int32_t Row, int32_t Col, int64_t Bytes) const {
    return reinterpret_cast<T*>(static_cast<uint8_t*>(GetScanline(Row)) + Col * Bytes);
  }
  // Rows in fragments; false (none kept) when they cannot all be had.
  bool AllocateFragments();
  void FreeFragments();

  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fBitCount = 0;
  int32_t fRowLen = 0;
  void* fBits = nullptr;      // the samples, inside fRealBits
  void* fRealBits = nullptr;  // AllocImageMemory block
  int32_t fRowsPerFragment = 0;
  std::vector<void*> fFragments;  // GlobalAllocZeroed blocks
};

// TBitmap: the platform bitmap. One block of pixels owned by the bitmap,
// laid out as a device-independent bitmap: every row padded to a multiple
// of 4 bytes, 24-bit pixels b, g, r, 32-bit pixels b, g, r, a, 16-bit pixels
// 5-6-5 and 15-bit pixels 5-5-5 (little-endian words), 1-, 4- and 8-bit
// pixels indices into a colour table, the leftmost pixel in the most
// significant bits. Row 0 is the top row and has the lowest address: rows
// follow each other top-down, one BytesPerScanline apart.
//
// Its canvas draws into the same block: QPainter works directly on a QImage
// over the pixels for the 15-, 16-, 24- and 32-bit formats. Indexed formats
// have no paintable QImage form, so drawing goes to a 32-bit working copy
// that is folded back into the indices (each changed pixel takes the
// nearest colour-table entry) the next time the pixels are reached through
// the bitmap: ScanLine, Bits, Pixels, the colour table, a size or format
// change, copying or saving.
#pragma once

#include "platform/graphics/graphic.h"
#include "platform/graphics/pixel_format.h"

#include <QImage>

#include <cstdlib>
#include <memory>
#include <vector>

class TCanvas;

enum TBitmapHandleType { bmDIB, bmDDB };
// How the fourth byte of 32-bit pixels is taken when the bitmap is drawn:
// ignored (an opaque copy), straight alpha, or premultiplied alpha.
enum TAlphaFormat { afIgnored, afDefined, afPremultiplied };

struct TRGBQuad {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;
  friend constexpr bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

struct TPaletteEntry {
  uint8_t peRed = 0;
  uint8_t peGreen = 0;
  uint8_t peBlue = 0;
  uint8_t peFlags = 0;
  friend constexpr bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

// Bits per pixel of a platform pixel format (pfDevice: 24; pfCustom: 0).
int32_t PixelFormatBitCount(TPixelFormat Format);
// Row length in bytes of a device-independent bitmap row.
int64_t DIBScanlineBytes(int64_t Width, int32_t BitCount);

class TBitmap : public TGraphic {
 public:
  // The largest width or height a bitmap takes; larger sizes raise
  // EInvalidGraphic "Invalid bitmap size".
  static constexpr int32_t MaxDimension = 1 << 28;

  TBitmap();
  // A pfDevice bitmap of that size.
  TBitmap(int32_t AWidth, int32_t AHeight);
  ~TBitmap() override;

  // Copies size, format, colour table, alpha format and pixels of another
  // TBitmap; nullptr empties this one. Other classes are asked to AssignTo.
  void Assign(const TGraphic* Source) override;
  void AssignTo(TGraphic* Dest) const override;
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  bool Empty() const override { return fWidth == 0 || fHeight == 0; }
  int32_t Width() const override { return fWidth; }
  int32_t Height() const override { return fHeight; }
  // Size changes keep the pixels of the part both sizes share (anchored at
  // the top-left corner) and the colour table; new pixels are 0. A
  // negative size or one above MaxDimension raises EInvalidGraphic; a block
  // that cannot be had raises EOutOfMemory. The bitmap is unchanged then.
  void SetWidth(int32_t Value) override { SetSize(Value, fHeight); }
  void SetHeight(int32_t Value) override { SetSize(fWidth, Value); }
  void SetSize(int32_t AWidth, int32_t AHeight);
  // BMP files through Qt's reader and writer. A stream that does not hold a
  // valid BMP raises EInvalidGraphic "Bitmap image is not valid" and leaves
  // the bitmap as it was.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  TGraphicClass ClassType() const override { return &CreateGraphicOf<TBitmap>; }

  TPixelFormat PixelFormat() const { return fPixelFormat; }
  // Converts the pixels to the new format: to 1 bit against black and
  // white, to 4 bits against the 16 standard colours, to 8 bits against the
  // image's own colours when there are at most 256 of them (else a 6 x 6 x 6
  // cube and greys); an indexed source going to a larger indexed format
  // keeps its indices and colour table. pfDevice and pf24bit share one
  // layout, so switching between them only relabels. pfCustom raises
  // EInvalidGraphic "Invalid pixel format".
  void SetPixelFormat(TPixelFormat Value);
  int32_t BitsPerPixel() const { return PixelFormatBitCount(fPixelFormat); }
  int32_t BytesPerScanline() const { return fStride; }
  int64_t ImageSize() const { return int64_t(fStride) * fHeight; }

  // The row pointer of Row (0 = top); EInvalidGraphicOperation "Scan line
  // index out of range" outside 0 .. Height - 1.
  void* ScanLine(int32_t Row);
  const void* ScanLine(int32_t Row) const;
  // The start of the pixel block (row 0); nullptr while the bitmap is empty.
  uint8_t* Bits();
  const uint8_t* Bits() const;

  // True for a 1-bit bitmap whose colour table is black, white. Setting
  // True makes the bitmap such a one; setting False turns a 1-bit bitmap
  // into pfDevice.
  bool Monochrome() const;
  void SetMonochrome(bool Value);

  // Kept for callers that switch a bitmap to a device-dependent handle and
  // back: the pixels stay device-independent, so it changes nothing else.
  TBitmapHandleType HandleType() const { return fHandleType; }
  void SetHandleType(TBitmapHandleType Value) { fHandleType = Value; }

  TAlphaFormat AlphaFormat() const { return fAlphaFormat; }
  void SetAlphaFormat(TAlphaFormat Value);

  // The colour table: 2, 16 or 256 entries for the indexed formats, none
  // otherwise. The DIB form (blue, green, red) and the logical-palette form
  // (red, green, blue, flags) are two views of the same table. Each call
  // copies the entries that lie inside the table and returns how many.
  int32_t PaletteCount() const { return int32_t(fColorTable.size()); }
  int32_t GetDIBColorTable(int32_t Start, int32_t Count, TRGBQuad* Colors) const;
  int32_t SetDIBColorTable(int32_t Start, int32_t Count, const TRGBQuad* Colors);
  int32_t GetPaletteEntries(int32_t Start, int32_t Count, TPaletteEntry* Entries) const;
  int32_t SetPaletteEntries(int32_t Start, int32_t Count, const TPaletteEntry* Entries);

  // The bitmap's canvas, created on first use and owned by the bitmap.
  TCanvas* Canvas();

  // A QImage over the pixel block without copying (Format_Mono or
  // Format_Indexed8 with the colour table, Format_RGB555, Format_RGB16,
  // Format_BGR888, Format_ARGB32 or Format_ARGB32_Premultiplied); valid
  // until the bitmap's size or format changes. A 4-bit bitmap, which has no
  // such format, gives an Indexed8 copy.
  QImage AsQImage();
  // Becomes a copy of Image: Mono and Indexed8 images keep their indices
  // (pf1bit, pf8bit), images with alpha become pf32bit with afDefined,
  // everything else pf24bit.
  void AssignQImage(const QImage& Image);

 private:
  friend class TCanvas;

  struct FreeBlock {
    void operator()(uint8_t* p) const { std::free(p); }
  };

  // Replaces the block by a zeroed one of the given shape; raises before
  // changing anything when the shape is refused.
  void Reallocate(int32_t AWidth, int32_t AHeight, TPixelFormat Format);
  // Folds pending canvas drawing back into the indices.
  void FlushWork() const;
  // The image the canvas paints on: the pixels themselves, or the working
  // copy of an indexed bitmap. Null while the bitmap is empty.
  QImage* BeginPaint();
  void EndPaint();
  // A read-only QImage of the current pixels (drawing folded back first).
  QImage SourceImage() const;
  TColor GetPixelColor(int32_t X, int32_t Y) const;
  void SetPixelColor(int32_t X, int32_t Y, TColor Color);

  std::unique_ptr<uint8_t, FreeBlock> fBits;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fStride = 0;
  TPixelFormat fPixelFormat = pfDevice;
  TBitmapHandleType fHandleType = bmDIB;
  TAlphaFormat fAlphaFormat = afIgnored;
  std::vector<TRGBQuad> fColorTable;
  std::unique_ptr<TCanvas> fCanvas;
  // The paint target while the canvas draws on a direct format; the
  // working copy of an indexed format until it is folded back.
  QImage fPaintImage;
  int fPaintDepth = 0;
  mutable std::unique_ptr<QImage> fWorkImage;
};

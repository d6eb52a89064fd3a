// TIEMask: which pixels of an image are selected. A mask has its image's
// size and one of two depths: 1 bit per pixel (selected or not) or 8 bits per
// pixel (a strength from 0, not selected, to 255, fully selected). Beside the
// pixels it keeps the bounding rectangle of the selected area, an upper bound
// that every consumer confines its loops to, and the Full flag (every pixel
// selected at full strength).
//
// Pixel layout: rows bottom-up, each padded to a multiple of 4 bytes; row y
// starts at Bits() + (Height - 1 - y) * RowLen. 1-bit pixels are most
// significant bit first (pixel x is bit 128 shr (x mod 8) of byte x div 8).
// The block is allocated, zero-filled, at the first pixel operation.
//
// A mask is used by one thread at a time; its owner serialises access.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class TBitmap;
class TCanvas;
class TIEBitmap;

// The two operations a mask offers to code that only reads and writes pixels.
class IIEMask {
 public:
  virtual void SetPixel(int32_t x, int32_t y, int32_t Alpha) = 0;
  virtual int32_t GetPixel(int32_t x, int32_t y) = 0;

 protected:
  ~IIEMask() = default;
};

class TIEMask : public TObject, public IIEMask {
 public:
  // X1 and Y1 of an empty selection rectangle (X2 and Y2 are then 0).
  static constexpr int32_t kEmptyCoord = 2147483647;

  // No size, no depth, no pixel block, an empty rectangle, Full False.
  TIEMask();
  ~TIEMask() override;
  TIEMask(const TIEMask&) = delete;
  TIEMask& operator=(const TIEMask&) = delete;

  // ---- Size, depth and storage ----

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  // 1 or 8; 0 before the first allocation.
  int32_t BitsPerPixel() const { return fBitsperpixel; }
  // Converts the pixels (any non-zero byte becomes a set bit, a set bit
  // becomes 255); values other than 1 and 8, and the current depth, are
  // ignored. Rectangle and Full are kept.
  void SetBitsPerPixel(int32_t Value);
  // Bytes per row: ((Width * BitsPerPixel + 31) div 32) * 4.
  int64_t RowLen() const { return fRowLen; }
  // The pixel block (allocated on first use; null for a mask without pixels).
  uint8_t* Bits();
  // Whether the block has been allocated yet.
  bool HasBits() const { return fBits != nullptr; }
  // Row Row (0 = top) of the block, allocated on first use; null outside
  // 0 .. Height - 1.
  uint8_t* GetScanline(int32_t Row);
  uint8_t* ScanLine(int32_t Row) { return GetScanline(Row); }

  // Frees the block, then takes the size and depth (1 or 8). The block is
  // allocated by the first pixel operation, or at once when FillValue >= 0
  // (Fill). ResetSelRect empties the rectangle and clears Full. A negative
  // size or another depth raises EIEException and changes nothing.
  void AllocateBits(int32_t Width, int32_t Height, int32_t BitsPerPixel, int32_t FillValue, bool ResetSelRect);
  // Frees the drawing buffer and the block; size, depth and row length
  // become 0. Rectangle and Full stay.
  void FreeBits();
  // New size, content anchored at the top-left corner (new area unselected);
  // the rectangle is limited to the new size.
  void Resize(int32_t NewWidth, int32_t NewHeight);
  // A copy of Source (size, depth, pixels, rectangle, Full); null does nothing.
  void Assign(const TIEMask* Source);
  // The mask made from an image: with AdaptSource the image is first scaled
  // (nearest pixel) to the mask's size and brought to the mask's depth;
  // without it ie1g, ie8g and ie24RGB images are taken as they are (ie24RGB
  // gives grey shr 2, 0 .. 63) and others go through ie8g. The rectangle
  // becomes the whole mask.
  void Assign(TIEBitmap* Source, bool AdaptSource);
  // A new mask of the given size, scaled by nearest neighbour, owned by the
  // caller.
  std::unique_ptr<TIEMask> CreateResampledMask(int32_t NewWidth, int32_t NewHeight);

  // ---- Selection rectangle and Full ----

  // Both corners inclusive; empty: X1 = Y1 = kEmptyCoord, X2 = Y2 = 0.
  int32_t X1() const { return fX1; }
  int32_t Y1() const { return fY1; }
  int32_t X2() const { return fX2; }
  int32_t Y2() const { return fY2; }
  void SetX1(int32_t Value) { fX1 = Value; }
  void SetY1(int32_t Value) { fY1 = Value; }
  void SetX2(int32_t Value) { fX2 = Value; }
  void SetY2(int32_t Value) { fY2 = Value; }
  bool IsEmpty() const { return fX1 == kEmptyCoord; }
  // True only when every pixel is selected at full strength (SyncFull gives
  // the exact value; writes keep it from ever claiming too much).
  bool Full() const { return fFull; }
  void SetFull(bool Value) { fFull = Value; }

  // ---- Single pixels ----

  // Ignored outside the mask. A non-zero Alpha widens the rectangle. 1-bit:
  // set when Alpha <> 0, cleared when 0; 8-bit: the low byte of Alpha.
  void SetPixel(int32_t x, int32_t y, int32_t Alpha) override;
  // 0 outside the mask; 8-bit the byte; 1-bit 0 or the bit's weight in its
  // byte (128 shr (x mod 8)), so callers test for zero.
  int32_t GetPixel(int32_t x, int32_t y) override;
  // False while there is no block (none is allocated), else GetPixel <> 0.
  bool IsPointInside(int32_t x, int32_t y);

  // ---- Whole-mask operations ----

  // Every byte of the block, padding included, becomes the low byte of
  // Alpha; Full follows the value. The rectangle is not touched.
  void Fill(int32_t Alpha);
  // Clears every pixel and empties the rectangle.
  void Empty();
  // Recomputes the rectangle exactly from the pixels.
  void SyncRect();
  // Recomputes Full exactly from the pixels and returns it.
  bool SyncFull();
  // Selected pixels become 0, unselected ones MaxVal (partial values of an
  // 8-bit mask become 0). Nothing when the rectangle is empty.
  void Negative(int32_t MaxVal);
  // Clears the pixels of the rectangle outside x1..x2 x y1..y2 (inclusive),
  // then SyncRect and SyncFull.
  void Intersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Lays an ie8g or ie8p alpha bitmap with its top-left corner at (ox, oy):
  // 1-bit, alpha 0 clears the bit; 8-bit, the byte becomes min(alpha, byte).
  void CombineWithAlpha(TIEBitmap* SourceAlpha, int32_t ox, int32_t oy, bool SynchronizeBoundingRect);
  // Blurs the selection's edge with a Gaussian of Radius (8-bit masks; a
  // 1-bit mask is left as it is).
  void ApplyFeathering(double Radius);
  // Resamples the mask to twice its size and back with Filter (nothing for
  // rfNone). A 1-bit mask becomes an 8-bit one, which can hold the result.
  void ApplyAntiAliasing(TResampleFilter Filter);

  // ---- Drawing selections into the mask ----

  // Spans of every row Rect.Top .. Rect.Bottom, columns Rect.Left ..
  // Rect.Right (all inclusive). The rectangle grows to the input, whatever
  // Alpha is.
  void SetRectangle(const TRect& Rect, int32_t Alpha);
  void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Alpha);
  // An axis-aligned filled ellipse of half-axes Width div 2, Height div 2.
  void SetEllipse(int32_t CenterX, int32_t CenterY, int32_t Width, int32_t Height, int32_t Alpha);
  // Adds a shape, fully selected, in the box (x1, y1)-(x2, y2).
  void SetShape(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TIEShape Shape, bool AdjustAspectRatio,
                int32_t Angle, int32_t ShapeModifier, bool AntiAlias);
  // Even-odd filled polygons; separator points (X 0xFFFFF or 0xFFFEE) split
  // Pts into several. Polygon n takes Alphas[n] while n < AlphasCount, else
  // Alpha.
  void DrawPolygon(int32_t Alpha, const int32_t* Alphas, int32_t AlphasCount, const TPoint* Pts, int32_t PtsCount);
  void DrawPolygon(int32_t Alpha, const TPoint* Pts, int32_t PtsCount);

  // ---- Copying image pixels where the mask selects them ----

  // Copies (1-bit mask) or blends by the mask value (8-bit mask) the pixels
  // of the rectangle from Source into Dest. DstOnlyMask / SrcOnlyMask: that
  // bitmap holds only the rectangle, its (0, 0) at (X1, Y1). Positions
  // outside either bitmap are skipped. With UseAlphaChannel the alpha
  // follows (CopyIEBitmapAlpha) when either side has an alpha channel.
  void CopyIEBitmap(TIEBitmap* Dest, TIEBitmap* Source, bool DstOnlyMask, bool SrcOnlyMask, bool UseAlphaChannel);
  // Dest's alpha under the mask: the source alpha (255 without a channel)
  // where selected, limited by an 8-bit mask value, 0 where not selected.
  void CopyIEBitmapAlpha(TIEBitmap* Dest, TIEBitmap* Source, bool DstOnlyMask, bool SrcOnlyMask);

  // Platform bitmaps: both 24-bit (pixels copied, or blended by an 8-bit
  // mask value) or both 1-bit (bits copied where selected); other pairs are
  // ignored. Offsets as CopyIEBitmap; positions outside either bitmap are
  // skipped.
  void CopyBitmap(TBitmap* Dest, TBitmap* Source, bool DstOnlyMask, bool SrcOnlyMask);

  // ---- Moving the selection and drawing it on screen ----

  // Moves the contents of the rectangle by (ox, oy) inside the mask. CutSel
  // cuts the part that would leave the mask; otherwise the offsets are
  // limited so that the rectangle stays inside, and handed back.
  void TranslateBitmap(int32_t& ox, int32_t& oy, bool CutSel);
  // Marching ants: the border pixels of the selection region (xMask, yMask,
  // dxMask, dyMask) shown stretched in (xDst, yDst, dxDst, dyDst), in
  // diagonal four-pixel dashes of Color1 and Color2 moved by AniCounter.
  // actualRect, when given, receives the rectangle the outline can cover.
  void DrawOutline(TCanvas* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xMask,
                   int32_t yMask, int32_t dxMask, int32_t dyMask, int32_t AniCounter, TColor Color1, TColor Color2,
                   TRect* actualRect);
  // Marks the unselected part of the shown region on a 24-bit bitmap: a grey
  // checkerboard for AlphaBlend -1, else Color blended at AlphaBlend / 255.
  void DrawOuter(TBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xMask,
                 int32_t yMask, int32_t dxMask, int32_t dyMask, int32_t AlphaBlend, TColor Color);
  // Inverts the canvas where a 1-bit mask selects (the region stretched onto
  // the rectangle); nothing for an 8-bit or empty mask.
  void InvertCanvas(TCanvas* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xMask,
                    int32_t yMask, int32_t dxMask, int32_t dyMask);

  // The 1-bit blit header (biSize 40, one plane, one bit, colours black and
  // white).
  const TBitmapInfoHeader256& BitmapInfoHeader1() const { return fBitmapInfoHeader1; }

 private:
  struct FreeBlock {
    void operator()(uint8_t* p) const { std::free(p); }
  };

  // Allocates the zero-filled block when there is none (EOutOfMemory when
  // it cannot be had; the size fields stay).
  void EnsureBits();
  // Row Row without allocating (the block must exist).
  uint8_t* Row(int32_t RowIndex) const { return fBits.get() + (int64_t(fHeight) - 1 - RowIndex) * fRowLen; }
  void EmptyRect() {
    fX1 = kEmptyCoord;
    fY1 = kEmptyCoord;
    fX2 = 0;
    fY2 = 0;
  }
  // Widens the rectangle to (x, y), kept inside the mask.
  void IncludePoint(int32_t x, int32_t y);
  // Clamps the rectangle into the mask (only a non-empty one).
  void ClampRect();
  // The rectangle's columns and rows limited to the mask; false when
  // nothing of it lies inside.
  bool RectInside(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const;
  void FreeDrawingBuffer();
  // The drawing buffer sized for dxDst x dyDst at the mask's depth (kept
  // when the size is unchanged).
  void PrepareDrawingBuffer(int32_t dxDst, int32_t dyDst);
  // Fills the drawing buffer with the region (xMask, yMask, dxMask, dyMask)
  // scaled by nearest neighbour to dxDst x dyDst (14-bit fixed point).
  void ScaleMaskRegion(int32_t dxDst, int32_t dyDst, int32_t xMask, int32_t yMask, int32_t dxMask, int32_t dyMask);
  // One horizontal span (columns clamped, rows outside skipped); returns the
  // pixels written.
  int32_t FillSpan(int32_t Alpha, int32_t x1, int32_t x2, int32_t y);
  // One even-odd polygon of Count points.
  void FillPolygon(int32_t Value, const TPoint* Points, int32_t Count);

  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fBitsperpixel = 0;
  int64_t fRowLen = 0;
  std::unique_ptr<uint8_t, FreeBlock> fBits;
  int32_t fX1 = kEmptyCoord;
  int32_t fY1 = kEmptyCoord;
  int32_t fX2 = 0;
  int32_t fY2 = 0;
  TBitmapInfoHeader256 fBitmapInfoHeader1;
  // Drawing buffer of the screen drawing routines: the shown region of the
  // mask scaled to the destination size, rows bottom-up, with its row table.
  std::vector<uint8_t> fTmpBmp;
  int32_t fTmpBmpWidth = 0;
  int32_t fTmpBmpHeight = 0;
  std::vector<uint8_t*> fTmpBmpScanline;
  bool fFull = false;
  // A 1 x 1, 24-bit bitmap through which one outline pixel is drawn.
  std::unique_ptr<TBitmap> fDrawPixelBitmap;
  TRGB* fDrawPixelPtr = nullptr;
};

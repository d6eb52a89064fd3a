// The mask acting on platform bitmaps and canvases: copying platform bitmap
// pixels where the mask selects them, moving the selected area inside the
// mask, and drawing the selection on screen (marching ants, a marked outside
// area, an inverted area). Drawing works on a copy of the shown region scaled
// to the destination size in 14-bit fixed point and kept while that size
// stays the same.
#include "imaging/container/ie_mask.h"
#include "imaging/container/mask_bits.h"

#include "imaging/pixel/color_packing.h"
#include "imaging/pixel/value_helpers.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace ie_mask_bits;

constexpr int32_t kFixedShift = 14;
constexpr int64_t kFixedOne = int64_t(1) << kFixedShift;

TMaskCopyArea BitmapCopyArea(int32_t MaskW, int32_t MaskH, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                             int32_t SrcW, int32_t SrcH, int32_t DstW, int32_t DstH, bool DstOnlyMask,
                             bool SrcOnlyMask) {
  if (X1 == TIEMask::kEmptyCoord || Y1 == TIEMask::kEmptyCoord) return {};
  return ClampedCopyArea(MaskW, MaskH, X1, Y1, X2, Y2, SrcW, SrcH, DstW, DstH, DstOnlyMask, SrcOnlyMask);
}

// The fixed-point step of one destination pixel through the mask region;
// at least 1 so that the divisions by it stay defined for any zoom.
int64_t FixedStep(int32_t dxMask, int32_t dxDst) {
  return std::max<int64_t>(int64_t(double(dxMask) / double(dxDst) * double(kFixedOne)), 1);
}

int64_t TruncDiv(int64_t a, int64_t b) { return a / b; }

// Trunc of a scaled coordinate, kept in a range where the conversion is
// defined whatever the zoom.
int64_t TruncScaled(double v) { return int64_t(std::clamp(v, -4.0e18, 4.0e18)); }

int32_t ClampToInt32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// An origin Dst above or left of the destination: the hidden part of the
// destination and the mask span it covers are dropped along one axis.
void DropHiddenOrigin(int32_t& Dst, int32_t& DstSize, int32_t& Mask, int32_t& MaskSize) {
  if (Dst >= 0) return;
  const double ratio = double(MaskSize) / DstSize;
  const int64_t skip = std::lrint(-double(Dst) * ratio);
  DstSize += Dst;
  Mask = ClampToInt32(int64_t(Mask) + skip);
  MaskSize = int32_t(std::max<int64_t>(int64_t(MaskSize) - skip, 0));
  Dst = 0;
}

}  // namespace

void TIEMask::CopyBitmap(TBitmap* Dest, TBitmap* Source, bool DstOnlyMask, bool SrcOnlyMask) {
  if (!Dest || !Source) return;
  if (fX2 < fX1 && fY2 < fY1) return;
  EnsureBits();
  if (!fBits) return;
  const int32_t bpp = Source->BitsPerPixel();
  if (bpp != Dest->BitsPerPixel() || (bpp != 24 && bpp != 1)) return;
  const TMaskCopyArea area = BitmapCopyArea(fWidth, fHeight, fX1, fY1, fX2, fY2, Source->Width(), Source->Height(),
                                        Dest->Width(), Dest->Height(), DstOnlyMask, SrcOnlyMask);
  if (area.IsEmpty()) return;
  const bool oneBit = fBitsperpixel == 1;
  // Source and destination may be one bitmap: the source row is read aside.
  std::vector<uint8_t> srcRow(size_t(DIBScanlineBytes(Source->Width(), bpp)));
  for (int64_t y = area.y1; y <= area.y2; ++y) {
    const uint8_t* mrow = Row(int32_t(y));
    const auto* src = static_cast<const uint8_t*>(static_cast<const TBitmap*>(Source)->ScanLine(int32_t(y - area.srcY)));
    if (!src) continue;
    std::memcpy(srcRow.data(), src, srcRow.size());
    auto* dst = static_cast<uint8_t*>(Dest->ScanLine(int32_t(y - area.dstY)));
    if (!dst) continue;
    for (int64_t x = area.x1; x <= area.x2; ++x) {
      const uint8_t m = oneBit ? (BitAt(mrow, x) ? 255 : 0) : mrow[x];
      if (m == 0) continue;
      const int64_t sx = x - area.srcX, dx = x - area.dstX;
      if (bpp == 1) {
        SetBitAt(dst, dx, BitAt(srcRow.data(), sx));
      } else if (oneBit) {
        std::memcpy(dst + dx * 3, srcRow.data() + sx * 3, 3);
      } else {
        for (int32_t c = 0; c < 3; ++c) dst[dx * 3 + c] = Blend(dst[dx * 3 + c], srcRow[size_t(sx * 3 + c)], m);
      }
    }
  }
}

void TIEMask::TranslateBitmap(int32_t& ox, int32_t& oy, bool CutSel) {
  EnsureBits();
  if (!fBits) return;
  if (IsEmpty()) SyncRect();
  if (IsEmpty()) return;
  ClampRect();
  int64_t x1 = fX1, y1 = fY1, x2 = fX2, y2 = fY2;
  const int64_t w = fWidth, h = fHeight;
  if (CutSel) {
    if (ox + x1 < 0) x1 -= ox + x1;
    if (oy + y1 < 0) y1 -= oy + y1;
    if (ox + x2 >= w) x2 -= ox + x2 - w + 1;
    if (oy + y2 >= h) y2 -= oy + y2 - h + 1;
  } else {
    if (ox + x1 < 0) ox = int32_t(-x1);
    if (ox + x2 >= w) ox = int32_t(w - x2 - 1);
    if (oy + y1 < 0) oy = int32_t(-y1);
    if (oy + y2 >= h) oy = int32_t(h - y2 - 1);
  }
  if (ox == 0 && oy == 0) return;
  if (x2 < x1 || y2 < y1) {
    // The cut left nothing of the selection.
    Empty();
    return;
  }
  const int64_t dx = ox, dy = oy;
  if (fBitsperpixel == 1) {
    const int64_t bw = x2 - x1 + 1, bh = y2 - y1 + 1;
    const int64_t rowBytes = (bw + 7) / 8;
    std::vector<uint8_t> saved(size_t(rowBytes * bh), 0);
    for (int64_t y = y1; y <= y2; ++y) {
      const uint8_t* mrow = Row(int32_t(y));
      uint8_t* brow = saved.data() + (y - y1) * rowBytes;
      for (int64_t x = x1; x <= x2; ++x)
        if (BitAt(mrow, x)) SetBitAt(brow, x - x1, true);
    }
    std::memset(fBits.get(), 0, size_t(fRowLen * fHeight));
    for (int64_t y = y1; y <= y2; ++y) {
      const int64_t ty = y + dy;
      if (ty < 0 || ty >= h) continue;
      const uint8_t* brow = saved.data() + (y - y1) * rowBytes;
      uint8_t* mrow = Row(int32_t(ty));
      for (int64_t x = x1; x <= x2; ++x) {
        const int64_t tx = x + dx;
        if (tx >= 0 && tx < w && BitAt(brow, x - x1)) SetBitAt(mrow, tx, true);
      }
    }
  } else {
    const size_t blockSize = size_t(fRowLen * fHeight);
    std::vector<uint8_t> saved(fBits.get(), fBits.get() + blockSize);
    std::memset(fBits.get(), 0, blockSize);
    for (int64_t y = y1; y <= y2; ++y) {
      const int64_t ty = y + dy;
      if (ty < 0 || ty >= h) continue;
      const uint8_t* srow = saved.data() + (h - 1 - y) * fRowLen;
      uint8_t* mrow = Row(int32_t(ty));
      for (int64_t x = x1; x <= x2; ++x) {
        const int64_t tx = x + dx;
        if (tx >= 0 && tx < w) mrow[tx] = srow[x];
      }
    }
  }
  fX1 = int32_t(std::clamp<int64_t>(x1 + dx, 0, w - 1));
  fX2 = int32_t(std::clamp<int64_t>(x2 + dx, 0, w - 1));
  fY1 = int32_t(std::clamp<int64_t>(y1 + dy, 0, h - 1));
  fY2 = int32_t(std::clamp<int64_t>(y2 + dy, 0, h - 1));
}

void TIEMask::PrepareDrawingBuffer(int32_t dxDst, int32_t dyDst) {
  if (fTmpBmpWidth == dxDst && fTmpBmpHeight == dyDst && !fTmpBmp.empty() &&
      fTmpBmpScanline.size() == size_t(dyDst))
    return;
  FreeDrawingBuffer();
  const int64_t rowLen = ((int64_t(dxDst) * fBitsperpixel + 31) / 32) * 4;
  fTmpBmp.resize(size_t(rowLen * dyDst));
  fTmpBmpScanline.resize(size_t(dyDst));
  for (int64_t i = 0; i < dyDst; ++i) fTmpBmpScanline[size_t(i)] = fTmpBmp.data() + (dyDst - 1 - i) * rowLen;
  fTmpBmpWidth = dxDst;
  fTmpBmpHeight = dyDst;
}

void TIEMask::ScaleMaskRegion(int32_t dxDst, int32_t dyDst, int32_t xMask, int32_t yMask, int32_t dxMask,
                              int32_t dyMask) {
  if (dxDst < 1 || dyDst < 1) return;
  std::fill(fTmpBmp.begin(), fTmpBmp.end(), uint8_t(0));
  if (dxMask < 1 || dyMask < 1 || !fBits || fWidth < 1 || fHeight < 1 || IsEmpty()) return;
  const int64_t xStep = FixedStep(dxMask, dxDst), yStep = FixedStep(dyMask, dyDst);
  const double kx = double(dxDst) / dxMask, ky = double(dyDst) / dyMask;
  const int64_t c1 = std::max<int64_t>(TruncScaled(kx * (double(fX1) - xMask)), 0);
  const int64_t c2 = std::min<int64_t>(TruncScaled(kx * (double(fX2) - xMask + 1)), dxDst - 1);
  const int64_t r1 = std::max<int64_t>(TruncScaled(ky * (double(fY1) - yMask)), 0);
  const int64_t r2 = std::min<int64_t>(TruncScaled(ky * (double(fY2) - yMask + 1)), dyDst - 1);
  const bool oneBit = fBitsperpixel == 1;
  for (int64_t r = r1; r <= r2; ++r) {
    const int64_t my = std::clamp<int64_t>(((r * yStep) >> kFixedShift) + yMask, 0, fHeight - 1);
    const uint8_t* mrow = Row(int32_t(my));
    uint8_t* brow = fTmpBmpScanline[size_t(r)];
    for (int64_t c = c1; c <= c2; ++c) {
      const int64_t mx = std::clamp<int64_t>(((c * xStep) >> kFixedShift) + xMask, 0, fWidth - 1);
      if (oneBit) {
        if (BitAt(mrow, mx)) SetBitAt(brow, c, true);
      } else {
        brow[c] = mrow[mx];
      }
    }
  }
}

void TIEMask::DrawOutline(TCanvas* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xMask,
                          int32_t yMask, int32_t dxMask, int32_t dyMask, int32_t AniCounter, TColor Color1,
                          TColor Color2, TRect* actualRect) {
  if (!Dest || dxDst <= 0 || dyDst <= 0 || fX1 == kEmptyCoord || fY1 == kEmptyCoord) return;
  if (dxMask < 1 || dyMask < 1) return;
  EnsureBits();
  if (!fBits) return;
  const TRGB rgb1 = TColorToRGB(Color1), rgb2 = TColorToRGB(Color2);
  PrepareDrawingBuffer(dxDst, dyDst);
  ScaleMaskRegion(dxDst, dyDst, xMask, yMask, dxMask, dyMask);

  const int64_t xStep = FixedStep(dxMask, dxDst), yStep = FixedStep(dyMask, dyDst);
  const int64_t rowFirst = std::max<int64_t>(TruncDiv((int64_t(fY1) - yMask) * kFixedOne, yStep), 0);
  const int64_t rowLast = std::min<int64_t>(TruncDiv((int64_t(fY2) - yMask + 1) * kFixedOne, yStep) + 1, dyDst - 1);
  const int64_t colFirst = std::max<int64_t>(TruncDiv((int64_t(fX1) - xMask) * kFixedOne, xStep), 0);
  const int64_t colLast = std::min<int64_t>(TruncDiv((int64_t(fX2) - xMask + 1) * kFixedOne, xStep) + 1, dxDst - 1);
  if (actualRect)
    *actualRect = TRect(ClampToInt32(xDst + colFirst + 1), ClampToInt32(yDst + rowFirst + 1),
                        ClampToInt32(xDst + colLast - 1), ClampToInt32(yDst + rowLast - 1));

  Dest->Pen()->Style = psSolid;
  Dest->Pen()->Mode = pmCopy;

  const bool oneBit = fBitsperpixel == 1;
  auto selected = [&](int64_t c, int64_t r) {
    const uint8_t* brow = fTmpBmpScanline[size_t(r)];
    return oneBit ? BitAt(brow, c) : brow[c] != 0;
  };

  // One painter for all the pixels; a cosmetic pen without anti-aliasing
  // sets exactly the one pixel of each point.
  TCanvas::TPainter painter(Dest);
  if (!painter.IsActive()) return;
  QPainter& p = painter.Painter();
  p.setCompositionMode(QPainter::CompositionMode_Source);
  const QColor q1(rgb1.r, rgb1.g, rgb1.b), q2(rgb2.r, rgb2.g, rgb2.b);
  const QPen pen1(q1, 0), pen2(q2, 0);
  int currentPen = 0;
  for (int64_t r = rowFirst; r <= rowLast; ++r) {
    for (int64_t c = colFirst; c <= colLast; ++c) {
      if (!selected(c, r)) continue;
      bool onOutline;
      if (c == 0) {
        onOutline = xMask <= fX1;
      } else if (c == colLast) {
        onOutline = ((c * xStep) >> kFixedShift) + xMask >= fX2 || dxMask == fWidth;
      } else if (r == 0) {
        onOutline = yMask <= fY1;
      } else if (r == rowLast) {
        onOutline = ((r * yStep) >> kFixedShift) + yMask >= fY2 || dyMask == fHeight;
      } else {
        onOutline = false;
        const int64_t ra = std::max<int64_t>(r - 1, 0), rb = std::min<int64_t>(r + 1, dyDst - 1);
        for (int64_t rr = ra; rr <= rb && !onOutline; ++rr)
          for (int64_t cc = c - 1; cc <= c + 1; ++cc)
            if (!selected(cc, rr)) {
              onOutline = true;
              break;
            }
      }
      if (!onOutline) continue;
      const int64_t sx = xDst + c, sy = yDst + r;
      // Diagonal dashes of four pixels that move with the counter.
      const bool second = ((uint32_t(sx) + uint32_t(sy) + uint32_t(AniCounter)) & 7u) < 4u;
      const int wanted = second ? 2 : 1;
      if (wanted != currentPen) {
        p.setPen(second ? pen2 : pen1);
        currentPen = wanted;
      }
      p.drawPoint(int(sx), int(sy));
    }
  }
}

void TIEMask::DrawOuter(TBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xMask,
                        int32_t yMask, int32_t dxMask, int32_t dyMask, int32_t AlphaBlend, TColor Color) {
  if (!Dest || dxDst < 1 || dyDst < 1 || fX1 == kEmptyCoord || fY1 == kEmptyCoord) return;
  if (Dest->BitsPerPixel() != 24 || dxMask < 1 || dyMask < 1) return;
  EnsureBits();
  if (!fBits) return;
  // An origin above or left of the bitmap: the hidden part is dropped.
  DropHiddenOrigin(yDst, dyDst, yMask, dyMask);
  DropHiddenOrigin(xDst, dxDst, xMask, dxMask);
  if (dxDst < 1 || dyDst < 1 || dxMask < 1 || dyMask < 1) return;
  PrepareDrawingBuffer(dxDst, dyDst);
  ScaleMaskRegion(dxDst, dyDst, xMask, yMask, dxMask, dyMask);

  const int64_t xStep = FixedStep(dxMask, dxDst), yStep = FixedStep(dyMask, dyDst);
  const int64_t rowFirst = std::max<int64_t>(TruncDiv(-int64_t(yMask) * kFixedOne, yStep), 0);
  const int64_t rowLast = std::min<int64_t>(
      {TruncDiv((int64_t(fHeight) - yMask) * kFixedOne, yStep) + 1, int64_t(dyDst) - 1, int64_t(Dest->Height()) - 1});
  const int64_t colFirst = std::max<int64_t>(TruncDiv(-int64_t(xMask) * kFixedOne, xStep), 0);
  const int64_t colLast = std::min<int64_t>(
      {TruncDiv((int64_t(fWidth) - xMask) * kFixedOne, xStep) + 1, int64_t(dxDst) - 1, int64_t(Dest->Width()) - 1});
  const TRGB rgb = TColorToRGB(Color);
  const double x = AlphaBlend / 255.0;
  const bool oneBit = fBitsperpixel == 1;
  auto mix = [&](uint8_t colour, uint8_t old) {
    // Weights outside 0..1 would leave the byte range.
    return ClampByte(int32_t(std::clamp(colour * x + old * (1.0 - x), -1.0, 256.0)));
  };
  for (int64_t r = rowFirst; r <= rowLast; ++r) {
    const int64_t dy = yDst + r;
    if (dy >= Dest->Height()) break;
    auto* drow = static_cast<uint8_t*>(Dest->ScanLine(int32_t(dy)));
    if (!drow) break;
    const uint8_t* brow = fTmpBmpScanline[size_t(r)];
    for (int64_t c = colFirst; c <= colLast; ++c) {
      const int64_t dx = xDst + c;
      if (dx >= Dest->Width()) break;
      const bool inside = oneBit ? BitAt(brow, c) : brow[c] != 0;
      if (inside) continue;
      uint8_t* px = drow + dx * 3;
      if (AlphaBlend == -1) {
        if ((r & 1) == (c & 1)) px[0] = px[1] = px[2] = 97;
      } else {
        px[0] = mix(rgb.b, px[0]);
        px[1] = mix(rgb.g, px[1]);
        px[2] = mix(rgb.r, px[2]);
      }
    }
  }
}

void TIEMask::InvertCanvas(TCanvas* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xMask,
                           int32_t yMask, int32_t dxMask, int32_t dyMask) {
  if (!Dest || fBitsperpixel != 1 || IsEmpty()) return;
  if (dxDst == 0 || dyDst == 0 || dxMask < 1 || dyMask < 1) return;
  EnsureBits();
  if (!fBits || fWidth < 1 || fHeight < 1) return;
  fBitmapInfoHeader1.biWidth = fWidth;
  fBitmapInfoHeader1.biHeight = fHeight;
  // The mask as a two-colour image, rows top-down: black leaves the canvas,
  // white inverts it.
  QImage mono(fWidth, fHeight, QImage::Format_Mono);
  if (mono.isNull()) return;
  mono.setColorCount(2);
  const auto& pal = fBitmapInfoHeader1.Palette;
  mono.setColor(0, qRgb(pal[0].rgbRed, pal[0].rgbGreen, pal[0].rgbBlue));
  mono.setColor(1, qRgb(pal[1].rgbRed, pal[1].rgbGreen, pal[1].rgbBlue));
  const size_t bytes = size_t(std::min<int64_t>(fRowLen, mono.bytesPerLine()));
  for (int32_t y = 0; y < fHeight; ++y) std::memcpy(mono.scanLine(y), Row(y), bytes);
  const TCopyMode saved = Dest->CopyMode();
  Dest->SetCopyMode(cmSrcInvert);
  Dest->StretchBlt(TRect(xDst, yDst, ClampToInt32(int64_t(xDst) + dxDst), ClampToInt32(int64_t(yDst) + dyDst)), mono,
                   TRect(xMask, yMask, ClampToInt32(int64_t(xMask) + dxMask), ClampToInt32(int64_t(yMask) + dyMask)));
  Dest->SetCopyMode(saved);
}

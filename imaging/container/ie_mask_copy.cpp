// Image pixels copied where a mask selects them: how a processing result is
// pasted back into the selection and a selection cut out into a bitmap of its
// own. A 1-bit mask copies selected pixels; an 8-bit mask blends them in by
// its value, d + floor(m (s - d) / 256).
#include "imaging/container/ie_mask.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/mask_bits.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace ie_mask_bits;

// The loop of both copies: mask rows y1..y2 and columns x1..x2, each
// position also inside the mask and inside both bitmaps at their offsets.
TMaskCopyArea CopyArea(int32_t MaskW, int32_t MaskH, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t SrcW,
                       int32_t SrcH, int32_t DstW, int32_t DstH, bool DstOnlyMask, bool SrcOnlyMask) {
  int64_t x2 = X2, y2 = Y2;
  if (SrcOnlyMask) {
    x2 = std::min<int64_t>(int64_t(X1) + std::min<int64_t>(int64_t(X2) - X1, SrcW - 1), DstW - 1);
    y2 = std::min<int64_t>(int64_t(Y1) + std::min<int64_t>(int64_t(Y2) - Y1, SrcH - 1), DstH - 1);
  }
  if (x2 < X1 && y2 < Y1) return {};
  return ClampedCopyArea(MaskW, MaskH, X1, Y1, x2, y2, SrcW, SrcH, DstW, DstH, DstOnlyMask, SrcOnlyMask);
}

}  // namespace

void TIEMask::CopyIEBitmap(TIEBitmap* Dest, TIEBitmap* Source, bool DstOnlyMask, bool SrcOnlyMask,
                           bool UseAlphaChannel) {
  if (!Dest || !Source) return;
  EnsureBits();
  const TMaskCopyArea area = CopyArea(fWidth, fHeight, fX1, fY1, fX2, fY2, Source->Width(), Source->Height(),
                                        Dest->Width(), Dest->Height(), DstOnlyMask, SrcOnlyMask);
  if (!fBits || area.IsEmpty()) return;
  const TIEPixelFormat sf = Source->PixelFormat(), df = Dest->PixelFormat();
  const bool oneBit = fBitsperpixel == 1;

  enum class Op { None, Bytes, Blend3Into4, Bits, Typed };
  Op op = Op::None;
  int32_t bytes = 0;  // pixel size for Bytes; channels blended for an 8-bit mask
  if (sf == df) {
    switch (sf) {
      case ie32RGB: op = Op::Bytes; bytes = oneBit ? 4 : 3; break;
      case ie24RGB: op = Op::Bytes; bytes = 3; break;
      case ie8g:
      case ie8p: op = Op::Bytes; bytes = 1; break;
      case ie1g: op = Op::Bits; break;
      case ie16g:
      case ie32f:
      case ieCMYK:
      case ie48RGB:
      case ieCIELab: op = oneBit ? Op::Typed : Op::None; break;
      default: break;
    }
  } else if (sf == ie24RGB && df == ie32RGB && !oneBit) {
    op = Op::Blend3Into4;
  }

  if (op == Op::Typed) {
    for (int64_t y = area.y1; y <= area.y2; ++y) {
      const uint8_t* mrow = Row(int32_t(y));
      const int32_t sy = int32_t(y - area.srcY), dy = int32_t(y - area.dstY);
      for (int64_t x = area.x1; x <= area.x2; ++x) {
        if (!BitAt(mrow, x)) continue;
        const int32_t sx = int32_t(x - area.srcX), dx = int32_t(x - area.dstX);
        switch (sf) {
          case ie16g: Dest->SetPixels_ie16g(dx, dy, Source->GetPixels_ie16g(sx, sy)); break;
          case ie32f: Dest->SetPixels_ie32f(dx, dy, Source->GetPixels_ie32f(sx, sy)); break;
          case ieCMYK: Dest->SetPixels_ieCMYK(dx, dy, Source->GetPixels_ieCMYK(sx, sy)); break;
          case ie48RGB: Dest->SetPixels_ie48RGB(dx, dy, Source->GetPixels_ie48RGB(sx, sy)); break;
          case ieCIELab: Dest->SetPixels_ieCIELab(dx, dy, Source->GetPixels_ieCIELab(sx, sy)); break;
          default: break;
        }
      }
    }
  } else if (op != Op::None) {
    // The source row is copied aside: source and destination may be one
    // container whose rows are valid one at a time.
    std::vector<uint8_t> srcRow(size_t(std::max<int64_t>(Source->RowLen(), 0)));
    const int32_t srcBytes = op == Op::Blend3Into4 ? 3 : (sf == ie32RGB ? 4 : bytes);
    const int32_t dstBytes = op == Op::Blend3Into4 ? 4 : srcBytes;
    for (int64_t y = area.y1; y <= area.y2; ++y) {
      const uint8_t* mrow = Row(int32_t(y));
      const auto* src = static_cast<const uint8_t*>(Source->GetScanline(int32_t(y - area.srcY)));
      if (!src) continue;
      std::memcpy(srcRow.data(), src, srcRow.size());
      auto* dst = static_cast<uint8_t*>(Dest->GetScanline(int32_t(y - area.dstY)));
      if (!dst) continue;
      for (int64_t x = area.x1; x <= area.x2; ++x) {
        const int64_t sx = x - area.srcX, dx = x - area.dstX;
        const uint8_t m = oneBit ? (BitAt(mrow, x) ? 255 : 0) : mrow[x];
        if (m == 0) continue;
        if (op == Op::Bits) {
          SetBitAt(dst, dx, BitAt(srcRow.data(), sx));
          continue;
        }
        const uint8_t* s = srcRow.data() + sx * srcBytes;
        uint8_t* d = dst + dx * dstBytes;
        if (oneBit) {
          std::memcpy(d, s, size_t(bytes));
        } else {
          const int32_t channels = op == Op::Blend3Into4 ? 3 : bytes;
          for (int32_t c = 0; c < channels; ++c) d[c] = Blend(d[c], s[c], m);
        }
      }
    }
    if (sf == ie8p && df == ie8p) Source->CopyPaletteTo(Dest);
  }

  if (UseAlphaChannel && (Dest->HasAlphaChannel(false) || Source->HasAlphaChannel(false)))
    CopyIEBitmapAlpha(Dest, Source, DstOnlyMask, SrcOnlyMask);
}

void TIEMask::CopyIEBitmapAlpha(TIEBitmap* Dest, TIEBitmap* Source, bool DstOnlyMask, bool SrcOnlyMask) {
  if (!Dest || !Source) return;
  EnsureBits();
  const TMaskCopyArea area = CopyArea(fWidth, fHeight, fX1, fY1, fX2, fY2, Source->Width(), Source->Height(),
                                        Dest->Width(), Dest->Height(), DstOnlyMask, SrcOnlyMask);
  if (!fBits || area.IsEmpty()) return;
  TIEBitmap* srcAlpha = Source->AlphaChannelOpt();
  TIEBitmap* dstAlpha = Dest->AlphaChannel();
  if (!dstAlpha) return;
  // A source without alpha is opaque everywhere.
  std::vector<uint8_t> opaque(size_t(std::max(Source->Width(), 0)), 255);
  std::vector<uint8_t> srcRow(opaque.size());
  for (int64_t y = area.y1; y <= area.y2; ++y) {
    const int32_t sy = int32_t(y - area.srcY), dy = int32_t(y - area.dstY);
    if (dy >= dstAlpha->Height()) continue;
    const uint8_t* sa = opaque.data();
    if (srcAlpha) {
      const auto* row = sy < srcAlpha->Height() ? static_cast<const uint8_t*>(srcAlpha->GetScanline(sy)) : nullptr;
      if (!row) continue;
      std::memcpy(srcRow.data(), row, size_t(std::min<int64_t>(srcAlpha->Width(), int64_t(srcRow.size()))));
      sa = srcRow.data();
    }
    auto* da = static_cast<uint8_t*>(dstAlpha->GetScanline(dy));
    if (!da) continue;
    const uint8_t* mrow = Row(int32_t(y));
    const int64_t xEnd = std::min<int64_t>(area.x2, area.dstX + dstAlpha->Width() - 1);
    for (int64_t x = area.x1; x <= xEnd; ++x) {
      const int64_t sx = x - area.srcX, dx = x - area.dstX;
      if (fBitsperpixel == 1)
        da[dx] = BitAt(mrow, x) ? sa[sx] : 0;
      else
        da[dx] = mrow[x] != 0 ? std::min(sa[sx], mrow[x]) : 0;
    }
  }
  dstAlpha->SetFull(false);
}

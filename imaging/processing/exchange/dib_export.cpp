// Packed DIB export, bit-run copies, platform bitmap copies and flips, and
// the quarter turns of 24-bit and 8-bit images.
#include "imaging/processing/exchange/dib_export.h"

#include "imaging/container/dib_bitmap.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/debug_log.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/processing/exchange/dib_import.h"
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int32_t kInfoHeaderSize = 40;
// Bytes the block holds beyond header, table and rows.
constexpr int64_t kDIBSlack = 4;

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Trunc(Dpi x 39.3700787); what does not fit a header field gives 0.
uint32_t PelsPerMeter(int32_t Dpi) {
  const double v = std::trunc(double(Dpi) * 39.3700787);
  if (!(v >= 0) || v > double(INT32_MAX)) return 0;
  return uint32_t(v);
}

}  // namespace

TIEGlobalMemory _CopyBitmaptoDIBEx(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t DpiX,
                                   int32_t DpiY) {
  WriteDebugLog(QStringLiteral("_CopyBitmaptoDIBEx: begin"));
  if (!Bitmap) return {};
  const TIEPixelFormat format = Bitmap->PixelFormat();
  if (format != ie1g && format != ie8p && format != ie8g && format != ie24RGB) {
    WriteDebugLog(QStringLiteral("_CopyBitmaptoDIBEx: not supported pixel format, converting to 24bit and recurse"));
    TIEBitmap copy;
    copy.AssignEx(Bitmap, false);
    if (!copy.IsEmpty()) {
      copy.SetPixelFormat(ie24RGB);
      // A format the container cannot turn into 24 bits would recurse for ever.
      if (copy.PixelFormat() != ie24RGB) return {};
      return _CopyBitmaptoDIBEx(&copy, x1, y1, x2, y2, DpiX, DpiY);
    }
    if (format == ieNull) return {};
  }
  if (x2 == 0) x2 = Bitmap->Width();
  if (y2 == 0) y2 = Bitmap->Height();
  // Only a rectangle inside the image has rows to copy.
  if (x1 < 0 || y1 < 0 || x2 > Bitmap->Width() || y2 > Bitmap->Height() || x2 <= x1 || y2 <= y1) return {};
  const int32_t w = x2 - x1;
  const int32_t h = y2 - y1;
  const int32_t bits = format == ie1g ? 1 : (format == ie24RGB ? 24 : 8);
  const int64_t tableSize = format == ie1g ? 8 : (bits == 8 ? 1024 : 0);
  const int64_t rowBytes = ((int64_t(w) * bits + 31) / 32) * 4;
  const int64_t size = kInfoHeaderSize + tableSize + rowBytes * h + kDIBSlack;
  WriteDebugLog(QStringLiteral("_CopyBitmaptoDIBEx: allocate %1 bytes").arg(size));
  if (size > int64_t(INT32_MAX)) return {};
  TIEGlobalMemory dib = TIEGlobalMemory::Allocate(size_t(size));
  if (dib.IsNull()) return {};

  uint8_t* p = dib.Lock();
  PutU32(p + 0, kInfoHeaderSize);
  PutU32(p + 4, uint32_t(w));
  PutU32(p + 8, uint32_t(h));
  PutU16(p + 12, 1);
  PutU16(p + 14, uint16_t(bits));
  PutU32(p + 24, PelsPerMeter(DpiX));
  PutU32(p + 28, PelsPerMeter(DpiY));
  uint8_t* table = p + kInfoHeaderSize;
  uint8_t* rows = table + tableSize;
  if (format == ie1g) {
    WriteDebugLog(QStringLiteral("_CopyBitmaptoDIBEx: ie1g"));
    std::memset(table + 4, 0xFF, 4);
  } else if (bits == 8) {
    WriteDebugLog(QStringLiteral("_CopyBitmaptoDIBEx: ie8g or ie8p"));
    for (int32_t i = 0; i < 256; ++i) {
      const TRGB c = format == ie8g ? TRGB{uint8_t(i), uint8_t(i), uint8_t(i)} : Bitmap->GetPalette(i);
      table[4 * i] = c.b;
      table[4 * i + 1] = c.g;
      table[4 * i + 2] = c.r;
    }
  } else {
    WriteDebugLog(QStringLiteral("_CopyBitmaptoDIBEx: ie24RGB"));
  }
  const int32_t sourceLength = int32_t(std::min<int64_t>(Bitmap->RowLen(), INT32_MAX));
  // A DIB stores its rows bottom up.
  proc_rows::ForEachRow(Bitmap, y1, y2, proc_rows::TRowUse::kRead, [&](const uint8_t* src, int32_t y) {
    uint8_t* dst = rows + rowBytes * (y2 - 1 - y);
    if (bits == 1)
      IECopyBits(dst, src, 0, x1, w, sourceLength);
    else
      std::memcpy(dst, src + int64_t(x1) * (bits / 8), size_t(w) * size_t(bits / 8));
  });
  return dib;
}

int32_t IECopyDIBToDibBitmap(const uint8_t* DIB, size_t Size, TIEDibbitmap* Target, const uint8_t* Bits,
                             size_t BitsSize) {
  return IEReadDIB(DIB, Size, Target, Bits, BitsSize, TIEDIBTarget::DibSection);
}

int32_t IECopyDIBToDibBitmap(const TIEGlobalMemory& DIB, TIEDibbitmap* Target, const uint8_t* Bits,
                             size_t BitsSize) {
  return IECopyDIBToDibBitmap(DIB.Lock(), DIB.Size(), Target, Bits, BitsSize);
}

// ---- Bit runs ----------------------------------------------------------------------------

void IECopyBits(void* Dest, const void* Source, int32_t DestBit, int32_t SourceBit, int32_t Count,
                int32_t SourceLength) {
  if (!Dest || !Source || Count < 1 || DestBit < 0 || SourceBit < 0) return;
  const auto* src = static_cast<const uint8_t*>(Source);
  auto* dst = static_cast<uint8_t*>(Dest);
  // The source bytes the run touches, in a scratch buffer that ends in
  // zeros, so that the shifts below never look past what was fetched.
  const int64_t firstByte = SourceBit / 8;
  const int32_t srcShift = SourceBit % 8;
  const int64_t need = (int64_t(srcShift) + Count + 7) / 8;
  std::vector<uint8_t> scratch(size_t(need) + 8, 0);
  const int64_t avail = std::clamp<int64_t>(int64_t(SourceLength) - firstByte, 0, need);
  if (avail > 0) std::memcpy(scratch.data(), src + firstByte, size_t(avail));
  // Aligned to bit 0: aligned[i] holds run bits 8i .. 8i + 7.
  const int64_t runBytes = (int64_t(Count) + 7) / 8;
  std::vector<uint8_t> aligned(size_t(runBytes) + 1, 0);
  for (int64_t i = 0; i < runBytes; ++i)
    aligned[size_t(i)] = uint8_t((unsigned(scratch[size_t(i)]) << srcShift) |
                                 (srcShift ? unsigned(scratch[size_t(i) + 1]) >> (8 - srcShift) : 0u));
  // Shifted right by the destination offset and merged.
  const int32_t dstShift = DestBit % 8;
  uint8_t* d = dst + DestBit / 8;
  const int64_t lastBit = int64_t(dstShift) + Count;  // exclusive, from d's first bit
  const int64_t outBytes = (lastBit + 7) / 8;
  for (int64_t i = 0; i < outBytes; ++i) {
    const unsigned hi = i > 0 ? unsigned(aligned[size_t(i) - 1]) << (8 - dstShift) : 0u;
    const unsigned lo = i < int64_t(aligned.size()) ? unsigned(aligned[size_t(i)]) >> dstShift : 0u;
    const uint8_t value = uint8_t(dstShift ? (hi | lo) : aligned[size_t(i)]);
    // The bits of this byte that belong to the run.
    unsigned mask = 0xFFu;
    if (i == 0) mask &= 0xFFu >> dstShift;
    if (i == outBytes - 1 && lastBit % 8) mask &= 0xFFu << (8 - lastBit % 8);
    d[i] = uint8_t((d[i] & ~mask) | (value & mask));
  }
}

int32_t IECopyBitRun(void* Dest, const void* Source, int32_t DestBit, int32_t SourceBit, int32_t Count) {
  if (!Dest || !Source || Count < 1 || DestBit < 0 || SourceBit < 0) return DestBit + std::max(Count, 0);
  const auto* src = static_cast<const uint8_t*>(Source);
  auto* dst = static_cast<uint8_t*>(Dest);
  for (int64_t i = 0; i < Count; ++i) {
    const int64_t s = int64_t(SourceBit) + i, d = int64_t(DestBit) + i;
    const uint8_t mask = uint8_t(0x80u >> (d & 7));
    if ((src[s >> 3] >> (7 - (s & 7))) & 1u)
      dst[d >> 3] |= mask;
    else
      dst[d >> 3] &= uint8_t(~mask);
  }
  return DestBit + Count;
}

// ---- Platform bitmaps --------------------------------------------------------------------

void IECopyTBitmap(TBitmap* Source, TBitmap* Dest) {
  if (!Source || !Dest || Source == Dest) return;
  const TPixelFormat format = Source->PixelFormat();
  if (Source->Width() == 0 || Source->Height() == 0) {
    Dest->SetSize(1, 1);
    Dest->SetPixelFormat(format);
    return;
  }
  if (Dest->Width() != Source->Width() || Dest->Height() != Source->Height() || Dest->PixelFormat() != format) {
    Dest->SetSize(1, 1);
    Dest->SetPixelFormat(format);
    Dest->SetSize(Source->Width(), Source->Height());
  }
  // The colour table goes along, so that the indices mean the same colours.
  if (const int32_t n = Source->PaletteCount(); n > 0) {
    std::vector<TRGBQuad> table(static_cast<size_t>(n));
    Source->GetDIBColorTable(0, n, table.data());
    Dest->SetDIBColorTable(0, n, table.data());
  }
  const int64_t rowBytes = VclScanlineByteLength(Source->Width(), format);
  const int64_t bytes = std::min<int64_t>({rowBytes, Source->BytesPerScanline(), Dest->BytesPerScanline()});
  if (bytes <= 0) return;
  for (int32_t y = 0; y < Source->Height(); ++y) std::memcpy(Dest->ScanLine(y), Source->ScanLine(y), size_t(bytes));
}

void IEFlipTBitmapVertical(TBitmap* Bitmap) {
  if (!Bitmap || VclPixelFormatBits(Bitmap->PixelFormat()) == 0 || Bitmap->Height() < 2) return;
  const int64_t rowBytes =
      std::min<int64_t>(VclScanlineByteLength(Bitmap->Width(), Bitmap->PixelFormat()), Bitmap->BytesPerScanline());
  std::vector<uint8_t> temp(size_t(std::max<int64_t>(rowBytes, 0)));
  const int32_t h = Bitmap->Height();
  for (int32_t r = 0; r < h / 2; ++r) {
    auto* a = static_cast<uint8_t*>(Bitmap->ScanLine(r));
    auto* b = static_cast<uint8_t*>(Bitmap->ScanLine(h - 1 - r));
    std::memcpy(temp.data(), a, temp.size());
    std::memcpy(a, b, temp.size());
    std::memcpy(b, temp.data(), temp.size());
  }
}

// ---- Quarter turns ---------------------------------------------------------------------------

namespace {

// Dest row c, column r takes source (row, column) given by Pick.
template <int Bytes, bool Right>
void QuarterTurn(TIEBitmap* Source, TIEBitmap* Dest) {
  if (!Source || !Dest || Source == Dest) return;
  const TIEPixelFormat format = Source->PixelFormat();
  if (Bytes == 3 ? format != ie24RGB : PixelFormatBitsPerPixel(format) != 8) return;
  const int32_t W = Source->Width(), H = Source->Height();
  if (!Dest->Allocate(H, W, format, -1, 255)) return;
  if (format == ie8p) Source->CopyPaletteTo(Dest);
  // Rows of the source are read one at a time; each fills one column.
  proc_rows::ForEachRow(Source, 0, H, proc_rows::TRowUse::kRead, [&](const uint8_t* src, int32_t sy) {
    // Right: source row H - 1 - r is destination column r.
    // Left: source row r is destination column r, rows counted from the bottom.
    const int32_t column = Right ? H - 1 - sy : sy;
    for (int32_t c = 0; c < W; ++c) {
      const int32_t row = Right ? c : W - 1 - c;
      uint8_t* dst = proc_rows::RowOf(Dest, row, proc_rows::TRowUse::kWrite);
      std::memcpy(dst + int64_t(column) * Bytes, src + int64_t(c) * Bytes, Bytes);
    }
  });
  Dest->UnmapAllRows();
}

}  // namespace

void IEQuarterTurnRight24(TIEBitmap* Source, TIEBitmap* Dest) { QuarterTurn<3, true>(Source, Dest); }
void IEQuarterTurnRight8(TIEBitmap* Source, TIEBitmap* Dest) { QuarterTurn<1, true>(Source, Dest); }
void IEQuarterTurnLeft24(TIEBitmap* Source, TIEBitmap* Dest) { QuarterTurn<3, false>(Source, Dest); }
void IEQuarterTurnLeft8(TIEBitmap* Source, TIEBitmap* Dest) { QuarterTurn<1, false>(Source, Dest); }

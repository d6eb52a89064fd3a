// Exchange of pixels with the platform: a container's image written into a
// TBitmap and a TBitmap's pixels taken into a container; packed
// device-independent bitmaps (a 40-byte header, a colour table, the rows
// bottom-up) made from a container and read back; and the clipboard built on
// them. A DIB that is read comes from other programs: every header field is
// checked against the bytes that are really there.
#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "imaging/container/dib_bitmap.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/clipboard.h"
#include "imaging/pixel/image_memory.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/byte_reader.h"
#include "platform/widgets/image_list.h"
#include "platform/rtl/streams.h"

namespace {

void SetGreyTable(TBitmap* Dest) {
  std::array<TRGBQuad, 256> greys{};
  for (int32_t i = 0; i < 256; ++i) greys[size_t(i)] = TRGBQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  Dest->SetDIBColorTable(0, 256, greys.data());
}

// Trunc(v * 255) keeping its low byte; values a 64-bit integer cannot hold
// (and NaN) give 0 rather than an undefined conversion.
uint8_t FloatToGreyByte(float v) {
  const double scaled = std::trunc(double(v) * 255.0);
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18) return 0;
  return uint8_t(uint64_t(int64_t(scaled)) & 0xFFu);
}

}  // namespace

void TIEBitmap::CopyToTBitmap(TBitmap* Dest, bool AlphaToRGBA) {
  if (!Dest) return;
  if (AlphaToRGBA && PixelFormat() == ie24RGB && HasAlphaChannel(false)) SynchronizeRGBA(false, true);
  Dest->SetSize(1, 1);
  const TIEPixelFormat format = PixelFormat();
  switch (format) {
    case ie1g:
      Dest->SetPixelFormat(pf1bit);
      Dest->SetMonochrome(true);
      break;
    case ie8p: {
      Dest->SetPixelFormat(pf8bit);
      std::array<TRGBQuad, 256> table{};
      const int32_t count = std::clamp(PaletteLength(), 0, 256);
      for (int32_t i = 0; i < count; ++i) {
        const TRGB c = GetPalette(i);
        table[size_t(i)] = TRGBQuad{c.b, c.g, c.r, 0};
      }
      Dest->SetDIBColorTable(0, 256, table.data());
      break;
    }
    case ie8g:
    case ie16g:
    case ie32f:
      Dest->SetPixelFormat(pf8bit);
      SetGreyTable(Dest);
      break;
    case ie24RGB:
      Dest->SetPixelFormat(pf24bit);
      break;
    case ie32RGB:
      Dest->SetPixelFormat(pf32bit);
      break;
    case ieCMYK:
      throw EIEException("CMYK to TBitmap not supported");
    case ie48RGB:
      throw EIEException("RGB48 to TBitmap not supported");
    case ieCIELab:
      throw EIEException("CIELab to TBitmap not supported");
    default:
      return;  // ieNull and the like: nothing to copy
  }
  const int32_t width = Width();
  const int32_t height = Height();
  Dest->SetSize(width, height);
  if (width <= 0 || height <= 0) return;
  const int64_t bytes = std::min<int64_t>(RowLen(), Dest->BytesPerScanline());
  for (int32_t y = 0; y < height; ++y) {
    const void* src = GetScanline(y);
    auto* dst = static_cast<uint8_t*>(Dest->ScanLine(y));
    if (!src) continue;
    if (format == ie16g) {
      const auto* words = static_cast<const uint16_t*>(src);
      for (int32_t x = 0; x < width; ++x) dst[x] = uint8_t(words[x] >> 8);
    } else if (format == ie32f) {
      const auto* values = static_cast<const float*>(src);
      for (int32_t x = 0; x < width; ++x) dst[x] = FloatToGreyByte(values[x]);
    } else if (bytes > 0) {
      std::memcpy(dst, src, size_t(bytes));
    }
  }
  UnmapAllRows();
}

void TIEBitmap::CopyFromTBitmap(TBitmap* Source, bool SyncRGBA) {
  if (!Source) return;
  const int32_t width = Source->Width();
  const int32_t height = Source->Height();
  if (fLocation == ieMemory || fLocation == ieFile) {
    TPixelFormat sourceFormat = Source->PixelFormat();
    // A device bitmap shares the 24-bit layout: reading it as such is what a
    // converted copy would give.
    if (sourceFormat == pfDevice) sourceFormat = pf24bit;
    if (sourceFormat == pf1bit && Source->Monochrome()) {
      if (Allocate(width, height, ie1g, -1, 255)) {
        const int64_t bytes = std::min<int64_t>(RowLen(), Source->BytesPerScanline());
        for (int32_t y = 0; y < height; ++y)
          if (void* dst = GetScanline(y)) std::memcpy(dst, Source->ScanLine(y), size_t(bytes));
      }
    } else if (sourceFormat == pf1bit || sourceFormat == pf4bit || sourceFormat == pf8bit) {
      if (Allocate(width, height, ie8p, -1, 255)) {
        LoadPaletteFromTBitmap(Source, sourceFormat == pf1bit ? 2 : sourceFormat == pf4bit ? 16 : 256);
        for (int32_t y = 0; y < height; ++y) {
          auto* dst = static_cast<uint8_t*>(GetScanline(y));
          const auto* src = static_cast<const uint8_t*>(Source->ScanLine(y));
          if (!dst) continue;
          if (sourceFormat == pf1bit) {
            for (int32_t x = 0; x < width; ++x) dst[x] = uint8_t((src[x >> 3] >> (7 - (x & 7))) & 1u);
          } else if (sourceFormat == pf4bit) {
            for (int32_t x = 0; x < width; ++x) {
              const uint8_t b = src[x >> 1];
              dst[x] = (x & 1) ? uint8_t(b & 0x0Fu) : uint8_t(b >> 4);
            }
          } else {
            std::memcpy(dst, src, size_t(width));
          }
        }
      }
    } else if (sourceFormat == pf15bit || sourceFormat == pf16bit) {
      if (Allocate(width, height, ie24RGB, -1, 255)) {
        for (int32_t y = 0; y < height; ++y) {
          auto* dst = static_cast<TRGB*>(GetScanline(y));
          const auto* src = static_cast<const uint8_t*>(Source->ScanLine(y));
          if (!dst) continue;
          for (int32_t x = 0; x < width; ++x) {
            const uint32_t w = TByteReader::Load16(src + 2 * x, true);
            if (sourceFormat == pf15bit) {
              dst[x].r = uint8_t(((w & 0x7C00u) >> 10) << 3);
              dst[x].g = uint8_t(((w & 0x3E0u) >> 5) << 3);
            } else {
              dst[x].r = uint8_t(((w & 0xF800u) >> 11) << 3);
              dst[x].g = uint8_t(((w & 0x7E0u) >> 5) << 2);
            }
            dst[x].b = uint8_t((w & 0x1Fu) << 3);
          }
        }
      }
    } else if (sourceFormat == pf24bit || sourceFormat == pf32bit) {
      const bool rgba = sourceFormat == pf32bit;
      if (rgba) fAlphaLocation = iaRGBA;
      if (Allocate(width, height, rgba ? ie32RGB : ie24RGB, -1, 255)) {
        if (rgba) fAlphaLocation = iaRGBA;
        const int64_t bytes = std::min<int64_t>(RowLen(), Source->BytesPerScanline());
        for (int32_t y = 0; y < height; ++y)
          if (void* dst = GetScanline(y)) std::memcpy(dst, Source->ScanLine(y), size_t(bytes));
      }
    }
    // pfCustom: the image stays as it was.
    UnmapAllRows();
    fFull = false;
  } else if (fLocation == ieTBitmap) {
    if (!fBitmap) {
      fBitmap = new TBitmap();
      fBitmapOwner = TIEStorageOwner::Container;
    }
    if (Source != fBitmap) fBitmap->Assign(Source);
    // Only these layouts match a container format row for row; the copy is
    // converted, the caller's bitmap is left as it is.
    const TPixelFormat f = fBitmap->PixelFormat();
    if (f != pf1bit && f != pf24bit && f != pf32bit) fBitmap->SetPixelFormat(pf24bit);
    TIEPixelFormat format = ie24RGB;
    if (fBitmap->PixelFormat() == pf1bit) format = ie1g;
    if (fBitmap->PixelFormat() == pf32bit) format = ie32RGB;
    fWidth = fBitmap->Width();
    fHeight = fBitmap->Height();
    fPixelFormat = format;
    fBitCount = PixelFormatBitsPerPixel(format);
    fChannelCount = PixelFormatChannelCount(format);
    fRowLen = std::min<int64_t>(ScanlineByteLength(fWidth, fBitCount, fBitAlignment), fBitmap->BytesPerScanline());
    fAlphaLocation = format == ie32RGB ? iaRGBA : iaAlphaChannel;
    BuildTBitmapScanlines();
  }
  if (SyncRGBA && PixelFormat() == ie32RGB)
    SynchronizeRGBA(true, true);
  else
    Changed();
}

namespace {

constexpr int32_t kInfoHeaderSize = 40;
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;
// Larger sides are refused: no program hands such a picture over.
constexpr int64_t kMaxDIBSide = 1 << 28;

const char* const kRawFormatName = "VAZUZAD RAW FORMAT";
const char* const kPNGFormatName = "PNG";

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

int64_t DIBStride(int64_t Width, int32_t BitCount) { return ((Width * BitCount + 31) / 32) * 4; }

// Dots per inch to pixels per metre, rounded half to even.
uint32_t DpiToPelsPerMeter(int32_t Dpi) {
  if (Dpi <= 0) return 0;
  return uint32_t(std::nearbyint(double(Dpi) / 0.0254));
}

// The value under Mask, scaled to 8 bits.
uint8_t MaskedChannel(uint32_t Pixel, uint32_t Mask) {
  if (Mask == 0) return 0;
  const int shift = std::countr_zero(Mask);
  const int bits = std::popcount(Mask);
  const uint32_t v = (Pixel & Mask) >> shift;
  if (bits >= 8) return uint8_t(v >> (bits - 8));
  return uint8_t(v << (8 - bits));
}

}  // namespace

// ---- Making a DIB ---------------------------------------------------------------------

TIEGlobalMemory TIEBitmap::CreateDIB() { return CreateDIB(0, 0, 0, 0); }

TIEGlobalMemory TIEBitmap::CreateDIB(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x2 == 0) x2 = Width();
  if (y2 == 0) y2 = Height();
  // The rectangle is kept inside the image; an empty one gives no DIB.
  x1 = std::clamp(x1, 0, Width());
  y1 = std::clamp(y1, 0, Height());
  x2 = std::clamp(x2, 0, Width());
  y2 = std::clamp(y2, 0, Height());
  if (x2 <= x1 || y2 <= y1) return {};
  const int32_t w = x2 - x1;
  const int32_t h = y2 - y1;

  TIEBitmap converted;
  TIEBitmap* source = this;
  const TIEPixelFormat format = PixelFormat();
  if (format != ie1g && format != ie8p && format != ie8g && format != ie24RGB) {
    converted.Assign(this);
    converted.SetPixelFormat(ie24RGB);
    source = &converted;
  }
  const TIEPixelFormat f = source->PixelFormat();
  const int32_t bitCount = f == ie1g ? 1 : (f == ie24RGB ? 24 : 8);
  const int32_t colours = bitCount <= 8 ? (1 << bitCount) : 0;
  const int64_t stride = DIBStride(w, bitCount);
  const int64_t imageSize = stride * h;
  const int64_t total = kInfoHeaderSize + int64_t(colours) * 4 + imageSize;
  if (total <= 0 || uint64_t(total) > std::numeric_limits<size_t>::max() / 2 || imageSize > INT32_MAX) return {};
  TIEGlobalMemory dib = TIEGlobalMemory::Allocate(size_t(total));
  if (dib.IsNull()) return {};

  int32_t dpiX = IEGetGlobalSettings()->DefaultDpiX();
  int32_t dpiY = IEGetGlobalSettings()->DefaultDpiY();
  if (ParamsEnabled()) {
    dpiX = Params()->DpiX();
    dpiY = Params()->DpiY();
  }
  uint8_t* p = dib.Lock();
  PutU32(p + 0, kInfoHeaderSize);
  PutU32(p + 4, uint32_t(w));
  PutU32(p + 8, uint32_t(h));
  PutU16(p + 12, 1);
  PutU16(p + 14, uint16_t(bitCount));
  PutU32(p + 16, BI_RGB);
  PutU32(p + 20, uint32_t(imageSize));
  PutU32(p + 24, DpiToPelsPerMeter(dpiX));
  PutU32(p + 28, DpiToPelsPerMeter(dpiY));
  PutU32(p + 32, uint32_t(colours));
  PutU32(p + 36, 0);
  uint8_t* table = p + kInfoHeaderSize;
  for (int32_t i = 0; i < colours; ++i) {
    TRGB c;
    if (f == ie1g)
      c = i ? TRGB{255, 255, 255} : TRGB{0, 0, 0};
    else if (f == ie8g)
      c = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
    else
      c = i < source->PaletteLength() ? source->GetPalette(i) : TRGB{};
    table[4 * i] = c.b;
    table[4 * i + 1] = c.g;
    table[4 * i + 2] = c.r;
  }
  uint8_t* bits = table + 4 * colours;
  for (int32_t y = 0; y < h; ++y) {
    const auto* src = static_cast<const uint8_t*>(source->GetScanline(y1 + y));
    uint8_t* dst = bits + stride * (h - 1 - y);  // bottom-up
    if (!src) continue;
    if (bitCount == 1) {
      for (int32_t x = 0; x < w; ++x) {
        const int32_t sx = x1 + x;
        if ((src[sx >> 3] >> (7 - (sx & 7))) & 1u) dst[x >> 3] |= uint8_t(0x80u >> (x & 7));
      }
    } else {
      const int32_t bpp = bitCount / 8;
      std::memcpy(dst, src + size_t(x1) * bpp, size_t(w) * bpp);
    }
  }
  source->UnmapAllRows();
  return dib;
}

// ---- Reading a DIB --------------------------------------------------------------------

void TIEBitmap::AddToImageList(TCustomImageList* Dest, bool Alpha32Bit) {
  if (!Dest) return;
  if (Alpha32Bit) {
    SynchronizeRGBA(false, true);
    TBitmap image;
    CopyToTBitmap(&image, false);
    image.SetAlphaFormat(afIgnored);
    Dest->AddAlpha32(&image);
    return;
  }
  TIEBitmap copy;
  copy.Assign(this);
  TIEBitmap* alpha = copy.AlphaChannelOpt();
  if (!alpha || alpha->PixelFormat() != ie8g) throw EIEException(QStringLiteral("Invalid Alpha channel"));
  // A list mask is light where the image is transparent.
  for (int32_t y = 0; y < alpha->Height(); ++y) {
    auto* row = static_cast<uint8_t*>(alpha->GetScanline(y));
    for (int32_t x = 0; x < alpha->Width(); ++x) row[x] = row[x] < 125 ? 255 : uint8_t(255 - row[x]);
  }
  Dest->Add(copy.VclBitmap(), alpha->VclBitmap());
}

void TIEBitmap::CopyFromDIB(const TIEGlobalMemory& Source) {
  if (Source.IsNull()) return;
  CopyFromDIB(Source.Lock(), int64_t(Source.Size()), nullptr, 0);
}

namespace {

// Replaces B by the packed DIB; false, with B as it was, when the bytes do
// not hold a whole DIB of a supported kind.
bool ReadPackedDIB(TIEBitmap* B, const void* BitmapInfo, int64_t BitmapInfoSize, const void* Pixels,
                   int64_t PixelsSize) {
  if (!BitmapInfo || BitmapInfoSize < kInfoHeaderSize) return false;
  const auto* info = static_cast<const uint8_t*>(BitmapInfo);
  const TByteReader header(info, size_t(BitmapInfoSize));
  const uint32_t headerSize = header.LE32At(0);
  if (headerSize < uint32_t(kInfoHeaderSize) || int64_t(headerSize) > BitmapInfoSize) return false;
  const int64_t width = int32_t(header.LE32At(4));
  const int64_t rawHeight = int32_t(header.LE32At(8));
  const uint16_t planes = header.LE16At(12);
  const int32_t bitCount = header.LE16At(14);
  const uint32_t compression = header.LE32At(16);
  const uint32_t clrUsed = header.LE32At(32);
  const bool topDown = rawHeight < 0;
  const int64_t height = topDown ? -rawHeight : rawHeight;
  if (planes != 1 || width <= 0 || height <= 0 || width > kMaxDIBSide || height > kMaxDIBSide) return false;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return false;
  if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32))) return false;

  int64_t offset = headerSize;
  uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  if (bitCount == 16) {
    masks[0] = 0x7C00u;
    masks[1] = 0x03E0u;
    masks[2] = 0x001Fu;
  }
  if (compression == BI_BITFIELDS) {
    // Right after the 40 bytes in every header version: inside larger
    // headers, behind the 40-byte one.
    if (!header.Has(kInfoHeaderSize, 12)) return false;
    for (int i = 0; i < 3; ++i) masks[i] = header.LE32At(kInfoHeaderSize + 4 * i);
    if (headerSize == uint32_t(kInfoHeaderSize)) offset += 12;
  }
  int64_t colours = 0;
  if (bitCount <= 8) {
    colours = clrUsed ? int64_t(clrUsed) : (int64_t(1) << bitCount);
    if (colours > (int64_t(1) << bitCount)) return false;
  } else if (clrUsed <= 256) {
    colours = clrUsed;  // an optional table for the display, skipped
  } else {
    return false;
  }
  const int64_t tableAt = offset;
  offset += colours * 4;
  if (offset > BitmapInfoSize) return false;

  const int64_t stride = DIBStride(width, bitCount);
  if (stride > INT64_MAX / height) return false;
  const int64_t needed = stride * height;
  const uint8_t* bits;
  if (Pixels) {
    if (PixelsSize < needed) return false;
    bits = static_cast<const uint8_t*>(Pixels);
  } else {
    if (BitmapInfoSize - offset < needed) return false;
    bits = info + offset;
  }

  std::array<TRGB, 256> palette{};
  for (int64_t i = 0; i < std::min<int64_t>(colours, 256); ++i) {
    const uint8_t* q = info + tableAt + 4 * i;
    palette[size_t(i)] = TRGB{q[0], q[1], q[2]};
  }
  const bool blackWhite =
      bitCount == 1 && colours == 2 && palette[0] == TRGB{0, 0, 0} && palette[1] == TRGB{255, 255, 255};
  const TIEPixelFormat format = blackWhite ? ie1g : (bitCount <= 8 ? ie8p : ie24RGB);
  if (!B->Allocate(int32_t(width), int32_t(height), format, -1, 255)) return false;
  if (format == ie8p) {
    for (int32_t i = 0; i < 256; ++i) B->SetPalette(i, palette[size_t(i)]);
  }
  const int32_t w = int32_t(width);
  for (int32_t y = 0; y < int32_t(height); ++y) {
    const uint8_t* src = bits + stride * (topDown ? y : height - 1 - y);
    auto* dst = static_cast<uint8_t*>(B->GetScanline(y));
    if (!dst) continue;
    switch (bitCount) {
      case 1:
        if (format == ie1g) {
          std::memcpy(dst, src, size_t(std::min<int64_t>(B->RowLen(), stride)));
        } else {
          for (int32_t x = 0; x < w; ++x) dst[x] = uint8_t((src[x >> 3] >> (7 - (x & 7))) & 1u);
        }
        break;
      case 4:
        for (int32_t x = 0; x < w; ++x) dst[x] = (x & 1) ? uint8_t(src[x >> 1] & 0x0Fu) : uint8_t(src[x >> 1] >> 4);
        break;
      case 8:
        std::memcpy(dst, src, size_t(w));
        break;
      case 24:
        std::memcpy(dst, src, size_t(w) * 3);
        break;
      default: {
        auto* out = reinterpret_cast<TRGB*>(dst);
        for (int32_t x = 0; x < w; ++x) {
          // Every row was checked whole against the block above.
          const uint32_t px =
              bitCount == 16 ? TByteReader::Load16(src + 2 * x, true) : TByteReader::Load32(src + 4 * x, true);
          out[x] = TRGB{MaskedChannel(px, masks[2]), MaskedChannel(px, masks[1]), MaskedChannel(px, masks[0])};
        }
        break;
      }
    }
  }
  B->UnmapAllRows();
  B->SetFull(false);
  B->Changed();
  return true;
}

}  // namespace

void TIEBitmap::CopyFromDIB(const void* BitmapInfo, int64_t BitmapInfoSize, const void* Pixels, int64_t PixelsSize) {
  // A block that is not a DIB leaves the image as it was.
  ReadPackedDIB(this, BitmapInfo, BitmapInfoSize, Pixels, PixelsSize);
}

// ---- Clipboard ------------------------------------------------------------------------

namespace {
bool PutOnOpenClipboard(TIEBitmap* Image, const TIEGlobalMemory& dib, bool IncludeVazuzAdFormat, bool IncludePNGFormat);
}  // namespace

bool TIEBitmap::CopyToClipboard(bool IncludeVazuzAdFormat, bool IncludePNGFormat, int32_t DpiX, int32_t DpiY) {
  if (Width() <= 1 || Height() <= 1) return false;
  TIEGlobalMemory dib = CreateDIB();
  if (dib.IsNull()) return false;
  // The resolution the caller asked for goes into the DIB header.
  if (DpiX > 0) PutU32(dib.Lock() + 24, DpiToPelsPerMeter(DpiX));
  if (DpiY > 0) PutU32(dib.Lock() + 28, DpiToPelsPerMeter(DpiY));
  if (!OpenClipboard()) return false;
  bool ok = false;
  // Failures are reported by the result; the clipboard is closed on every path.
  try {
    EmptyClipboard();
    ok = PutOnOpenClipboard(this, dib, IncludeVazuzAdFormat, IncludePNGFormat);
  } catch (const std::exception&) {
  }
  CloseClipboard();
  return ok;
}

namespace {

bool PutOnOpenClipboard(TIEBitmap* Image, const TIEGlobalMemory& dib, bool IncludeVazuzAdFormat,
                        bool IncludePNGFormat) {
  bool ok = SetClipboardData(CF_DIB, dib);
  if (ok && IncludeVazuzAdFormat) {
    TMemoryStream raw;
    Image->SaveRawToBufferOrStream(nullptr, 0, &raw, false);
    if (raw.Size() > 0)
      SetClipboardData(RegisterClipboardFormat(String::fromLatin1(kRawFormatName)), raw.Memory(), size_t(raw.Size()));
  }
  if (ok && IncludePNGFormat) {
    TIEBitmap rgb;
    rgb.Assign(Image);
    if (rgb.PixelFormat() != ie24RGB) rgb.SetPixelFormat(ie24RGB);
    QImage image(rgb.Width(), rgb.Height(), QImage::Format_RGB888);
    if (!image.isNull()) {
      for (int32_t y = 0; y < rgb.Height(); ++y) {
        const auto* src = static_cast<const TRGB*>(rgb.GetScanline(y));
        uchar* dst = image.scanLine(y);
        for (int32_t x = 0; x < rgb.Width(); ++x) {
          dst[3 * x] = src[x].r;
          dst[3 * x + 1] = src[x].g;
          dst[3 * x + 2] = src[x].b;
        }
      }
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      if (image.save(&buffer, "PNG"))
        SetClipboardData(RegisterClipboardFormat(String::fromLatin1(kPNGFormatName)), png.constData(),
                         size_t(png.size()));
    }
  }
  return ok;
}

}  // namespace

bool TIEBitmap::PasteFromClipboard() {
  if (!OpenClipboard()) return false;
  bool ok = false;
  // What another program left there may still fail to load: a false result.
  try {
    const TClipboardFormat rawFormat = RegisterClipboardFormat(String::fromLatin1(kRawFormatName));
    const TClipboardFormat pngFormat = RegisterClipboardFormat(String::fromLatin1(kPNGFormatName));
    if (IsClipboardFormatAvailable(rawFormat)) {
      TIEGlobalMemory data = GetClipboardData(rawFormat);
      if (!data.IsNull()) {
        TIEBitmap loaded;
        if (loaded.LoadRawFromBufferOrStream(data.Lock(), int64_t(data.Size()), nullptr) && !loaded.IsEmpty()) {
          Assign(&loaded);
          ok = true;
        }
      }
    }
    if (!ok && IsClipboardFormatAvailable(pngFormat)) {
      TIEGlobalMemory data = GetClipboardData(pngFormat);
      QImage image;
      if (!data.IsNull() && data.Size() <= size_t(INT32_MAX) &&
          image.loadFromData(data.Lock(), int(data.Size()), "PNG")) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        if (!rgb.isNull() && Allocate(rgb.width(), rgb.height(), ie24RGB, -1, 255)) {
          for (int32_t y = 0; y < rgb.height(); ++y) {
            const uchar* src = rgb.constScanLine(y);
            auto* dst = static_cast<TRGB*>(GetScanline(y));
            for (int32_t x = 0; x < rgb.width(); ++x) dst[x] = TRGB{src[3 * x + 2], src[3 * x + 1], src[3 * x]};
          }
          if (image.hasAlphaChannel()) {
            const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
            TIEBitmap* alpha = AlphaChannel();
            for (int32_t y = 0; y < argb.height(); ++y) {
              const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
              auto* dst = static_cast<uint8_t*>(alpha->GetScanline(y));
              for (int32_t x = 0; x < argb.width(); ++x) dst[x] = uint8_t(qAlpha(src[x]));
            }
            alpha->UnmapAllRows();
          }
          UnmapAllRows();
          fFull = false;
          Changed();
          ok = true;
        }
      }
    }
    if (!ok && IsClipboardFormatAvailable(CF_DIB)) {
      TIEGlobalMemory data = GetClipboardData(CF_DIB);
      ok = !data.IsNull() && ReadPackedDIB(this, data.Lock(), int64_t(data.Size()), nullptr, 0);
    }
  } catch (const std::exception&) {
    ok = false;
  }
  CloseClipboard();
  return ok;
}

// ---- DIB-section bitmaps --------------------------------------------------------------

namespace {

// Count bits from SrcBit of Src to DstBit of Dst, most significant bit first;
// the neighbouring bits of Dst stay.
void CopyBitRun(uint8_t* Dst, int64_t DstBit, const uint8_t* Src, int64_t SrcBit, int64_t Count) {
  for (int64_t i = 0; i < Count; ++i) {
    const int64_t s = SrcBit + i;
    const int64_t d = DstBit + i;
    const bool on = (Src[s >> 3] >> (7 - (s & 7))) & 1u;
    const uint8_t mask = uint8_t(0x80u >> (d & 7));
    if (on)
      Dst[d >> 3] |= mask;
    else
      Dst[d >> 3] &= uint8_t(~mask);
  }
}

}  // namespace

void TIEBitmap::CopyFromTDibBitmap(TIEDibbitmap* Source) {
  if (!Source) {
    Changed();
    return;
  }
  const int32_t bits = Source->BitCount();
  // Only these depths have a container layout with the same rows; the
  // platform-bitmap location gets the same treatment through Allocate.
  TIEPixelFormat format;
  switch (bits) {
    case 1:
      format = ie1g;
      break;
    case 8:
      format = ie8g;
      break;
    case 24:
      format = ie24RGB;
      break;
    default:
      throw EIEException("Invalid Source");
  }
  if (!Allocate(Source->Width(), Source->Height(), format, -1, 255)) return;
  const int64_t bytes = std::min<int64_t>(RowLen(), Source->RowLen());
  for (int32_t y = 0; y < Height(); ++y) {
    void* dst = GetScanline(y);
    const void* src = Source->GetScanline(y);
    if (dst && src && bytes > 0) std::memcpy(dst, src, size_t(bytes));
  }
  UnmapAllRows();
  Changed();
}

void TIEBitmap::MergeFromTDibBitmap(TIEDibbitmap* Source, int32_t x, int32_t y) {
  if (!Source) return;
  // Positions outside the image, or a source depth other than the image's,
  // copy nothing.
  const int32_t bits = Source->BitCount();
  const bool fits = (bits == 1 && PixelFormat() == ie1g) || (bits == 24 && PixelFormat() == ie24RGB);
  if (fits && x >= 0 && y >= 0 && x < Width() && y < Height()) {
    const int32_t w = std::min(Source->Width(), Width() - x);
    const int32_t h = std::min(Source->Height(), Height() - y);
    for (int32_t i = 0; i < h; ++i) {
      auto* dst = static_cast<uint8_t*>(GetScanline(y + i));
      const auto* src = static_cast<const uint8_t*>(Source->GetScanline(i));
      if (!dst || !src) continue;
      if (bits == 1)
        CopyBitRun(dst, x, src, 0, w);
      else
        std::memcpy(dst + size_t(x) * 3, src, size_t(w) * 3);
    }
    UnmapAllRows();
  }
  Changed();
}

void TIEBitmap::CopyToTDibBitmap(TIEDibbitmap* Dest, int32_t source_x, int32_t source_y, int32_t sourceWidth,
                                 int32_t sourceHeight) {
  if (!Dest || source_x < 0 || source_y < 0 || source_x >= Width() || source_y >= Height()) return;
  const int32_t bits = Dest->BitCount();
  if (!((bits == 1 && PixelFormat() == ie1g) || (bits == 24 && PixelFormat() == ie24RGB))) return;
  // Kept inside both images.
  const int32_t w = std::min({Dest->Width(), sourceWidth, Width() - source_x});
  const int32_t h = std::min({Dest->Height(), sourceHeight, Height() - source_y});
  for (int32_t i = 0; i < h; ++i) {
    auto* dst = static_cast<uint8_t*>(Dest->GetScanline(i));
    if (!dst) continue;
    if (bits == 1) {
      const auto* src = static_cast<const uint8_t*>(GetScanline(source_y + i));
      if (src) CopyBitRun(dst, 0, src, source_x, w);
    } else {
      const void* src = GetSegment(source_y + i, source_x, w);
      if (src && w > 0) std::memcpy(dst, src, size_t(w) * 3);
    }
  }
  UnmapAllRows();
}

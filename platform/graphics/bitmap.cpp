// TBitmap: the pixel block, its shape and colour table, conversions between
// the platform pixel formats, the canvas's paint targets and BMP files.
#include "platform/graphics/bitmap.h"

#include "platform/graphics/bitmap_pixels.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/os/system_info.h"


#include <algorithm>
#include <cstring>

using namespace bitmap_pixels;

int32_t PixelFormatBitCount(TPixelFormat Format) {
  switch (Format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pfDevice:
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
  }
}

int64_t DIBScanlineBytes(int64_t Width, int32_t BitCount) { return ((Width * BitCount + 31) / 32) * 4; }

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int32_t AWidth, int32_t AHeight) { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() = default;

void TBitmap::Reallocate(int32_t AWidth, int32_t AHeight, TPixelFormat Format) {
  if (fPaintDepth > 0) throw EInvalidGraphicOperation(QStringLiteral("Cannot change a bitmap while it is being painted"));
  if (AWidth < 0 || AHeight < 0 || AWidth > MaxDimension || AHeight > MaxDimension)
    throw EInvalidGraphic(QStringLiteral("Invalid bitmap size"));
  const int64_t stride = DIBScanlineBytes(AWidth, PixelFormatBitCount(Format));
  const int64_t total = stride * AHeight;  // at most 2^30 * 2^28: no overflow
  uint8_t* block = nullptr;
  if (total > 0) {
    // More than the machine holds can never be had; asking would only stall
    // or fail later.
    if (uint64_t(total) > GetPhysicalMemorySize()) throw EOutOfMemory(QStringLiteral("Out of memory"));
    block = static_cast<uint8_t*>(std::calloc(size_t(total), 1));
    if (block == nullptr) throw EOutOfMemory(QStringLiteral("Out of memory"));
  }
  fWorkImage.reset();
  fBits.reset(block);
  fWidth = AWidth;
  fHeight = AHeight;
  fStride = int32_t(stride);
  fPixelFormat = Format;
}

void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  if (AWidth == fWidth && AHeight == fHeight) return;
  FlushWork();
  std::unique_ptr<uint8_t, FreeBlock> old(fBits.release());
  const int32_t oldWidth = fWidth, oldHeight = fHeight, oldStride = fStride;
  try {
    Reallocate(AWidth, AHeight, fPixelFormat);
  } catch (...) {
    fBits.reset(old.release());
    throw;
  }
  const int bits = BitsPerPixel();
  const int32_t rows = std::min(oldHeight, fHeight);
  const int32_t columns = std::min(oldWidth, fWidth);
  if (old && fBits && rows > 0 && columns > 0) {
    // Copy the shared pixels only, so no stale padding bits become pixels.
    const int64_t shareBits = int64_t(columns) * bits;
    const size_t fullBytes = size_t(shareBits / 8);
    const int tailBits = int(shareBits % 8);
    for (int32_t y = 0; y < rows; ++y) {
      const uint8_t* src = old.get() + int64_t(y) * oldStride;
      uint8_t* dst = fBits.get() + int64_t(y) * fStride;
      std::memcpy(dst, src, fullBytes);
      if (tailBits) dst[fullBytes] = uint8_t(src[fullBytes] & (0xFF00u >> tailBits));
    }
  }
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == fPixelFormat) return;
  if (Value == pfCustom || PixelFormatBitCount(Value) == 0) throw EInvalidGraphic(QStringLiteral("Invalid pixel format"));
  FlushWork();
  const bool sameLayout = (Value == pfDevice || Value == pf24bit) && (fPixelFormat == pfDevice || fPixelFormat == pf24bit);
  if (sameLayout) {
    fPixelFormat = Value;
    Changed();
    return;
  }
  // Keep the old pixels while the new block is made.
  std::unique_ptr<uint8_t, FreeBlock> old(fBits.release());
  const TPixelFormat oldFormat = fPixelFormat;
  const int32_t oldStride = fStride;
  const std::vector<TRGBQuad> oldTable = fColorTable;
  try {
    Reallocate(fWidth, fHeight, Value);
  } catch (...) {
    fBits.reset(old.release());
    throw;
  }
  const int newBits = PixelFormatBitCount(Value);
  const int oldBits = PixelFormatBitCount(oldFormat);
  const bool keepIndices = IsIndexed(oldFormat) && IsIndexed(Value) && oldBits <= newBits;

  if (IsIndexed(Value)) {
    if (keepIndices) {
      fColorTable = DefaultColorTable(Value);
      std::copy(oldTable.begin(), oldTable.end(), fColorTable.begin());
    } else if (Value == pf8bit && old) {
      // The image's own colours when they fit, else the cube.
      std::vector<TRGBQuad> own;
      QHash<QRgb, int> seen;
      for (int32_t y = 0; y < fHeight && own.size() <= 256; ++y) {
        const uint8_t* row = old.get() + int64_t(y) * oldStride;
        for (int32_t x = 0; x < fWidth; ++x) {
          const QRgb c = ReadRgb(row, x, oldFormat, oldTable) | 0xFF000000u;
          if (!seen.contains(c)) {
            seen.insert(c, 0);
            own.push_back(RgbToQuad(c));
            if (own.size() > 256) break;
          }
        }
      }
      if (own.size() <= 256) {
        own.resize(256);
        fColorTable = own;
      } else {
        fColorTable = CubeColorTable();
      }
    } else {
      fColorTable = DefaultColorTable(Value);
    }
  } else {
    fColorTable.clear();
  }

  if (old && fBits) {
    NearestIndex nearest(fColorTable);
    for (int32_t y = 0; y < fHeight; ++y) {
      const uint8_t* src = old.get() + int64_t(y) * oldStride;
      uint8_t* dst = fBits.get() + int64_t(y) * fStride;
      for (int32_t x = 0; x < fWidth; ++x) {
        if (keepIndices) {
          WriteIndex(dst, x, newBits, ReadIndex(src, x, oldBits));
          continue;
        }
        QRgb c = ReadRgb(src, x, oldFormat, oldTable);
        if (IsIndexed(Value))
          WriteIndex(dst, x, newBits, nearest(c));
        else
          WriteRgb(dst, x, Value, oldFormat == pf32bit ? c : (c | 0xFF000000u));
      }
    }
  }
  Changed();
}

void* TBitmap::ScanLine(int32_t Row) {
  if (Row < 0 || Row >= fHeight || !fBits)
    throw EInvalidGraphicOperation(QStringLiteral("Scan line index out of range"));
  FlushWork();
  return fBits.get() + int64_t(Row) * fStride;
}

const void* TBitmap::ScanLine(int32_t Row) const {
  if (Row < 0 || Row >= fHeight || !fBits)
    throw EInvalidGraphicOperation(QStringLiteral("Scan line index out of range"));
  FlushWork();
  return fBits.get() + int64_t(Row) * fStride;
}

uint8_t* TBitmap::Bits() {
  FlushWork();
  return fBits.get();
}

const uint8_t* TBitmap::Bits() const {
  FlushWork();
  return fBits.get();
}

bool TBitmap::Monochrome() const {
  return fPixelFormat == pf1bit && fColorTable.size() == 2 && fColorTable[0] == TRGBQuad{0, 0, 0, 0} &&
         fColorTable[1] == TRGBQuad{255, 255, 255, 0};
}

void TBitmap::SetMonochrome(bool Value) {
  if (Value) {
    if (fPixelFormat != pf1bit) SetPixelFormat(pf1bit);
    FlushWork();
    fColorTable = DefaultColorTable(pf1bit);
    Changed();
  } else if (fPixelFormat == pf1bit) {
    SetPixelFormat(pfDevice);
  }
}

void TBitmap::SetAlphaFormat(TAlphaFormat Value) {
  if (Value == fAlphaFormat) return;
  FlushWork();
  fAlphaFormat = Value;
  Changed();
}

int32_t TBitmap::GetDIBColorTable(int32_t Start, int32_t Count, TRGBQuad* Colors) const {
  const int32_t size = PaletteCount();
  if (Colors == nullptr || Start < 0 || Count <= 0 || Start >= size) return 0;
  const int32_t n = std::min(Count, size - Start);
  std::copy_n(fColorTable.begin() + Start, n, Colors);
  return n;
}

int32_t TBitmap::SetDIBColorTable(int32_t Start, int32_t Count, const TRGBQuad* Colors) {
  const int32_t size = PaletteCount();
  if (Colors == nullptr || Start < 0 || Count <= 0 || Start >= size) return 0;
  FlushWork();
  const int32_t n = std::min(Count, size - Start);
  for (int32_t i = 0; i < n; ++i) fColorTable[size_t(Start + i)] = TRGBQuad{Colors[i].rgbBlue, Colors[i].rgbGreen, Colors[i].rgbRed, 0};
  Changed();
  return n;
}

int32_t TBitmap::GetPaletteEntries(int32_t Start, int32_t Count, TPaletteEntry* Entries) const {
  const int32_t size = PaletteCount();
  if (Entries == nullptr || Start < 0 || Count <= 0 || Start >= size) return 0;
  const int32_t n = std::min(Count, size - Start);
  for (int32_t i = 0; i < n; ++i) {
    const TRGBQuad& q = fColorTable[size_t(Start + i)];
    Entries[i] = TPaletteEntry{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  }
  return n;
}

int32_t TBitmap::SetPaletteEntries(int32_t Start, int32_t Count, const TPaletteEntry* Entries) {
  const int32_t size = PaletteCount();
  if (Entries == nullptr || Start < 0 || Count <= 0 || Start >= size) return 0;
  FlushWork();
  const int32_t n = std::min(Count, size - Start);
  for (int32_t i = 0; i < n; ++i)
    fColorTable[size_t(Start + i)] = TRGBQuad{Entries[i].peBlue, Entries[i].peGreen, Entries[i].peRed, 0};
  Changed();
  return n;
}

TCanvas* TBitmap::Canvas() {
  if (!fCanvas) fCanvas.reset(new TCanvas(this));
  return fCanvas.get();
}

void TBitmap::Assign(const TGraphic* Source) {
  if (Source == this) return;
  if (Source == nullptr) {
    FlushWork();
    Reallocate(0, 0, fPixelFormat);
    Changed();
    return;
  }
  const TBitmap* src = dynamic_cast<const TBitmap*>(Source);
  if (src == nullptr) {
    Source->AssignTo(this);
    return;
  }
  src->FlushWork();
  Reallocate(src->fWidth, src->fHeight, src->fPixelFormat);
  if (fBits && src->fBits) std::memcpy(fBits.get(), src->fBits.get(), size_t(ImageSize()));
  fColorTable = src->fColorTable;
  fAlphaFormat = src->fAlphaFormat;
  fHandleType = src->fHandleType;
  Changed();
}

void TBitmap::AssignTo(TGraphic* Dest) const {
  if (TBitmap* b = dynamic_cast<TBitmap*>(Dest)) {
    b->Assign(this);
    return;
  }
  TGraphic::AssignTo(Dest);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (ACanvas == nullptr || Empty()) return;
  const bool blend = fPixelFormat == pf32bit && fAlphaFormat != afIgnored;
  ACanvas->Blit(Rect, SourceImage(), TRect(0, 0, fWidth, fHeight), this, blend);
}

void TBitmap::FlushWork() const {
  // While a painter is open the working copy is its device; it is folded
  // back after the painter closes.
  if (!fWorkImage || fPaintDepth > 0) return;
  std::unique_ptr<QImage> work = std::move(fWorkImage);
  if (!fBits || work->width() != fWidth || work->height() != fHeight) return;
  const int bits = PixelFormatBitCount(fPixelFormat);
  NearestIndex nearest(fColorTable);
  for (int32_t y = 0; y < fHeight; ++y) {
    uint8_t* row = fBits.get() + int64_t(y) * fStride;
    const QRgb* drawn = reinterpret_cast<const QRgb*>(work->constScanLine(y));
    for (int32_t x = 0; x < fWidth; ++x) {
      const uint32_t index = ReadIndex(row, x, bits);
      const QRgb now = drawn[x] | 0xFF000000u;
      const QRgb was = index < fColorTable.size() ? QuadToRgb(fColorTable[index]) : qRgb(0, 0, 0);
      // Only pixels the drawing changed take a new index, so equal-coloured
      // entries of the table keep the indices they had.
      if (now != was) WriteIndex(row, x, bits, nearest(now));
    }
  }
}

QImage* TBitmap::BeginPaint() {
  if (!fBits) return nullptr;
  // A painter already open keeps its target; Qt refuses the second one.
  if (fPaintDepth > 0) {
    ++fPaintDepth;
    return fWorkImage ? fWorkImage.get() : &fPaintImage;
  }
  ++fPaintDepth;
  if (IsIndexed(fPixelFormat)) {
    if (!fWorkImage) {
      auto work = std::make_unique<QImage>(fWidth, fHeight, QImage::Format_RGB32);
      if (work->isNull()) {
        --fPaintDepth;
        return nullptr;
      }
      const int bits = BitsPerPixel();
      for (int32_t y = 0; y < fHeight; ++y) {
        const uint8_t* row = fBits.get() + int64_t(y) * fStride;
        QRgb* out = reinterpret_cast<QRgb*>(work->scanLine(y));
        for (int32_t x = 0; x < fWidth; ++x) {
          const uint32_t index = ReadIndex(row, x, bits);
          out[x] = index < fColorTable.size() ? QuadToRgb(fColorTable[index]) : qRgb(0, 0, 0);
        }
      }
      fWorkImage = std::move(work);
    }
    return fWorkImage.get();
  }
  // The fourth byte of an afIgnored bitmap is no alpha: painted as alpha,
  // a 0 there would premultiply every colour away (raster operations such
  // as not-xor then lose the pixels they should invert).
  const QImage::Format format = fPixelFormat == pf32bit && fAlphaFormat == afIgnored
                                    ? QImage::Format_RGB32
                                    : QtFormatOf(fPixelFormat, fAlphaFormat);
  fPaintImage = QImage(fBits.get(), fWidth, fHeight, fStride, format);
  return &fPaintImage;
}

void TBitmap::EndPaint() {
  if (fPaintDepth > 0 && --fPaintDepth == 0) fPaintImage = QImage();
  Changed();
}

QImage TBitmap::SourceImage() const {
  FlushWork();
  if (!fBits) return QImage();
  if (fPixelFormat == pf4bit) {
    QImage copy(fWidth, fHeight, QImage::Format_Indexed8);
    if (copy.isNull()) return copy;
    copy.setColorTable(QtColorTable(fColorTable));
    for (int32_t y = 0; y < fHeight; ++y) {
      const uint8_t* row = fBits.get() + int64_t(y) * fStride;
      uint8_t* out = copy.scanLine(y);
      for (int32_t x = 0; x < fWidth; ++x) out[x] = uint8_t(ReadIndex(row, x, 4));
    }
    return copy;
  }
  if (fPixelFormat == pf32bit && fAlphaFormat == afIgnored) {
    // The fourth byte of an afIgnored bitmap is no alpha: the image reads
    // as opaque, and Qt's opaque format wants 0xFF there.
    bool opaque = true;
    for (int32_t y = 0; y < fHeight && opaque; ++y) {
      const uint8_t* row = fBits.get() + int64_t(y) * fStride;
      for (int32_t x = 0; x < fWidth; ++x)
        if (row[4 * x + 3] != 0xFF) {
          opaque = false;
          break;
        }
    }
    QImage image(static_cast<const uchar*>(fBits.get()), fWidth, fHeight, fStride, QImage::Format_RGB32);
    if (opaque) return image;
    QImage copy = image.copy();
    for (int32_t y = 0; y < copy.height(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(copy.scanLine(y));
      for (int32_t x = 0; x < copy.width(); ++x) row[x] |= 0xFF000000u;
    }
    return copy;
  }
  QImage image(static_cast<const uchar*>(fBits.get()), fWidth, fHeight, fStride, QtFormatOf(fPixelFormat, fAlphaFormat));
  if (IsIndexed(fPixelFormat)) image.setColorTable(QtColorTable(fColorTable));
  return image;
}

QImage TBitmap::AsQImage() {
  FlushWork();
  if (!fBits || fPixelFormat == pf4bit) return SourceImage();
  QImage image(fBits.get(), fWidth, fHeight, fStride, QtFormatOf(fPixelFormat, fAlphaFormat));
  if (IsIndexed(fPixelFormat)) image.setColorTable(QtColorTable(fColorTable));
  return image;
}

void TBitmap::AssignQImage(const QImage& Image) {
  QImage src = Image;
  TPixelFormat format;
  TAlphaFormat alpha = afIgnored;
  switch (src.format()) {
    case QImage::Format_Mono: format = pf1bit; break;
    case QImage::Format_MonoLSB:
      src = src.convertToFormat(QImage::Format_Mono);
      format = pf1bit;
      break;
    case QImage::Format_Indexed8: format = pf8bit; break;
    default:
      if (src.hasAlphaChannel()) {
        src = src.convertToFormat(QImage::Format_ARGB32);
        format = pf32bit;
        alpha = afDefined;
      } else {
        src = src.convertToFormat(QImage::Format_BGR888);
        format = pf24bit;
      }
      break;
  }
  if (!Image.isNull() && src.isNull()) throw EOutOfMemory(QStringLiteral("Out of memory"));
  FlushWork();
  Reallocate(src.width(), src.height(), format);
  fAlphaFormat = alpha;
  fColorTable = DefaultColorTable(format);
  if (format == pf1bit || format == pf8bit) {
    const QList<QRgb> colors = src.colorTable();
    for (qsizetype i = 0; i < colors.size() && size_t(i) < fColorTable.size(); ++i) fColorTable[size_t(i)] = RgbToQuad(colors[i]);
  }
  const qsizetype rowBytes = std::min<qsizetype>(src.bytesPerLine(), fStride);
  for (int32_t y = 0; y < fHeight; ++y) std::memcpy(fBits.get() + int64_t(y) * fStride, src.constScanLine(y), size_t(rowBytes));
  if (format == pf8bit) {
    // Indices the colour table does not reach would read past it elsewhere.
    const uint8_t limit = uint8_t(std::max<qsizetype>(1, std::min<qsizetype>(256, src.colorCount())) - 1);
    if (src.colorCount() < 256)
      for (int32_t y = 0; y < fHeight; ++y) {
        uint8_t* row = fBits.get() + int64_t(y) * fStride;
        for (int32_t x = 0; x < fWidth; ++x) row[x] = std::min(row[x], limit);
      }
  }
  Changed();
}

TColor TBitmap::GetPixelColor(int32_t X, int32_t Y) const {
  if (!fBits || X < 0 || Y < 0 || X >= fWidth || Y >= fHeight) return -1;
  FlushWork();
  const QRgb c = ReadRgb(fBits.get() + int64_t(Y) * fStride, X, fPixelFormat, fColorTable);
  return QColorToTColor(QColor(c));
}

void TBitmap::SetPixelColor(int32_t X, int32_t Y, TColor Color) {
  if (!fBits || X < 0 || Y < 0 || X >= fWidth || Y >= fHeight) return;
  FlushWork();
  uint8_t* row = fBits.get() + int64_t(Y) * fStride;
  if (IsIndexed(fPixelFormat)) {
    uint32_t index;
    // A palette-index colour (0x01 in the top byte) names the entry itself.
    if ((uint32_t(Color) >> 24) == 0x01u && (uint32_t(Color) & 0xFFFFu) < fColorTable.size())
      index = uint32_t(Color) & 0xFFFFu;
    else
      index = NearestIndex(fColorTable)(TColorToQColor(Color).rgb());
    WriteIndex(row, X, BitsPerPixel(), index);
  } else {
    WriteRgb(row, X, fPixelFormat, TColorToQColor(Color).rgba());
  }
  Changed();
}

// TBitmap as a BMP file: written here field by field in every platform
// format (the rows bottom-up, as the file format keeps them), read through
// Qt's reader after the header has been checked against the bytes there are.
#include "platform/graphics/bitmap.h"

#include "platform/graphics/bitmap_pixels.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>

using namespace bitmap_pixels;

namespace {

// The largest BMP a stream may hand the reader.
constexpr int64_t kMaxBmpBytes = int64_t(1) << 31;
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
// 96 dots per inch in pixels per metre.
constexpr int32_t kPixelsPerMetre = 3780;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v & 0xFFu));
  out.push_back(uint8_t((v >> 8) & 0xFFu));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

[[noreturn]] void Invalid() { throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid")); }

}  // namespace

void TBitmap::LoadFromStream(TStream* Stream) {
  if (Stream == nullptr) Invalid();
  const int64_t remaining = std::max<int64_t>(0, Stream->Size() - Stream->Position());
  uint8_t header[kFileHeaderSize + kInfoHeaderSize + 12] = {};
  const int64_t headerRead = Stream->Read(header, std::min<int64_t>(remaining, int64_t(sizeof header)));
  Stream->Seek(-headerRead, soCurrent);
  const TByteReader r(header, size_t(std::clamp<int64_t>(headerRead, 0, sizeof header)));
  if (!r.Has(0, kFileHeaderSize + 12) || header[0] != 'B' || header[1] != 'M') Invalid();

  // The file header's size bounds the read, so a bitmap inside a longer
  // stream leaves the rest where it was.
  int64_t length = remaining;
  const uint32_t declared = r.LE32At(2);
  if (declared >= kFileHeaderSize + 12 && int64_t(declared) <= remaining) length = declared;
  if (length > kMaxBmpBytes) Invalid();

  const uint32_t offBits = r.LE32At(10);
  const uint32_t infoSize = r.LE32At(14);
  uint16_t bitCount = 0;
  uint32_t compression = kBiRgb;
  uint32_t greenMask = 0;
  if (infoSize >= kInfoHeaderSize && r.Has(0, kFileHeaderSize + kInfoHeaderSize)) {
    const int64_t width = int32_t(r.LE32At(18));
    const int64_t height = int32_t(r.LE32At(22));
    bitCount = r.LE16At(28);
    compression = r.LE32At(30);
    const int64_t rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0 || width > MaxDimension || rows > MaxDimension || bitCount > 32) Invalid();
    // Uncompressed rows must all be there; Qt would quietly invent the missing ones.
    if (compression == kBiRgb || compression == kBiBitfields) {
      const int64_t needed = int64_t(offBits) + DIBScanlineBytes(width, bitCount) * rows;
      if (needed > length) Invalid();
    }
    if (compression == kBiBitfields && infoSize == kInfoHeaderSize && r.Has(0, sizeof header))
      greenMask = r.LE32At(kFileHeaderSize + kInfoHeaderSize + 4);
    else if (compression == kBiBitfields && infoSize > kInfoHeaderSize && r.Has(0, kFileHeaderSize + 48))
      greenMask = r.LE32At(kFileHeaderSize + 44);
  }

  QByteArray data(qsizetype(length), Qt::Uninitialized);
  Stream->ReadBuffer(data.data(), length);
  QImage image;
  if (!image.loadFromData(data, "BMP") || image.isNull()) Invalid();
  AssignQImage(image);

  // Qt widens some depths; take the file's own back.
  if (bitCount == 4 && fPixelFormat == pf8bit) {
    std::unique_ptr<uint8_t, FreeBlock> wide(fBits.release());
    const int32_t wideStride = fStride;
    std::vector<TRGBQuad> table = fColorTable;
    table.resize(16);
    try {
      Reallocate(fWidth, fHeight, pf4bit);
    } catch (...) {
      fBits.reset(wide.release());
      throw;
    }
    fColorTable = table;
    for (int32_t y = 0; y < fHeight; ++y) {
      const uint8_t* src = wide.get() + int64_t(y) * wideStride;
      uint8_t* dst = fBits.get() + int64_t(y) * fStride;
      for (int32_t x = 0; x < fWidth; ++x) WriteIndex(dst, x, 4, std::min<uint32_t>(src[x], 15));
    }
    Changed();
  } else if (bitCount == 16 && fPixelFormat == pf24bit) {
    SetPixelFormat(greenMask == 0x7E0u ? pf16bit : pf15bit);
  } else if (bitCount == 32 && fPixelFormat == pf24bit) {
    SetPixelFormat(pf32bit);
  }
}

void TBitmap::SaveToStream(TStream* Stream) {
  if (Stream == nullptr) return;
  FlushWork();
  const int bits = BitsPerPixel();
  const bool bitfields = bits == 16;
  const uint32_t masks = bitfields ? 12u : 0u;
  const uint32_t tableBytes = uint32_t(fColorTable.size()) * 4u;
  const uint32_t offBits = kFileHeaderSize + kInfoHeaderSize + masks + tableBytes;
  const int64_t imageSize = ImageSize();
  if (imageSize + offBits > int64_t(0xFFFFFFFFu))
    throw EInvalidGraphicOperation(QStringLiteral("Bitmap too large for a BMP file"));

  std::vector<uint8_t> head;
  head.reserve(offBits);
  head.push_back('B');
  head.push_back('M');
  Put32(head, uint32_t(offBits + imageSize));
  Put32(head, 0);
  Put32(head, offBits);
  Put32(head, kInfoHeaderSize);
  Put32(head, uint32_t(fWidth));
  Put32(head, uint32_t(fHeight));  // positive: rows bottom-up
  Put16(head, 1);
  Put16(head, uint32_t(bits));
  Put32(head, bitfields ? kBiBitfields : kBiRgb);
  Put32(head, uint32_t(imageSize));
  Put32(head, kPixelsPerMetre);
  Put32(head, kPixelsPerMetre);
  Put32(head, uint32_t(fColorTable.size()));
  Put32(head, 0);
  if (bitfields) {
    const bool six = fPixelFormat == pf16bit;
    Put32(head, six ? 0xF800u : 0x7C00u);
    Put32(head, six ? 0x07E0u : 0x03E0u);
    Put32(head, 0x001Fu);
  }
  for (const TRGBQuad& q : fColorTable) {
    head.push_back(q.rgbBlue);
    head.push_back(q.rgbGreen);
    head.push_back(q.rgbRed);
    head.push_back(0);
  }
  Stream->WriteBuffer(head.data(), int64_t(head.size()));
  for (int32_t y = fHeight - 1; y >= 0 && fBits; --y)
    Stream->WriteBuffer(fBits.get() + int64_t(y) * fStride, fStride);
}

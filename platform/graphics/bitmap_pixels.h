// Pixel access for the platform bitmap's row layouts: reading and writing
// one pixel of a row, the default colour tables, nearest-entry lookup and
// the matching QImage formats. Used by TBitmap and TCanvas only.
#pragma once

#include "platform/graphics/bitmap.h"

#include <QHash>
#include <QImage>
#include <QRgb>

#include <cstdint>
#include <vector>

namespace bitmap_pixels {

inline QRgb QuadToRgb(const TRGBQuad& q) { return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue); }
inline TRGBQuad RgbToQuad(QRgb c) { return TRGBQuad{uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c)), 0}; }

inline bool IsIndexed(TPixelFormat f) { return f == pf1bit || f == pf4bit || f == pf8bit; }

// Index of pixel x in a 1-, 4- or 8-bit row (leftmost pixel in the high bits).
inline uint32_t ReadIndex(const uint8_t* row, int32_t x, int bits) {
  switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    default: return row[x];
  }
}

inline void WriteIndex(uint8_t* row, int32_t x, int bits, uint32_t index) {
  switch (bits) {
    case 1: {
      const uint8_t mask = uint8_t(0x80u >> (x & 7));
      row[x >> 3] = (index & 1u) ? uint8_t(row[x >> 3] | mask) : uint8_t(row[x >> 3] & ~mask);
      break;
    }
    case 4:
      row[x >> 1] = (x & 1) ? uint8_t((row[x >> 1] & 0xF0u) | (index & 0x0Fu))
                            : uint8_t((row[x >> 1] & 0x0Fu) | ((index & 0x0Fu) << 4));
      break;
    default: row[x] = uint8_t(index); break;
  }
}

// The colour of pixel x; alpha is 255 except for 32-bit rows, which give
// their fourth byte. 15- and 16-bit channels are shifted up without
// filling the low bits (31 reads as 248).
QRgb ReadRgb(const uint8_t* row, int32_t x, TPixelFormat f, const std::vector<TRGBQuad>& table);
// Writes a colour to pixel x of a 15-, 16-, 24- or 32-bit row (32-bit rows
// take the colour's alpha).
void WriteRgb(uint8_t* row, int32_t x, TPixelFormat f, QRgb c);

std::vector<TRGBQuad> DefaultColorTable(TPixelFormat f);
// 216 colours of a 6 x 6 x 6 cube (index 0 black) followed by 40 greys.
std::vector<TRGBQuad> CubeColorTable();

// Nearest colour-table entry by squared RGB distance, lowest index on a
// tie; remembers the colours it has looked up.
class NearestIndex {
 public:
  explicit NearestIndex(const std::vector<TRGBQuad>& table) : fTable(table) {}
  uint32_t operator()(QRgb c);

 private:
  const std::vector<TRGBQuad>& fTable;
  QHash<QRgb, uint32_t> fKnown;
};

// The QImage format over a bitmap's rows; Format_Invalid for pf4bit and pfCustom.
QImage::Format QtFormatOf(TPixelFormat f, TAlphaFormat a);
QList<QRgb> QtColorTable(const std::vector<TRGBQuad>& table);

}  // namespace bitmap_pixels

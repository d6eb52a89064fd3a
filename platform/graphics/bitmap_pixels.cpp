// One pixel at a time in the platform bitmap's row layouts.
#include "platform/graphics/bitmap_pixels.h"

#include <limits>

namespace bitmap_pixels {

QRgb ReadRgb(const uint8_t* row, int32_t x, TPixelFormat f, const std::vector<TRGBQuad>& table) {
  switch (f) {
    case pf1bit:
    case pf4bit:
    case pf8bit: {
      const uint32_t i = ReadIndex(row, x, PixelFormatBitCount(f));
      return i < table.size() ? QuadToRgb(table[i]) : qRgb(0, 0, 0);
    }
    case pf15bit: {
      const uint32_t w = uint32_t(row[2 * x]) | (uint32_t(row[2 * x + 1]) << 8);
      return qRgb(int(((w & 0x7C00u) >> 10) << 3), int(((w & 0x3E0u) >> 5) << 3), int((w & 0x1Fu) << 3));
    }
    case pf16bit: {
      const uint32_t w = uint32_t(row[2 * x]) | (uint32_t(row[2 * x + 1]) << 8);
      return qRgb(int(((w & 0xF800u) >> 11) << 3), int(((w & 0x7E0u) >> 5) << 2), int((w & 0x1Fu) << 3));
    }
    case pfDevice:
    case pf24bit: {
      const uint8_t* p = row + 3 * x;
      return qRgb(p[2], p[1], p[0]);
    }
    case pf32bit: {
      const uint8_t* p = row + 4 * x;
      return qRgba(p[2], p[1], p[0], p[3]);
    }
    default: return qRgb(0, 0, 0);
  }
}

void WriteRgb(uint8_t* row, int32_t x, TPixelFormat f, QRgb c) {
  const uint32_t r = uint32_t(qRed(c)), g = uint32_t(qGreen(c)), b = uint32_t(qBlue(c));
  switch (f) {
    case pf15bit: {
      const uint32_t w = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
      row[2 * x] = uint8_t(w & 0xFFu);
      row[2 * x + 1] = uint8_t(w >> 8);
      break;
    }
    case pf16bit: {
      const uint32_t w = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
      row[2 * x] = uint8_t(w & 0xFFu);
      row[2 * x + 1] = uint8_t(w >> 8);
      break;
    }
    case pfDevice:
    case pf24bit: {
      uint8_t* p = row + 3 * x;
      p[0] = uint8_t(b);
      p[1] = uint8_t(g);
      p[2] = uint8_t(r);
      break;
    }
    case pf32bit: {
      uint8_t* p = row + 4 * x;
      p[0] = uint8_t(b);
      p[1] = uint8_t(g);
      p[2] = uint8_t(r);
      p[3] = uint8_t(qAlpha(c));
      break;
    }
    default: break;
  }
}

std::vector<TRGBQuad> CubeColorTable() {
  std::vector<TRGBQuad> t;
  t.reserve(256);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) t.push_back(TRGBQuad{uint8_t(b * 51), uint8_t(g * 51), uint8_t(r * 51), 0});
  // Greys between the cube's own, 40 of them.
  for (int i = 0; i < 40; ++i) {
    const uint8_t v = uint8_t((i + 1) * 255 / 41);
    t.push_back(TRGBQuad{v, v, v, 0});
  }
  return t;
}

std::vector<TRGBQuad> DefaultColorTable(TPixelFormat f) {
  switch (f) {
    case pf1bit: return {TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}};
    case pf4bit: {
      // The 16 standard colours, as red, green, blue.
      static constexpr uint8_t kRgb[16][3] = {
          {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
          {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
          {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
      std::vector<TRGBQuad> t;
      for (const auto& c : kRgb) t.push_back(TRGBQuad{c[2], c[1], c[0], 0});
      return t;
    }
    case pf8bit: return CubeColorTable();
    default: return {};
  }
}

uint32_t NearestIndex::operator()(QRgb c) {
  const QRgb key = c | 0xFF000000u;
  auto it = fKnown.constFind(key);
  if (it != fKnown.constEnd()) return it.value();
  uint32_t best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (size_t i = 0; i < fTable.size(); ++i) {
    const int dr = int(fTable[i].rgbRed) - qRed(c);
    const int dg = int(fTable[i].rgbGreen) - qGreen(c);
    const int db = int(fTable[i].rgbBlue) - qBlue(c);
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = uint32_t(i);
      if (d == 0) break;
    }
  }
  fKnown.insert(key, best);
  return best;
}

QImage::Format QtFormatOf(TPixelFormat f, TAlphaFormat a) {
  switch (f) {
    case pf1bit: return QImage::Format_Mono;
    case pf8bit: return QImage::Format_Indexed8;
    case pf15bit: return QImage::Format_RGB555;
    case pf16bit: return QImage::Format_RGB16;
    case pfDevice:
    case pf24bit: return QImage::Format_BGR888;
    case pf32bit: return a == afPremultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
    default: return QImage::Format_Invalid;
  }
}

QList<QRgb> QtColorTable(const std::vector<TRGBQuad>& table) {
  QList<QRgb> colors;
  colors.reserve(qsizetype(table.size()));
  for (const TRGBQuad& q : table) colors.append(QuadToRgb(q));
  return colors;
}

}  // namespace bitmap_pixels

// TFont: size in points versus height in pixels, and the QFont it draws with.
#include "platform/graphics/font.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>

int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) {
  if (Denominator == 0) return -1;
  const int64_t product = int64_t(Number) * Numerator;
  int64_t q = product / Denominator;
  const int64_t r = product % Denominator;
  // Round half away from zero: compare twice the remainder with the divisor.
  const uint64_t twiceR = uint64_t(r < 0 ? -r : r) * 2u;
  const uint64_t absD = uint64_t(Denominator < 0 ? -int64_t(Denominator) : int64_t(Denominator));
  if (twiceR >= absD) q += ((product < 0) != (Denominator < 0)) ? -1 : 1;
  if (q > std::numeric_limits<int32_t>::max() || q < std::numeric_limits<int32_t>::min()) return -1;
  return int32_t(q);
}

int32_t TFont::Size() const { return -MulDiv(fHeight, 72, PixelsPerInch); }

void TFont::SetSize(int32_t Points) { fHeight = -MulDiv(Points, PixelsPerInch, 72); }

QFont TFont::ToQFont() const {
  QFont f(Name);
  f.setBold(Style.Contains(fsBold));
  f.setItalic(Style.Contains(fsItalic));
  f.setUnderline(Style.Contains(fsUnderline));
  f.setStrikeOut(Style.Contains(fsStrikeOut));
  if (Pitch == fpFixed) f.setFixedPitch(true);
  // Keep absurd heights from asking the font engine for giant glyphs.
  constexpr int32_t kMaxPixels = 4096;
  int32_t h = fHeight;
  if (h == 0) h = -11;
  if (h < 0) {
    f.setPixelSize(int(std::min(-int64_t(h), int64_t(kMaxPixels))));
  } else {
    const int cell = int(std::min(h, kMaxPixels));
    f.setPixelSize(cell);
    QImage probe(1, 1, QImage::Format_RGB32);
    const int measured = QFontMetrics(f, &probe).height();
    if (measured > 0 && measured != cell) {
      const int em = int(std::lround(double(cell) * cell / measured));
      f.setPixelSize(std::max(1, em));
    }
  }
  return f;
}

void TFont::AssignQFont(const QFont& Font) {
  Name = Font.family();
  if (Font.pixelSize() > 0)
    fHeight = -Font.pixelSize();
  else if (Font.pointSizeF() > 0)
    fHeight = -int32_t(std::lround(Font.pointSizeF() * PixelsPerInch / 72.0));
  TFontStyles s;
  if (Font.bold()) s.Include(fsBold);
  if (Font.italic()) s.Include(fsItalic);
  if (Font.underline()) s.Include(fsUnderline);
  if (Font.strikeOut()) s.Include(fsStrikeOut);
  Style = s;
  Pitch = Font.fixedPitch() ? fpFixed : fpDefault;
}

// TFont: the platform's text font description, a plain value held by
// canvases, settings and dialogs, and its bridge to QFont.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QFont>

// Style bits; a TFontStyles value is a set of them (bit 0 bold, bit 1
// italic, bit 2 underline, bit 3 strike-out, as fonts are streamed).
enum TFontStyle : uint8_t { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };

class TFontStyles {
 public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(std::initializer_list<TFontStyle> Styles) {
    for (TFontStyle s : Styles) fBits = uint8_t(fBits | (1u << s));
  }
  static constexpr TFontStyles FromBits(uint8_t Bits) {
    TFontStyles r;
    r.fBits = uint8_t(Bits & 0x0F);
    return r;
  }
  constexpr uint8_t Bits() const { return fBits; }
  constexpr bool Contains(TFontStyle s) const { return (fBits >> s) & 1u; }
  constexpr void Include(TFontStyle s) { fBits = uint8_t(fBits | (1u << s)); }
  constexpr void Exclude(TFontStyle s) { fBits = uint8_t(fBits & ~(1u << s)); }
  constexpr bool Empty() const { return fBits == 0; }
  friend constexpr bool operator==(TFontStyles, TFontStyles) = default;

 private:
  uint8_t fBits = 0;
};

enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

using TFontCharset = uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;

// Height is the stored measure, in pixels: negative for the character
// height (em size), positive for the cell height including internal
// leading, 0 for the default size. Size (points) is derived from it at the
// fixed 96 pixels per inch of logical pixels. Charset is kept but ignored.
class TFont {
 public:
  static constexpr int PixelsPerInch = 96;

  String Name = QStringLiteral("DejaVu Sans");
  TColor Color = TColor(0xFF000008);  // clWindowText
  TFontStyles Style;
  TFontCharset Charset = DEFAULT_CHARSET;
  TFontPitch Pitch = fpDefault;
  int32_t Orientation = 0;  // tenths of a degree, counter-clockwise

  int32_t Height() const { return fHeight; }
  void SetHeight(int32_t Value) { fHeight = Value; }
  int32_t Size() const;
  void SetSize(int32_t Points);

  void Assign(const TFont& Source) { *this = Source; }
  friend bool operator==(const TFont&, const TFont&) = default;

  // The QFont this font draws with. A positive Height is fitted so that
  // ascent plus descent comes out at that many pixels.
  QFont ToQFont() const;
  // Takes family, pixel or point size and style from a QFont; colour,
  // charset and orientation stay.
  void AssignQFont(const QFont& Font);

 private:
  int32_t fHeight = -11;  // 8 points
};

// Windows' MulDiv: Number * Numerator / Denominator computed in 64 bits,
// rounded to the nearest integer with halves away from zero; -1 when the
// denominator is 0 or the result does not fit.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator);

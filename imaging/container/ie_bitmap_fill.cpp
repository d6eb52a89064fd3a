// Fills of a rectangle with one value, linear two-value gradients, the same
// for the alpha channel, and an image made of one drawn shape. One numeric
// value serves every pixel format: a grey level for the grey formats, a
// whole number as float for ie32f, a TColor for the colour formats.
// Rectangles are inclusive and clipped to the image.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "imaging/container/advanced_draw_shape.h"
#include "imaging/container/cmyk_conversion.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/pixel/value_helpers.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/font.h"
#include "platform/graphics/ie_canvas.h"

namespace {

constexpr int32_t kMaxCorner = std::numeric_limits<int32_t>::max();

// Trunc of the value as a 32-bit integer; values beyond its range saturate
// and NaN gives 0 instead of being undefined.
int32_t TruncToInt32(double V) {
  if (std::isnan(V)) return 0;
  if (V >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (V <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(std::trunc(V));
}

// A rectangle clipped to the image; empty when nothing is left.
struct TClip {
  int32_t x1, y1, x2, y2;
  bool Empty() const { return x2 < x1 || y2 < y1; }
};

TClip ClipToImage(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Width, int32_t Height) {
  return {IntMax(x1, 0), IntMax(y1, 0), IntMin(x2, Width - 1), IntMin(y2, Height - 1)};
}

// One pixel ready to be written: its bytes (for ie1g only whether the bit is
// set; for ie32RGB the first three bytes, the alpha byte is kept).
struct TFillPixel {
  std::array<uint8_t, 8> Bytes{};
  bool Bit = false;
};

// The pixel of a whole-number value (grey formats, ie32f) or of a colour
// (colour formats) in Format.
TFillPixel MakeFillPixel(TIEPixelFormat Format, int32_t Value, const TRGB& Colour) {
  TFillPixel p;
  auto store = [&p](const auto& v) { std::memcpy(p.Bytes.data(), &v, sizeof(v)); };
  switch (Format) {
    case ie1g:
      p.Bit = Value != 0;
      break;
    case ie8p:
    case ie8g:
      p.Bytes[0] = uint8_t(uint32_t(Value));
      break;
    case ie16g:
      store(uint16_t(uint32_t(Value)));
      break;
    case ie32f:
      store(float(Value));
      break;
    case ie24RGB:
      store(Colour);
      break;
    case ieCMYK:
      store(IERGBToCMYK(Colour));
      break;
    case ie48RGB:
      store(TRGB48{uint16_t(Colour.r * 257u), uint16_t(Colour.g * 257u), uint16_t(Colour.b * 257u)});
      break;
    case ieCIELab:
      store(IEPixelRGBToLab(Colour));
      break;
    case ie32RGB:
      store(Colour);
      break;  // b, g, r; the fourth byte stays
    default:
      break;
  }
  return p;
}

// True for the formats whose fill values are whole numbers, not colours.
bool IsValueFormat(TIEPixelFormat Format) {
  return Format == ie1g || Format == ie8p || Format == ie8g || Format == ie16g || Format == ie32f;
}

// Writes Pixel into columns From .. From + Count - 1 of Row.
void WriteSpan(uint8_t* Row, TIEPixelFormat Format, int32_t BytesPerPixel, int32_t From, int32_t Count,
               const TFillPixel& Pixel) {
  if (Format == ie1g) {
    for (int32_t x = From; x < From + Count; ++x) {
      const uint8_t mask = uint8_t(0x80u >> (uint32_t(x) & 7u));
      if (Pixel.Bit)
        Row[x >> 3] |= mask;
      else
        Row[x >> 3] &= uint8_t(~mask);
    }
    return;
  }
  uint8_t* p = Row + int64_t(From) * BytesPerPixel;
  if (BytesPerPixel == 1) {
    std::memset(p, Pixel.Bytes[0], size_t(Count));
    return;
  }
  const size_t written = Format == ie32RGB ? 3 : size_t(BytesPerPixel);
  for (int32_t i = 0; i < Count; ++i, p += BytesPerPixel) std::memcpy(p, Pixel.Bytes.data(), written);
}

// Windows' MulDiv, except that a span of one pixel (Denominator 0) gives 0
// instead of -1, so that a gradient over one pixel takes the start value.
int64_t GradientStep(int32_t Position, int32_t Range, int32_t Span) {
  return Span == 0 ? 0 : MulDiv(Position, Range, Span);
}

}  // namespace

// ---- FillRect -------------------------------------------------------------------

void TIEBitmap::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Value) {
  const TIEPixelFormat format = PixelFormat();
  const TClip r = ClipToImage(x1, y1, x2, y2, Width(), Height());
  if (!r.Empty() && !fIsVirtual && format != ieNull) {
    const int32_t c = TruncToInt32(Value);
    const TFillPixel pixel = MakeFillPixel(format, c, TColorToRGB(c));
    const int32_t bytesPerPixel = BitCount() / 8;
    for (int32_t y = r.y1; y <= r.y2; ++y)
      if (auto* row = static_cast<uint8_t*>(GetScanline(y)))
        WriteSpan(row, format, bytesPerPixel, r.x1, r.x2 - r.x1 + 1, pixel);
    UnmapAllRows();
  }
  if (fIsAlpha && (format == ie8p || format == ie8g)) SyncFull();
  Changed();
}

// ---- Gradients ------------------------------------------------------------------

void TIEBitmap::GradientFill(double StartValue, double EndValue, TIEGradientDir Direction) {
  GradientFillRect(0, 0, kMaxCorner, kMaxCorner, StartValue, EndValue, Direction);
}

void TIEBitmap::GradientFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double StartValue, double EndValue,
                                 TIEGradientDir Direction) {
  const TIEPixelFormat format = PixelFormat();
  const TClip r = ClipToImage(x1, y1, x2, y2, Width(), Height());
  if (!r.Empty() && !fIsVirtual && format != ieNull) {
    const bool vertical = Direction == gdVertical;
    const int32_t span = vertical ? r.y2 - r.y1 : r.x2 - r.x1;
    const int32_t count = span + 1;
    // The value at each position of the span.
    std::vector<TFillPixel> pixels(static_cast<size_t>(count));
    if (IsValueFormat(format)) {
      const int32_t base = TruncToInt32(StartValue);
      const int32_t range = TruncToInt32(EndValue - StartValue);
      for (int32_t p = 0; p < count; ++p) {
        // Whole numbers that wrap as 32-bit integers do.
        const int32_t v = int32_t(uint32_t(uint64_t(GradientStep(p, range, span) + base)));
        pixels[size_t(p)] = MakeFillPixel(format, v, TRGB{});
      }
    } else {
      const TRGB start = TColorToRGB(TruncToInt32(StartValue));
      const TRGB end = TColorToRGB(TruncToInt32(EndValue));
      auto channel = [&](uint8_t s, uint8_t e, int32_t p) {
        return uint8_t(uint32_t(int64_t(s) + GradientStep(p, int32_t(e) - int32_t(s), span)));
      };
      for (int32_t p = 0; p < count; ++p) {
        const TRGB colour = MakeRGB(channel(start.r, end.r, p), channel(start.g, end.g, p), channel(start.b, end.b, p));
        pixels[size_t(p)] = MakeFillPixel(format, 0, colour);
      }
    }
    const int32_t bytesPerPixel = BitCount() / 8;
    const int32_t width = r.x2 - r.x1 + 1;
    for (int32_t y = r.y1; y <= r.y2; ++y) {
      auto* row = static_cast<uint8_t*>(GetScanline(y));
      if (!row) continue;
      if (vertical) {
        WriteSpan(row, format, bytesPerPixel, r.x1, width, pixels[size_t(y - r.y1)]);
      } else {
        for (int32_t x = 0; x < width; ++x) WriteSpan(row, format, bytesPerPixel, r.x1 + x, 1, pixels[size_t(x)]);
      }
    }
    UnmapAllRows();
  }
  if (fIsAlpha && (format == ie8p || format == ie8g)) SyncFull();
  Changed();
}

// ---- Alpha fills ------------------------------------------------------------------

void TIEBitmap::AlphaFill(uint8_t Value, bool Scaled) { AlphaFillRect(0, 0, kMaxCorner, kMaxCorner, Value, Scaled); }

void TIEBitmap::AlphaFill(uint8_t StartValue, uint8_t EndValue, TIEGradientDir Direction) {
  AlphaFillRect(0, 0, kMaxCorner, kMaxCorner, StartValue, EndValue, Direction);
}

void TIEBitmap::AlphaFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t Value, bool Scaled) {
  TIEBitmap* target = fIsAlpha ? this : AlphaChannel();
  if (!target) return;
  if (Scaled)
    target->ScaleRectValues(x1, y1, x2, y2, Value / 255.0);
  else
    target->FillRect(x1, y1, x2, y2, Value);
}

void TIEBitmap::AlphaFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t StartValue, uint8_t EndValue,
                              TIEGradientDir Direction) {
  TIEBitmap* target = fIsAlpha ? this : AlphaChannel();
  if (target) target->GradientFillRect(x1, y1, x2, y2, StartValue, EndValue, Direction);
}

void TIEBitmap::ScaleRectValues(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Factor) {
  const TIEPixelFormat format = PixelFormat();
  if (format != ie8p && format != ie8g) return;
  const TClip r = ClipToImage(x1, y1, x2, y2, Width(), Height());
  if (!r.Empty() && !fIsVirtual) {
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) {
      const double scaled = std::nearbyint(v * Factor);
      table[v] = scaled >= 255 ? 255 : scaled > 0 ? uint8_t(scaled) : 0;
    }
    for (int32_t y = r.y1; y <= r.y2; ++y) {
      auto* row = static_cast<uint8_t*>(GetScanline(y));
      if (!row) continue;
      for (int32_t x = r.x1; x <= r.x2; ++x) row[x] = table[row[x]];
    }
    UnmapAllRows();
  }
  if (fIsAlpha) SyncFull();
  Changed();
}

// ---- FillWithShape ------------------------------------------------------------------

void TIEBitmap::FillWithShape(TIEShape Shape, int32_t iWidth, int32_t iHeight, TColor BorderColor, int32_t BorderWidth,
                              TColor FillColor, bool AlphaFill, bool UsePreferedAR, int32_t Margins, double Opacity) {
  if (iWidth < 1) iWidth = Width();
  if (iHeight < 1) iHeight = Height();

  // -2: the shape becomes the alpha channel; the pixels stay as they are.
  constexpr TColor kShapeAsAlpha = -2;
  if (FillColor == kShapeAsAlpha && !fIsAlpha) {
    TIEBitmap* alpha = AlphaChannel();
    if (!alpha) return;
    alpha->Fill(0.0);
    alpha->FillWithShape(Shape, -1, -1, clNone, 0, clWhite, false, UsePreferedAR, Margins, Opacity);
    SyncAlphaChannel(true, false);
    Changed();
    UpdateOwner(ieurImageEdited);
    return;
  }
  if (FillColor == kShapeAsAlpha) FillColor = clWhite;
  // An alpha channel has no alpha of its own to fill.
  if (fIsAlpha) AlphaFill = false;
  if (BorderColor == -1) BorderColor = RandomColor(true);
  if (FillColor == -1) FillColor = RandomColor(true);

  const int32_t x = Margins;
  const int32_t y = Margins;
  const int32_t w = int32_t(std::clamp<int64_t>(int64_t(iWidth) - 2 * int64_t(Margins), -1, kMaxCorner));
  const int32_t h = int32_t(std::clamp<int64_t>(int64_t(iHeight) - 2 * int64_t(Margins), -1, kMaxCorner));
  auto drawShape = [&](TIECanvas* Canvas, bool CalculateOnly) {
    AdvancedDrawShape(Canvas, x, y, w, h, Shape, 0, 0, BorderColor, BorderWidth, Opacity, FillColor, FillColor,
                      gpgNone, Opacity, UsePreferedAR, true, CalculateOnly);
  };
  // Measured first: a shape that cannot be drawn leaves the image alone.
  drawShape(nullptr, true);

  const bool placed = AlphaFill ? Allocate(iWidth, iHeight, ie32RGB, 16777215.0, 0)
                                : Allocate(iWidth, iHeight, fIsAlpha ? clBlack : clWhite, 255);
  if (!placed) return;

  if (TIECanvas* canvas = IECanvas()) {
    if (AlphaFill) {
      canvas->SetCompositingMode(ieCompositingModeSourceOver, ieCompositingQualityDefault);
      // The fourth byte is the alpha the shape is drawn into (transparent
      // white at the start); the platform bitmap must paint it as alpha, or
      // edges would be blended with the white and made opaque.
      TBitmap* platformBitmap = canvas->GDICanvas() ? VclBitmap() : nullptr;
      const TAlphaFormat was = platformBitmap ? platformBitmap->AlphaFormat() : afIgnored;
      if (platformBitmap) platformBitmap->SetAlphaFormat(afDefined);
      drawShape(canvas, false);
      if (platformBitmap) platformBitmap->SetAlphaFormat(was);
    } else {
      drawShape(canvas, false);
    }
  }

  if (AlphaFill)
    SynchronizeRGBA(true, true);
  else
    RemoveAlphaChannel(false, clWhite);
  // An alpha channel stays in the one format its readers expect.
  if (fIsAlpha) SetPixelFormat(ie8g);
  Changed();
  UpdateOwner(ieurImageEdited);
}

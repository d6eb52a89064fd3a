// Fill of a whole image with one value: a grey level for grey formats, a
// float for ie32f, a TColor for the colour formats; or an RGBA value. The
// allocation uses it for its fill values, so it lives beside the storage
// rather than with the rectangle and gradient fills.
#include "imaging/container/ie_bitmap.h"

#include "imaging/container/cmyk_conversion.h"
#include "imaging/pixel/cielab_conversion.h"
#include "imaging/pixel/color_packing.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Trunc of the value as a 32-bit integer; values beyond its range saturate
// (and NaN gives 0) instead of being undefined.
int32_t TruncToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(std::trunc(v));
}

template <class T>
void RepeatPixel(std::vector<uint8_t>& Row, int32_t Count, const T& Pixel) {
  for (int32_t x = 0; x < Count; ++x) std::memcpy(Row.data() + size_t(x) * sizeof(T), &Pixel, sizeof(T));
}

}  // namespace

void TIEBitmap::Fill(double Value) {
  const int32_t width = Width();
  const int32_t height = Height();
  const int64_t rowLen = RowLen();
  const TIEPixelFormat format = PixelFormat();
  if (width <= 0 || height <= 0 || rowLen <= 0 || fIsVirtual) {
    Changed();
    return;
  }
  const int32_t c = TruncToInt32(Value);
  // One row built once and copied into every row.
  std::vector<uint8_t> row(size_t(rowLen), 0);
  bool full = false;
  const TRGB colour = TColorToRGB(c);
  const bool white = colour.r == 255 && colour.g == 255 && colour.b == 255;
  switch (format) {
    case ie1g:
      std::memset(row.data(), c != 0 ? 0xFF : 0, row.size());
      full = c != 0;
      break;
    case ie8p:
    case ie8g:
      std::memset(row.data(), uint8_t(uint32_t(c)), row.size());
      full = c == 255;
      break;
    case ie16g:
      RepeatPixel(row, width, uint16_t(uint32_t(c)));
      full = c == 65535;
      break;
    case ie24RGB:
      RepeatPixel(row, width, colour);
      full = white;
      break;
    case ie32f:
      RepeatPixel(row, width, float(Value));
      full = Value == 1.0;
      break;
    case ieCMYK:
      RepeatPixel(row, width, IERGBToCMYK(colour));
      full = white;
      break;
    case ie48RGB:
      RepeatPixel(row, width, TRGB48{uint16_t(colour.r * 257u), uint16_t(colour.g * 257u), uint16_t(colour.b * 257u)});
      full = white;
      break;
    case ieCIELab:
      RepeatPixel(row, width, RGBToCIELab(colour));
      full = white;
      break;
    case ie32RGB: {
      const uint32_t v = ColorToRGBSwapped(c);
      const TRGBA pixel{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
      RepeatPixel(row, width, pixel);
      full = white;
      break;
    }
    default: return;
  }
  const TIEDataAccess access = fAccess;
  fAccess = iedWrite;  // rows of a file image are overwritten whole: no need to read them
  for (int32_t y = 0; y < height; ++y)
    if (void* dst = GetScanline(y)) std::memcpy(dst, row.data(), row.size());
  UnmapAllRows();
  fAccess = access;
  fFull = full;
  Changed();
}

void TIEBitmap::Fill(const TRGBA& Value) {
  if (PixelFormat() == ie32RGB) {
    const int32_t width = Width();
    const int32_t height = Height();
    const int64_t rowLen = RowLen();
    if (width > 0 && height > 0 && rowLen > 0 && !fIsVirtual) {
      std::vector<uint8_t> row(size_t(rowLen), 0);
      RepeatPixel(row, width, Value);
      const TIEDataAccess access = fAccess;
      fAccess = iedWrite;
      for (int32_t y = 0; y < height; ++y)
        if (void* dst = GetScanline(y)) std::memcpy(dst, row.data(), row.size());
      UnmapAllRows();
      fAccess = access;
    }
    fFull = Value.r == 255 && Value.g == 255 && Value.b == 255;
    Changed();
  } else {
    Fill(double(MakeTColor(Value.r, Value.g, Value.b)));
  }
  if (HasAlphaChannel(false) || AlphaLocation() != iaRGBA)
    if (TIEBitmap* alpha = EnsureAlphaChannel()) alpha->Fill(double(Value.a));
}

// Single-pixel access of the container and its palette: typed accessors in
// each format's own layout, one pair that reads and writes any format as
// TRGB, the alpha of one pixel, and the palette of ie8p images.
//
// The accessors do not check coordinates (callers keep 0 <= x < Width and
// 0 <= y < Height); they only refuse a row the storage cannot give. Each
// call costs one row fetch, so bulk work goes through rows instead. Typed
// writers clear Full when they store a value below the format's maximum and
// never set it.
#include "imaging/container/ie_bitmap.h"

#include "imaging/container/cmyk_conversion.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/pixel/cielab_conversion.h"

#include <cmath>
#include <cstring>

namespace {

uint8_t* PixelAt(void* Row, int32_t x, int32_t Bytes) {
  return Row ? static_cast<uint8_t*>(Row) + int64_t(x) * Bytes : nullptr;
}

template <typename T>
T Load(const void* p) {
  T v{};
  if (p) std::memcpy(&v, p, sizeof(T));
  return v;
}

template <typename T>
void Store(void* p, const T& v) {
  if (p) std::memcpy(p, &v, sizeof(T));
}

// Trunc(v) keeping its low 8 bits; not a number and infinities give 0.
uint8_t TruncLowByte(double v) {
  if (!std::isfinite(v)) return 0;
  double m = std::fmod(std::trunc(v), 256.0);
  if (m < 0) m += 256;
  return uint8_t(int32_t(m));
}

// Grey of the global coefficients, read on every call.
int32_t GreyOf(const TRGB& c) {
  int32_t cR = 0, cG = 0, cB = 0;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cR, cG, cB);
  return int32_t((int64_t(c.r) * cR + int64_t(c.g) * cG + int64_t(c.b) * cB) / 100);
}

}  // namespace

// ---- Typed accessors ---------------------------------------------------------------

bool TIEBitmap::GetPixels_ie1g(int32_t x, int32_t y) {
  const auto* row = static_cast<const uint8_t*>(GetScanline(y));
  return row && (row[x >> 3] & (0x80u >> (x & 7))) != 0;
}

void TIEBitmap::SetPixels_ie1g(int32_t x, int32_t y, bool Value) {
  auto* row = static_cast<uint8_t*>(GetScanline(y));
  if (!row) return;
  const uint8_t bit = uint8_t(0x80u >> (x & 7));
  if (Value) {
    row[x >> 3] |= bit;
  } else {
    row[x >> 3] &= uint8_t(~bit);
    fFull = false;
  }
}

uint8_t TIEBitmap::GetPixels_ie8(int32_t x, int32_t y) {
  if (fOnRenderVirtualPixel) {
    // Room for the largest pixel, should the event write one.
    uint8_t out[16] = {};
    fOnRenderVirtualPixel(this, x, y, out);
    return out[0];
  }
  return Load<uint8_t>(GetSegment(y, x, 1));
}

void TIEBitmap::SetPixels_ie8(int32_t x, int32_t y, uint8_t Value) {
  uint8_t* p = PixelAt(GetScanline(y), x, 1);
  if (!p) return;
  *p = Value;
  if (Value < 255) fFull = false;
}

uint16_t TIEBitmap::GetPixels_ie16g(int32_t x, int32_t y) { return Load<uint16_t>(GetSegment(y, x, 1)); }

void TIEBitmap::SetPixels_ie16g(int32_t x, int32_t y, uint16_t Value) {
  uint8_t* p = PixelAt(GetScanline(y), x, 2);
  if (!p) return;
  Store(p, Value);
  if (Value < 65535) fFull = false;
}

TRGB TIEBitmap::GetPixels_ie24RGB(int32_t x, int32_t y) { return Load<TRGB>(GetSegment(y, x, 1)); }

void TIEBitmap::SetPixels_ie24RGB(int32_t x, int32_t y, const TRGB& Value) {
  uint8_t* p = PixelAt(GetScanline(y), x, 3);
  if (!p) return;
  Store(p, Value);
  if (fFull && (Value.b < 255 || Value.g < 255 || Value.r < 255)) fFull = false;
}

TRGB* TIEBitmap::GetPPixels_ie24RGB(int32_t x, int32_t y) {
  return reinterpret_cast<TRGB*>(PixelAt(GetScanline(y), x, 3));
}

TRGBA TIEBitmap::GetPixels_ie32RGB(int32_t x, int32_t y) { return Load<TRGBA>(GetSegment(y, x, 1)); }

void TIEBitmap::SetPixels_ie32RGB(int32_t x, int32_t y, const TRGBA& Value) {
  uint8_t* p = PixelAt(GetScanline(y), x, 4);
  if (!p) return;
  Store(p, Value);
  // The fourth byte is not looked at.
  if (fFull && (Value.b < 255 || Value.g < 255 || Value.r < 255)) fFull = false;
}

TRGBA* TIEBitmap::GetPPixels_ie32RGB(int32_t x, int32_t y) {
  return reinterpret_cast<TRGBA*>(PixelAt(GetScanline(y), x, 4));
}

float TIEBitmap::GetPixels_ie32f(int32_t x, int32_t y) { return Load<float>(GetSegment(y, x, 1)); }

void TIEBitmap::SetPixels_ie32f(int32_t x, int32_t y, float Value) {
  uint8_t* p = PixelAt(GetScanline(y), x, 4);
  if (!p) return;
  Store(p, Value);
  if (Value < 1.0f) fFull = false;
}

TCMYK TIEBitmap::GetPixels_ieCMYK(int32_t x, int32_t y) { return Load<TCMYK>(GetSegment(y, x, 1)); }

void TIEBitmap::SetPixels_ieCMYK(int32_t x, int32_t y, const TCMYK& Value) {
  Store(PixelAt(GetScanline(y), x, 4), Value);
}

TCIELab TIEBitmap::GetPixels_ieCIELab(int32_t x, int32_t y) { return Load<TCIELab>(GetSegment(y, x, 1)); }

void TIEBitmap::SetPixels_ieCIELab(int32_t x, int32_t y, const TCIELab& Value) {
  Store(PixelAt(GetScanline(y), x, 3), Value);
}

TRGB48 TIEBitmap::GetPixels_ie48RGB(int32_t x, int32_t y) { return Load<TRGB48>(PixelAt(GetScanline(y), x, 6)); }

void TIEBitmap::SetPixels_ie48RGB(int32_t x, int32_t y, const TRGB48& Value) {
  uint8_t* p = PixelAt(GetScanline(y), x, 6);
  if (!p) return;
  Store(p, Value);
  if (fFull && (Value.r < 65535 || Value.g < 65535 || Value.b < 65535)) fFull = false;
}

TRGB48* TIEBitmap::GetPPixels_ie48RGB(int32_t x, int32_t y) {
  return reinterpret_cast<TRGB48*>(PixelAt(GetScanline(y), x, 6));
}

// ---- Any format as TRGB ----------------------------------------------------------

TRGB TIEBitmap::GetPixels(int32_t x, int32_t y) {
  switch (fPixelFormat) {
    case ie1g: {
      const uint8_t v = GetPixels_ie1g(x, y) ? 255 : 0;
      return {v, v, v};
    }
    case ie8p: return GetPalette(GetPixels_ie8(x, y));
    case ie8g: {
      const uint8_t v = GetPixels_ie8(x, y);
      return {v, v, v};
    }
    case ie16g: {
      const auto v = uint8_t(GetPixels_ie16g(x, y) >> 8);
      return {v, v, v};
    }
    case ie24RGB: return GetPixels_ie24RGB(x, y);
    case ie32f: {
      const uint8_t v = TruncLowByte(double(GetPixels_ie32f(x, y)) * 255);
      return {v, v, v};
    }
    case ieCMYK: return IECMYKToRGB(GetPixels_ieCMYK(x, y));
    case ie48RGB: {
      const TRGB48 p = GetPixels_ie48RGB(x, y);
      return {uint8_t(p.b >> 8), uint8_t(p.g >> 8), uint8_t(p.r >> 8)};
    }
    case ieCIELab: return CIELabToRGB(GetPixels_ieCIELab(x, y));
    case ie32RGB: {
      const TRGBA p = GetPixels_ie32RGB(x, y);
      return {p.b, p.g, p.r};
    }
    default: return {};
  }
}

void TIEBitmap::SetPixels(int32_t x, int32_t y, const TRGB& Value) {
  switch (fPixelFormat) {
    case ie1g: {
      // Written directly: any non-zero channel sets the bit, Full stays.
      auto* row = static_cast<uint8_t*>(GetScanline(y));
      if (!row) return;
      const uint8_t bit = uint8_t(0x80u >> (x & 7));
      if (Value.r != 0 || Value.g != 0 || Value.b != 0)
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= uint8_t(~bit);
      return;
    }
    case ie8g: SetPixels_ie8(x, y, uint8_t(GreyOf(Value))); return;
    case ie16g: SetPixels_ie16g(x, y, uint16_t(uint32_t(GreyOf(Value)) * 257u)); return;
    case ie24RGB: SetPixels_ie24RGB(x, y, Value); return;
    case ie32f: SetPixels_ie32f(x, y, float(GreyOf(Value)) / 255.0f); return;
    case ieCMYK: SetPixels_ieCMYK(x, y, IERGBToCMYK(Value)); return;
    case ie48RGB:
      SetPixels_ie48RGB(x, y, {uint16_t(Value.r * 257), uint16_t(Value.g * 257), uint16_t(Value.b * 257)});
      return;
    case ieCIELab: SetPixels_ieCIELab(x, y, RGBToCIELab(Value)); return;
    case ie32RGB: SetPixels_ie32RGB(x, y, {Value.b, Value.g, Value.r, 255}); return;
    // No nearest-palette search is made for ie8p.
    default: return;
  }
}

// ---- Alpha of one pixel ---------------------------------------------------------

uint8_t TIEBitmap::GetAlpha(int32_t x, int32_t y) {
  if (fIsAlpha) return GetPixels_ie8(x, y);
  if (AlphaLocation() == iaRGBA) return GetPixels_ie32RGB(x, y).a;
  TIEBitmap* alpha = AlphaChannel();
  return alpha ? alpha->GetPixels_ie8(x, y) : 255;
}

void TIEBitmap::SetAlpha(int32_t x, int32_t y, uint8_t Value) {
  if (fIsAlpha) {
    SetPixels_ie8(x, y, Value);
  } else if (AlphaLocation() == iaRGBA) {
    TRGBA p = GetPixels_ie32RGB(x, y);
    p.a = Value;
    SetPixels_ie32RGB(x, y, p);
  } else if (TIEBitmap* alpha = AlphaChannel()) {
    alpha->SetPixels_ie8(x, y, Value);
  }
  if (fFull && Value < 255) fFull = false;
  Changed();
}

// ---- Palette ---------------------------------------------------------------------

void* TIEBitmap::PaletteBuffer() { return fRGBPalette.empty() ? nullptr : fRGBPalette.data(); }

TRGB TIEBitmap::GetPalette(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= fRGBPalette.size()) return {};
  return fRGBPalette[size_t(Index)];
}

void TIEBitmap::SetPalette(int32_t Index, const TRGB& Value) {
  if (Index < 0 || size_t(Index) >= fRGBPalette.size()) return;
  fRGBPalette[size_t(Index)] = Value;
  if (fLocation == ieTBitmap) SyncPaletteToTBitmap();
  Changed();
}

int32_t TIEBitmap::PaletteLength() const { return int32_t(fRGBPalette.size()); }

int32_t TIEBitmap::PaletteUsed() const { return fPaletteUsed; }

void TIEBitmap::SetPaletteUsed(int32_t Value) { fPaletteUsed = Value; }

void TIEBitmap::CopyPaletteTo(TIEBaseBitmap* Dest) {
  auto* dest = dynamic_cast<TIEBitmap*>(Dest);
  // Copying onto itself would empty the palette first.
  if (!dest || dest == this) return;
  dest->fRGBPalette.clear();
  dest->fPaletteUsed = 256;
  if (fRGBPalette.empty()) return;
  dest->fRGBPalette = fRGBPalette;
  dest->fPaletteUsed = fPaletteUsed;
  if (dest->fLocation == ieTBitmap) dest->SyncPaletteToTBitmap();
}

bool TIEBitmap::IsPaletteNull() {
  for (const TRGB& c : fRGBPalette)
    if (c.r != 0 || c.g != 0 || c.b != 0) return false;
  return true;
}

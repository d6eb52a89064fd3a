#include "imaging/processing/flip_negative.h"

#include "imaging/container/cmyk_conversion.h"
#include "imaging/container/ie_mask.h"
#include "imaging/container/processing_services.h"
#include "imaging/pixel/cielab_conversion.h"
#include "imaging/processing/row_access.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

void FlipOne(TIEBitmap* Bitmap, TFlipDir Dir) {
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (w <= 0 || h <= 0 || Bitmap->PixelFormat() == ieNull) return;
  const size_t rowBytes = size_t(Bitmap->RowLen());
  std::vector<uint8_t> a(rowBytes), b(rowBytes);
  auto read = [&](int32_t y, std::vector<uint8_t>& buf) {
    const auto* r = static_cast<const uint8_t*>(Bitmap->GetScanline(y));
    if (!r) throw EIEException("Cannot read a row of the image");
    std::memcpy(buf.data(), r, rowBytes);
  };
  auto write = [&](int32_t y, const std::vector<uint8_t>& buf) {
    auto* r = static_cast<uint8_t*>(Bitmap->GetScanline(y));
    if (!r) throw EIEException("Cannot write a row of the image");
    std::memcpy(r, buf.data(), rowBytes);
  };
  if (Dir == fdVertical) {
    for (int32_t y = 0; y < h / 2; ++y) {
      read(y, a);
      read(h - 1 - y, b);
      write(y, b);
      write(h - 1 - y, a);
    }
  } else if (Bitmap->PixelFormat() == ie1g) {
    for (int32_t y = 0; y < h; ++y) {
      read(y, a);
      b = a;  // bits beyond the width keep their values
      for (int32_t x = 0; x < w; ++x) {
        const int32_t s = w - 1 - x;
        if (a[size_t(s >> 3)] & (0x80 >> (s & 7)))
          b[size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
        else
          b[size_t(x >> 3)] &= uint8_t(~(0x80 >> (x & 7)));
      }
      write(y, b);
    }
  } else {
    const size_t px = size_t(Bitmap->BitCount() / 8);
    for (int32_t y = 0; y < h; ++y) {
      read(y, a);
      b = a;
      for (int32_t x = 0; x < w; ++x)
        std::memcpy(b.data() + size_t(x) * px, a.data() + size_t(w - 1 - x) * px, px);
      write(y, b);
    }
  }
  Bitmap->UnmapAllRows();
}

}  // namespace

void IEFlipBitmap(TIEBitmap* Bitmap, TFlipDir Dir) {
  if (!Bitmap || Dir == fdNone) return;
  FlipOne(Bitmap, Dir);
  if (TIEBitmap* alpha = Bitmap->AlphaChannelOpt()) FlipOne(alpha, Dir);
}

void IENegativeBitmap(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& Progress,
                      TIEChannels Ch) {
  if (!Bitmap || Bitmap->IsEmpty()) return;
  if (Ch.IsEmpty()) Ch = TIEChannels{iecRed, iecGreen, iecBlue};
  const bool r = Ch.Contains(iecRed), g = Ch.Contains(iecGreen), b = Ch.Contains(iecBlue);
  const TIEPixelFormat f = Bitmap->PixelFormat();
  if (f == ie8p) {
    for (int32_t i = 0; i < Bitmap->PaletteLength(); ++i) {
      const TRGB c = Bitmap->GetPalette(i);
      Bitmap->SetPalette(i, TRGB{uint8_t(255 - c.b), uint8_t(255 - c.g), uint8_t(255 - c.r)});
    }
    return;
  }
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Bitmap->Width());
  y2 = std::min(y2, Bitmap->Height());
  if (x2 <= x1 || y2 <= y1) return;
  int32_t last = -1;
  for (int32_t y = y1; y < y2; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap->GetScanline(y));
    if (!row) throw EIEException("Cannot write a row of the image");
    switch (f) {
      case ie1g:
        for (int32_t x = x1; x < x2; ++x) row[x >> 3] ^= uint8_t(0x80 >> (x & 7));
        break;
      case ie8g:
        for (int32_t x = x1; x < x2; ++x) row[x] = uint8_t(255 - row[x]);
        break;
      case ie16g: {
        auto* p = reinterpret_cast<uint16_t*>(row);
        for (int32_t x = x1; x < x2; ++x) p[x] = uint16_t(65535 - p[x]);
        break;
      }
      case ie24RGB:
      case ie32RGB: {
        const int32_t n = f == ie24RGB ? 3 : 4;
        for (int32_t x = x1; x < x2; ++x) {
          uint8_t* p = row + size_t(x) * size_t(n);
          if (b) p[0] = uint8_t(255 - p[0]);
          if (g) p[1] = uint8_t(255 - p[1]);
          if (r) p[2] = uint8_t(255 - p[2]);
        }
        break;
      }
      case ie32f: {
        auto* p = reinterpret_cast<float*>(row);
        for (int32_t x = x1; x < x2; ++x) p[x] = 1.0f - p[x];
        break;
      }
      case ie48RGB: {
        auto* p = reinterpret_cast<TRGB48*>(row);
        for (int32_t x = x1; x < x2; ++x) {
          if (r) p[x].r = uint16_t(65535 - p[x].r);
          if (g) p[x].g = uint16_t(65535 - p[x].g);
          if (b) p[x].b = uint16_t(65535 - p[x].b);
        }
        break;
      }
      case ieCMYK: {
        auto* p = reinterpret_cast<TCMYK*>(row);
        for (int32_t x = x1; x < x2; ++x) {
          TRGB c = IECMYKToRGB(p[x]);
          if (r) c.r = uint8_t(255 - c.r);
          if (g) c.g = uint8_t(255 - c.g);
          if (b) c.b = uint8_t(255 - c.b);
          p[x] = IERGBToCMYK(c);
        }
        break;
      }
      case ieCIELab: {
        auto* p = reinterpret_cast<TCIELab*>(row);
        for (int32_t x = x1; x < x2; ++x) {
          TRGB c = CIELabToRGB(p[x]);
          if (r) c.r = uint8_t(255 - c.r);
          if (g) c.g = uint8_t(255 - c.g);
          if (b) c.b = uint8_t(255 - c.b);
          p[x] = RGBToCIELab(c);
        }
        break;
      }
      default: break;
    }
    ProgressReportChanged(Progress, int32_t(std::trunc(100.0 / (y2 - 1 - y1 + 0.5) * (y - y1 + 1))), last);
  }
  Bitmap->UnmapAllRows();
}

void IEFillMaskedArea(TIEBitmap* Bitmap, TIEMask* Mask, double Value) {
  if (!Bitmap || !Mask || Mask->IsEmpty() || Mask->X2() < Mask->X1() || Mask->Y2() < Mask->Y1()) return;
  const int32_t w = Mask->X2() - Mask->X1() + 1, h = Mask->Y2() - Mask->Y1() + 1;
  TIEBitmap temp;
  if (!temp.Allocate(w, h, Bitmap->PixelFormat(), -1, 255)) throw EIEException("Not enough memory for the selection");
  Bitmap->CopyRectTo(&temp, Mask->X1(), Mask->Y1(), 0, 0, w, h, false);
  temp.Fill(Value);
  Mask->CopyIEBitmap(Bitmap, &temp, false, true, false);
}

// Whole-image passes over the pixel values of a container that keep no state
// of their own: the tests (all black, blank, grey), the darkest and brightest
// sample, negative and grey conversion, fixing the display adjustments
// (black and white points, contrast, channel offsets) into the pixels, the
// origin switch, the address of the pixel block and the copies through a
// selection mask.
//
// Only the pixel bytes of a row are looked at, never its alignment padding.
// The adjustments change a pixel only where the adjustments mask (when one is
// set and not empty) selects it.
#include "imaging/container/ie_bitmap.h"

#include "imaging/container/cmyk_conversion.h"
#include "imaging/container/ie_mask.h"
#include "imaging/pixel/cielab_conversion.h"
#include "imaging/pixel/progress.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kBitWeight[8] = {128, 64, 32, 16, 8, 4, 2, 1};

// Bytes of pixel data in one row (the padding after them excluded).
int64_t PixelBytes(const TIEBitmap* Bitmap) { return (int64_t(Bitmap->Width()) * Bitmap->BitCount() + 7) / 8; }

// Rows are only read while it lives: a file image writes nothing back.
class ReadOnlyScan {
 public:
  explicit ReadOnlyScan(TIEBitmap* Bitmap) : fBitmap(Bitmap), fAccess(Bitmap->Access()) {
    Bitmap->SetAccess(iedRead);
  }
  ~ReadOnlyScan() {
    fBitmap->UnmapAllRows();
    fBitmap->SetAccess(fAccess);
  }
  ReadOnlyScan(const ReadOnlyScan&) = delete;
  ReadOnlyScan& operator=(const ReadOnlyScan&) = delete;

 private:
  TIEBitmap* fBitmap;
  TIEDataAccess fAccess;
};

// True while every pixel byte of every row satisfies Test.
template <class Test>
bool AllPixelBytes(TIEBitmap* Bitmap, Test test) {
  ReadOnlyScan scan(Bitmap);
  const int64_t bytes = PixelBytes(Bitmap);
  for (int32_t y = 0; y < Bitmap->Height(); ++y) {
    auto* row = static_cast<const uint8_t*>(Bitmap->GetScanline(y));
    if (!row) continue;
    for (int64_t i = 0; i < bytes; ++i)
      if (!test(row[i])) return false;
  }
  return true;
}

// The mask that limits the adjustments, or null when every pixel changes.
TIEMask* ActiveMask(TIEMask* Mask) { return Mask && !Mask->IsEmpty() ? Mask : nullptr; }
bool Selected(TIEMask* Mask, int32_t x, int32_t y) { return !Mask || Mask->IsPointInside(x, y); }

// Every pixel of a 24, 32 or 48-bit RGB container that the mask selects:
// Wide(TRGB48&) for 48 bits, Narrow(b, g, r bytes) for the others.
template <typename Wide, typename Narrow>
void ForSelectedRGBPixels(TIEBitmap* Bitmap, TIEMask* Mask, Wide&& wide, Narrow&& narrow) {
  const TIEPixelFormat format = Bitmap->PixelFormat();
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  const int64_t step = format == ie32RGB ? 4 : 3;
  for (int32_t y = 0; y < height; ++y) {
    void* row = Bitmap->GetScanline(y);
    if (!row) continue;
    for (int32_t x = 0; x < width; ++x) {
      if (!Selected(Mask, x, y)) continue;
      if (format == ie48RGB)
        wide(static_cast<TRGB48*>(row)[x]);
      else
        narrow(static_cast<uint8_t*>(row) + x * step);
    }
  }
  Bitmap->UnmapAllRows();
}

uint8_t Clamp8(int64_t v) { return uint8_t(std::clamp<int64_t>(v, 0, 255)); }
uint16_t Clamp16(int64_t v) { return uint16_t(std::clamp<int64_t>(v, 0, 65535)); }

// The stretch of one sample onto 0 .. Max: 0 at or below Black, Max above
// White, in between Floor(((v - mid) / range + 0.5) * Max + 0.5).
double StretchSample(double v, double Black, double White, double Max) {
  if (v <= Black) return 0;
  if (v > White) return Max;
  const double range = White - Black;
  const double mid = (White + Black) / 2;
  return std::clamp(std::floor(((v - mid) / range + 0.5) * Max + 0.5), 0.0, Max);
}

}  // namespace

void IENegateRect(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TIEChannels Channels,
                  const std::function<void(int32_t)>& RowDone, bool MissingRowThrows) {
  if (Channels.IsEmpty()) Channels = TIEChannels{iecRed, iecGreen, iecBlue};
  const bool red = Channels.Contains(iecRed), green = Channels.Contains(iecGreen), blue = Channels.Contains(iecBlue);
  const TIEPixelFormat format = Bitmap->PixelFormat();
  if (format == ie8p) {
    // The palette holds the colours; the indices stay.
    auto* palette = static_cast<TRGB*>(Bitmap->PaletteBuffer());
    for (int32_t i = 0; palette && i < Bitmap->PaletteLength(); ++i) {
      TRGB& c = palette[i];
      c = TRGB{uint8_t(255 - c.b), uint8_t(255 - c.g), uint8_t(255 - c.r)};
    }
    if (Bitmap->Location() == ieTBitmap) Bitmap->SyncPaletteToTBitmap();
    return;
  }
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Bitmap->Width());
  y2 = std::min(y2, Bitmap->Height());
  if (x1 >= x2 || y1 >= y2) return;
  // Every pixel layout with r, g and b members negates the chosen channels
  // against its own full value.
  auto negatePixel = [&]<typename Pixel, typename Channel>(Pixel& p, Channel full) {
    if (red) p.r = Channel(full - p.r);
    if (green) p.g = Channel(full - p.g);
    if (blue) p.b = Channel(full - p.b);
  };
  auto negateRGB = [&](TRGB& p) { negatePixel(p, uint8_t(255)); };
  auto negateRow = [&]<typename Pixel, typename Channel>(Pixel* p, Channel full) {
    for (int32_t x = x1; x < x2; ++x) negatePixel(p[x], full);
  };
  const int32_t count = x2 - x1;
  std::vector<TRGB> rgb;
  for (int32_t y = y1; y < y2; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap->GetScanline(y));
    if (!row && MissingRowThrows) throw EIEException("Cannot write a row of the image");
    if (row) {
      switch (format) {
        case ie1g:
          for (int32_t x = x1; x < x2; ++x) row[x >> 3] ^= kBitWeight[x & 7];
          break;
        case ie8g:
          for (int32_t x = x1; x < x2; ++x) row[x] = uint8_t(255 - row[x]);
          break;
        case ie16g: {
          auto* p = reinterpret_cast<uint16_t*>(row);
          for (int32_t x = x1; x < x2; ++x) p[x] = uint16_t(65535 - p[x]);
          break;
        }
        case ie24RGB: {
          negateRow(reinterpret_cast<TRGB*>(row), uint8_t(255));
          break;
        }
        case ie32RGB: {
          negateRow(reinterpret_cast<TRGBA*>(row), uint8_t(255));
          break;
        }
        case ie32f: {
          auto* p = reinterpret_cast<float*>(row);
          for (int32_t x = x1; x < x2; ++x) p[x] = 1.0f - p[x];
          break;
        }
        case ie48RGB: {
          negateRow(reinterpret_cast<TRGB48*>(row), uint16_t(65535));
          break;
        }
        case ieCMYK: {
          // Through RGB, so that "red" means the same as in the other formats.
          uint8_t* cmyk = row + int64_t(x1) * 4;
          rgb.resize(size_t(count));
          IECMYKRowToRGB(cmyk, rgb.data(), count);
          for (TRGB& p : rgb) negateRGB(p);
          IERGBRowToCMYK(rgb.data(), cmyk, count);
          break;
        }
        case ieCIELab: {
          auto* p = reinterpret_cast<TCIELab*>(row);
          for (int32_t x = x1; x < x2; ++x) {
            TRGB c = CIELabToRGB(p[x]);
            negateRGB(c);
            p[x] = RGBToCIELab(c);
          }
          break;
        }
        default: break;
      }
    }
    if (RowDone) RowDone(int32_t(std::trunc(100.0 / (y2 - 1 - y1 + 0.5) * (y - y1 + 1))));
  }
  Bitmap->UnmapAllRows();
}

// ---- Tests -------------------------------------------------------------------

bool TIEBitmap::IsAllBlack() {
  return AllPixelBytes(this, [](uint8_t v) { return v == 0; });
}

bool TIEBitmap::IsBlank() {
  if (Height() <= 0 || PixelBytes(this) <= 0) return true;
  uint8_t reference;
  {
    ReadOnlyScan scan(this);
    auto* row = static_cast<const uint8_t*>(GetScanline(0));
    if (!row) return true;
    reference = row[0];
  }
  return AllPixelBytes(this, [reference](uint8_t v) { return v == reference; });
}

bool TIEBitmap::IsGrayScale(int32_t Tolerance) {
  const int64_t tolerance = Tolerance;
  auto differs = [tolerance](int64_t a, int64_t b) { return std::abs(a - b) > tolerance; };
  const TIEPixelFormat format = PixelFormat();
  if (format == ie8p) {
    // The whole palette array, also entries no pixel uses.
    for (const TRGB& c : fRGBPalette)
      if (differs(c.r, c.b) || differs(c.b, c.g)) return false;
    return true;
  }
  if (format != ie24RGB && format != ie32RGB && format != ie48RGB) return true;
  ReadOnlyScan scan(this);
  const int32_t width = Width();
  for (int32_t y = 0; y < Height(); ++y) {
    const void* row = GetScanline(y);
    if (!row) continue;
    for (int32_t x = 0; x < width; ++x) {
      int64_t r, g, b;
      if (format == ie48RGB) {
        const TRGB48& p = static_cast<const TRGB48*>(row)[x];
        r = p.r, g = p.g, b = p.b;
      } else {
        const uint8_t* p = static_cast<const uint8_t*>(row) + int64_t(x) * (format == ie32RGB ? 4 : 3);
        b = p[0], g = p[1], r = p[2];
      }
      if (differs(r, b) || differs(b, g)) return false;
    }
  }
  return true;
}

void TIEBitmap::AutoCalcBWValues() {
  const int32_t width = Width(), height = Height();
  if (width == 0 || height == 0) return;
  const TIEPixelFormat format = PixelFormat();
  double black, white;
  int64_t samples;  // per row
  switch (format) {
    case ie8g: black = 255, white = -255, samples = width; break;
    case ie16g: black = 65535, white = -65535, samples = width; break;
    case ie24RGB: black = 255, white = -255, samples = int64_t(width) * 3; break;
    case ie32f: black = 1e8, white = -1e8, samples = width; break;
    case ie48RGB: black = 65535, white = -65535, samples = int64_t(width) * 3; break;
    default: return;
  }
  {
    ReadOnlyScan scan(this);
    for (int32_t y = 0; y < height; ++y) {
      const void* row = GetScanline(y);
      if (!row) continue;
      for (int64_t i = 0; i < samples; ++i) {
        double v;
        if (format == ie8g || format == ie24RGB)
          v = static_cast<const uint8_t*>(row)[i];
        else if (format == ie32f)
          v = static_cast<const float*>(row)[i];
        else
          v = static_cast<const uint16_t*>(row)[i];
        if (v > white) white = v;
        if (v < black) black = v;
      }
    }
  }
  fBlackValue = black;
  fWhiteValue = white;
}

// ---- Negative and grey -------------------------------------------------------

void TIEBitmap::ConvertToGray() {
  if (PixelFormat() == ie24RGB) {
    int32_t cR = 0, cG = 0, cB = 0;
    IEGetGlobalSettings()->GetColorToGrayCoefficients(cR, cG, cB);
    const int32_t width = Width(), height = Height();
    int32_t last = -1;
    for (int32_t y = 0; y < height; ++y) {
      auto* row = static_cast<TRGB*>(GetScanline(y));
      if (row) {
        for (int32_t x = 0; x < width; ++x) {
          TRGB& p = row[x];
          // Coefficients that do not sum to 100 could leave the byte range.
          const uint8_t v = Clamp8((int64_t(p.r) * cR + int64_t(p.g) * cG + int64_t(p.b) * cB) / 100);
          p = TRGB{v, v, v};
        }
      }
      ProgressFireChanged(fOnProgress, this, int32_t(std::trunc(100.0 / (height - 1 + 0.5) * (y + 1))), last);
    }
    UnmapAllRows();
  }
  Changed();
}

void TIEBitmap::Negative() { Negative(TIEChannels{iecRed, iecGreen, iecBlue}); }

void TIEBitmap::Negative(TIEChannels Ch) {
  int32_t last = -1;
  IENegateRect(
      this, 0, 0, Width(), Height(), Ch,
      [this, &last](int32_t Percent) { ProgressFireChanged(OnProgress(), this, Percent, last); }, false);
  Changed();
}

// ---- Fixing the display adjustments into the pixels -----------------------------

void TIEBitmap::StretchValues() {
  const double black = fBlackValue, white = fWhiteValue;
  // A window that is not a pair of numbers stretches nothing either.
  if (white - black == 0 || !std::isfinite(white - black)) return;
  TIEMask* mask = ActiveMask(fAdjustmentsMask.get());
  const TIEPixelFormat format = PixelFormat();
  const int32_t width = Width(), height = Height();
  if (format == ie8g || format == ie16g || format == ie24RGB || format == ie32f) {
    for (int32_t y = 0; y < height; ++y) {
      void* row = GetScanline(y);
      if (!row) continue;
      for (int32_t x = 0; x < width; ++x) {
        if (!Selected(mask, x, y)) continue;
        switch (format) {
          case ie8g: {
            uint8_t& v = static_cast<uint8_t*>(row)[x];
            v = uint8_t(StretchSample(v, black, white, 255));
            break;
          }
          case ie16g: {
            uint16_t& v = static_cast<uint16_t*>(row)[x];
            v = uint16_t(StretchSample(v, black, white, 65535));
            break;
          }
          case ie24RGB: {
            TRGB& p = static_cast<TRGB*>(row)[x];
            p.r = uint8_t(StretchSample(p.r, black, white, 255));
            p.g = uint8_t(StretchSample(p.g, black, white, 255));
            p.b = uint8_t(StretchSample(p.b, black, white, 255));
            break;
          }
          default: {
            // Float samples keep their 0 .. 1 scale: stretched onto 0 .. 255
            // they would all draw as white.
            float& v = static_cast<float*>(row)[x];
            v = v <= black ? 0.0f : (v > white ? 1.0f : float((v - black) / (white - black)));
            break;
          }
        }
      }
    }
    UnmapAllRows();
  }
  fBlackValue = 0;
  fWhiteValue = 0;
  Changed();
  UpdateOwner(ieurImageEdited);
}

void TIEBitmap::Normalize() {
  if (PixelFormat() == ie32f && Width() > 0 && Height() > 0) {
    const int32_t width = Width(), height = Height();
    float smallest = 0, largest = 0;
    bool any = false;
    {
      ReadOnlyScan scan(this);
      for (int32_t y = 0; y < height; ++y) {
        auto* row = static_cast<const float*>(GetScanline(y));
        if (!row) continue;
        for (int32_t x = 0; x < width; ++x) {
          const float v = row[x];
          if (std::isnan(v)) continue;
          if (!any || v < smallest) smallest = v;
          if (!any || v > largest) largest = v;
          any = true;
        }
      }
    }
    const double span = double(largest) - double(smallest);
    if (any && span != 0 && std::isfinite(span) && !(smallest == 0.0f && largest == 1.0f)) {
      TIEMask* mask = ActiveMask(fAdjustmentsMask.get());
      for (int32_t y = 0; y < height; ++y) {
        auto* row = static_cast<float*>(GetScanline(y));
        if (!row) continue;
        for (int32_t x = 0; x < width; ++x)
          if (Selected(mask, x, y)) row[x] = float((double(row[x]) - smallest) / span);
      }
      UnmapAllRows();
    }
  }
  Changed();
  UpdateOwner(ieurImageEdited);
}

void TIEBitmap::FixContrast() {
  const double c = fContrast;
  // Below -100 the factor turns negative and mirrors the values about the middle.
  const double f = c < 0 ? 1 - std::sqrt(-c) / 10 : c / 10 + 1;
  const TIEPixelFormat format = PixelFormat();
  if (format == ie24RGB || format == ie32RGB || format == ie48RGB) {
    TIEMask* mask = ActiveMask(fAdjustmentsMask.get());
    const int64_t k = int64_t(std::trunc(f * 65536));
    auto byteChannel = [k](uint8_t v) { return Clamp8((int64_t(v) - 128) * k / 65536 + 128); };
    auto wordChannel = [f](uint16_t v) {
      const double t = std::trunc((double(v) - 32768) * f + 32768);
      return uint16_t(std::clamp(t, 0.0, 65535.0));
    };
    ForSelectedRGBPixels(
        this, mask,
        [&](TRGB48& p) {
          p.r = wordChannel(p.r);
          p.g = wordChannel(p.g);
          p.b = wordChannel(p.b);
        },
        [&](uint8_t* p) {
          for (int i = 0; i < 3; ++i) p[i] = byteChannel(p[i]);
        });
  }
  fContrast = 0;
  Changed();
  UpdateOwner(ieurImageEdited);
}

void TIEBitmap::FixChannelOffset() {
  const TIEPixelFormat format = PixelFormat();
  if (format == ie24RGB || format == ie32RGB || format == ie48RGB) {
    TIEMask* mask = ActiveMask(fAdjustmentsMask.get());
    const int64_t dr = fChannelOffset[iecRed], dg = fChannelOffset[iecGreen], db = fChannelOffset[iecBlue];
    ForSelectedRGBPixels(
        this, mask,
        [&](TRGB48& p) {
          // The offsets are added as they are, not scaled to 16 bits.
          p.r = Clamp16(p.r + dr);
          p.g = Clamp16(p.g + dg);
          p.b = Clamp16(p.b + db);
        },
        [&](uint8_t* p) {
          p[0] = Clamp8(p[0] + db);
          p[1] = Clamp8(p[1] + dg);
          p[2] = Clamp8(p[2] + dr);
        });
  }
  fChannelOffset[iecRed] = fChannelOffset[iecGreen] = fChannelOffset[iecBlue] = 0;
  Changed();
  UpdateOwner(ieurImageEdited);
}

// ---- Origin and the pixel block ----------------------------------------------

void TIEBitmap::SetOrigin(TIEBitmapOrigin Value) {
  if (Value == fOrigin) return;
  if (!fIsVirtual) {
    // Reverse the stored rows, so that the new origin finds the same picture.
    // Rows are copied out one at a time: a file image holds one row at once.
    const int32_t height = Height();
    const size_t bytes = size_t(std::max<int64_t>(RowLen(), 0));
    std::vector<uint8_t> top(bytes), bottom(bytes);
    for (int32_t y = 0; y < height / 2; ++y) {
      const int32_t z = height - 1 - y;
      auto* a = static_cast<uint8_t*>(GetScanline(y));
      if (!a) continue;
      std::memcpy(top.data(), a, bytes);
      auto* b = static_cast<uint8_t*>(GetScanline(z));
      if (!b) continue;
      std::memcpy(bottom.data(), b, bytes);
      std::memcpy(b, top.data(), bytes);
      a = static_cast<uint8_t*>(GetScanline(y));
      if (a) std::memcpy(a, bottom.data(), bytes);
    }
    UnmapAllRows();
  }
  AdjustCanvasOrientation();
  fOrigin = Value;
  // The channel turns its rows round the same way, keeping it over its pixels.
  if (fAlphaChannel) fAlphaChannel->SetOrigin(Value);
  Changed();
}

void* TIEBitmap::Memory() {
  if (fLocation == ieTBitmap) {
    const int32_t height = Height();
    if (height <= 0 || fBitmapScanlines.size() < size_t(height)) return nullptr;
    return fBitmapScanlines[size_t(height - 1)];
  }
  return fMemory;
}

// ---- Copies through a selection mask ------------------------------------------

void TIEBitmap::CopyWithMask1(TIEBitmap* Dest, TIEMask* SourceMask, TColor Background) {
  if (!Dest || !SourceMask || SourceMask->IsEmpty()) return;
  const int64_t w = int64_t(SourceMask->X2()) - SourceMask->X1() + 1;
  const int64_t h = int64_t(SourceMask->Y2()) - SourceMask->Y1() + 1;
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return;
  Dest->Allocate(int32_t(w), int32_t(h), PixelFormat(), double(Background), 255);
  SourceMask->CopyIEBitmap(Dest, this, true, false, true);
}

void TIEBitmap::CopyWithMask1(TIEBitmap* Dest, TIEMask* SourceMask) {
  if (!Dest || !SourceMask || SourceMask->IsEmpty()) return;
  const int64_t w = int64_t(SourceMask->X2()) - SourceMask->X1() + 1;
  const int64_t h = int64_t(SourceMask->Y2()) - SourceMask->Y1() + 1;
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return;
  Dest->Allocate(int32_t(w), int32_t(h), PixelFormat(), -1, 255);
  CopyRectTo(Dest, SourceMask->X1(), SourceMask->Y1(), 0, 0, Dest->Width(), Dest->Height(), false);
  SourceMask->CopyIEBitmap(Dest, this, true, false, true);
}

void TIEBitmap::CopyWithMask2(TIEBitmap* Dest, TIEMask* DestMask) {
  if (!Dest || !DestMask || DestMask->IsEmpty()) return;
  DestMask->CopyIEBitmap(Dest, this, false, true, false);
  if (HasAlphaChannel(false)) {
    TIEBitmap* destAlpha = Dest->AlphaChannel();
    if (!destAlpha) return;
    DestMask->CopyIEBitmap(destAlpha, fAlphaChannel.get(), false, true, false);
    destAlpha->SetFull(false);
  }
}

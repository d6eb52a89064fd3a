#include "imaging/processing/color/colorize_tile.h"

#include <algorithm>
#include <cmath>

#include "imaging/pixel/color_conversion.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/settings/ie_global_settings.h"

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

void ColorizeBitmap(TIEBitmap* Bitmap, int32_t Hue, int32_t Saturation, double Luminosity,
                    const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (Hue >= 360)
    Hue -= 360;
  else if (Hue < 0)
    Hue += 360;
  Hue = std::clamp(Hue, 0, 359);
  Saturation = std::clamp(Saturation, 0, 99);
  int32_t cr, cg, cb;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cr, cg, cb);
  auto colour = [&](uint8_t r, uint8_t g, uint8_t b) {
    const int32_t grey = (int32_t(r) * cr + int32_t(g) * cg + int32_t(b) * cb) >> 8;
    // Clamped in double first: a huge or non-finite product never reaches
    // the integer conversion.
    const double v = std::trunc(double(grey) * Luminosity);
    const int32_t value = std::isfinite(v) ? int32_t(std::clamp(v, 0.0, 99.0)) : 0;
    return HSV99ToRGB(Hue, Saturation, value);
  };
  if (Bitmap->PixelFormat() == ie8p) {
    for (int32_t i = 0; i < 256; ++i) {
      const TRGB e = Bitmap->Palette(i);
      Bitmap->SetPalette(i, colour(e.r, e.g, e.b));
    }
    return;
  }
  if (Bitmap->PixelFormat() != ie24RGB) return;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kBeforeScaled);
  ForEachRow(0, h, progress, [&](int32_t y) {
    uint8_t* p = static_cast<uint8_t*>(Bitmap->Scanline(y));
    for (int32_t x = 0; x < w; ++x, p += 3) {
      const TRGB c = colour(p[2], p[1], p[0]);
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
  });
}

#include "imaging/processing/drawing/fills.h"

#include "imaging/pixel/color_packing.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <cmath>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

void IEFillRectRGB(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TRGB& Color,
                   const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->IsEmpty()) return;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  const int32_t xe = std::min(x2, Bitmap->Width()) - 1, ye = std::min(y2, Bitmap->Height()) - 1;
  if (xe < x1 || ye < y1) return;
  const TIEPixelFormat format = Bitmap->PixelFormat();
  if (format != ie1g && format != ie8g && format != ie24RGB) {
    Bitmap->FillRect(x1, y1, xe, ye, double(int32_t(Color.r) + 256 * int32_t(Color.g) + 65536 * int32_t(Color.b)));
    return;
  }
  int32_t cR, cG, cB;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cR, cG, cB);
  const uint8_t gray = uint8_t(std::clamp((Color.r * cR + Color.g * cG + Color.b * cB) / 100, 0, 255));
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kDone);
  ForEachRow(Bitmap, y1, ye + 1, TRowUse::kWrite, progress, [&](uint8_t* row, int32_t) {
    switch (format) {
      case ie1g:
        for (int32_t x = x1; x <= xe; ++x) {
          const uint8_t bit = uint8_t(0x80u >> (x & 7));
          if (Color.r != 0)
            row[x >> 3] |= bit;
          else
            row[x >> 3] &= uint8_t(~bit);
        }
        break;
      case ie8g:
        std::fill(row + x1, row + xe + 1, gray);
        break;
      default:
        for (int32_t x = x1; x <= xe; ++x) {
          uint8_t* p = row + size_t(x) * 3;
          p[0] = Color.b;
          p[1] = Color.g;
          p[2] = Color.r;
        }
        break;
    }
  });
}

namespace {

// Where a pixel lies along the course of the kind: 0 the start colour, 1 the
// end colour. u and v run from 0 at the left and top to 1 at the right and
// bottom.
double Course(TIEGDIPlusGradient Kind, double u, double v) {
  switch (Kind) {
    case gpgHorizontal: return u;
    case gpgVertical: return v;
    case gpgHorzCenter: return 1 - std::abs(2 * u - 1);
    case gpgVertCenter: return 1 - std::abs(2 * v - 1);
    case gpgDiagonal: return (u + v) / 2;
    case gpgDiagonal2: return (1 - u + v) / 2;
    case gpgDiagCenter: return 1 - std::abs(u + v - 1);
    case gpgDiagCenter2: return 1 - std::abs(v - u);
    case gpgLeft: return 1 - u;
    case gpgRight: return u;
    case gpgTop: return 1 - v;
    case gpgBottom: return v;
    case gpgTopLeft: return std::min(1.0, std::hypot(u, v) / std::sqrt(2.0));
    case gpgTopRight: return std::min(1.0, std::hypot(1 - u, v) / std::sqrt(2.0));
    case gpgBottomLeft: return std::min(1.0, std::hypot(u, 1 - v) / std::sqrt(2.0));
    case gpgBottomRight: return std::min(1.0, std::hypot(1 - u, 1 - v) / std::sqrt(2.0));
    default: return 0;
  }
}

}  // namespace

void IEGradientFillRectKind(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor StartColor,
                            TColor EndColor, TIEGDIPlusGradient Kind) {
  if (!Bitmap || Bitmap->IsEmpty() || Kind == gpgNone) return;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Bitmap->Width());
  y2 = std::min(y2, Bitmap->Height());
  if (x2 <= x1 || y2 <= y1) return;
  const TIEPixelFormat format = Bitmap->PixelFormat();
  const bool valueFormat = format == ie1g || format == ie8p || format == ie8g || format == ie16g || format == ie32f;
  const TRGB s = TColorToRGB(StartColor), e = TColorToRGB(EndColor);
  const double du = x2 - x1 > 1 ? 1.0 / (x2 - x1 - 1) : 0, dv = y2 - y1 > 1 ? 1.0 / (y2 - y1 - 1) : 0;
  auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
  for (int32_t y = y1; y < y2; ++y)
    for (int32_t x = x1; x < x2; ++x) {
      const double t = Course(Kind, (x - x1) * du, (y - y1) * dv);
      double value;
      if (valueFormat) {
        value = std::nearbyint(mix(double(StartColor), double(EndColor), t));
      } else {
        const auto ch = [&](uint8_t a, uint8_t b) { return int32_t(std::nearbyint(mix(a, b, t))); };
        value = double(ch(s.r, e.r) + 256 * ch(s.g, e.g) + 65536 * ch(s.b, e.b));
      }
      Bitmap->FillRect(x, y, x, y, value);
    }
}

// Transparency from a colour range: a pass over the rows of an image and its
// alpha channel, which needs nothing of the processing engine.
#include "imaging/container/color_range_alpha.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

#include <algorithm>
#include <cmath>
#include <vector>

bool SetAlphaOfColorRange(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TRGB& MinColor,
                          const TRGB& MaxColor, int32_t Alpha, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->IsAlpha()) return false;
  const TIEPixelFormat f = Bitmap->PixelFormat();
  if (f != ie1g && f != ie24RGB && f != ie32RGB) return false;
  TIEBitmap* alpha = Bitmap->AlphaChannel();
  if (!alpha) return false;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Bitmap->Width());
  y2 = std::min(y2, Bitmap->Height());
  const auto a = uint8_t(uint32_t(Alpha) & 0xFFu);
  auto inside = [&](uint8_t r, uint8_t g, uint8_t b) {
    return MinColor.r <= r && r <= MaxColor.r && MinColor.g <= g && g <= MaxColor.g && MinColor.b <= b &&
           b <= MaxColor.b;
  };
  const bool whiteMatches = MinColor.r > 0;
  const double factor = 100.0 / (double(y2) - 1 - y1 + 0.5);
  int32_t last = -1;
  std::vector<uint8_t> hits(size_t(std::max(x2 - x1, 0)));
  for (int32_t y = y1; y < y2 && x1 < x2; ++y) {
    const auto* row = static_cast<const uint8_t*>(Bitmap->GetScanline(y));
    if (!row) throw EIEException("Cannot read a row of the image");
    for (int32_t x = x1; x < x2; ++x) {
      bool hit;
      if (f == ie1g) {
        const bool white = (row[x >> 3] >> (7 - (x & 7))) & 1u;
        hit = white == whiteMatches;
      } else {
        const uint8_t* p = row + size_t(x) * (f == ie24RGB ? 3 : 4);  // blue, green, red
        hit = inside(p[2], p[1], p[0]);
      }
      hits[size_t(x - x1)] = hit;
    }
    auto* arow = static_cast<uint8_t*>(alpha->GetScanline(y));
    if (!arow) throw EIEException("Cannot write a row of the image");
    for (int32_t x = x1; x < x2; ++x)
      if (hits[size_t(x - x1)]) arow[x] = a;
    // The factor runs half a row ahead: the last rows would report past 100.
    ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(factor * (y - y1 + 1))), last);
  }
  Bitmap->UnmapAllRows();
  alpha->UnmapAllRows();
  if (f == ie32RGB) Bitmap->SynchronizeRGBA(false, false);
  return alpha->SyncFull();
}

#include "imaging/processing/color/channel_moves.h"

#include "imaging/processing/engine/row_walk.h"

#include <algorithm>
#include <array>
#include <cstring>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

// Slot of each destination (blue, green, red) in the table (b, g, r, 0);
// a destination without a usable character keeps its own slot.
std::array<int32_t, 3> Slots(const String& NewDispo) {
  std::array<int32_t, 3> from = {0, 1, 2};
  for (int32_t i = 0; i < 3 && i < NewDispo.size(); ++i) {
    const char16_t c = NewDispo.at(i).unicode();
    switch (c) {
      case u'B':
      case u'b':
        from[size_t(i)] = 0;
        break;
      case u'G':
      case u'g':
        from[size_t(i)] = 1;
        break;
      case u'R':
      case u'r':
        from[size_t(i)] = 2;
        break;
      case u'0':
        from[size_t(i)] = 3;
        break;
      default:
        break;
    }
  }
  return from;
}

}  // namespace

void RearrangeChannels(TIEBitmap* Bitmap, const String& NewDispo, const TIEProgressEvent& OnProgress, TObject* Sender) {
  const TIEPixelFormat pf = Bitmap->PixelFormat();
  if (pf != ie24RGB && pf != ie48RGB) return;
  const std::array<int32_t, 3> s = Slots(NewDispo);
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kBefore);
  ForEachRow(0, h, progress, [&](int32_t y) {
    if (pf == ie24RGB) {
      uint8_t* p = static_cast<uint8_t*>(Bitmap->Scanline(y));
      for (int32_t x = 0; x < w; ++x, p += 3) {
        const uint8_t t[4] = {p[0], p[1], p[2], 0};
        p[0] = t[s[0]];
        p[1] = t[s[1]];
        p[2] = t[s[2]];
      }
    } else {
      // Words r, g, b: the table is still (blue, green, red, 0).
      TRGB48* p = static_cast<TRGB48*>(Bitmap->Scanline(y));
      for (int32_t x = 0; x < w; ++x, ++p) {
        const uint16_t t[4] = {p->b, p->g, p->r, 0};
        p->b = t[s[0]];
        p->g = t[s[1]];
        p->r = t[s[2]];
      }
    }
  });
}

void ShiftChannelBitmap(TIEBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, TIEChannel Channel, int32_t FillValue,
                        const TIEProgressEvent& OnProgress, TObject* Sender) {
  const TIEPixelFormat pf = Bitmap->PixelFormat();
  if (pf != ie24RGB && pf != ie48RGB) return;
  if (Channel != iecRed && Channel != iecGreen && Channel != iecBlue) return;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (w <= 0 || h <= 0) return;
  const bool wide = pf == ie48RGB;
  const size_t px = wide ? 6 : 3;
  // Index of the channel's sample within a pixel, in bytes or words.
  const int32_t idx = wide ? int32_t(Channel) : 2 - int32_t(Channel);
  TIEBitmap n(w, h, pf);
  // Offsets far outside the image (any int) stay exact in 64 bits.
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kBefore);
  ForEachRow(0, h, progress, [&](int32_t y) {
    const int64_t sy = int64_t(y) - OffsetY;
    const uint8_t* src = static_cast<const uint8_t*>(Bitmap->Scanline(y));
    uint8_t* dst = static_cast<uint8_t*>(n.Scanline(y));
    std::memcpy(dst, src, px * size_t(w));
    const bool rowIn = sy >= 0 && sy < h;
    const uint8_t* from = static_cast<const uint8_t*>(Bitmap->Scanline(int32_t(std::clamp<int64_t>(sy, 0, h - 1))));
    for (int32_t x = 0; x < w; ++x) {
      const int64_t sx = int64_t(x) - OffsetX;
      const bool in = rowIn && sx >= 0 && sx < w;
      const size_t at = size_t(std::clamp<int64_t>(sx, 0, w - 1)) * px;
      if (wide) {
        uint16_t v;
        if (FillValue < 0 || in)
          std::memcpy(&v, from + at + size_t(idx) * 2, 2);
        else
          v = uint16_t(FillValue);
        std::memcpy(dst + size_t(x) * px + size_t(idx) * 2, &v, 2);
      } else {
        dst[size_t(x) * px + size_t(idx)] = (FillValue < 0 || in) ? from[at + size_t(idx)] : uint8_t(FillValue);
      }
    }
  });
  Bitmap->TakeImage(&n);
}

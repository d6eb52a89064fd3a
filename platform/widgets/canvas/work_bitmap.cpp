#include "platform/widgets/canvas/work_bitmap.h"

#include "platform/graphics/colors.h"

TWorkBitmap::TWorkBitmap() { SetPixelFormat(pf32bit); }

TWorkBitmap::TWorkBitmap(int32_t AWidth, int32_t AHeight) {
  SetPixelFormat(pf32bit);
  SetSize(AWidth, AHeight);
}

void TWorkBitmap::Fill(TColor Color) {
  const uint32_t c = uint32_t(ColorToRGB(Color));
  // 0x00BBGGRR to the b, g, r, x bytes of a pixel.
  const uint32_t pixel = ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
  for (int32_t y = 0; y < Height(); ++y) {
    uint32_t* row = Row(y);
    for (int32_t x = 0; x < Width(); ++x) row[x] = pixel;
  }
}

void TWorkBitmap::AssignBitmap(const TBitmap& Source) {
  Assign(&Source);
  if (PixelFormat() != pf32bit) SetPixelFormat(pf32bit);
}

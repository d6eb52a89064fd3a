#include "imaging/container/platform_palette.h"

#include "imaging/container/ie_bitmap.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"

#include <algorithm>
#include <cstdint>

void IECopyTBitmapPalette(TBitmap* PlatformBitmap, TIEBitmap* Bitmap) {
  if (PlatformBitmap == nullptr || Bitmap == nullptr) return;
  if (PlatformBitmap->PixelFormat() != pf8bit || Bitmap->PixelFormat() != ie8p) return;
  TRGBQuad table[256];
  const int32_t count = std::clamp(PlatformBitmap->GetDIBColorTable(0, 256, table), 0, 256);
  const int32_t room = std::min(count, Bitmap->PaletteLength());
  for (int32_t i = 0; i < room; ++i) {
    TRGB entry;
    entry.r = table[i].rgbRed;
    entry.g = table[i].rgbGreen;
    entry.b = table[i].rgbBlue;
    Bitmap->SetPalette(i, entry);
  }
}

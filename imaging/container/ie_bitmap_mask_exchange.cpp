// Exchange between a container and a selection mask: an ie1g or ie8g image
// becomes a mask of its own depth (an ie24RGB one a grey mask of 0 .. 63),
// and a mask becomes an ie1g or ie8g image (how alpha channels are made from
// masks). Rows are copied as they are, the shorter row length deciding.
#include "imaging/container/ie_bitmap.h"

#include "imaging/container/ie_mask.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <cstring>

void TIEBitmap::CopyToTIEMask(TIEMask* Dest) {
  if (!Dest) return;
  const TIEPixelFormat format = PixelFormat();
  if (format != ie1g && format != ie8g && format != ie24RGB) return;
  const int32_t width = Width(), height = Height();
  Dest->AllocateBits(width, height, format == ie1g ? 1 : 8, -1, true);
  int32_t cR = 0, cG = 0, cB = 0;
  if (format == ie24RGB) IEGetGlobalSettings()->GetColorToGrayCoefficients(cR, cG, cB);
  const int64_t bytes = std::min(Dest->RowLen(), RowLen());
  for (int32_t y = 0; y < height; ++y) {
    const auto* src = static_cast<const uint8_t*>(GetScanline(y));
    uint8_t* dst = Dest->GetScanline(y);
    if (!src || !dst) continue;
    if (format == ie24RGB) {
      // Grey of the global coefficients shifted right by 2: white gives 63.
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = src + int64_t(x) * 3;
        const int64_t grey = (int64_t(p[2]) * cR + int64_t(p[1]) * cG + int64_t(p[0]) * cB) / 100;
        dst[x] = uint8_t(uint32_t(grey) >> 2);
      }
    } else {
      std::memcpy(dst, src, size_t(bytes));
    }
  }
  if (format != ie24RGB) Dest->SetFull(Full());
}

void TIEBitmap::CopyFromTIEMask(TIEMask* Source) {
  if (!Source) {
    Fill(255);
  } else if (Source->BitsPerPixel() == 1 || Source->BitsPerPixel() == 8) {
    const bool oneBit = Source->BitsPerPixel() == 1;
    if (!Allocate(Source->Width(), Source->Height(), oneBit ? ie1g : ie8g, -1, 255)) return;
    const int64_t bytes = std::min(Source->RowLen(), RowLen());
    for (int32_t y = 0; y < Source->Height(); ++y) {
      const uint8_t* src = Source->GetScanline(y);
      auto* dst = static_cast<uint8_t*>(GetScanline(y));
      if (src && dst) std::memcpy(dst, src, size_t(bytes));
    }
    fFull = Source->Full();
  }
  if (IsAlpha()) SetPixelFormat(ie8g);
  Changed();
}

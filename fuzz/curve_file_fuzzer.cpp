// Curve preset files are outside bytes: any of them must read into curves
// or leave the curves alone, and curves that read give tables that pass
// through their points and apply to a small image without a fault.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/color/color_curves.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TReadOnlyMemoryStream stream(data, int64_t(size));
  TIEColorCurves curves;
  const TIEColorCurves before = curves;
  if (!IEReadCurveStream(stream, curves)) {
    if (!(curves == before)) __builtin_trap();
    return 0;
  }
  for (const TIECurve& c : curves.Curves) {
    if (c.size() < 2) __builtin_trap();
    const auto table = IECurveTable(c);
    for (const TIECurvePoint& p : c)
      if (table[size_t(p.X)] != p.Y) __builtin_trap();
  }
  TIEBitmap image(16, 2, ie24RGB, 0.0);
  for (int32_t x = 0; x < 16; ++x) image.SetPixels_ie24RGB(x, 1, TRGB{uint8_t(x * 17), uint8_t(255 - x * 17), 128});
  IEApplyColorCurves(&image, curves);
  return 0;
}

// Cube lookup-table files are outside text: any bytes must end in a table
// or a reader error, never a crash, an overread or an allocation the file
// cannot back. A table that reads is applied to a small image.
#include "imaging/processing/color/cube_lut.h"

#include "fuzz/fuzz_support.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/text_encoding.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TStringList lines;
  lines.SetText(DecodeText(data, size));
  TIE3DLutArray table;
  try {
    ReadCubeLUTLines(lines, table);
  } catch (const EIEException&) {
    return 0;
  } catch (const EConvertError&) {
    return 0;
  }
  TIEBitmap image(16, 3, ie24RGB, 0.0);
  for (int32_t x = 0; x < 16; ++x) image.SetPixels_ie24RGB(x, 1, TRGB{uint8_t(x * 17), uint8_t(255 - x), uint8_t(x)});
  for (bool interpolate : {false, true}) ApplyCubeLUTBitmap(&image, table, interpolate, 0, 0, 16, 3, nullptr, nullptr);
  return 0;
}

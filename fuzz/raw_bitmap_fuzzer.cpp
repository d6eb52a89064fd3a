// The raw bitmap reader over arbitrary bytes, for every pixel format and
// layout the first bytes choose.
#include "fuzz/fuzz_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/tiff/headerless_pixels.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  if (size < 4) return 0;
  static const TIEPixelFormat kFormats[] = {ie1g, ie8p, ie8g, ie16g, ie24RGB, ie32f, ieCMYK, ie48RGB, ieCIELab, ie32RGB};
  const TIEPixelFormat format = kFormats[data[0] % 10];
  TIOParams params;
  params.BMPRAW_ChannelOrder = (data[1] & 1) ? coBGR : coRGB;
  params.BMPRAW_Planes = (data[1] & 2) ? plPlanar : plInterleaved;
  params.BMPRAW_DataFormat = TIOBMPRAWDataFormat((data[1] >> 2) % 3);
  params.BMPRAW_RowAlign = (data[1] & 0x10) ? 32 : 8;
  params.BMPRAW_HeaderSize = data[2] % 16;
  const int32_t w = 1 + data[3] % 37, h = 1 + (data[3] >> 3) % 23;
  TIEBitmap bitmap(w, h, format, 0.0);
  TReadOnlyMemoryStream stream(data + 4, int64_t(size - 4));
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  IEFuzzRun([&] { LoadRawBitmapStream(&stream, &bitmap, &params, progress); });
  ProgressTakeFailure();
  IEFuzzTouchRows(bitmap);
  return 0;
}

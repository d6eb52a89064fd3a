// The multi-frame snapshot reader (and the image store stream inside it) on
// arbitrary bytes. Bad bytes must end in False or the expected exceptions;
// a snapshot read whole must write and read back to the same frames.
#include "fuzz_support.h"
#include "imaging/container/multi_bitmap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  TIEMultiBitmap mb(false);  // frames in memory: no temporary files while fuzzing
  TReadOnlyMemoryStream stream(data, int64_t(size));
  bool loaded = false;
  IEFuzzRun([&] { loaded = mb.LoadSnapshot(&stream); });
  if (!loaded) return 0;
  for (int32_t i = 0; i < mb.Count(); ++i) {
    TIEBitmap* b = mb.GetTIEBitmap(i);
    if (b) {
      IEFuzzTouchRows(*b);
      mb.ReleaseBitmap(i, false);
    }
  }
  TMemoryStream out;
  mb.SaveSnapshot(&out, iessoCompressed | iessoSaveIOParams);
  out.SetPosition(0);
  TIEMultiBitmap back(false);
  if (!back.LoadSnapshot(&out) || back.Count() != mb.Count()) __builtin_trap();
  for (int32_t i = 0; i < mb.Count(); ++i)
    if (back.GetImageWidth(i) != mb.GetImageWidth(i) || back.GetImageHeight(i) != mb.GetImageHeight(i))
      __builtin_trap();
  return 0;
}

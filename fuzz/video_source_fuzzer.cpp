// Video files over arbitrary bytes: FFmpeg's demuxers build the packet list
// of the main video stream (the frame count, the presentation order), then
// the first, a middle and the last frame are decoded, the last one by a
// seek back. A frame or a message, never a crash, a hang or an overread.
#include "fuzz/fuzz_support.h"
#include "imaging/mio/video_source.h"

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size > (1u << 20)) return 0;
  // The source opens files by name only: the bytes go to a file of their own.
  QTemporaryFile file;
  if (!file.open() || file.write(reinterpret_cast<const char*>(Data), qint64(Size)) != qint64(Size)) return 0;
  file.flush();
  TIEVideoSource source;
  IEFuzzRun([&] {
    if (!source.Open(file.fileName())) {
      if (source.LastError().isEmpty()) __builtin_trap();  // every failure says why
      return;
    }
    const int32_t count = source.FrameCount();
    (void)source.FrameDelayMs();
    (void)source.Duration100ns();
    for (const int32_t index : {0, count / 2, count - 1, 0}) {
      TIEBitmap frame;
      if (source.ReadFrame(index, frame)) IEFuzzTouchRows(frame);
    }
  });
  return 0;
}

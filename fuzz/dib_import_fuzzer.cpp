// Device-independent bitmaps from outside over arbitrary bytes: the DIB
// reader of the processing engine into an image and into a DIB section,
// with the pixels after the header or in a block of their own, the YUV
// frame converters on a frame of their own, and the gamma pass over a DIB.
// Nothing reads past the blocks; a refused DIB leaves the bitmap as it was.
#include "fuzz/fuzz_support.h"
#include "imaging/container/dib_bitmap.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/exchange/dib_export.h"
#include "imaging/processing/exchange/dib_import.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size < 1 || Size > (1u << 22)) return 0;
  // The first byte picks the road and where a split puts the pixels.
  const uint8_t road = Data[0];
  // Copies of exactly the bytes given, so that the sanitizer sees every
  // read past them.
  const std::vector<uint8_t> block(Data + 1, Data + Size);
  const size_t split = std::min(block.size(), size_t(40) + size_t(road / 8) * 4);
  const std::vector<uint8_t> header(block.begin(), block.begin() + ptrdiff_t(split));
  const std::vector<uint8_t> pixels(block.begin() + ptrdiff_t(split), block.end());

  switch (road % 8) {
    case 0: {
      TIEBitmap b(2, 2, ie24RGB, 0.0);
      IEFuzzRun([&] { IECopyDIBToBitmap(block.data(), block.size(), &b); });
      IEFuzzTouchRows(b);
      break;
    }
    case 1: {
      TIEBitmap b;
      IEFuzzRun([&] { IECopyDIBToBitmap(header.data(), header.size(), &b, pixels.data(), pixels.size()); });
      IEFuzzTouchRows(b);
      break;
    }
    case 2: {
      TIEDibbitmap d;
      IEFuzzRun([&] { IECopyDIBToDibBitmap(block.data(), block.size(), &d); });
      break;
    }
    case 3: {
      TIEGlobalMemory dib = TIEGlobalMemory::FromBytes(block.data(), block.size());
      IEFuzzRun([&] { IEGammaCorrectDIB(dib, 1.0 + double(road) / 64.0); });
      break;
    }
    default: {
      // A frame of a size taken from the bytes, converted by one of the
      // converters; the rest of the bytes are the frame.
      if (block.size() < 2) break;
      const int32_t w = 1 + block[0] % 64, h = 1 + block[1] % 64;
      TIEBitmap frame(w, h, ie24RGB, 0.0);
      const uint8_t* f = block.data() + 2;
      const size_t n = block.size() - 2;
      const bool topDown = road & 8;
      using TConverter = bool (*)(const uint8_t*, size_t, TIEBaseBitmap*, bool);
      static constexpr TConverter kConverters[] = {IEConvertI420, IEConvertYV12, IEConvertYVU9, IEConvertYUY2,
                                                   IEConvertUYVY, IEConvertYVYU, IEConvertY211, IEConvertIYU1,
                                                   IEConvertIYU2, IEConvertY41P, IEConvertCLJR};
      const size_t pick = size_t(road / 16) % (std::size(kConverters) + 1);
      IEFuzzRun([&] {
        if (pick < std::size(kConverters))
          kConverters[pick](f, n, &frame, topDown);
        else
          IEConvertNV12(f, n, &frame, topDown, (road & 4) ? w + (road & 3) : 0);
      });
      IEFuzzTouchRows(frame);
      break;
    }
  }
  return 0;
}

// Images other programs put on the clipboard, over arbitrary bytes: the
// packed-DIB reader behind CopyFromDIB (the DIB alone, and a header with
// the pixels apart), and the paste of a DIB and of a PNG through the
// clipboard. A block that is not an image leaves the bitmap as it was or
// fills it whole; nothing reads past the block.
#include "fuzz/fuzz_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/clipboard.h"

#include <cstddef>
#include <cstdint>

namespace {

// Puts Data on the clipboard as Format alone and pastes it.
void Paste(TClipboardFormat Format, const uint8_t* Data, size_t Size) {
  if (!OpenClipboard()) return;
  EmptyClipboard();
  SetClipboardData(Format, Data, Size);
  CloseClipboard();
  TIEBitmap pasted;
  pasted.PasteFromClipboard();
  IEFuzzTouchRows(pasted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size < 1 || Size > (1u << 22)) return 0;
  // The first byte picks the road and, for a split DIB, where the pixels
  // begin; the rest is the block.
  const uint8_t road = Data[0];
  const uint8_t* block = Data + 1;
  const size_t size = Size - 1;

  switch (road % 4) {
    case 0: {
      TIEBitmap b(2, 2, ie24RGB, 0.0);
      IEFuzzRun([&] { b.CopyFromDIB(block, int64_t(size), nullptr, 0); });
      IEFuzzTouchRows(b);
      break;
    }
    case 1: {
      // The header and colour table, then the pixels as a block of their own.
      const size_t split = std::min(size, size_t(40) + size_t(road / 4) * 4);
      TIEBitmap b;
      IEFuzzRun([&] { b.CopyFromDIB(block, int64_t(split), block + split, int64_t(size - split)); });
      IEFuzzTouchRows(b);
      break;
    }
    case 2:
      IEFuzzRun([&] { Paste(CF_DIB, block, size); });
      break;
    default:
      IEFuzzRun([&] { Paste(RegisterClipboardFormat(QStringLiteral("PNG")), block, size); });
      break;
  }
  return 0;
}

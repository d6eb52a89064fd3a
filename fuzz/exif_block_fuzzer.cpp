// The EXIF block reader over arbitrary bytes, as a JPEG APP1 payload ("Exif"
// header) and as a bare TIFF: it must end in a result, never an overread, a
// hang or an allocation the bytes cannot justify. What it read is written
// back as a block and read again, so the writer meets every record the
// reader can make; the camera-raw search and reader run over the same bytes.
#include "fuzz/fuzz_support.h"
#include "imaging/exif/exif_block.h"
#include "imaging/tiff/exif_thumbnails.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void ReadWriteRead(const uint8_t* Data, size_t Size, bool WithHeader) {
  TIOParams params;
  IEFuzzRun([&] {
    if (!IEReadExifBlock(Data, int64_t(Size), &params, WithHeader)) return;
    std::vector<uint8_t> block;
    IEWriteExifBlock(&params, block, true);
    TIOParams again;
    IEReadExifBlock(block.data(), int64_t(block.size()), &again, true);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();

  ReadWriteRead(Data, Size, true);
  if (Size > 6) ReadWriteRead(Data + 6, Size - 6, false);

  TReadOnlyMemoryStream stream(Data, int64_t(Size));
  IEFuzzRun([&] {
    const int64_t at = IEFindExifTiffHeader(&stream);
    if (at >= 0) {
      stream.SetPosition(at);
      TIOParams params;
      IEReadExifFromStream(&stream, &params, true);
    }
  });
  return 0;
}

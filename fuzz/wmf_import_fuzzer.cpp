// Metafile import over arbitrary bytes at a small size, with and without
// transparency: a picture or a failure with its reason, never an overread
// in our part (libwmf itself draws in a child process, whose death is the
// import's failure).
#include "fuzz/fuzz_support.h"
#include "imaging/io/vazuzad_io.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  TReadOnlyMemoryStream stream(data, int64_t(size));
  const bool alpha = size > 0 && (data[size - 1] & 1) != 0;
  const bool ok = io->ImportMetafile(&stream, 48, -1, alpha, clNone, true);
  if (!ok && io->Aborting() && io->LastError().isEmpty()) std::abort();
  if (ok) IEFuzzTouchRows(bitmap);
  return 0;
}

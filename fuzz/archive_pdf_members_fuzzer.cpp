// Archive and PDF streams through both front ends: the multi-image
// component's ZIP and PDF loads (every entry or page a frame) and the
// single-image component's (one entry or page by index). The first byte
// picks the road and the index; the rest is the file. A load ends in true,
// or in false with a reason, never in an overread or a crash.
#include "fuzz/fuzz_support.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/mio/vazuzad_mio.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size < 1 || Size > (1u << 20)) return 0;
  const uint8_t road = Data[0];
  TReadOnlyMemoryStream stream(Data + 1, int64_t(Size - 1));
  const AnsiString password = (road & 0x10) ? AnsiString("pw") : AnsiString();
  const int32_t index = (road >> 5) & 3;
  if ((road & 2) == 0) {
    TVazuzAdMIO mio;
    bool ok = false;
    IEFuzzRun([&] { ok = road & 1 ? mio.LoadFromStreamPDF(&stream, 16, 16, password) : mio.LoadFromStreamZIP(&stream, password); });
    if (!ok && mio.Aborting() && mio.LastError().isEmpty()) __builtin_trap();
    TIECustomMultiBitmap* m = mio.IEMBitmap();
    for (int32_t i = 0; i < m->Count(); ++i) {
      TIEBitmap frame;
      IEFuzzRun([&] { m->CopyToIEBitmap(i, &frame); });
      IEFuzzTouchRows(frame);
    }
  } else {
    TVazuzAdIO io;
    bool ok = false;
    IEFuzzRun([&] {
      ok = road & 1 ? io.LoadFromStreamPDF(&stream, 16, 16, password)
                    : io.LoadFromStreamZIP(&stream, index, password);
    });
    if (!ok && io.Aborting() && io.LastError().isEmpty()) __builtin_trap();
    IEFuzzTouchRows(*io.IEBitmap());
  }
  return 0;
}

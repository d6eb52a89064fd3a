// The PDF page source over arbitrary bytes: open (with and without a
// password), page count, page sizes, and the first page drawn small. A page
// or a message, never an overread or a crash of ours.
#include "fuzz/fuzz_support.h"
#include "imaging/mio/pdf_source.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  TReadOnlyMemoryStream stream(data, int64_t(size));
  TIEPdfDocument doc;
  IEFuzzRun([&] {
    if (!doc.Open(&stream, size > 0 && data[0] == '%' ? AnsiString() : AnsiString("pw"))) return;
    for (int32_t i = 0; i < doc.PageCount() && i < 3; ++i) {
      int32_t w = 0, h = 0;
      doc.PageSize(i, 72, 72, w, h);
    }
    TIEBitmap page;
    if (doc.RenderPage(0, 8, 8, &page)) IEFuzzTouchRows(page);
    TIOParams params;
    doc.FillInfo(&params);
  });
  return 0;
}

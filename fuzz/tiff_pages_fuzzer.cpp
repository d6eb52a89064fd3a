// The TIFF page tools read whole files of outside bytes: the page handler
// reads every directory with its data and writes it back, page deletion
// rebuilds the file, and page insertion walks the directory chain. Hostile
// bytes must end in a result or EIEException / a stream exception, never an
// overread, a hang or an allocation the input cannot justify. What the
// handler writes must read back with the same number of pages.
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/tiff/tiff_page_handler.h"
#include "imaging/tiff/tiff_pages.h"
#include "imaging/tiff/tiff_writer.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The handler: read, write, read again.
  try {
    TReadOnlyMemoryStream in(Data, int64_t(Size));
    TIETIFFHandler h;
    if (h.ReadStream(&in)) {
      TMemoryStream out;
      h.WriteStream(&out);
      out.SetPosition(0);
      TIETIFFHandler again;
      if (!again.ReadStream(&out)) abort();
      if (again.PageCount() != h.PageCount()) abort();
    }
  } catch (const Exception&) {
  }

  // Deletion of the second page.
  try {
    TMemoryStream m;
    m.WriteBuffer(Data, int64_t(Size));
    m.SetPosition(0);
    TIFFDeletePageStream(&m, 1);
  } catch (const Exception&) {
  }

  // Insertion of a small page as the first one.
  try {
    TMemoryStream m;
    m.WriteBuffer(Data, int64_t(Size));
    m.SetPosition(0);
    TIEBitmap bmp(3, 2, ie24RGB, 0.0);
    TIOParams params;
    params.SetTIFF_ImageIndex(0);
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    SaveTIFFStream(&m, true, &bmp, &params, progress);
  } catch (const Exception&) {
  }
  return 0;
}

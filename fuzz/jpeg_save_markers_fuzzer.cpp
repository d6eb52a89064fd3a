// The marker list of a hostile JPEG brought in line with the record before a
// save, over arbitrary bytes: the file's parameters are read (its markers
// kept), the record is edited the way an application edits it, and the
// list is reconciled twice, so the second pass meets markers of its own
// making. Then the record is saved with a small image, which writes every
// marker the list holds.
#include "fuzz/fuzz_support.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size < 1 || Size > (1u << 22)) return 0;
  const uint8_t edits = Data[Size - 1];
  TVazuzAdIO io;
  IEFuzzRun([&] { io.ParamsFromBuffer(Data, int32_t(Size), ioJPEG); });
  TIOParams& p = *io.Params();
  if (p.JPEG_MarkerList() == nullptr) return 0;
  // The last byte says which parts of the record the application touched.
  if (edits & 1) p.SetDpi(int32_t(edits) + 1);
  if (edits & 2) p.IPTC_Info()->AddStringItem(2, 120, "caption");
  if (edits & 4) {
    p.EXIF_HasEXIFData = true;
    p.EXIF_Make = "Maker";
  }
  if (edits & 8) p.SetXMP_Info(edits & 16 ? AnsiString() : AnsiString("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"));
  IEFuzzRun([&] {
    IEPrepareJpegSaveMarkers(p);
    IEPrepareJpegSaveMarkers(p);
  });
  if (edits & 32) {
    io.IEBitmap()->Allocate(8, 8, ie24RGB);
    TMemoryStream out;
    IEFuzzRun([&] { io.SaveToStream(&out, ioJPEG); });
  }
  return 0;
}

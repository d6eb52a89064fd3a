// The print preview choices come back from files the user keeps: any bytes
// must load without a crash or overread, leave every field a value the page
// layout can use (at least one thumbnail column and row, finite margins,
// choices inside their ranges), and what loaded must write and read back to
// the same bytes.
#include "imaging/io/print_preview_params.h"

#include "platform/rtl/streams.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> Saved(const TIOPrintPreviewParams& P) {
  TMemoryStream s;
  P.SaveToStream(&s);
  return s.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TMemoryStream in;
  if (Size) in.WriteBuffer(Data, int64_t(Size));
  in.SetPosition(0);
  TIOPrintPreviewParams p;
  p.LoadFromStream(&in);
  if (p.ThumbnailColumns < 1 || p.ThumbnailRows < 1 || p.Position > ppBottomRight || p.Size > psMultiplePages ||
      p.ThumbnailStyle > ptCellBorder)
    std::abort();
  for (double d : {p.MarginTop, p.MarginLeft, p.MarginRight, p.MarginBottom, p.Width, p.Height, p.Gamma,
                   p.ThumbnailSpacing})
    if (!std::isfinite(d)) std::abort();
  const std::vector<uint8_t> once = Saved(p);
  TMemoryStream again;
  again.WriteBuffer(once.data(), int64_t(once.size()));
  again.SetPosition(0);
  TIOPrintPreviewParams q;
  q.LoadFromStream(&again);
  if (Saved(q) != once) std::abort();
  return 0;
}

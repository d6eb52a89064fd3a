// Channel rearrangement and channel shift commands.
#include "imaging/processing/color/channel_moves.h"
#include "imaging/processing/engine/rect_work.h"
#include "imaging/processing/engine/vazuzad_proc.h"

void TVazuzAdProc::DisposeChannels(const String& newDispo) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie24RGB, ie48RGB}, x1, y1, x2, y2, QStringLiteral("Reorder Color Channels"),
                            bitmap, mask, kOpDisposeChannels))
    return;
  try {
    IEWorkOnRect(bitmap, x1, y1, x2, y2, false,
                 [&](TIEBitmap* b) { RearrangeChannels(b, newDispo, OnProgress, this); });
  } catch (...) {
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::ShiftChannel(int32_t OffsetX, int32_t OffsetY, TIEChannel Channel, int32_t FillValue) {
  if (Channel != iecRed && Channel != iecGreen && Channel != iecBlue) return;
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie24RGB, ie48RGB}, x1, y1, x2, y2, QStringLiteral("Shift Channel"), bitmap,
                            mask, kOpShiftChannel))
    return;
  try {
    IEWorkOnRect(bitmap, x1, y1, x2, y2, false,
                 [&](TIEBitmap* b) { ShiftChannelBitmap(b, OffsetX, OffsetY, Channel, FillValue, OnProgress, this); });
  } catch (...) {
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

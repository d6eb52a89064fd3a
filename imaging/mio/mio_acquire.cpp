// TVazuzAdMIO::Acquire: every page a scanner delivers becomes a frame.
// TWAIN, WIA and camera sources have no counterpart here: every interface
// scans through SANE, one page after another until the feeder is empty.
#include "imaging/container/exif_orientation.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/scan_pages.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/vazuzad_mio.h"

#include <exception>

bool TVazuzAdMIO::SetAcquireSource(TIEAcquireApi, const String& Location) {
  String why;
  const bool listed = IEScannerListed(Location, why);
  listed ? void(fAcquireSource = Location) : SetLastError(why);
  return listed;
}

bool TVazuzAdMIO::Acquire(bool AppendAtEnd) {
  SetAborting(false);
  bool result = false;
  try {
    const int32_t count = IEMBitmap() ? IEMBitmap()->Count() : 0;
    const int32_t selected = fMView ? fMView->SelectedImage() : -1;
    fTwainNextToInsert = !AppendAtEnd && selected >= 0 ? selected : count;
    SetProgressTask(ietAcquisition);
    std::vector<std::unique_ptr<TIEBitmap>> pages;
    String why;
    result = IEScanPages(fAcquireSource, 0, pages, why);
    for (const auto& page : pages) AcquireBitmapReceived(page.get(), 0, 0);
    SetLastError(result ? String() : why);
    Update();
  } catch (const std::exception& e) {
    SetLastError(QString::fromLocal8Bit(e.what()));
    result = false;
  }
  if (!result) SetAborting(true);
  DoFinishWork();
  return result;
}

void TVazuzAdMIO::AcquireBitmapReceived(TIEBitmap* ABitmap, int32_t DpiX, int32_t DpiY) {
  bool handled = false;
  if (OnAcquireBitmap) OnAcquireBitmap(this, ABitmap, DpiX, DpiY, handled);
  if (handled) return;
  const int32_t count = IEMBitmap() ? IEMBitmap()->Count() : 0;
  if (fTwainNextToInsert > count) fTwainNextToInsert = count;
  if (fTwainNextToInsert < 0) fTwainNextToInsert = 0;
  InsertFrame(fTwainNextToInsert);
  TIOParams* params = Params(fTwainNextToInsert);
  if (params && DpiX != 0 && DpiY != 0) {
    params->SetDpiX(DpiX);
    params->SetDpiY(DpiY);
  }
  if (params && fAutoAdjustDPI) IEResampleToSquarePixels(ABitmap, params, fFilteredAdjustDPI);
  StoreFrame(fTwainNextToInsert, ABitmap);
  if (OnAfterAcquireBitmap) OnAfterAcquireBitmap(this, fTwainNextToInsert);
  ++fTwainNextToInsert;
}

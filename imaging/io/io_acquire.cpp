// TVazuzAdIO::Acquire: one scanned page into the bound bitmap. TWAIN, WIA
// and camera sources have no counterpart here: every interface scans
// through SANE.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/io_threads.h"
#include "imaging/io/io_work_bracket.h"
#include "imaging/metadata/io_params.h"
#include "platform/graphics/sane_scanner.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/scan_source_dialog.h"

#include <cstring>

bool TVazuzAdIO::SetAcquireSource(TIEAcquireApi, const String& Location) {
  TSaneSession sane;
  for (const TScanDevice& d : sane.Devices())
    if (d.Name == Location) {
      fAcquireSource = Location;
      return true;
    }
  SetLastError(sane.Error().isEmpty() ? String::fromLatin1("There is no scanner \"%1\"").arg(Location) : sane.Error());
  return false;
}

bool TVazuzAdIO::SelectAcquireSource(TIEAcquireApis, int32_t) {
  std::vector<TScanDevice> devices;
  String why;
  {
    // The session is closed before the chooser shows, so that nothing waits
    // on SANE while the user chooses.
    TSaneSession sane;
    if (sane.Available()) devices = sane.Devices();
    why = sane.Error();
  }
  if (devices.empty()) {
    SetLastError(why.isEmpty() ? String::fromLatin1("No scanner is attached") : why);
    MessageDlg(LastError(), mtError, {mbOK});
    return false;
  }
  String chosen = fAcquireSource;
  if (!ExecuteScanSourceDialog(devices, chosen)) return false;
  fAcquireSource = chosen;
  SetLastError(String());
  return true;
}

bool TVazuzAdIO::Acquire(bool bResetParams) {
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, &TVazuzAdIO::Acquire, bResetParams);
    return true;
  }
  SetAborting(false);
  if (!PrepareBitmap(false, {}, false)) {
    DoFinishWork(ieftAfterAcquire);
    return false;
  }
  if (bResetParams) GetParams()->SetDefaultParams();
  DoStartWork(ieftBeforeAcquire);
  TIEFinishWorkGuard finish(this, ieftAfterAcquire);
  auto fail = [&](const String& Why) {
    SetLastError(Why);
    SetAborting(true);
    Update();
    return finish.Finish(false);
  };
  std::vector<QImage> pages;
  {
    TSaneSession sane;
    if (!sane.Available()) return fail(sane.Error());
    String device = fAcquireSource;
    if (device.isEmpty()) {
      const std::vector<TScanDevice> devices = sane.Devices();
      if (devices.empty())
        return fail(sane.Error().isEmpty() ? String::fromLatin1("No scanner is attached") : sane.Error());
      device = devices.front().Name;
    }
    if (!sane.Scan(device, 1, pages)) return fail(sane.Error());
  }
  const QImage& page = pages.front();
  const bool grey = page.format() == QImage::Format_Grayscale8;
  if (!fIEBitmap->Allocate(page.width(), page.height(), grey ? ie8g : ie24RGB, -1.0, 255))
    return fail(String::fromLatin1("There is not enough memory for the scanned page"));
  for (int32_t y = 0; y < page.height(); ++y) {
    const uchar* in = page.constScanLine(y);
    auto* out = static_cast<uint8_t*>(fIEBitmap->Scanline(y));
    if (grey) {
      std::memcpy(out, in, size_t(page.width()));
    } else {
      for (int32_t x = 0; x < page.width(); ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    }
  }
  Update();
  return finish.Finish(true);
}

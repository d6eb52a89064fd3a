// TVazuzAdIO::Acquire: one scanned page into the bound bitmap. TWAIN, WIA
// and camera sources have no counterpart here: every interface scans
// through SANE.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/io_threads.h"
#include "imaging/io/io_work_bracket.h"
#include "imaging/io/scan_pages.h"
#include "imaging/metadata/io_params.h"
#include "platform/graphics/sane_scanner.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/scan_source_dialog.h"

#include <cstring>
#include <memory>

bool TVazuzAdIO::SetAcquireSource(TIEAcquireApi, const String& Location) {
  String why;
  const bool listed = IEScannerListed(Location, why);
  listed ? void(fAcquireSource = Location) : SetLastError(why);
  return listed;
}

bool TVazuzAdIO::SelectAcquireSource(TIEAcquireApis, int32_t) {
  return IESelectAcquireSource(fAcquireSource, [this](const String& Error) { SetLastError(Error); });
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
  std::vector<std::unique_ptr<TIEBitmap>> pages;
  String why;
  if (!IEScanPages(fAcquireSource, 1, pages, why)) return fail(why);
  fIEBitmap->Assign(pages.front().get());
  Update();
  return finish.Finish(true);
}

namespace {

constexpr int32_t kMaxFeederPages = 1000;

}  // namespace

bool IESelectAcquireSource(String& Source, const std::function<void(const String&)>& SetLastError) {
  String why;
  if (!IESelectScanSource(Source, why)) {
    if (!why.isEmpty()) SetLastError(why);
    return false;
  }
  SetLastError(String());
  return true;
}

bool IESelectScanSource(String& Source, String& Error) {
  Error.clear();
  std::vector<TScanDevice> devices;
  {
    // The session is closed before the chooser shows, so that nothing waits
    // on SANE while the user chooses.
    TSaneSession sane;
    if (sane.Available()) devices = sane.Devices();
    Error = sane.Error();
  }
  if (devices.empty()) {
    if (Error.isEmpty()) Error = String::fromLatin1("No scanner is attached");
    MessageDlg(Error, mtError, {mbOK});
    return false;
  }
  Error.clear();
  String chosen = Source;
  if (!ExecuteScanSourceDialog(devices, chosen)) return false;
  Source = chosen;
  return true;
}

bool IEScannerListed(const String& Device, String& Error) {
  TSaneSession sane;
  for (const TScanDevice& d : sane.Devices())
    if (d.Name == Device) return true;
  Error = sane.Error().isEmpty() ? String::fromLatin1("There is no scanner \"%1\"").arg(Device) : sane.Error();
  return false;
}

bool IEScanPages(const String& Device, int32_t MaxPages, std::vector<std::unique_ptr<TIEBitmap>>& Pages,
                 String& Error) {
  std::vector<QImage> pages;
  {
    TSaneSession sane;
    if (!sane.Available()) {
      Error = sane.Error();
      return false;
    }
    String device = Device;
    if (device.isEmpty()) {
      const std::vector<TScanDevice> devices = sane.Devices();
      if (devices.empty()) {
        Error = sane.Error().isEmpty() ? String::fromLatin1("No scanner is attached") : sane.Error();
        return false;
      }
      device = devices.front().Name;
    }
    // As many sheets as a feeder holds; a flatbed would give the same page
    // again and again.
    if (MaxPages < 1) MaxPages = sane.Feeds(device) ? kMaxFeederPages : 1;
    if (!sane.Scan(device, MaxPages, pages)) {
      Error = sane.Error();
      return false;
    }
  }
  for (const QImage& page : pages) {
    const bool grey = page.format() == QImage::Format_Grayscale8;
    auto b = std::make_unique<TIEBitmap>();
    if (!b->Allocate(page.width(), page.height(), grey ? ie8g : ie24RGB, -1.0, 255)) {
      Error = String::fromLatin1("There is not enough memory for the scanned page");
      return false;
    }
    for (int32_t y = 0; y < page.height(); ++y) {
      const uchar* in = page.constScanLine(y);
      auto* out = static_cast<uint8_t*>(b->Scanline(y));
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
    Pages.push_back(std::move(b));
  }
  return true;
}

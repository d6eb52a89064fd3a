// TVazuzAdIO::CaptureFromScreen: the desktop, a monitor or a window into the
// bound bitmap. Windows cannot paint themselves into a bitmap on X11, so
// every source is read from the screen at its place.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/io_threads.h"
#include "imaging/io/io_work_bracket.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/screen_grab.h"

#include <algorithm>
#include <cstring>

namespace {

struct TCaptureArea {
  TRect Area;            // what is read, in desktop coordinates
  int32_t CropX = 0;     // columns dropped on the left and on the right
  int32_t CropY = 0;     // rows dropped at the top and at the bottom
  String Error;          // why there is nothing to read
};

bool IsWindowSource(TIECSSource Source) {
  return Source >= iecsForegroundWindow && Source <= iecsSpecifiedWindow2;
}

TCaptureArea ChooseArea(const TScreenGrabber& Grabber, TIECSSource Source, uint64_t Window) {
  TCaptureArea c;
  if (Source == iecsScreen) {
    c.Area = Grabber.VirtualScreen();
  } else if (Source == iecsPrimary) {
    c.Area = Grabber.Monitors().front();
  } else if (Source == iecsSpecifiedMonitor) {
    const std::vector<TRect> monitors = Grabber.Monitors();
    if (Window >= monitors.size())
      c.Error = String::fromLatin1("There is no monitor %1 to capture").arg(Window);
    else
      c.Area = monitors[size_t(Window)];
  } else if (IsWindowSource(Source)) {
    const bool foreground = Source <= iecsForegroundWindow2;
    const uint64_t handle = foreground ? Grabber.ActiveWindow() : Window;
    TScreenWindowInfo info;
    if (handle == 0) {
      c.Error = foreground ? String::fromLatin1("There is no active window to capture")
                           : String::fromLatin1("No window was given to capture");
    } else if (!Grabber.WindowInfo(handle, info)) {
      c.Error = String::fromLatin1("The window to capture cannot be found");
    } else if (Source == iecsForegroundWindowClient || Source == iecsSpecifiedWindowClient) {
      c.Area = info.Client;
    } else if (Source == iecsForegroundWindow2 || Source == iecsSpecifiedWindow2) {
      // The title bar stays; side and bottom borders go (all four when maximised).
      const TRect& r = info.Frame;
      const int32_t bw = info.BorderX, bh = info.BorderY;
      c.Area = info.Maximized ? TRect(r.Left + bw, r.Top + bh, r.Right - bw, r.Bottom - bh)
                              : TRect(r.Left + bw, r.Top, r.Right - bw, r.Bottom - bh);
    } else {
      c.Area = info.Frame;
      if (info.Maximized) {
        c.CropX = info.BorderX;
        c.CropY = info.BorderY;
      }
    }
  } else {
    c.Error = String::fromLatin1("Unknown capture source %1").arg(int(Source));
  }
  if (c.Error.isEmpty() && c.Area.IsEmpty()) c.Error = String::fromLatin1("The area to capture is empty");
  return c;
}

// ie24RGB rows are b, g, r; Format_RGB32 pixels are b, g, r, x in memory.
void CopyRows(const QImage& Image, TIEBitmap& Bitmap) {
  for (int32_t row = 0; row < Image.height(); ++row) {
    const uchar* in = Image.constScanLine(row);
    auto* out = static_cast<uint8_t*>(Bitmap.Scanline(row));
    for (int32_t col = 0; col < Image.width(); ++col, in += 4, out += 3) std::memcpy(out, in, 3);
  }
}

}  // namespace

bool TVazuzAdIO::CaptureFromScreen(TIECSSource Source, TCursor MouseCursor, uint64_t Window) {
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, &TVazuzAdIO::CaptureFromScreen, Source, MouseCursor, Window);
    return true;
  }
  if (!PrepareBitmap(false, {}, false)) return false;
  DoStartWork(ieftBeforeOther);
  TIEFinishWorkGuard finish(this, ieftAfterOther);

  auto fail = [&](const String& Why) {
    SetLastError(Why);
    SetAborting(true);
    return finish.Finish(false);
  };
  TScreenGrabber grabber;
  if (!grabber.Available()) return fail(grabber.Error());
  const TCaptureArea c = ChooseArea(grabber, Source, Window);
  if (!c.Error.isEmpty()) return fail(c.Error);
  QImage image = grabber.Grab(c.Area);
  if (image.isNull()) return fail(String::fromLatin1("The screen cannot be read"));
  if (MouseCursor != crNone) grabber.DrawCursor(image, c.Area.TopLeft());

  if (!fIEBitmap->Allocate(image.width(), image.height(), ie24RGB, -1.0, 255))
    return fail(String::fromLatin1("There is not enough memory for the capture"));
  CopyRows(image, *fIEBitmap);
  if (c.CropX > 0 || c.CropY > 0) fIEBitmap->Resize(-c.CropX, -c.CropY, -c.CropX, -c.CropY, 0xFFFFFF, 255);
  TIOParams* params = GetParams();
  params->SetDpiX(IEGetGlobalSettings()->SystemDpiX());
  params->SetDpiY(IEGetGlobalSettings()->SystemDpiY());
  SetAborting(false);
  Update();
  return finish.Finish(true);
}

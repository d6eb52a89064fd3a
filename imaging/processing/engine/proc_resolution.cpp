// The progress task shown by the view, and the resolution images copied to
// the clipboard carry.
#include "imaging/processing/engine/processing_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

void TVazuzAdProc::SetProgressTask(TIETask Task) {
  fProgressTask = Task;
  if (fView) fView->SetProgressTask(Task);
}

int32_t TVazuzAdProc::GetDpiX() const {
  int32_t x = 0, y = 0;
  if (fView && fView->ImageDpi(x, y)) return x;
  return IEGetGlobalSettings()->DefaultDpiX();
}

int32_t TVazuzAdProc::GetDpiY() const {
  int32_t x = 0, y = 0;
  if (fView && fView->ImageDpi(x, y)) return y;
  return IEGetGlobalSettings()->DefaultDpiY();
}

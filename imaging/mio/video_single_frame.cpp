// The handler of video files: one frame by index for the single-image
// loader, and the frame count that detection asks for.
#include "imaging/mio/mio_format_handlers.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/video_source.h"
#include "imaging/pixel/progress.h"

#include <algorithm>

int32_t IEVideoFileFrameCount(const String& FileName) {
  TIEVideoSource source;
  return source.Open(FileName) ? source.FrameCount() : 0;
}

namespace {

void ReadVideoFileFrame(const String& FileName, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  TIEVideoSource source;
  TIEBitmap frame;
  const int32_t index = std::max(Params->ImageIndex(), 0);
  if (!source.Open(FileName) || !source.ReadFrame(index, frame)) {
    ProgressFail(Progress, source.LastError().toUtf8().constData());
    return;
  }
  Bitmap->Assign(&frame);
  Params->SetImageCount(source.FrameCount());
  Params->SetImageIndex(index);
  Params->SetWidth(frame.Width());
  Params->SetHeight(frame.Height());
  Params->BitsPerSample = 8;
  Params->SamplesPerPixel = 3;
}

}  // namespace

TIEFormatHandler IEVideoFormatHandler() {
  TIEFormatHandler handler;
  handler.ReadFile = &ReadVideoFileFrame;
  handler.CountFile = &IEVideoFileFrameCount;
  return handler;
}

// Single video frames by number for the single-image front end.
#include "imaging/mio/media_file.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"

int32_t TIEMediaFile::OpenMediaFile(const String& FileName, TIOParams& Params) {
  fSource.Close();
  fLastError.clear();
  fRate = 0;
  if (!fSource.Open(FileName)) return 0;
  const int64_t d = fSource.Duration100ns();
  const int32_t f = fSource.FrameCount();
  if (d <= 0 || f <= 0) {
    fSource.Close();
    fLastError = QStringLiteral("The video file \"%1\" has no duration").arg(FileName);
    return 0;
  }
  fRate = (double(d) / 10000000.0) / double(f) * 1000.0;
  Params.SetImageCount(f);
  Params.FileType = 0;
  Params.Filename = FileName;
  Params.SetWidth(fSource.Width());
  Params.SetHeight(fSource.Height());
  Params.OriginalWidth = fSource.Width();
  Params.OriginalHeight = fSource.Height();
  return f;
}

bool TIEMediaFile::LoadFromMediaFile(int32_t FrameIndex, TIEBitmap& Bitmap, TIOParams& Params) {
  fLastError.clear();
  if (!fSource.IsOpen()) {
    fLastError = QStringLiteral("No video file is open");
    return false;
  }
  if (!fSource.ReadFrame(FrameIndex, Bitmap)) return false;
  Params.SetImageIndex(FrameIndex);
  Params.MEDIAFILE_FrameDelayTime = fRate;
  return true;
}

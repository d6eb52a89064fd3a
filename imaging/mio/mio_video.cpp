// The multi-image component's video members: every frame of an AVI file or
// of any video FFmpeg plays into the container, and the container's frames
// out as an AVI file.
#include "imaging/metadata/io_params.h"
#include "imaging/mio/avi_file.h"
#include "imaging/mio/avi_header.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/mio/video_source.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/pixel/progress.h"

#include <algorithm>
#include <cmath>

namespace {

// Frames come out of the video source as 24-bit pictures.
constexpr int32_t kFrameBitCount = 24;

int32_t Percent(int32_t i, int32_t count) { return count > 0 ? int32_t(100.0 / count * i) : 0; }

}  // namespace

bool TVazuzAdMIO::LoadFromFileAVI(const String& FileName) {
  LockViewPaint();
  SetAborting(false);
  fLastError.clear();
  auto endFailed = [&](const String& Why) {
    UnlockViewPaint();
    SetAborting(true);
    fLastError = Why;
    DoFinishWork();
    return false;
  };
  if (!IsBound()) return endFailed(QStringLiteral("No container is bound"));
  SetProgressTask(ietLoading);
  TProgressRec progress = MakeProgress();

  TIEAVIHeader header;
  String error;
  if (!ReadAVIHeaderFromFile(FileName, header, error)) return endFailed(error);
  const int32_t video = header.FirstVideoStream();
  TIEVideoSource source;
  if (video < 0 || !source.Open(FileName, video)) {
    // No video stream this reader can decode: any other road FFmpeg knows.
    UnlockViewPaint();
    return LoadFromMediaFile(FileName);
  }
  const TIEAVIStreamHeader& s = header.StreamList[size_t(video)];
  const int32_t count = int32_t(std::min<uint32_t>(s.Length, uint32_t(INT32_MAX)));
  const double delay = s.Rate != 0 && s.Scale != 0 ? std::trunc(1.0 / (double(s.Rate) / double(s.Scale)) * 1000.0) : 0;
  int32_t idx = NextInsertIndex();
  TIEBitmap frame;
  for (int32_t i = 0; i < count; ++i) {
    if (!source.ReadFrame(i, frame)) {
      SetAborting(true);
      fLastError = i >= source.FrameCount() ? IEAVICutShortText(FileName, source.FrameCount(), count)
                                            : source.LastError();
      break;
    }
    InsertFrame(idx);
    TIOParams* params = Params(idx);
    StoreFrame(idx, &frame);
    if (i == 0) IEMBitmap()->PrepareSpaceFor(frame.Width(), frame.Height(), kFrameBitCount, count - 1);
    params->FileType = 15;
    IEMBitmap()->SetImageDelayTime(idx, delay);
    // The GIF field counts hundredths of a second.
    params->GIF_DelayTime = int32_t(delay / 10);
    params->BitsPerSample = 8;
    params->SamplesPerPixel = 3;
    params->SetImageIndex(idx);
    params->UpdateDpi(dpiResetToDefault);
    params->SetWidth(frame.Width());
    params->SetHeight(frame.Height());
    params->Filename = FileName;
    params->FreeColorMap();
    ProgressReport(progress, Percent(i, count));
    NotifyFrameLoaded(idx);
    if (Aborting()) break;
    ++idx;
  }
  Update();
  IEMBitmap()->SetModified(false);
  IEMBitmap()->SetFilename(FileName);
  UnlockViewPaint();
  DoFinishWork();
  return !Aborting();
}

bool TVazuzAdMIO::LoadFromMediaFile(const String& FileName) {
  if (!IsBound()) return false;
  SetAborting(false);
  fLastError.clear();
  SetProgressTask(ietLoading);
  TProgressRec progress = MakeProgress();
  LockViewPaint();
  TIEVideoSource source;
  TIEBitmap frame;
  const bool open = source.Open(FileName);
  const int64_t d = open ? source.Duration100ns() : 0;
  if (d <= 0) {
    SetAborting(true);
    fLastError = open ? QStringLiteral("The video file \"%1\" has no duration").arg(FileName) : source.LastError();
  } else {
    const int32_t f = source.FrameCount();
    const double delay = double(d) / 10000000.0 / double(f) * 1000.0;
    int32_t idx = NextInsertIndex();
    for (int32_t i = 0; i < f; ++i) {
      if (!source.ReadFrame(i, frame)) {
        SetAborting(true);
        fLastError = source.LastError();
        break;
      }
      InsertFrame(idx);
      TIOParams* params = Params(idx);
      params->SetImageIndex(idx);
      params->FileType = 0;
      params->Filename = FileName;
      params->NativePixelFormat = fNativePixelFormat;
      StoreFrame(idx, &frame);
      IEMBitmap()->SetImageDelayTime(idx, std::trunc(delay));
      NotifyFrameLoaded(idx);
      if (i == 0) IEMBitmap()->PrepareSpaceFor(frame.Width(), frame.Height(), kFrameBitCount, f - 1);
      ProgressReport(progress, Percent(i, f));
      if (Aborting()) break;
      ++idx;
    }
    Update();
    IEMBitmap()->SetModified(false);
  }
  fLastFilename = FileName;
  IEMBitmap()->SetFilename(FileName);
  UnlockViewPaint();
  DoFinishWork();
  return !Aborting();
}

void TVazuzAdMIO::SaveToFileAVI(const String& FileName, const String& Codec, bool SelectedOnly,
                                const String& SoundFile) {
  if (!IsBound()) return;
  const int32_t count = SaveFrameCount(SelectedOnly);
  if (count == 0) return;
  SetProgressTask(ietSaving);
  TProgressRec progress = MakeProgress();
  TIECustomMultiBitmap* m = IEMBitmap();
  const TIOParams* first = Params(0);
  const bool eightBit = first != nullptr && first->BitsPerSample == 8 && first->SamplesPerPixel == 1;
  const double rate = 1000.0 / std::max(m->GetImageDelayTime(0), 1.0);
  TIEAVIFile avi;
  if (avi.CreateAVIFile(FileName, rate, Codec.toLatin1().toStdString(), SoundFile, m->GetImageWidth(0),
                        m->GetImageHeight(0), eightBit) != ieaviOK) {
    // The file cannot be started: say so rather than end as if saved.
    SetAborting(true);
    fLastError = avi.LastError();
    return;
  }
  for (int32_t i = 0; !Aborting() && i < count; ++i) {
    const int32_t idx = SaveFrameIndex(SelectedOnly, i);
    TIEBitmap* bitmap = GetFrameBitmap(idx, false);
    const bool written = bitmap != nullptr && avi.SaveToAVI(*bitmap);
    ReleaseFrameBitmap(idx, false);
    if (!written) {
      SetAborting(true);
      fLastError = bitmap == nullptr ? QStringLiteral("Frame %1 has no image").arg(idx) : avi.LastError();
      break;
    }
    ProgressReport(progress, Percent(i, count));
  }
  if (Aborting()) return;  // the unfinished file is discarded, the old one stays
  avi.CloseAVIFile();
  m->SetFilename(FileName);
}

// The camera raw members of TVazuzAdIO: loading through the camera raw
// codec with the embedded-preview fallback for files the decoder cannot
// handle, and the JPEG preview of CRW files.
#include "imaging/io/io_format_bodies.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/crw_heap.h"
#include "imaging/io/io_threads.h"
#include "imaging/io/camera_raw/camera_raw.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"

using namespace ieio;

namespace {

// The codec call of the load body. A failed decode with the fallback on
// (and neither preview asked for already) is read once more for its
// embedded JPEG; a preview too small in both directions is a failure.
void ReadRawWithFallback(TStream* Stream, TIEBitmap* Bitmap, TIOParams* P, TProgressRec& Progress) {
  const int64_t p = Stream->Position();
  LoadRAWStream(Stream, Bitmap, P, Progress, false);
  const TIEImagingEngine engine = IEGetGlobalSettings()->ActiveCameraRawEngine(false);
  if (!(P->RAW_FallbackToEmbeddedJpeg && ProgressAborted(Progress) && (engine == ieenDLL || engine == ieenWIC) &&
        !P->RAW_GetExifThumbnail && !P->RAW_GetEmbeddedJpeg))
    return;
  const std::string firstFailure = ProgressTakeFailure();
  // The fallback takes a preview that reaches the minimum in either
  // direction; only one too small in both is refused below.
  const int32_t minW = P->RAW_EmbeddedJpegMinWidth, minH = P->RAW_EmbeddedJpegMinHeight;
  P->RAW_GetEmbeddedJpeg = true;
  P->RAW_EmbeddedJpegMinWidth = 0;
  P->RAW_EmbeddedJpegMinHeight = 0;
  Stream->SetPosition(p);
  try {
    LoadRAWStream(Stream, Bitmap, P, Progress, false);
  } catch (...) {
    P->RAW_GetEmbeddedJpeg = false;
    P->RAW_EmbeddedJpegMinWidth = minW;
    P->RAW_EmbeddedJpegMinHeight = minH;
    throw;
  }
  P->RAW_GetEmbeddedJpeg = false;
  P->RAW_EmbeddedJpegMinWidth = minW;
  P->RAW_EmbeddedJpegMinHeight = minH;
  ProgressTakeFailure();
  if (Bitmap->Width() < minW && Bitmap->Height() < minH) {
    const std::string why = firstFailure.empty() ? std::string("Camera raw file could not be decoded") : firstFailure;
    ProgressFail(Progress, (why + "; its embedded preview is smaller than the minimum size").c_str());
  } else if (ProgressAborted(Progress)) {
    ProgressFail(Progress, firstFailure.c_str());
  }
}

bool LoadRaw(TVazuzAdIO& IO, const String& FileName, TStream* Stream, const std::function<void()>& StartThread) {
  IO.CheckBitmap(false);
  if (IO.IsBackgroundRun()) {
    StartThread();
    return true;
  }
  TLoadSteps steps;
  steps.Code = ioRAW;
  steps.Read = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress, std::unique_ptr<TIEMask>&) {
    ReadRawWithFallback(S, B, P, Progress);
  };
  steps.Complete = [](TVazuzAdIO&, TIOParams* P, bool) { P->UpdateDpi(dpiCheckValidity); };
  if (Stream) return RunLoadBody(IO, Stream, String(), steps);
  return WithReadFile(IO, FileName, [&](TStream* S) { return RunLoadBody(IO, S, FileName, steps); });
}

}  // namespace

bool TVazuzAdIO::LoadFromFileRAW(const String& FileName) {
  return LoadRaw(*this, FileName, nullptr, [&] { TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileRAW, FileName); });
}

bool TVazuzAdIO::LoadFromStreamRAW(TStream* Stream) {
  return LoadRaw(*this, String(), Stream, [&] { TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamRAW, Stream); });
}

bool TVazuzAdIO::LoadJpegFromFileCRW(const String& FileName) {
  if (FileName.isEmpty()) return false;
  fAborting = true;
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  fAborting = false;
  SetLastError(String());
  if (!PrepareBitmap(false, {}, false)) {
    DoFinishWork(ieftAfterLoad);
    return !fAborting;
  }
  bool result = false;
  try {
    DoStartWork(ieftBeforeLoad);
    GetParams()->ResetInfo({});
    IEBitmap()->RemoveAlphaChannel(false, clWhite);
    // The image of an earlier load must not pass for this file's preview.
    IEBitmap()->FreeImage(true);
    LoadCRWEmbeddedJpeg(IEBitmap(), &file);
    // A file without a preview must not look like a loaded one.
    if (IEBitmap()->IsEmpty()) {
      fAborting = true;
      SetLastError(String::fromLatin1(IsCRWStream(&file) ? "CRW file holds no JPEG preview" : "Not a CRW file"));
    }
    GetParams()->Filename = FileName;
    GetParams()->FileType = ioRAW;
    Update();
    result = !fAborting;
  } catch (...) {
    DoFinishWork(ieftAfterLoad);
    throw;
  }
  DoFinishWork(ieftAfterLoad);
  return result;
}

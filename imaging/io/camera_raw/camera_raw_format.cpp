// The record of camera raw images: read through the camera raw codec, with
// the embedded-preview fallback for files the decoder cannot handle.
#include "imaging/io/io_formats.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/camera_raw/camera_raw.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/streams.h"

namespace {

// Longer raw camera names do not fit a description's line.
constexpr size_t kMaxCameraNameBytes = 15;

TIOFileType CameraRaw(const TIEProbeInput& In) {
  return IEProbeAnswer(IEAskAtStart(&ProbeRAWStream, In.Stream), ioRAW);
}

// Blanks and control characters (everything up to the space) go at both ends.
String TrimBlanks(const String& Text) {
  qsizetype first = 0;
  qsizetype last = Text.size();
  while (first < last && Text[first].unicode() <= u' ') ++first;
  while (last > first && Text[last - 1].unicode() <= u' ') --last;
  return Text.mid(first, last - first);
}

String CameraDetail(const AnsiString& Camera) {
  if (Camera.size() > kMaxCameraNameBytes) return {};
  return TrimBlanks(AnsiToString(Camera));
}

// A failed decode with the fallback on (and neither preview asked for
// already) is read once more for its embedded JPEG; a preview too small in
// both directions is a failure.
void ReadRawWithFallback(TStream* Stream, TIEBitmap* Bitmap, TIOParams* P, TProgressRec& Progress, bool ParamsOnly) {
  const int64_t p = Stream->Position();
  LoadRAWStream(Stream, Bitmap, P, Progress, ParamsOnly);
  if (ParamsOnly) return;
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

}  // namespace

TIEFormatHandler IERAWFormat() {
  TIEFormatHandler f;
  f.Code = ioRAW;
  f.FullName = QStringLiteral("Camera Raw Image");
  f.Label = QStringLiteral("Camera raw");
  f.Extensions = QStringLiteral(
      "CRW;CR2;CR3;DNG;NEF;RAW;RAF;X3F;ORF;SRF;MRW;DCR;BAY;PEF;SR2;ARW;KDC;MEF;3FR;K25;ERF;CAM;CS1;DC2;DCS;FFF;MDC;MOS;"
      "NRW;PTX;PXN;RDC;RW2;RWL;IIQ;SRW");
  f.CanWrite = false;
  f.Metadata = {ierEXIF};
  f.Detail = [](const TIOParams& P) { return CameraDetail(P.RAW_Camera); };
  f.Probes = {{iepoCameraRaw, &CameraRaw}};
  f.Read = &ReadRawWithFallback;
  f.Loading.Complete = [](TIOParams& P, TIEBitmap&, bool) { P.UpdateDpi(dpiCheckValidity); };
  return f;
}

// The records of video files: one frame by index for the single-image
// loader, the frame count that detection asks for, and the multi-frame
// front end's own steps.
#include "imaging/mio/mio_format_handlers.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/video_source.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/metadata/format_record_parts.h"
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

namespace {

TIOFileType AVISignature(const TIEProbeInput& In) { return IEProbeAnswer(TIEProbeHead(In).IsRiffOf("AVI "), ioAVI); }

// What the three video records share: one frame by index for the
// single-image loader and the frame count; the multi-frame front end loads
// every frame in one pass from a file (from a stream it reads them frame by
// frame through the single-image loader).
TIEFormatHandler VideoFormat(TIOFileType Code, const char* Extensions) {
  TIEFormatHandler f;
  f.Code = Code;
  f.Extensions = String::fromLatin1(Extensions);
  f.Listing = TIEFormatListing::NotListed;
  f.MultiFrame = true;
  f.Video = true;
  f.ReadFile = &ReadVideoFileFrame;
  f.CountFile = &IEVideoFileFrameCount;
  f.MultiLoadFile = [](TVazuzAdMIO& MIO, const String& FileName) { return MIO.LoadFromMediaFile(FileName); };
  return f;
}

}  // namespace

TIEFormatHandler IEAVIFormat() {
  TIEFormatHandler f = VideoFormat(ioAVI, "AVI");
  f.Probes = {{iepoAVI, &AVISignature}};
  // A file name names AVI only where videos are asked for.
  f.NameCode = [](bool AllowVideo) { return AllowVideo ? ioAVI : ioUnknown; };
  f.MultiLoadFile = [](TVazuzAdMIO& MIO, const String& FileName) { return MIO.LoadFromFileAVI(FileName); };
  // A video written without a codec name or sound.
  f.MultiSaveFile = [](TVazuzAdMIO& MIO, const String& FileName, bool SelectedOnly) {
    MIO.SaveToFileAVI(FileName, String(), SelectedOnly, String());
  };
  return f;
}

// MPEG and WMV files have no signature the library tests: they are known by
// their extension, which saving never takes.
TIEFormatHandler IEMPEGFormat() {
  TIEFormatHandler f = VideoFormat(ioMPEG, "MPEG;MPG;MP4;MKV");
  f.KnownByExtension = true;
  f.NameCode = [](bool) { return ioUnknown; };
  return f;
}

TIEFormatHandler IEWMVFormat() {
  TIEFormatHandler f = VideoFormat(ioWMV, "WMV");
  f.KnownByExtension = true;
  f.NameCode = [](bool) { return ioUnknown; };
  return f;
}

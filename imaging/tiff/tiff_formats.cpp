// The records of TIFF images (one page or several, each page appended to
// the file begun by the first) and of headerless raw bitmaps.
#include "imaging/tiff/tiff_formats.h"

#include "imaging/dicom/dicom_format.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/tiff/headerless_pixels.h"
#include "imaging/tiff/tiff_pages.h"
#include "imaging/tiff/tiff_probes.h"
#include "imaging/tiff/tiff_reader.h"
#include "imaging/tiff/tiff_writer.h"
#include "platform/rtl/streams.h"

namespace {

TIOFileType TIFFStreamHeader(const TIEProbeInput& In) { return IEStreamRecordProbe(In, "TIFF", ioTIFF); }

// A TIFF structure that is neither a DNG nor the TIFF-like start of a DICOM
// preamble; camera raw when its header says so.
TIOFileType TIFFStructure(const TIEProbeInput& In) {
  if (!IEAskAtStart(&ProbeTIFFStream, In.Stream) || IEAskAtStart(&ProbeRAWTIFFStream, In.Stream) ||
      IEAskAtStart(&IEIsDicomSignature, In.Stream))
    return ioUnknown;
  return TIEProbeHead(In).IsCameraRawHeader() ? ioRAW : ioTIFF;
}

String TIFFDetail(TIOTIFFCompression Compression) {
  switch (Compression) {
    case ioTIFF_UNCOMPRESSED: return QStringLiteral("Uncompressed");
    case ioTIFF_CCITT1D: return QStringLiteral("Huffman");
    case ioTIFF_G3FAX1D: return QStringLiteral("Group 3 Fax");
    case ioTIFF_G3FAX2D: return QStringLiteral("Group 3 Fax 2D");
    case ioTIFF_G4FAX: return QStringLiteral("Group 4 Fax");
    case ioTIFF_LZW: return QStringLiteral("LZW");
    case ioTIFF_OLDJPEG: return QStringLiteral("Jpeg v5");
    case ioTIFF_JPEG: return QStringLiteral("Jpeg");
    case ioTIFF_PACKBITS: return QStringLiteral("PackBits RLE");
    case ioTIFF_ZIP: return QStringLiteral("ZIP");
    case ioTIFF_DEFLATE: return QStringLiteral("Deflate");
    case ioTIFF_UNKNOWN: break;
  }
  return {};
}

// The first page starts the file at the start position; every later one is
// appended to it.
class TTIFFPages : public TIEFramesFromStart {
 public:
  using TIEFramesFromStart::TIEFramesFromStart;

  void AddPage(TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) override {
    const bool append = !NextFrame();
    if (SaveTIFFStream(Stream(), append, Bitmap, Params, Progress) == 0) ProgressSetAbort(Progress);
    IEFailFrameWrite(Progress, "Could not write the TIFF page");
  }
};

// A TIFF behind the front end's stream header record was written with its
// offsets counted from the stream's start.
void ReadTIFFAfterStreamRecord(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                               bool ParamsOnly) {
  IEReadTIFFPage(Stream, Bitmap, Params, Progress, ParamsOnly, false);
}

}  // namespace

TIEFormatHandler IETIFFFormat() {
  TIEFormatHandler f;
  f.Code = ioTIFF;
  f.FullName = QStringLiteral("TIFF Image");
  f.Label = QStringLiteral("TIFF");
  f.Extensions = QStringLiteral("TIFF;TIF;FAX;G3F;G3N");
  f.MultiFrame = true;
  f.Metadata = {ierAnnotations, ierEXIF, ierICC, ierIPTC, ierXMP, ierOtherTextMeta, ierOtherResources};
  f.Detail = [](const TIOParams& P) { return TIFFDetail(P.TIFF_Compression); };
  f.Probes = {{iepoTIFFStreamHeader, &TIFFStreamHeader}, {iepoTIFF, &TIFFStructure}};
  f.Read = &IEReadTIFFImageStream;
  f.ReadAfterStreamRecord = &ReadTIFFAfterStreamRecord;
  f.Write = &IEWriteTIFFStream;
  f.Count = &TIFFPageCount;
  f.BeginDocument = [](TStream* S, TIOParams*, int32_t) -> std::unique_ptr<TIEPageDocument> {
    return std::make_unique<TTIFFPages>(S);
  };
  f.Loading.ReadBuffer = 8192;
  f.Loading.BufferStreams = true;
  f.Loading.SettingsRelativeBuffer = true;
  f.Loading.StreamRecord = TIEStreamRecord::WhenStreamHeaders;
  f.Loading.StreamRecordId = "TIFF";
  f.Saving.StreamRecordId = "TIFF";
  f.Frames.Walk = true;
  f.Frames.KeepsMalformed = true;
  return f;
}

TIEFormatHandler IEBMPRAWFormat() {
  TIEFormatHandler f;
  f.Code = ioBMPRAW;
  f.FullName = QStringLiteral("Raw Bitmap");
  f.Label = QStringLiteral("Raw bitmap");
  f.Read = &IEReadRawBitmapStream;
  f.Write = &SaveRawBitmapStream;
  f.Loading.AdjustDPI = false;
  f.Saving.FileOrder = TIESaveOrder::FirstAborting;
  return f;
}

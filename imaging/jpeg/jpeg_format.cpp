// The record of JPEG images: a file read through a large buffer, a stream
// after the front end's stream header record when one is there, the JPEG
// markers kept in line with the record on save.
#include "imaging/jpeg/jpeg_format.h"

#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/jpeg/jpeg_writer.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/metadata/io_params.h"

#include <cmath>

namespace {

TIOFileType JPEGStreamHeader(const TIEProbeInput& In) { return IEStreamRecordProbe(In, "JFIF", ioJPEG); }

bool FindsJPEGStart(TStream* Stream) { return FindJPEGStart(Stream, true) >= 0; }

// A JPEG start a little after the position, unless a camera raw header,
// whose preview it would be, comes first.
TIOFileType JPEGStart(const TIEProbeInput& In) {
  return IEProbeAnswer(!TIEProbeHead(In).IsCameraRawHeader() && IEAskAtStart(&FindsJPEGStart, In.Stream), ioJPEG);
}

String JPEGDetail(TIOJPEGColorspace ColorSpace) {
  switch (ColorSpace) {
    case ioJPEG_GRAYLEV: return QStringLiteral("Gray Scale");
    case ioJPEG_YCbCr: return QStringLiteral("YCbCr");
    case ioJPEG_CMYK: return QStringLiteral("CMYK");
    case ioJPEG_YCbCrK: return QStringLiteral("YCbCrK");
    case ioJPEG_RGB: break;
  }
  return {};
}

}  // namespace

TIEFormatHandler IEJPEGFormat() {
  TIEFormatHandler f;
  f.Code = ioJPEG;
  f.FullName = QStringLiteral("JPEG Image");
  f.Label = QStringLiteral("JPEG");
  f.Extensions = QStringLiteral("JPEG;JPG;JPE;JIF;JFIF");
  f.FastSystemLoad = true;
  f.ParamsAtStart = true;
  f.Metadata = {ierAnnotations, ierEXIF, ierICC, ierIPTC, ierJPEGMarkers, ierXMP};
  f.Detail = [](const TIOParams& P) { return JPEGDetail(P.JPEG_ColorSpace); };
  f.Probes = {{iepoJPEGStreamHeader, &JPEGStreamHeader}, {iepoJPEGStart, &JPEGStart}};
  f.Read = &IEReadJpegStream;
  f.Write = &IEWriteJpegStream;
  f.Loading.ReadBuffer = 65536;
  f.Loading.RelativeBuffer = true;
  f.Loading.StreamRecord = TIEStreamRecord::Optional;
  f.Loading.StreamRecordId = "JFIF";
  f.Loading.Complete = [](TIOParams& P, TIEBitmap&, bool) {
    // A file that carries no JFIF density of its own takes the EXIF one
    // (already in dots per inch: the EXIF parser converts centimetres).
    if (P.DpiX() == 1 && P.DpiY() == 1) P.UpdateDpi(std::trunc(P.EXIF_XResolution()), std::trunc(P.EXIF_YResolution()));
    P.UpdateDpi(dpiCheckValidity);
  };
  f.Saving.FileOrder = TIESaveOrder::First;
  f.Saving.FilePixels.Convert24 = f.Saving.StreamPixels.Convert24 = true;
  f.Saving.JpegMarkers = true;
  f.Saving.StreamRecordId = "JFIF";
  return f;
}

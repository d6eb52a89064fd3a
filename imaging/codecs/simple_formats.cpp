// The records of Targa images, portable pixmaps and wireless bitmaps.
#include "imaging/codecs/codec_formats.h"

#include "imaging/codecs/pxm_codec.h"
#include "imaging/codecs/tga_codec.h"
#include "imaging/codecs/wbmp_codec.h"
#include "imaging/metadata/format_record_parts.h"

namespace {

// A plausible 18-byte Targa header: image type 1, 2, 3, 9, 10 or 11, a
// colour-map type below 2, a pixel depth of 1, 4, 8, 16, 24 or 32 and a
// non-zero width and height.
bool IsTargaSignature(TStream* Stream) {
  const TIEStreamHead bytes = IEReadStreamHead(Stream, 18);
  const TIEProbeHead head(bytes);
  if (!head.Has(0, 18)) return false;
  const uint8_t colorMapType = head.At(1), imageType = head.At(2), depth = head.At(16);
  const bool typeOk = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 ||
                      imageType == 11;
  const bool depthOk = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
  return typeOk && colorMapType < 2 && depthOk && head.LE16(12) != 0 && head.LE16(14) != 0;
}

TIOFileType TargaHeader(const TIEProbeInput& In) {
  return IEProbeAnswer(IEAskAtStart(&IsTargaSignature, In.Stream), ioTGA);
}

bool IsPXMSignature(TStream* Stream) { return ProbePXMStream(Stream, true); }
TIOFileType PXMSignature(const TIEProbeInput& In) {
  return IEProbeAnswer(IEAskAtStart(&IsPXMSignature, In.Stream), ioPXM);
}

}  // namespace

TIEFormatHandler IETGAFormat() {
  TIEFormatHandler f;
  f.Code = ioTGA;
  f.FullName = QStringLiteral("Targa Image");
  f.Label = QStringLiteral("Targa");
  f.Extensions = QStringLiteral("TARGA;TGA;VDA;ICB;VST");
  f.ParamsAtStart = true;
  f.Metadata = {ierOtherTextMeta};
  f.Probes = {{iepoTGA, &TargaHeader}};
  f.Read = &IEReadTGAStream;
  f.Write = &IEWriteTGAStream;
  f.Saving.FilePixels.Convert24 = f.Saving.StreamPixels.Convert24 = true;
  return f;
}

TIEFormatHandler IEPXMFormat() {
  TIEFormatHandler f;
  f.Code = ioPXM;
  f.FullName = QStringLiteral("Portable Pixmap");
  f.Label = QStringLiteral("Portable pixmap");
  f.Extensions = QStringLiteral("PXM;PBM;PGM;PPM");
  f.ParamsAtStart = true;
  f.Metadata = {ierOtherTextMeta};
  f.Probes = {{iepoPXM, &PXMSignature}};
  f.Read = &LoadPXMStream;
  f.Write = &SavePXMStream;
  // A file keeps 16-bit colour; a stream gets 8 bits.
  f.Saving.FilePixels.Allowed = {ie1g, ie24RGB, ie48RGB};
  f.Saving.StreamPixels.Convert24 = true;
  return f;
}

TIEFormatHandler IEWBMPFormat() {
  TIEFormatHandler f;
  f.Code = ioWBMP;
  f.FullName = QStringLiteral("Wireless Bitmap");
  f.Label = QStringLiteral("Wireless bitmap");
  f.Extensions = QStringLiteral("WBMP");
  f.ParamsAtStart = true;
  // The header is four small numbers with no signature: the reader checks it.
  f.KnownByExtension = true;
  f.Read = &LoadWBMPStream;
  f.Write = &SaveWBMPStream;
  f.Loading.AdjustDPI = false;
  f.Saving.FilePixels.Convert24 = f.Saving.StreamPixels.Convert24 = true;
  return f;
}

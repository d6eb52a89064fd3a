// The record of Windows bitmaps.
#include "imaging/codecs/codec_formats.h"

#include "imaging/codecs/bmp_reader.h"
#include "imaging/codecs/bmp_writer.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/metadata/io_params.h"

namespace {

TIOFileType BMPSignature(const TIEProbeInput& In) {
  const TIEProbeHead h(In);
  return IEProbeAnswer(h.StreamSize() > 14 && h.Has(0, 2) && h.At(0) == 'B' && h.At(1) == 'M', ioBMP);
}

String BMPDetail(TIOBMPVersion Version) {
  switch (Version) {
    case ioBMP_BM: return QStringLiteral("v1");
    case ioBMP_BM3: return QStringLiteral("v3");
    case ioBMP_BMOS2V1: return QStringLiteral("OS/2 v1");
    case ioBMP_BMOS2V2: return QStringLiteral("OS/2 v2");
    case ioBMP_V4: return QStringLiteral("v4");
    case ioBMP_V5: return QStringLiteral("v5");
    case ioBMP_V3: break;
  }
  return {};
}

}  // namespace

TIEFormatHandler IEBMPFormat() {
  TIEFormatHandler f;
  f.Code = ioBMP;
  f.FullName = QStringLiteral("Windows Bitmap");
  f.Label = QStringLiteral("BMP");
  f.Extensions = QStringLiteral("BMP;DIB;RLE");
  f.ParamsAtStart = true;
  f.Detail = [](const TIOParams& P) { return BMPDetail(P.BMP_Version); };
  f.Probes = {{iepoBMP, &BMPSignature}};
  f.Read = &IEReadBMPStream;
  f.Write = &IEWriteBMPStream;
  // A bitmap that came with transparency is saved with it again.
  f.Loading.Complete = [](TIOParams& P, TIEBitmap& B, bool HadMask) {
    if (HadMask || B.HasAlphaChannel(false)) P.BMP_HandleTransparency = true;
  };
  f.Saving.FileOrder = TIESaveOrder::FirstAborting;
  f.Saving.SyncAlpha = [](const TIOParams& P) { return P.BMP_HandleTransparency; };
  return f;
}

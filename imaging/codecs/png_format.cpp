// The record of PNG images: transparency composed over the component's
// background, which the file's own background then replaces.
#include "imaging/codecs/codec_formats.h"

#include "imaging/codecs/png_reader.h"
#include "imaging/codecs/png_writer.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/color_packing.h"

namespace {

TIOFileType PNGSignature(const TIEProbeInput& In) {
  return IEProbeAnswer(In.StreamSize > 8 && IEAskAtStart(&ProbePNGStream, In.Stream), ioPNG);
}

}  // namespace

TIEFormatHandler IEPNGFormat() {
  TIEFormatHandler f;
  f.Code = ioPNG;
  f.FullName = QStringLiteral("Portable Network Graphics");
  f.Label = QStringLiteral("PNG");
  f.Extensions = QStringLiteral("PNG");
  f.FastSystemLoad = true;
  f.ParamsAtStart = true;
  f.Metadata = {ierEXIF, ierICC, ierXMP, ierOtherTextMeta};
  f.Detail = [](const TIOParams& P) { return IEInterlacedDetail(P.PNG_Interlaced); };
  f.Probes = {{iepoPNG, &PNGSignature}};
  f.Read = &LoadPNGStream;
  f.Write = &SavePNGStream;
  f.Loading.Prepare = [](TIOParams& P, TColor Background) { P.PNG_Background = TColorToRGB(Background); };
  f.Loading.Complete = [](TIOParams& P, TIEBitmap&, bool) { P.UpdateDpi(dpiCheckValidity); };
  f.Loading.Background = [](const TIOParams& P, TColor& Background) {
    Background = RGBToTColor(P.PNG_Background);
    return true;
  };
  f.Saving.SyncAlpha = &IEAlways;
  return f;
}

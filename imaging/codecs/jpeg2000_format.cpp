// The records of JPEG 2000 files and code streams, over OpenJPEG; the
// JPEG 2000 engine setting can switch both off.
#include "imaging/codecs/codec_formats.h"

#include "imaging/codecs/jpeg2000_codec.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"

namespace {

TIOFileType JP2Signature(const TIEProbeInput& In) {
  const TIEProbeHead h(In);
  return IEProbeAnswer(h.Has(0, 12) && h.BE32(0) == 12 && h.BE32(4) == 0x6A502020u && h.BE32(8) == 0x0D0A870Au, ioJP2);
}

TIOFileType J2KSignature(const TIEProbeInput& In) {
  const TIEProbeHead h(In);
  return IEProbeAnswer(h.Has(0, 4) && h.BE16(0) == 0xFF4F && h.BE16(2) == 0xFF51, ioJ2K);
}

String J2000Detail(TIOJ2000ColorSpace ColorSpace) {
  switch (ColorSpace) {
    case ioJ2000_GRAYLEV: return QStringLiteral("Gray Scale");
    case ioJ2000_RGB: return QStringLiteral("RGB");
    case ioJ2000_YCbCr: return QStringLiteral("YCbCr");
  }
  return {};
}

TIECodecRefusal EngineSwitchedOff(bool Saving) {
  if (IEGetGlobalSettings()->ActiveJPEG2000Engine() != ieenNone) return {};
  return {String::fromLatin1("JPEG 2000 %1 is switched off: the JPEG 2000 engine is set to none")
              .arg(String::fromLatin1(Saving ? "saving" : "loading"))};
}

// What both JPEG 2000 records share.
TIEFormatHandler JPEG2000Format(TIOFileType Code) {
  TIEFormatHandler f;
  f.Code = Code;
  f.Detail = [](const TIOParams& P) { return J2000Detail(P.J2000_ColorSpace); };
  f.Read = &LoadJ2000Stream;
  f.Refusal = &EngineSwitchedOff;
  f.Saving.FileOrder = TIESaveOrder::FirstAborting;
  f.Saving.FilePixels.Allowed = f.Saving.StreamPixels.Allowed = {ie1g, ie8g, ie16g, ie24RGB, ie48RGB};
  f.Saving.SyncAlpha = [](const TIOParams& P) { return P.J2000_ColorSpace == ioJ2000_RGB; };
  f.Saving.BitDepthCode = ioJ2K;
  return f;
}

}  // namespace

TIEFormatHandler IEJP2Format() {
  TIEFormatHandler f = JPEG2000Format(ioJP2);
  f.FullName = QStringLiteral("JPEG2000");
  f.Label = QStringLiteral("JPEG 2000");
  f.Extensions = QStringLiteral("JP2");
  f.Probes = {{iepoJP2, &JP2Signature}};
  f.Write = &SaveJP2Stream;
  return f;
}

TIEFormatHandler IEJ2KFormat() {
  TIEFormatHandler f = JPEG2000Format(ioJ2K);
  f.FullName = QStringLiteral("JPEG2000 Code Stream");
  f.Label = QStringLiteral("JPEG 2000 code stream");
  f.Extensions = QStringLiteral("J2K;JPC;J2C");
  f.Probes = {{iepoJ2K, &J2KSignature}};
  f.Write = &SaveJ2KStream;
  return f;
}

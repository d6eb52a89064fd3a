// The record of WebP images over libwebp. The WebP engine setting decides
// whether WebP is read and written at all: with no engine nothing is read,
// and only the library's own engine writes.
#include "imaging/codecs/codec_formats.h"

#include "imaging/codecs/webp_codec.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/settings/ie_global_settings.h"

namespace {

// The settings may be missing in odd start-up orders, which counts as no
// engine.
TIOFileType WebPSignature(const TIEProbeInput& In) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  return IEProbeAnswer(
      settings != nullptr && TIEProbeHead(In).IsRiffOf("WEBP") && settings->ActiveWebPEngine(true) != ieenNone, ioWEBP);
}

TIECodecRefusal EngineRefusal(bool Saving) {
  if (!Saving) {
    // No engine: nothing at all happens, not even a notification. Every
    // other engine ends at the library's codec here: it is the only WebP
    // reader there is.
    if (IEGetGlobalSettings()->ActiveWebPEngine(true) == ieenNone) return {String(), true};
    return {};
  }
  switch (IEGetGlobalSettings()->ActiveWebPEngine(false)) {
    case ieenNone:
      return {String::fromLatin1("WebP saving is not available: there is no WebP engine"), false, false};
    case ieenNative:
    case ieenWIC:
      return {String::fromLatin1("WebP saving is not available with the chosen engine: it can only read WebP")};
    default:
      return {};
  }
}

}  // namespace

TIEFormatHandler IEWebPFormat() {
  TIEFormatHandler f;
  f.Code = ioWEBP;
  f.FullName = QStringLiteral("WebP");
  f.Label = QStringLiteral("WebP");
  f.Extensions = QStringLiteral("WEBP");
  f.MultiFrame = true;
  f.Probes = {{iepoWebP, &WebPSignature}};
  // Without an entry of its own (the ImageMagick plug-in removed it) the
  // plug-in's WebP code stands for the name.
  f.NameCode = [](bool) {
    if (IEFormatInfoFromType(ioWEBP) != nullptr) return ioWEBP;
    return IEImageMagickAvailable() ? ioIMAGEMAGICK_WEBP : ioWEBP;
  };
  // The ImageMagick library on the system is not yet the codec: only a
  // registered WebP writer of the plug-in takes the save over.
  f.TakenOverBy = [](bool Saving) {
    if (!Saving || !IEImageMagickAvailable()) return ioUnknown;
    const TIEFileFormatInfo* entry = IEFormatInfoFromType(ioIMAGEMAGICK_WEBP);
    return entry != nullptr && entry->WriteFunction ? ioIMAGEMAGICK_WEBP : ioUnknown;
  };
  f.Read = &LoadWebPStream;
  f.Write = &SaveWebPStream;
  f.Count = &WebPFrameCount;
  f.Refusal = &EngineRefusal;
  f.Saving.FileOrder = TIESaveOrder::FirstAborting;
  f.Saving.FilePixels.Allowed = f.Saving.StreamPixels.Allowed = {ie24RGB, ie32RGB};
  f.Saving.SyncAlpha = &IEAlways;
  return f;
}

// The format and image description strings of the parameter record: the
// format's registry name with its extension and the encoding detail its
// record gives, and the stored size with the colour depth.
#include "imaging/metadata/format_descriptions.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/number_format.h"
#include "platform/rtl/sysutils.h"

namespace {

constexpr int64_t k24BitColors = 16777216;

bool MessagesInEnglish() { return IEGetGlobalSettings()->CurrentMsgLanguage() == msEnglish; }

}  // namespace

String IEDescriptionWordPixels() { return QStringLiteral("pixels"); }

String IEDescriptionWordColors() { return QStringLiteral("Colors"); }

String IEColorCountText(int64_t Count) {
  if (Count == k24BitColors && MessagesInEnglish()) return QStringLiteral("16M");
  return FormatIntRounded(Count, 0);
}

String IEFileTypeDetail(const TIOParams& Params) {
  const TIEFormatHandler* record = IEFormatHandler(Params.FileType);
  return record != nullptr && record->Detail ? record->Detail(Params) : String();
}

String IEColorDepthText(int32_t SamplesPerPixel, int32_t BitsPerSample) {
  const String colors = IEDescriptionWordColors();
  if (SamplesPerPixel == 4 && BitsPerSample == 8) return IEColorCountText(k24BitColors) + u' ' + colors;
  if (SamplesPerPixel == 3 && BitsPerSample == 16) return QStringLiteral("48 bit ") + colors;
  if (SamplesPerPixel == 3 && BitsPerSample == 32) return QStringLiteral("RGB HDR");
  // No depth to speak of; a shift by such a product would be meaningless.
  if (SamplesPerPixel < 1 || BitsPerSample < 1) return {};
  const int64_t bits = int64_t(SamplesPerPixel) * BitsPerSample;
  // 2^32 colours and more are no count a person reads: name the depth.
  if (bits >= 32) return IntToStr(bits) + QStringLiteral(" bit ") + colors;
  return IEColorCountText(int64_t(1) << bits) + u' ' + colors;
}

String TIOParams::FileTypeStr() const {
  const TIEFileFormatInfo* info = IEFormatInfoFromType(FileType);
  if (info == nullptr) return {};
  const String extension = info->SuitableExtension().toUpper();
  const String detail = IEFileTypeDetail(*this);
  if (detail.isEmpty()) return info->FullName + QStringLiteral(" (") + extension + u')';
  return info->FullName + QStringLiteral(" (") + extension + u' ' + detail + u')';
}

String TIOParams::ImageInfoStr() const {
  String size;
  if (OriginalWidth > 0 && OriginalHeight > 0)
    size = IntToStr(OriginalWidth) + QStringLiteral(" x ") + IntToStr(OriginalHeight) + u' ' +
           IEDescriptionWordPixels();
  const String colors = IEColorDepthText(SamplesPerPixel, BitsPerSample);
  if (!size.isEmpty() && !colors.isEmpty()) return size + QStringLiteral(", ") + colors;
  return size.isEmpty() ? colors : size;
}

// The DICOM properties of the parameter record that live in its tag list:
// the transfer syntax and the frame time.
#include "imaging/metadata/io_params.h"

#include "imaging/metadata/dicom_tags.h"
#include "platform/rtl/sysutils.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr uint16_t kMetaGroup = 0x0002, kTransferSyntax = 0x0010;
constexpr uint16_t kAcquisitionGroup = 0x0018, kCineRate = 0x0040, kFrameTime = 0x1063;
constexpr uint16_t kGeneralGroup = 0x0008, kRecommendedFrameRate = 0x2144;

// By TIEDicomCompression ordinal.
const char* const kTransferSyntaxUIDs[] = {
    "1.2.840.10008.1.2",      "1.2.840.10008.1.2.1",    "1.2.840.10008.1.2.2",    "1.2.840.10008.1.2.5",
    "1.2.840.10008.1.2.4.57", "1.2.840.10008.1.2.4.70", "1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.4.51",
    "1.2.840.10008.1.2.4.91", "1.2.840.10008.1.2.4.90", "1.2.840.10008.1.2.4.100",
};
constexpr int kTransferSyntaxCount = int(sizeof(kTransferSyntaxUIDs) / sizeof(kTransferSyntaxUIDs[0]));

// A positive integer tag value (DICOM pads texts with blanks or a zero), else 0.
int32_t PositiveIntegerTag(const TIEDicomTags& Tags, uint16_t Group, uint16_t Element) {
  int32_t v = 0;
  if (!TryStrToInt(Trim(Tags.GetTagString(Group, Element)), v) || v <= 0) return 0;
  return v;
}

// A decimal text with "." or "," as its mark; 0 when unreadable.
double DecimalTag(const TIEDicomTags& Tags, uint16_t Group, uint16_t Element) {
  String s = Trim(Tags.GetTagString(Group, Element));
  double v = 0;
  if (TryStrToFloat(s, v)) return v;
  const int comma = s.indexOf(QChar(u','));
  if (comma >= 0) {
    s[comma] = QChar(u'.');
  } else {
    const int dot = s.indexOf(QChar(u'.'));
    if (dot < 0) return 0;
    s[dot] = QChar(u',');
  }
  if (TryStrToFloat(s, v)) return v;
  return 0;
}

}  // namespace

TIEDicomCompression TIOParams::DICOM_Compression() const {
  if (fDICOM_Tags == nullptr) return fDICOM_Compression;
  const String uid = Trim(fDICOM_Tags->GetTagString(kMetaGroup, kTransferSyntax));
  for (int i = 0; i < kTransferSyntaxCount; ++i)
    if (uid == QLatin1String(kTransferSyntaxUIDs[i])) return TIEDicomCompression(i);
  return fDICOM_Compression;
}

void TIOParams::SetDICOM_Compression(TIEDicomCompression Value) {
  fDICOM_Compression = Value;
  if (fDICOM_Tags == nullptr) return;
  const String uid = int(Value) < kTransferSyntaxCount ? String::fromLatin1(kTransferSyntaxUIDs[Value]) : String();
  // A list that already names this syntax keeps its tag as stored, so a
  // record read and written again gives the same bytes.
  String named = fDICOM_Tags->GetTagString(kMetaGroup, kTransferSyntax);
  if (!uid.isEmpty() && named.remove(QChar(u'\0')).trimmed() == uid) return;
  fDICOM_Tags->SetTagString(kMetaGroup, kTransferSyntax, uid, true);
}

double TIOParams::DICOM_FrameTime() {
  const TIEDicomTags& tags = *DICOM_Tags();
  if (const int32_t rate = PositiveIntegerTag(tags, kAcquisitionGroup, kCineRate)) return 1000.0 / rate;
  if (const int32_t rate = PositiveIntegerTag(tags, kGeneralGroup, kRecommendedFrameRate)) return 1000.0 / rate;
  return DecimalTag(tags, kAcquisitionGroup, kFrameTime);
}

void TIOParams::SetDICOM_FrameTime(double Value) {
  TIEDicomTags& tags = *DICOM_Tags();
  // Only a positive time gives a rate; one so short that its rate leaves the
  // 32-bit range leaves the rate tags as they are.
  const double rate = Value > 0 ? std::nearbyint(1000.0 / Value) : -1;
  if (rate >= 0 && rate <= double(std::numeric_limits<int32_t>::max())) {
    const String text = IntToStr(int32_t(rate));
    if (PositiveIntegerTag(tags, kAcquisitionGroup, kCineRate) > 0)
      tags.SetTagString(kAcquisitionGroup, kCineRate, text, true);
    if (PositiveIntegerTag(tags, kGeneralGroup, kRecommendedFrameRate) > 0)
      tags.SetTagString(kGeneralGroup, kRecommendedFrameRate, text, true);
  }
  String text = FloatToStrF(Value, ffGeneral, 15, 0, TFormatSettings::Invariant());
  text.replace(QChar(u','), QChar(u'.'));
  tags.SetTagString(kAcquisitionGroup, kFrameTime, text, true);
}

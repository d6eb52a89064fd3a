// The token engine of the batch rename and the checks of its names.
#include "viewer/core/rename_mask.h"

#include <sys/stat.h>

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_fields.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/view/hidden_view.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/sysutils.h"
#include "suite/suite_helpers.h"
#include "viewer/core/metadata_value_texts.h"

namespace {

constexpr int32_t kNameMaxBytes = 255;

// A value of the file's metadata as one safe piece of a file name.
String MetadataPiece(String Value) {
  for (QChar& ch : Value)
    if (ch == u'/' || ch == u'\\' || ch.unicode() < 0x20 || ch.unicode() == 0x7F) ch = u'_';
  return Value;
}

String TwoDigits(int Value) { return QString::asprintf("%02d", Value); }

String FileTimeText(TDateTime Time) {
  Word y, mo, d, h, mi, s, ms;
  DecodeDateTime(Time, y, mo, d, h, mi, s, ms);
  return QString::asprintf("%04d%02d%02d %02d.%02d.%02d", int(y), int(mo), int(d), int(h), int(mi), int(s));
}

String CurrentDateText(const String& Pattern) {
  const QDate today = QDate::currentDate();
  String text = Pattern;
  text.replace(QStringLiteral("yyyy"), QString::asprintf("%04d", today.year()));
  text.replace(QStringLiteral("mm"), TwoDigits(today.month()));
  text.replace(QStringLiteral("dd"), TwoDigits(today.day()));
  return text;
}

String IptcText(const TIOParams& Params, int32_t DataSet) {
  const TIEIPTCInfoList* iptc = Params.IPTC_Info();
  if (iptc == nullptr) return String();
  // In the coding the record declares: a UTF-8 text read as 8-bit would
  // put mangled letters into the new name.
  return IEIPTCText(*iptc, iptc->IndexOf(IPTC_ApplicationRecord, DataSet));
}

// Latitude and longitude as degrees, minutes and seconds, or as degrees and
// decimal minutes when the camera stored whole minutes with no seconds.
String GpsText(const TIOParams& P) {
  if (P.EXIF_GPSVersionID.empty()) return String();
  const String latD = Trim(GeneralNumberText(P.EXIF_GPSLatitudeDegrees));
  const String latM = Trim(GeneralNumberText(P.EXIF_GPSLatitudeMinutes));
  const String latS = Trim(GeneralNumberText(P.EXIF_GPSLatitudeSeconds));
  const String lonD = Trim(GeneralNumberText(P.EXIF_GPSLongitudeDegrees));
  const String lonM = Trim(GeneralNumberText(P.EXIF_GPSLongitudeMinutes));
  const String lonS = Trim(GeneralNumberText(P.EXIF_GPSLongitudeSeconds));
  const String latRef = Trim(ExifCodePageText(P.EXIF_GPSLatitudeRef));
  const String lonRef = Trim(ExifCodePageText(P.EXIF_GPSLongitudeRef));
  const String zero = QStringLiteral("0");
  const bool bothSecondsZero = latS == zero && lonS == zero;
  const bool latSideZero = latD == zero && latS == zero;
  const bool lonSideZero = lonD == zero && lonS == zero;
  if (bothSecondsZero && !latSideZero && !lonSideZero)
    return latD + u' ' + latM + latRef + u',' + lonD + u' ' + lonM + lonRef;
  // Every other case, including one side with seconds and the other without,
  // takes the full form: it states every stored number.
  return latD + u' ' + latM + u' ' + latS + latRef + u',' + lonD + u' ' + lonM + u' ' + lonS + lonRef;
}

// The fraction of a time ("1/250 sec") with its first "/" as "_".
String FractionText(const String& Fraction) {
  String text = Fraction + QStringLiteral(" sec");
  const qsizetype slash = text.indexOf(u'/');
  if (slash >= 0) text[slash] = u'_';
  return text;
}

int64_t ParseStartNumber(const String& StartNumber) {
  bool ok = !StartNumber.isEmpty() && StartNumber.size() <= 10;
  for (const QChar ch : StartNumber) ok = ok && ch >= u'0' && ch <= u'9';
  const qlonglong value = ok ? StartNumber.toLongLong(&ok) : 0;
  if (!ok || value > INT32_MAX) throw EIEException(RenameStartNumberError(StartNumber));
  return value;
}

String NumberText(const TRenameNumbering& Numbering, int32_t RowIndex) {
  const int64_t number = ParseStartNumber(Numbering.StartNumber) + RowIndex;
  const int digits = std::clamp(Numbering.Digits, 1, 7);
  return QString::asprintf("%0*lld", digits, static_cast<long long>(number));
}

// The name of the folder holding Path; empty for a file in the root.
String FolderName(const String& Path) {
  const String dir = ExtractFileDir(Path);
  if (dir == QStringLiteral("/") || dir.isEmpty()) return String();
  return ExtractFileName(dir);
}

void ReplaceToken(String& Text, const String& Token, const std::function<String()>& Value) {
  if (Text.contains(Token)) Text.replace(Token, Value());
}

void ReplaceMetadataToken(String& Text, const String& Token, const std::function<String()>& Value) {
  if (Text.contains(Token)) Text.replace(Token, MetadataPiece(Value()));
}

bool ValidNumber(double Value, double Absent) { return Value != Absent; }

String NewPathFor(const String& Path, const String& Expanded) {
  return ExtractFilePath(Path) + Expanded + ExtractFileExt(Path);
}

bool PathExists(const String& Path) {
  struct stat st;
  // lstat: a dangling symbolic link is a name that is taken as well.
  return ::lstat(Path.toUtf8().constData(), &st) == 0;
}

String Quoted(const String& Text) { return u'"' + Text + u'"'; }

// What is wrong with the new name of Row, or the empty text.
String NameProblem(const TRenameRow& Row, const String& Expanded) {
  const String name = ExtractFileName(Row.NewPath);
  const String who = QStringLiteral("The new name of ") + Quoted(Row.CurrentPath);
  if (Expanded.isEmpty()) return who + QStringLiteral(" would be empty.");
  if (name == QStringLiteral(".") || name == QStringLiteral(".."))
    return who + QStringLiteral(" would be ") + Quoted(name) + QStringLiteral(", which is not a file name.");
  if (Expanded.contains(u'/')) return who + QStringLiteral(" contains a \"/\": ") + Quoted(Expanded) + u'.';
  for (const QChar ch : name)
    if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
      return who + QStringLiteral(" contains a NUL or control character.");
  if (name.toUtf8().size() > kNameMaxBytes)
    return who + QStringLiteral(" is longer than 255 bytes: ") + Quoted(name) + u'.';
  return String();
}

}  // namespace

String RenameStartNumberError(const String& StartNumber) {
  return Quoted(StartNumber) + QStringLiteral(" is not a start number: type a whole number from 0 to 2147483647.");
}

String ExpandRenameMask(const String& Mask, const String& SubjectPath, int32_t RowIndex,
                        const TRenameNumbering& Numbering, const TIOParams& P) {
  // The suite's size and exposure texts format with the process's settings;
  // the metadata tools all want "." there, and leave it so.
  FormatSettings.DecimalSeparator = u'.';
  String t = Mask;
  if (!Numbering.StartNumber.isEmpty() && t.contains(u'#')) t.replace(u'#', NumberText(Numbering, RowIndex));
  ReplaceToken(t, QStringLiteral("<File Name>"), [&] { return FileNameWithoutExt(SubjectPath); });
  ReplaceToken(t, QStringLiteral("<Folder>"), [&] { return FolderName(SubjectPath); });
  // The file's times stay as tokens when the file cannot be opened.
  const char* const timeTokens[] = {"<Accessed Date>", "<Creation Date>", "<Modified Date>"};
  for (int i = 0; i < 3; ++i) {
    const String token = QString::fromLatin1(timeTokens[i]);
    if (!t.contains(token)) continue;
    TDateTime created = 0, accessed = 0, written = 0;
    if (!GetSuiteFileTimes(SubjectPath, created, accessed, written)) continue;
    t.replace(token, FileTimeText(i == 0 ? accessed : i == 1 ? created : written));
  }
  ReplaceToken(t, QStringLiteral("<Size>"),
               [&] { return FormatByteSize(GetFileSizeText(SubjectPath).toLongLong(), sfAuto, 2); });
  const char* const datePatterns[] = {"dd mm yyyy", "ddmmyyyy", "mmddyyyy", "mm dd yyyy",
                                      "yyyy dd mm", "yyyyddmm", "yyyymmdd", "yyyy mm dd"};
  for (const char* pattern : datePatterns) {
    const String p = QString::fromLatin1(pattern);
    ReplaceToken(t, QStringLiteral("<Current Date|") + p + u'>', [&] { return CurrentDateText(p); });
  }
  const int32_t w = P.Width(), h = P.Height();
  ReplaceToken(t, QStringLiteral("<Image Pixel X Dimension>"), [&] { return String::number(w); });
  ReplaceToken(t, QStringLiteral("<Image Pixel Y Dimension>"), [&] { return String::number(h); });
  if (w > 0 && h > 0) {
    ReplaceToken(t, QStringLiteral("<Megapixels>"), [&] {
      return FloatToStrF(double(w) * double(h) / 1000000.0, ffFixed, 15, 2, MetadataNumberSettings());
    });
    ReplaceToken(t, QStringLiteral("<Aspect Ratio>"),
                 [&] { return FloatToStrF(double(w) / double(h), ffFixed, 15, 2, MetadataNumberSettings()); });
  }
  ReplaceToken(t, QStringLiteral("<Bits Per Sample>"), [&] { return String::number(P.BitsPerSample); });
  ReplaceToken(t, QStringLiteral("<Samples Per Pixel>"), [&] { return String::number(P.SamplesPerPixel); });
  ReplaceToken(t, QStringLiteral("<DPI>"), [&] { return String::number(P.DpiX()); });

  auto M = [&t](const char* Token, const std::function<String()>& Value) {
    ReplaceMetadataToken(t, QString::fromLatin1(Token), Value);
  };
  M("<Make>", [&] { return ExifCodePageText(P.EXIF_Make); });
  M("<Model>", [&] { return ExifCodePageText(P.EXIF_Model); });
  M("<Orientation>", [&] { return ExifOrientationText(P.EXIF_Orientation()); });
  M("<Date & Time>", [&] { return ExifDateText(P.EXIF_DateTime); });
  M("<Copyright>", [&] { return ExifCodePageText(P.EXIF_Copyright); });
  M("<Exposure Time>", [&] {
    return ValidNumber(P.EXIF_ExposureTime(), -1) ? FractionText(FormatExposureTime(P.EXIF_ExposureTime())) : String();
  });
  M("<FNumber>",
    [&] { return ValidNumber(P.EXIF_FNumber(), -1) ? Trim(PaddedFixedText(P.EXIF_FNumber(), 4, 1)) : String(); });
  M("<Exposure Program>", [&] { return ExifExposureProgramText(P.EXIF_ExposureProgram()); });
  M("<ISO Speed Ratings>",
    [&] { return P.EXIF_ISOSpeedRatings[0] != 0 ? String::number(P.EXIF_ISOSpeedRatings[0]) : String(); });
  M("<Date & Time Original>", [&] { return ExifDateText(P.EXIF_DateTimeOriginal); });
  M("<Date & Time Digitized>", [&] { return ExifDateText(P.EXIF_DateTimeDigitized); });
  M("<Compressed Bits Per Pixel>", [&] {
    return P.EXIF_CompressedBitsPerPixel() != 0 ? Trim(PaddedFixedText(P.EXIF_CompressedBitsPerPixel(), 8, 1))
                                                : String();
  });
  M("<Shutter Speed Value>", [&] {
    return ValidNumber(P.EXIF_ShutterSpeedValue(), -1) ? FractionText(FormatShutterSpeed(P.EXIF_ShutterSpeedValue()))
                                                       : String();
  });
  M("<Aperture Value>",
    [&] { return ValidNumber(P.EXIF_ApertureValue(), -1) ? GeneralNumberText(P.EXIF_ApertureValue()) : String(); });
  M("<Brightness Value>", [&] {
    return ValidNumber(P.EXIF_BrightnessValue(), -1000) ? PaddedFixedText(P.EXIF_BrightnessValue(), 8, 2) : String();
  });
  M("<Subject Distance>", [&] {
    return ValidNumber(P.EXIF_SubjectDistance(), -1) ? PaddedFixedText(P.EXIF_SubjectDistance(), 8, 2) : String();
  });
  M("<Metering Mode>", [&] { return ExifMeteringModeText(P.EXIF_MeteringMode()); });
  M("<Light Source>", [&] { return ExifLightSourceText(P.EXIF_LightSource()); });
  M("<Flash>", [&] { return ExifFlashText(P.EXIF_Flash()); });
  M("<Focal Length>", [&] {
    return ValidNumber(P.EXIF_FocalLength(), -1) ? PaddedFixedText(P.EXIF_FocalLength(), 4, 1) + QStringLiteral(" mm")
                                                 : String();
  });
  M("<Color Space>", [&] { return ExifColorSpaceText(P.EXIF_ColorSpace()); });
  auto thumbnailSide = [&](bool Width) {
    const TIEBitmap* thumbnail = P.EXIF_Bitmap();
    const int32_t side = thumbnail == nullptr ? 0 : Width ? thumbnail->Width() : thumbnail->Height();
    return side > 0 ? String::number(side) : String();
  };
  M("<Exif Image Width>", [&] { return thumbnailSide(true); });
  M("<Exif Image Height>", [&] { return thumbnailSide(false); });
  M("<User Comment>", [&] { return P.EXIF_UserCommentCode.empty() ? String() : Trim(P.EXIF_UserComment); });
  M("<Artist>", [&] { return ExifCodePageText(P.EXIF_Artist); });
  M("<XP Title>", [&] { return ExifXPText(P.EXIF_XPTitle); });
  M("<XP Comment>", [&] { return ExifXPText(P.EXIF_XPComment); });
  M("<XP Author>", [&] { return ExifXPText(P.EXIF_XPAuthor); });
  M("<XP Keywords>", [&] { return ExifXPText(P.EXIF_XPKeywords); });
  M("<XP Subject>", [&] { return ExifXPText(P.EXIF_XPSubject); });
  M("<XP Rating>", [&] { return P.EXIF_XPRating != -1 ? String::number(P.EXIF_XPRating) : String(); });
  M("<GPS Latitude,Longitude>", [&] { return GpsText(P); });

  struct TIptcToken {
    const char* Token;
    int32_t DataSet;
  };
  static const TIptcToken iptcTokens[] = {{"<Object name>", 5},
                                          {"<Keywords>", 25},
                                          {"<Special Instructions>", 40},
                                          {"<By-line>", 80},
                                          {"<By-line Title>", 85},
                                          {"<City>", 90},
                                          {"<Province/State>", 95},
                                          {"<Country/Primary Location Name>", 101},
                                          {"<Credit>", 110},
                                          {"<Source>", 115},
                                          {"<Writer/Editor>", 122},
                                          {"<Edit status>", 7},
                                          {"<Urgency>", 10},
                                          {"<Category>", 15},
                                          {"<Supplemental Category>", 20},
                                          {"<Copyright Notice>", 116},
                                          {"<Image Type>", 130}};
  for (const TIptcToken& token : iptcTokens) M(token.Token, [&] { return IptcText(P, token.DataSet); });
  return t;
}

String ExpandRenameMaskForFile(const String& Mask, const String& SubjectPath, int32_t RowIndex,
                               const TRenameNumbering& Numbering) {
  TIEHiddenView view;
  if (QFileInfo::exists(SubjectPath)) {
    try {
      view.IO()->ParamsFromFile(SubjectPath);
    } catch (const std::exception&) {
      // A file the library cannot read has no metadata: its tokens follow
      // their absent rules, as for a file of an unknown format.
    }
  }
  return ExpandRenameMask(Mask, SubjectPath, RowIndex, Numbering, *view.IO()->GetParams());
}

TRenamePreview PreviewRename(const QStringList& Paths, const String& Mask, const TRenameNumbering& Numbering) {
  if (!Numbering.StartNumber.isEmpty()) ParseStartNumber(Numbering.StartNumber);
  TRenamePreview preview;
  QStringList expanded;
  for (qsizetype i = 0; i < Paths.size(); ++i) {
    const String& path = Paths[i];
    const String name = Mask.isEmpty() ? String() : ExpandRenameMaskForFile(Mask, path, int32_t(i), Numbering);
    preview.Rows.push_back({path, NewPathFor(path, name)});
    expanded << name;
  }
  QSet<String> current;
  for (const String& path : Paths) current.insert(path);
  QHash<String, qsizetype> firstWithName;
  for (size_t i = 0; i < preview.Rows.size(); ++i) {
    const TRenameRow& row = preview.Rows[i];
    const String problem = NameProblem(row, expanded[qsizetype(i)]);
    if (!problem.isEmpty()) {
      preview.Problems << problem;
      continue;
    }
    const auto first = firstWithName.constFind(row.NewPath);
    if (first != firstWithName.constEnd()) {
      preview.Problems << Quoted(preview.Rows[size_t(*first)].CurrentPath) + QStringLiteral(" and ") +
                              Quoted(row.CurrentPath) + QStringLiteral(" would both be renamed to ") +
                              Quoted(row.NewPath) + u'.';
      continue;
    }
    firstWithName.insert(row.NewPath, qsizetype(i));
    if (row.NewPath != row.CurrentPath && !current.contains(row.NewPath) && PathExists(row.NewPath))
      preview.Problems << QStringLiteral("The new name of ") + Quoted(row.CurrentPath) + QStringLiteral(", ") +
                              Quoted(row.NewPath) + QStringLiteral(", is taken by another file.");
  }
  return preview;
}

String RenameExampleName(const String& FirstPath, const String& Mask, const TRenameNumbering& Numbering) {
  return NewPathFor(FirstPath, ExpandRenameMaskForFile(Mask, FirstPath, 0, Numbering));
}

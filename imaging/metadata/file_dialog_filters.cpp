// File dialog filters from the format registry.
#include "imaging/metadata/file_dialog_filters.h"

#include "imaging/metadata/format_registry.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/graphic.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <set>

namespace {

// The formats offered first, in this order.
constexpr std::array<TIOFileType, 21> kPriority = {3, 8, 5, 1, 2, 28, 20, 26, 24, 31, 18, 17, 13, 14, 33, 34, 29, 9,
                                                   10, 6, 7};
constexpr std::array<TIOFileType, 4> kLayerFormats = {18, 24, 26, 31};

// The codes the multi-image component reads frame by frame, and those it
// can save as one file.
bool MultiFrameFormat(TIOFileType T) {
  static const std::set<TIOFileType> codes = {1, 2, 6, 15, 19, 22, 23, 28, 32, 33, 34, 99, 18, 8196, 8292, 9222};
  return codes.count(T) != 0;
}
bool MultiImageSaverTakes(TIOFileType T) {
  static const std::set<TIOFileType> codes = {1, 2, 6, 15, 17, 18, 19, 28, 9222};
  return codes.count(T) != 0;
}

// How many masks a format's description shows; 0 for all.
int32_t ShownMasks(TIOFileType T) {
  switch (T) {
    case 1: return 3;
    case 3: return 2;
    case 5: return 1;
    case 11: return 2;
    case 20: return 7;
    case 26: return 2;
    case 28: return 2;
    case 29: return 2;
    case 33: return 3;
    default: return 0;
  }
}

QStringList ExtensionsOf(const TIEFileFormatInfo& E) {
  QStringList list;
  for (const String& x : E.Extensions().split(QLatin1Char(';')))
    if (!x.trimmed().isEmpty()) list << x.trimmed();
  return list;
}

String DropTrailingSeparator(String Text) {
  if (Text.endsWith(QLatin1Char(';'))) Text.chop(1);
  return Text;
}

struct TFilterBuilder {
  bool Save;
  TIEShowFormats Show;
  TIOFileType Default;
  int32_t MaxExtensions;
  String R, A, F, D;
  std::set<TIOFileType> Added;

  bool MultiImage() const { return Show == iesfMultiImagesAndVideos || Show == iesfMultiImagesOnly; }

  bool Qualifies(const TIEFileFormatInfo& E) const {
    TIEGlobalSettings* settings = IEGetGlobalSettings();
    // An engine alone does not make a format: the entry needs its coder too,
    // or the dialog offers what the load or save then refuses.
    const bool coder = Save ? bool(E.WriteFunction) : bool(E.ReadFunction);
    if (E.FileType == ioPDF) return coder && settings->ActivePDFEngine(!Save) != ieenNone;
    if (E.FileType == ioWEBP) return coder && settings->ActiveWebPEngine(!Save) != ieenNone;
    if (Save) return bool(E.WriteFunction) && (!MultiImage() || MultiImageSaverTakes(E.FileType));
    if (!E.ReadFunction) return false;
    if (E.FileType == ioSVG && TPicture::GraphicClassOf(QStringLiteral("svg")) == nullptr) return false;
    return !MultiImage() || MultiFrameFormat(E.FileType);
  }

  void AddEntry(const TIEFileFormatInfo* E) {
    if (E == nullptr) return;
    const QStringList extensions = ExtensionsOf(*E);
    if (extensions.isEmpty()) return;
    if (E->FileType < 256 && Added.count(E->FileType)) return;
    if (!Qualifies(*E)) return;
    String all;
    for (qsizetype i = 0; i < extensions.size(); ++i) {
      const String mask = QStringLiteral("*.") + extensions[i].toLower() + QLatin1Char(';');
      all += mask;
      if (MaxExtensions == 0 || i < MaxExtensions) A += mask;
      if (i == 0) F += mask;
    }
    all = DropTrailingSeparator(all);
    const String entry = E->FullName + QStringLiteral(" (") + IECutExtensionList(all, ShownMasks(E->FileType), false) +
                         QStringLiteral(")|") + all;
    R += QLatin1Char('|') + entry;
    if (E->FileType == Default) D = entry;
    if (E->FileType < 256) Added.insert(E->FileType);
  }

  void AddVideo(TIOFileType Code, const char* Name, const char* Masks) {
    const String masks = String::fromLatin1(Masks).toLower();
    A += masks + QLatin1Char(';');
    F += masks + QLatin1Char(';');
    const String entry = QStringLiteral("%1 (%2)|%3").arg(String::fromLatin1(Name), masks, masks);
    R += QLatin1Char('|') + entry;
    if (Code == Default) D = entry;
  }
};

bool In(TIEShowFormats S, std::initializer_list<TIEShowFormats> Set) {
  return std::find(Set.begin(), Set.end(), S) != Set.end();
}

}  // namespace

String IECutExtensionList(const String& List, int32_t Count, bool Ellipsis) {
  if (Count < 1) return List;
  qsizetype at = -1;
  for (int32_t n = 0; n < Count; ++n) {
    at = List.indexOf(QLatin1Char(';'), at + 1);
    if (at < 0) return List;
  }
  return List.left(at) + (Ellipsis ? QStringLiteral("...") : String());
}

String IEGetFileTypeMasks(TIOFileType FileType) {
  // Videos have no entry of their own: their record names their extensions.
  if (const TIEFormatHandler* record = IEFormatHandler(FileType); record != nullptr && record->Video) {
    QStringList masks;
    for (const String& x : record->Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts))
      masks << QStringLiteral("*.") + x;
    return masks.join(QLatin1Char(';'));
  }
  const TIEFileFormatInfo* entry = IEFormatInfoFromType(FileType);
  if (entry == nullptr) return String();
  QStringList masks;
  for (const String& x : ExtensionsOf(*entry)) masks << QStringLiteral("*.") + x.toLower();
  return masks.join(QLatin1Char(';'));
}

String IEGetAllExtensionMasks(bool Load, bool Save, bool IncludeVideo) {
  QStringList parts;
  const bool vector = IEVectorObjectsEnabled();
  for (int32_t i = 0; i < IEFileFormatCount(); ++i) {
    const TIEFileFormatInfo* entry = IEGetFileFormat(i);
    if (entry == nullptr || ExtensionsOf(*entry).isEmpty()) continue;
    if (!vector && (entry->FileType == 25 || entry->FileType == 27)) continue;
    if (Save && !entry->WriteFunction) continue;
    if (Load && !entry->ReadFunction) continue;
    parts << IEGetFileTypeMasks(entry->FileType);
  }
  if (IncludeVideo)
    parts << (Load ? QStringLiteral("*.AVI;*.MPEG;*.MPG;*.MP4;*.MKV;*.WMV") : QStringLiteral("*.AVI"));
  return parts.join(QLatin1Char(';'));
}

String IEBuildFileDialogFilter(bool Save, TIEShowFormats ShowFormats, TIOFileType DefaultFileType,
                               const String& ExtendedFilters, int32_t MaxExtensions) {
  TFilterBuilder b{Save, ShowFormats, DefaultFileType, std::max(MaxExtensions, 0), {}, {}, {}, {}, {}};
  // The vector-object formats are never offered while that switch is off.
  if (!IEVectorObjectsEnabled()) b.Added = {25, 27};

  if (In(ShowFormats, {iesfLayerFormatsOnly, iesfLayerFormatsPriority}))
    for (TIOFileType code : kPriority)
      if (std::find(kLayerFormats.begin(), kLayerFormats.end(), code) != kLayerFormats.end())
        b.AddEntry(IEFormatInfoFromType(code));
  if (In(ShowFormats, {iesfImagesAndVideos, iesfImagesOnly, iesfAllOnly, iesfLayerFormatsPriority}))
    for (TIOFileType code : kPriority) b.AddEntry(IEFormatInfoFromType(code));
  if (In(ShowFormats, {iesfImagesAndVideos, iesfImagesOnly, iesfAllOnly, iesfLayerFormatsPriority,
                       iesfMultiImagesAndVideos, iesfMultiImagesOnly}))
    for (int32_t i = 0; i < IEFileFormatCount(); ++i) b.AddEntry(IEGetFileFormat(i));
  if (In(ShowFormats, {iesfImagesAndVideos, iesfVideosOnly, iesfAllOnly, iesfMultiImagesAndVideos})) {
    b.AddVideo(15, "AVI Video", "*.AVI");
    if (!Save) {
      b.AddVideo(23, "MPEG Video", "*.MPEG;*.MPG;*.MP4;*.MKV");
      b.AddVideo(22, "Windows Media Video", "*.WMV");
    }
  }

  // The dialog's own pairs: the parts after each description are masks.
  const QStringList parts = ExtendedFilters.split(QLatin1Char('|'));
  QStringList masks;
  for (qsizetype i = 1; i < parts.size(); i += 2) masks << parts[i];
  const String x = ExtendedFilters.trimmed();
  const String m = masks.join(QLatin1Char(';')).trimmed();
  if (!x.isEmpty()) {
    b.R += QLatin1Char('|') + x;
    if (!b.D.isEmpty()) b.D += QLatin1Char('|') + x;
  }
  if (!m.isEmpty()) b.A += m + QLatin1Char(';');

  if (Save) return b.D.isEmpty() ? b.R.mid(1) : b.D;

  const String allMasks = DropTrailingSeparator(b.A);
  const String firstMasks = DropTrailingSeparator(IECutExtensionList(b.F, 5, false));
  String label;
  switch (ShowFormats) {
    case iesfVideosOnly: label = QStringLiteral("All Video Files"); break;
    case iesfLayerFormatsOnly: label = QStringLiteral("All Layer Image Files"); break;
    case iesfMultiImagesAndVideos:
    case iesfMultiImagesOnly: label = QStringLiteral("All Multi-Image Files"); break;
    default: label = QStringLiteral("All Image Files"); break;
  }
  String group;
  if (ShowFormats != iesfAllOnly) {
    const bool video = ShowFormats == iesfVideosOnly;
    group = label + QStringLiteral(" (") + (video ? allMasks : firstMasks) +
            (video ? QStringLiteral(")") : QStringLiteral("...)")) + QLatin1Char('|') + allMasks + QLatin1Char('|');
  }
  const String allFiles = QStringLiteral("All Files (*.*)|*.*");
  if (!b.D.isEmpty()) return b.D + QLatin1Char('|') + group + allFiles;
  return group + allFiles + b.R;
}

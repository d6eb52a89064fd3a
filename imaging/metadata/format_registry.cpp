// The format registry: the built-in format table, the codecs that enable its
// rows, the ordered entry list and the lookups over it.
#include "imaging/metadata/format_registry.h"

#include "imaging/settings/ie_global_settings.h"

#include "imaging/pixel/file_name_helpers.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

// When a table row takes part. The Windows Imaging Component is not part of
// this platform, so its rows never do; code 99 is served by Qt's image
// readers instead and takes part like every other row, once its codec is in.
enum class TRowCondition : uint8_t { Always, SystemDecoderPresent, SystemDecoderAbsent };
constexpr bool kSystemDecoderPresent = false;

struct TFormatRow {
  TIOFileType FileType;
  const char* FullName;
  const char* Extensions;
  bool CanRead;
  bool CanWrite;
  TRowCondition Condition;
};

using enum TRowCondition;

// Registration order; the order decides which entry an extension finds.
constexpr TFormatRow kFormatTable[] = {
    {ioTIFF, "TIFF Image", "TIFF;TIF;FAX;G3F;G3N", true, true, Always},
    {ioGIF, "GIF Image", "GIF", true, true, Always},
    {ioJPEG, "JPEG Image", "JPEG;JPG;JPE;JIF;JFIF", true, true, Always},
    {ioPCX, "PaintBrush", "PCX", true, true, Always},
    {ioBMP, "Windows Bitmap", "BMP;DIB;RLE", true, true, Always},
    {ioBMPRAW, "Raw Bitmap", "", true, true, Always},
    {ioICO, "Windows Icon", "ICO", true, true, Always},
    {ioCUR, "Windows Cursor", "CUR", true, false, Always},
    {ioPNG, "Portable Network Graphics", "PNG", true, true, Always},
    {ioDICOM, "DICOM Medical Image", "DICOM;DCM;DIC;V2", true, true, Always},
    {ioWMF, "Windows Metafile", "WMF", true, false, Always},
    {ioEMF, "Enhanced Metafile", "EMF", true, false, Always},
    {ioTGA, "Targa Image", "TARGA;TGA;VDA;ICB;VST", true, true, Always},
    {ioPXM, "Portable Pixmap", "PXM;PBM;PGM;PPM", true, true, Always},
    {ioWBMP, "Wireless Bitmap", "WBMP", true, true, Always},
    {ioJP2, "JPEG2000", "JP2", true, true, Always},
    {ioJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", true, true, Always},
    {ioPS, "PostScript", "PS;EPS", false, true, Always},
    {ioPDF, "Adobe PDF", "PDF;PDFA;EPDF", true, true, Always},
    {ioDCX, "Multipage PCX", "DCX", true, true, Always},
    {ioRAW, "Camera Raw Image",
     "CRW;CR2;CR3;DNG;NEF;RAW;RAF;X3F;ORF;SRF;MRW;DCR;BAY;PEF;SR2;ARW;KDC;MEF;3FR;K25;ERF;CAM;CS1;DC2;DCS;FFF;MDC;MOS;"
     "NRW;PTX;PXN;RDC;RW2;RWL;IIQ;SRW",
     true, false, Always},
    {ioPSD, "Photoshop PSD", "PSD;PSB", true, true, Always},
    {ioIEV, "Vector Objects File", "IEV", true, true, Always},
    {ioALL, "Vector Advanced File", "ALL", true, true, Always},
    {ioLYR, "VazuzAd Layers", "IEN;VAZUZAD;LYR", true, true, Always},
    {ioSVG, "Scalable Vector Graphics", "SVG", true, true, Always},
    {ioHDP, "Microsoft HD Photo", "HDP;WDP;JXR", true, true, Always},
    {ioDDS, "DirectDraw Surface", "DDS", true, true, SystemDecoderPresent},
    {ioHEIF, "High Efficiency Image File", "HEIC;HEIF;HEICS;AVCS;HEIFS;AVIF;AVIFS", true, true, SystemDecoderPresent},
    {ioWEBP, "WebP", "WEBP", true, false, SystemDecoderPresent},
    {ioWEBP, "WebP", "WEBP", true, true, SystemDecoderAbsent},
    {ioSYSTEM, "Other Windows Images", "", true, false, Always},
};
constexpr int kFormatTableSize = int(std::size(kFormatTable));

bool RowTakesPart(const TFormatRow& row) {
  switch (row.Condition) {
    case Always:
      return true;
    case SystemDecoderPresent:
      return kSystemDecoderPresent;
    case SystemDecoderAbsent:
      return !kSystemDecoderPresent;
  }
  return false;
}

// The index of the code's row that takes part; -1 when the code is not built in.
int ActiveRowOf(TIOFileType FileType) {
  for (int i = 0; i < kFormatTableSize; ++i)
    if (kFormatTable[i].FileType == FileType && RowTakesPart(kFormatTable[i])) return i;
  return -1;
}

// A handler as held: Codec tells whether a built-in code's stream parts were
// handed over (the entry's abilities follow them only then).
struct THeldHandler {
  TIEFormatHandler Handler;
  bool Codec = false;
};

using TFormatList = std::vector<std::unique_ptr<TIEFileFormatInfo>>;

struct TRegistryState {
  std::unique_ptr<TFormatList> List;  // null: no registry
  // Held in a node-based map: a borrowed handler stays where it is while
  // other codes come and go.
  std::map<TIOFileType, THeldHandler> Handlers;
  bool VectorObjects = false;
};

TRegistryState& State() {
  static TRegistryState state;
  return state;
}

TFormatList& EnsureList() {
  auto& list = State().List;
  if (!list) list = std::make_unique<TFormatList>();
  return *list;
}

// Built-in markers: they mark an ability and are never called for one.
void MarkerRead(TStream*, TIEBitmap*, TIOParams*, TProgressRec&, bool) {}
void MarkerWrite(TStream*, TIEBitmap*, TIOParams*, TProgressRec&) {}
bool NeverMatches(std::span<const uint8_t>, TIOFileType) { return false; }

// The entry's abilities: the row's, as far as the codec provides them; none
// without a codec.
void ApplyCodec(TIEFileFormatInfo& info, const TFormatRow& row, const TIEFormatHandler& codec) {
  info.ReadFunction = row.CanRead ? codec.Read : TIEReadImageStream{};
  info.WriteFunction = row.CanWrite ? codec.Write : TIEWriteImageStream{};
  info.CountFunction = codec.Count;
}

std::unique_ptr<TIEFileFormatInfo> MakeStandardEntry(TIOFileType FileType, const String& FullName,
                                                     const String& Extensions, bool CanRead, bool CanWrite,
                                                     TIECountImageStream CountFunction) {
  auto info = std::make_unique<TIEFileFormatInfo>();
  info->FileType = FileType;
  info->FullName = FullName;
  info->SetExtensions(Extensions);
  info->InternalFormat = true;
  if (CanRead) info->ReadFunction = MarkerRead;
  if (CanWrite) info->WriteFunction = MarkerWrite;
  info->TryFunction = NeverMatches;
  info->CountFunction = std::move(CountFunction);
  return info;
}

std::unique_ptr<TIEFileFormatInfo> MakeEntryFromRow(const TFormatRow& row, const TIEFormatHandler& codec = {}) {
  auto info = MakeStandardEntry(row.FileType, String::fromLatin1(row.FullName), String::fromLatin1(row.Extensions),
                                row.CanRead, row.CanWrite, {});
  ApplyCodec(*info, row, codec);
  return info;
}

// The built-in entry of a code in the list, or the list's end.
TFormatList::iterator FindBuiltInEntry(TFormatList& list, TIOFileType FileType) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if ((*it)->InternalFormat && (*it)->FileType == FileType) return it;
  return list.end();
}

// Where a built-in entry of row index RowIndex belongs: before the first
// plug-in entry or the first built-in entry of a later row.
TFormatList::iterator InsertPosition(TFormatList& list, int RowIndex) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (!(*it)->InternalFormat) return it;
    const int other = ActiveRowOf((*it)->FileType);
    if (other > RowIndex) return it;
  }
  return list.end();
}

// The Index-th ";"-separated token from the front; empty when exhausted.
String ExtensionToken(const String& List, int32_t Index) {
  if (Index < 0 || List.isEmpty()) return {};
  qsizetype start = 0;
  for (int32_t i = 0; i < Index; ++i) {
    const qsizetype sep = List.indexOf(QLatin1Char(';'), start);
    if (sep < 0) return {};
    start = sep + 1;
  }
  const qsizetype sep = List.indexOf(QLatin1Char(';'), start);
  return List.mid(start, sep < 0 ? -1 : sep - start);
}

// The extension lower-cased, one leading dot dropped.
String NormalizeExtension(const String& Extension) {
  String ext = Extension.toLower();
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  return ext;
}

String WICFileTypesSetting() { return IEGetGlobalSettings()->WICFileTypes(); }

bool PDFLoadingAvailable() { return IEGetGlobalSettings()->ActivePDFEngine(true) != ieenNone; }

const String kVideoMasks = QStringLiteral("*.AVI;*.MPEG;*.MPG;*.MP4;*.MKV;*.WMV");
const String kMPEGMasks = QStringLiteral("*.MPEG;*.MPG;*.MP4;*.MKV");
const String kWMVMasks = QStringLiteral("*.WMV");

}  // namespace

// ---- TIEFileFormatInfo ----

TIEFileFormatInfo::TIEFileFormatInfo(TIOFileType FileType_, const String& FullName_, const String& Extensions_,
                                     TIEReadImageStream ReadFunction_, TIEWriteImageStream WriteFunction_,
                                     TIETryImageStream TryFunction_, TIECountImageStream CountFunction_)
    : FileType(FileType_),
      FullName(FullName_),
      InternalFormat(false),
      ReadFunction(std::move(ReadFunction_)),
      WriteFunction(std::move(WriteFunction_)),
      TryFunction(std::move(TryFunction_)),
      CountFunction(std::move(CountFunction_)),
      fExtensions(Extensions_) {}

TIEFileFormatInfo* TIEFileFormatInfo::AddToRegistry(std::unique_ptr<TIEFileFormatInfo> Info) {
  if (!Info) return nullptr;
  auto& list = EnsureList();
  list.push_back(std::move(Info));
  return list.back().get();
}

String TIEFileFormatInfo::Extensions() const {
  // Read afresh on every request rather than stored at lookup, so that a
  // lookup never writes to the shared entry.
  return FileType == ioSYSTEM ? IEWICExtensionList() : fExtensions;
}

String TIEFileFormatInfo::SuitableExtension() const { return ExtensionToken(Extensions(), 0).toLower(); }

// ---- The list ----

bool IEFileFormatsRegistered() { return State().List != nullptr; }

int32_t IEFileFormatCount() {
  const auto& list = State().List;
  return list ? int32_t(list->size()) : 0;
}

TIEFileFormatInfo* IEGetFileFormat(int32_t Index) {
  const auto& list = State().List;
  if (!list || Index < 0 || Index >= int32_t(list->size())) return nullptr;
  return (*list)[size_t(Index)].get();
}

void IERemoveFileFormat(TIOFileType FileType) {
  auto& list = State().List;
  if (!list) return;
  for (auto it = list->begin(); it != list->end(); ++it) {
    if ((*it)->FileType == FileType) {
      list->erase(it);
      return;
    }
  }
}

TIEFileFormatInfo* IEAddStandardFormat(TIOFileType FileType, const String& FullName, const String& Extensions,
                                       bool CanRead, bool CanWrite, TIECountImageStream CountFunction) {
  if (!CanRead && !CanWrite) return nullptr;
  return TIEFileFormatInfo::AddToRegistry(
      MakeStandardEntry(FileType, FullName, Extensions, CanRead, CanWrite, std::move(CountFunction)));
}

void IERegisterStandardFormats() {
  auto& state = State();
  state.List = std::make_unique<TFormatList>();
  for (const TFormatRow& row : kFormatTable) {
    if (!RowTakesPart(row)) continue;
    const auto held = state.Handlers.find(row.FileType);
    state.List->push_back(held == state.Handlers.end() || !held->second.Codec
                              ? MakeEntryFromRow(row)
                              : MakeEntryFromRow(row, held->second.Handler));
  }
}

void IEFreeFileFormats() { State().List.reset(); }

// ---- Codecs ----

namespace {

// Gives the built-in code's entry the abilities of its codec, inserting the
// entry at its place when it was removed.
void ApplyToEntry(TIOFileType FileType, const TIEFormatHandler& Codec) {
  const int rowIndex = ActiveRowOf(FileType);
  auto& state = State();
  if (rowIndex < 0 || !state.List) return;  // the next IERegisterStandardFormats takes it in
  const TFormatRow& row = kFormatTable[rowIndex];
  auto& list = *state.List;
  auto entry = FindBuiltInEntry(list, FileType);
  if (entry != list.end()) {
    ApplyCodec(**entry, row, Codec);
    return;
  }
  list.insert(InsertPosition(list, rowIndex), MakeEntryFromRow(row, Codec));
}

}  // namespace

void IERegisterStandardCodec(TIOFileType FileType, TIEReadImageStream ReadFunction,
                             TIEWriteImageStream WriteFunction, TIECountImageStream CountFunction) {
  if (ActiveRowOf(FileType) < 0) return;
  THeldHandler& held = State().Handlers[FileType];
  held.Handler.Read = std::move(ReadFunction);
  held.Handler.Write = std::move(WriteFunction);
  held.Handler.Count = std::move(CountFunction);
  held.Codec = true;
  ApplyToEntry(FileType, held.Handler);
}

void IERegisterFormatHandler(TIOFileType FileType, TIEFormatHandler Handler) {
  THeldHandler& held = State().Handlers[FileType];
  held.Handler = std::move(Handler);
  const bool builtIn = ActiveRowOf(FileType) >= 0;
  if (!builtIn) {
    // Only the registry's own rows take stream parts from a handler.
    held.Handler.Read = {};
    held.Handler.Write = {};
    held.Handler.Count = {};
  }
  held.Codec = builtIn && (held.Handler.Read || held.Handler.Write || held.Handler.Count);
  if (held.Codec) {
    ApplyToEntry(FileType, held.Handler);
  } else if (builtIn && State().List) {
    // A handler without a codec withdraws the abilities of one given before.
    auto& list = *State().List;
    auto entry = FindBuiltInEntry(list, FileType);
    if (entry != list.end()) ApplyCodec(**entry, kFormatTable[ActiveRowOf(FileType)], TIEFormatHandler{});
  }
}

const TIEFormatHandler* IEFormatHandler(TIOFileType FileType) {
  const auto& handlers = State().Handlers;
  const auto held = handlers.find(FileType);
  return held == handlers.end() ? nullptr : &held->second.Handler;
}

std::vector<const TIEContentProbe*> IEContentProbes() {
  std::vector<const TIEContentProbe*> probes;
  // The map runs by code, so a stable sort keeps probes of one key in code order.
  for (const auto& [code, held] : State().Handlers)
    for (const TIEContentProbe& probe : held.Handler.Probes)
      if (probe.Probe) probes.push_back(&probe);
  std::stable_sort(probes.begin(), probes.end(),
                   [](const TIEContentProbe* a, const TIEContentProbe* b) { return a->Order < b->Order; });
  return probes;
}

void IEUnregisterStandardCodec(TIOFileType FileType) {
  auto& state = State();
  const auto held = state.Handlers.find(FileType);
  if (held == state.Handlers.end() || !held->second.Codec) return;
  // The handler's other parts stay: they read no stream through the codec.
  held->second.Handler.Read = {};
  held->second.Handler.Write = {};
  held->second.Handler.Count = {};
  held->second.Codec = false;
  if (!state.List) return;
  auto entry = FindBuiltInEntry(*state.List, FileType);
  if (entry != state.List->end()) ApplyCodec(**entry, kFormatTable[ActiveRowOf(FileType)], TIEFormatHandler{});
}

bool IEHasStandardCodec(TIOFileType FileType) {
  const TIEFormatHandler* handler = IEFormatHandler(FileType);
  return handler != nullptr && State().Handlers.at(FileType).Codec;
}

// ---- Hooks and switches ----

bool IEFormatRegistered(TIOFileType FileType) { return IEFormatInfoFromType(FileType) != nullptr; }

bool IEVectorObjectsEnabled() { return State().VectorObjects; }
void IESetVectorObjectsEnabled(bool Value) { State().VectorObjects = Value; }

// ---- Lookups ----

TIEFileFormatInfo* IEFormatInfoFromType(TIOFileType FileType) {
  if (FileType == ioUnknown) return nullptr;
  const auto& list = State().List;
  if (!list) return nullptr;
  for (const auto& info : *list)
    if (info->FileType == FileType) return info.get();
  return nullptr;
}

TIEFileFormatInfo* IEFormatInfoFromExtension(const String& Extension) {
  const String ext = NormalizeExtension(Extension);
  if (ext.isEmpty()) return nullptr;  // no extension names no format
  // The system decoder's own list comes first: an extension it names is its
  // own even where a built-in entry lists it too.
  const String probe = QLatin1Char('.') + ext.toUpper() + QLatin1Char(';');
  if ((WICFileTypesSetting().toUpper() + QLatin1Char(';')).contains(probe)) return IEFormatInfoFromType(ioSYSTEM);

  const auto& list = State().List;
  if (!list) return nullptr;
  for (const auto& info : *list) {
    const String extensions = info->Extensions();
    for (int32_t i = 0;; ++i) {
      const String candidate = ExtensionToken(extensions, i);
      if (candidate.isEmpty()) break;
      if (candidate.toLower() == ext) return info.get();
    }
  }
  return nullptr;
}

String IEGetFileTypeExtension(TIOFileType FileType, int32_t Index) {
  const TIEFileFormatInfo* info = IEFormatInfoFromType(FileType);
  if (!info) return {};
  return ExtensionToken(info->Extensions(), Index);
}

int32_t IEGetFileTypeExtensionCount(TIOFileType FileType) {
  const TIEFileFormatInfo* info = IEFormatInfoFromType(FileType);
  if (!info) return 0;
  const String extensions = info->Extensions();
  int32_t count = 0;
  while (!ExtensionToken(extensions, count).isEmpty()) ++count;
  return count;
}

String IEWICExtensionList() {
  String list = WICFileTypesSetting();
  list.remove(QLatin1Char('*'));
  list.remove(QLatin1Char('.'));
  return list.toUpper();
}

TIOFileType IEFileTypeFromExtension(const String& Extension) {
  if (const TIEFileFormatInfo* info = IEFormatInfoFromExtension(Extension)) return info->FileType;
  String ext = Extension;
  if (!ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
  if (ExtIsInFilterList(ext, kMPEGMasks)) return ioMPEG;
  if (ExtIsInFilterList(ext, kWMVMasks)) return ioWMV;
  return ioUnknown;
}

TIOFileType IEFileTypeFromFileName(const String& FileName) {
  return IEFileTypeFromExtension(ExtractFileExtLower(FileName, true));
}

bool IEFormatCanLoad(const TIEFileFormatInfo& Entry) {
  if (Entry.ReadFunction) return true;
  const TIEFormatHandler* handler = IEFormatHandler(Entry.FileType);
  return handler != nullptr && handler->Load && handler->LoadsWithoutCodec;
}

bool IECanReadFile(const String& FileName, bool IncludeVideo) {
  const String ext = ExtractFileExtLower(FileName, true);
  if (ExtIsInFilterList(ext, kVideoMasks)) return IncludeVideo;
  const TIEFileFormatInfo* info = IEFormatInfoFromExtension(ext);
  if (!info) return false;
  switch (info->FileType) {
    // Both need a reader as well: an entry without a codec is never offered.
    case ioPDF:
      return PDFLoadingAvailable() && IEFormatCanLoad(*info);
    case ioIEV:
    case ioALL:
      return IEVectorObjectsEnabled() && IEFormatCanLoad(*info);
    default:
      return IEFormatCanLoad(*info);
  }
}

TIEMetaInfoItems IEFileTypeSupportedInfo(TIOFileType FileType) {
  switch (FileType) {
    case ioTIFF:
      return {ierAnnotations, ierEXIF, ierICC, ierIPTC, ierXMP, ierOtherTextMeta, ierOtherResources};
    case ioJPEG:
      return {ierAnnotations, ierEXIF, ierICC, ierIPTC, ierJPEGMarkers, ierXMP};
    case ioPNG:
      return {ierEXIF, ierICC, ierXMP, ierOtherTextMeta};
    case ioPSD:
      return {ierEXIF, ierICC, ierXMP};
    case ioRAW:
    case ioHDP:
      return {ierEXIF};
    case ioDICOM:
      return {ierDicomTags};
    case ioGIF:
    case ioTGA:
    case ioPXM:
    case ioPDF:
    case ioLYR:
      return {ierOtherTextMeta};
    default:
      return {};
  }
}

// The format registry: the formats' records, the ordered entry list they
// give and the lookups over both.
#include "imaging/metadata/format_registry.h"

#include "imaging/settings/ie_global_settings.h"

#include "imaging/pixel/file_name_helpers.h"
#include "imaging/pixel/progress.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

// The Windows Imaging Component is not part of this platform, so records
// listed only with it never are; code 99 is served by the library's own
// codecs instead and is listed like every other record.
constexpr bool kSystemDecoderPresent = false;

bool IsListed(const TIEFormatHandler& Record) {
  switch (Record.Listing) {
    case TIEFormatListing::Listed:
      return true;
    case TIEFormatListing::WithSystemDecoder:
      return kSystemDecoderPresent;
    case TIEFormatListing::NotListed:
      return false;
  }
  return false;
}

bool HasCodec(const TIEFormatHandler& Record) {
  return Record.Read || Record.Write || Record.Count || Record.ReadAfterStreamRecord || Record.ReadFrame ||
         Record.BeginDocument ||
         Record.ReadFile || Record.CountFile || Record.ImportDrawing || Record.InjectTags ||
         (Record.Load && Record.LoadsWithoutCodec);
}

using TFormatList = std::vector<std::unique_ptr<TIEFileFormatInfo>>;

struct TRegistryState {
  std::unique_ptr<TFormatList> List;  // null: no registry
  // Held in a node-based map: a borrowed record stays where it is while
  // other codes come and go.
  std::map<TIOFileType, TIEFormatHandler> Records;
  std::vector<TIOFileType> Order;  // the records' codes as they first came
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

const TIEFormatHandler* RecordOf(TIOFileType FileType) {
  const auto& records = State().Records;
  const auto held = records.find(FileType);
  return held == records.end() ? nullptr : &held->second;
}

// Where a record's entry stands among the built-in entries: its place in
// the records' order, code 99 after every other.
size_t ListRank(TIOFileType FileType) {
  const auto& order = State().Order;
  if (FileType == ioSYSTEM) return order.size();
  const auto at = std::find(order.begin(), order.end(), FileType);
  return size_t(at - order.begin());
}

// Built-in markers: they mark an ability and are never called for one.
void MarkerRead(TStream*, TIEBitmap*, TIOParams*, TProgressRec&, bool) {}
void MarkerWrite(TStream*, TIEBitmap*, TIOParams*, TProgressRec&) {}
bool NeverMatches(std::span<const uint8_t>, TIOFileType) { return false; }

// The entry's abilities: what the format allows, as far as the record's
// codec provides them.
void ApplyCodec(TIEFileFormatInfo& info, const TIEFormatHandler& Record) {
  info.ReadFunction = Record.CanRead ? Record.Read : TIEReadImageStream{};
  info.WriteFunction = Record.CanWrite ? Record.Write : TIEWriteImageStream{};
  info.CountFunction = Record.Count;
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

std::unique_ptr<TIEFileFormatInfo> MakeEntryFromRecord(const TIEFormatHandler& Record) {
  auto info = MakeStandardEntry(Record.Code, Record.FullName, Record.Extensions, false, false, {});
  ApplyCodec(*info, Record);
  return info;
}

// The built-in entry of a code in the list, or the list's end.
TFormatList::iterator FindBuiltInEntry(TFormatList& list, TIOFileType FileType) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if ((*it)->InternalFormat && (*it)->FileType == FileType) return it;
  return list.end();
}

// Where the built-in entry of a code belongs: before the first plug-in
// entry or the first built-in entry of a later record.
TFormatList::iterator InsertPosition(TFormatList& list, TIOFileType FileType) {
  const size_t rank = ListRank(FileType);
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (!(*it)->InternalFormat) return it;
    if (ListRank((*it)->FileType) > rank) return it;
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

// Whether the ';'-separated List names Extension (lower case, without its
// dot) before its first empty entry, any entry's case ignored. Every file a
// folder fill or a search looks at asks this of every format, so the entries
// are compared where they lie, without a copy; an entry with other than
// ASCII characters is lower-cased as a whole.
bool ListHasExtension(const String& List, const String& Extension) {
  const QStringView list(List);
  qsizetype start = 0;
  while (start < list.size()) {
    const qsizetype sep = list.indexOf(QLatin1Char(';'), start);
    const QStringView candidate = list.mid(start, sep < 0 ? list.size() - start : sep - start);
    if (candidate.isEmpty()) return false;
    bool ascii = true;
    for (const QChar c : candidate) ascii = ascii && c.unicode() < 0x80;
    bool same = false;
    if (ascii) {
      same = candidate.size() == Extension.size();
      for (qsizetype i = 0; same && i < candidate.size(); ++i) {
        const char16_t c = candidate[i].unicode();
        same = (c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c) == Extension[i].unicode();
      }
    } else {
      same = candidate.toString().toLower() == Extension;
    }
    if (same) return true;
    if (sep < 0) return false;
    start = sep + 1;
  }
  return false;
}

// Whether the record lists the extension (lower case, without its dot).
bool RecordHasExtension(const TIEFormatHandler& Record, const String& Extension) {
  return ListHasExtension(Record.Extensions, Extension);
}

// The first record, in order, that Test accepts and that lists the extension.
template <class Test>
const TIEFormatHandler* RecordOfExtension(const String& Extension, Test&& Accept) {
  const String ext = NormalizeExtension(Extension);
  // One character is no extension; "." with one letter none either.
  if (ext.isEmpty()) return nullptr;
  for (const TIOFileType code : State().Order) {
    const TIEFormatHandler& record = State().Records.at(code);
    if (Accept(record) && RecordHasExtension(record, ext)) return &record;
  }
  return nullptr;
}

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
  for (const TIOFileType code : state.Order) {
    const TIEFormatHandler& record = state.Records.at(code);
    if (IsListed(record) && code != ioSYSTEM) state.List->push_back(MakeEntryFromRecord(record));
  }
  if (const TIEFormatHandler* system = RecordOf(ioSYSTEM); system && IsListed(*system))
    state.List->push_back(MakeEntryFromRecord(*system));
}

void IEFreeFileFormats() { State().List.reset(); }

// ---- Records ----

namespace {

// The file of frames of a codec that writes one image a file: a file of one
// frame is that image; several cannot be saved together.
class TOneImageFile : public TIEPageDocument {
 public:
  TOneImageFile(TStream* Stream, int32_t Pages, TIEWriteImageStream Write)
      : fStream(Stream), fPages(Pages), fWrite(std::move(Write)) {}
  void AddPage(TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) override {
    if (fPages > 1 || fWritten) {
      ProgressFail(Progress, "The codec in use writes one image a file: the frames cannot be saved together");
      return;
    }
    fWrite(fStream, Bitmap, Params, Progress);
    fWritten = true;
  }
  void Finish(TIOParams*, TProgressRec&) override {}

 private:
  TStream* fStream;
  int32_t fPages;
  TIEWriteImageStream fWrite;
  bool fWritten = false;
};

// Brings the code's entry in line with its record, inserting the entry at
// its place when it was removed.
void ApplyToEntry(const TIEFormatHandler& Record) {
  auto& state = State();
  if (!state.List) return;  // the next IERegisterStandardFormats takes it in
  auto& list = *state.List;
  auto entry = FindBuiltInEntry(list, Record.Code);
  if (entry != list.end()) {
    ApplyCodec(**entry, Record);
    return;
  }
  if (IsListed(Record) && HasCodec(Record)) list.insert(InsertPosition(list, Record.Code), MakeEntryFromRecord(Record));
}

}  // namespace

void IERegisterFormatHandler(TIEFormatHandler Handler) {
  auto& state = State();
  const TIOFileType code = Handler.Code;
  if (code == ioUnknown) return;
  if (!state.Records.contains(code)) state.Order.push_back(code);
  TIEFormatHandler& held = state.Records[code];
  held = std::move(Handler);
  ApplyToEntry(held);
}

const TIEFormatHandler* IEFormatHandler(TIOFileType FileType) { return RecordOf(FileType); }

std::vector<TIOFileType> IEFormatHandlerCodes() { return State().Order; }

std::vector<const TIEContentProbe*> IEContentProbes() {
  std::vector<const TIEContentProbe*> probes;
  for (const TIOFileType code : State().Order)
    for (const TIEContentProbe& probe : State().Records.at(code).Probes)
      if (probe.Probe) probes.push_back(&probe);
  // A stable sort keeps probes of one key in record order.
  std::stable_sort(probes.begin(), probes.end(),
                   [](const TIEContentProbe* a, const TIEContentProbe* b) { return a->Order < b->Order; });
  return probes;
}

void IERegisterStandardCodec(TIOFileType FileType, TIEReadImageStream ReadFunction,
                             TIEWriteImageStream WriteFunction, TIECountImageStream CountFunction) {
  auto& records = State().Records;
  const auto held = records.find(FileType);
  if (held == records.end()) return;
  TIEFormatHandler& record = held->second;
  record.Read = std::move(ReadFunction);
  record.Write = std::move(WriteFunction);
  record.Count = std::move(CountFunction);
  // The front ends read and write through the procedures handed over now.
  record.ReadAfterStreamRecord = {};
  record.ReadFrame = {};
  // A format written as a file of frames keeps one, of a frame the new
  // writer writes.
  if (record.BeginDocument && record.Write) {
    record.BeginDocument = [write = record.Write](TStream* S, TIOParams*,
                                                  int32_t Pages) -> std::unique_ptr<TIEPageDocument> {
      return std::make_unique<TOneImageFile>(S, Pages, write);
    };
  } else {
    record.BeginDocument = {};
  }
  record.ImportDrawing = {};
  // Whether a source's frames can be read is the new codec's to tell.
  record.Frames.Refuse = {};
  ApplyToEntry(record);
}

void IEUnregisterStandardCodec(TIOFileType FileType) {
  auto& records = State().Records;
  const auto held = records.find(FileType);
  if (held == records.end()) return;
  TIEFormatHandler& record = held->second;
  record.Read = {};
  record.Write = {};
  record.Count = {};
  record.ReadAfterStreamRecord = {};
  record.ReadFrame = {};
  record.BeginDocument = {};
  record.ReadFile = {};
  record.CountFile = {};
  record.ImportDrawing = {};
  record.InjectTags = {};
  // A load step that reads the format by itself is its codec.
  if (record.LoadsWithoutCodec) {
    record.Load = {};
    record.LoadsWithoutCodec = false;
  }
  ApplyToEntry(record);
}

bool IEHasStandardCodec(TIOFileType FileType) {
  const TIEFormatHandler* record = RecordOf(FileType);
  return record != nullptr && HasCodec(*record);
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
  const String wic = WICFileTypesSetting();
  if (!wic.isEmpty()) {
    const String probe = QLatin1Char('.') + ext.toUpper() + QLatin1Char(';');
    if ((wic.toUpper() + QLatin1Char(';')).contains(probe)) return IEFormatInfoFromType(ioSYSTEM);
  }

  const auto& list = State().List;
  if (!list) return nullptr;
  for (const auto& info : *list)
    if (ListHasExtension(info->Extensions(), ext)) return info.get();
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
  const TIEFormatHandler* record = RecordOfExtension(
      Extension, [](const TIEFormatHandler& R) { return R.KnownByExtension && !IsListed(R); });
  return record != nullptr ? record->Code : ioUnknown;
}

TIOFileType IEFileTypeFromFileName(const String& FileName) {
  return IEFileTypeFromExtension(ExtractFileExtLower(FileName, true));
}

bool IEFormatCanLoad(const TIEFileFormatInfo& Entry) {
  if (Entry.ReadFunction) return true;
  const TIEFormatHandler* record = RecordOf(Entry.FileType);
  return record != nullptr && IEFormatRecordCanLoad(*record);
}

bool IEFormatRecordCanLoad(const TIEFormatHandler& Record) {
  return Record.CanRead && (Record.Read || Record.ReadFrame || Record.ImportDrawing || Record.ReadFile ||
                            (Record.Load && Record.LoadsWithoutCodec));
}

bool IECanReadFile(const String& FileName, bool IncludeVideo) {
  const String ext = ExtractFileExtLower(FileName, true);
  if (RecordOfExtension(ext, [](const TIEFormatHandler& R) { return R.Video; })) return IncludeVideo;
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
  const TIEFormatHandler* record = RecordOf(FileType);
  return record != nullptr ? record->Metadata : TIEMetaInfoItems{};
}

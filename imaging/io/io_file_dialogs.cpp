// The open and save dialogs of TVazuzAdIO and its loads from resources.
#include "imaging/io/io_file_dialogs.h"
#include "imaging/io/vazuzad_io.h"

#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/ie_types.h"

#include <QDirIterator>
#include <QFile>
#include <QResource>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<TIEFileDialogs*> gDialogs{nullptr};

TIEFileDialogs* DialogsOrRaise() {
  TIEFileDialogs* dialogs = gDialogs.load();
  if (dialogs == nullptr) throw EIEException(QStringLiteral("File dialogs are not available"));
  return dialogs;
}

// Sets IsResource for the lifetime of a load, also when it raises.
class TResourceLoadScope {
 public:
  explicit TResourceLoadScope(TIOParams* Params) : fParams(Params) { fParams->IsResource = true; }
  ~TResourceLoadScope() { fParams->IsResource = false; }
  TResourceLoadScope(const TResourceLoadScope&) = delete;
  TResourceLoadScope& operator=(const TResourceLoadScope&) = delete;

 private:
  TIOParams* fParams;
};

// A Qt binary resource file mapped under a root of its own while it is read.
class TResourceModule {
 public:
  explicit TResourceModule(const String& ModulePath) : fPath(ModulePath) {
    if (fPath.isEmpty()) {
      fRoot = QStringLiteral(":");
      return;
    }
    static std::atomic<int> counter{0};
    fMapRoot = QStringLiteral("/ie-resource-module-") + String::number(++counter);
    if (!QFile::exists(fPath) || !QResource::registerResource(fPath, fMapRoot))
      throw EIEException(QStringLiteral("Cannot open the resource file ") + fPath);
    fRoot = QStringLiteral(":") + fMapRoot;
  }
  ~TResourceModule() {
    if (!fMapRoot.isEmpty()) QResource::unregisterResource(fPath, fMapRoot);
  }
  TResourceModule(const TResourceModule&) = delete;
  TResourceModule& operator=(const TResourceModule&) = delete;

  QByteArray Read(const String& Type, const String& Name) const {
    QFile file(fRoot + u'/' + Type + u'/' + Name);
    if (!file.open(QIODevice::ReadOnly))
      throw EIEException(QStringLiteral("Resource not found: ") + Type + u'/' + Name);
    return file.readAll();
  }
  // The resource names of a type in name order.
  QStringList Names(const String& Type) const {
    QStringList names;
    QDirIterator it(fRoot + u'/' + Type, QDir::Files);
    while (it.hasNext()) names << it.nextFileInfo().fileName();
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  String fPath, fMapRoot, fRoot;
};

bool LoadResourceBytes(TVazuzAdIO* IO, const QByteArray& Bytes, TIOFileType Format) {
  if (Bytes.size() > INT32_MAX) throw EIEException(QStringLiteral("The resource is too large"));
  const TResourceLoadScope scope(IO->GetParams());
  return IO->LoadFromBuffer(Bytes.constData(), int32_t(Bytes.size()), Format);
}

// What both dialogs are asked; an empty Filter gives the registry's.
TIEFileDialogRequest MakeRequest(bool Save, const String& InitialDir, const String& InitialFileName,
                                 bool AlwaysAnimate, int32_t FilterIndex, const String& ExtendedFilters,
                                 const String& Title, const String& Filter, TIOFileType DefaultFileType,
                                 TIOFileType LimitToFileType, TIEShowFormats ShowFormats) {
  TIEFileDialogRequest request;
  request.Save = Save;
  request.Title = Title;
  request.Filter = Filter.isEmpty()
                       ? IEFileDialogDefaultFilter(Save, ShowFormats, DefaultFileType, LimitToFileType, ExtendedFilters)
                       : Filter;
  request.FilterIndex = FilterIndex < 1 ? 1 : FilterIndex;
  request.InitialDir = InitialDir;
  request.FileName = InitialFileName;
  request.AlwaysAnimate = AlwaysAnimate;
  return request;
}

}  // namespace

TIEFileDialogs* IESetFileDialogs(TIEFileDialogs* Dialogs) { return gDialogs.exchange(Dialogs); }
TIEFileDialogs* IEFileDialogs() { return gDialogs.load(); }

String IEFileDialogDefaultFilter(bool Save, TIEShowFormats ShowFormats, TIOFileType DefaultFileType,
                                 TIOFileType LimitToFileType, const String& ExtendedFilters) {
  if (LimitToFileType != 0) {
    const String masks = IEGetFileTypeMasks(LimitToFileType);
    if (!masks.isEmpty()) {
      const TIEFileFormatInfo* info = IEFormatInfoFromType(LimitToFileType);
      const String name = info != nullptr ? info->FullName : masks;
      return name + QStringLiteral(" (") + masks + QStringLiteral(")|") + masks;
    }
  }
  return IEBuildFileDialogFilter(Save, ShowFormats, DefaultFileType, ExtendedFilters, 0);
}

String IEResourceTypeName(TIEResourceType Type) {
  static const char* const names[] = {"ACCELERATOR", "ANICURSOR",    "ANIICON",  "BITMAP",   "CURSOR", "DIALOG",
                                      "DLGINCLUDE",  "FONT",         "FONTDIR",  "GROUP_CURSOR", "GROUP_ICON",
                                      "HTML",        "ICON",         "MANIFEST", "MENU",     "MESSAGETABLE",
                                      "PLUGPLAY",    "RCDATA",       "STRING",   "VERSION",  "VXD", "OTHER"};
  return size_t(Type) < std::size(names) ? String::fromLatin1(names[Type]) : String();
}

String IEExecuteOpenDialog(const String& InitialDir, const String& InitialFileName, bool AlwaysAnimate,
                           int32_t FilterIndex, const String& ExtendedFilters, bool MultiSelect, const String& Title,
                           const String& Filter, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                           TIEShowFormats ShowFormats, int32_t* SelectedFrame) {
  TIEFileDialogRequest request = MakeRequest(false, InitialDir, InitialFileName, AlwaysAnimate, FilterIndex,
                                             ExtendedFilters, Title, Filter, DefaultFileType, LimitToFileType,
                                             ShowFormats);
  request.MultiSelect = MultiSelect;
  TIEFileDialogAnswer answer;
  if (!DialogsOrRaise()->Execute(request, answer) || answer.FileNames.isEmpty()) return String();
  if (SelectedFrame) *SelectedFrame = answer.SelectedFrame;
  return MultiSelect ? answer.FileNames.join(u'|') : answer.FileNames.first();
}

String IEExecuteSaveDialog(const String& InitialDir, const String& InitialFileName, bool AlwaysAnimate,
                           int32_t FilterIndex, const String& ExtendedFilters, const String& Title,
                           const String& Filter, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                           TIEShowFormats ShowFormats, bool OverwritePrompt) {
  TIEFileDialogRequest request = MakeRequest(true, InitialDir, InitialFileName, AlwaysAnimate, FilterIndex,
                                             ExtendedFilters, Title, Filter, DefaultFileType, LimitToFileType,
                                             ShowFormats);
  request.OverwritePrompt = OverwritePrompt;
  TIEFileDialogAnswer answer;
  if (!DialogsOrRaise()->Execute(request, answer) || answer.FileNames.isEmpty()) return String();
  return answer.FileNames.first();
}

String TVazuzAdIO::ExecuteOpenDialog(const String& InitialDir, const String& InitialFileName, bool AlwaysAnimate,
                                     int32_t FilterIndex, const String& ExtendedFilters, bool MultiSelect,
                                     const String& Title, const String& Filter, TIOFileType DefaultFileType,
                                     TIOFileType LimitToFileType, TIEShowFormats ShowFormats) {
  int32_t frame = 0;
  const String chosen = IEExecuteOpenDialog(InitialDir, InitialFileName, AlwaysAnimate, FilterIndex, ExtendedFilters,
                                            MultiSelect, Title, Filter, DefaultFileType, LimitToFileType,
                                            ShowFormats, &frame);
  if (!chosen.isEmpty()) GetParams()->SetImageIndex(frame);
  return chosen;
}

String TVazuzAdIO::ExecuteOpenDialog(const String& Title, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                                     bool AlwaysAnimate, TIEShowFormats ShowFormats) {
  return ExecuteOpenDialog(String(), String(), AlwaysAnimate, 0, String(), false, Title, String(), DefaultFileType,
                           LimitToFileType, ShowFormats);
}

String TVazuzAdIO::ExecuteSaveDialog(const String& InitialDir, const String& InitialFileName, bool AlwaysAnimate,
                                     int32_t FilterIndex, const String& ExtendedFilters, const String& Title,
                                     const String& Filter, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                                     TIEShowFormats ShowFormats, bool OverwritePrompt) {
  return IEExecuteSaveDialog(InitialDir, InitialFileName, AlwaysAnimate, FilterIndex, ExtendedFilters, Title, Filter,
                             DefaultFileType, LimitToFileType, ShowFormats, OverwritePrompt);
}

String TVazuzAdIO::ExecuteSaveDialog(const String& Title, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                                     bool AlwaysAnimate, TIEShowFormats ShowFormats, bool OverwritePrompt) {
  return ExecuteSaveDialog(String(), String(), AlwaysAnimate, 0, String(), Title, String(), DefaultFileType,
                           LimitToFileType, ShowFormats, OverwritePrompt);
}

bool TVazuzAdIO::LoadFromResource(const String& ModulePath, const String& ResourceType, const String& ResourceName,
                                  TIOFileType Format) {
  const TResourceModule module(ModulePath);
  return LoadResourceBytes(this, module.Read(ResourceType, ResourceName), Format);
}

bool TVazuzAdIO::LoadFromResource(const String& ModulePath, TIEResourceType ResourceType, int32_t ResourceIndex,
                                  TIOFileType Format) {
  const TResourceModule module(ModulePath);
  const String type = IEResourceTypeName(ResourceType);
  const QStringList names = module.Names(type);
  if (ResourceIndex < 0 || ResourceIndex >= names.size())
    throw EIEException(QStringLiteral("Resource not found: ") + type + QStringLiteral(" #") + String::number(ResourceIndex));
  return LoadResourceBytes(this, module.Read(type, names[ResourceIndex]), Format);
}

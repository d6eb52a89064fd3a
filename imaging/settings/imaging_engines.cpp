// Engine choice per format, the loaders of the outside libraries with their
// hook and log, and the engine and plug-in members of the global settings.
#include "imaging/settings/imaging_engines.h"

#include "imaging/pixel/debug_log.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>

#if __has_include(<jpeglib.h>)
#include <jpeglib.h>
#endif
#if __has_include(<png.h>)
#include <png.h>
#endif

namespace {

// ---- Log and loader locks ----------------------------------------------------------------------------------

std::atomic<TIEFormatRegisteredTest> gFormatRegistered{nullptr};

bool FormatRegistered(TIOFileType FileType) {
  const TIEFormatRegisteredTest test = gFormatRegistered.load(std::memory_order_acquire);
  if (test == nullptr) throw EIEException(kIEFormatRegistryNeedsStartup);
  return test(FileType);
}

std::mutex gLogLock;                // guards the DLL loading log text
std::recursive_mutex gLoaderLock;   // one loader at a time; a hook may ask again from inside
constexpr int kMaxLogLength = 10000;

// ---- Libraries opened at run time ---------------------------------------------------------------------------

struct TOpenedLibraries {
  std::mutex Lock;
  std::array<void*, kIEOutsideLibraryCount> Handles{};
  std::array<bool, kIEOutsideLibraryCount> SearchedSystem{};
};
TOpenedLibraries& Libraries() {
  static TOpenedLibraries libs;
  return libs;
}

bool NamesFile(const String& Path) {
  const String name = Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1);
  return name.endsWith(QLatin1String(".so")) || name.contains(QLatin1String(".so.")) ||
         name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive);
}

// One dlopen, logged as every loader logs its attempts: the name and
// the handle, 0 when it failed.
void* TryOpen(const AnsiString& Name, bool Log) {
  void* handle = dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (Log)
    IELogDLLLoading(QStringLiteral("%1: %2").arg(QString::fromStdString(Name)).arg(quintptr(handle)));
  return handle;
}

// Opens Library from Path: a library file, a folder (the sonames in it, then
// the system's library search, where this platform keeps its libraries), or
// empty (the system's search alone). Paths that are not absolute are refused:
// the current folder is never searched. Tried receives the last name tried.
void* OpenLibrary(TIEOutsideLibrary Library, const String& Path, bool Log, String& Tried) {
  TOpenedLibraries& libs = Libraries();
  std::lock_guard lock(libs.Lock);
  const int index = int(Library);
  if (libs.Handles[index]) return libs.Handles[index];

  const std::vector<AnsiString> sonames = IEOutsideLibrarySonames(Library);
  std::vector<AnsiString> candidates;
  if (!Path.isEmpty()) {
    if (!QDir::isAbsolutePath(Path)) {
      if (Log) IELogDLLLoading(Path + QStringLiteral(": 0 (not an absolute path)"));
    } else if (NamesFile(Path)) {
      candidates.push_back(QDir::cleanPath(Path).toStdString());
    } else {
      for (const AnsiString& so : sonames)
        candidates.push_back((QDir::cleanPath(Path) + QLatin1Char('/')).toStdString() + so);
    }
  }
  if (Path.isEmpty() || !NamesFile(Path))
    for (const AnsiString& so : sonames) candidates.push_back(so);

  for (const AnsiString& name : candidates) {
    Tried = QString::fromStdString(name);
    if (void* handle = TryOpen(name, Log)) {
      libs.Handles[index] = handle;
      return handle;
    }
  }
  return nullptr;
}

String CodecLibraryVersions() {
  String jpeg = QStringLiteral("libjpeg");
#ifdef JPEG_LIB_VERSION
  jpeg += QStringLiteral(" %1").arg(JPEG_LIB_VERSION);
#endif
  String png = QStringLiteral("libpng");
#ifdef PNG_LIBPNG_VER_STRING
  png += QStringLiteral(" ") + QLatin1String(PNG_LIBPNG_VER_STRING);
#endif
  return QStringLiteral("JPEG: %1, PNG: %2, JPEG 2000: OpenJPEG, camera raw: LibRaw").arg(jpeg, png);
}

bool OpSysExcludesCodecLibrary(TIEOpSys OpSys) {
  return OpSys == ieosWin2000 || OpSys == ieosWinXP || OpSys == ieosWin2003;
}

bool AnyOf(TIEImagingEngine e, std::initializer_list<TIEImagingEngine> Engines) {
  for (TIEImagingEngine x : Engines)
    if (e == x) return true;
  return false;
}

uint16_t PackSlot(TIEImagingEngine Configured, TIEImagingEngine Resolved) {
  return uint16_t(unsigned(Configured) | (unsigned(Resolved) << 8));
}

}  // namespace

// ---- Rules -----------------------------------------------------------------------------------------------------

TIEEngineCapabilities IEEngineCapabilities(TIEEngineSlot Slot) {
  const TVazuzAdModules modules = TIEGlobalSettings::VazuzAdModules();
  switch (Slot) {
    case TIEEngineSlot::JPEG:
      return {modules.Contains(iemoNativeJPEG), true, false};
    case TIEEngineSlot::PNG:
      return {modules.Contains(iemoNativePNG), true, false};
    case TIEEngineSlot::JPEG2000:
      return {modules.Contains(iemoNativeJPEG2000), false, false};
    case TIEEngineSlot::CameraRaw:
      return {false, true, true};
    default:
      return {};
  }
}

TIEImagingEngine IEGeneralEngineRule(TIEImagingEngine Engine, TIEEngineCapabilities Caps,
                                     const TIEAvailabilityTest& CodecLibraryCounts) {
  TIEImagingEngine e = Engine;
  if ((e == ieenNative && !Caps.NativeAllowed) || (e == ieenWIC && !Caps.WICAllowed) ||
      (e == ieenLegacy && !Caps.LegacyAllowed))
    e = ieenAuto;
  if (e != ieenAuto) return e;
  if (CodecLibraryCounts()) return ieenDLL;
  if (Caps.NativeAllowed) return ieenNative;
  if (Caps.WICAllowed) return ieenWIC;
  return ieenDLL;
}

TIEImagingEngine IEPDFEngineRule(TIEImagingEngine Engine, bool Loading, const TIEAvailabilityTest& PDFLibrary,
                                 const TIEAvailabilityTest& PlugInFormatRegistered) {
  const TIEImagingEngine e = Engine;
  if ((AnyOf(e, {ieenAuto, ieenDLL}) || (Loading && e == ieenNative)) && PDFLibrary()) return ieenDLL;
  if (AnyOf(e, {ieenAuto, ieenNative}) && !Loading) return ieenNative;
  if (AnyOf(e, {ieenAuto, ieenLegacy}) && PlugInFormatRegistered()) return ieenLegacy;
  return ieenNone;
}

TIEImagingEngine IEWebPEngineRule(TIEImagingEngine Engine, bool Loading, const TIEAvailabilityTest& WebPLibrary,
                                  const TIEAvailabilityTest& PlatformReader,
                                  const TIEAvailabilityTest& PlugInFormatRegistered) {
  const TIEImagingEngine e = Engine;
  if (AnyOf(e, {ieenAuto, ieenDLL}) && WebPLibrary()) return ieenDLL;
  if (Loading && AnyOf(e, {ieenAuto, ieenNative}) && PlatformReader()) return ieenNative;
  if (AnyOf(e, {ieenAuto, ieenLegacy}) && PlugInFormatRegistered()) return ieenLegacy;
  if (Loading && AnyOf(e, {ieenAuto, ieenWIC})) return ieenWIC;
  return ieenNone;
}

void IESetFormatRegisteredTest(TIEFormatRegisteredTest Test) {
  gFormatRegistered.store(Test, std::memory_order_release);
}

bool IEPlatformWebPReaderAvailable() {
  static const bool available = QImageReader::supportedImageFormats().contains("webp");
  return available;
}

// ---- Outside libraries -----------------------------------------------------------------------------------------

std::vector<AnsiString> IEOutsideLibrarySonames(TIEOutsideLibrary Library) {
  switch (Library) {
    case TIEOutsideLibrary::WebP:
      return {"libwebp.so.7"};
    case TIEOutsideLibrary::Archive:
      return {"libarchive.so.13"};
    case TIEOutsideLibrary::PDF:
      return {"libpoppler-cpp.so.0"};
    case TIEOutsideLibrary::MagickWand:
      return {"libMagickWand-6.Q16.so.6", "libMagickWand-6.Q16HDRI.so.6"};
    case TIEOutsideLibrary::AVFormat:
      return {"libavformat.so.59"};
    case TIEOutsideLibrary::AVCodec:
      return {"libavcodec.so.59"};
    case TIEOutsideLibrary::SANE:
      return {"libsane.so.1"};
  }
  return {};
}

bool IEOutsideLibraryAvailable(TIEOutsideLibrary Library) {
  TOpenedLibraries& libs = Libraries();
  const int index = int(Library);
  {
    std::lock_guard lock(libs.Lock);
    if (libs.Handles[index]) return true;
    if (libs.SearchedSystem[index]) return false;
    libs.SearchedSystem[index] = true;
  }
  String tried;
  return OpenLibrary(Library, String(), false, tried) != nullptr;
}

void* IEOutsideLibraryHandle(TIEOutsideLibrary Library) {
  TOpenedLibraries& libs = Libraries();
  std::lock_guard lock(libs.Lock);
  return libs.Handles[int(Library)];
}

bool IEVideoLibrariesAvailable() {
  return IEOutsideLibraryAvailable(TIEOutsideLibrary::AVFormat) &&
         IEOutsideLibraryAvailable(TIEOutsideLibrary::AVCodec);
}

bool IEScannerLibraryAvailable() { return IEOutsideLibraryAvailable(TIEOutsideLibrary::SANE); }

void IEReleasePlugInLibraries() {
  std::lock_guard loaders(gLoaderLock);
  {
    TOpenedLibraries& libs = Libraries();
    std::lock_guard lock(libs.Lock);
    constexpr TIEOutsideLibrary kOrder[] = {
        TIEOutsideLibrary::MagickWand, TIEOutsideLibrary::WebP,    TIEOutsideLibrary::PDF,
        TIEOutsideLibrary::Archive,    TIEOutsideLibrary::AVFormat, TIEOutsideLibrary::AVCodec,
        TIEOutsideLibrary::SANE,
    };
    for (TIEOutsideLibrary lib : kOrder) {
      void*& handle = libs.Handles[int(lib)];
      if (handle) dlclose(handle);
      handle = nullptr;
      libs.SearchedSystem[int(lib)] = false;
    }
  }
  // Their members are no longer usable; a later test loads them again.
  const uint8_t opened = TIEPlugIns{iepiPDFium, iepiImageMagick, iepiSevenZip, iepiWebP}.Bits;
  TIEGlobalSettings* gs = IEGetGlobalSettings();
  gs->fActivePlugIns.fetch_and(uint8_t(~opened), std::memory_order_relaxed);
  gs->fCheckedPlugIns.fetch_and(uint8_t(~opened), std::memory_order_relaxed);
}

// ---- Hook, log and texts -------------------------------------------------------------------------------------

bool IECanLoadPlugIn(TIEGlobalSettings* Settings, TIEPlugIn PlugIn, String& Path) {
  bool allow = true;
  for (auto& [instance, events] : TIEGlobalSettings::InstanceEvents()) {
    (void)instance;
    if (!events.OnLoadPlugIn) continue;
    events.OnLoadPlugIn(Settings, PlugIn, Path, allow);
    if (!allow) {
      IELogDLLLoading(Path + QStringLiteral(": Loading blocked"));
      return false;
    }
  }
  return true;
}

void IELogDLLLoading(const String& Text, bool NewSection) {
  TIEGlobalSettings* gs = IEGetGlobalSettings();
  if (gs->fDLLLoadingLogEnabled.load(std::memory_order_relaxed)) {
    std::lock_guard lock(gLogLock);
    String& log = gs->fDLLLoadingLog;
    if (log.size() <= kMaxLogLength) {
      if (NewSection && !log.isEmpty()) log += QStringLiteral("\r\n");
      log += Text + QStringLiteral("\r\n");
    }
  }
  try {
    WriteDebugLog(Text);
  } catch (const std::exception&) {
    // A debug log that cannot be written must not make a library fail to load.
  }
}

String IEPlugInMissingMessage(TIEPlugIn PlugIn) {
  switch (PlugIn) {
    case iepiDADar:
      return QStringLiteral(
                 "A required library file (vodadevi64.dll or vazod64.dll) was not found or is outdated "
                 "(Version expected: %1)")
          .arg(QLatin1String(kIEDADarVersionStr));
    case iepiRUDeduvi:
      return QStringLiteral(
                 "A required library file (vodadevi64.dll) has not been initialized, or is outdated "
                 "(Version expected: %1)")
          .arg(QLatin1String(kIEDADarVersionStr));
    case iepiLanguages:
      return QStringLiteral("A library file (%1) required for language support was not found")
          .arg(QStringLiteral("virizo64.dll"));
    case iepiPDFium:
      return QStringLiteral("A required library file (%1) was not found").arg(QStringLiteral("zuzov64.dll"));
    case iepiImageMagick:
      return QStringLiteral("The ImageMagick library could not be found on this system");
    case iepiSevenZip:
      return QStringLiteral("A required library file (%1) was not found")
          .arg(QString::fromStdString(IEOutsideLibrarySonames(TIEOutsideLibrary::Archive).front()));
    case iepiWebP:
      return QStringLiteral("A library file (%1) required for WebP support was not found")
          .arg(QStringLiteral("zizivo64.dll"));
  }
  return {};
}

String IEPlugInLogSection(TIEPlugIn PlugIn) {
  switch (PlugIn) {
    case iepiDADar: return QStringLiteral("DADAR INITIALIZATION...");
    case iepiRUDeduvi: return QStringLiteral("RUDEDUVI INITIALIZATION...");
    case iepiLanguages: return QStringLiteral("IELANG INITIALIZATION...");
    case iepiPDFium: return QStringLiteral("PDFIUM INITIALIZATION...");
    case iepiImageMagick: return QStringLiteral("IMAGEMAGICK INITIALIZATION...");
    case iepiSevenZip: return QStringLiteral("SEVENZIP INITIALIZATION...");
    case iepiWebP: return QStringLiteral("IEWEBP INITIALIZATION...");
  }
  return {};
}

// ---- The settings' members -----------------------------------------------------------------------------------

bool TIEGlobalSettings::TryLoadPlugIn(TIEPlugIn PlugIn, const String& Path, bool RaiseException) {
  std::lock_guard lock(gLoaderLock);
  // Loaded before, or made active by the application: usable as it is.
  if (ActivePlugIns().Contains(PlugIn)) return true;
  IELogDLLLoading(IEPlugInLogSection(PlugIn), true);
  bool loaded = false;
  String tried;
  try {
    String path = Path;
    if (IECanLoadPlugIn(this, PlugIn, path)) {
      switch (PlugIn) {
        case iepiDADar:
          // The codecs are linked into the program: nothing to load, nothing to mismatch.
          IELogDLLLoading(QStringLiteral("DADar: linked in (%1)").arg(CodecLibraryVersions()));
          IELogDLLLoading(QStringLiteral("DADar Version: ") + QLatin1String(kIEDADarVersionStr));
          IELogDLLLoading(QStringLiteral("DADar Create: ok"));
          loaded = true;
          break;
        case iepiRUDeduvi:
          IELogDLLLoading(QStringLiteral("vodadevi64.dll: 0"));
          IELogDLLLoading(QStringLiteral("RUDeduvi: no vision library on this platform"));
          break;
        case iepiLanguages:
          IELogDLLLoading(QStringLiteral("virizo64.dll: 0"));
          IELogDLLLoading(QStringLiteral("IELang: no language library on this platform"));
          break;
        case iepiPDFium:
          loaded = OpenLibrary(TIEOutsideLibrary::PDF, path, true, tried) != nullptr;
          break;
        case iepiImageMagick:
          loaded = OpenLibrary(TIEOutsideLibrary::MagickWand, path, true, tried) != nullptr;
          break;
        case iepiSevenZip:
          loaded = OpenLibrary(TIEOutsideLibrary::Archive, path, true, tried) != nullptr;
          break;
        case iepiWebP:
          loaded = OpenLibrary(TIEOutsideLibrary::WebP, path, true, tried) != nullptr;
          break;
      }
    }
  } catch (const Exception&) {
    // A failing hook counts as a missing library.
    loaded = false;
  }
  if (loaded) {
    fActivePlugIns.fetch_or(TIEPlugIns{PlugIn}.Bits, kRelaxed);
    return true;
  }
  if (RaiseException) {
    if (PlugIn == iepiSevenZip && !tried.isEmpty())
      throw EIEException(QStringLiteral("A required library file (%1) was not found").arg(tried));
    throw EIEException(IEPlugInMissingMessage(PlugIn));
  }
  return false;
}

bool TIEGlobalSettings::PlugInAvailable(TIEPlugIns PlugIns, bool RaiseException) {
  TIEGlobalSettings& a = A();
  if (&a != this) return a.PlugInAvailable(PlugIns, RaiseException);
  bool result = !PlugIns.IsEmpty();
  // A plain test looks in the program's folder first; a demanding one goes
  // straight to the system's library search.
  const String exeFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : String();
  for (TIEPlugIn member : kPlugInTestOrder) {
    if (!PlugIns.Contains(member)) continue;
    if (RaiseException || !CheckedPlugIns().Contains(member)) {
      const bool exeFolderOnly = !RaiseException;
      if (member == iepiImageMagick) {
        if (!ActivePlugIns().Contains(member)) TryLoadPlugIn(member, String(), RaiseException);
      } else {
        TryLoadPlugIn(member, exeFolderOnly ? exeFolder : String(), RaiseException);
      }
    }
    if (!ActivePlugIns().Contains(member)) result = false;
  }
  fCheckedPlugIns.fetch_or(PlugIns.Bits, kRelaxed);
  return result;
}

TIEPlugIns TIEGlobalSettings::RegisterPlugIns(TIEPlugIns PlugIns, bool ExeFolderOnly) {
  const String folder =
      ExeFolderOnly && QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : String();
  return RegisterPlugIns(folder, PlugIns);
}

TIEPlugIns TIEGlobalSettings::RegisterPlugIns(const String& DLLPath, TIEPlugIns PlugIns) {
  TIEGlobalSettings& a = A();
  if (&a != this) return a.RegisterPlugIns(DLLPath, PlugIns);
  const TIEPlugIns asked = PlugIns.IsEmpty() ? kAllPlugIns : PlugIns;
  for (TIEPlugIn member : kPlugInTestOrder)
    if (asked.Contains(member) && !ActivePlugIns().Contains(member)) TryLoadPlugIn(member, DLLPath, false);
  fCheckedPlugIns.fetch_or(asked.Bits, kRelaxed);
  return ActivePlugIns();
}

String TIEGlobalSettings::DLLLoadingLog() const {
  const TIEGlobalSettings& a = A();
  std::lock_guard lock(gLogLock);
  return a.fDLLLoadingLog.isEmpty() ? QStringLiteral("No plug-ins loaded") : a.fDLLLoadingLog;
}

TIEImagingEngine TIEGlobalSettings::ConfiguredEngine(TIEEngineSlot Slot) const {
  return TIEImagingEngine(A().fEngineSlots[int(Slot)].load(kRelaxed) & 0xFFu);
}

void TIEGlobalSettings::SetConfiguredEngine(TIEEngineSlot Slot, TIEImagingEngine Engine) {
  const TIEImagingEngine e = unsigned(Engine) <= unsigned(ieenNone) ? Engine : ieenAuto;
  A().fEngineSlots[int(Slot)].store(PackSlot(e, ieenAuto), std::memory_order_release);
}

void TIEGlobalSettings::SetImagingEngines(TIEImagingEngine Engine) {
  SetJPEGEngine(Engine);
  SetPNGEngine(Engine);
  SetJPEG2000Engine(Engine);
  SetCameraRawEngine(Engine);
}

TIEImagingEngine TIEGlobalSettings::ResolveCachedEngine(TIEEngineSlot Slot, bool Recheck) {
  std::atomic<uint16_t>& word = fEngineSlots[int(Slot)];
  uint16_t current = word.load(std::memory_order_acquire);
  const auto configured = TIEImagingEngine(current & 0xFFu);
  const auto cached = TIEImagingEngine(current >> 8);
  const TIEImagingEngine start = (Recheck || cached == ieenAuto) ? configured : cached;
  const TIEImagingEngine resolved = IEGeneralEngineRule(start, IEEngineCapabilities(Slot), [this] {
    return !OpSysExcludesCodecLibrary(OpSys()) && PlugInAvailable({iepiDADar}, false);
  });
  // Cached only while the configured engine is still the one resolved from.
  word.compare_exchange_strong(current, PackSlot(configured, resolved), std::memory_order_acq_rel);
  return resolved;
}

TIEImagingEngine TIEGlobalSettings::ActiveJPEGEngine(bool Recheck) {
  return A().ResolveCachedEngine(TIEEngineSlot::JPEG, Recheck);
}
TIEImagingEngine TIEGlobalSettings::ActivePNGEngine(bool Recheck) {
  return A().ResolveCachedEngine(TIEEngineSlot::PNG, Recheck);
}
TIEImagingEngine TIEGlobalSettings::ActiveJPEG2000Engine(bool Recheck) {
  return A().ResolveCachedEngine(TIEEngineSlot::JPEG2000, Recheck);
}
TIEImagingEngine TIEGlobalSettings::ActiveCameraRawEngine(bool Recheck) {
  return A().ResolveCachedEngine(TIEEngineSlot::CameraRaw, Recheck);
}

TIEImagingEngine TIEGlobalSettings::ActivePDFEngine(bool Loading) {
  TIEGlobalSettings& a = A();
  return IEPDFEngineRule(
      a.PDFEngine(), Loading, [&a] { return a.PlugInAvailable({iepiPDFium}, false); },
      [] { return FormatRegistered(9222) || FormatRegistered(8196); });
}

TIEImagingEngine TIEGlobalSettings::ActiveWebPEngine(bool Loading) {
  TIEGlobalSettings& a = A();
  return IEWebPEngineRule(
      a.WebPEngine(), Loading, [&a] { return a.PlugInAvailable({iepiWebP}, false); },
      IEPlatformWebPReaderAvailable, [] { return FormatRegistered(8202); });
}

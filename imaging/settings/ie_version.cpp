// The version constants, the status lines and the clipboard copy of the
// status.
#include "imaging/settings/ie_version.h"

#include "imaging/pixel/clipboard.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/exceptions.h"

#include <QDate>
#include <QStringList>
#include <QLocale>

#include <atomic>
#include <memory>

namespace {

std::mutex gVersionLock;
std::atomic<TIEPlugInLibraryVersionFunction> gPlugInLibraryVersion{nullptr};
std::atomic<TIELinkedLibrariesTextFunction> gLinkedLibrariesText{nullptr};

TIEPlugInLibraryVersionFunction PlugInLibraryVersion() {
  const TIEPlugInLibraryVersionFunction f = gPlugInLibraryVersion.load(std::memory_order_acquire);
  if (f == nullptr) throw EIEException(kIELinkedLibrariesNeedStartup);
  return f;
}

String LinkedLibrariesText() {
  const TIELinkedLibrariesTextFunction f = gLinkedLibrariesText.load(std::memory_order_acquire);
  if (f == nullptr) throw EIEException(kIELinkedLibrariesNeedStartup);
  return f();
}

// "%s: v..." for an active member, else whether it could be loaded.
String PlugInLine(TIEGlobalSettings& S, const char* Name, TIEPlugIn pi) {
  const String name = String::fromLatin1(Name);
  if (S.ActivePlugIns().Contains(pi)) {
    const String v = IEVazuzAdVersion()->GetPlugInVersion(pi);
    return QStringLiteral("%1: %2").arg(name, v.isEmpty() ? QStringLiteral("Loaded") : QStringLiteral("v") + v);
  }
  return QStringLiteral("%1: %2").arg(name, S.PlugInAvailable({pi}, false) ? QStringLiteral("Available")
                                                                           : QStringLiteral("Unavailable"));
}

String EnginesLine(const char* Name, bool NativeListed, bool WICListed, bool DLLListed, TIEImagingEngine Active) {
  QStringList items;
  auto add = [&](bool Listed, const char* Item, TIEImagingEngine Engine) {
    if (!Listed) return;
    const String item = String::fromLatin1(Item);
    items << (Engine == Active ? QStringLiteral("[") + item + QStringLiteral("]") : item);
  };
  add(DLLListed, "DLL", ieenDLL);
  add(NativeListed, "Native", ieenNative);
  add(WICListed, "WIC", ieenWIC);
  return QStringLiteral("%1 Engines: %2")
      .arg(String::fromLatin1(Name), items.isEmpty() ? QStringLiteral("None") : items.join(QStringLiteral(", ")));
}

}  // namespace

void IESetLinkedLibraryVersions(TIEPlugInLibraryVersionFunction PlugInVersion,
                                TIELinkedLibrariesTextFunction LinkedLibraries) {
  gPlugInLibraryVersion.store(PlugInVersion, std::memory_order_release);
  gLinkedLibrariesText.store(LinkedLibraries, std::memory_order_release);
}

String TIEVersion::DateStr() const { return QLocale().toString(QDate(Year(), Month(), Day()), QLocale::ShortFormat); }

String TIEVersion::GetPlugInVersion(TIEPlugIn pi) {
  if (int(pi) >= 8) return String();
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  if (settings == nullptr || !settings->ActivePlugIns().Contains(pi)) return String();
  std::lock_guard<std::mutex> lock(fLock);
  String& cached = fPlugInVersions[size_t(pi)];
  if (cached.isEmpty()) {
    const TIEPlugInLibraryVersionFunction version = PlugInLibraryVersion();
    try {
      cached = version(pi);
    } catch (const Exception&) {
      return QStringLiteral("Unknown");  // the library would not say
    }
  }
  return cached;
}

String TIEVersion::Status() const {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  if (settings == nullptr) return String();
  String text;
  for (int32_t i = 0; i <= 12; ++i) {
    if (i == 1 || i == 7) text += QStringLiteral("\r\n");
    text += settings->GetDebugStr(i) + QStringLiteral("\r\n");
  }
  const String libraries = LinkedLibrariesText();
  if (!libraries.isEmpty()) text += QStringLiteral("\r\nLinked libraries: ") + libraries;
  // Trailing blanks and line breaks go.
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].isSpace()) --end;
  text.truncate(end);
  return text;
}

TIEVersion* IEVazuzAdVersion() {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  if (settings == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(gVersionLock);
  if (settings->VazuzAdVersion() == nullptr) settings->SetVazuzAdVersion(std::make_shared<TIEVersion>());
  return settings->VazuzAdVersion();
}

String TIEGlobalSettings::GetDebugStr(int32_t Index) {
  TIEVersion* version = IEVazuzAdVersion();
  const TIEPlugIns active = ActivePlugIns();
  switch (Index) {
    case 0: return QStringLiteral("VazuzAd Version: v%1 (%2)").arg(version->VersionStr(), version->DateStr());
    case 1: {
      // The codec library here is the set of libraries linked in; the line
      // names them with their own versions.
      if (active.Contains(iepiRUDeduvi))
        return QStringLiteral("RUDeduvi DLL: %1").arg(version->GetPlugInVersion(iepiRUDeduvi));
      if (active.Contains(iepiDADar))
        return QStringLiteral("DADar DLL: %1").arg(version->GetPlugInVersion(iepiDADar));
      if (PlugInAvailable({iepiRUDeduvi}, false)) return QStringLiteral("RUDeduvi DLL: Available");
      if (PlugInAvailable({iepiDADar}, false)) return QStringLiteral("DADar DLL: Available");
      return QStringLiteral("RUDeduvi/DADar DLL: Unavailable");
    }
    case 2: return PlugInLine(*this, "IELang DLL", iepiLanguages);
    case 3: return PlugInLine(*this, "PDFium DLL", iepiPDFium);
    case 4: return PlugInLine(*this, "SevenZip DLL", iepiSevenZip);
    case 5: return PlugInLine(*this, "WebP DLL", iepiWebP);
    case 6: return PlugInLine(*this, "ImageMagick DLL", iepiImageMagick);
    case 7:
      return EnginesLine("JPEG", IEEngineCapabilities(TIEEngineSlot::JPEG).NativeAllowed, true,
                         PlugInAvailable({iepiDADar}, false), ActiveJPEGEngine(false));
    case 8:
      return EnginesLine("PNG", IEEngineCapabilities(TIEEngineSlot::PNG).NativeAllowed, true,
                         PlugInAvailable({iepiDADar}, false), ActivePNGEngine(false));
    case 9:
      return EnginesLine("JPEG2000", IEEngineCapabilities(TIEEngineSlot::JPEG2000).NativeAllowed, false,
                         PlugInAvailable({iepiDADar}, false), ActiveJPEG2000Engine(false));
    case 10:
      return EnginesLine("Raw", false, true, PlugInAvailable({iepiDADar}, false), ActiveCameraRawEngine(false));
    case 11: return EnginesLine("PDF", true, false, PlugInAvailable({iepiPDFium}, false), ActivePDFEngine(false));
    case 12: return EnginesLine("WebP", false, true, PlugInAvailable({iepiWebP}, false), ActiveWebPEngine(true));
    default: return String();
  }
}

void TIEGlobalSettings::CopyIEStatusToClipboard(bool Status, bool DLLLog) {
  String text;
  if (Status) text = IEVazuzAdVersion()->Status();
  if (DLLLog && DLLLoadingLogEnabled()) {
    if (!text.isEmpty()) text += QStringLiteral("\r\n\r\n");
    text += DLLLoadingLog();
  }
  CopyTextToClipboard(text, true);
}

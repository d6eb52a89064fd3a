#include "imaging/settings/imaging_engines.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/settings/tests/fresh_global_settings.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/pixel/debug_log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <dlfcn.h>

namespace {

// The system's own list of the libraries it can find (ldconfig -p), as the
// independent judge of which outside libraries are present.
bool SystemHasLibrary(const char* Soname) {
  static const QString cache = [] {
    QProcess p;
    p.start(QStringLiteral("/sbin/ldconfig"), {QStringLiteral("-p")});
    p.waitForFinished();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
  }();
  return cache.contains(QStringLiteral("\t%1 ").arg(QLatin1String(Soname)));
}

bool SystemHasAnyLibrary(TIEOutsideLibrary Library) {
  for (const AnsiString& so : IEOutsideLibrarySonames(Library))
    if (SystemHasLibrary(so.c_str())) return true;
  return false;
}

const auto kYes = [] { return true; };

// ---- The rules alone ---------------------------------------------------------------------------------------------

struct GeneralCase {
  TIEEngineSlot Slot;
  TIEImagingEngine Configured;
  bool CodecLibrary;
  TIEImagingEngine Expected;
};

const GeneralCase kGeneralCases[] = {
    {TIEEngineSlot::JPEG, ieenAuto, true, ieenDLL},
    {TIEEngineSlot::JPEG, ieenAuto, false, ieenWIC},
    {TIEEngineSlot::JPEG, ieenNative, true, ieenDLL},   // no native JPEG codec: as Auto
    {TIEEngineSlot::JPEG, ieenNative, false, ieenWIC},
    {TIEEngineSlot::JPEG, ieenLegacy, false, ieenWIC},
    {TIEEngineSlot::JPEG, ieenWIC, true, ieenWIC},
    {TIEEngineSlot::JPEG, ieenNone, true, ieenNone},
    {TIEEngineSlot::PNG, ieenDLL, false, ieenDLL},      // kept even without the library
    {TIEEngineSlot::PNG, ieenAuto, false, ieenWIC},
    {TIEEngineSlot::JPEG2000, ieenAuto, false, ieenDLL},
    {TIEEngineSlot::JPEG2000, ieenWIC, true, ieenDLL},  // WIC not allowed: as Auto
    {TIEEngineSlot::JPEG2000, ieenWIC, false, ieenDLL},
    {TIEEngineSlot::CameraRaw, ieenLegacy, false, ieenLegacy},
    {TIEEngineSlot::CameraRaw, ieenNative, false, ieenWIC},
    {TIEEngineSlot::CameraRaw, ieenAuto, true, ieenDLL},
    {TIEEngineSlot::CameraRaw, ieenAuto, false, ieenWIC},
};

TEST(EngineRules, GeneralRulePerSlot) {
  for (const GeneralCase& c : kGeneralCases) {
    int asked = 0;
    const TIEImagingEngine got =
        IEGeneralEngineRule(c.Configured, IEEngineCapabilities(c.Slot), [&] { return ++asked, c.CodecLibrary; });
    EXPECT_EQ(got, c.Expected) << "slot " << int(c.Slot) << " configured " << int(c.Configured);
    if (c.Expected == ieenLegacy || c.Configured == ieenNone || c.Configured == ieenDLL) {
      EXPECT_EQ(asked, 0) << "a kept engine loads nothing";
    }
  }
}

struct PDFCase {
  TIEImagingEngine Configured;
  bool Loading, Library, PlugInFormat;
  TIEImagingEngine Expected;
};

TEST(EngineRules, PDFRule) {
  const PDFCase cases[] = {
      {ieenAuto, false, false, false, ieenNative},  // the own writer
      {ieenAuto, true, false, false, ieenNone},     // nothing reads PDF
      {ieenAuto, true, true, false, ieenDLL},
      {ieenAuto, false, true, false, ieenDLL},
      {ieenNative, true, true, false, ieenDLL},
      {ieenNative, true, false, true, ieenNone},
      {ieenDLL, true, false, true, ieenNone},
      {ieenAuto, true, false, true, ieenLegacy},
      {ieenLegacy, false, true, true, ieenLegacy},
      {ieenWIC, true, true, true, ieenNone},
  };
  for (const PDFCase& c : cases) {
    EXPECT_EQ(IEPDFEngineRule(c.Configured, c.Loading, [&] { return c.Library; }, [&] { return c.PlugInFormat; }),
              c.Expected)
        << int(c.Configured) << " loading " << c.Loading << " library " << c.Library << " format " << c.PlugInFormat;
  }
}

struct WebPCase {
  TIEImagingEngine Configured;
  bool Loading, Library, PlatformReader, PlugInFormat;
  TIEImagingEngine Expected;
};

TEST(EngineRules, WebPRule) {
  const WebPCase cases[] = {
      {ieenAuto, false, false, false, false, ieenNone},
      {ieenAuto, true, false, true, false, ieenNative},
      {ieenAuto, true, false, false, false, ieenWIC},
      {ieenAuto, true, true, true, true, ieenDLL},
      {ieenNative, false, false, true, false, ieenNone},
      {ieenLegacy, true, false, true, true, ieenLegacy},
      {ieenAuto, false, false, true, true, ieenLegacy},
      {ieenWIC, false, false, false, false, ieenNone},
      {ieenWIC, true, true, false, false, ieenWIC},
      {ieenDLL, true, false, true, true, ieenNone},
  };
  for (const WebPCase& c : cases) {
    EXPECT_EQ(IEWebPEngineRule(
                  c.Configured, c.Loading, [&] { return c.Library; }, [&] { return c.PlatformReader; },
                  [&] { return c.PlugInFormat; }),
              c.Expected)
        << int(c.Configured) << " loading " << c.Loading;
  }
  int asked = 0;
  EXPECT_EQ(IEWebPEngineRule(
                ieenNone, true, [&] { return ++asked, true; }, kYes, kYes),
            ieenNone);
  EXPECT_EQ(asked, 0);
}

// ---- Through the settings -----------------------------------------------------------------------------------

class Engines : public FreshGlobalSettings {
 protected:
  // Blocks libraries through the load hook of a second instance.
  void Block(TIEPlugIn PlugIn) {
    fBlocked.Include(PlugIn);
    fBlocker.SetOnLoadPlugIn([this](TObject*, TIEPlugIn Asked, String&, bool& Allow) {
      if (fBlocked.Contains(Asked)) Allow = false;
    });
  }
  TIEPlugIns fBlocked;
  TIEGlobalSettings fBlocker;
};

TEST_F(Engines, LinkedCodecsServeJPEGPNGJPEG2000AndRaw) {
  EXPECT_EQ(S().ActiveJPEGEngine(), ieenDLL);
  EXPECT_EQ(S().ActivePNGEngine(), ieenDLL);
  EXPECT_EQ(S().ActiveJPEG2000Engine(), ieenDLL);
  EXPECT_EQ(S().ActiveCameraRawEngine(), ieenDLL);
  EXPECT_TRUE(S().ActivePlugIns().Contains(iepiDADar));
  S().SetCameraRawEngine(ieenLegacy);
  EXPECT_EQ(S().ActiveCameraRawEngine(), ieenLegacy);
}

TEST_F(Engines, BlockedCodecLibraryFallsBackToTheImagingComponent) {
  Block(iepiDADar);
  EXPECT_EQ(S().ActiveJPEGEngine(), ieenWIC);
  EXPECT_EQ(S().ActiveCameraRawEngine(), ieenWIC);
  EXPECT_EQ(S().ActiveJPEG2000Engine(), ieenDLL) << "JPEG 2000 has no other engine";
}

TEST_F(Engines, WritingAnEngineForgetsTheResolvedOne) {
  Block(iepiDADar);
  EXPECT_EQ(S().ActivePNGEngine(), ieenWIC);
  S().SetActivePlugIns({iepiDADar});
  EXPECT_EQ(S().ActivePNGEngine(false), ieenWIC) << "cached";
  EXPECT_EQ(S().ActivePNGEngine(true), ieenDLL) << "a recheck resolves again";
  S().SetActivePlugIns({});
  S().SetPNGEngine(ieenAuto);
  EXPECT_EQ(S().ActivePNGEngine(false), ieenWIC) << "the cache went with the write";
}

TEST_F(Engines, SetImagingEnginesLeavesPDFAndWebP) {
  S().SetImagingEngines(ieenNone);
  EXPECT_EQ(S().JPEGEngine(), ieenNone);
  EXPECT_EQ(S().PNGEngine(), ieenNone);
  EXPECT_EQ(S().JPEG2000Engine(), ieenNone);
  EXPECT_EQ(S().CameraRawEngine(), ieenNone);
  EXPECT_EQ(S().PDFEngine(), ieenAuto);
  EXPECT_EQ(S().WebPEngine(), ieenAuto);
  EXPECT_EQ(S().ActiveJPEGEngine(), ieenNone);
}

TEST_F(Engines, PDFAndWebPFollowTheSystemLibraries) {
  const bool poppler = SystemHasAnyLibrary(TIEOutsideLibrary::PDF);
  EXPECT_EQ(S().ActivePDFEngine(false), poppler ? ieenDLL : ieenNative);
  EXPECT_EQ(S().ActivePDFEngine(true), poppler ? ieenDLL : ieenNone) << "no PDF plug-in format is registered";

  const bool webp = SystemHasAnyLibrary(TIEOutsideLibrary::WebP);
  EXPECT_EQ(S().ActiveWebPEngine(false), webp ? ieenDLL : ieenNone);
  EXPECT_EQ(S().ActiveWebPEngine(true), webp ? ieenDLL : IEPlatformWebPReaderAvailable() ? ieenNative : ieenWIC);

  Block(iepiWebP);
  IEReleasePlugInLibraries();
  EXPECT_EQ(S().ActiveWebPEngine(false), ieenNone);
}

// ---- Which libraries are present -----------------------------------------------------------------------------

TEST_F(Engines, EachPlugInIsReportedAsTheSystemHasIt) {
  const struct {
    TIEPlugIn PlugIn;
    bool Expected;
  } cases[] = {
      {iepiDADar, true},  // linked in
      {iepiRUDeduvi, false},
      {iepiLanguages, false},
      {iepiPDFium, SystemHasAnyLibrary(TIEOutsideLibrary::PDF)},
      {iepiImageMagick, SystemHasAnyLibrary(TIEOutsideLibrary::MagickWand)},
      {iepiSevenZip, SystemHasAnyLibrary(TIEOutsideLibrary::Archive)},
      {iepiWebP, SystemHasAnyLibrary(TIEOutsideLibrary::WebP)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(S().PlugInAvailable({c.PlugIn}), c.Expected) << int(c.PlugIn);
    EXPECT_TRUE(S().CheckedPlugIns().Contains(c.PlugIn));
  }
  EXPECT_EQ(IEVideoLibrariesAvailable(), SystemHasAnyLibrary(TIEOutsideLibrary::AVFormat) &&
                                             SystemHasAnyLibrary(TIEOutsideLibrary::AVCodec));
  EXPECT_EQ(IEScannerLibraryAvailable(), SystemHasAnyLibrary(TIEOutsideLibrary::SANE));
  if (SystemHasAnyLibrary(TIEOutsideLibrary::WebP)) {
    void* handle = IEOutsideLibraryHandle(TIEOutsideLibrary::WebP);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(dlsym(handle, "WebPGetDecoderVersion"), nullptr) << "the real libwebp is open";
  }
}

TEST_F(Engines, TheEmptySetLoadsNothing) {
  S().SetDLLLoadingLogEnabled(true);
  EXPECT_FALSE(S().PlugInAvailable(TIEPlugIns{}));
  EXPECT_TRUE(S().CheckedPlugIns().IsEmpty());
  EXPECT_EQ(S().DLLLoadingLog(), QStringLiteral("No plug-ins loaded"));
}

TEST_F(Engines, DemandingAMissingLibraryRaisesItsMessage) {
  const struct {
    TIEPlugIns Asked;
    const char* Message;
  } cases[] = {
      {{iepiRUDeduvi},
       "A required library file (vodadevi64.dll) has not been initialized, or is outdated (Version expected: 8.1.6.0)"},
      {{iepiLanguages, iepiWebP}, "A library file (virizo64.dll) required for language support was not found"},
  };
  for (const auto& c : cases) {
    try {
      S().PlugInAvailable(c.Asked, true);
      ADD_FAILURE() << c.Message;
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message));
    }
  }
  EXPECT_TRUE(S().CheckedPlugIns().IsEmpty()) << "a raising call leaves the checked set alone";
  EXPECT_EQ(TIEGlobalSettings::PlugInMissingMessage(iepiDADar),
            QStringLiteral("A required library file (vodadevi64.dll or vazod64.dll) was not found or is "
                           "outdated (Version expected: 8.1.6.0)"));
  EXPECT_EQ(TIEGlobalSettings::PlugInMissingMessage(iepiPDFium),
            QStringLiteral("A required library file (zuzov64.dll) was not found"));
  EXPECT_EQ(TIEGlobalSettings::PlugInMissingMessage(iepiImageMagick),
            QStringLiteral("The ImageMagick library could not be found on this system"));
}

TEST_F(Engines, ActivatedPlugInsCount) {
  S().SetActivePlugIns({iepiRUDeduvi});
  EXPECT_TRUE(S().PlugInAvailable({iepiRUDeduvi}, true));
  EXPECT_EQ(S().ActivePlugIns().Bits, 2) << "the vision library has bit value 2";
  EXPECT_FALSE(S().PlugInAvailable({iepiRUDeduvi, iepiLanguages}));
}

TEST_F(Engines, APlainTestTriesALibraryOnce) {
  QStringList paths;
  fBlocker.SetOnLoadPlugIn([&](TObject* Sender, TIEPlugIn, String& Path, bool&) {
    paths << Path;
    EXPECT_EQ(Sender, &S());
  });
  EXPECT_FALSE(S().PlugInAvailable({iepiLanguages}));
  EXPECT_FALSE(S().PlugInAvailable({iepiLanguages}));
  EXPECT_EQ(paths, QStringList{QCoreApplication::applicationDirPath()}) << "once, from the program's folder";
  S().RegisterPlugIns({iepiLanguages}, false);
  EXPECT_FALSE(S().PlugInAvailable({iepiLanguages}, false));
  EXPECT_EQ(paths, (QStringList{QCoreApplication::applicationDirPath(), String()}))
      << "explicit registration tries again, through the system's search";
}

// ---- The loading log -------------------------------------------------------------------------------------------

TEST_F(Engines, LogRecordsSectionsAndAttempts) {
  S().SetDLLLoadingLogEnabled(true);
  S().PlugInAvailable({iepiRUDeduvi, iepiLanguages});
  EXPECT_EQ(S().DLLLoadingLog(),
            QStringLiteral("RUDEDUVI INITIALIZATION...\r\nvodadevi64.dll: 0\r\n"
                           "RUDeduvi: no vision library on this platform\r\n"
                           "\r\n"
                           "IELANG INITIALIZATION...\r\nvirizo64.dll: 0\r\n"
                           "IELang: no language library on this platform\r\n"));
}

TEST_F(Engines, BlockedLoadIsLoggedAndCountsAsMissing) {
  S().SetDLLLoadingLogEnabled(true);
  Block(iepiPDFium);
  EXPECT_FALSE(S().PlugInAvailable({iepiPDFium}));
  EXPECT_TRUE(S().DLLLoadingLog().contains(QCoreApplication::applicationDirPath() + QStringLiteral(": Loading blocked")))
      << S().DLLLoadingLog().toStdString();
}

TEST_F(Engines, DisabledLogRecordsNothing) {
  S().PlugInAvailable({iepiRUDeduvi, iepiDADar});
  EXPECT_EQ(S().DLLLoadingLog(), QStringLiteral("No plug-ins loaded"));
}

TEST_F(Engines, LogStopsGrowingPastItsLimit) {
  S().SetDLLLoadingLogEnabled(true);
  const String line(997, QLatin1Char('x'));  // 999 characters with CR LF
  for (int i = 0; i < 11; ++i) IELogDLLLoading(line);
  const int full = S().DLLLoadingLog().size();
  EXPECT_EQ(full, 11 * 999) << "the line that crosses 10000 characters is still taken";
  IELogDLLLoading(QStringLiteral("dropped"));
  EXPECT_EQ(S().DLLLoadingLog().size(), full);
}

TEST_F(Engines, LoaderLinesReachTheDebugLog) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const String file = dir.filePath(QStringLiteral("debug.log"));
  SetPrintLogFile(file);
  S().PlugInAvailable({iepiLanguages});
  SetPrintLogFile(String());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.contains("IELANG INITIALIZATION...")) << text.toStdString();
  EXPECT_TRUE(text.contains("IELang: no language library on this platform"));
}

TEST_F(Engines, ReleasedLibrariesLoadAgain) {
  if (!SystemHasAnyLibrary(TIEOutsideLibrary::WebP)) GTEST_SKIP() << "libwebp is not installed";
  ASSERT_TRUE(S().PlugInAvailable({iepiWebP}));
  IEReleasePlugInLibraries();
  EXPECT_EQ(IEOutsideLibraryHandle(TIEOutsideLibrary::WebP), nullptr);
  EXPECT_FALSE(S().ActivePlugIns().Contains(iepiWebP));
  EXPECT_TRUE(S().PlugInAvailable({iepiWebP}));
  EXPECT_NE(IEOutsideLibraryHandle(TIEOutsideLibrary::WebP), nullptr);
}

TEST_F(Engines, RelativeLibraryPathsAreRefused) {
  if (!SystemHasAnyLibrary(TIEOutsideLibrary::Archive)) GTEST_SKIP() << "libarchive is not installed";
  IEReleasePlugInLibraries();
  S().SetDLLLoadingLogEnabled(true);
  // A file name the hook made relative would be looked up from the current folder.
  fBlocker.SetOnLoadPlugIn([](TObject*, TIEPlugIn, String& Path, bool&) { Path = QStringLiteral("lib/libarchive.so.13"); });
  EXPECT_FALSE(S().RegisterPlugIns(QStringLiteral("/opt"), {iepiSevenZip}).Contains(iepiSevenZip));
  EXPECT_TRUE(S().DLLLoadingLog().contains(QStringLiteral("lib/libarchive.so.13: 0 (not an absolute path)")));
}

TEST_F(Engines, PlugInFormatsOfTheRegistryServeAsLegacyEngines) {
  Block(iepiWebP);
  Block(iepiPDFium);
  IEReleasePlugInLibraries();
  EXPECT_EQ(S().ActiveWebPEngine(false), ieenNone);
  EXPECT_EQ(S().ActivePDFEngine(true), ieenNone);
  // The ImageMagick WebP format and the plug-in PDF reader.
  TIEFileFormatInfo::AddToRegistry(std::make_unique<TIEFileFormatInfo>(
      8202, QStringLiteral("WebP"), QStringLiteral("WEBP"), TIEReadImageStream{}, TIEWriteImageStream{},
      TIETryImageStream{}, TIECountImageStream{}));
  TIEFileFormatInfo::AddToRegistry(std::make_unique<TIEFileFormatInfo>(
      8196, QStringLiteral("PDF"), QStringLiteral("PDF"), TIEReadImageStream{}, TIEWriteImageStream{},
      TIETryImageStream{}, TIECountImageStream{}));
  EXPECT_EQ(S().ActiveWebPEngine(false), ieenLegacy);
  EXPECT_EQ(S().ActivePDFEngine(true), ieenLegacy);
  IERemoveFileFormat(8202);
  IERemoveFileFormat(8196);
}

}  // namespace

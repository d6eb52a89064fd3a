// The version constants and the status text, with the versions of the
// linked libraries checked against what pkg-config reports for them.
#include "imaging/settings/ie_version.h"

#include "imaging/mio/linked_library_versions.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

namespace {

QStringList StatusLines() { return IEVazuzAdVersion()->Status().split(QStringLiteral("\r\n")); }

TEST(VersionReport, Constants) {
  TIEVersion v;
  EXPECT_EQ(v.VersionStr(), QStringLiteral("14.2.7"));
  EXPECT_EQ(v.DADarVersionStr(), QStringLiteral("8.1.6.0"));
  EXPECT_EQ(v.Version(), 1427);
  EXPECT_EQ(v.DateStr(), QLocale().toString(QDate(2025, 10, 30), QLocale::ShortFormat));
  v.SetVersionStr(QStringLiteral("1.0"));
  EXPECT_EQ(v.VersionStr(), QStringLiteral("14.2.7"));
  EXPECT_EQ(IEVazuzAdVersion(), IEVazuzAdVersion());
}

TEST(VersionReport, StatusLayout) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  EXPECT_EQ(s->GetDebugStr(13), QString());
  EXPECT_EQ(s->GetDebugStr(-1), QString());
  // The first status loads what it asks about; the second shows it loaded.
  StatusLines();
  const QStringList lines = StatusLines();
  ASSERT_EQ(lines.size(), 17);
  EXPECT_EQ(lines[0], QStringLiteral("VazuzAd Version: v14.2.7 (%1)").arg(IEVazuzAdVersion()->DateStr()));
  EXPECT_EQ(lines[1], QString());
  const char* names[] = {"IELang DLL: ", "PDFium DLL: ", "SevenZip DLL: ", "WebP DLL: ", "ImageMagick DLL: "};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(lines[3 + i].startsWith(QString::fromLatin1(names[i]))) << lines[3 + i].toStdString();
  // The language library has no counterpart here.
  EXPECT_EQ(lines[3], QStringLiteral("IELang DLL: Unavailable"));
  EXPECT_EQ(lines[8], QString());
  const char* engines[] = {"JPEG", "PNG", "JPEG2000", "Raw", "PDF", "WebP"};
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(lines[9 + i].startsWith(QString::fromLatin1(engines[i]) + QStringLiteral(" Engines: "))) << lines[9 + i].toStdString();
  EXPECT_EQ(lines[15], QString());
  EXPECT_TRUE(lines[16].startsWith(QStringLiteral("Linked libraries: ")));
  for (int i = 0; i <= 12; ++i) EXPECT_EQ(lines[i < 1 ? 0 : i < 7 ? i + 1 : i + 2], s->GetDebugStr(i)) << i;
}

TEST(VersionReport, CodecLibraryLinesWithItsLibraries) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  // The codec libraries are linked in, so they count as loaded.
  ASSERT_TRUE(s->ActivePlugIns().Contains(iepiDADar) || s->PlugInAvailable({iepiDADar}, false));
  const String line = s->GetDebugStr(1);
  EXPECT_TRUE(line.startsWith(QStringLiteral("DADar DLL: libjpeg 62"))) << line.toStdString();
  EXPECT_TRUE(line.contains(QStringLiteral(", libpng "))) << line.toStdString();
  EXPECT_TRUE(line.contains(QStringLiteral(", OpenJPEG "))) << line.toStdString();
  EXPECT_TRUE(line.contains(QStringLiteral(", LibRaw "))) << line.toStdString();
  EXPECT_EQ(s->GetDebugStr(7), QStringLiteral("JPEG Engines: [DLL], WIC"));
  EXPECT_EQ(s->GetDebugStr(9), QStringLiteral("JPEG2000 Engines: [DLL]"));
}

TEST(VersionReport, LibraryVersionsAgreeWithPkgConfig) {
  if (QStandardPaths::findExecutable(QStringLiteral("pkg-config")).isEmpty()) GTEST_SKIP() << "no pkg-config";
  struct {
    const char* module;
    const char* prefix;
  } cases[] = {{"libpng", "libpng "},     {"zlib", "zlib "},          {"lcms2", "Little CMS "},
               {"libwebp", "libwebp "},   {"libopenjp2", "OpenJPEG "}, {"poppler-cpp", "poppler "},
               {"libarchive", "libarchive "}, {"libavformat", "libavformat "}, {"libdeflate", "libdeflate "}};
  const String libraries = IELinkedLibrariesText();
  for (const auto& c : cases) {
    QProcess p;
    p.start(QStringLiteral("pkg-config"), {QStringLiteral("--modversion"), QString::fromLatin1(c.module)});
    ASSERT_TRUE(p.waitForFinished(10000));
    const String version = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    if (p.exitCode() != 0 || version.isEmpty()) continue;
    EXPECT_TRUE(libraries.contains(QString::fromLatin1(c.prefix) + version)) << c.module << " " << version.toStdString() << " in " << libraries.toStdString();
  }
}

TEST(VersionReport, PlugInVersionsOnlyForActiveMembers) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  TIEVersion v;
  EXPECT_EQ(v.GetPlugInVersion(TIEPlugIn(8)), QString());
  EXPECT_EQ(v.GetPlugInVersion(iepiLanguages), QString());
  if (s->PlugInAvailable({iepiWebP}, false)) {
    EXPECT_TRUE(v.GetPlugInVersion(iepiWebP).startsWith(QStringLiteral("1."))) << v.GetPlugInVersion(iepiWebP).toStdString();
    EXPECT_EQ(s->GetDebugStr(5), QStringLiteral("WebP DLL: v") + v.GetPlugInVersion(iepiWebP));
  }
  if (s->PlugInAvailable({iepiSevenZip}, false)) {
    const String line = s->GetDebugStr(4);
    EXPECT_TRUE(line.startsWith(QStringLiteral("SevenZip DLL: v3."))) << line.toStdString();
  }
}

TEST(VersionReport, ClipboardCopies) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  TIEGlobalSettings* s = IEGetGlobalSettings();
  const bool logging = s->DLLLoadingLogEnabled();
  s->SetDLLLoadingLogEnabled(false);
  clipboard->setText(QStringLiteral("before"));
  s->CopyIEStatusToClipboard(false, true);
  EXPECT_EQ(clipboard->text(), QString());
  s->CopyIEStatusToClipboard(true, false);
  EXPECT_EQ(clipboard->text(), IEVazuzAdVersion()->Status());
  s->SetDLLLoadingLogEnabled(true);
  s->CopyIEStatusToClipboard(true, true);
  EXPECT_EQ(clipboard->text(), IEVazuzAdVersion()->Status() + QStringLiteral("\r\n\r\n") + s->DLLLoadingLog());
  s->SetDLLLoadingLogEnabled(logging);
}

}  // namespace

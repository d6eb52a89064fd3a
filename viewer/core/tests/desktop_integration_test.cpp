// The wallpaper hand-over and the per-user file associations, checked with
// desktop-file-validate and xdg-mime in temporary XDG folders.
#include "viewer/core/file_associations.h"
#include "viewer/core/wallpaper_commands.h"

#include "suite/wallpaper.h"
#include "testsupport/outside_tools.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// The XDG folders pointed at temporary ones for one test.
class TXdgFolders {
 public:
  TXdgFolders() {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP"}) {
      fOld.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    }
    qputenv("XDG_DATA_HOME", fData.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", fConfig.path().toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
  }
  ~TXdgFolders() {
    for (const auto& old : fOld) {
      if (old.Set) qputenv(old.Name, old.Value);
      else qunsetenv(old.Name);
    }
  }
  TAssociationPlaces Places(const QString& Executable) const {
    return TAssociationPlaces{fData.path(), fConfig.path(), Executable};
  }
  QString DataPath(const QString& Rel) const { return QDir(fData.path()).filePath(Rel); }
  QString ConfigPath(const QString& Rel) const { return QDir(fConfig.path()).filePath(Rel); }

  // What a tool says with these folders.
  outside_tools::TToolResult Run(const QString& Tool, const QStringList& Args) const {
    return outside_tools::RunInstalledTool(Tool, Args);
  }

 private:
  struct TOld {
    const char* Name;
    QByteArray Value;
    bool Set;
  };
  QTemporaryDir fData, fConfig;
  std::vector<TOld> fOld;
};

TFileTypeChoice Choose(std::initializer_list<int> Boxes) {
  TFileTypeChoice choice{};
  for (int b : Boxes) choice[size_t(b - 1)] = true;
  return choice;
}

QString DefaultFor(const TXdgFolders& Xdg, const QString& Type) {
  const auto r = Xdg.Run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), Type});
  return QString::fromUtf8(r.Out).trimmed();
}

}  // namespace

TEST(WallpaperCommands, WindowShowsPictureFolderAndMode) {
  TWallpaperForm1 form;
  String error;
  for (const String& mode : WallpaperModes) {
    ASSERT_TRUE(FillWallpaperForm(&form, QStringLiteral("/photos/sea side/beach.jpg"), mode, &error));
    EXPECT_EQ(form.PictureValueLabel->text(), QStringLiteral("beach.jpg"));
    EXPECT_EQ(form.inValueLabel->text(), QStringLiteral("/photos/sea side/"));
    EXPECT_EQ(form.ModeValueLabel->text(), mode);
  }
  EXPECT_FALSE(FillWallpaperForm(&form, QStringLiteral("/photos/a.jpg"), QStringLiteral("Sideways"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("Sideways"))) << error.toStdString();
  EXPECT_EQ(form.ModeValueLabel->text(), QStringLiteral("Filled"));
}

TEST(WallpaperCommands, PictureIsReadByTheImagingLibrary) {
  TXdgFolders xdg;
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("tiny.png"));
  QImage image(6, 4, QImage::Format_RGB32);
  image.fill(qRgb(10, 200, 30));
  ASSERT_TRUE(image.save(source, "PNG"));
  String error;
  ASSERT_TRUE(SaveWallpaperFromFile(source, error)) << error.toStdString();
  const QImage saved(WallpaperImagePath());
  ASSERT_FALSE(saved.isNull()) << WallpaperImagePath().toStdString();
  EXPECT_EQ(saved.size(), image.size());
  EXPECT_EQ(saved.pixel(3, 2), image.pixel(3, 2));
  const QString broken = dir.filePath(QStringLiteral("broken.png"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(broken, QByteArray("\x89PNG\r\n\x1a\n", 8)));
  EXPECT_FALSE(SaveWallpaperFromFile(broken, error));
  EXPECT_TRUE(error.contains(broken)) << error.toStdString();
}

TEST(FileAssociations, GroupsAndDesktopEntry) {
  EXPECT_EQ(FileTypeGroups()[0].Id, QStringLiteral("FR1"));
  EXPECT_EQ(FileTypeGroups()[1].Extensions, (QStringList{QStringLiteral("jpg"), QStringLiteral("jpe"), QStringLiteral("jpeg")}));
  EXPECT_EQ(FileTypeGroups()[22].Extensions.size(), 36);
  EXPECT_EQ(FileTypeGroups()[22].Caption, QStringLiteral("*.CRW;*.CR2;*.CR3;*.DNG;*.NEF;*.RAW;*.RAF;*.X3F..."));
  if (!outside_tools::ToolAvailable(QStringLiteral("desktop-file-validate"))) GTEST_SKIP() << "desktop-file-utils missing";
  QTemporaryDir dir;
  // Program paths a desktop entry must quote and escape.
  for (const QString& exe : {QStringLiteral("/opt/viewer/Viewer"), QStringLiteral("/opt/my viewer/$HOME \"x\" 100%/Viewer"),
                             QStringLiteral("/opt/back\\slash/Viewer")}) {
    const QString file = dir.filePath(QStringLiteral("orlenta-viewer.desktop"));
    const String entry = ViewerDesktopEntry(exe, {QStringLiteral("image/jpeg"), QStringLiteral("image/x-orlenta-fax")});
    ASSERT_TRUE(outside_tools::WriteFileBytes(file, entry.toUtf8()));
    const auto r = outside_tools::RunInstalledTool(QStringLiteral("desktop-file-validate"), {file});
    EXPECT_TRUE(r.Ok() && r.Out.isEmpty()) << exe.toStdString() << ": " << r.Out.toStdString();
  }
  String error;
  EXPECT_TRUE(ViewerDesktopEntry(QStringLiteral("/opt/a\nb/Viewer"), {}, &error).isEmpty());
  EXPECT_TRUE(error.contains(QStringLiteral("line break")));
}

TEST(FileAssociations, RegisterAndUnregisterTouchOnlyOurEntries) {
  for (const char* tool : {"xdg-mime", "update-mime-database", "desktop-file-validate"})
    if (!outside_tools::ToolAvailable(QString::fromLatin1(tool))) GTEST_SKIP() << tool << " missing";
  TXdgFolders xdg;
  // xdg-mime passes over an entry whose program is not there.
  const TAssociationPlaces places = xdg.Places(QCoreApplication::applicationFilePath());
  // Another program is the default for PNG and for JPEG before us.
  const QString mimeapps = xdg.ConfigPath(QStringLiteral("mimeapps.list"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(
      mimeapps, "[Default Applications]\nimage/png=other.desktop\nimage/jpeg=other.desktop\n# a comment\n"));
  ASSERT_TRUE(QDir().mkpath(xdg.DataPath(QStringLiteral("applications"))));
  ASSERT_TRUE(outside_tools::WriteFileBytes(
      xdg.DataPath(QStringLiteral("applications/other.desktop")),
      "[Desktop Entry]\nType=Application\nName=Other\nExec=" + QCoreApplication::applicationFilePath().toUtf8() +
          " %F\nMimeType=image/png;image/jpeg;\n"));

  String error;
  EXPECT_EQ(RegisterFileTypes(TFileTypeChoice{}, true, &error, places), TAssociationResult::NothingChosen);
  EXPECT_FALSE(QFileInfo::exists(xdg.DataPath(QStringLiteral("applications/") + ViewerDesktopFileName)));

  // JPEG, and FAX and the G3 group, which the shared database may not know.
  ASSERT_EQ(RegisterFileTypes(Choose({2, 13, 16}), true, &error, places), TAssociationResult::Done) << error.toStdString();
  const QString desktop = xdg.DataPath(QStringLiteral("applications/") + ViewerDesktopFileName);
  const auto validate = outside_tools::RunInstalledTool(QStringLiteral("desktop-file-validate"), {desktop});
  EXPECT_TRUE(validate.Ok() && validate.Out.isEmpty()) << validate.Out.toStdString();
  EXPECT_EQ(DefaultFor(xdg, QStringLiteral("image/jpeg")), ViewerDesktopFileName);
  EXPECT_EQ(DefaultFor(xdg, QStringLiteral("image/png")), QStringLiteral("other.desktop"));
  // Every extension of the chosen groups now has a type whose default we are.
  QStringList own;
  const QStringList types = MimeTypesOfChoice(Choose({2, 13, 16}), &own);
  for (const QString& type : types) EXPECT_EQ(DefaultFor(xdg, type), ViewerDesktopFileName) << type.toStdString();
  if (!own.isEmpty()) {
    const QString package = xdg.DataPath(QStringLiteral("mime/packages/") + ViewerMimePackageName);
    ASSERT_TRUE(QFileInfo::exists(package));
    const QString xml = QString::fromUtf8(outside_tools::ReadFileBytes(package));
    for (const QString& ext : own) EXPECT_TRUE(xml.contains(QStringLiteral("\"*.") + ext + u'"')) << ext.toStdString();
  }
  // PNG is added later; the JPEG entries stay.
  ASSERT_EQ(RegisterFileTypes(Choose({18}), true, &error, places), TAssociationResult::Done) << error.toStdString();
  EXPECT_EQ(DefaultFor(xdg, QStringLiteral("image/png")), ViewerDesktopFileName);
  EXPECT_EQ(DefaultFor(xdg, QStringLiteral("image/jpeg")), ViewerDesktopFileName);

  // Unregistering JPEG leaves PNG ours and removes only our JPEG default.
  ASSERT_EQ(RegisterFileTypes(Choose({2}), false, &error, places), TAssociationResult::Done) << error.toStdString();
  EXPECT_NE(DefaultFor(xdg, QStringLiteral("image/jpeg")), ViewerDesktopFileName);
  EXPECT_EQ(DefaultFor(xdg, QStringLiteral("image/png")), ViewerDesktopFileName);
  const QString text = QString::fromUtf8(outside_tools::ReadFileBytes(mimeapps));
  EXPECT_TRUE(text.contains(QStringLiteral("# a comment"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("image/jpeg=orlenta"))) << text.toStdString();

  // Unregistering the rest removes our entry and our definitions.
  ASSERT_EQ(RegisterFileTypes(Choose({13, 16, 18}), false, &error, places), TAssociationResult::Done) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(desktop));
  EXPECT_FALSE(QFileInfo::exists(xdg.DataPath(QStringLiteral("mime/packages/") + ViewerMimePackageName)));
  EXPECT_FALSE(QString::fromUtf8(outside_tools::ReadFileBytes(mimeapps)).contains(ViewerDesktopFileName));
}

TEST(FileAssociations, UnwritableFolderSaysSo) {
  if (!outside_tools::ToolAvailable(QStringLiteral("update-mime-database"))) GTEST_SKIP() << "shared-mime-info missing";
  TXdgFolders xdg;
  QTemporaryDir dir;
  // A data folder that is a file cannot be written, whoever we are.
  const QString notAFolder = dir.filePath(QStringLiteral("data"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(notAFolder, "a file"));
  TAssociationPlaces places = xdg.Places(QCoreApplication::applicationFilePath());
  places.DataHome = notAFolder;
  String error;
  EXPECT_EQ(RegisterFileTypes(Choose({2, 16}), true, &error, places), TAssociationResult::Failed);
  EXPECT_TRUE(error.contains(notAFolder)) << error.toStdString();
  EXPECT_EQ(outside_tools::ReadFileBytes(notAFolder), QByteArray("a file"));
  EXPECT_FALSE(QFileInfo::exists(xdg.ConfigPath(QStringLiteral("mimeapps.list"))));
}

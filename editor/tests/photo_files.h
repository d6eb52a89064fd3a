// Photos made for the Editor's file commands and what outside programs
// (djpeg, exiftool, exiv2, ImageMagick) read back from them.
#pragma once

#include "testsupport/outside_tools.h"
#include "editor/tests/editor_run_fixture.h"
#include "testsupport/program_run.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace photo_files {

using namespace outside_tools;

// The first of Tools that is not installed; empty when all are.
inline QString MissingTool(const QStringList& Tools) {
  for (const QString& t : Tools)
    if (!ToolAvailable(t)) return t;
  return {};
}

// A picture with detail in every 8 x 8 block, of a size that is no whole
// number of blocks, so that a transform's edge handling shows.
inline QImage Pattern(int Width = 100, int Height = 76) {
  QImage image(Width, Height, QImage::Format_RGB32);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) image.setPixel(x, y, qRgb((x * 5) % 256, (y * 7) % 256, ((x + y) * 3) % 256));
  return image;
}

// exiftool's assignments applied to File in place; false when it failed.
inline bool ExifToolWrite(const QString& File, const QStringList& Assignments) {
  QStringList args{QStringLiteral("-q"), QStringLiteral("-overwrite_original")};
  args << Assignments << File;
  return RunInstalledTool(QStringLiteral("exiftool"), args).Ok();
}

// A JPEG photograph as cameras write them: EXIF with maker, orientation, GPS
// and a thumbnail, IPTC keywords, an XMP title and a comment.
inline QString CameraPhoto(const QString& Folder, const QString& Name, int Orientation = 1) {
  const QString path = QDir(Folder).filePath(Name);
  const QString thumb = QDir(Folder).filePath(QStringLiteral("thumb-source.jpg"));
  if (!Pattern().save(path, "JPEG", 90) || !Pattern(40, 30).save(thumb, "JPEG", 80)) return {};
  const bool ok = ExifToolWrite(path, {QStringLiteral("-Make=Cam"), QStringLiteral("-Orientation#=%1").arg(Orientation),
                                       QStringLiteral("-GPSLatitude=48.5"), QStringLiteral("-GPSLatitudeRef=N"),
                                       QStringLiteral("-IPTC:Keywords=word"), QStringLiteral("-XMP-dc:Title=Title"),
                                       QStringLiteral("-Comment=note"), QStringLiteral("-ThumbnailImage<=") + thumb});
  QFile::remove(thumb);
  return ok ? path : QString();
}

// The pixels djpeg decodes; empty when it cannot.
inline QByteArray Decoded(const QString& Jpeg) {
  const TToolResult r = RunInstalledTool(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), Jpeg});
  return r.Ok() ? r.Out : QByteArray();
}

// What exiftool finds, one key a tag ("IFD0:Make"), numbers as numbers.
inline QJsonObject ExifToolRead(const QString& File) {
  const TToolResult r = RunInstalledTool(
      QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-G1"), File});
  return QJsonDocument::fromJson(r.Out).array().at(0).toObject();
}

// exiv2's list of every tag of File.
inline QString Exiv2Read(const QString& File) {
  return QString::fromUtf8(RunInstalledTool(QStringLiteral("exiv2"), {QStringLiteral("-pa"), File}).Out);
}

class EditorFiles : public EditorRunTest {
 protected:
  // Runs the script after the files opened, then quits; fields are joined by tabs.
  QStringList Run(const QStringList& Files, const QStringList& Script, const QString& Tag = QStringLiteral("run")) {
    QStringList lines{QStringLiteral("until\tFormTabsBar\tcount\t%1").arg(Files.size())};
    lines << Script << QStringLiteral("quit");
    return fRun->Run(QStringLiteral(EDITOR_EXE), Files, lines, Tag);
  }
};

}  // namespace photo_files

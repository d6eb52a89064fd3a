// Real camera and phone photographs from Debian's sample packages, and what
// exiftool and exiv2 read of their metadata, so that a test can tell which
// tags a write changed: exiftool's values of every group (the file system's
// and the computed ones left out, the thumbnail as a digest of its bytes)
// and exiv2's EXIF entries with their types and counts. Tests skip when the
// tools or the packages are missing.
#pragma once

#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

namespace photo_metadata {

// Cameras and phones of different makers and both byte orders: a Nikon
// D2H photo edited in Photoshop (APP13 resources beside its IPTC), an HTC
// One M8 and an iPhone 4S (big-endian, GPS), a Panasonic DMC-GF1 and a
// Meizu M5 Note (maker notes, entries out of order).
inline constexpr const char* kRealPhotoPaths[] = {
    "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/sample1.jpg",
    "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/geodegrees_as_string.jpg",
    "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/has-lens-info.jpg",
    "/usr/libexec/installed-tests/gdk-pixbuf/bug143608-comment.jpg",
    "/usr/libexec/installed-tests/gdk-pixbuf/issue70.jpg",
};

// Why a test of Photo cannot run on this machine, or an empty text: the
// tools or the photo are missing, or (with ValidOnly) its EXIF block is not
// valid, so the outside readers judge no copy of it (its GPS position is
// text and its camera's name sits in the EXIF directory).
inline QString MissingFor(const char* Photo, bool ValidOnly);

// Those of them that are installed.
inline QStringList RealPhotos() {
  QStringList found;
  for (const char* path : kRealPhotoPaths)
    if (QFileInfo::exists(QString::fromLatin1(path))) found << QString::fromLatin1(path);
  return found;
}

inline bool HaveTools() { return outside_tools::ToolAvailable("exiftool") && outside_tools::ToolAvailable("exiv2"); }

inline QString MissingFor(const char* Photo, bool ValidOnly) {
  const QString path = QString::fromLatin1(Photo);
  if (!HaveTools()) return QStringLiteral("exiftool or exiv2 is not installed");
  if (!QFileInfo::exists(path))
    return path + QStringLiteral(" is not installed (golang-github-rwcarlsen-goexif-dev, gdk-pixbuf-tests)");
  if (ValidOnly && path.endsWith(QStringLiteral("geodegrees_as_string.jpg"))) return QStringLiteral("not valid EXIF");
  return {};
}

// A test over one of the real photos, its parameter: skipped where
// MissingFor says so (ValidOnly as there); fPhoto is the photo's path, fDir a
// folder of the test's own.
template <bool ValidOnly>
class TRealPhotoTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (const QString missing = MissingFor(GetParam(), ValidOnly); !missing.isEmpty())
      GTEST_SKIP() << missing.toStdString();
    fPhoto = QString::fromLatin1(GetParam());
  }
  QTemporaryDir fDir;
  QString fPhoto;
};

// Lines without those that start with one of Prefixes ("[IFD1] ",
// "Exif.Thumbnail.").
inline QStringList Without(const QStringList& Lines, const QStringList& Prefixes) {
  QStringList kept;
  for (const QString& line : Lines)
    if (std::none_of(Prefixes.begin(), Prefixes.end(), [&](const QString& P) { return line.startsWith(P); }))
      kept << line;
  return kept;
}

// What exiftool reads of a file: every tag as "[Group] Name=value" (-a -G1
// -n), repeated tags as often as they occur, the binary ones (thumbnails)
// with the digest of their bytes; and the warnings of its validation.
struct TExifToolView {
  QStringList Tags;
  QStringList Warnings;
};

inline TExifToolView ExifToolRead(const QString& Path) {
  const outside_tools::TToolResult r = outside_tools::RunTool(
      "exiftool", {"-validate", "-a", "-G1", "-s", "-n", "-all", "-warning", "-x", "Composite:all", Path});
  TExifToolView view;
  static const QRegularExpression line(QStringLiteral("^\\[([^\\]]+)\\]\\s+(\\S+)\\s*: ?(.*)$"));
  QStringList binary;
  for (const QByteArray& raw : r.Out.split('\n')) {
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(raw));
    if (!m.hasMatch()) continue;
    const QString group = m.captured(1), name = m.captured(2), value = m.captured(3);
    if (group == u"ExifTool") {
      // The validation's lines come twice: once among the tags, once after.
      if (name == u"Warning" && !view.Warnings.contains(value)) view.Warnings << value;
      continue;
    }
    if (group == u"System" || group == u"File") continue;
    if (value.startsWith(QStringLiteral("(Binary data "))) binary << QStringLiteral("-%1:%2").arg(group, name);
    view.Tags << QStringLiteral("[%1] %2=%3").arg(group, name, value);
  }
  // One digest of every binary value, in order: a changed thumbnail shows.
  if (!binary.isEmpty()) {
    const outside_tools::TToolResult bytes = outside_tools::RunTool("exiftool", QStringList{"-b", "-a"} + binary + QStringList{Path});
    view.Tags << QStringLiteral("[binary] %1=%2").arg(binary.join(u' '),
                                                      QString::fromLatin1(QCryptographicHash::hash(bytes.Out, QCryptographicHash::Sha1).toHex()));
  }
  return view;
}

// exiv2's EXIF entries: "key type count value" (-PEkycv), one a line.
inline QStringList Exiv2Entries(const QString& Path) {
  const outside_tools::TToolResult r = outside_tools::RunTool("exiv2", {"-PEkycv", Path});
  QStringList entries;
  for (const QByteArray& raw : r.Out.split('\n')) {
    QString entry = QString::fromUtf8(raw).simplified();
    // A maker note or a long table stands as the digest of its text.
    if (entry.size() > 200)
      entry = entry.section(u' ', 0, 2) + u' ' +
              QString::fromLatin1(QCryptographicHash::hash(entry.toUtf8(), QCryptographicHash::Sha1).toHex());
    if (!entry.isEmpty()) entries << entry;
  }
  return entries;
}

// The lines of After that Before does not have, and those of Before that
// After lost, each marked "+" or "-"; repeated lines count one by one.
inline QStringList Changes(QStringList Before, QStringList After) {
  QStringList changes;
  for (const QString& line : Before) {
    const qsizetype at = After.indexOf(line);
    if (at >= 0) After.removeAt(at);
    else changes << QStringLiteral("- ") + line;
  }
  for (const QString& line : After) changes << QStringLiteral("+ ") + line;
  return changes;
}

// Changes whose tag is not one of Expected ("[IFD0] ImageDescription" or
// "Exif.Image.ImageDescription").
inline QStringList Unexpected(const QStringList& Changes, const QStringList& Expected) {
  QStringList left;
  for (const QString& change : Changes) {
    bool known = false;
    for (const QString& tag : Expected) {
      const QString body = change.mid(2);
      if (body.startsWith(tag + u'=') || body.startsWith(tag + u' ')) known = true;
    }
    if (!known) left << change;
  }
  return left;
}

}  // namespace photo_metadata

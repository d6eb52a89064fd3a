// Outside judges of the EXIF blocks we write: a small JPEG made by cjpeg with
// our block spliced in as its APP1 segment, then read by exiftool (values,
// and its verbose walk for warnings) and exiv2. Tests skip when a tool is
// missing. Every program runs through QProcess with an argument list.
#pragma once

#include "imaging/metadata/exif_fields.h"
#include "testsupport/outside_tools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace exif_oracles {

inline bool Have(const char* Tool) { return outside_tools::ToolAvailable(QString::fromLatin1(Tool)); }

inline bool Run(const QString& Program, const QStringList& Args, QByteArray* Out = nullptr, QByteArray* Err = nullptr) {
  const outside_tools::TToolResult r = outside_tools::RunTool(Program, Args, {}, 60000);
  if (!r.Finished) return false;
  if (Out != nullptr) *Out = r.Out;
  if (Err != nullptr) *Err = r.Err;
  return r.Ok();
}

// A 16 x 8 grey JPEG made by cjpeg in Dir; empty when cjpeg fails.
inline QByteArray SmallJpeg(const QTemporaryDir& Dir) {
  const QString ppm = Dir.filePath(QStringLiteral("small.ppm"));
  const QString jpg = Dir.filePath(QStringLiteral("small.jpg"));
  QFile f(ppm);
  if (!f.open(QIODevice::WriteOnly)) return {};
  QByteArray body("P6\n16 8\n255\n");
  for (int i = 0; i < 16 * 8; ++i) body.append(3, char(i * 2));
  f.write(body);
  f.close();
  if (!Run(QStringLiteral("cjpeg"), {QStringLiteral("-outfile"), jpg, ppm})) return {};
  QFile j(jpg);
  if (!j.open(QIODevice::ReadOnly)) return {};
  return j.readAll();
}

// The payload of the first APP1 segment holding an EXIF block; empty when
// the JPEG has none.
inline std::vector<uint8_t> ExifPayload(const QByteArray& Jpeg) {
  const auto* d = reinterpret_cast<const uint8_t*>(Jpeg.constData());
  const qsizetype n = Jpeg.size();
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return {};
  qsizetype p = 2;
  while (p + 4 <= n && d[p] == 0xFF) {
    const uint8_t marker = d[p + 1];
    if (marker == 0xDA || marker == 0xD9) break;
    const qsizetype length = (qsizetype(d[p + 2]) << 8) | d[p + 3];
    if (length < 2 || p + 2 + length > n) break;
    if (marker == 0xE1 && IEIsExifHeader(d + p + 4, length - 2)) return std::vector<uint8_t>(d + p + 4, d + p + 2 + length);
    p += 2 + length;
  }
  return {};
}

// Jpeg with an APP1 segment holding Payload spliced in right after SOI.
inline QByteArray WithApp1(const QByteArray& Jpeg, const std::vector<uint8_t>& Payload) {
  const int64_t length = int64_t(Payload.size()) + 2;
  QByteArray out = Jpeg.left(2);
  out.append(char(0xFF));
  out.append(char(0xE1));
  out.append(char((length >> 8) & 0xFF));
  out.append(char(length & 0xFF));
  out.append(reinterpret_cast<const char*>(Payload.data()), qsizetype(Payload.size()));
  out.append(Jpeg.mid(2));
  return out;
}

inline QString WriteFile(const QTemporaryDir& Dir, const QString& Name, const QByteArray& Bytes) {
  const QString path = Dir.filePath(Name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(Bytes);
  return path;
}

// exiftool -j -n -G1 of one file: tags keyed "Group:Name".
inline QJsonObject ExifToolValues(const QString& Path) {
  QByteArray out;
  if (!Run(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-G1"), Path}, &out))
    return {};
  const QJsonArray a = QJsonDocument::fromJson(out).array();
  return a.isEmpty() ? QJsonObject() : a.first().toObject();
}

// The warning lines of exiftool's verbose walk, plus any warning tag.
inline QStringList ExifToolWarnings(const QString& Path) {
  QByteArray out, err;
  Run(QStringLiteral("exiftool"), {QStringLiteral("-v3"), Path}, &out, &err);
  QStringList warnings;
  // Lines of the walk look like "  | | Warning = ..."; tag names such as
  // BlurWarning are values, not complaints.
  for (const QByteArray& raw : (out + "\n" + err).split('\n')) {
    QString line = QString::fromUtf8(raw);
    while (!line.isEmpty() && (line[0] == QLatin1Char(' ') || line[0] == QLatin1Char('|'))) line.remove(0, 1);
    if (line.startsWith(QStringLiteral("Warning")) || line.startsWith(QStringLiteral("Error"))) warnings << line;
  }
  const QJsonObject values = ExifToolValues(Path);
  for (auto it = values.begin(); it != values.end(); ++it)
    if (it.key().endsWith(QStringLiteral(":Warning"))) warnings << it.value().toString();
  return warnings;
}

// exiv2's EXIF keys with their plain values (-PEkv): key -> value text.
// Its complaints (stderr) go to Warnings when asked for.
inline QMap<QString, QString> Exiv2Values(const QString& Path, QStringList* Warnings = nullptr) {
  QByteArray out, err;
  Run(QStringLiteral("exiv2"), {QStringLiteral("-PEkv"), Path}, &out, &err);
  if (Warnings != nullptr)
    for (const QByteArray& line : err.split('\n'))
      if (!line.trimmed().isEmpty()) *Warnings << QString::fromUtf8(line);
  QMap<QString, QString> values;
  for (const QByteArray& raw : out.split('\n')) {
    const QString line = QString::fromUtf8(raw);
    const int keyEnd = int(line.indexOf(QLatin1Char(' ')));
    if (keyEnd <= 0) continue;
    values.insert(line.left(keyEnd), line.mid(keyEnd).trimmed());
  }
  return values;
}

}  // namespace exif_oracles

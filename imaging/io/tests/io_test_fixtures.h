// Small fixtures of the I/O front end's tests: outside tools run with an
// argument list, files made by them in a test's temporary folder, and byte
// helpers. Tests that need a tool skip when it is missing.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace iotest {

struct TToolResult {
  bool Ran = false;
  int ExitCode = -1;
  QByteArray Out, Err;
};

inline QString Tool(const char* Name) { return QStandardPaths::findExecutable(QString::fromLatin1(Name)); }

// Runs Program with Args (never through a shell), feeding Input on stdin.
inline TToolResult Run(const QString& Program, const QStringList& Args, const QByteArray& Input = {}) {
  TToolResult r;
  if (Program.isEmpty()) return r;
  QProcess p;
  p.start(Program, Args);
  if (!p.waitForStarted(30000)) return r;
  if (!Input.isEmpty()) p.write(Input);
  p.closeWriteChannel();
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.Ran = p.exitStatus() == QProcess::NormalExit;
  r.ExitCode = p.exitCode();
  r.Out = p.readAllStandardOutput();
  r.Err = p.readAllStandardError();
  return r;
}

inline QByteArray ReadAll(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString& Path, const QByteArray& Data) {
  QFile f(Path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Data) == Data.size();
}

// A binary PPM of W x H with a smooth pattern that differs per Seed.
inline QByteArray MakePPM(int W, int H, int Seed = 0) {
  QByteArray ppm = QByteArrayLiteral("P6\n") + QByteArray::number(W) + ' ' + QByteArray::number(H) + "\n255\n";
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      ppm.append(char((x * 255 / (W > 1 ? W - 1 : 1) + Seed) & 0xFF));
      ppm.append(char((y * 255 / (H > 1 ? H - 1 : 1) + 2 * Seed) & 0xFF));
      ppm.append(char(((x + y) * 4 + 3 * Seed) & 0xFF));
    }
  return ppm;
}

// A JPEG made by cjpeg into Dir/Name; empty when cjpeg is missing or fails.
inline QString MakeJpeg(const QDir& Dir, const QString& Name, int W, int H, int Seed = 0) {
  const QString path = Dir.filePath(Name);
  const TToolResult r = Run(Tool("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("90"),
                                             QStringLiteral("-outfile"), path}, MakePPM(W, H, Seed));
  return r.Ran && r.ExitCode == 0 && QFile::exists(path) ? path : QString();
}

// djpeg's PPM of a JPEG file; empty when djpeg is missing or fails.
inline QByteArray DecodeWithDjpeg(const QString& Path) {
  const TToolResult r = Run(Tool("djpeg"), {QStringLiteral("-ppm"), Path});
  return r.Ran && r.ExitCode == 0 ? r.Out : QByteArray();
}

// The files of the hostile sample folders whose names end in one of Exts
// (lower case, without dot).
inline QStringList HostileSamples(const QStringList& Exts) {
  const QStringList folders = {
      QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images/fail"),
      QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images/randomly-modified"),
      QStringLiteral("/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/corrupt"),
  };
  QStringList files;
  for (const QString& folder : folders) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
      const QString ext = QFileInfo(name).suffix().toLower();
      if (Exts.contains(ext)) files << dir.filePath(name);
    }
  }
  return files;
}

}  // namespace iotest

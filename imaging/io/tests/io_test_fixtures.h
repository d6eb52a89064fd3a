// Small fixtures of the I/O front end's tests: outside tools run with an
// argument list, files made by them in a test's temporary folder, and byte
// helpers. Tests that need a tool skip when it is missing.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "testsupport/outside_tools.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace iotest {

struct TToolResult {
  bool Ran = false;
  int ExitCode = -1;
  QByteArray Out, Err;
};

// The tool's path on PATH; empty (Run then runs nothing) when it is missing.
inline QString Tool(const char* Name) { return outside_tools::FindTool(QString::fromLatin1(Name)); }

// Runs Program with Args (never through a shell), feeding Input on stdin.
inline TToolResult Run(const QString& Program, const QStringList& Args, const QByteArray& Input = {}) {
  const outside_tools::TToolResult t = outside_tools::RunTool(Program, Args, Input, 120000);
  TToolResult r;
  if (!t.Finished) return r;
  r.Ran = t.NormalExit;
  r.ExitCode = t.ExitCode;
  r.Out = t.Out;
  r.Err = t.Err;
  return r;
}

inline QByteArray ReadAll(const QString& Path) { return outside_tools::ReadFileBytes(Path); }

inline bool WriteAll(const QString& Path, const QByteArray& Data) { return outside_tools::WriteFileBytes(Path, Data); }

// A binary PPM of W x H with a smooth pattern that differs per Seed.
inline QByteArray MakePPM(int W, int H, int Seed = 0) {
  QByteArray ppm = outside_tools::PnmHeader(3, W, H);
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

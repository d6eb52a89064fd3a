// Outside programs as independent judges in tests: finding them on PATH,
// running them with an argument list (never through a shell) under a time
// limit, the files they read and write, and the PNM images that the JPEG
// and netpbm tools take and give. Tests skip when a tool is missing.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace outside_tools {

// How long a tool may take to start, and by default to finish; the limits
// only guard against a stuck tool.
constexpr int kToolStartMs = 30000;
constexpr int kToolTimeoutMs = 300000;

// The full path of Name found on PATH; empty when it is not installed.
inline QString FindTool(const QString& Name) { return QStandardPaths::findExecutable(Name); }
inline bool ToolAvailable(const QString& Name) { return !FindTool(Name).isEmpty(); }

struct TToolResult {
  bool Started = false;     // the program was found and started
  bool Finished = false;    // it ended within the time limit (else it was killed)
  bool NormalExit = false;  // it ended without a crash
  int ExitCode = -1;
  QByteArray Out, Err;  // its standard output and error, when it finished

  bool Ok() const { return NormalExit && ExitCode == 0; }
};

// Runs Program (a name looked up on PATH, or a path) with Args, Input on its
// standard input, which is closed after it. A tool that outlives TimeoutMs
// (negative: no limit) is killed and reported as not finished. An empty
// Program is not run.
inline TToolResult RunTool(const QString& Program, const QStringList& Args, const QByteArray& Input = {},
                           int TimeoutMs = kToolTimeoutMs) {
  TToolResult r;
  if (Program.isEmpty()) return r;
  QProcess p;
  p.start(Program, Args);
  if (!p.waitForStarted(kToolStartMs)) return r;
  r.Started = true;
  if (!Input.isEmpty()) p.write(Input);
  p.closeWriteChannel();
  if (!p.waitForFinished(TimeoutMs)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.Finished = true;
  r.NormalExit = p.exitStatus() == QProcess::NormalExit;
  r.ExitCode = p.exitCode();
  r.Out = p.readAllStandardOutput();
  r.Err = p.readAllStandardError();
  return r;
}

// RunTool of a tool that must be on PATH: a missing one is not started.
inline TToolResult RunInstalledTool(const QString& Name, const QStringList& Args, const QByteArray& Input = {},
                                    int TimeoutMs = kToolTimeoutMs) {
  return RunTool(FindTool(Name), Args, Input, TimeoutMs);
}

// Whole files; empty on a read failure, false on a write failure.
inline QByteArray ReadFileBytes(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteFileBytes(const QString& Path, const QByteArray& Bytes) {
  QFile f(Path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Bytes) == Bytes.size();
}

inline std::vector<uint8_t> ToVector(const QByteArray& Bytes) { return std::vector<uint8_t>(Bytes.begin(), Bytes.end()); }

inline QByteArray ToByteArray(const std::vector<uint8_t>& Bytes) {
  return QByteArray(reinterpret_cast<const char*>(Bytes.data()), qsizetype(Bytes.size()));
}

// An 8-bit PNM image, rows top first, samples in file order (R, G, B or grey).
struct TPnm {
  int32_t Width = 0, Height = 0, Channels = 0;
  std::vector<uint8_t> Data;
  uint8_t* Row(int32_t y) { return Data.data() + size_t(y) * size_t(Width) * size_t(Channels); }
  const uint8_t* Row(int32_t y) const { return Data.data() + size_t(y) * size_t(Width) * size_t(Channels); }
};

// A binary PGM (P5) or PPM (P6) with maxval 255; false for anything else or
// when the samples are cut short.
inline bool ParsePnm(const QByteArray& Bytes, TPnm& Image) {
  const char* p = Bytes.constData();
  const char* end = p + Bytes.size();
  if (Bytes.size() < 2 || p[0] != 'P' || (p[1] != '5' && p[1] != '6')) return false;
  Image.Channels = p[1] == '6' ? 3 : 1;
  p += 2;
  int values[3];
  for (int& v : values) {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t' || *p == '#')) {
      if (*p == '#')
        while (p < end && *p != '\n') p++;
      else
        p++;
    }
    v = 0;
    while (p < end && *p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
  }
  p++;
  Image.Width = values[0];
  Image.Height = values[1];
  const size_t n = size_t(Image.Width) * size_t(Image.Height) * size_t(Image.Channels);
  if (values[2] != 255 || p > end || size_t(end - p) < n) return false;
  Image.Data.assign(reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p) + n);
  return true;
}

// The header of a binary PGM (one channel) or PPM (three) with samples up
// to MaxVal (two bytes each, big-endian, above 255).
inline QByteArray PnmHeader(int32_t Channels, int32_t Width, int32_t Height, int32_t MaxVal = 255) {
  return QByteArray(Channels == 3 ? "P6\n" : "P5\n") + QByteArray::number(Width) + ' ' + QByteArray::number(Height) +
         '\n' + QByteArray::number(MaxVal) + '\n';
}

inline QByteArray EncodePnm(const TPnm& Image) {
  QByteArray out = PnmHeader(Image.Channels, Image.Width, Image.Height);
  out.append(reinterpret_cast<const char*>(Image.Data.data()), qsizetype(Image.Data.size()));
  return out;
}

// A python3 that has numpy: the one on PATH, else the system's (a Python
// of its own on PATH may lack the system's packages); empty when none.
inline QString NumpyPython() {
  static const QString found = [] {
    for (const QString& p : {FindTool(QStringLiteral("python3")), QStringLiteral("/usr/bin/python3")})
      if (!p.isEmpty() && RunTool(p, {QStringLiteral("-c"), QStringLiteral("import numpy")}).Ok()) return p;
    return QString();
  }();
  return found;
}

}  // namespace outside_tools

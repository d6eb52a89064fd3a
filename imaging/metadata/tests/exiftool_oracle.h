// exiftool as an independent judge of what an EXIF value means: the tests
// let it store values in small EXIF files (it makes them from nothing) and
// read back how it shows them, then compare that with our text forms.
//
// Every queued file is written in one exiftool run (-execute between the
// commands) and read in one more, so a table of cases costs two processes.
#pragma once

#include "testsupport/outside_tools.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

class ExifToolOracle {
 public:
  static bool Available() { return outside_tools::ToolAvailable(QStringLiteral("exiftool")); }

  // A number as exiftool should read it: every digit a double holds.
  static QString Num(double Value) { return QString::number(Value, 'g', 17); }

  // Queues a new EXIF file made from the assignments ("-Tag=Value", or
  // "-Tag#=Value" for a value before exiftool's print conversion); returns
  // its index in the results of Read.
  int Add(const QStringList& Assignments) {
    fQueued.push_back(Assignments);
    return int(fQueued.size()) - 1;
  }

  // Writes the queued files; false with exiftool's messages in Error.
  bool Write(QString& Error) {
    QStringList args;
    for (size_t i = 0; i < fQueued.size(); ++i) {
      if (i > 0) args << QStringLiteral("-execute");
      args << QStringLiteral("-q") << QStringLiteral("-o") << FilePath(i) << fQueued[i];
    }
    return Run(args, nullptr, Error);
  }

  // The tags of every queued file, keyed "Group:Tag" (exiftool's -G1 names).
  // With Numeric the values are exiftool's numbers (-n), else its print forms.
  // Error is empty unless exiftool failed.
  std::vector<QJsonObject> Read(const QStringList& Tags, bool Numeric, const QStringList& Extra, QString& Error) {
    QStringList args{QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("-G1")};
    if (Numeric) args << QStringLiteral("-n");
    args << Extra << Tags;
    for (size_t i = 0; i < fQueued.size(); ++i) args << FilePath(i);
    QByteArray out;
    std::vector<QJsonObject> result(fQueued.size());
    if (!Run(args, &out, Error)) return result;
    const QJsonArray files = QJsonDocument::fromJson(out).array();
    for (const QJsonValue& v : files) {
      const QJsonObject o = v.toObject();
      const QString name = QDir(o.value(QStringLiteral("SourceFile")).toString()).dirName();
      for (size_t i = 0; i < fQueued.size(); ++i)
        if (QDir(FilePath(i)).dirName() == name) result[i] = o;
    }
    return result;
  }

  // A value of a result as text ("1/128", "4", "33.8688").
  static QString Text(const QJsonObject& File, const QString& Key) {
    return File.value(Key).toVariant().toString();
  }

 private:
  QString FilePath(size_t Index) const { return fDir.filePath(QStringLiteral("case%1.exif").arg(Index)); }

  static bool Run(const QStringList& Args, QByteArray* Out, QString& Error) {
    // A guard against a stuck tool, not a measurement.
    const outside_tools::TToolResult r = outside_tools::RunTool(QStringLiteral("exiftool"), Args, {}, 120000);
    if (!r.Finished) {
      Error = QStringLiteral("exiftool did not run");
      return false;
    }
    if (Out != nullptr) *Out = r.Out;
    const bool ok = r.Ok();
    Error = ok ? QString() : QStringLiteral("exiftool failed: ") + QString::fromUtf8(r.Err);
    return ok;
  }

  QTemporaryDir fDir;
  std::vector<QStringList> fQueued;
};

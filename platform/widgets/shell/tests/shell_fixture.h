// A temporary folder tree for the shell tests, and what outside tools say
// about it.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>

#include <unistd.h>

#include <ostream>

// Readable failure output for the texts the tests compare.
inline void PrintTo(const QString& S, std::ostream* Os) { *Os << '"' << S.toStdString() << '"'; }

class TShellFixture {
 public:
  TShellFixture() { dir.setAutoRemove(true); }

  QString Path(const QString& Relative = {}) const {
    return Relative.isEmpty() ? dir.path() : dir.path() + QLatin1Char('/') + Relative;
  }
  void MakeFolder(const QString& Relative) const { QDir().mkpath(Path(Relative)); }
  void MakeFile(const QString& Relative, const QByteArray& Content = "x") const {
    QDir().mkpath(QFileInfo(Path(Relative)).path());
    QFile f(Path(Relative));
    if (f.open(QIODevice::WriteOnly)) f.write(Content);
  }
  void MakeLink(const QString& Target, const QString& Relative) const {
    (void)symlink(QFile::encodeName(Target).constData(), QFile::encodeName(Path(Relative)).constData());
  }
  QByteArray Read(const QString& Relative) const {
    QFile f(Path(Relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  bool Exists(const QString& Relative) const { return QFileInfo::exists(Path(Relative)) || QFileInfo(Path(Relative)).isSymLink(); }

  // The names find lists directly in Folder, sorted; FoldersOnly counts links
  // to folders as folders, as the views do.
  static QStringList FindNames(const QString& Folder, bool FoldersOnly = false) {
    QProcess p;
    QStringList args;
    args << Folder << QStringLiteral("-mindepth") << QStringLiteral("1") << QStringLiteral("-maxdepth")
         << QStringLiteral("1");
    if (FoldersOnly) args << QStringLiteral("-xtype") << QStringLiteral("d");
    args << QStringLiteral("-printf") << QStringLiteral("%f\\n");
    p.start(QStringLiteral("find"), args);
    p.waitForFinished(60000);
    QStringList names = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::sort(names.begin(), names.end());
    return names;
  }

  QTemporaryDir dir;
};

// Runs the event loop until Done holds; false after a generous bound, which
// only guards against a hang and measures nothing.
inline bool WaitFor(const std::function<bool()>& Done) { return QTest::qWaitFor(Done, 30000); }

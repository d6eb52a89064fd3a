// Settings and hand-over files as the program tests lay them out and read
// them back: a write makes the folders on the way, a read of a file that is
// not there gives "<missing>", which no test ever writes.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace settings_files {

inline void Write(const QString& Path, const QByteArray& Data) {
  QDir().mkpath(QFileInfo(Path).path());
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
  ASSERT_EQ(f.write(Data), Data.size()) << Path.toStdString();
}

inline QByteArray Read(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace settings_files

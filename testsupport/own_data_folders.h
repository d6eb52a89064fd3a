// The data and cache folders of a whole test run, in a temporary folder of
// its own: what the code under test keeps there never lands in the home of
// whoever runs the tests. A test that points them at folders of its own
// calls PutBackDataFolders() at its end.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

// Made once, in the test program's main, around all the tests.
class TOwnDataFolders {
 public:
  TOwnDataFolders() {
    Data() = QFile::encodeName(fFolder.filePath(QStringLiteral("data")));
    Cache() = QFile::encodeName(fFolder.filePath(QStringLiteral("cache")));
    PutBack();
  }
  static void PutBack() {
    qputenv("XDG_DATA_HOME", Data());
    qputenv("XDG_CACHE_HOME", Cache());
  }

 private:
  static QByteArray& Data() {
    static QByteArray value;
    return value;
  }
  static QByteArray& Cache() {
    static QByteArray value;
    return value;
  }
  QTemporaryDir fFolder;
};

inline void PutBackDataFolders() { TOwnDataFolders::PutBack(); }

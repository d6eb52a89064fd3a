// The data and cache folders of a whole test run, in a temporary folder of
// its own: what the code under test keeps there never lands in the home of
// whoever runs the tests. A test that points them at folders of its own
// calls PutBackDataFolders() at its end.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace own_data_folders {

struct TValues {
  QByteArray Data, Cache;
};

inline TValues& RunValues() {
  static TValues values;
  return values;
}

inline void Put(const char* Name, const QByteArray& Value) {
  if (Value.isEmpty())
    qunsetenv(Name);
  else
    qputenv(Name, Value);
}

}  // namespace own_data_folders

// Made once, in the test program's main, around all the tests.
class TOwnDataFolders {
 public:
  TOwnDataFolders() {
    own_data_folders::TValues& v = own_data_folders::RunValues();
    v.Data = QFile::encodeName(fFolder.filePath(QStringLiteral("data")));
    v.Cache = QFile::encodeName(fFolder.filePath(QStringLiteral("cache")));
    PutBack();
  }
  static void PutBack() {
    const own_data_folders::TValues& v = own_data_folders::RunValues();
    own_data_folders::Put("XDG_DATA_HOME", v.Data);
    own_data_folders::Put("XDG_CACHE_HOME", v.Cache);
  }

 private:
  QTemporaryDir fFolder;
};

inline void PutBackDataFolders() { TOwnDataFolders::PutBack(); }

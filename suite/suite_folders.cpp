// The XDG folders are read from the environment at every call, so that a
// test (or a user) that points them elsewhere is followed at once.
#include "suite/suite_folders.h"

#include "platform/rtl/safe_save.h"

#include <QCoreApplication>
#include <QDir>

namespace {

String XdgFolder(const char* Variable, const char* FallbackBelowHome, bool Create) {
  String path = qEnvironmentVariable(Variable);
  // The XDG rules ignore relative values: they would depend on the working folder.
  if (path.isEmpty() || !QDir::isAbsolutePath(path)) path = QDir::homePath() + u'/' + QString::fromLatin1(FallbackBelowHome);
  path = QDir::cleanPath(path);
  if (Create) QDir().mkpath(path);
  return path;
}

}  // namespace

String GetAppDataFolder(bool Create) { return XdgFolder("XDG_CONFIG_HOME", ".config", Create); }
String GetLocalAppDataFolder(bool Create) { return XdgFolder("XDG_DATA_HOME", ".local/share", Create); }
String GetCacheFolder(bool Create) { return XdgFolder("XDG_CACHE_HOME", ".cache", Create); }

String SettingsFolder() { return GetAppDataFolder(false) + u'/' + SuiteFolderName; }
String LocalSettingsFolder() { return GetLocalAppDataFolder(false) + u'/' + SuiteFolderName; }
String ThumbnailCacheFolder() { return GetCacheFolder(false) + u'/' + SuiteFolderName + QStringLiteral("/Cache"); }

String SettingsFile(const String& Name) { return SettingsFolder() + u'/' + Name; }

bool CreateSettingsFolders() {
  bool ok = true;
  for (const String& folder : {SettingsFolder(), LocalSettingsFolder()}) {
    // The parent is the user's own folder; it is made too when a fresh
    // account has none. What stopped it is told now: the save that fails
    // later can only guess.
    String reason;
    if (MakeFolders(folder, &reason)) continue;
    qWarning("Settings folder not made: %s", qUtf8Printable(reason));
    ok = false;
  }
  return ok;
}

String ProgramFolder() {
  String folder = QCoreApplication::applicationDirPath();
  return folder.isEmpty() ? QDir::currentPath() : folder;
}

void RemoveStaleSettingsCopies(const QStringList& Extra) {
  RemoveStaleSaveCopies(QStringList{SettingsFolder(), LocalSettingsFolder(), ThumbnailCacheFolder()} + Extra);
}

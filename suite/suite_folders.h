// Where the programs of the suite keep their files on a Linux desktop: the
// settings folder under the user's configuration folder, the local folder
// for data that is kept but not configuration (the wallpaper image), the
// cache folder for the thumbnail album, and the folder of the programs.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

// The name of the suite's folder inside each of the user's folders.
inline const String SuiteFolderName = QStringLiteral("Orlenta Viewer");

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config. No trailing '/'. With Create the folder is made
// when missing.
String GetAppDataFolder(bool Create);
// The user's data folder: $XDG_DATA_HOME when absolute, else ~/.local/share.
String GetLocalAppDataFolder(bool Create);
// The user's cache folder: $XDG_CACHE_HOME when absolute, else ~/.cache.
String GetCacheFolder(bool Create);

// ".../Orlenta Viewer" under each of them (not created).
String SettingsFolder();
String LocalSettingsFolder();
// ".../Orlenta Viewer/Cache" under the cache folder (not created).
String ThumbnailCacheFolder();

// A file in the settings folder.
String SettingsFile(const String& Name);

// Makes the settings folder and the local one when missing (with the user's
// folders above them), as every main window does when it is created. False
// when one cannot be made; the reason is logged as a warning.
bool CreateSettingsFolders();

// Removes what a killed save of ours left in the settings, local settings
// and cache folders (and in Extra), so that a leftover copy does not wait
// for the next save into the same folder. Every program calls it at start.
void RemoveStaleSettingsCopies(const QStringList& Extra = {});

// The folder of the running executable, without a trailing '/'.
String ProgramFolder();

// "Explore" and "properties": the desktop's file manager shows a folder or
// the properties of objects, asked over D-Bus (org.freedesktop.FileManager1).
// Without one, a folder is opened with xdg-open, started with an argument
// list; properties then have no one to show them and fail with a message.
// No path ever passes through a shell command line.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <functional>

// Shows Folder in the file manager. False with a message in Error when
// neither the file manager nor xdg-open could be reached.
bool ShellExploreFolder(const String& Folder, String& Error);
// Shows the properties of Paths. False with a message in Error when no file
// manager answers.
bool ShellShowProperties(const QStringList& Paths, String& Error);

// For tests: receives each request in place of the desktop, the file
// manager's method ("ShowFolders", "ShowItemProperties") and the locations.
// Its answer stands for the file manager's. An empty hook restores the desktop.
using TShellVerbHook = std::function<bool(const String& Method, const QStringList& Uris)>;
void SetShellVerbHookForTest(TShellVerbHook Hook);

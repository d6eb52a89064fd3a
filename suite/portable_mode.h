// Portable mode: the suite's settings files travel in the program folder.
// At start they are copied into the settings folder, at the end back, and
// only then, when nothing else of the suite still runs, removed.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <functional>

inline const String PortableMarkerName = QStringLiteral("Portable.txt");
inline const String PortableMarkerText = QStringLiteral("Started as portable");

// The nine settings files of the suite, in copy order.
const QStringList& PortableSettingsFiles();

// Viewer, Velora, Editor and Search: the programs that share the folder
// with TesselineViewer.
bool OtherSuiteProgramRunning();
// Whether any of these programs (bare executable names) runs.
bool AnySuiteProgramRunning(const QStringList& Programs);

struct TPortableFolders {
  String ProgramFolder;
  String SettingsFolder;
};

// A folder portable mode may copy into or remove files from: not empty, not
// the root, absolute. Error says why not.
bool IsUsablePortableFolder(const String& Folder, String* Error = nullptr);

// At start. StartedPortable: the first parameter is exactly "/portable".
// Writes the marker when started portable; copies the files in when started
// portable, or when the marker lies beside the program and no other program
// of the suite runs (a plain start must work on the portable copies, or its
// defaults would go back over them at the end). Returns whether it copied.
bool PortableCopyIn(const TPortableFolders& Folders, bool StartedPortable, bool OthersRunning, String* Error = nullptr);

// Whether the end must copy back: started with "/portable" as the one
// parameter, or the marker is there.
bool PortableCopyBackApplies(const TPortableFolders& Folders, const QStringList& Arguments);

// At the end: copies each settings file back over the program folder's
// copy, reads it back to check size and content, and only when every copy
// checked out and no other program of the suite runs, removes those nine
// files from the settings folder (the folder too when left empty) and the
// marker. Nothing else is deleted. False with Error when a copy failed;
// nothing is removed then.
bool PortableCopyBack(const TPortableFolders& Folders, bool OthersRunning, String* Error = nullptr);

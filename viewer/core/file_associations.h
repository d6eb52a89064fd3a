// Making the Viewer the program that opens groups of image file types, for
// this user only: a desktop entry of our own, MIME definitions for the
// extensions the shared MIME database does not know, and the user's default
// for each type through xdg-mime. Nothing needs root and no system file is
// touched; unregistering removes only the entries written here.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <array>

inline constexpr int FileTypeGroupCount = 23;
inline const String ViewerDesktopFileName = QStringLiteral("orlenta-viewer.desktop");
inline const String ViewerMimePackageName = QStringLiteral("orlenta-viewer.xml");
// The prefix of the MIME types we define ourselves.
inline const String ViewerMimeTypePrefix = QStringLiteral("image/x-orlenta-");

// One check box of the association page: its identifier ("FR1"...), its
// caption, its hint and the extensions (lower case, without the dot).
struct TFileTypeGroup {
  String Id;
  String Caption;
  String Hint;
  QStringList Extensions;
};
const std::array<TFileTypeGroup, FileTypeGroupCount>& FileTypeGroups();

using TFileTypeChoice = std::array<bool, FileTypeGroupCount>;

// Where the user's files go and which program the desktop entry starts.
struct TAssociationPlaces {
  String DataHome;    // $XDG_DATA_HOME: applications/ and mime/
  String ConfigHome;  // $XDG_CONFIG_HOME: mimeapps.list
  String Executable;  // the Viewer
  static TAssociationPlaces Default();
};

// The MIME type each extension of the chosen groups opens as: the shared
// database's, or one of ours for an extension it does not know.
QStringList MimeTypesOfChoice(const TFileTypeChoice& Choice, QStringList* OwnExtensions = nullptr);

// The desktop entry that opens the given MIME types with Executable. Empty,
// with a reason, for a path a desktop entry cannot carry (a line break).
String ViewerDesktopEntry(const String& Executable, const QStringList& MimeTypes, String* Error = nullptr);

// The readers of the files registering leaves for later: the MIME types a
// desktop entry's text lists on its MimeType line, and the text of a
// mimeapps.list without our desktop entry among the programs of Types in
// its default and added sections, every other line as it was (Changed
// tells whether anything went).
QStringList DesktopEntryMimeTypes(const String& Text);
String MimeAppsWithoutOurDefaults(const String& Text, const QStringList& Types, bool& Changed);

enum class TAssociationResult { Done, NothingChosen, Failed };

// Registers (or unregisters) the chosen groups. Registering adds their types
// to our desktop entry and makes it the user's default for each; MIME
// definitions of our own are added for unknown extensions. Unregistering
// removes those types from our entry, our defaults for them and our own
// definitions, and leaves every default another program holds. No group
// chosen: nothing happens. Failed, with a message, when a file cannot be
// written or xdg-mime is missing or fails.
TAssociationResult RegisterFileTypes(const TFileTypeChoice& Choice, bool Register, String* Error = nullptr,
                                     const TAssociationPlaces& Places = TAssociationPlaces::Default());

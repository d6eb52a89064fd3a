// Handing the selection to the suite's other programs and to the external
// programs the user chose. Every program is started by an argument list; what
// a suite program should work on travels in a file of the settings folder
// (the hand-over lists, Velora.ini) written completely before it starts.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

inline const String VeloraIniName = QStringLiteral("Velora.ini");
inline const String CustomShowName = QStringLiteral("CustomShow.txt");

enum class THandOverResult {
  Started,
  ProgramMissing,  // the program is not beside the Viewer: nothing was done
  Failed,          // Error says why
  NotAnImage,      // external programs receive images only: nothing was done
};

// Where the programs are and where their files go; the defaults are the
// running program's folder and the suite's settings folder.
struct THandOverPlaces {
  String ProgramDir;
  String SettingsDir;
  static THandOverPlaces Default();
};

// Whether the suite's program of that name is there to be handed work.
bool SuiteProgramThere(const String& Program, const THandOverPlaces& Places = THandOverPlaces::Default());

// Writes Paths (in their order, folders too) as the hand-over list of the
// Editor or of TesselineViewer and starts it. Nothing is written when the
// program is missing; a list that cannot be written starts nothing.
THandOverResult HandToEditor(const QStringList& Paths, String* Error = nullptr,
                             const THandOverPlaces& Places = THandOverPlaces::Default());
THandOverResult HandToTesselineViewer(const QStringList& Paths, String* Error = nullptr,
                                      const THandOverPlaces& Places = THandOverPlaces::Default());

// Velora's folder list after handing it Folder: Folder alone unless Append,
// else the old ";"-separated list with Folder added at its end when it is not
// in it yet (no folder twice, empty entries dropped).
String VeloraFolderList(const String& OldList, const String& Folder, bool Append);

// Removes an old custom show, puts Folder into Velora.ini (section "Velora",
// key "Folder"; appended when Velora's own "AppendToCurrentFolders_Down"
// option says so) and starts Velora. Every other section and key of the file
// stays; the file is written as UTF-16 with a byte-order mark.
THandOverResult HandToVelora(const String& Folder, String* Error = nullptr,
                             const THandOverPlaces& Places = THandOverPlaces::Default());

// Writes Entries unchanged (custom-show lines keep their fields) as Velora's
// custom show, whether or not Velora is there, then starts Velora without
// arguments when it is.
THandOverResult HandCustomShowToVelora(const QStringList& Entries, String* Error = nullptr,
                                       const THandOverPlaces& Places = THandOverPlaces::Default());

// Starts Search with Folder as its one argument, or with none when Folder is empty.
THandOverResult HandToSearch(const String& Folder, String* Error = nullptr,
                             const THandOverPlaces& Places = THandOverPlaces::Default());

// Opens FileName (an image a reader knows, else nothing happens) in the
// external program of a chooser row: ProgramPath with Parameters split into
// arguments and the file as an argument of its own; with an empty path the
// desktop's own program for the file's type.
THandOverResult OpenWithProgram(const String& ProgramPath, const String& Parameters, const String& FileName,
                                String* Error = nullptr);

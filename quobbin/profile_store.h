// The files behind Quobbin's profiles: which settings files belong to each
// program, where a profile's copies live ("Orlenta Viewer/Profiles/<program>/
// <profile>"), and the checks that keep every write and deletion inside
// that folder.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <vector>

struct TProfileProgram {
  String Caption;         // tab caption
  String Prefix;          // prefix of the page's control names
  String Executable;      // the program's executable file name
  String Folder;          // its folder under Profiles
  QStringList Files;      // a profile's files, in copy order
  QStringList ResetFiles; // the files a reset deletes
  String RunningMessage;
};

// The five programs in tab order.
const std::vector<TProfileProgram>& ProfilePrograms();

inline constexpr int MaxProfileNameLength = 50;

// Whether Name can name a profile folder: one path component, no '/' or
// '\', no leading dot, no control characters, not blank (the settings file
// keeps names trimmed, so one of spaces only would come back empty), at most
// 50 characters. False with the message to show.
bool CheckProfileName(const String& Name, String& Message);

String ProfilesFolder();
String ProgramProfilesFolder(const TProfileProgram& Program);
String ProfileFolder(const TProfileProgram& Program, const String& Name);

// True when Folder, as it resolves on disk (links followed), is exactly the
// profile folder it should be, inside the profiles folder of the settings
// folder. A link planted in its place fails this.
bool IsInsideProfiles(const String& Folder, const TProfileProgram& Program, const String& Name);

// Copies a settings file atomically over Target (kept whole when anything
// fails). False when Source is missing or cannot be copied, with the reason
// in Error when given.
bool CopySettingsFile(const String& Source, const String& Target, String* Error = nullptr);

// Makes Folder when it is missing. False with the reason ("permission
// denied", ...) in Error otherwise.
bool MakeProfileFolder(const String& Folder, String& Error);

// Why Path (a file or folder) cannot be removed from its folder: the
// system's reason, or an empty text when nothing forbids it.
String RemovalFailureReason(const String& Path);

// The names of the profile folders of Program found on disk (links and names
// no profile may have are left out), sorted.
QStringList ProfilesOnDisk(const TProfileProgram& Program);

// File-name helpers of the load and save paths and the folder views:
// extensions and filter lists, drive and share parts, file existence, sizes
// and times, and the name filters of the folder views.
//
// Paths here use '/' as the delimiter. Drive letters and \\server\share
// names are recognised by ExtractDriveOrShare only, for texts that carry them.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

// Empty for an empty path, else the path ending in one '/'.
String IncludeTrailingDelimiterSafe(const String& Path);
// The part up to and including the last '/', and the part after it.
String ExtractFilePathW(const String& Path);
String ExtractFileNameW(const String& Path);

// The extension of the file-name part (from its last "." on) in lower case;
// WithDot false drops the dot. Empty when there is none.
String ExtractFileExtLower(const String& FileName, bool WithDot);
String ExtractFileExtLowerW(const String& FileName, bool WithDot);
AnsiString ExtractFileExtLowerAnsi(const AnsiString& FileName, bool WithDot);

// The name's extension equals Ext (dot included), ignoring case.
bool FileExtIs(const String& FileName, const String& Ext);
// Ext (dot optional) occurs in a ";"-separated mask list such as
// "*.JPG;*.png", ignoring case, by a plain substring test of Ext + ";" in
// List + ";". "*.*" and "*.*;" take every extension; an extension of fewer
// than 2 characters with its dot is never found otherwise.
bool ExtIsInFilterList(const String& Ext, const String& List);
bool FileIsInFilterList(const String& FileName, const String& List);
// The first extension of a filter: from its first "." up to the next ";"
// ("*.jpg;*.jpeg" gives ".jpg"); empty when there is no ".".
String FirstExtOfFilter(const String& Filter);
// "C:" for "C:\x"; "\\srv\share" for "\\srv\share\dir\f.jpg" (the whole
// path when nothing follows the share); otherwise empty.
String ExtractDriveOrShare(const String& Path);
// The file name without folder and extension; a name that is only an
// extension (".jpg") stays whole.
String ExtractFileNameNoExt(const String& Path);

// True when the file exists and is not a folder: the platform's test when the
// global setting UseDefaultFileExists is on, else the file's attributes.
bool FileExistsEx(const String& FileName);
// File names are always wide here, so this is FileExistsEx.
bool FileExistsExW(const String& FileName);

// A platform file time: 100-nanosecond units since 1601-01-01 UTC.
using TIEFileTime = uint64_t;
// The local date-time of a file time; 0 for 0 or a time that cannot be
// converted.
TDateTime FileTimeToLocalDateTime(TIEFileTime FileTime);
// The reverse: a local date-time to a file time; 0 when it cannot be converted.
TIEFileTime LocalDateTimeToFileTime(TDateTime DateTime);

// Size of the first directory entry matching Path ("*" and "?" allowed in
// the name part); 0 when none.
int64_t GetFileSizeByName(const String& Path);
// The first entry matching Path is a folder.
bool IsDirectoryByName(const String& Path);
// Size and local creation and modification times of the first entry matching
// Path. False when there is none or anything fails (outputs stay 0); a
// creation time the system cannot give takes the modification time.
bool GetFileSizeAndTimes(const String& Path, int64_t& Size, TDateTime& Created, TDateTime& Modified);

// What a folder view lists.
enum TIEFolderFileTypes : uint8_t { iefAllImages, iefAllImagesAndVideos, iefAllFiles, iefCustom };
// The list options for a folder view's file types: unknown formats for
// iefAllFiles and iefCustom, videos for all but iefAllImages, and for
// iefCustom the mask as "jpg,png" (from "*.jpg;*.png"; "*" becomes empty).
void FolderFileTypesToOptions(TIEFolderFileTypes FileTypes, const String& FilterMask, bool& AllowUnknownFormats,
                              bool& IncludeVideoFiles, String& Mask);

// Name filters of the folder views. Kind 0: contains, 1: begins with,
// 2: ends with, 3: whole name.
enum : int32_t { iefkContains = 0, iefkBeginsWith = 1, iefkEndsWith = 2, iefkWholeName = 3 };
// Pattern is Filter in upper case without its markers: "\"x\"" whole name,
// "*x*" contains, "x*" begins with, "*x" ends with, otherwise contains;
// empty for "*".
void ParseFilenameFilter(const String& Filter, String& Pattern, int32_t& Kind);
// An empty Pattern, or a Kind outside 0..3, matches every name.
bool MatchFilenameFilter(const String& Name, const String& Pattern, int32_t Kind);
bool FilenameMatchesFilter(const String& Name, const String& Filter);

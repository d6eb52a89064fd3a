// Small routines every program of the suite uses: delimited fields, token
// replacement, file names and sizes, byte-count and exposure texts, whether
// a program of the suite runs, folder deletion and window placement on a
// monitor. None of them keeps state or shows a message.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

class QWidget;

enum TSizeFormatType { sfByte, sfKB, sfMB, sfGB, sfAuto };

// The piece between the (N-2)-th and the (N-1)-th delimiter, the start of
// the text counting as the 0-th: N = 2 gives the first piece. A piece needs
// a delimiter after it to be found; N below 2 gives the empty text.
String GetDelimitedField(const String& Text, QChar Delimiter, int32_t N);

// Replaces every occurrence of Search, searching again from the start after
// each replacement, so that occurrences a replacement brings into being are
// replaced too. A replacement that itself contains Search would never run
// out of occurrences: then each occurrence is replaced once, left to right.
String ReplaceAll(const String& Text, const String& Search, const String& Replacement);

// The file-name part of Path with the first occurrence of its extension
// removed ("x.jpg.jpg" gives "x.jpg"); the whole name without an extension.
String FileNameWithoutExt(const String& Path);

// Removes the folder with everything in it, for good. Symbolic links inside
// are removed, never followed. True when the folder is gone.
bool DeleteFolder(const String& Folder);

// Shell folder identifiers that callers ask for.
constexpr int32_t CSIDL_PERSONAL = 0x0005;
constexpr int32_t CSIDL_MYMUSIC = 0x000D;
constexpr int32_t CSIDL_MYVIDEO = 0x000E;
constexpr int32_t CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int32_t CSIDL_APPDATA = 0x001A;
constexpr int32_t CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int32_t CSIDL_MYPICTURES = 0x0027;

// The desktop folder a shell identifier stands for (the XDG folders; the
// application-data ones as GetAppDataFolder and GetLocalAppDataFolder give
// them), created with Create. Empty for an identifier with no counterpart.
String GetSpecialFolderPath(int32_t Folder, bool Create);

// Creation, last-access and last-write times of a file that can be opened
// for reading, as day counts: the UTC times shifted by the zone's standard
// offset only (summer time is never added, so the texts built from them do
// not jump by an hour between seasons). False, outputs untouched, when the
// file cannot be opened. (The platform's GetFileTimes gives local times in
// another order; this one keeps the suite's order under its own name.)
bool GetSuiteFileTimes(const String& Path, TDateTime& Creation, TDateTime& LastAccess, TDateTime& LastWrite);

// The file's size in bytes as decimal text; "-1" when it does not exist.
String GetFileSizeText(const String& Path);

int64_t RoundUpToKilobytes(int64_t Bytes);
// "1,234 KB", "2.50 MB": thousands separators, Decimals decimals (none for
// bytes and kilobytes), a blank and the unit.
String FormatByteSize(int64_t Bytes, TSizeFormatType Unit, int32_t Decimals);
// Exposure time in seconds as a photographer writes it ("1/250", "3/10", "2").
String FormatExposureTime(double Seconds);
// APEX shutter-speed value as "1/" and 2 to its power.
String FormatShutterSpeed(double Value);

// True when a process of this user runs whose executable (as /proc/<pid>/exe
// gives it) has exactly this file name, letter case included, and that keeps
// its settings where ours are: the same configuration folder from its
// environment (XDG_CONFIG_HOME, else HOME's .config). A program run on other
// settings (another session's, a test's) cannot be writing ours. The
// kernel's short process name is never used: it is cut to 15 characters.
bool IsProcessRunning(const String& ExecutableName);

int32_t SystemMonitorCount();
int32_t AbsDifference(int32_t A, int32_t B);

// Places the window on monitor Index (the primary one when Index is beyond
// the count): filling it, centred on it, or at the same offset from its
// corner as on the current monitor; Clamp keeps the window inside it.
bool MoveWindowToMonitor(QWidget* Window, uint8_t Index, bool Centre, bool Clamp, bool FullArea);

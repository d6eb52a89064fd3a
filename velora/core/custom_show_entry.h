// Custom show entries: one line of CustomShow.txt or of a .VFL list, either a
// bare full path or nine fields each followed by "|" (path, style, step,
// delay, pause, pause unit, background colour, frame width, frame colour).
//
// A path may itself hold "|" on Linux. The eight settings never do, so a
// full entry is read from its end: the last eight fields are the settings
// and everything before them, bars included, is the path; a line that does
// not end in "|" is a bare path whole. This is the rule of the suite's
// favourites files (FavouriteEntryPath), which the Viewer's favourites
// window applies to the same lists. A path without a bar reads exactly as
// before, so files written earlier still load, and a path with bars needs
// no escape at all.
#pragma once

#include "platform/graphics/colors.h"
#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <cstdint>
#include <vector>

inline const String CustomShowFileName = QStringLiteral("CustomShow.txt");

// Ranges the show's controls accept; a number outside is brought into range.
constexpr int32_t CustomStyleMin = 0, CustomStyleMax = 176;
constexpr int32_t CustomStepMin = 1, CustomStepMax = 200;
constexpr int32_t CustomDelayMin = 1, CustomDelayMax = 200;
constexpr int32_t CustomPauseMin = 1, CustomPauseMax = 600;
constexpr int32_t CustomFrameWidthMin = 0, CustomFrameWidthMax = 10;

struct TCustomShowEntry {
  String Path;
  bool HasSettings = false;  // false: a bare path, shown with the show's settings
  int32_t Style = 0;
  int32_t Step = 8;
  int32_t Delay = 30;
  int32_t Pause = 5;
  String PauseUnit = QStringLiteral("Seconds");  // "Seconds", "Minutes" or "Hours"
  TColor BackgroundColor = clDefault;
  int32_t FrameWidth = 0;
  TColor FrameColor = clDefault;
};

// True for "Seconds", "Minutes" and "Hours" (the unit button's captions).
bool IsCustomPauseUnit(const String& Unit);

// Colour text as entries keep it: a colour name, a decimal or "$" hex number,
// or "#" with six or three hex digits (red, green, blue).
bool ParseCustomShowColor(const String& Text, TColor& Color);

// Reads one line. False, with Error naming the field and its text, when a
// line ending in "|" lacks a field or a field does not convert; Entry is
// then untouched.
bool ParseCustomShowEntry(const String& Line, TCustomShowEntry& Entry, String& Error);

// The line for Entry: the bare path, or the nine fields each followed by "|".
String FormatCustomShowEntry(const TCustomShowEntry& Entry);

// The file an entry names: the path of a full entry, else the whole line
// (FavouriteEntryPath, so Velora and the Viewer name the same file).
String CustomShowEntryPath(const String& Line);

// List lines name files on this machine only: an absolute path. URLs and
// paths into archives or other machines are refused and never fetched.
bool IsLocalListPath(const String& Path);

struct TCustomShowList {
  std::vector<TCustomShowEntry> Entries;
  QStringList Lines;      // the accepted lines as read, in order
  QStringList Problems;   // one readable message per skipped line
  int32_t SkippedNotLocal = 0;
  int32_t SkippedBroken = 0;
};

// Parses list lines: empty lines are dropped, broken entries and lines that
// are no local path are skipped with a message, the rest kept in order.
TCustomShowList ParseCustomShowLines(const QStringList& Lines);

// Reads a custom show file (UTF-16 with byte-order mark, or UTF-8 or the
// 8-bit code page without one). False with Error when it cannot be read.
bool ReadCustomShowFile(const String& FileName, TCustomShowList& List, String& Error);

// Replaces FileName at once with the lines as UTF-16 with byte-order mark.
bool WriteCustomShowFile(const String& FileName, const QStringList& Lines, String& Error);

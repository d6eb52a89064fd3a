// The file filter of the Viewer's lists: a text of "|"-separated patterns,
// each compared whole with a key made from a file's extension. There are no
// wildcards: "*.JPG" matches the key "*.JPG", and whether keys carry the "*"
// is decided by the first character of the whole text. Folders always pass.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

inline const String DefaultCustomFilter = QStringLiteral("*.JPG|*.JPEG|*.JPE|*.GIF|*.TIF|*.TIFF|*.PNG|*.PSD|*.JP2");

struct TFilterPreset {
  String Name;      // the menu caption
  String Patterns;  // the text put into the filter box (empty for the custom one)
};

// The 29 presets, index 0 the custom filter.
const std::vector<TFilterPreset>& FilterPresets();

// The patterns of a filter text, upper-cased: split at "|" and at blanks
// (a blank stays inside a pattern enclosed in double quotes, which go); "||"
// and a final "|" give empty patterns.
QStringList SplitFilterPatterns(const String& Filter);

// Whether a file named Name (its path or name) passes Filter.
bool FilterAllowsFile(const String& Filter, const String& Name);
// The same with the patterns split once, for a folder's many files.
bool FilterAllowsFile(const QStringList& Patterns, bool StarForm, const String& Name);

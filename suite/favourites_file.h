// Favourites files (*.VFL): lists of entries, one a line, that the Viewer's
// favourites window saves and loads and that Velora plays. An entry is a
// full path, or a custom-show line whose fields each end in "|" with the
// path first. The files are UTF-16 little-endian with a byte-order mark.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

inline const String FavouritesFileFilter = QStringLiteral("Favorites (*.VFL)|*.VFL");

// The file an entry names. A custom-show line ends in "|" after its eight
// settings: the path is all before them, "|" included. A line short of
// settings gives its text before the first "|"; any other entry (a name
// that holds "|" among them) is the path whole.
String FavouriteEntryPath(const String& Entry);

struct TFavouritesFileContents {
  // The entries in file order, unchanged.
  QStringList Entries;
  // Lines that held text but whose path is not an absolute local path (a
  // URL, a device or archive name, a relative path): left out.
  int32_t IgnoredLines = 0;
};

// Reads a favourites file. Empty lines are dropped without counting them.
// False with Error set when the file cannot be read at all.
bool ReadFavouritesFile(const String& FileName, TFavouritesFileContents& Contents, String* Error = nullptr);

// Splits the decoded text of a favourites file into its entries (for readers
// that have the text already, and for the fuzzer).
TFavouritesFileContents ParseFavouritesText(const String& Text);

// The message telling the user how many lines of FileName were left out.
String IgnoredFavouritesMessage(const String& FileName, int32_t IgnoredLines);

// Replaces FileName atomically with Entries, unchanged and in order. On
// failure the file on disk is as it was and Error says why.
bool WriteFavouritesFile(const String& FileName, const QStringList& Entries, String* Error = nullptr);

// The entries sorted ascending by the locale's case-insensitive order, of
// entries equal in that order only the first in list order kept. Whole
// entries are compared.
QStringList SortedFavouritesWithoutDuplicates(const QStringList& Entries);

// Velora's show list from folders: the folder text split into folders, the
// scan of those folders (with sub-folders) through Search's finder with the
// "List Only" minute filters, and the orders the show can play the list in.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <cstdint>
#include <random>

// The folder text as the folder box and the "Folder" key keep it: folders
// joined by ";". Empty entries are dropped; an entry that is no absolute local
// path (a URL, another machine's share, a relative path) is skipped, counted
// and named in Problems, never fetched.
struct TFolderList {
  QStringList Folders;
  QStringList Problems;
  int32_t Skipped = 0;
};
TFolderList SplitFolderList(const String& Text);

// The "List Only" menus: files created (or modified) today within the last
// Minutes minutes.
enum class TListOnlyFilter { None, CreatedToday, ModifiedToday };
inline constexpr int32_t ListOnlyMinutes[] = {1, 5, 10, 15, 30, 45, 60};

struct TFolderScan {
  String Folders;                  // the folder text
  String Masks = QStringLiteral("*.jpg");  // ";"-joined name masks
  bool SubFolders = true;
  TListOnlyFilter Filter = TListOnlyFilter::None;
  int32_t Minutes = 0;
  TDateTime Now = 0;               // local time; 0 takes the clock's
};

struct TShowList {
  QStringList Pictures;       // full paths, sorted by name ignoring letter case
  QStringList Problems;       // folders skipped or unreadable, one message each
  int32_t SkippedFolders = 0;
  // The text to show when Pictures is empty.
  static String NoImagesMessage();
};

// Scans on the calling thread and returns when the scan has ended. A folder
// that does not exist or cannot be read yields no files and a message.
TShowList ScanFolders(const TFolderScan& Scan);

enum class TShowOrder {
  Name,     // ascending full path, letter case ignored
  Date,     // oldest modification first, ties by name
  Random,   // the list as it stands; the show draws each next index
  Shuffle,  // each order equally likely
  Reverse,  // the sorted list from its end
};

// The list to play from the sorted list Original. Seed drives Shuffle.
QStringList OrderShowList(const QStringList& Original, TShowOrder Order, uint64_t Seed);

void SortByName(QStringList& List);
void SortByDate(QStringList& List);
void ReverseList(QStringList& List);
// A forward Fisher-Yates shuffle driven by Generator.
void ShuffleList(QStringList& List, std::mt19937_64& Generator);
// The next index in the Random order: uniform over 0 .. Count - 1, -1 for
// an empty list.
int32_t RandomShowIndex(int32_t Count, std::mt19937_64& Generator);

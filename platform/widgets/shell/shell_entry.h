// One object a shell view shows, and the reading of a folder's objects.
//
// An entry is read with statx without following a symbolic link, so a link
// is shown as what it points to (size, folder or file) but flagged, and a
// link that points nowhere still shows as a file of its own. The folder
// reading stops as soon as its cancel flag is set, and hands its entries on
// in batches so that a folder of a hundred thousand files fills a view while
// it is still being read.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDateTime>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

struct TShellEntry {
  String Name;  // the name in its folder
  String Path;  // absolute
  bool IsFolder = false;
  bool IsHidden = false;   // the name begins with a dot
  bool IsSymLink = false;
  bool IsReadOnly = false; // the owner may not write it
  int64_t Size = 0;        // bytes; 0 for folders
  QDateTime Modified;
  // Device and inode of what the entry reaches (through a link): a folder
  // tree compares them to find a link that leads back to an ancestor.
  uint64_t Device = 0;
  uint64_t Inode = 0;
};

// The entry for Path; false when nothing is there.
bool ReadShellEntry(const String& Path, TShellEntry& Entry);

// The text of the "Type" column: "File folder", or the extension in upper
// case followed by " File" ("JPG File"), or "File" without an extension.
String ShellTypeName(const TShellEntry& Entry);

enum class TShellEnumKinds { FoldersOnly, FoldersAndFiles };

// Reads the objects of Folder ("." and ".." left out, hidden ones included),
// passing them to Batch in groups of at most BatchSize. False (with Error
// set to a readable message) when the folder cannot be opened; a cancelled
// reading returns true with what it passed so far.
bool EnumerateShellFolder(const String& Folder, TShellEnumKinds Kinds, const std::atomic<bool>& Cancel,
                          size_t BatchSize, const std::function<void(std::vector<TShellEntry>&&)>& Batch,
                          String& Error);

// The folders a window visited: the back and forward history of the shell
// views, and the recent-folders list kept between runs.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <functional>

// Back and forward through visited folders, as a browser does: visiting a
// folder after going back drops the forward part.
class TShellHistory {
 public:
  using TChangeEvent = std::function<void(int ItemIndex)>;

  // Records a visit; a visit to the folder already current is none.
  void Add(const String& Folder);
  // Steps back or forward; the folder to show, or empty when there is none.
  String Back();
  String Forward();
  // Goes to entry Index (0 the oldest); empty when out of range.
  String GoTo(int Index);
  void Clear();

  int Count() const { return int(fItems.size()); }
  int ItemIndex() const { return fIndex; }
  String Current() const { return fIndex >= 0 ? fItems[fIndex] : String(); }
  bool CanBack() const { return fIndex > 0; }
  bool CanForward() const { return fIndex >= 0 && fIndex < Count() - 1; }
  // The entries before and after the current one, nearest first, as the
  // back and forward menus list them.
  QStringList BackList() const;
  QStringList ForwardList() const;
  const QStringList& Items() const { return fItems; }
  // The oldest entries go beyond this many.
  void SetLevels(int Levels) { fLevels = Levels > 0 ? Levels : 1; }

  // After every change, with the new item index.
  TChangeEvent OnChange;

 private:
  void Changed();

  QStringList fItems;
  int fIndex = -1;
  int fLevels = 100;
};

// Recent folders, the latest first, each once.
class TShellMRU {
 public:
  using TChangeEvent = std::function<void()>;

  void Add(const String& Folder);
  bool Remove(const String& Folder);
  void Clear();
  const QStringList& Items() const { return fItems; }
  int Count() const { return int(fItems.size()); }
  void SetMaxCount(int Count);
  int MaxCount() const { return fMax; }

  // Stored as a folder list file (below). Load replaces the list; false with
  // a message in Error when the file is not one of ours or cannot be read.
  bool SaveToFile(const String& FileName, String& Error) const;
  bool LoadFromFile(const String& FileName, String& Error);

  TChangeEvent OnChange;

 private:
  QStringList fItems;
  int fMax = 10;
};

// A list of folders in a file of our own: a first line naming the kind of
// list, then one absolute path a line, UTF-8. Written through a safe save.
bool SaveFolderList(const String& FileName, const String& Kind, const QStringList& Folders, String& Error);
// Reads one back; lines that are not absolute paths are left out. False with
// a message naming the file when it is missing, larger than any such list
// can be, or not a list of Kind.
bool LoadFolderList(const String& FileName, const String& Kind, QStringList& Folders, String& Error);

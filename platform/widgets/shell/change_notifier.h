// Tells the shell views when the folder they show changes on disk. Each view
// names the one folder it shows (NotifyWatchFolder; an empty path stops its
// watch); a burst of changes in a folder (a copy of a thousand files) ends in
// one OnChange per view, a short while after the first change, so views
// re-read once rather than a thousand times.
//
// Watching goes through the kernel's inotify, which allows each user a limited
// number of watches. When a folder cannot be watched, OnWatchLimit fires, once
// in the notifier's life, with a message a window can show; the view then
// simply is not refreshed by itself.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>

class TShellChangeNotifier : public QObject {
 public:
  using TChangeEvent = std::function<void(const void* View, const String& Folder)>;
  using TLimitEvent = std::function<void(const String& Message)>;

  explicit TShellChangeNotifier(QObject* Parent = nullptr);

  // Watches Folder for View in place of what View watched before; a path that
  // is not an existing folder (or empty) leaves View watching nothing.
  void NotifyWatchFolder(const void* View, const String& Folder);
  // The folder View watches; empty for none.
  String WatchedFolder(const void* View) const { return fViews.value(View); }
  // A view's own handler, called before OnChange for changes of the folder
  // that view watches; an empty handler removes it.
  void SetViewHandler(const void* View, std::function<void(const String& Folder)> Handler);
  // How long after the first change of a burst OnChange fires.
  void SetDelay(int Milliseconds) { fDelay.setInterval(Milliseconds); }

  TChangeEvent OnChange;
  TLimitEvent OnWatchLimit;

  // For tests: replaces the call that asks the system for a watch.
  void SetAddWatchForTest(std::function<bool(const String& Folder)> Add) { fAdd = std::move(Add); }

 private:
  void Changed(const String& Folder);
  void Deliver();
  void Release(const String& Folder);
  bool Watched(const String& Folder) const;

  QFileSystemWatcher fWatcher;
  QHash<const void*, String> fViews;
  // How many views show each folder, and the folders given to the watcher:
  // a window that watches thousands of folders (Search's results) must not
  // walk every other view, nor copy the watcher's list, for each one.
  QHash<String, int> fViewCount;
  QSet<String> fAdded;
  QHash<const void*, std::function<void(const String&)>> fHandlers;
  QSet<String> fChanged;
  QTimer fDelay;
  std::function<bool(const String&)> fAdd;
  bool fLimitReported = false;
};

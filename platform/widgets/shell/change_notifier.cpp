#include "platform/widgets/shell/change_notifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The system's watch limit, for the message; 0 when it cannot be read.
long long WatchLimit() {
  QFile f(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return f.readAll().trimmed().toLongLong();
}

}  // namespace

TShellChangeNotifier::TShellChangeNotifier(QObject* Parent) : QObject(Parent) {
  fDelay.setSingleShot(true);
  fDelay.setInterval(300);
  connect(&fDelay, &QTimer::timeout, this, [this] { Deliver(); });
  connect(&fWatcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& Path) { Changed(Path); });
  fAdd = [this](const String& Folder) { return fWatcher.addPath(Folder); };
}

void TShellChangeNotifier::NotifyWatchFolder(const void* View, const String& Folder) {
  const String old = fViews.value(View);
  const QFileInfo info(Folder);
  const String path = !Folder.isEmpty() && info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : String();
  // The same folder again is nothing new, unless the system dropped its watch
  // (a folder removed and made anew).
  if (path == old && (path.isEmpty() || Watched(path))) return;
  if (fViews.remove(View) != 0 && !old.isEmpty()) --fViewCount[old];
  Release(old);
  if (path.isEmpty()) return;
  fViews.insert(View, path);
  ++fViewCount[path];
  if (Watched(path)) return;
  if (fAdd(path)) {
    fAdded.insert(path);
    return;
  }
  if (fLimitReported) return;
  fLimitReported = true;
  if (!OnWatchLimit) return;
  const long long limit = WatchLimit();
  String message = QStringLiteral("Changes in \"%1\" are not shown as they happen: the system allows no more watched "
                                  "folders")
                       .arg(path);
  if (limit > 0) message += QStringLiteral(" (fs.inotify.max_user_watches = %1)").arg(limit);
  OnWatchLimit(message + QStringLiteral(". Refresh the view to see them."));
}

void TShellChangeNotifier::SetViewHandler(const void* View, std::function<void(const String& Folder)> Handler) {
  if (Handler)
    fHandlers.insert(View, std::move(Handler));
  else
    fHandlers.remove(View);
}

void TShellChangeNotifier::Release(const String& Folder) {
  if (Folder.isEmpty()) return;
  const auto count = fViewCount.constFind(Folder);
  if (count != fViewCount.cend() && count.value() > 0) return;  // another view still shows it
  fViewCount.remove(Folder);
  if (fAdded.remove(Folder)) fWatcher.removePath(Folder);
  fChanged.remove(Folder);
}

bool TShellChangeNotifier::Watched(const String& Folder) const {
  // Only a folder given to the watcher can be watched; the watcher's own
  // list (a copy on each call) still has the last word, since a folder
  // removed from the disk loses its watch.
  return fAdded.contains(Folder) && fWatcher.directories().contains(Folder);
}

void TShellChangeNotifier::Changed(const String& Folder) {
  fChanged.insert(Folder);
  // Started by the first change only: a folder that never stops changing
  // is still reported.
  if (!fDelay.isActive()) fDelay.start();
}

void TShellChangeNotifier::Deliver() {
  const QSet<String> changed = std::exchange(fChanged, {});
  // Copied: a handler may change what the views watch.
  const QHash<const void*, String> views = fViews;
  for (auto it = views.cbegin(); it != views.cend(); ++it) {
    if (!changed.contains(it.value())) continue;
    const auto handler = fHandlers.value(it.key());
    if (handler) handler(it.value());
    if (OnChange) OnChange(it.key(), it.value());
  }
}

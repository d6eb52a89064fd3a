#include "platform/widgets/shell/shell_verbs.h"

#include <QProcess>
#include <QUrl>

#ifdef IE_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace {

TShellVerbHook& Hook() {
  static TShellVerbHook hook;
  return hook;
}

QStringList Uris(const QStringList& Paths) {
  QStringList uris;
  for (const String& p : Paths) uris << QString::fromLatin1(QUrl::fromLocalFile(p).toEncoded());
  return uris;
}

// Asks the file manager; false with its error when none answers.
bool CallFileManager(const String& Method, const QStringList& Locations, String& Error) {
  if (Hook()) return Hook()(Method, Locations);
#ifdef IE_HAVE_QTDBUS
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    Error = QStringLiteral("no desktop session bus");
    return false;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                     QStringLiteral("/org/freedesktop/FileManager1"),
                                                     QStringLiteral("org.freedesktop.FileManager1"), Method);
  call << Locations << String();
  const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    Error = reply.errorMessage();
    return false;
  }
  return true;
#else
  (void)Method;
  (void)Locations;
  Error = QStringLiteral("this build has no D-Bus");
  return false;
#endif
}

}  // namespace

void SetShellVerbHookForTest(TShellVerbHook Hook) { ::Hook() = std::move(Hook); }

bool ShellExploreFolder(const String& Folder, String& Error) {
  String why;
  if (CallFileManager(QStringLiteral("ShowFolders"), Uris({Folder}), why)) return true;
  if (Hook()) {
    Error = QStringLiteral("Cannot open \"%1\" in the file manager.").arg(Folder);
    return false;
  }
  if (QProcess::startDetached(QStringLiteral("xdg-open"), {Folder})) return true;
  Error = QStringLiteral("Cannot open \"%1\" in the file manager: %2; xdg-open could not be started.").arg(Folder, why);
  return false;
}

bool ShellShowProperties(const QStringList& Paths, String& Error) {
  String why;
  if (CallFileManager(QStringLiteral("ShowItemProperties"), Uris(Paths), why)) return true;
  Error = QStringLiteral("Cannot show the properties: no file manager answers");
  if (!why.isEmpty()) Error += QStringLiteral(" (%1)").arg(why);
  Error += QLatin1Char('.');
  return false;
}

#include "velora/autostart_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

String AutostartFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

String AutostartEntryPath(const String& Name) { return AutostartFolder() + u'/' + Name + QStringLiteral(".desktop"); }

String DesktopExecValue(const String& Program) {
  if (Program.contains(u'\n') || Program.contains(u'\r') || Program.isEmpty()) return String();
  // An argument with a reserved character is quoted, and inside the quotes
  // '"', '`', '$' and '\' take a backslash.
  static const String reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
  bool quote = false;
  for (QChar c : Program)
    if (reserved.contains(c)) quote = true;
  String arg;
  if (quote) {
    arg = u'"';
    for (QChar c : Program) {
      if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') arg += u'\\';
      arg += c;
    }
    arg += u'"';
  } else {
    arg = Program;
  }
  // Then the rules of every string value: a backslash is doubled, and '%'
  // (a field code in Exec) is written twice.
  String value;
  for (QChar c : arg) {
    if (c == u'\\') value += QStringLiteral("\\\\");
    else if (c == u'%') value += QStringLiteral("%%");
    else value += c;
  }
  return value;
}

bool RunAtStartupExists(const String& Name) { return QFileInfo::exists(AutostartEntryPath(Name)); }

bool SetRunAtStartup(const String& Name, const String& Program, String& Error) {
  const String exec = DesktopExecValue(Program);
  if (exec.isEmpty()) {
    Error = QStringLiteral("The program's path cannot be written in a start entry: ") + Program;
    return false;
  }
  if (!QDir().mkpath(AutostartFolder())) {
    Error = QStringLiteral("Cannot create the folder ") + AutostartFolder();
    return false;
  }
  QSaveFile f(AutostartEntryPath(Name));
  if (!f.open(QIODevice::WriteOnly)) {
    Error = QStringLiteral("Cannot write ") + f.fileName() + QStringLiteral(": ") + f.errorString();
    return false;
  }
  const String text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Orlenta ") + Name +
                      QStringLiteral("\nExec=") + exec + QStringLiteral("\nTerminal=false\n");
  f.write(text.toUtf8());
  if (!f.commit()) {
    Error = QStringLiteral("Cannot write ") + f.fileName() + QStringLiteral(": ") + f.errorString();
    return false;
  }
  return true;
}

bool RemoveRunAtStartup(const String& Name, String& Error) {
  const String path = AutostartEntryPath(Name);
  if (!QFileInfo::exists(path) || QFile::remove(path)) return true;
  Error = QStringLiteral("Cannot remove ") + path;
  return false;
}

String RunningExecutable() {
  const String target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  return target.isEmpty() ? QCoreApplication::applicationFilePath() : target;
}

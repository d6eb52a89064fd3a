#include "suite/program_start.h"

#include "suite/suite_folders.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

bool SuiteProgramExists(const String& Program) {
  return QFileInfo(ProgramFolder() + u'/' + Program).isFile();
}

bool StartProgram(const String& Path, const QStringList& Arguments, String* Error) {
  const QFileInfo info(Path);
  if (!info.exists()) {
    if (Error) *Error = QStringLiteral("\n\rSorry, the program ") + Path + QStringLiteral(" does not exist");
    return false;
  }
  if (!info.isFile() || !info.isExecutable()) {
    if (Error) *Error = QStringLiteral("\n\rSorry, ") + Path + QStringLiteral(" is not a program that can be started");
    return false;
  }
  QProcess process;
  process.setProgram(info.absoluteFilePath());
  process.setArguments(Arguments);
  process.setWorkingDirectory(info.absolutePath());
  if (!process.startDetached()) {
    if (Error) *Error = QStringLiteral("\n\rSorry, cannot start ") + Path + QStringLiteral(": ") + process.errorString();
    return false;
  }
  return true;
}

bool StartSuiteProgram(const String& Program, const QStringList& Arguments, String* Error) {
  return StartProgram(ProgramFolder() + u'/' + Program, Arguments, Error);
}

bool OpenWithDesktop(const String& FileOrUrl) {
  const QUrl url = QFileInfo(FileOrUrl).isAbsolute() ? QUrl::fromLocalFile(FileOrUrl) : QUrl(FileOrUrl);
  return QDesktopServices::openUrl(url);
}

void PreferX11Platform() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
}

QStringList AbsoluteArguments(const QStringList& Arguments) {
  QStringList handed;
  for (const String& a : Arguments) handed << (a == QStringLiteral("/portable") ? a : QFileInfo(a).absoluteFilePath());
  return handed;
}

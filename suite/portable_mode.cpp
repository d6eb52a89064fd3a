// Portable copy-in and copy-back.
#include "suite/portable_mode.h"

#include "platform/rtl/safe_save.h"
#include "platform/rtl/text_encoding.h"
#include "suite/suite_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Copies Source over Target atomically and checks what landed.
bool CopyChecked(const String& Source, const String& Target, String& Error) {
  QFile in(Source);
  if (!in.open(QIODevice::ReadOnly)) {
    Error = Source + QStringLiteral(": ") + in.errorString();
    return false;
  }
  const QByteArray bytes = in.readAll();
  in.close();
  String why;
  if (!SafeSaveToFile(Target, bytes.constData(), size_t(bytes.size()), &why)) {
    Error = Target + QStringLiteral(": ") + why;
    return false;
  }
  QFile back(Target);
  if (!back.open(QIODevice::ReadOnly) || back.size() != bytes.size() || back.readAll() != bytes) {
    Error = Target + QStringLiteral(": the copy differs from ") + Source;
    return false;
  }
  return true;
}

String Join(const String& Folder, const String& Name) { return QDir(Folder).filePath(Name); }

}  // namespace

const QStringList& PortableSettingsFiles() {
  static const QStringList files{
      QStringLiteral("Viewer.ini"),   QStringLiteral("ViewerMRU.cfg"),  QStringLiteral("ViewerToolBarSettings.cfg"),
      QStringLiteral("ViewerWindowColumnStates.ini"), QStringLiteral("Velora.ini"), QStringLiteral("CustomShow.txt"),
      QStringLiteral("Editor.ini"),   QStringLiteral("Search.ini"),     QStringLiteral("TesselineViewer.ini")};
  return files;
}

bool AnySuiteProgramRunning(const QStringList& Programs) {
  for (const String& name : Programs)
    if (IsProcessRunning(name)) return true;
  return false;
}

bool OtherSuiteProgramRunning() {
  return AnySuiteProgramRunning({QStringLiteral("Viewer"), QStringLiteral("Velora"), QStringLiteral("Editor"),
                                 QStringLiteral("Search")});
}

bool IsUsablePortableFolder(const String& Folder, String* Error) {
  const String clean = QDir::cleanPath(Folder);
  if (Folder.trimmed().isEmpty() || !QFileInfo(clean).isAbsolute() || QDir(clean).isRoot()) {
    if (Error) *Error = QStringLiteral("\n\rSorry, portable mode refuses the folder \"") + Folder + u'"';
    return false;
  }
  return true;
}

bool PortableCopyIn(const TPortableFolders& Folders, bool StartedPortable, bool OthersRunning, String* Error) {
  String why;
  if (!IsUsablePortableFolder(Folders.ProgramFolder, &why) || !IsUsablePortableFolder(Folders.SettingsFolder, &why)) {
    if (Error) *Error = why;
    return false;
  }
  const String marker = Join(Folders.ProgramFolder, PortableMarkerName);
  if (StartedPortable && !QFileInfo::exists(marker)) {
    const std::vector<uint8_t> text = EncodeText(PortableMarkerText + QStringLiteral("\r\n"), TEncoding::Unicode, true);
    if (!SafeSaveToFile(marker, text, &why)) {
      if (Error) *Error = QStringLiteral("\n\rSorry, cannot write ") + marker + QStringLiteral(": ") + why;
      return false;
    }
  }
  if (!StartedPortable && !QFileInfo::exists(marker)) return false;
  if (OthersRunning) return false;
  QDir().mkpath(Folders.SettingsFolder);
  QStringList failed;
  for (const String& name : PortableSettingsFiles()) {
    const String source = Join(Folders.ProgramFolder, name);
    if (!QFileInfo(source).isFile()) continue;
    if (!CopyChecked(source, Join(Folders.SettingsFolder, name), why)) failed << why;
  }
  if (!failed.isEmpty()) {
    if (Error) *Error = QStringLiteral("\n\rSorry, failed to copy settings\n") + failed.join(u'\n');
    return false;
  }
  return true;
}

bool PortableCopyBackApplies(const TPortableFolders& Folders, const QStringList& Arguments) {
  if (Arguments.size() == 1 && Arguments[0] == QStringLiteral("/portable")) return true;
  return QFileInfo::exists(Join(Folders.ProgramFolder, PortableMarkerName));
}

bool PortableCopyBack(const TPortableFolders& Folders, bool OthersRunning, String* Error) {
  String why;
  if (!IsUsablePortableFolder(Folders.ProgramFolder, &why) || !IsUsablePortableFolder(Folders.SettingsFolder, &why)) {
    if (Error) *Error = why;
    return false;
  }
  QStringList copied, failed;
  for (const String& name : PortableSettingsFiles()) {
    const String source = Join(Folders.SettingsFolder, name);
    if (!QFileInfo(source).isFile()) continue;
    if (CopyChecked(source, Join(Folders.ProgramFolder, name), why))
      copied << source;
    else
      failed << why;
  }
  if (!failed.isEmpty()) {
    if (Error) *Error = QStringLiteral("\n\rSorry, failed to copy settings\n") + failed.join(u'\n');
    return false;
  }
  if (OthersRunning) return true;
  for (const String& file : copied) QFile::remove(file);
  QDir().rmdir(Folders.SettingsFolder);  // only when nothing else is left in it
  QFile::remove(Join(Folders.ProgramFolder, PortableMarkerName));
  return true;
}

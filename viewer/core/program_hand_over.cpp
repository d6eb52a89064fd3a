// The hand-over to the suite's programs and to external programs.
#include "viewer/core/program_hand_over.h"

#include "imaging/metadata/format_registry.h"
#include "platform/rtl/ini_file.h"
#include "suite/external_programs.h"
#include "suite/hand_over.h"
#include "suite/program_start.h"
#include "suite/suite_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const String kVeloraSection = QStringLiteral("Velora");
const String kVeloraOptionsSection = QStringLiteral("Velora Options");
const String kFolderKey = QStringLiteral("Folder");
const String kAppendKey = QStringLiteral("AppendToCurrentFolders_Down");

String SuiteExecutable(const THandOverPlaces& Places, const String& Program) {
  return QDir(Places.ProgramDir).filePath(Program);
}

bool ProgramThere(const THandOverPlaces& Places, const String& Program) {
  return QFileInfo(SuiteExecutable(Places, Program)).isFile();
}

THandOverResult Start(const THandOverPlaces& Places, const String& Program, const QStringList& Arguments,
                      String* Error) {
  String why;
  if (StartProgram(SuiteExecutable(Places, Program), Arguments, &why)) return THandOverResult::Started;
  if (Error) *Error = why;
  return THandOverResult::Failed;
}

THandOverResult HandListTo(const String& Program, const String& ListName, const QStringList& Paths, String* Error,
                           const THandOverPlaces& Places) {
  if (!ProgramThere(Places, Program)) return THandOverResult::ProgramMissing;
  if (!QDir().mkpath(Places.SettingsDir)) {
    if (Error) *Error = QStringLiteral("\n\rSorry, cannot create the settings folder ") + Places.SettingsDir;
    return THandOverResult::Failed;
  }
  String why;
  if (!WriteHandOverFile(QDir(Places.SettingsDir).filePath(ListName), Paths, &why)) {
    if (Error) *Error = why;
    return THandOverResult::Failed;
  }
  return Start(Places, Program, {}, Error);
}

}  // namespace

THandOverPlaces THandOverPlaces::Default() { return THandOverPlaces{ProgramFolder(), SettingsFolder()}; }

bool SuiteProgramThere(const String& Program, const THandOverPlaces& Places) { return ProgramThere(Places, Program); }

THandOverResult HandToEditor(const QStringList& Paths, String* Error, const THandOverPlaces& Places) {
  return HandListTo(QStringLiteral("Editor"), EditorFilesName, Paths, Error, Places);
}

THandOverResult HandCustomShowToVelora(const QStringList& Entries, String* Error, const THandOverPlaces& Places) {
  if (!QDir().mkpath(Places.SettingsDir)) {
    if (Error) *Error = QStringLiteral("\n\rSorry, cannot create the settings folder ") + Places.SettingsDir;
    return THandOverResult::Failed;
  }
  if (!WriteHandOverFile(QDir(Places.SettingsDir).filePath(CustomShowName), Entries, Error))
    return THandOverResult::Failed;
  if (!ProgramThere(Places, QStringLiteral("Velora"))) return THandOverResult::ProgramMissing;
  return Start(Places, QStringLiteral("Velora"), {}, Error);
}

THandOverResult HandToTesselineViewer(const QStringList& Paths, String* Error, const THandOverPlaces& Places) {
  return HandListTo(QStringLiteral("TesselineViewer"), TesselineViewerFilesName, Paths, Error, Places);
}

String VeloraFolderList(const String& OldList, const String& Folder, bool Append) {
  if (!Append) return Folder;
  QStringList folders;
  for (const String& entry : OldList.split(u';')) {
    const String f = entry.trimmed();
    if (!f.isEmpty() && !folders.contains(f)) folders << f;
  }
  if (!Folder.isEmpty() && !folders.contains(Folder)) folders << Folder;
  return folders.join(u';');
}

THandOverResult HandToVelora(const String& Folder, String* Error, const THandOverPlaces& Places) {
  // Velora starts with its folder list, not with a custom show of an earlier run.
  const String customShow = QDir(Places.SettingsDir).filePath(CustomShowName);
  if (QFileInfo::exists(customShow)) QFile::remove(customShow);
  if (!ProgramThere(Places, QStringLiteral("Velora"))) return THandOverResult::ProgramMissing;
  const String iniName = QDir(Places.SettingsDir).filePath(VeloraIniName);
  try {
    const bool existed = QFileInfo::exists(iniName);
    TMemIniFile ini(iniName);
    // Without Velora's own option (it never saved its options) the folder
    // replaces the list, so that it is never listed twice.
    const bool append =
        existed && ini.ReadString(kVeloraOptionsSection, kAppendKey, QStringLiteral("FALSE")).compare(
                       QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0;
    ini.WriteString(kVeloraSection, kFolderKey,
                    VeloraFolderList(ini.ReadString(kVeloraSection, kFolderKey, String()), Folder, append));
    QDir().mkpath(Places.SettingsDir);
    ini.UpdateFile();
  } catch (const Exception& e) {
    if (Error) *Error = e.Message();
    return THandOverResult::Failed;
  }
  return Start(Places, QStringLiteral("Velora"), {}, Error);
}

THandOverResult HandToSearch(const String& Folder, String* Error, const THandOverPlaces& Places) {
  if (!ProgramThere(Places, QStringLiteral("Search"))) return THandOverResult::ProgramMissing;
  return Start(Places, QStringLiteral("Search"), Folder.isEmpty() ? QStringList() : QStringList{Folder}, Error);
}

THandOverResult OpenWithProgram(const String& ProgramPath, const String& Parameters, const String& FileName,
                                String* Error) {
  if (!IECanReadFile(FileName, false)) return THandOverResult::NotAnImage;
  if (ProgramPath.trimmed().isEmpty()) {
    if (OpenWithDesktop(FileName)) return THandOverResult::Started;
    if (Error) *Error = QStringLiteral("\n\rSorry, the desktop has no program for ") + FileName;
    return THandOverResult::Failed;
  }
  String why;
  if (RunExternalProgram(ProgramPath, Parameters, FileName, &why)) return THandOverResult::Started;
  if (Error) *Error = why;
  return THandOverResult::Failed;
}

#include "quobbin/profile_store.h"

#include "platform/rtl/safe_save.h"
#include "suite/suite_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Settings files are small; a larger file is not one to copy into memory.
constexpr qint64 MaxSettingsFileSize = 256 * 1024 * 1024;

}  // namespace

const std::vector<TProfileProgram>& ProfilePrograms() {
  static const std::vector<TProfileProgram> programs = [] {
    std::vector<TProfileProgram> list;
    const auto add = [&](const char* Caption, const char* Prefix, QStringList Files, QStringList Reset, const char* Message) {
      TProfileProgram p;
      p.Caption = QString::fromLatin1(Caption);
      p.Prefix = QString::fromLatin1(Prefix);
      p.Executable = p.Prefix;  // executables have no extension here
      p.Folder = p.Prefix;
      p.Files = std::move(Files);
      p.ResetFiles = Reset.isEmpty() ? p.Files : std::move(Reset);
      p.RunningMessage = QString::fromLatin1(Message);
      list.push_back(std::move(p));
    };
    add("Viewer", "Viewer",
        {QStringLiteral("Viewer.ini"), QStringLiteral("ViewerMRU.cfg"), QStringLiteral("ViewerToolBarSettings.cfg"),
         QStringLiteral("ViewerWindowColumnStates.ini")},
        {}, "Close Viewer First");
    add("Velora", "Velora",
        {QStringLiteral("Velora.ini"), QStringLiteral("VeloraProgramConfigs.ini"), QStringLiteral("CustomShow.txt")}, {},
        "Close Velora First");
    add("Editor", "Editor", {QStringLiteral("Editor.ini")}, {}, "Close Editor First");
    add("Search", "Search", {QStringLiteral("Search.ini")},
        {QStringLiteral("Search.ini"), QStringLiteral("SearchColumnStates.ini")}, "Close Search First");
    add("Tesseline Viewer", "TesselineViewer", {QStringLiteral("TesselineViewer.ini")}, {},
        "Close Tesseline Viewer First");
    return list;
  }();
  return programs;
}

bool CheckProfileName(const String& Name, String& Message) {
  String reason;
  if (Name.isEmpty()) reason = QStringLiteral("it is empty");
  else if (Name.trimmed().isEmpty()) reason = QStringLiteral("it is blank");
  else if (Name.size() > MaxProfileNameLength) reason = QStringLiteral("it is longer than 50 characters");
  else if (Name.contains(u'/') || Name.contains(u'\\')) reason = QStringLiteral("it contains / or \\");
  else if (Name.startsWith(u'.')) reason = QStringLiteral("it begins with a dot");
  else {
    for (QChar c : Name)
      if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control) {
        reason = QStringLiteral("it contains control characters");
        break;
      }
  }
  if (reason.isEmpty()) return true;
  String shown = Name;
  for (QChar& c : shown)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'?';
  Message = QStringLiteral("\n\rSorry, \"") + shown + QStringLiteral("\" cannot be a profile name: ") + reason;
  return false;
}

String ProfilesFolder() { return SettingsFolder() + QStringLiteral("/Profiles"); }
String ProgramProfilesFolder(const TProfileProgram& Program) { return ProfilesFolder() + u'/' + Program.Folder; }
String ProfileFolder(const TProfileProgram& Program, const String& Name) {
  return ProgramProfilesFolder(Program) + u'/' + Name;
}

bool IsInsideProfiles(const String& Folder, const TProfileProgram& Program, const String& Name) {
  const String settings = QFileInfo(SettingsFolder()).canonicalFilePath();
  const String actual = QFileInfo(Folder).canonicalFilePath();
  if (settings.isEmpty() || actual.isEmpty()) return false;
  return actual == settings + QStringLiteral("/Profiles/") + Program.Folder + u'/' + Name;
}

bool CopySettingsFile(const String& Source, const String& Target, String* Error) {
  QFile file(Source);
  const auto fail = [&](const String& Why) {
    if (Error) *Error = QStringLiteral("cannot read ") + Source + QStringLiteral(": ") + Why;
    return false;
  };
  if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
  if (file.size() > MaxSettingsFileSize) return fail(QStringLiteral("it is too large to be a settings file"));
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return fail(file.errorString());
  return SafeSaveToFile(Target, data.constData(), size_t(data.size()), Error);
}

bool MakeProfileFolder(const String& Folder, String& Error) {
  if (QFileInfo(Folder).isDir()) return true;
  if (::mkdir(QFile::encodeName(Folder).constData(), 0777) == 0) return true;
  Error = QStringLiteral("cannot make the folder ") + Folder + QStringLiteral(": ") + SaveFailureReason(errno);
  return false;
}

String RemovalFailureReason(const String& Path) {
  // Removing a name needs write and search rights on the folder holding it.
  const QByteArray parent = QFile::encodeName(QFileInfo(Path).absolutePath());
  if (::access(parent.constData(), W_OK | X_OK) != 0) return SaveFailureReason(errno);
  return String();
}

QStringList ProfilesOnDisk(const TProfileProgram& Program) {
  QStringList names;
  const QDir folder(ProgramProfilesFolder(Program));
  for (const String& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
    String ignored;
    if (CheckProfileName(name, ignored)) names << name;
  }
  return names;
}

// Per-user file associations through the freedesktop files.
#include "viewer/core/file_associations.h"

#include "platform/rtl/safe_save.h"
#include "platform/rtl/text_encoding.h"
#include "suite/suite_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {

const String kRaw = QStringLiteral(
    "*.CRW;*.CR2;*.CR3;*.DNG;*.NEF;*.RAW;*.RAF;*.X3F;*.ORF;*.SRF;*.MRW;*.DCR;*.BAY;*.PEF;*.SR2;*.ARW;*.KDC;*.MEF;"
    "*.3FR;*.K25;*.ERF;*.CAM;*.CS1;*.DC2;*.DCS;*.FFF;*.MDC;*.MOS;*.NRW;*.PTX;*.PXN;*.RDC;*.RW2;*.RWL;*.IIQ;*.SRW");

std::array<TFileTypeGroup, FileTypeGroupCount> MakeGroups() {
  struct TRow {
    const char* Caption;
    const char* Hint;  // null: the caption
  };
  static const TRow rows[FileTypeGroupCount] = {
      {"*.BMP;*.RLE;*.DIB", nullptr},
      {"*.JPG;*.JPE;*.JPEG", nullptr},
      {"*.JP2;*.J2K;*.JPC;*.J2C", nullptr},
      {"*.JIF;*.EMF;*.WMF", nullptr},
      {"*.GIF", nullptr},
      {"*.TIF;*.TIFF", nullptr},
      {"*.TGA;*.TARGA;*.VST;*.ICB;*.VDA", nullptr},
      {"*.ICO", nullptr},
      {"*.CUR", nullptr},
      {"*.PCX", nullptr},
      {"*.DCX", nullptr},
      {"*.PPM;*.PGM;*.PBM;*.PXM", nullptr},
      {"*.G3N;*.G3F;*.PIX;*.XIF", nullptr},
      {"*.PSD;*.PSB", "*.PSD"},
      {"*.SVG", nullptr},
      {"*.FAX", nullptr},
      {"*.WBMP", nullptr},
      {"*.PNG", nullptr},
      {"*.DCM;*.DIC;*.DICOM", nullptr},
      {"*.WEBP", nullptr},
      {"*.WDP;*.HDP;*.JXR", nullptr},
      {"*.DDS;*.HEIC;*.HEIF;*.HEICS;*.AVCS;*.HEIFS", "*.DDS;*.HEIC;*.HEIF;*.HEICS;*.AVCS;*.HEIFS;*.WEBP"},
      {"*.CRW;*.CR2;*.CR3;*.DNG;*.NEF;*.RAW;*.RAF;*.X3F...", nullptr},
  };
  std::array<TFileTypeGroup, FileTypeGroupCount> groups;
  for (int i = 0; i < FileTypeGroupCount; ++i) {
    TFileTypeGroup& g = groups[size_t(i)];
    g.Id = QStringLiteral("FR") + String::number(i + 1);
    g.Caption = String::fromLatin1(rows[i].Caption);
    g.Hint = i == FileTypeGroupCount - 1 ? kRaw : rows[i].Hint ? String::fromLatin1(rows[i].Hint) : g.Caption;
    // The hint names every extension (the caption of the last group is cut short);
    // the caption's are the ones the box stands for, the hint's extra WEBP aside.
    const String list = i == FileTypeGroupCount - 1 ? kRaw : g.Caption;
    for (const String& pattern : list.split(u';', Qt::SkipEmptyParts))
      g.Extensions << pattern.mid(2).toLower();
  }
  return groups;
}

// The MIME type of one extension, ours when the shared database has none.
String MimeTypeOfExtension(const String& Extension, bool& Own) {
  static const QMimeDatabase database;
  const QMimeType type = database.mimeTypeForFile(QStringLiteral("x.") + Extension, QMimeDatabase::MatchExtension);
  Own = !type.isValid() || type.isDefault() || type.name().startsWith(ViewerMimeTypePrefix);
  return Own ? ViewerMimeTypePrefix + Extension : type.name();
}

// A desktop entry's Exec argument: quoted when it holds a reserved
// character, with the escapes inside quotes, then the escapes of a value
// (every backslash doubled).
String ExecArgument(const String& Path) {
  static const String reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
  const bool quote = std::any_of(Path.begin(), Path.end(), [](QChar c) { return reserved.contains(c); });
  String arg;
  for (const QChar c : Path) {
    if (c == u'%') arg += QStringLiteral("%%");
    else if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) arg += QStringLiteral("\\") + c;
    else arg += c;
  }
  if (quote) arg = u'"' + arg + u'"';
  arg.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
  return arg;
}

QStringList SplitList(const String& Value) {
  QStringList items;
  for (const String& item : Value.split(u';', Qt::SkipEmptyParts))
    if (!item.trimmed().isEmpty()) items << item.trimmed();
  return items;
}

bool ReadText(const String& FileName, String& Text) {
  QFile file(FileName);
  if (!file.exists()) {
    Text.clear();
    return true;
  }
  if (!file.open(QIODevice::ReadOnly)) return false;
  Text = String::fromUtf8(file.readAll());
  return true;
}

bool WriteText(const String& FileName, const String& Text, String* Error) {
  if (!QDir().mkpath(QFileInfo(FileName).absolutePath())) {
    if (Error) *Error = QStringLiteral("\n\rSorry, cannot create the folder of ") + FileName;
    return false;
  }
  return SafeSaveToFile(FileName, EncodeText(Text, TEncoding::UTF8, false), Error);
}

// The MIME types our desktop entry lists now.
QStringList DesktopEntryTypes(const String& FileName) {
  String text;
  if (!ReadText(FileName, text)) return {};
  return DesktopEntryMimeTypes(text);
}

String MimePackage(const QStringList& OwnExtensions) {
  String xml = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
  for (const String& ext : OwnExtensions) {
    xml += QStringLiteral("  <mime-type type=\"") + ViewerMimeTypePrefix + ext + QStringLiteral("\">\n");
    xml += QStringLiteral("    <comment>") + ext.toUpper() + QStringLiteral(" image</comment>\n");
    xml += QStringLiteral("    <glob pattern=\"*.") + ext + QStringLiteral("\"/>\n");
    xml += QStringLiteral("  </mime-type>\n");
  }
  xml += QStringLiteral("</mime-info>\n");
  return xml;
}

// Runs a tool with the user's folders set; false with a message on failure.
bool RunTool(const String& Program, const QStringList& Arguments, const TAssociationPlaces& Places, String* Error) {
  const String path = QStandardPaths::findExecutable(Program);
  if (path.isEmpty()) {
    if (Error) *Error = QStringLiteral("\n\rSorry, ") + Program + QStringLiteral(" is not installed (package xdg-utils or shared-mime-info)");
    return false;
  }
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), Places.DataHome);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), Places.ConfigHome);
  process.setProcessEnvironment(env);
  process.start(path, Arguments);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
    if (Error)
      *Error = QStringLiteral("\n\rSorry, ") + Program + QStringLiteral(" failed: ") +
               String::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return false;
  }
  return true;
}

// Writes our own MIME definitions (or removes them when none are left) and
// renews the user's MIME cache.
bool WriteMimePackage(const QStringList& OwnExtensions, const TAssociationPlaces& Places, String* Error) {
  const String mimeDir = QDir(Places.DataHome).filePath(QStringLiteral("mime"));
  const String package = QDir(mimeDir).filePath(QStringLiteral("packages/") + ViewerMimePackageName);
  if (OwnExtensions.isEmpty()) {
    if (!QFileInfo::exists(package)) return true;
    QFile::remove(package);
  } else if (!WriteText(package, MimePackage(OwnExtensions), Error)) {
    return false;
  }
  return RunTool(QStringLiteral("update-mime-database"), {mimeDir}, Places, Error);
}

// Removes our desktop entry from the user's defaults and added associations
// of Types; every other line stays as it was.
bool RemoveOurDefaults(const QStringList& Types, const TAssociationPlaces& Places, String* Error) {
  const String list = QDir(Places.ConfigHome).filePath(QStringLiteral("mimeapps.list"));
  String text;
  if (!ReadText(list, text)) {
    if (Error) *Error = QStringLiteral("\n\rSorry, cannot read ") + list;
    return false;
  }
  if (text.isEmpty()) return true;
  bool changed = false;
  const String out = MimeAppsWithoutOurDefaults(text, Types, changed);
  if (!changed) return true;
  return WriteText(list, out, Error);
}

}  // namespace

QStringList DesktopEntryMimeTypes(const String& Text) {
  for (const String& line : Text.split(u'\n'))
    if (line.startsWith(QStringLiteral("MimeType="))) return SplitList(line.mid(9));
  return {};
}

String MimeAppsWithoutOurDefaults(const String& Text, const QStringList& Types, bool& Changed) {
  const QSet<String> types(Types.begin(), Types.end());
  QStringList out;
  bool inOurSection = false;
  Changed = false;
  for (const String& line : Text.split(u'\n')) {
    if (line.startsWith(u'[')) {
      inOurSection = line.trimmed() == QStringLiteral("[Default Applications]") ||
                     line.trimmed() == QStringLiteral("[Added Associations]");
      out << line;
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (!inOurSection || eq < 0 || !types.contains(line.left(eq).trimmed())) {
      out << line;
      continue;
    }
    QStringList apps = SplitList(line.mid(eq + 1));
    if (!apps.removeAll(ViewerDesktopFileName)) {
      out << line;
      continue;
    }
    Changed = true;
    if (!apps.isEmpty()) out << line.left(eq + 1) + apps.join(u';') + u';';
  }
  return out.join(u'\n');
}

const std::array<TFileTypeGroup, FileTypeGroupCount>& FileTypeGroups() {
  static const std::array<TFileTypeGroup, FileTypeGroupCount> groups = MakeGroups();
  return groups;
}

TAssociationPlaces TAssociationPlaces::Default() {
  return TAssociationPlaces{GetLocalAppDataFolder(false), GetAppDataFolder(false),
                            QDir(ProgramFolder()).filePath(QStringLiteral("Viewer"))};
}

QStringList MimeTypesOfChoice(const TFileTypeChoice& Choice, QStringList* OwnExtensions) {
  QStringList types;
  for (size_t i = 0; i < Choice.size(); ++i) {
    if (!Choice[i]) continue;
    for (const String& ext : FileTypeGroups()[i].Extensions) {
      bool own = false;
      const String type = MimeTypeOfExtension(ext, own);
      if (!types.contains(type)) types << type;
      if (own && OwnExtensions && !OwnExtensions->contains(ext)) *OwnExtensions << ext;
    }
  }
  return types;
}

String ViewerDesktopEntry(const String& Executable, const QStringList& MimeTypes, String* Error) {
  if (Executable.contains(u'\n') || Executable.contains(u'\r')) {
    if (Error) *Error = QStringLiteral("\n\rSorry, the program's path holds a line break: ") + Executable;
    return String();
  }
  String entry = QStringLiteral(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Orlenta Viewer\n"
      "GenericName=Image Viewer\n"
      "Comment=Browse, view and organise pictures\n"
      "Icon=image-x-generic\n"
      "Terminal=false\n"
      "Categories=Graphics;Viewer;\n");
  entry += QStringLiteral("Exec=") + ExecArgument(Executable) + QStringLiteral(" %F\n");
  if (!MimeTypes.isEmpty()) entry += QStringLiteral("MimeType=") + MimeTypes.join(u';') + QStringLiteral(";\n");
  return entry;
}

TAssociationResult RegisterFileTypes(const TFileTypeChoice& Choice, bool Register, String* Error,
                                     const TAssociationPlaces& Places) {
  if (std::none_of(Choice.begin(), Choice.end(), [](bool b) { return b; })) return TAssociationResult::NothingChosen;
  const String desktopFile = QDir(Places.DataHome).filePath(QStringLiteral("applications/") + ViewerDesktopFileName);
  QStringList chosenOwn;
  const QStringList chosen = MimeTypesOfChoice(Choice, &chosenOwn);
  const QStringList before = DesktopEntryTypes(desktopFile);
  QStringList own;
  for (const String& type : before)
    if (type.startsWith(ViewerMimeTypePrefix)) own << type.mid(ViewerMimeTypePrefix.size());

  QStringList after = before;
  if (Register) {
    for (const String& type : chosen)
      if (!after.contains(type)) after << type;
    for (const String& ext : chosenOwn)
      if (!own.contains(ext)) own << ext;
  } else {
    for (const String& type : chosen) after.removeAll(type);
    for (const String& ext : chosenOwn) own.removeAll(ext);
  }

  // Our definitions first, so that the desktop sees the types the entry names.
  if (!WriteMimePackage(own, Places, Error)) return TAssociationResult::Failed;
  if (after.isEmpty()) {
    if (QFileInfo::exists(desktopFile) && !QFile::remove(desktopFile)) {
      if (Error) *Error = QStringLiteral("\n\rSorry, cannot remove ") + desktopFile;
      return TAssociationResult::Failed;
    }
  } else {
    const String entry = ViewerDesktopEntry(Places.Executable, after, Error);
    if (entry.isEmpty() || !WriteText(desktopFile, entry, Error)) return TAssociationResult::Failed;
  }
  if (Register) {
    if (!RunTool(QStringLiteral("xdg-mime"), QStringList{QStringLiteral("default"), ViewerDesktopFileName} + chosen,
                 Places, Error))
      return TAssociationResult::Failed;
  } else if (!RemoveOurDefaults(chosen, Places, Error)) {
    return TAssociationResult::Failed;
  }
  return TAssociationResult::Done;
}

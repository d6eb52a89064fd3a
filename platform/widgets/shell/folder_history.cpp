#include "platform/widgets/shell/folder_history.h"

#include "platform/rtl/safe_save.h"

#include <QFile>

namespace {

// Far beyond any list of folders people keep; a larger file is not one.
constexpr qint64 kMaxFolderListBytes = 1 << 20;

}  // namespace

void TShellHistory::Changed() {
  if (OnChange) OnChange(fIndex);
}

void TShellHistory::Add(const String& Folder) {
  if (Folder.isEmpty() || Current() == Folder) return;
  while (Count() > fIndex + 1) fItems.removeLast();
  fItems << Folder;
  while (Count() > fLevels) fItems.removeFirst();
  fIndex = Count() - 1;
  Changed();
}

String TShellHistory::GoTo(int Index) {
  if (Index < 0 || Index >= Count()) return {};
  if (Index != fIndex) {
    fIndex = Index;
    Changed();
  }
  return fItems[Index];
}

String TShellHistory::Back() { return CanBack() ? GoTo(fIndex - 1) : String(); }
String TShellHistory::Forward() { return CanForward() ? GoTo(fIndex + 1) : String(); }

void TShellHistory::Clear() {
  fItems.clear();
  fIndex = -1;
  Changed();
}

QStringList TShellHistory::BackList() const {
  QStringList out;
  for (int i = fIndex - 1; i >= 0; --i) out << fItems[i];
  return out;
}

QStringList TShellHistory::ForwardList() const {
  QStringList out;
  for (int i = fIndex + 1; i < Count(); ++i) out << fItems[i];
  return out;
}

void TShellMRU::Add(const String& Folder) {
  if (Folder.isEmpty()) return;
  fItems.removeAll(Folder);
  fItems.prepend(Folder);
  while (Count() > fMax) fItems.removeLast();
  if (OnChange) OnChange();
}

bool TShellMRU::Remove(const String& Folder) {
  if (fItems.removeAll(Folder) == 0) return false;
  if (OnChange) OnChange();
  return true;
}

void TShellMRU::Clear() {
  fItems.clear();
  if (OnChange) OnChange();
}

void TShellMRU::SetMaxCount(int Count) {
  fMax = Count > 0 ? Count : 1;
  while (this->Count() > fMax) fItems.removeLast();
}

bool TShellMRU::SaveToFile(const String& FileName, String& Error) const {
  return SaveFolderList(FileName, QStringLiteral("recent folders"), fItems, Error);
}

bool TShellMRU::LoadFromFile(const String& FileName, String& Error) {
  QStringList folders;
  if (!LoadFolderList(FileName, QStringLiteral("recent folders"), folders, Error)) return false;
  folders.removeDuplicates();
  fItems = folders.mid(0, fMax);
  if (OnChange) OnChange();
  return true;
}

bool SaveFolderList(const String& FileName, const String& Kind, const QStringList& Folders, String& Error) {
  QByteArray text = "Orlenta folder list: " + Kind.toUtf8() + "\n";
  for (const String& f : Folders) {
    // A line break inside a name would split it into two entries.
    if (f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r'))) continue;
    text += f.toUtf8() + "\n";
  }
  return SafeSaveToFile(FileName, text.constData(), size_t(text.size()), &Error);
}

bool LoadFolderList(const String& FileName, const String& Kind, QStringList& Folders, String& Error) {
  Folders.clear();
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly)) {
    Error = QStringLiteral("Cannot read \"%1\": %2").arg(FileName, f.errorString());
    return false;
  }
  if (f.size() > kMaxFolderListBytes) {
    Error = QStringLiteral("\"%1\" is not a list of %2: it is too large.").arg(FileName, Kind);
    return false;
  }
  const QList<QByteArray> lines = f.read(kMaxFolderListBytes + 1).split('\n');
  if (lines.isEmpty() || lines[0].trimmed() != "Orlenta folder list: " + Kind.toUtf8()) {
    Error = QStringLiteral("\"%1\" is not a list of %2.").arg(FileName, Kind);
    return false;
  }
  for (qsizetype i = 1; i < lines.size(); ++i) {
    // Names may begin or end with blanks: only a line end is dropped.
    String line = QString::fromUtf8(lines[i]);
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.startsWith(QLatin1Char('/'))) Folders << line;
  }
  return true;
}

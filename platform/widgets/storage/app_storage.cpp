#include "platform/widgets/storage/app_storage.h"

#include "platform/rtl/string_list.h"
#include "platform/rtl/sysutils.h"

#include <QFileInfo>

TAppIniFileStorage::TAppIniFileStorage(const String& FileName, QObject* Owner) : QObject(Owner), fFileName(FileName) {}

TAppIniFileStorage::~TAppIniFileStorage() {
  // An update bracket left open must not lose its writes silently.
  while (fUpdateCount > 0) EndUpdate();
}

void TAppIniFileStorage::SetFileName(const String& Value) {
  if (Value == fFileName) return;
  while (fUpdateCount > 0) EndUpdate();
  fFileName = Value;
  fFile.reset();
}

void TAppIniFileStorage::SetEncoding(TEncoding Value) {
  fEncoding = Value;
  if (fFile) fFile->SetEncoding(Value);
}

bool TAppIniFileStorage::FileExists() const { return !fFileName.isEmpty() && QFileInfo(fFileName).isFile(); }

TIniFile& TAppIniFileStorage::File() {
  if (!fFile) fFile = std::make_unique<TIniFile>(fFileName, fEncoding);
  return *fFile;
}

String TAppIniFileStorage::ReadString(const String& Section, const String& Key, const String& Default) {
  if (fFileName.isEmpty()) return Default;
  return File().ReadString(SectionOf(Section), Key, Default);
}

Integer TAppIniFileStorage::ReadInteger(const String& Section, const String& Key, Integer Default) {
  if (fFileName.isEmpty()) return Default;
  return File().ReadInteger(SectionOf(Section), Key, Default);
}

bool TAppIniFileStorage::ReadBoolean(const String& Section, const String& Key, bool Default) {
  if (fFileName.isEmpty()) return Default;
  return File().ReadBool(SectionOf(Section), Key, Default);
}

Double TAppIniFileStorage::ReadFloat(const String& Section, const String& Key, Double Default) {
  if (fFileName.isEmpty()) return Default;
  return File().ReadFloat(SectionOf(Section), Key, Default);
}

QStringList TAppIniFileStorage::ReadStringList(const String& Section, const String& Name, const QStringList& Default) {
  if (fFileName.isEmpty()) return Default;
  const String section = ListSection(SectionOf(Section), Name);
  TIniFile& f = File();
  if (!f.ValueExists(section, QStringLiteral("Count"))) return Default;
  const Integer count = f.ReadInteger(section, QStringLiteral("Count"), 0);
  QStringList result;
  // The count comes from the file: items that are not there end the list.
  for (Integer i = 0; i < count; ++i) {
    const String key = QStringLiteral("Item%1").arg(i);
    if (!f.ValueExists(section, key)) break;
    result << f.ReadString(section, key, String());
  }
  return result;
}

void TAppIniFileStorage::ReadStringList(const String& Section, const String& Name, TStrings* List) {
  if (List == nullptr) return;
  const QStringList items = ReadStringList(Section, Name, List->ToStringList());
  List->BeginUpdate();
  List->Clear();
  List->AddStrings(items);
  List->EndUpdate();
}

bool TAppIniFileStorage::ValueExists(const String& Section, const String& Key) {
  return !fFileName.isEmpty() && File().ValueExists(SectionOf(Section), Key);
}

template <class F>
bool TAppIniFileStorage::Write(F&& Step) {
  if (fFileName.isEmpty()) {
    fLastError = QStringLiteral("The settings storage has no file name");
    return false;
  }
  try {
    Step(File());
    fLastError.clear();
    return true;
  } catch (const std::exception& e) {
    fLastError = QString::fromUtf8(e.what());
    qWarning("Settings not saved: %s", e.what());
    return false;
  }
}

bool TAppIniFileStorage::WriteString(const String& Section, const String& Key, const String& Value) {
  return Write([&](TIniFile& f) { f.WriteString(SectionOf(Section), Key, Value); });
}

bool TAppIniFileStorage::WriteInteger(const String& Section, const String& Key, Integer Value) {
  return Write([&](TIniFile& f) { f.WriteInteger(SectionOf(Section), Key, Value); });
}

bool TAppIniFileStorage::WriteBoolean(const String& Section, const String& Key, bool Value) {
  return Write([&](TIniFile& f) { f.WriteBool(SectionOf(Section), Key, Value); });
}

bool TAppIniFileStorage::WriteFloat(const String& Section, const String& Key, Double Value) {
  return Write([&](TIniFile& f) { f.WriteFloat(SectionOf(Section), Key, Value); });
}

bool TAppIniFileStorage::WriteStringList(const String& Section, const String& Name, const QStringList& Value) {
  const String section = ListSection(SectionOf(Section), Name);
  return Write([&](TIniFile& f) {
    // One file write for the whole list, old items gone.
    f.BeginUpdate();
    try {
      f.EraseSection(section);
      f.WriteInteger(section, QStringLiteral("Count"), Integer(Value.size()));
      for (qsizetype i = 0; i < Value.size(); ++i) f.WriteString(section, QStringLiteral("Item%1").arg(i), Value[i]);
    } catch (...) {
      f.EndUpdate();
      throw;
    }
    f.EndUpdate();
  });
}

bool TAppIniFileStorage::WriteStringList(const String& Section, const String& Name, const TStrings* Value) {
  return WriteStringList(Section, Name, Value != nullptr ? Value->ToStringList() : QStringList());
}

bool TAppIniFileStorage::DeleteValue(const String& Section, const String& Key) {
  return Write([&](TIniFile& f) { f.DeleteKey(SectionOf(Section), Key); });
}

bool TAppIniFileStorage::EraseSection(const String& Section) {
  return Write([&](TIniFile& f) { f.EraseSection(SectionOf(Section)); });
}

void TAppIniFileStorage::BeginUpdate() {
  ++fUpdateCount;
  if (!fFileName.isEmpty()) File().BeginUpdate();
}

bool TAppIniFileStorage::Flush() {
  bool ok = fLastError.isEmpty();
  while (fUpdateCount > 0) ok = EndUpdate() && ok;
  return ok;
}

bool TAppIniFileStorage::EndUpdate() {
  if (fUpdateCount == 0) return true;
  --fUpdateCount;
  if (fFileName.isEmpty() || !fFile) return true;
  return Write([&](TIniFile& f) { f.EndUpdate(); });
}

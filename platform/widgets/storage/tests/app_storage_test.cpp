// The INI storage: files byte for byte, case-insensitive reads, defaults
// from missing and broken files (which stay untouched until a save), list
// sections, two storages sharing one file, and failures that say why.
#include "platform/widgets/storage/app_storage.h"

#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

QByteArray Utf16(const QString& Text) {
  QByteArray bytes("\xFF\xFE", 2);
  for (QChar c : Text) {
    bytes.append(char(c.unicode() & 0xFF));
    bytes.append(char(c.unicode() >> 8));
  }
  return bytes;
}

QByteArray ReadAll(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& Path, const QByteArray& Bytes) {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(Bytes);
}

class AppStorageTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString Path(const char* Name = "TesselineViewer.ini") const { return dir.filePath(QString::fromLatin1(Name)); }
};

TEST_F(AppStorageTest, WritesUtf16WithBomKeysInOrderAndTrueFalse) {
  TAppIniFileStorage storage(Path());
  storage.SetDefaultSection(QStringLiteral("Tesseline Viewer Options"));
  EXPECT_FALSE(storage.FileExists());
  storage.BeginUpdate();
  EXPECT_TRUE(storage.WriteBoolean(QString(), QStringLiteral("UseColorManagementSystem_Checked"), false));
  EXPECT_TRUE(storage.WriteInteger(QString(), QStringLiteral("MouseInteractForPreview_ItemIndex"), 1));
  EXPECT_TRUE(storage.WriteInteger(QString(), QStringLiteral("StyleComboBox_ItemIndex"), 3));
  EXPECT_FALSE(QFile::exists(Path()));  // nothing before the bracket closes
  EXPECT_TRUE(storage.EndUpdate());
  EXPECT_EQ(ReadAll(Path()), Utf16(QStringLiteral("[Tesseline Viewer Options]\r\n"
                                                  "UseColorManagementSystem_Checked=FALSE\r\n"
                                                  "MouseInteractForPreview_ItemIndex=1\r\n"
                                                  "StyleComboBox_ItemIndex=3\r\n")));
  // Rewriting a key keeps its place; a new key goes last.
  storage.WriteBoolean(QString(), QStringLiteral("usecolormanagementsystem_checked"), true);
  storage.WriteString(QString(), QStringLiteral("OpenWithProgram3_Caption"), QString::fromUtf8("3. Gimp \xC3\xA9"));
  EXPECT_EQ(ReadAll(Path()), Utf16(QString::fromUtf8("[Tesseline Viewer Options]\r\n"
                                                     "UseColorManagementSystem_Checked=TRUE\r\n"
                                                     "MouseInteractForPreview_ItemIndex=1\r\n"
                                                     "StyleComboBox_ItemIndex=3\r\n"
                                                     "OpenWithProgram3_Caption=3. Gimp \xC3\xA9\r\n")));
}

TEST_F(AppStorageTest, ReadsIgnoreCaseAndTakeDefaults) {
  WriteAll(Path(), Utf16(QStringLiteral("[Quobbin Options]\r\nSTYLECOMBOBOX_ITEMINDEX=3\r\nFlag=true\r\nBad=x1\r\n")));
  TAppIniFileStorage storage(Path());
  EXPECT_EQ(storage.ReadInteger(QStringLiteral("quobbin options"), QStringLiteral("StyleComboBox_ItemIndex"), 0), 3);
  EXPECT_TRUE(storage.ReadBoolean(QStringLiteral("Quobbin Options"), QStringLiteral("flag"), false));
  EXPECT_EQ(storage.ReadInteger(QStringLiteral("Quobbin Options"), QStringLiteral("Bad"), 7), 7);
  EXPECT_EQ(storage.ReadString(QStringLiteral("Quobbin Options"), QStringLiteral("Missing"), QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_TRUE(storage.ValueExists(QStringLiteral("Quobbin Options"), QStringLiteral("flag")));
}

TEST_F(AppStorageTest, MissingAndBrokenFilesGiveDefaultsAndStayUntouched) {
  struct Case {
    const char* Name;
    QByteArray Bytes;
  };
  const Case cases[] = {
      {"binary", QByteArray("\x00\x01\xFF\xFE\x00[\x00", 7)},
      {"half bom", QByteArray("\xFF", 1)},
      {"no sections", QByteArray("just text\r\nmore")},
  };
  for (const Case& c : cases) {
    WriteAll(Path(), c.Bytes);
    {
      TAppIniFileStorage storage(Path());
      EXPECT_EQ(storage.ReadInteger(QStringLiteral("S"), QStringLiteral("Form1Width"), 800), 800) << c.Name;
      EXPECT_FALSE(storage.ReadBoolean(QStringLiteral("S"), QStringLiteral("X_Checked"), false)) << c.Name;
    }
    EXPECT_EQ(ReadAll(Path()), c.Bytes) << c.Name;
  }
  TAppIniFileStorage missing(dir.filePath(QStringLiteral("none.ini")));
  EXPECT_EQ(missing.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.ini"))));
}

TEST_F(AppStorageTest, StringListsLiveInSectionsOfTheirOwn) {
  TAppIniFileStorage storage(Path("Quobbin.ini"));
  ASSERT_TRUE(storage.WriteStringList(QStringLiteral("Quobbin Options"), QStringLiteral("ViewerComboBox_Items"),
                                      QStringList{QStringLiteral("Home"), QStringLiteral("Work")}));
  EXPECT_EQ(ReadAll(Path("Quobbin.ini")), Utf16(QStringLiteral("[Quobbin Options\\ViewerComboBox_Items]\r\n"
                                                              "Count=2\r\nItem0=Home\r\nItem1=Work\r\n")));
  // A shorter list leaves no old items behind.
  storage.WriteStringList(QStringLiteral("Quobbin Options"), QStringLiteral("ViewerComboBox_Items"), QStringList{QStringLiteral("Solo")});
  EXPECT_EQ(storage.ReadStringList(QStringLiteral("Quobbin Options"), QStringLiteral("ViewerComboBox_Items")),
            QStringList{QStringLiteral("Solo")});
  EXPECT_EQ(storage.ReadStringList(QStringLiteral("Quobbin Options"), QStringLiteral("Other"), {QStringLiteral("d")}),
            QStringList{QStringLiteral("d")});
  TStringList list;
  storage.ReadStringList(QStringLiteral("Quobbin Options"), QStringLiteral("ViewerComboBox_Items"), &list);
  EXPECT_EQ(list.ToStringList(), QStringList{QStringLiteral("Solo")});
  // A count larger than the items there reads what is there.
  WriteAll(Path("Quobbin.ini"), Utf16(QStringLiteral("[S\\L]\r\nCount=1000000000\r\nItem0=a\r\n")));
  EXPECT_EQ(storage.ReadStringList(QStringLiteral("S"), QStringLiteral("L")), QStringList{QStringLiteral("a")});
}

TEST_F(AppStorageTest, TwoStoragesOnOneFileKeepEachOthersKeys) {
  // The main window and the options window of a program write the same file.
  TAppIniFileStorage main(Path()), options(Path());
  main.WriteInteger(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("Form1Width"), 800);
  options.WriteInteger(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("StyleComboBox_ItemIndex"), 2);
  main.WriteInteger(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("Form1Height"), 600);
  TAppIniFileStorage fresh(Path());
  EXPECT_EQ(fresh.ReadInteger(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("StyleComboBox_ItemIndex"), 0), 2);
  EXPECT_EQ(fresh.ReadInteger(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("Form1Width"), 0), 800);
  EXPECT_EQ(options.ReadInteger(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("Form1Height"), 0), 600);
}

TEST_F(AppStorageTest, AFailedWriteSaysWhy) {
  TAppIniFileStorage storage(dir.filePath(QStringLiteral("no/such/folder/Viewer.ini")));
  EXPECT_FALSE(storage.WriteInteger(QStringLiteral("S"), QStringLiteral("K"), 2));
  EXPECT_TRUE(storage.LastError().contains(QStringLiteral("Viewer.ini"))) << storage.LastError().toStdString();
  EXPECT_EQ(storage.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 5), 5) << "a failed write is not kept";
  TAppIniFileStorage unnamed;
  EXPECT_FALSE(unnamed.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
  EXPECT_EQ(unnamed.LastError(), QStringLiteral("The settings storage has no file name"));
}

TEST_F(AppStorageTest, AFailedWriteLeavesTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const QString sub = dir.filePath(QStringLiteral("ro"));
  ASSERT_TRUE(QDir().mkpath(sub));
  const QString path = sub + QStringLiteral("/Viewer.ini");
  const QByteArray before = Utf16(QStringLiteral("[S]\r\nK=1\r\n"));
  WriteAll(path, before);
  ASSERT_TRUE(QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  TAppIniFileStorage storage(path);
  EXPECT_FALSE(storage.WriteInteger(QStringLiteral("S"), QStringLiteral("K"), 2));
  EXPECT_TRUE(storage.LastError().contains(QStringLiteral("Viewer.ini"))) << storage.LastError().toStdString();
  QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(ReadAll(path), before);
}

}  // namespace

namespace {

TEST(AppStorageFlush, ClosesOpenBracketsAndReports) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Velora.ini"));
  TAppIniFileStorage storage(path);
  storage.BeginUpdate();
  storage.BeginUpdate();
  storage.WriteString(QStringLiteral("Velora"), QStringLiteral("Folder"), QStringLiteral("/a;/b"));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(storage.Flush());
  EXPECT_EQ(ReadAll(path), Utf16(QStringLiteral("[Velora]\r\nFolder=/a;/b\r\n")));
  EXPECT_TRUE(storage.Flush());  // nothing open: nothing to do
  TAppIniFileStorage broken(dir.filePath(QStringLiteral("gone/x.ini")));
  broken.BeginUpdate();
  broken.WriteInteger(QStringLiteral("S"), QStringLiteral("K"), 1);
  EXPECT_FALSE(broken.Flush());
  EXPECT_FALSE(broken.LastError().isEmpty());
}

}  // namespace

namespace {

TEST(AppStorageUnreadable, AFileTooLargeToBeSettingsIsNeverReplaced) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Search.ini"));
  QByteArray big = Utf16(QStringLiteral("[Search]\r\nK=1\r\n"));
  big.append(QByteArray(2 * 1024 * 1024, 'x'));
  WriteAll(path, big);
  TAppIniFileStorage storage(path);
  EXPECT_EQ(storage.ReadInteger(QStringLiteral("Search"), QStringLiteral("K"), 7), 7);
  EXPECT_FALSE(storage.WriteInteger(QStringLiteral("Search"), QStringLiteral("K"), 2));
  EXPECT_EQ(storage.LastError(), QStringLiteral("Cannot write file \"") + path +
                                     QStringLiteral("\": the file could not be read, and writing it would lose the "
                                                    "settings it holds"));
  EXPECT_EQ(ReadAll(path), big);
}

}  // namespace

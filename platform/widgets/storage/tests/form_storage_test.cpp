// Form storage: control-name_property keys in the order added, TRUE/FALSE,
// list sections, defaults from the controls, and placement that brings a
// maximised window back maximised over its saved normal bounds.
#include "platform/widgets/storage/form_storage.h"

#include "platform/widgets/storage/app_storage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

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

struct OptionsWindow {
  std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
  QCheckBox* cms = new QCheckBox;
  QComboBox* style = new QComboBox;
  QGroupBox* group = new QGroupBox;
  QSpinBox* width = new QSpinBox;
  QComboBox* profiles = new QComboBox;
  QAction* openWith3 = new QAction(form.get());
  OptionsWindow() {
    form->setObjectName(QStringLiteral("OptionsForm"));
    cms->setObjectName(QStringLiteral("UseColorManagementSystem"));
    style->setObjectName(QStringLiteral("StyleComboBox"));
    group->setObjectName(QStringLiteral("ViewerGroupBox"));
    width->setObjectName(QStringLiteral("ThumbWidthEdit"));
    profiles->setObjectName(QStringLiteral("ViewerComboBox"));
    openWith3->setObjectName(QStringLiteral("OpenWithProgram3"));
    openWith3->setText(QStringLiteral("3."));
    style->addItems({QStringLiteral("Windows"), QStringLiteral("Windows10"), QStringLiteral("Windows10 Blue"),
                     QStringLiteral("Windows10 Dark")});
    width->setRange(100, 2400);
    auto* layout = new QVBoxLayout(form.get());
    for (QWidget* w : std::initializer_list<QWidget*>{cms, style, group, width, profiles}) layout->addWidget(w);
  }
  void AddAll(TFormStorage& fs) {
    fs.AddStoredProp(cms, QStringLiteral("Checked"));
    fs.AddStoredProp(style, QStringLiteral("ItemIndex"));
    fs.AddStoredProp(group, QStringLiteral("Caption"));
    fs.AddStoredProp(width, QStringLiteral("Value"));
    fs.AddStoredProp(openWith3, QStringLiteral("Caption"));
    fs.AddStoredProp(openWith3, QStringLiteral("Enabled"));
    fs.AddStoredProp(profiles, QStringLiteral("Items"));
  }
};

TEST(FormStorage, PropertiesAreWrittenByteForByteAndReadBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Quobbin.ini"));
  TAppIniFileStorage storage(path);
  {
    OptionsWindow w;
    TFormStorage fs(w.form.get(), &storage);
    fs.AppStoragePath = QStringLiteral("Quobbin Options");
    fs.StorePlacement = false;
    w.AddAll(fs);
    EXPECT_EQ(fs.StoredPropCount(), 7);
    w.cms->setChecked(true);
    w.style->setCurrentIndex(3);
    w.group->setTitle(QStringLiteral("Current Profile: Home"));
    w.width->setValue(140);
    w.openWith3->setText(QStringLiteral("3. Gimp"));
    w.openWith3->setEnabled(false);
    w.profiles->addItems({QStringLiteral("Home"), QStringLiteral("Work")});
    fs.Save();
  }
  EXPECT_EQ(ReadAll(path), Utf16(QStringLiteral("[Quobbin Options]\r\n"
                                                "UseColorManagementSystem_Checked=TRUE\r\n"
                                                "StyleComboBox_ItemIndex=3\r\n"
                                                "ViewerGroupBox_Caption=Current Profile: Home\r\n"
                                                "ThumbWidthEdit_Value=140\r\n"
                                                "OpenWithProgram3_Caption=3. Gimp\r\n"
                                                "OpenWithProgram3_Enabled=FALSE\r\n"
                                                "\r\n"
                                                "[Quobbin Options\\ViewerComboBox_Items]\r\n"
                                                "Count=2\r\nItem0=Home\r\nItem1=Work\r\n")));
  OptionsWindow back;
  TFormStorage fs(back.form.get(), &storage);
  fs.AppStoragePath = QStringLiteral("Quobbin Options");
  back.AddAll(fs);
  fs.RestoreProps();
  EXPECT_TRUE(back.cms->isChecked());
  EXPECT_EQ(back.style->currentIndex(), 3);
  EXPECT_EQ(back.group->title(), QStringLiteral("Current Profile: Home"));
  EXPECT_EQ(back.width->value(), 140);
  EXPECT_EQ(back.openWith3->text(), QStringLiteral("3. Gimp"));
  EXPECT_FALSE(back.openWith3->isEnabled());
  EXPECT_EQ(back.profiles->count(), 2);
}

TEST(FormStorage, MissingKeysKeepTheControlsAndBadIndicesSelectNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("TesselineViewer.ini"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Utf16(QStringLiteral("[O]\r\nStyleComboBox_ItemIndex=42\r\n")));
  }
  TAppIniFileStorage storage(path);
  OptionsWindow w;
  w.width->setValue(300);
  TFormStorage fs(w.form.get(), &storage);
  fs.AppStoragePath = QStringLiteral("O");
  w.AddAll(fs);
  fs.RestoreProps();
  EXPECT_EQ(w.style->currentIndex(), -1);
  EXPECT_EQ(w.width->value(), 300);
  EXPECT_EQ(w.openWith3->text(), QStringLiteral("3."));
  // Unnamed controls and unknown properties are refused, not stored.
  QCheckBox unnamed;
  fs.AddStoredProp(&unnamed, QStringLiteral("Checked"));
  fs.AddStoredProp(w.cms, QStringLiteral("NoSuchProperty"));
  EXPECT_EQ(fs.StoredPropCount(), 7);
}

TEST(FormStorage, MaximisedWindowReturnsMaximisedOverItsNormalBounds) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Viewer.ini"));
  TAppIniFileStorage storage(path);
  storage.SetDefaultSection(QStringLiteral("Viewer"));
  const QRect normal(40, 50, 420, 300);
  {
    QWidget form;
    form.setObjectName(QStringLiteral("MainForm1"));
    TFormStorage fs(&form, &storage);
    form.setGeometry(normal);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isMaximized(); }));
    form.close();  // saves
  }
  EXPECT_EQ(storage.ReadInteger(QString(), QStringLiteral("MainForm1_WindowState"), -1), 2);
  EXPECT_EQ(storage.ReadInteger(QString(), QStringLiteral("MainForm1_Width"), 0), normal.width());
  EXPECT_EQ(storage.ReadInteger(QString(), QStringLiteral("MainForm1_Left"), 0), normal.x());

  QWidget form;
  form.setObjectName(QStringLiteral("MainForm1"));
  TFormStorage fs(&form, &storage);
  form.resize(200, 100);
  form.show();  // restores: normal with the saved bounds first
  EXPECT_FALSE(form.isMaximized());
  EXPECT_EQ(form.geometry().size(), normal.size());
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.isMaximized(); }));
  EXPECT_EQ(form.normalGeometry().size(), normal.size());
}

TEST(FormStorage, BrokenPlacementValuesDoNotMakeAnInvisibleWindow) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Search.ini"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Utf16(QStringLiteral("[S]\r\nF_Left=10\r\nF_Top=x\r\nF_Width=-5\r\nF_Height=0\r\n")));
  }
  TAppIniFileStorage storage(path);
  QWidget form;
  form.setObjectName(QStringLiteral("F"));
  form.resize(320, 240);
  TFormStorage fs(&form, &storage);
  fs.AppStoragePath = QStringLiteral("S");
  fs.RestoreFormPlacement();
  EXPECT_EQ(form.size(), QSize(320, 240));
}

}  // namespace

#include <QDialog>

namespace {

TEST(FormStorage, ADialogClosedByItsOkButtonSaves) {
  QTemporaryDir dir;
  TAppIniFileStorage storage(dir.filePath(QStringLiteral("Quobbin.ini")));
  QDialog dialog;
  dialog.setObjectName(QStringLiteral("OptionsForm"));
  auto* style = new QComboBox(&dialog);
  style->setObjectName(QStringLiteral("StyleComboBox"));
  style->addItems({QStringLiteral("Windows"), QStringLiteral("Windows10")});
  TFormStorage fs(&dialog, &storage);
  fs.AppStoragePath = QStringLiteral("Quobbin Options");
  fs.StorePlacement = false;
  fs.AddStoredProp(style, QStringLiteral("ItemIndex"));
  dialog.show();
  style->setCurrentIndex(1);
  dialog.accept();
  EXPECT_EQ(storage.ReadInteger(QStringLiteral("Quobbin Options"), QStringLiteral("StyleComboBox_ItemIndex"), -1), 1);
}

}  // namespace

#include "platform/graphics/colors.h"
#include "platform/widgets/controls/color_button.h"
#include "platform/widgets/controls/date_picker.h"
#include "platform/widgets/controls/range_controls.h"

namespace {

TEST(FormStorage, OurControlsStoreTheirOwnProperties) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Viewer.ini"));
  TAppIniFileStorage storage(path);
  QWidget form;
  auto* tree = new TOfficeColorButton(&form);
  tree->setObjectName(QStringLiteral("TreeLineColor"));
  auto* since = new TDateTimePicker(&form);
  since->setObjectName(QStringLiteral("DateFrom"));
  auto* width = new TTrackBar(&form);
  width->setObjectName(QStringLiteral("ThumbWidth"));
  width->SetMin(6);
  width->SetMax(60);
  TFormStorage fs(&form, &storage);
  fs.AppStoragePath = QStringLiteral("Viewer");
  fs.StorePlacement = false;
  fs.AddStoredProp(tree, QStringLiteral("SelectedColor"));
  fs.AddStoredProp(since, QStringLiteral("Date"));
  fs.AddStoredProp(since, QStringLiteral("Checked"));
  fs.AddStoredProp(width, QStringLiteral("Position"));
  tree->SetSelectedColor(clBtnShadow);
  since->SetDate(45000);
  width->SetPosition(12);
  fs.SaveProps();
  EXPECT_EQ(ReadAll(path), Utf16(QStringLiteral("[Viewer]\r\n"
                                                "TreeLineColor_SelectedColor=-16777200\r\n"
                                                "DateFrom_Date=45000\r\n"
                                                "DateFrom_Checked=TRUE\r\n"
                                                "ThumbWidth_Position=12\r\n")));
  tree->SetSelectedColor(clRed);
  since->SetDate(1);
  int moves = 0;
  width->OnChange = [&](TObject*) { ++moves; };
  width->SetPosition(30);
  moves = 0;
  fs.RestoreProps();
  EXPECT_EQ(tree->SelectedColor(), clBtnShadow);
  EXPECT_EQ(since->DateValue(), QDate(2023, 3, 15));
  EXPECT_EQ(width->Position(), 12);
  EXPECT_EQ(moves, 1) << "restoring runs the change handler as an assignment does";
}

}  // namespace

#include "platform/widgets/controls/edits.h"
#include "platform/widgets/controls/list_box.h"

namespace {

TEST(FormStorage, ListBoxLinesComeBackThroughTheAddEvent) {
  QTemporaryDir dir;
  TAppIniFileStorage storage(dir.filePath(QStringLiteral("Velora.ini")));
  QWidget form;
  auto* list = new TListBox(&form);
  list->setObjectName(QStringLiteral("FolderList"));
  auto* order = new TComboBox(&form);
  order->setObjectName(QStringLiteral("OrderBox"));
  order->SetItems({QStringLiteral("Name"), QStringLiteral("Date")});
  TFormStorage fs(&form, &storage);
  fs.AppStoragePath = QStringLiteral("Velora");
  fs.StorePlacement = false;
  fs.AddStoredProp(list, QStringLiteral("Items"));
  fs.AddStoredProp(order, QStringLiteral("ItemIndex"));
  list->Items()->Add(QStringLiteral("/a.jpg"));
  list->Items()->Add(QStringLiteral("/b.wmv"));
  order->SetItemIndex(1);
  fs.SaveProps();
  storage.WriteInteger(QStringLiteral("Velora"), QStringLiteral("OrderBox_ItemIndex"), 42);

  QStringList added;
  list->Items()->Clear();
  list->OnAddString = [&](TObject*, const String& Item) {
    added << Item;
    if (Item.endsWith(QStringLiteral(".wmv"))) list->Items()->Delete(list->Count() - 1);
  };
  int changes = 0;
  order->OnChange = [&](TObject*) { ++changes; };
  fs.RestoreProps();
  EXPECT_EQ(added, (QStringList{"/a.jpg", "/b.wmv"}));
  EXPECT_EQ(list->Items()->ToStringList(), QStringList{"/a.jpg"});
  EXPECT_EQ(order->ItemIndex(), -1);
  EXPECT_EQ(changes, 0) << "restoring is no choice of the user";
}

}  // namespace

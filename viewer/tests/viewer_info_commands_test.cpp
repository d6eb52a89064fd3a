// The metadata windows as a user reaches them: the main window's commands
// on photos whose metadata exiftool wrote, acted on through the windows'
// widgets, the results read back by exiftool.
#include "viewer/tests/viewer_window_fixture.h"
#include "viewer/viewer_main.h"

#include "imaging/exif/tests/exif_oracles.h"
#include "platform/rtl/tests/qstring_printer.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/shell_views.h"
#include "testsupport/python_csv.h"
#include "viewer/info/image_info_form.h"
#include "viewer/info/rename_selected_form.h"
#include "viewer/info/set_image_info_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include <memory>

namespace {

class ViewerInfoCommands : public TViewerWindowTest {
 protected:
  void SetUp() override {
    if (!exif_oracles::Have("exiftool") || !exif_oracles::Have("cjpeg"))
      GTEST_SKIP() << "exiftool or cjpeg is not installed";
    UseOwnHome();
    TDialogHandler answers;
    answers.Message = [this](const TMessageRequest& r) {
      fMessages << r.Text;
      return mrOk;
    };
    fHandler = std::make_unique<TScopedDialogHandler>(answers);
    fJpeg = exif_oracles::SmallJpeg(fHome);
  }
  QString Photo(const QString& Name, const QString& Make) {
    QFile f(Tree(Name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fJpeg);
    f.close();
    EXPECT_TRUE(exif_oracles::Run(QStringLiteral("exiftool"),
                                  {QStringLiteral("-Make=") + Make, QStringLiteral("-overwrite_original"), Tree(Name)}));
    return Tree(Name);
  }
  QString ExifTool(const QStringList& Args) {
    QByteArray out;
    exif_oracles::Run(QStringLiteral("exiftool"), Args, &out);
    return QString::fromUtf8(out).trimmed();
  }
  void Make() {
    fForm = std::make_unique<TMainForm1>(QStringList{Tree()});
    fForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
    TShellFileList* list = fForm->VirtualExplorerListview1;
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->Model().Enumerating(); }, 10000));
  }
  // A click on one file, as a user selects it; the preview follows.
  void Click(const QString& Name) {
    TShellFileList* list = fForm->VirtualExplorerListview1;
    const int row = list->Model().RowOf(Tree(Name));
    ASSERT_GE(row, 0) << Name.toStdString();
    list->setFocus();
    const QRect r = list->visualRect(list->Model().index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(QTest::qWaitFor([this] { return fForm->ImageInfo1->isEnabled(); }, 5000));
  }

  QByteArray fJpeg;
};

TEST_F(ViewerInfoCommands, ImageInfoSavesIntoTheFileItShows) {
  const QString a = Photo(QStringLiteral("a.jpg"), QStringLiteral("Alpha"));
  const QString b = Photo(QStringLiteral("b.jpg"), QStringLiteral("Beta"));
  Make();
  Click(QStringLiteral("a.jpg"));
  fForm->ImageInfo1->trigger();
  TImageInfoForm* info = fForm->findChild<TImageInfoForm*>();
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(info));
  EXPECT_EQ(info->ExifCell(2), QStringLiteral("Alpha"));
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  // The window follows the selection while nothing in it is changed.
  Click(QStringLiteral("b.jpg"));
  EXPECT_EQ(info->SourceFile(), b);
  EXPECT_EQ(info->ExifCell(2), QStringLiteral("Beta"));
  // Once a cell is changed it stays on its file: the selection moves on
  // before Save is pressed, and the shown file is written.
  info->SetExifCell(1, QStringLiteral("Written here"));
  Click(QStringLiteral("a.jpg"));
  EXPECT_EQ(info->SourceFile(), b);
  QTest::mouseClick(info->SaveEXIFinfo, Qt::LeftButton);
  EXPECT_EQ(ExifTool({QStringLiteral("-s3"), QStringLiteral("-ImageDescription"), b}), QStringLiteral("Written here"));
  EXPECT_EQ(ExifTool({QStringLiteral("-s3"), QStringLiteral("-ImageDescription"), a}), QString());
  QTest::keyClick(info, Qt::Key_Escape);
  EXPECT_FALSE(info->isVisible());
}

// A city typed in UTF-8 (the record says so) lands in the new name as typed.
TEST_F(ViewerInfoCommands, RenameSelectedTakesUtf8IptcTextsAsTyped) {
  const QString photo = Photo(QStringLiteral("trip.jpg"), QStringLiteral("Canon"));
  ASSERT_TRUE(exif_oracles::Run(QStringLiteral("exiftool"),
                                {QStringLiteral("-IPTC:CodedCharacterSet=UTF8"), QStringLiteral("-IPTC:City=Krak\u00f3w"),
                                 QStringLiteral("-overwrite_original"), photo}));
  Make();
  SelectInList({QStringLiteral("trip.jpg")});
  fForm->RenameSelected1->trigger();
  TRenameSelectedForm* rename = fForm->findChild<TRenameSelectedForm*>();
  ASSERT_NE(rename, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rename));
  rename->MaskEdit1->clear();
  QTest::keyClicks(rename->MaskEdit1, QStringLiteral("<City>"));
  QTest::keyClick(rename->MaskEdit1, Qt::Key_Return);
  ASSERT_TRUE(rename->GoAndRename->isEnabled()) << rename->ProblemsLabel->text().toStdString();
  QTest::mouseClick(rename->GoAndRename, Qt::LeftButton);
  EXPECT_EQ(QDir(Tree()).entryList(QDir::Files), QStringList{QStringLiteral("Krak\u00f3w.jpg")});
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
}

TEST_F(ViewerInfoCommands, RenameSelectedNamesFilesByTheirMetadata) {
  Photo(QStringLiteral("p1.jpg"), QStringLiteral("Canon"));
  Photo(QStringLiteral("p2.jpg"), QStringLiteral("Nikon"));
  Photo(QStringLiteral("p3.jpg"), QStringLiteral("Canon"));
  Make();
  SelectInList({QStringLiteral("p1.jpg"), QStringLiteral("p2.jpg"), QStringLiteral("p3.jpg")});
  fForm->RenameSelected1->trigger();
  TRenameSelectedForm* rename = fForm->findChild<TRenameSelectedForm*>();
  ASSERT_NE(rename, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rename));
  // The expected names, from exiftool, in the list's order.
  QStringList expected;
  for (const char* n : {"p1.jpg", "p2.jpg", "p3.jpg"})
    expected << ExifTool({QStringLiteral("-p"), QStringLiteral("$Make"), Tree(QString::fromLatin1(n))});

  // The token menu inserts at the cursor.
  QAction* make = rename->InsertPopupMenu->findChild<QAction*>(QStringLiteral("Make1"));
  ASSERT_NE(make, nullptr);
  make->trigger();
  EXPECT_EQ(rename->MaskEdit1->text(), QStringLiteral("<Make>"));
  // A start number past 32 bits is refused with the engine's message.
  QTest::keyClicks(rename->StartNumberEdit, QStringLiteral("99999999999"));
  QTest::keyClick(rename->StartNumberEdit, Qt::Key_Return);
  EXPECT_FALSE(rename->GoAndRename->isEnabled());
  EXPECT_EQ(rename->ProblemsLabel->text(), RenameStartNumberError(QStringLiteral("99999999999")));
  rename->StartNumberEdit->clear();
  // A mask that gives every file the same name is refused before anything moves.
  QTest::keyClick(rename->MaskEdit1, Qt::Key_Return);
  EXPECT_FALSE(rename->GoAndRename->isEnabled());
  EXPECT_TRUE(rename->ProblemsLabel->isVisibleTo(rename));
  EXPECT_TRUE(rename->ProblemsLabel->text().contains(Tree(QStringLiteral("p3.jpg")))) << rename->ProblemsLabel->text().toStdString();

  QTest::keyClicks(rename->MaskEdit1, QStringLiteral("_#"));
  QTest::keyClicks(rename->StartNumberEdit, QStringLiteral("9x"));
  EXPECT_EQ(rename->StartNumberEdit->text(), QStringLiteral("9"));
  QTest::keyClick(rename->SpinEdit1, Qt::Key_Up);
  EXPECT_FALSE(rename->GoAndRename->isEnabled());
  QTest::keyClick(rename->StartNumberEdit, Qt::Key_Return);
  ASSERT_TRUE(rename->GoAndRename->isEnabled()) << rename->ProblemsLabel->text().toStdString();
  QTest::mouseClick(rename->GoAndRename, Qt::LeftButton);
  EXPECT_EQ(rename->windowTitle(), QStringLiteral("Rename Selected - Done"));
  EXPECT_TRUE(rename->CloseButton->isVisibleTo(rename));
  EXPECT_FALSE(rename->VST1->isVisibleTo(rename));
  QStringList names = QDir(Tree()).entryList(QDir::Files, QDir::Name);
  const QStringList want = {expected[0] + "_09.jpg", expected[1] + "_10.jpg", expected[2] + "_11.jpg"};
  QStringList sortedWant = want;
  sortedWant.sort();
  EXPECT_EQ(names, sortedWant);
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
}

TEST_F(ViewerInfoCommands, SetImageInfoWritesTheSelection) {
  const QString a = Photo(QStringLiteral("a.jpg"), QStringLiteral("Alpha"));
  const QString b = Photo(QStringLiteral("b.jpg"), QStringLiteral("Beta"));
  const QString c = Photo(QStringLiteral("c.jpg"), QStringLiteral("Gamma"));
  Make();
  SelectInList({QStringLiteral("a.jpg"), QStringLiteral("c.jpg")});
  fForm->SetImageInfo1->trigger();
  TSetImageInfoForm* set = fForm->findChild<TSetImageInfoForm*>();
  ASSERT_NE(set, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(set));
  ASSERT_EQ(set->VST1->rowCount(), 2);
  set->SetExifCell(4, QStringLiteral("Dee"));
  QTest::mouseClick(set->GoandSaveEXIFIPTCInfo, Qt::LeftButton);
  EXPECT_EQ(set->windowTitle(), QStringLiteral("Set Image Info - Done"));
  for (const QString& path : {a, c}) EXPECT_EQ(ExifTool({QStringLiteral("-s3"), QStringLiteral("-Artist"), path}), QStringLiteral("Dee"));
  EXPECT_EQ(ExifTool({QStringLiteral("-s3"), QStringLiteral("-Artist"), b}), QString());
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
}

TEST_F(ViewerInfoCommands, TheImageInfoExportCarriesTheGridTexts) {
  const QString a = Photo(QStringLiteral("a.jpg"), QStringLiteral("Alpha"));
  ASSERT_TRUE(exif_oracles::Run(QStringLiteral("exiftool"), {QStringLiteral("-IPTC:Keywords=one"), QStringLiteral("-IPTC:Keywords=two"),
                                                           QStringLiteral("-IPTC:ImageType=2P"), QStringLiteral("-overwrite_original"), a}));
  Make();
  SelectInList({QStringLiteral("a.jpg")});
  const QString target = fHome.filePath(QStringLiteral("info.txt"));
  TDialogHandler answers;
  answers.Message = [this](const TMessageRequest& r) {
    fMessages << r.Text;
    return mrOk;
  };
  answers.SaveFile = [&](TFileDialogOptions& Options) {
    Options.FileName = target;
    return true;
  };
  TScopedDialogHandler scoped(answers);
  fForm->GenerateImageInfotoCSV1->trigger();
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  if (!outside_tools::ToolAvailable(QStringLiteral("python3"))) GTEST_SKIP() << "python3 missing: file not read back";
  const std::vector<QStringList> rows = outside_tools::PythonCsvRows(target, QStringLiteral("utf-16"), QStringLiteral("\t"));
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[1].size(), rows[0].size());
  auto column = [&](const char* Name) { return rows[1].value(int(rows[0].indexOf(QString::fromLatin1(Name)))); };
  EXPECT_EQ(column("Make"), QStringLiteral("Alpha"));
  EXPECT_EQ(column("Keywords"), QStringLiteral("one; two"));
  // The last IPTC row is the 31st: Image Type.
  EXPECT_EQ(rows[1].last(), QStringLiteral("2P"));
}

}  // namespace

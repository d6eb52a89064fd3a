#include "search/search_window.h"

#include "platform/widgets/dialogs.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/view/vazuzad_view.h"
#include "search/core/find_file.h"

#include "platform/rtl/tests/qstring_printer.h"
#include "platform/widgets/storage/app_storage.h"
#include "testsupport/message_recorder.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <utility>

using outside_tools::RunTool;
using outside_tools::ToolAvailable;

namespace {

void WriteBytes(const QString& Path, const QByteArray& Bytes) {
  QDir().mkpath(QFileInfo(Path).path());
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
  f.write(Bytes);
}

// A small JPEG of ImageMagick's, or a copy of the one made first.
void MakeJpeg(const QString& Path) {
  QDir().mkpath(QFileInfo(Path).path());
  ASSERT_TRUE(RunTool("convert", {"-size", "32x24", "xc:#884422", Path}).Ok()) << Path.toStdString();
}

// Whether Holds came true within ten seconds, the window's events handled
// meanwhile. (Qt Test's own waiting checks report to Qt Test, not here.)
template <class F>
bool Eventually(F&& Holds) {
  return QTest::qWaitFor(std::forward<F>(Holds), 10000);
}

QStringList ResultPaths(const TSearchFilesForm& Form) {
  QStringList paths;
  for (int i = 0; i < Form.SearchResult->topLevelItemCount(); ++i)
    paths << Form.SearchResult->topLevelItem(i)->data(rcName, Qt::UserRole).toString();
  paths.sort();
  return paths;
}

// A search window over a tree of its own, with a settings folder of its own.
class SearchWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolAvailable("convert")) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(Dir.isValid());
    Root = Dir.filePath("tree");
    Settings = Dir.filePath("settings");
    MakeJpeg(Root + "/a.jpg");
    MakeJpeg(Root + "/sub/c.jpg");
    MakeJpeg(Root + "/.hidden.jpg");
    ASSERT_TRUE(RunTool("convert", {"-size", "8x8", "xc:red", Root + "/b.png"}).Ok());
    WriteBytes(Root + "/notes.txt", "Canon");
    Form = std::make_unique<TSearchFilesForm>(QStringList{Root}, Settings);
    Form->show();
  }

  void Find() {
    Form->Button_Find->click();
    ASSERT_TRUE(Form->Button_Find->isEnabled());
  }
  // Selects the result Name (relative to the tree) and shows its preview.
  bool Select(const QString& Name) {
    for (int i = 0; i < Form->SearchResult->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = Form->SearchResult->topLevelItem(i);
      if (item->data(rcName, Qt::UserRole).toString() == Root + "/" + Name) {
        Form->SearchResult->setCurrentItem(item);
        item->setSelected(true);
        Form->ShowPreview();
        return true;
      }
    }
    return false;
  }

  QTemporaryDir Dir;
  QString Root, Settings;
  std::unique_ptr<TSearchFilesForm> Form;
};

// Images above 256 MiB are kept in a temporary file, the preview's too.
TEST_F(SearchWindow, LargeImagesGoToATemporaryFile) {
  EXPECT_EQ(IEGetGlobalSettings()->DefMinFileSize(), 268435456);
  EXPECT_EQ(Form->PreviewImage->IEBitmap()->Location(), ieFile);
}

// A picture over 256 MiB shown in the preview is kept in a temporary file:
// the preview's container is made after the threshold is set.
TEST_F(SearchWindow, APictureOver256MiBInThePreviewIsKeptInATemporaryFile) {
  // 9472 x 9472 x 3 bytes: just over 256 MiB; one colour, a small file.
  ASSERT_TRUE(RunTool("convert", {"-size", "9472x9472", "xc:#406080", "PNG24:" + Root + "/big.png"}).Ok());
  Form.reset();
  IEGetGlobalSettings()->SetDefMinFileSize(-1);  // as in a fresh process
  Form = std::make_unique<TSearchFilesForm>(QStringList{Root}, Settings);
  Form->show();
  Find();
  ASSERT_TRUE(QTest::qWaitFor([this] { return ResultPaths(*Form).contains(Root + "/big.png"); }, 20000));
  ASSERT_TRUE(Select("big.png"));
  ASSERT_EQ(Form->PreviewImage->IEBitmap()->Width(), 9472) << Form->PreviewStatus->text().toStdString();
  EXPECT_EQ(Form->PreviewImage->IEBitmap()->Location(), ieFile);
  EXPECT_EQ(Form->PreviewImage->IEBitmap()->GetPixels_ie24RGB(9000, 9000), (TRGB{0x80, 0x60, 0x40}));
  EXPECT_TRUE(Form->PreviewStatus->text().isEmpty()) << Form->PreviewStatus->text().toStdString();
  ASSERT_TRUE(Select("a.jpg"));
  EXPECT_EQ(Form->PreviewImage->IEBitmap()->Width(), 32);
  EXPECT_EQ(Form->PreviewImage->IEBitmap()->Location(), ieMemory);
}

TEST_F(SearchWindow, FindsWhatTheCriteriaAsk) {
  EXPECT_EQ(Form->Edit_Location->currentText(), Root);  // the argument is the place
  Find();
  EXPECT_EQ(ResultPaths(*Form), (QStringList{Root + "/a.jpg", Root + "/b.png", Root + "/sub/c.jpg"}));
  EXPECT_TRUE(Form->StatusText->text().startsWith("3 folder(s) searched and 3 file(s) found - ") ||
              Form->StatusText->text().startsWith("2 folder(s) searched and 3 file(s) found - "))
      << Form->StatusText->text().toStdString();
  EXPECT_TRUE(Form->CompleteSearchResultExists());
  // The first row is selected, so the selection commands are on.
  EXPECT_TRUE(Form->VeloraButton1->isEnabled());

  struct Case {
    const char* Masks;
    bool Subfolders;
    bool ImagesOnly;
    Qt::CheckState Hidden;
    QStringList Expected;
  } cases[] = {
      {"*.jpg", true, true, Qt::Unchecked, {"a.jpg", "sub/c.jpg"}},
      {"*.jpg", false, true, Qt::Unchecked, {"a.jpg"}},
      {"*.JPG;*.txt", true, false, Qt::Unchecked, {"a.jpg", "notes.txt", "sub/c.jpg"}},
      {"*.jpg", false, true, Qt::Checked, {".hidden.jpg"}},
      {"", false, false, Qt::PartiallyChecked, {".hidden.jpg", "a.jpg", "b.png", "notes.txt"}},
  };
  for (const Case& c : cases) {
    Form->Edit_Filename->setEditText(c.Masks);
    Form->CheckBox_IncludeSubfolders->setChecked(c.Subfolders);
    Form->CheckBox_IncludeImagesOnly->setChecked(c.ImagesOnly);
    Form->Hidden_attribute->setCheckState(c.Hidden);
    Find();
    QStringList expected;
    for (const QString& name : c.Expected) expected << Root + "/" + name;
    EXPECT_EQ(ResultPaths(*Form), expected) << c.Masks;
  }
}

// The preview of the selected file, and a message naming a file that holds
// no image, in place of a blank preview.
TEST_F(SearchWindow, PreviewShowsTheSelectedPhotoOrSaysWhyNot) {
  WriteBytes(Root + "/broken.jpg", "not a picture at all");
  Find();
  ASSERT_TRUE(Select("broken.jpg"));
  EXPECT_TRUE(Form->PreviewImage->IsEmpty());
  EXPECT_TRUE(Form->PreviewStatus->text().startsWith("Cannot show broken.jpg: ")) << Form->PreviewStatus->text().toStdString();
  ASSERT_TRUE(Select("a.jpg"));
  EXPECT_FALSE(Form->PreviewImage->IsEmpty());
  EXPECT_EQ(Form->PreviewImage->IEBitmap()->Width(), 32);
  EXPECT_TRUE(Form->PreviewStatus->text().isEmpty());
}

// Find is the default button: Enter in a box of the criteria runs one
// search, whichever box has the focus; Enter in the result list does not.
TEST_F(SearchWindow, EnterInTheCriteriaRunsFind) {
  int clicks = 0;
  QObject::connect(Form->Button_Find, &QPushButton::clicked, Form.get(), [&clicks] { ++clicks; });
  Form->Edit_Filename->setEditText("*.jpg");
  struct Case {
    const char* Name;
    int Tab;
    QWidget* Box;
  } cases[] = {
      {"name box", 0, Form->Edit_Filename},
      {"location box", 0, Form->Edit_Location},
      {"subfolders check box", 0, Form->CheckBox_IncludeSubfolders},
      {"size box", 1, Form->SpinEdit_SizeMin},
  };
  for (const Case& c : cases) {
    Form->PageControl->setCurrentIndex(c.Tab);
    Form->SearchResult->clear();
    Form->StatusText->clear();
    clicks = 0;
    c.Box->setFocus();
    QTest::keyClick(c.Box, Qt::Key_Return);
    EXPECT_EQ(clicks, 1) << c.Name;
    EXPECT_EQ(ResultPaths(*Form), (QStringList{Root + "/a.jpg", Root + "/sub/c.jpg"})) << c.Name;
    EXPECT_TRUE(Form->StatusText->text().contains("file(s) found")) << c.Name;
  }
  // The keypad's Enter too.
  clicks = 0;
  Form->PageControl->setCurrentIndex(0);
  Form->Edit_Filename->setFocus();
  QTest::keyClick(Form->Edit_Filename, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(clicks, 1);
  clicks = 0;
  Form->SearchResult->setFocus();
  QTest::keyClick(Form->SearchResult, Qt::Key_Return);
  EXPECT_EQ(clicks, 0);
}

// After Find the first row is selected and its picture shows at once.
TEST_F(SearchWindow, TheFirstFileFoundIsPreviewed) {
  Form->Edit_Filename->setEditText("*.jpg");
  Form->Edit_Filename->setFocus();
  Find();
  ASSERT_EQ(Form->SearchResult->selectedItems().size(), 1);
  const QString first = Form->SearchResult->selectedItems().first()->data(rcName, Qt::UserRole).toString();
  EXPECT_TRUE(first.endsWith(".jpg")) << first.toStdString();
  EXPECT_FALSE(Form->PreviewImage->IsEmpty());
  EXPECT_EQ(Form->PreviewImage->IEBitmap()->Width(), 32);
  EXPECT_TRUE(Form->PreviewStatus->text().isEmpty()) << Form->PreviewStatus->text().toStdString();
  // A search that finds nothing leaves the preview blank.
  Form->Edit_Filename->setEditText("*.nothing");
  Find();
  EXPECT_TRUE(Form->PreviewImage->IsEmpty());
}

// The rows come sorted by name as any list of names sorts, and each row's
// cells give its file's size, type, time and folder, as a user sees them.
TEST_F(SearchWindow, RowsAreSortedByNameAndShowTheirFiles) {
  for (const char* name : {"B.jpg", "_x.jpg", "sub/A.jpg", "z.jpg"}) MakeJpeg(Root + "/" + name);
  WriteBytes(Root + "/big.png", QByteArray(3000, 'x'));
  Find();
  // The judge: a plain list of the same names, sorted by Qt.
  QTreeWidget plain;
  plain.setSortingEnabled(true);
  for (const QString& path : ResultPaths(*Form)) new QTreeWidgetItem(&plain, {QFileInfo(path).fileName()});
  plain.sortByColumn(0, Qt::AscendingOrder);
  ASSERT_EQ(Form->SearchResult->topLevelItemCount(), 8);
  const QMimeDatabase mime;
  for (int i = 0; i < Form->SearchResult->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = Form->SearchResult->topLevelItem(i);
    const QFileInfo file(row->data(rcName, Qt::UserRole).toString());
    SCOPED_TRACE(file.filePath().toStdString());
    EXPECT_EQ(row->text(rcName), plain.topLevelItem(i)->text(0));
    EXPECT_EQ(row->text(rcName), file.fileName());
    EXPECT_EQ(row->text(rcSize), QLocale().toString((file.size() + 1023) / 1024) + " KB");
    EXPECT_EQ(row->textAlignment(rcSize), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(row->text(rcType), mime.mimeTypeForFile(file.fileName(), QMimeDatabase::MatchExtension).comment());
    EXPECT_FALSE(row->text(rcModified).isEmpty());
    EXPECT_TRUE(row->text(rcAttributes).isEmpty());
    EXPECT_EQ(row->text(rcPath), file.path());
    EXPECT_TRUE(row->text(rcDosName).isEmpty());
  }
  EXPECT_EQ(Form->SearchResult->topLevelItem(0)->text(rcName), "A.jpg");
  EXPECT_EQ(Form->SearchResult->topLevelItem(5)->text(rcName), "big.png");
  EXPECT_EQ(Form->SearchResult->topLevelItem(5)->text(rcSize), "3 KB");
  // Sorted by folder, then by name backwards, as the headers sort.
  Form->SearchResult->sortByColumn(rcPath, Qt::AscendingOrder);
  EXPECT_EQ(Form->SearchResult->topLevelItem(0)->text(rcPath), Root);
  EXPECT_EQ(Form->SearchResult->topLevelItem(7)->text(rcPath), Root + "/sub");
  Form->SearchResult->sortByColumn(rcName, Qt::DescendingOrder);
  EXPECT_EQ(Form->SearchResult->topLevelItem(0)->text(rcName), "z.jpg");
  EXPECT_EQ(Form->SearchResult->topLevelItem(7)->text(rcName), "A.jpg");
}

// By size and by date the rows sort by the values, not by their texts:
// "9 KB" comes before "10 KB", and a date of December before one of January.
TEST_F(SearchWindow, SizesAndDatesSortByTheirValues) {
  struct TFile {
    const char* Name;
    int Kilobytes;
    QDateTime Modified;
  };
  const TFile files[] = {{"a.txt", 10, QDateTime(QDate(2026, 12, 31), QTime(9, 0))},
                         {"b.txt", 9, QDateTime(QDate(2027, 1, 2), QTime(9, 0))},
                         {"c.txt", 100, QDateTime(QDate(2025, 2, 1), QTime(18, 0))},
                         {"d.txt", 2, QDateTime(QDate(2026, 10, 5), QTime(7, 30))}};
  for (const TFile& f : files) {
    const QString path = Root + "/sizes/" + f.Name;
    WriteBytes(path, QByteArray(f.Kilobytes * 1024, 'x'));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(f.Modified, QFileDevice::FileModificationTime));
  }
  Form->CheckBox_IncludeImagesOnly->setChecked(false);
  Form->Edit_Filename->setEditText("*.txt");
  Find();
  // The rows of these files, in the list's order, beside the fixture's own.
  auto names = [this] {
    QStringList out;
    for (int i = 0; i < Form->SearchResult->topLevelItemCount(); ++i)
      if (const QTreeWidgetItem* row = Form->SearchResult->topLevelItem(i); row->text(rcPath) == Root + "/sizes")
        out << row->text(rcName);
    return out;
  };
  const struct {
    int Column;
    Qt::SortOrder Order;
    QStringList Names;
  } cases[] = {{rcSize, Qt::AscendingOrder, {"d.txt", "b.txt", "a.txt", "c.txt"}},
               {rcSize, Qt::DescendingOrder, {"c.txt", "a.txt", "b.txt", "d.txt"}},
               {rcModified, Qt::AscendingOrder, {"c.txt", "d.txt", "a.txt", "b.txt"}},
               {rcModified, Qt::DescendingOrder, {"b.txt", "a.txt", "d.txt", "c.txt"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Column);
    Form->SearchResult->sortByColumn(c.Column, c.Order);
    EXPECT_EQ(names(), c.Names);
  }
}

// Names with case, digits, accents and signs come in the order Qt's own
// list sorts them, both ways, and again after a sort by another column.
TEST_F(SearchWindow, NamesSortAsAPlainListSortsThem) {
  const QStringList names = {"b10.txt", "b9.txt",  "B.txt",      "b.txt",    "\u00e9t\u00e9.txt", "ete.txt",
                             "Ete.txt", "z.txt",   "\u00c4.txt", "a.txt",    "\u00df.txt",    "_x.txt",
                             "1.txt",   "01.txt",  "a b.txt",     "a-b.txt",  "\u65e5.txt",    "~.txt",
                             // Long names alike in their first eight units, and one such name begun by another.
                             "IMG_0010.txt", "IMG_0010a.txt", "IMG_001.txt", "IMG_00100.txt", "IMG_0009.txt",
                             // Beyond the basic plane (two units) beside a unit above the surrogates.
                             "\U0001F600.txt", "\uFF21.txt", "x\U0001F600.txt", "x\uFF21.txt"};
  for (const QString& name : names) WriteBytes(Root + "/many/" + name, "x");
  WriteBytes(Root + "/many/deeper/b9.txt", "x");  // one name twice
  Form->CheckBox_IncludeImagesOnly->setChecked(false);
  Form->Edit_Filename->setEditText("*.txt");
  Find();
  const auto shown = [this] {
    QStringList rows;
    for (int i = 0; i < Form->SearchResult->topLevelItemCount(); ++i)
      rows << Form->SearchResult->topLevelItem(i)->text(rcName);
    return rows;
  };
  // The judge: a plain list of the same names, sorted by Qt.
  const auto judged = [&](Qt::SortOrder Order) {
    QTreeWidget plain;
    plain.setSortingEnabled(true);
    for (const QString& path : ResultPaths(*Form)) new QTreeWidgetItem(&plain, {QFileInfo(path).fileName()});
    plain.sortByColumn(0, Order);
    QStringList rows;
    for (int i = 0; i < plain.topLevelItemCount(); ++i) rows << plain.topLevelItem(i)->text(0);
    return rows;
  };
  ASSERT_EQ(Form->SearchResult->topLevelItemCount(), names.size() + 2);
  EXPECT_EQ(shown(), judged(Qt::AscendingOrder));
  Form->SearchResult->sortByColumn(rcPath, Qt::AscendingOrder);
  Form->SearchResult->sortByColumn(rcName, Qt::DescendingOrder);
  EXPECT_EQ(shown(), judged(Qt::DescendingOrder));
  // A search started while the list is sorted backwards by name keeps that.
  Find();
  EXPECT_EQ(shown(), judged(Qt::DescendingOrder));
  EXPECT_EQ(Form->SearchResult->header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(SearchWindow, SizeAndMissingPlace) {
  WriteBytes(Root + "/big.txt", QByteArray(3000, 'x'));
  Form->CheckBox_IncludeImagesOnly->setChecked(false);
  Form->Edit_Filename->setEditText("*.txt");
  Form->SpinEdit_SizeMin->setValue(2);
  Find();
  EXPECT_EQ(ResultPaths(*Form), QStringList{Root + "/big.txt"});
  Form->SpinEdit_SizeMin->setValue(0);
  Form->SpinEdit_SizeMax->setValue(1);
  Find();
  EXPECT_EQ(ResultPaths(*Form), QStringList{Root + "/notes.txt"});
  // A place that does not exist: nothing found, the usual summary.
  Form->Edit_Location->setEditText(Root + "/nowhere");
  Find();
  EXPECT_TRUE(ResultPaths(*Form).isEmpty());
  EXPECT_TRUE(Form->StatusText->text().contains("0 file(s) found")) << Form->StatusText->text().toStdString();
}

// A row reads its file's size and times when a cell first shows them: a
// file changed after the search shows what it holds then, and one removed
// shows size 0 and no dates rather than figures it never had. (The first
// row is selected and shown at once, so it is left as it is.)
TEST_F(SearchWindow, RowsShowTheirFilesAsTheyAreWhenFirstShown) {
  WriteBytes(Root + "/big.txt", QByteArray(3000, 'x'));
  WriteBytes(Root + "/zz.txt", QByteArray(3000, 'x'));
  Form->CheckBox_IncludeImagesOnly->setChecked(false);
  Form->Edit_Filename->setEditText("*.txt");
  Form->hide();  // no row is painted before the test reads it
  Find();
  ASSERT_EQ(ResultPaths(*Form), (QStringList{Root + "/big.txt", Root + "/notes.txt", Root + "/zz.txt"}));
  ASSERT_EQ(Form->SearchResult->topLevelItem(0)->text(rcName), "big.txt");
  WriteBytes(Root + "/zz.txt", QByteArray(5000, 'x'));
  ASSERT_TRUE(QFile::remove(Root + "/notes.txt"));
  for (int i = 1; i < Form->SearchResult->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = Form->SearchResult->topLevelItem(i);
    SCOPED_TRACE(row->text(rcName).toStdString());
    const bool gone = row->text(rcName) == "notes.txt";
    EXPECT_EQ(row->text(rcSize), gone ? "0 KB" : "5 KB");
    EXPECT_EQ(row->text(rcModified).isEmpty(), gone);
    EXPECT_EQ(row->text(rcCreated).isEmpty(), gone);
    EXPECT_EQ(row->text(rcAccessed).isEmpty(), gone);
    EXPECT_EQ(row->text(rcPath), Root);
  }
}

TEST_F(SearchWindow, StopEndsTheSearchAsAborted) {
  for (int i = 0; i < 40; ++i) WriteBytes(Root + QStringLiteral("/many/f%1/x.txt").arg(i), "x");
  Form->CheckBox_IncludeImagesOnly->setChecked(false);
  // Stop as a user would press it: while the search lets the window run.
  QTimer::singleShot(0, Form.get(), [this] {
    EXPECT_TRUE(Form->Button_Stop->isEnabled());
    EXPECT_FALSE(Form->MetadataPanel->isEnabled());  // the rules stay fixed
    Form->Button_Stop->click();
  });
  Find();
  EXPECT_TRUE(Form->StatusText->text().startsWith("Search aborted - ")) << Form->StatusText->text().toStdString();
  EXPECT_LT(Form->SearchResult->topLevelItemCount(), 44);
  EXPECT_FALSE(Form->CompleteSearchResultExists());
  EXPECT_FALSE(Form->Button_Stop->isEnabled());
  EXPECT_TRUE(Form->MetadataPanel->isEnabled());
  // No refresh follows an aborted search.
  Form->SearchResultShellNotify(Root);
  WriteBytes(Root + "/late.txt", "x");
  EXPECT_FALSE(ResultPaths(*Form).contains(Root + "/late.txt"));
}

TEST_F(SearchWindow, ClosingDuringASearchStopsItFirst) {
  for (int i = 0; i < 40; ++i) WriteBytes(Root + QStringLiteral("/many/f%1/x.txt").arg(i), "x");
  Form->CheckBox_IncludeImagesOnly->setChecked(false);
  QTimer::singleShot(0, Form.get(), [this] { Form->close(); });
  Form->Button_Find->click();
  // The search returned before the window went: it stopped early, and the
  // options were written as at every close.
  EXPECT_LT(Form->SearchResult->topLevelItemCount(), 44);
  EXPECT_FALSE(Form->CompleteSearchResultExists());
  EXPECT_TRUE(QFile::exists(Settings + "/Search.ini"));
  Form.reset();
  EXPECT_FALSE(QFile::exists(Settings + "/SearchColumnStates.ini"));
}

TEST_F(SearchWindow, RuleRowsShowAndHideAsARun) {
  TSearchFilesForm& f = *Form;
  const auto shown = [&] {
    int n = 0;
    for (QComboBox* box : f.MetadataRuleBox) n += box->isVisibleTo(f.MetadataPanel) ? 1 : 0;
    return n;
  };
  f.RemoveRuleButton->click();  // nothing shown: nothing happens
  EXPECT_EQ(shown(), 0);
  f.AddRuleButton->click();
  EXPECT_EQ(shown(), 1);
  EXPECT_TRUE(f.MemoHelp->isVisibleTo(f.MetadataPanel));
  EXPECT_FALSE(f.MetadataMatchGroup->isVisibleTo(f.MetadataPanel));
  EXPECT_EQ(f.MetadataRuleOperatorBox[0]->currentText(), "Contains");
  // The last row has no field: Add does nothing, even with a value.
  f.MetadataRuleValue[0]->setText("x");
  f.AddRuleButton->click();
  EXPECT_EQ(shown(), 1);
  for (int k = 0; k < 7; ++k) {
    f.MetadataRuleBox[size_t(std::min(k, 5))]->setCurrentIndex(k);
    f.AddRuleButton->click();
  }
  EXPECT_EQ(shown(), 6);  // six is the limit
  EXPECT_TRUE(f.MetadataMatchGroup->isVisibleTo(f.MetadataPanel));
  // A removed row comes back as it was.
  f.MetadataRuleOperatorBox[5]->setCurrentIndex(6);
  f.MetadataRuleValue[5]->setText("12");
  f.RemoveRuleButton->click();
  EXPECT_EQ(shown(), 5);
  f.AddRuleButton->click();
  EXPECT_EQ(f.MetadataRuleOperatorBox[5]->currentText(), "<=");
  EXPECT_EQ(f.MetadataRuleValue[5]->text(), "12");
  for (int k = 0; k < 4; ++k) f.RemoveRuleButton->click();
  EXPECT_EQ(shown(), 2);
  f.RemoveRuleButton->click();
  EXPECT_FALSE(f.MetadataMatchGroup->isVisibleTo(f.MetadataPanel));
  EXPECT_TRUE(f.MemoHelp->isVisibleTo(f.MetadataPanel));
  f.RemoveRuleButton->click();
  EXPECT_FALSE(f.MemoHelp->isVisibleTo(f.MetadataPanel));
  EXPECT_EQ(shown(), 0);
}

TEST_F(SearchWindow, NumericRulesTakeNumbersOnly) {
  TSearchFilesForm& f = *Form;
  f.PageControl->setCurrentIndex(2);
  f.AddRuleButton->click();
  QLineEdit* value = f.MetadataRuleValue[0];
  QTest::keyClicks(value, "ab");
  EXPECT_EQ(value->text(), "ab");  // text operators take anything
  f.MetadataRuleOperatorBox[0]->setCurrentIndex(5);
  EXPECT_EQ(value->text(), "ab");  // switching keeps what was typed
  value->clear();
  QTest::keyClicks(value, "x-1,2 .5e");
  EXPECT_EQ(value->text(), "-12.5");
  QTest::keyClick(value, Qt::Key_Backspace);
  EXPECT_EQ(value->text(), "-12.");
}

TEST_F(SearchWindow, MetadataRulesPickTheImages) {
  if (!ToolAvailable("exiftool")) GTEST_SKIP() << "exiftool missing";
  ASSERT_TRUE(RunTool("exiftool", {"-overwrite_original", "-Make=Canon", "-ISO=800", Root + "/sub/c.jpg"}).Ok());
  TSearchFilesForm& f = *Form;
  f.AddRuleButton->click();
  f.MetadataRuleBox[0]->setCurrentText("Make");
  f.MetadataRuleOperatorBox[0]->setCurrentText("is");
  f.MetadataRuleValue[0]->setText("Canon");
  Find();
  EXPECT_EQ(ResultPaths(f), QStringList{Root + "/sub/c.jpg"});
  // A second rule that cannot compare (a date under ">=") is not met; the
  // search runs to its end.
  f.AddRuleButton->click();
  f.MetadataRuleBox[1]->setCurrentText("Date & Time");
  f.MetadataRuleOperatorBox[1]->setCurrentText(">=");
  f.MetadataRuleValue[1]->setText("1");
  Find();
  EXPECT_TRUE(ResultPaths(f).isEmpty());
  EXPECT_FALSE(f.StatusText->text().startsWith("Search aborted")) << f.StatusText->text().toStdString();
  f.MatchAny->setChecked(true);
  Find();
  EXPECT_EQ(ResultPaths(f), QStringList{Root + "/sub/c.jpg"});
  // The text file passes without a rule test once images-only is off.
  f.CheckBox_IncludeImagesOnly->setChecked(false);
  Find();
  EXPECT_EQ(ResultPaths(f), (QStringList{Root + "/notes.txt", Root + "/sub/c.jpg"}));
}

TEST_F(SearchWindow, RatingsAndLabelsGoIntoTheSelectedPhotos) {
  if (!ToolAvailable("exiftool")) GTEST_SKIP() << "exiftool missing";
  ASSERT_TRUE(RunTool("exiftool", {"-overwrite_original", "-UserComment=My caption", Root + "/sub/c.jpg"}).Ok());
  TSearchFilesForm& f = *Form;
  Find();
  f.SelectAll1->trigger();
  TMessageRecorder messages;
  f.RatingActions[1]->trigger();  // "4 - Good"
  const auto tag = [](const QString& Path, const char* Tag) {
    const auto r = RunTool("exiftool", {"-s3", "-n", QStringLiteral("-") + Tag, Path});
    return QString::fromUtf8(r.Out).trimmed();
  };
  EXPECT_EQ(tag(Root + "/a.jpg", "Rating"), "4");
  EXPECT_EQ(tag(Root + "/sub/c.jpg", "Rating"), "4");
  EXPECT_TRUE(messages.Messages.isEmpty()) << messages.Messages.join('|').toStdString();
  f.LabelActions[1]->trigger();  // "Work"
  EXPECT_EQ(tag(Root + "/a.jpg", "UserComment"), "Work");
  // A caption that is not a label stays, and the user is told why.
  EXPECT_EQ(tag(Root + "/sub/c.jpg", "UserComment"), "My caption");
  ASSERT_EQ(messages.Messages.size(), 1);
  EXPECT_TRUE(messages.Messages[0].startsWith("\n\rSorry, failed to inject EXIF tag"));
  EXPECT_TRUE(messages.Messages[0].contains("c.jpg"));
  // "Uncolored" takes the label away, as the Viewer's command does.
  f.LabelActions[5]->trigger();
  EXPECT_EQ(tag(Root + "/a.jpg", "UserComment"), "");
  // The PNG is passed over without a word.
  EXPECT_EQ(messages.Messages.size(), 2);
  f.RatingActions[5]->trigger();
  EXPECT_EQ(tag(Root + "/a.jpg", "Rating"), "");
}

TEST_F(SearchWindow, SelectionCommands) {
  TSearchFilesForm& f = *Form;
  f.CheckBox_IncludeImagesOnly->setChecked(false);
  Find();
  ASSERT_EQ(f.SearchResult->topLevelItemCount(), 4);
  f.DeselectAll1->trigger();
  EXPECT_FALSE(f.EditorButton1->isEnabled());
  f.SelectAllImages1->trigger();
  QStringList images = f.SelectedPaths();
  images.sort();
  EXPECT_EQ(images, (QStringList{Root + "/a.jpg", Root + "/b.png", Root + "/sub/c.jpg"}));
  f.InvertSelection1->trigger();
  EXPECT_EQ(f.SelectedPaths(), QStringList{Root + "/notes.txt"});
  EXPECT_TRUE(f.EditorButton1->isEnabled());
  // Velora is not beside the test: the command writes no list.
  f.VeloraButton1->trigger();
  EXPECT_FALSE(QFile::exists(Settings + "/CustomShow.txt"));
  // Stepping: Next at the end and Previous at the start do nothing.
  f.DeselectAll1->trigger();
  f.DisplayPreviousImageButton->trigger();
  EXPECT_EQ(f.SearchResult->selectedItems().size(), 1);
  EXPECT_EQ(f.SearchResult->indexOfTopLevelItem(f.SearchResult->selectedItems()[0]), 0);
  f.DisplayPreviousImageButton->trigger();
  EXPECT_EQ(f.SearchResult->indexOfTopLevelItem(f.SearchResult->selectedItems()[0]), 0);
  for (int i = 0; i < 6; ++i) f.DisplayNextImageButton->trigger();
  EXPECT_EQ(f.SearchResult->indexOfTopLevelItem(f.SearchResult->selectedItems()[0]), 3);
}

TEST_F(SearchWindow, FavouritesListTheSelection) {
  TSearchFilesForm& f = *Form;
  Find();
  const QString vfl = Dir.filePath("fav.VFL");
  TDialogHandler answers;
  int asked = 0;
  answers.SaveFile = [&](TFileDialogOptions& Options) {
    ++asked;
    EXPECT_EQ(Options.Filter, "Favorites (*.VFL)|*.VFL");
    Options.FileName = vfl;
    return true;
  };
  TScopedDialogHandler scoped(answers);
  f.SelectAll1->trigger();
  f.SaveFavoritesButton->trigger();
  QFile file(vfl);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_GE(bytes.size(), 2);
  EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
  lines.sort();
  EXPECT_EQ(lines, ResultPaths(f));
  // Nothing selected: the dialog is shown, nothing is written.
  QFile::remove(vfl);
  f.DeselectAll1->trigger();
  EXPECT_FALSE(f.SaveFavoritesButton->isEnabled());
  f.SaveFavoritesButtonClick();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(QFile::exists(vfl));
}

TEST_F(SearchWindow, BackgroundRefreshFollowsTheFolder) {
  TSearchFilesForm& f = *Form;
  f.Edit_Filename->setEditText("*.jpg");
  Find();
  ASSERT_EQ(ResultPaths(f).size(), 2);
  MakeJpeg(Root + "/sub/new.jpg");
  QFile::remove(Root + "/a.jpg");
  // The change watch reports the folder a short while after the change.
  const QStringList refreshed{Root + "/sub/c.jpg", Root + "/sub/new.jpg"};
  ASSERT_TRUE(Eventually([&] { return ResultPaths(f) == refreshed; })) << ResultPaths(f).join(' ').toStdString();
  // Reported twice, listed once.
  f.SearchResultShellNotify(Root + "/sub");
  EXPECT_EQ(ResultPaths(f).size(), 2);
  // A folder beside the searched one whose name only starts like it.
  const QString beside = Root + "-old";
  MakeJpeg(beside + "/x.jpg");
  f.SearchResultShellNotify(beside);
  EXPECT_EQ(ResultPaths(f).size(), 2);
}

// Locations that overlap list each file once, and a refresh after a search
// of one location does not list again the rows that stay.
TEST_F(SearchWindow, AFileIsListedOnceWhateverTheLocationsAre) {
  TSearchFilesForm& f = *Form;
  f.Edit_Filename->setEditText("*.jpg");
  const QStringList all{Root + "/a.jpg", Root + "/sub/c.jpg"};
  const QString twice = Root + ";" + Root, inner = Root + ";" + Root + "/sub", one = Root;
  for (const QString& location : {twice, inner, one}) {
    f.Edit_Location->setEditText(location);
    Find();
    EXPECT_EQ(ResultPaths(f), all) << location.toStdString();
  }
  f.SearchResultShellNotify(Root + "/sub");
  f.SearchResultShellNotify(Root);
  ASSERT_TRUE(Eventually([&] { return !f.WatchSetUpPending(); }));
  MakeJpeg(Root + "/d.jpg");
  ASSERT_TRUE(Eventually([&] { return ResultPaths(f).size() == 3; })) << ResultPaths(f).join(' ').toStdString();
  EXPECT_EQ(ResultPaths(f), (QStringList{Root + "/a.jpg", Root + "/d.jpg", Root + "/sub/c.jpg"}));
}

// The change watch of a result is set up after the list is shown; a change
// made before it is in place, right after the search, is still listed, as
// is one made after it, and a folder removed takes its rows with it.
TEST_F(SearchWindow, ChangesRightAfterTheSearchAreListed) {
  TSearchFilesForm& f = *Form;
  for (int i = 0; i < 30; ++i) MakeJpeg(Root + QStringLiteral("/many/f%1/x.jpg").arg(i));
  f.Edit_Filename->setEditText("*.jpg");
  Find();
  ASSERT_EQ(ResultPaths(f).size(), 32);
  // Not watched yet: the search has only just returned.
  ASSERT_TRUE(f.WatchSetUpPending());
  MakeJpeg(Root + "/many/f29/early.jpg");
  MakeJpeg(Root + "/early.jpg");
  ASSERT_TRUE(Eventually([&] { return ResultPaths(f).contains(Root + "/many/f29/early.jpg"); }));
  ASSERT_TRUE(Eventually([&] { return ResultPaths(f).contains(Root + "/early.jpg"); }));
  ASSERT_TRUE(Eventually([&] { return !f.WatchSetUpPending(); }));
  MakeJpeg(Root + "/many/f3/late.jpg");
  ASSERT_TRUE(Eventually([&] { return ResultPaths(f).contains(Root + "/many/f3/late.jpg"); }));
  ASSERT_TRUE(QDir(Root + "/many/f7").removeRecursively());
  ASSERT_TRUE(Eventually([&] { return !ResultPaths(f).contains(Root + "/many/f7/x.jpg"); }));
  EXPECT_EQ(ResultPaths(f).size(), 34);
  // A second search replaces the first one's watch.
  f.Edit_Location->setEditText(Root + "/sub");
  Find();
  ASSERT_TRUE(Eventually([&] { return !f.WatchSetUpPending(); }));
  MakeJpeg(Root + "/many/f3/outside.jpg");
  MakeJpeg(Root + "/sub/inside.jpg");
  const QStringList inside{Root + "/sub/c.jpg", Root + "/sub/inside.jpg"};
  ASSERT_TRUE(Eventually([&] { return ResultPaths(f) == inside; })) << ResultPaths(f).join(' ').toStdString();
}

TEST_F(SearchWindow, HistoriesKeepFiftyOneEntries) {
  QComboBox* box = Form->Edit_Filename;
  struct Case {
    int Before;
    const char* Text;
    int After;
  } cases[] = {{0, "*.jpg", 1}, {50, "*.png", 51}, {51, "*.gif", 51}, {51, "", 50}, {3, "", 3}};
  for (const Case& c : cases) {
    box->clear();
    for (int i = 0; i < c.Before; ++i) box->addItem(QStringLiteral("old%1").arg(i));
    box->setEditText(c.Text);
    Form->Button_Filename_Add->click();
    EXPECT_EQ(box->count(), c.After) << c.Before << " " << c.Text;
    if (*c.Text != 0) {
      EXPECT_EQ(box->itemText(0), c.Text);
    }
  }
  // Remove takes the first entry equal to the text, without regard to case.
  box->clear();
  box->addItems({"A.jpg", "b.jpg", "a.JPG"});
  box->setEditText("a.jpg");
  Form->Button_Filename_Remove->click();
  EXPECT_EQ(box->count(), 2);
  EXPECT_EQ(box->itemText(0), "b.jpg");
}

TEST_F(SearchWindow, ColumnsComeBackAfterTheSearch) {
  QHeaderView* header = Form->SearchResult->header();
  header->setSectionHidden(rcType, true);
  header->setSectionHidden(rcCreated, false);
  header->resizeSection(rcName, 251);
  header->moveSection(header->visualIndex(rcSize), 4);
  const auto state = [header] {
    QStringList s;
    for (int c = 0; c < rcCount; ++c)
      s << QStringLiteral("%1:%2:%3:%4").arg(c).arg(header->isSectionHidden(c)).arg(header->visualIndex(c)).arg(header->sectionSize(c));
    return s;
  };
  const QStringList before = state();
  // While the search adds rows the list shows no columns; the store is written.
  QTimer::singleShot(0, Form.get(), [&] {
    for (int c = 0; c < rcCount; ++c) EXPECT_TRUE(header->isSectionHidden(c)) << c;
    EXPECT_TRUE(QFile::exists(Settings + "/SearchColumnStates.ini"));
  });
  Find();
  EXPECT_EQ(state(), before);
  // A store damaged in the meantime does not leave the list without columns.
  QTimer::singleShot(0, Form.get(), [&] { WriteBytes(Settings + "/SearchColumnStates.ini", "[Column State]\n0=\"x\"\n"); });
  Find();
  EXPECT_EQ(state(), before);
}

// The columns' store is written when a search begins with columns other
// than it holds, or when it changed or went away since it was written; the
// same columns over the same store leave the file as it is.
TEST_F(SearchWindow, TheColumnsStoreIsWrittenWhenItWouldChange) {
  const QString store = Settings + "/SearchColumnStates.ini";
  QHeaderView* header = Form->SearchResult->header();
  const auto stamp = [&] {
    const QFileInfo info(store);
    return info.exists() ? QString::number(info.size()) + " " + info.fileTime(QFileDevice::FileModificationTime)
                                                                  .toString(Qt::ISODateWithMs) + " " +
                               QString::number(info.metadataChangeTime().toMSecsSinceEpoch())
                         : QString();
  };
  Find();
  const QString first = stamp();
  ASSERT_FALSE(first.isEmpty());
  QTest::qWait(20);
  Find();
  EXPECT_EQ(stamp(), first);  // same columns: not written again
  header->resizeSection(rcName, header->sectionSize(rcName) + 17);
  const int width = header->sectionSize(rcName);
  Find();
  EXPECT_NE(stamp(), first);
  EXPECT_EQ(header->sectionSize(rcName), width);
  ASSERT_TRUE(QFile::remove(store));
  Find();
  EXPECT_TRUE(QFile::exists(store));
  EXPECT_EQ(header->sectionSize(rcName), width);
  // Damaged by someone else since: written again, the columns as they were.
  WriteBytes(store, "[Column State]\n0=\"x\"\n");
  Find();
  EXPECT_EQ(header->sectionSize(rcName), width);
  TAppIniFileStorage check(store);
  EXPECT_NE(check.ReadString("Column State", "0", ""), "\"x\"");
}

TEST_F(SearchWindow, PreviewMouseModeFollowsTheOption) {
  Form->MouseInteractForPreview->setCurrentIndex(1);
  EXPECT_EQ(Form->PreviewImage->MouseInteract(), MouseInteractBit(miSelectZoom));
  Form->MouseInteractForPreview->setCurrentIndex(0);
  EXPECT_EQ(Form->PreviewImage->MouseInteract(), MouseInteractBit(miScroll));
}

TEST_F(SearchWindow, ResetClearsTheActiveTabOnly) {
  TSearchFilesForm& f = *Form;
  f.Edit_Filename->setEditText("*.jpg");
  f.SpinEdit_SizeMin->setValue(5);
  f.Hidden_attribute->setCheckState(Qt::Checked);
  f.AddRuleButton->click();
  f.MetadataRuleBox[0]->setCurrentIndex(3);
  f.MetadataRuleValue[0]->setText("2");
  f.PageControl->setCurrentIndex(3);
  f.Button_Reset->click();  // the options tab: nothing changes
  EXPECT_EQ(f.Edit_Filename->currentText(), "*.jpg");
  f.PageControl->setCurrentIndex(1);
  f.Button_Reset->click();
  EXPECT_EQ(f.SpinEdit_SizeMin->value(), 0);
  EXPECT_EQ(f.Hidden_attribute->checkState(), Qt::Unchecked);
  EXPECT_EQ(f.AttributeBoxes[0]->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(f.Edit_Filename->currentText(), "*.jpg");
  f.PageControl->setCurrentIndex(2);
  f.Button_Reset->click();
  EXPECT_FALSE(f.MetadataRuleBox[0]->isVisibleTo(f.MetadataPanel));
  EXPECT_FALSE(f.MemoHelp->isVisibleTo(f.MetadataPanel));
  EXPECT_EQ(f.MetadataRuleBox[0]->currentIndex(), -1);
  EXPECT_TRUE(f.MetadataRuleValue[0]->text().isEmpty());
  f.PageControl->setCurrentIndex(0);
  f.Button_Reset->click();
  EXPECT_TRUE(f.Edit_Filename->currentText().isEmpty());
  EXPECT_TRUE(f.CheckBox_IncludeImagesOnly->isChecked());
}

// ---- Search.ini -------------------------------------------------------------

QByteArray ReadAll(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Utf16Text(const QByteArray& Bytes) {
  if (!Bytes.startsWith("\xFF\xFE")) return QString();
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData() + 2), (Bytes.size() - 2) / 2);
}

TEST(SearchOptions, WrittenAndReadBack) {
  QTemporaryDir dir;
  const QString settings = dir.filePath("settings");
  {
    TSearchFilesForm f({}, settings);
    f.Edit_Filename->setEditText("*.png;*.jpg");
    f.Edit_Location->addItem("/first");
    f.Edit_Location->setEditText("/srv/photos");
    f.CheckBox_IncludeSubfolders->setChecked(false);
    f.DateModified->setChecked(true);
    f.CheckBox_ToDate->setChecked(true);
    f.DateTimePicker_ToDate->setDate(QDate(2024, 2, 29));
    f.SpinEdit_SizeMax->setValue(3000000);
    f.AttributeBoxes[1]->setCheckState(Qt::Checked);
    f.Hidden_attribute->setCheckState(Qt::PartiallyChecked);
    for (int k = 0; k < 3; ++k) {
      f.AddRuleButton->click();
      f.MetadataRuleBox[size_t(k)]->setCurrentIndex(10 + k);
      f.MetadataRuleValue[size_t(k)]->setText(QStringLiteral("v%1").arg(k));
    }
    f.MetadataRuleOperatorBox[2]->setCurrentIndex(6);
    f.MatchAny->setChecked(true);
    f.RotatebyEXIFOrientation->setChecked(false);
    f.FontName->setText("Arial");
    f.FontSize->setText("11");
    ASSERT_TRUE(f.SaveOptions());
  }
  const QString text = Utf16Text(ReadAll(settings + "/Search.ini"));
  ASSERT_FALSE(text.isEmpty()) << "Search.ini is not UTF-16 with a byte-order mark";
  EXPECT_TRUE(text.startsWith("[Search Options]"));
  for (const char* key : {"PreviewPanel_Width=", "Edit_Filename_Text=*.png;*.jpg", "Hidden_attribute_State=cbGrayed",
                          "Readonly_attribute_State=cbChecked", "MetadataRuleBox3_ItemIndex=12",
                          "MetadataRuleBox3_Visible=TRUE", "MetadataRuleBox4_Visible=FALSE",
                          "MetadataMatchGroup_ItemIndex=1", "OpenWithProgram9_Caption=9.",
                          "MouseInteractForPreview_ItemIndex=0", "RotatebyEXIFOrientation_Checked=FALSE"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(key))) << key;

  TSearchFilesForm g({}, settings);
  EXPECT_EQ(g.Edit_Filename->currentText(), "*.png;*.jpg");
  EXPECT_EQ(g.Edit_Location->currentText(), "/srv/photos");
  EXPECT_EQ(g.Edit_Location->itemText(0), "/first");
  EXPECT_FALSE(g.CheckBox_IncludeSubfolders->isChecked());
  EXPECT_TRUE(g.DateModified->isChecked());
  EXPECT_TRUE(g.CheckBox_ToDate->isChecked());
  EXPECT_EQ(g.DateTimePicker_ToDate->date(), QDate(2024, 2, 29));
  EXPECT_EQ(g.SpinEdit_SizeMax->value(), 3000000);
  EXPECT_EQ(g.AttributeBoxes[1]->checkState(), Qt::Checked);
  EXPECT_EQ(g.Hidden_attribute->checkState(), Qt::PartiallyChecked);
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(g.MetadataRuleBox[size_t(k)]->isVisibleTo(g.MetadataPanel), k < 3) << k;
  EXPECT_EQ(g.MetadataRuleBox[2]->currentText(), "Date & Time");
  EXPECT_EQ(g.MetadataRuleOperatorBox[2]->currentText(), "<=");
  EXPECT_EQ(g.MetadataRuleValue[1]->text(), "v1");
  EXPECT_TRUE(g.MatchAny->isChecked());
  EXPECT_FALSE(g.RotatebyEXIFOrientation->isChecked());
  EXPECT_EQ(g.FontName->text(), "Arial");
  EXPECT_EQ(g.SearchResult->font().pointSize(), 11);
}

TEST(SearchOptions, DamagedFileGivesDefaults) {
  QTemporaryDir dir;
  const QString settings = dir.filePath("settings");
  struct Case {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {
      {"garbage", QByteArray("\x00\xFF\x13[[[=\n\xFE\xFF\x00", 12)},
      {"cut off", QByteArray("\xFF\xFE[\0S\0e\0", 8)},
      {"bad values",
       "[Search Options]\nMetadataRuleBox1_ItemIndex=999\nMetadataRuleBox1_Visible=TRUE\n"
       "MetadataRuleOperatorBox1_ItemIndex=-7\nHidden_attribute_State=sometimes\nStyleComboBox_ItemIndex=44\n"
       "MetadataMatchGroup_ItemIndex=9\nSpinEdit_SizeMin_Value=-5\nDateTimePicker_ToDate_Date=1e300\n"
       "FileListNodeHeightEdit_Value=abc\nFontSize_Caption=huge\nMouseInteractForPreview_ItemIndex=3\n"},
  };
  for (const Case& c : cases) {
    WriteBytes(settings + "/Search.ini", c.Bytes);
    TSearchFilesForm f({}, settings);
    f.show();
    EXPECT_EQ(f.MetadataRuleBox[0]->currentIndex(), -1) << c.Name;
    EXPECT_EQ(f.MetadataRuleOperatorBox[0]->currentIndex(), -1) << c.Name;
    EXPECT_TRUE(f.CheckBox_IncludeSubfolders->isChecked()) << c.Name;
    EXPECT_EQ(f.StyleComboBox->currentIndex(), 0) << c.Name;
    EXPECT_EQ(f.SpinEdit_SizeMin->value(), 0) << c.Name;
    EXPECT_TRUE(f.DateTimePicker_ToDate->date().isValid()) << c.Name;
    EXPECT_EQ(f.FileListNodeHeightEdit->value(), 17) << c.Name;
    EXPECT_EQ(f.MouseInteractForPreview->currentIndex(), 0) << c.Name;
    EXPECT_TRUE(f.MatchAll->isChecked()) << c.Name;
    EXPECT_GT(f.SearchResult->font().pointSize(), 0) << c.Name;
    // The only check state the word does not name: grayed.
    if (QByteArray(c.Name) == "bad values") {
      EXPECT_EQ(f.Hidden_attribute->checkState(), Qt::PartiallyChecked);
    } else {
      EXPECT_EQ(f.Hidden_attribute->checkState(), Qt::Unchecked) << c.Name;
    }
  }
}

TEST(SearchOptions, UnwritableSettingsFolderIsReported) {
  QTemporaryDir dir;
  WriteBytes(dir.filePath("plain-file"), "x");
  // A folder below a plain file can be neither made nor written, for root too.
  const QString settings = dir.filePath("plain-file/settings");
  TMessageRecorder messages;
  {
    TSearchFilesForm f({}, settings);
    EXPECT_FALSE(f.SaveOptions());
  }
  ASSERT_FALSE(messages.Messages.isEmpty());
  EXPECT_TRUE(messages.Messages[0].startsWith("\n\rSorry, the options could not be saved to "))
      << messages.Messages[0].toStdString();
  EXPECT_TRUE(messages.Messages[0].contains("Search.ini"));
}

}  // namespace

// The main window's exports and wallpaper commands, driven through its
// commands with the save dialog answered; the files read back by Python's
// csv module and xmllint where they are installed.
#include "viewer/tests/viewer_window_fixture.h"
#include "viewer/viewer_main.h"

#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/shell_views.h"
#include "suite/wallpaper.h"
#include "testsupport/outside_tools.h"
#include "testsupport/python_csv.h"
#include "viewer/core/file_associations.h"
#include "viewer/core/file_listing_export.h"
#include "viewer/viewer_options.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <iostream>
#include <memory>

namespace {

// Runs Command and reads the three labels of the wallpaper window it opens
// modally, then closes the window; empty when no window came.
QStringList WallpaperTexts(QAction* Command) {
  QStringList seen;
  QTimer::singleShot(0, [&seen] {
    (void)QTest::qWaitFor([] { return qobject_cast<TWallpaperForm1*>(QApplication::activeModalWidget()) != nullptr; }, 5000);
    auto* form = qobject_cast<TWallpaperForm1*>(QApplication::activeModalWidget());
    if (!form) return;
    seen << form->PictureValueLabel->text() << form->inValueLabel->text() << form->ModeValueLabel->text();
    form->reject();
  });
  Command->trigger();
  return seen;
}

class ViewerExports : public TViewerWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fHome.isValid());
    UseOwnHome();
    QDir().mkpath(fHome.filePath(QStringLiteral("out")));
    TDialogHandler answers;
    answers.Message = [this](const TMessageRequest& r) {
      fMessages << r.Text;
      return mrOk;
    };
    answers.SaveFile = [this](TFileDialogOptions& Options) {
      fAsked = Options;
      if (fSaveAs.isEmpty()) return false;
      Options.FileName = fSaveAs;
      Options.FilterIndex = fFilterIndex;
      return true;
    };
    fHandler = std::make_unique<TScopedDialogHandler>(answers);
  }
  QString Out(const QString& Name) const { return fHome.filePath(QStringLiteral("out/") + Name); }
  void Picture(const QString& Name, int W, int H) const {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    ASSERT_TRUE(img.save(Tree(Name), "PNG"));
  }
  void Make() {
    fForm = std::make_unique<TMainForm1>(QStringList{Tree()});
    fForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
    fForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fForm.get()));
    WaitListed();
  }
  void WaitListed() {
    TShellFileList* list = fForm->VirtualExplorerListview1;
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->Model().Enumerating(); }, 10000));
    QTest::qWait(20);
  }

  String fSaveAs;
  int fFilterIndex = 1;
  TFileDialogOptions fAsked;
};

TEST_F(ViewerExports, ImageInfoOfTheSelectionInListOrder) {
  Picture(QStringLiteral("b.png"), 4000, 3000);
  Picture(QStringLiteral("a.png"), 1000, 750);
  Picture(QStringLiteral("c.png"), 10, 10);
  Make();
  // Selected bottom-up: the file still follows the list's order.
  SelectInList({QStringLiteral("b.png"), QStringLiteral("a.png")});
  fSaveAs = Out(QStringLiteral("info.txt"));
  fForm->GenerateImageInfotoCSV1->trigger();
  EXPECT_EQ(fAsked.Filter, QStringLiteral("Comma separated values (*.txt)|*.txt"));
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  const QByteArray bytes = outside_tools::ReadFileBytes(fSaveAs);
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
  if (!outside_tools::ToolAvailable(QStringLiteral("python3"))) GTEST_SKIP() << "python3 missing: file not read back";
  const std::vector<QStringList> rows = outside_tools::PythonCsvRows(fSaveAs, QStringLiteral("utf-16"), QStringLiteral("\t"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].mid(0, 2), (QStringList{QStringLiteral("File Name"), QStringLiteral("Path")}));
  struct {
    QString Name;
    QStringList Geometry;  // width, height, megapixels, aspect ratio
  } const expected[] = {
      {QStringLiteral("a.png"), {QStringLiteral("1000"), QStringLiteral("750"), QStringLiteral("0.75"), QStringLiteral("1.33")}},
      {QStringLiteral("b.png"), {QStringLiteral("4000"), QStringLiteral("3000"), QStringLiteral("12.00"), QStringLiteral("1.33")}},
  };
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].Name.toStdString());
    const QStringList& line = rows[i + 1];
    ASSERT_EQ(line.size(), rows[0].size());
    EXPECT_EQ(line[0], expected[i].Name);
    EXPECT_EQ(line[1], Tree() + u'/');
    EXPECT_EQ(line.mid(3, 4), expected[i].Geometry);
  }
}

TEST_F(ViewerExports, CancelledOrEmptyWritesNothing) {
  Picture(QStringLiteral("a.png"), 8, 8);
  Make();
  SelectInList({QStringLiteral("a.png")});
  fSaveAs.clear();  // the user cancels
  fForm->GenerateImageInfotoCSV1->trigger();
  fForm->SaveFileList1->trigger();
  EXPECT_TRUE(QDir(fHome.filePath(QStringLiteral("out"))).isEmpty());
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
}

TEST_F(ViewerExports, UnwritableTargetsAreNamedInTheMessage) {
  Picture(QStringLiteral("a.png"), 8, 8);
  Make();
  SelectInList({QStringLiteral("a.png")});
  // A folder below a plain file cannot be written, not even by root.
  ASSERT_TRUE(outside_tools::WriteFileBytes(Out(QStringLiteral("plain")), "x"));
  struct {
    const char* Command;
    int Filter;
    QString Target;
  } const cases[] = {
      {"info", 1, Out(QStringLiteral("plain/info.txt"))},
      {"listing html", 1, Out(QStringLiteral("plain/list.html"))},
      {"listing csv", 4, Out(QStringLiteral("plain/list.csv"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    fMessages.clear();
    fSaveAs = c.Target;
    fFilterIndex = c.Filter;
    if (QByteArray(c.Command) == "info") fForm->GenerateImageInfotoCSV1->trigger();
    else fForm->SaveFileList1->trigger();
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].startsWith(QStringLiteral("\n\rSorry, "))) << fMessages[0].toStdString();
    EXPECT_TRUE(fMessages[0].contains(c.Target)) << fMessages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(c.Target));
  }
}

TEST_F(ViewerExports, FileListingHasTheShownColumnsAndRows) {
  const QStringList names = {QStringLiteral("a \"quoted\", name.png"), QStringLiteral("b<&>.png"),
                             QStringLiteral("\u00e9t\u00e9.png")};
  for (const QString& n : names) Picture(n, 4, 4);
  Make();
  // The thumbnail tab shown: the listing still comes from the file list.
  fForm->TabControl1->setCurrentIndex(1);
  QHeaderView* header = fForm->VirtualExplorerListview1->header();
  ASSERT_GE(header->count(), 3);
  header->hideSection(1);
  QStringList shown;
  for (int v = 0; v < header->count(); ++v) {
    const int c = header->logicalIndex(v);
    if (!header->isSectionHidden(c))
      shown << fForm->VirtualExplorerListview1->model()->headerData(c, Qt::Horizontal).toString();
  }
  fSaveAs = Out(QStringLiteral("list"));
  fFilterIndex = 4;
  fForm->SaveFileList1->trigger();
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  const QString csv = Out(QStringLiteral("list.csv"));
  const QByteArray bytes = outside_tools::ReadFileBytes(csv);
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  fFilterIndex = 1;
  fForm->SaveFileList1->trigger();
  const QString html = Out(QStringLiteral("list.html"));
  ASSERT_TRUE(QFileInfo::exists(html));

  if (outside_tools::ToolAvailable(QStringLiteral("python3"))) {
    const QString sep = QString(ListSeparator());
    const std::vector<QStringList> rows = outside_tools::PythonCsvRows(csv, QStringLiteral("utf-8-sig"), sep);
    ASSERT_EQ(rows.size(), size_t(names.size() + 1));
    EXPECT_EQ(rows[0], shown);
    for (qsizetype i = 0; i < names.size(); ++i) EXPECT_EQ(rows[size_t(i + 1)].value(0), names[i]);
  } else {
    std::cout << "python3 missing: the CSV file is not read back\n";
  }
  if (outside_tools::ToolAvailable(QStringLiteral("xmllint"))) {
    // Every name and caption survives as text in a page that parses.
    const auto r = outside_tools::RunInstalledTool(
        QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--xpath"), QStringLiteral("//td/text()|//th/text()"), html});
    ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
    const QString text = QString::fromUtf8(r.Out);
    for (QString n : names) {
      // xmllint writes the text nodes back with the three markup characters escaped.
      n.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
      EXPECT_TRUE(text.contains(n)) << n.toStdString() << " in " << text.toStdString();
    }
  } else {
    std::cout << "xmllint missing: the page is not parsed\n";
  }
}

TEST_F(ViewerExports, WallpaperWindowGetsTheSelectedFileAndArrangement) {
  Picture(QStringLiteral("a.png"), 8, 8);
  Picture(QStringLiteral("b.png"), 8, 8);
  Make();
  SelectInList({QStringLiteral("b.png")});
  QMenu* menu = fForm->SetWallpaper1->menu();
  ASSERT_NE(menu, nullptr);
  QStringList words;
  for (QAction* a : menu->actions()) words << a->text();
  EXPECT_EQ(words, (QStringList{QStringLiteral("Tiled"), QStringLiteral("Centered"), QStringLiteral("Stretched"),
                                QStringLiteral("Fitted"), QStringLiteral("Filled")}));
  for (QAction* a : menu->actions()) {
    SCOPED_TRACE(a->text().toStdString());
    EXPECT_EQ(WallpaperTexts(a), (QStringList{QStringLiteral("b.png"), Tree() + u'/', a->text()}));
  }
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
}

TEST_F(ViewerExports, WallpaperFromTheFileMenuUsesTheThumbnailSelection) {
  Picture(QStringLiteral("a.png"), 8, 8);
  Picture(QStringLiteral("b.png"), 8, 8);
  Make();
  SelectInList({QStringLiteral("a.png")});
  fForm->TabControl1->setCurrentIndex(1);
  TVirtualExplorerEasyListview* thumbs = fForm->VirtualExplorerEasyListview1;
  ASSERT_TRUE(QTest::qWaitFor([thumbs, this] { return thumbs->Model().RowOf(Tree(QStringLiteral("b.png"))) >= 0; }, 10000));
  // Nothing selected in the thumbnails: nothing to make the wallpaper.
  thumbs->clearSelection();
  EXPECT_FALSE(fForm->SetWallpaper2->isEnabled());
  ASSERT_TRUE(thumbs->SelectPath(Tree(QStringLiteral("b.png"))));
  ASSERT_TRUE(fForm->SetWallpaper2->isEnabled());
  QAction* fitted = fForm->SetWallpaper2->menu()->findChild<QAction*>(QStringLiteral("WallpaperFitted2"));
  ASSERT_NE(fitted, nullptr);
  EXPECT_EQ(WallpaperTexts(fitted), (QStringList{QStringLiteral("b.png"), Tree() + u'/', QStringLiteral("Fitted")}));
}

TEST_F(ViewerExports, AssociationPageRegistersOnlyTheCheckedGroups) {
  Make();
  TViewerOptions* options = fForm->Options();
  auto click = [options](const char* Name) {
    QPushButton* b = options->findChild<QPushButton*>(QString::fromLatin1(Name));
    ASSERT_NE(b, nullptr) << Name;
    b->click();
  };
  auto box = [options](int I) { return qobject_cast<QCheckBox*>(options->Control(QStringLiteral("FileReg%1").arg(I))); };
  ASSERT_NE(box(2), nullptr);
  EXPECT_EQ(box(2)->text(), QStringLiteral("*.JPG;*.JPE;*.JPEG"));
  EXPECT_TRUE(box(23)->toolTip().endsWith(QStringLiteral("*.SRW"))) << box(23)->toolTip().toStdString();
  click("SelectAllButton");
  for (int i = 1; i <= FileTypeGroupCount; ++i) EXPECT_TRUE(box(i)->isChecked()) << i;
  click("DeSelectAllButton");
  for (int i = 1; i <= FileTypeGroupCount; ++i) EXPECT_FALSE(box(i)->isChecked()) << i;
  const QString entry = fHome.filePath(QStringLiteral("data/applications/") + ViewerDesktopFileName);
  // Nothing checked: nothing written, nothing said.
  click("RegisterButton");
  EXPECT_FALSE(QFileInfo::exists(entry));
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  if (!outside_tools::ToolAvailable(QStringLiteral("xdg-mime"))) GTEST_SKIP() << "xdg-mime missing";
  // The user's default as xdg-mime itself reads it back.
  auto defaultOf = [](const QString& Type) {
    const auto r = outside_tools::RunInstalledTool(QStringLiteral("xdg-mime"),
                                                   {QStringLiteral("query"), QStringLiteral("default"), Type});
    return QString::fromUtf8(r.Out).trimmed();
  };
  // xdg-mime takes an entry only when its program is there: the entry
  // names the Viewer beside the running executable, which the build puts in
  // a folder of its own, so a link to it stands there while the test runs.
  const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/Viewer");
  const bool linked = !QFileInfo::exists(beside) && QFile::link(QStringLiteral(VIEWER_EXE), beside);
  const auto unlink = qScopeGuard([&] {
    if (linked) QFile::remove(beside);
  });
  box(2)->setChecked(true);
  click("RegisterButton");
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  ASSERT_TRUE(QFileInfo::exists(entry));
  EXPECT_EQ(defaultOf(QStringLiteral("image/jpeg")), ViewerDesktopFileName);
  EXPECT_NE(defaultOf(QStringLiteral("image/png")), ViewerDesktopFileName);
  // The boxes stay as they were; unregistering gives the type back.
  EXPECT_TRUE(box(2)->isChecked());
  click("UnRegisterButton");
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  EXPECT_NE(defaultOf(QStringLiteral("image/jpeg")), ViewerDesktopFileName);
}

TEST_F(ViewerExports, AssociationThatCannotBeWrittenIsTold) {
  Make();
  TViewerOptions* options = fForm->Options();
  // The folder of the desktop entries is a plain file.
  QDir().mkpath(fHome.filePath(QStringLiteral("data")));
  ASSERT_TRUE(outside_tools::WriteFileBytes(fHome.filePath(QStringLiteral("data/applications")), "x"));
  qobject_cast<QCheckBox*>(options->Control(QStringLiteral("FileReg18")))->setChecked(true);
  options->findChild<QPushButton*>(QStringLiteral("RegisterButton"))->click();
  ASSERT_EQ(fMessages.size(), 1);
  EXPECT_TRUE(fMessages[0].startsWith(QStringLiteral("\n\rSorry, "))) << fMessages[0].toStdString();
  EXPECT_TRUE(fMessages[0].contains(QStringLiteral("applications"))) << fMessages[0].toStdString();
}

}  // namespace

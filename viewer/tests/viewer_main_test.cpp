// The main window as the program builds it, on a settings folder and a
// folder tree of the test's own, used through its widgets.
#include "viewer/tests/viewer_window_fixture.h"
#include "viewer/viewer_main.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/controls/status_bar.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/shell_toolbar.h"
#include "platform/widgets/storage/app_storage.h"
#include "platform/widgets/shell/shell_views.h"
#include "suite/suite_folders.h"
#include "viewer/core/photo_marks.h"
#include "viewer/fullscreen/big_picture.h"
#include "viewer/fullscreen/compare_form.h"
#include "viewer/fullscreen/companion_windows.h"
#include "viewer/fullscreen/multipage_view.h"
#include "imaging/view/multi_view.h"
#include "viewer/fullscreen/video_form.h"
#include "viewer/viewer_options.h"
#include "platform/graphics/font.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/colors.h"
#include "platform/widgets/base/styles.h"
#include "platform/widgets/controls/color_button.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHelpEvent>
#include <QToolTip>
#include <QStyle>
#include <QSpinBox>
#include <QSlider>
#include <QRadioButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <memory>

namespace {

// The bytes of a literal, NULs included, without its terminator.
template <size_t N>
QByteArray Bytes(const char (&Text)[N]) {
  return QByteArray(Text, qsizetype(N - 1));
}

class ViewerMain : public TViewerWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fHome.isValid());
    UseOwnHome({QStringLiteral("sub")});
    TDialogHandler answers;
    answers.Message = [this](const TMessageRequest& r) {
      fMessages << r.Text;
      return fAnswer;
    };
    fHandler = std::make_unique<TScopedDialogHandler>(answers);
  }
  void File(const QString& Name, const QByteArray& Data = "x") const {
    QFile f(Tree(Name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
  }
  void Picture(const QString& Name, int W, int H, const char* Format) const {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    ASSERT_TRUE(img.save(Tree(Name), Format));
  }
  // Starts the window as the program does and waits for its first folder.
  void Make(const QStringList& Arguments) {
    fForm = std::make_unique<TMainForm1>(Arguments);
    fForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
    fForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fForm.get()));
    WaitListed();
  }
  void WaitListed() {
    TShellFileList* list = fForm->VirtualExplorerListview1;
    // Reading a folder is asynchronous: wait until it is done.
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->Model().Enumerating(); }, 10000));
    QTest::qWait(20);
  }
  QStringList Rows() const {
    QStringList names;
    const TShellListModel& m = fForm->VirtualExplorerListview1->Model();
    for (int i = 0; i < m.rowCount(); ++i) names << m.Entry(i).Name;
    return names;
  }
  void Select(const QString& Name) {
    TShellFileList* list = fForm->VirtualExplorerListview1;
    // The change watch may be reading the folder again: wait for the row.
    (void)QTest::qWaitFor([&] { return list->Model().RowOf(Tree(Name)) >= 0; }, 10000);
    const int row = list->Model().RowOf(Tree(Name));
    ASSERT_GE(row, 0) << Name.toStdString();
    list->setFocus();
    // A click on the one selected item would start editing its name.
    if (list->SelectedPaths() == QStringList{Tree(Name)}) return;
    list->scrollTo(list->Model().index(row, 0));
    const QRect r = list->visualRect(list->Model().index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  }
  String Panel(int I) const { return fForm->StatusBar1->PanelText(I); }
  // The names find lists in the folder with the given extensions (any
  // case), and every folder: what the list must show.
  QStringList Find(const QStringList& Extensions) const {
    QStringList args{Tree(), QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-maxdepth"),
                     QStringLiteral("1"), QStringLiteral("("), QStringLiteral("-type"), QStringLiteral("d")};
    for (const QString& e : Extensions) args << QStringLiteral("-o") << QStringLiteral("-iname") << QStringLiteral("*.") + e;
    args << QStringLiteral(")") << QStringLiteral("-printf") << QStringLiteral("%f\\n");
    QProcess p;
    p.start(QStringLiteral("find"), args);
    p.waitForFinished(30000);
    QStringList names = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    std::sort(names.begin(), names.end());
    return names;
  }

  TModalResult fAnswer = mrOk;
};

QStringList Sorted(QStringList L) {
  std::sort(L.begin(), L.end());
  return L;
}

TEST_F(ViewerMain, BrowsesAFolderWithTheStartFilterAndFiltersAsTyped) {
  for (const char* n : {"a.jpg", "B.PNG", "scan.Tiff", "clip.avi", "notes.txt", "README", "x.jpeg.txt"}) File(QString::fromLatin1(n));
  Make({Tree()});
  EXPECT_EQ(fForm->VirtualExplorerListview1->RootFolder(), Tree());
  // A path on the command line starts with "All Known Image Formats".
  EXPECT_EQ(fForm->FilterComboBox1->currentIndex(), 1);
  EXPECT_EQ(Sorted(Rows()), Find({"jpg", "png", "tiff"}));
  // The folder's size is every file directly in it, shown or not, as find
  // counts it; it arrives from its own thread.
  QProcess find;
  find.start(QStringLiteral("find"), {Tree(), QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("-type"),
                                      QStringLiteral("f"), QStringLiteral("-printf"), QStringLiteral("%s\\n")});
  ASSERT_TRUE(find.waitForFinished(30000));
  int64_t bytes = 0;
  for (const QString& n : QString::fromUtf8(find.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) bytes += n.toLongLong();
  const QString folderText = QStringLiteral("Total Objects: 4 (") + FormatByteSize(bytes, sfAuto, 2) + u')';
  EXPECT_TRUE(QTest::qWaitFor([&] { return Panel(1) == folderText; }, 5000)) << Panel(1).toStdString();

  // The custom filter shows the filter bar; typed and Enter applies it.
  fForm->FilterEntries[0]->trigger();
  EXPECT_TRUE(fForm->GroupBoxFilter->isVisibleTo(fForm.get()));
  fForm->EditFilter->clear();
  QTest::keyClicks(fForm->EditFilter, QStringLiteral(".txt|.avi"));
  QTest::keyClick(fForm->EditFilter, Qt::Key_Return);
  WaitListed();
  EXPECT_EQ(Sorted(Rows()), Find({"txt", "avi"}));
  // A video preset hides the bar again and checks only its entry.
  fForm->FilterEntries[28]->trigger();
  WaitListed();
  EXPECT_FALSE(fForm->GroupBoxFilter->isVisibleTo(fForm.get()));
  EXPECT_EQ(Sorted(Rows()), Find({"avi", "mpe", "mpg", "mpeg", "wmv"}));
  EXPECT_EQ(std::count_if(fForm->FilterEntries.begin(), fForm->FilterEntries.end(), [](QAction* a) { return a->isChecked(); }),
            1);
  EXPECT_TRUE(fForm->FilterEntries[28]->isChecked());
}

// Images above 256 MiB are kept in a temporary file, the preview's too.
TEST_F(ViewerMain, LargeImagesGoToATemporaryFile) {
  IEGetGlobalSettings()->SetDefMinFileSize(-1);
  Make({Tree()});
  EXPECT_EQ(IEGetGlobalSettings()->DefMinFileSize(), 268435456);
  EXPECT_EQ(fForm->Image1->IEBitmap()->Location(), ieFile);
}

// A picture over 256 MiB shown in the preview is kept in a temporary file,
// as in the full-screen window: the preview's container is made after the
// threshold is set. ImageMagick makes the picture: one colour, a small file.
TEST_F(ViewerMain, APictureOver256MiBInThePreviewIsKeptInATemporaryFile) {
  if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) GTEST_SKIP() << "ImageMagick not installed";
  IEGetGlobalSettings()->SetDefMinFileSize(-1);  // as in a fresh process
  // 9472 x 9472 x 3 bytes: just over 256 MiB.
  ASSERT_EQ(QProcess::execute(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("9472x9472"),
                                                          QStringLiteral("xc:#406080"), QStringLiteral("PNG24:") + Tree(QStringLiteral("big.png"))}),
            0);
  Picture(QStringLiteral("small.png"), 40, 30, "PNG");
  Make({Tree()});
  Select(QStringLiteral("big.png"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return fForm->Image1->IEBitmap()->Width() == 9472; }, 60000))
      << Panel(3).toStdString();
  EXPECT_EQ(fForm->Image1->IEBitmap()->Location(), ieFile);
  EXPECT_EQ(fForm->Image1->IEBitmap()->GetPixels_ie24RGB(9000, 9000), (TRGB{0x80, 0x60, 0x40}));
  EXPECT_TRUE(Panel(3).startsWith(QStringLiteral("big.png -  (9472 x 9472)"))) << Panel(3).toStdString();
  // An ordinary photograph stays in memory.
  Select(QStringLiteral("small.png"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return fForm->Image1->IEBitmap()->Width() == 40; }, 10000));
  EXPECT_EQ(fForm->Image1->IEBitmap()->Location(), ieMemory);
}

TEST_F(ViewerMain, SortsByHeaderClicksFoldersFirst) {
  File(QStringLiteral("b.jpg"), QByteArray(300, 'x'));
  File(QStringLiteral("a10.jpg"), QByteArray(20, 'x'));
  File(QStringLiteral("a9.jpg"), QByteArray(100, 'x'));
  File(QStringLiteral("A2.JPG"), QByteArray(5, 'x'));
  Make({Tree()});
  EXPECT_EQ(Rows(), (QStringList{"sub", "A2.JPG", "a9.jpg", "a10.jpg", "b.jpg"}));
  QHeaderView* header = fForm->VirtualExplorerListview1->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
  WaitListed();
  const QStringList bySize = Rows();
  const QStringList ascending{"sub", "A2.JPG", "a10.jpg", "a9.jpg", "b.jpg"};
  QStringList descending{"sub", "b.jpg", "a9.jpg", "a10.jpg", "A2.JPG"};
  EXPECT_TRUE(bySize == ascending || bySize == descending) << bySize.join(u',').toStdString();
}

TEST_F(ViewerMain, SelectionLoadsThePreviewAndABrokenFileLeavesItBlankWithTheReason) {
  Picture(QStringLiteral("small.png"), 40, 30, "PNG");
  Picture(QStringLiteral("big.jpg"), 3000, 2000, "JPG");
  File(QStringLiteral("broken.jpg"), Bytes("\xFF\xD8\xFF\xE0 not really a JPEG"));
  File(QStringLiteral("drawing.svg"), Bytes("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"40\">"
                                            "<rect x=\"5\" y=\"5\" width=\"50\" height=\"30\" fill=\"red\"/></svg>"));
  // Cut short after a whole tag: its elements are never closed.
  File(QStringLiteral("cut.svg"), Bytes("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"40\">\n<g>\n"
                                        "<rect x=\"5\" y=\"5\" width=\"50\" height=\"30\" fill=\"red\"/>\n"));
  Make({Tree()});
  EXPECT_EQ(Panel(0), QStringLiteral("Selected: 0 (0 KB)"));

  // A drawing is read whole by its own load step, without a size read first.
  Select(QStringLiteral("drawing.svg"));
  EXPECT_FALSE(fForm->PreviewEmpty()) << Panel(3).toStdString();
  EXPECT_EQ(Panel(3), QStringLiteral("drawing.svg -  (60 x 40) - 1:1 @ 100 %"));
  Select(QStringLiteral("cut.svg"));
  EXPECT_TRUE(fForm->PreviewEmpty());
  EXPECT_EQ(Panel(3), QStringLiteral("Cannot show cut.svg: The SVG file ends early or is damaged: <g> opened at line 2 "
                                     "is never closed"));

  Select(QStringLiteral("small.png"));
  EXPECT_FALSE(fForm->PreviewEmpty());
  EXPECT_TRUE(Panel(2).startsWith(QStringLiteral("Loaded in: "))) << Panel(2).toStdString();
  EXPECT_EQ(Panel(3), QStringLiteral("small.png -  (40 x 30) - 1:1 @ 100 %"));
  EXPECT_TRUE(fForm->ZoomEntries[7]->isChecked());  // small images at 100 %
  EXPECT_TRUE(Panel(0).startsWith(QStringLiteral("Selected: 1 ("))) << Panel(0).toStdString();

  // A large JPEG is decoded reduced and fitted; the zoom text says so.
  Select(QStringLiteral("big.jpg"));
  ASSERT_FALSE(fForm->PreviewEmpty());
  EXPECT_TRUE(Panel(3).startsWith(QStringLiteral("big.jpg -  (3000 x 2000) - 1:"))) << Panel(3).toStdString();
  EXPECT_TRUE(fForm->CustomZoom3->isChecked());
  EXPECT_LT(fForm->Image1->Zoom(), 100);
  // The steps walk the ladder from 100 %.
  fForm->ZoomEntries[7]->trigger();
  fForm->ZoomStepIn();
  EXPECT_TRUE(fForm->ZoomEntries[8]->isChecked());
  EXPECT_EQ(fForm->GaugeBar1->value(), 150);

  Select(QStringLiteral("broken.jpg"));
  EXPECT_TRUE(fForm->PreviewEmpty());
  EXPECT_TRUE(Panel(3).startsWith(QStringLiteral("Cannot show broken.jpg: "))) << Panel(3).toStdString();
  EXPECT_FALSE(fForm->RotateCW1->isEnabled());

  // Two selected: no preview, no name.
  fForm->VirtualExplorerListview1->SelectPaths({Tree(QStringLiteral("small.png")), Tree(QStringLiteral("big.jpg"))});
  fForm->VirtualExplorerListview1Click();
  EXPECT_TRUE(fForm->PreviewEmpty());
  EXPECT_EQ(Panel(3), QString());
  EXPECT_TRUE(fForm->CompareImages1->isEnabled());
}

TEST_F(ViewerMain, AFileOnTheCommandLineIsSelectedAndStaysInThePreviewOnceTheTreeFollows) {
  QDir().mkpath(Tree(QStringLiteral("deep/er/still")));
  Picture(QStringLiteral("deep/er/still/pic.png"), 20, 10, "PNG");
  Make({Tree(QStringLiteral("deep/er/still/pic.png"))});
  TShellFolderTree* tree = fForm->VirtualExplorerTreeview1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree->SelectedPath() == Tree(QStringLiteral("deep/er/still")); }, 10000));
  QTest::qWait(50);
  EXPECT_EQ(fForm->SelectedPaths(), QStringList{Tree(QStringLiteral("deep/er/still/pic.png"))});
  EXPECT_FALSE(fForm->PreviewEmpty());
  EXPECT_TRUE(fForm->UpFolder1->isEnabled());
  EXPECT_EQ(Panel(3), QStringLiteral("pic.png -  (20 x 10) - 1:1 @ 100 %"));
  // Up goes to the parent; Back comes again.
  fForm->UpFolder1->trigger();
  WaitListed();
  EXPECT_EQ(fForm->VirtualExplorerListview1->RootFolder(), Tree(QStringLiteral("deep/er")));
  fForm->Back1->trigger();
  WaitListed();
  EXPECT_EQ(fForm->VirtualExplorerListview1->RootFolder(), Tree(QStringLiteral("deep/er/still")));
  EXPECT_TRUE(fForm->Forward1->isEnabled());
  // The tree's menu lists the folders before the current one, nearest
  // first, and goes to the one chosen.
  fForm->Forward1->trigger();
  WaitListed();
  emit fForm->PopupMenuMRU->aboutToShow();
  QList<QAction*> entries = fForm->PopupMenuMRU->actions();
  ASSERT_GE(entries.size(), 2);
  EXPECT_EQ(entries[0]->text(), Tree(QStringLiteral("deep/er/still")));
  EXPECT_EQ(entries.last()->text(), QStringLiteral("Clear List..."));
  entries[0]->trigger();
  WaitListed();
  EXPECT_EQ(fForm->VirtualExplorerListview1->RootFolder(), Tree(QStringLiteral("deep/er/still")));
  EXPECT_TRUE(fForm->Forward1->isEnabled());
}

// A PNG whose header claims Width x Height, with no pixels behind it.
QByteArray HugePngHeader(uint32_t Width, uint32_t Height) {
  QByteArray ihdr("IHDR");
  for (uint32_t v : {Width, Height})
    for (int shift : {24, 16, 8, 0}) ihdr.append(char((v >> shift) & 0xFF));
  ihdr.append("\x08\x02\x00\x00\x00", 5);
  const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), uInt(ihdr.size())));
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  png.append("\x00\x00\x00\x0d", 4);
  png.append(ihdr);
  for (int shift : {24, 16, 8, 0}) png.append(char((crc >> shift) & 0xFF));
  // One short IDAT and the end, so that the header can be read.
  QByteArray idat("IDAT");
  idat.append(Bytes("\x78\x9c\x63\x00\x00\x00\x01\x00\x01"));
  const uint32_t dcrc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(idat.constData()), uInt(idat.size())));
  for (int shift : {24, 16, 8, 0}) png.append(char(((idat.size() - 4) >> shift) & 0xFF));
  png.append(idat);
  for (int shift : {24, 16, 8, 0}) png.append(char((dcrc >> shift) & 0xFF));
  png.append(Bytes("\x00\x00\x00\x00IEND\xae\x42\x60\x82"));
  return png;
}

TEST_F(ViewerMain, HostileFilesLeaveThePreviewBlankWithAReason) {
  File(QStringLiteral("huge.png"), HugePngHeader(30000, 30000));
  File(QStringLiteral("empty.jpg"), QByteArray());
  File(QStringLiteral("truncated.jpg"), Bytes("\xFF\xD8\xFF\xDB\x00\x43\x00"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(Tree(QStringLiteral("pipe.jpg"))).constData(), 0600), 0);
  ASSERT_EQ(::symlink(".", QFile::encodeName(Tree(QStringLiteral("loop"))).constData()), 0);
  // The hostile files gdk-pixbuf's tests keep, where they are installed.
  const QDir fail(QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images/fail"));
  QStringList outside;
  for (const QString& name : fail.entryList(QDir::Files))
    if (QFile::copy(fail.filePath(name), Tree(name))) outside << name;
  if (outside.isEmpty()) std::cout << "gdk-pixbuf-tests not installed: only our own hostile files\n";
  Make({Tree()});
  const QStringList names = Rows();
  for (const QString& name : {QStringLiteral("huge.png"), QStringLiteral("empty.jpg"), QStringLiteral("truncated.jpg")}) {
    Select(name);
    EXPECT_TRUE(fForm->PreviewEmpty()) << name.toStdString();
    EXPECT_TRUE(Panel(3).startsWith(QStringLiteral("Cannot show ") + name + QStringLiteral(": "))) << Panel(3).toStdString();
  }
  EXPECT_TRUE(Panel(3).size() > 0);
  Select(QStringLiteral("huge.png"));
  EXPECT_TRUE(Panel(3).contains(QStringLiteral("too large"))) << Panel(3).toStdString();
  // A FIFO is never opened (the read would wait for a writer forever).
  Select(QStringLiteral("pipe.jpg"));
  EXPECT_TRUE(fForm->PreviewEmpty());
  for (const QString& name : outside) {
    if (!names.contains(name)) continue;  // not an image type the filter shows
    Select(name);
    EXPECT_FALSE(Panel(3).isEmpty()) << name.toStdString();
  }
  // The window still answers: a good picture loads after all of them.
  Picture(QStringLiteral("good.png"), 8, 8, "PNG");
  fForm->VirtualExplorerListview1->Refresh();
  // The change watch may read the folder once more after the refresh.
  ASSERT_TRUE(QTest::qWaitFor([this] { return Rows().contains(QStringLiteral("good.png")); }, 10000));
  WaitListed();
  Select(QStringLiteral("good.png"));
  EXPECT_FALSE(fForm->PreviewEmpty());
}

TEST_F(ViewerMain, RenameToATakenNameIsRefusedAndNothingIsOverwritten) {
  File(QStringLiteral("a.jpg"), "first");
  File(QStringLiteral("b.jpg"), "second");
  Make({Tree()});
  Select(QStringLiteral("a.jpg"));
  fForm->Rename1->trigger();
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);

  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("b.jpg"));
  QTest::keyClick(editor, Qt::Key_Return);
  // The view hands the name over once the key's event is done.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !fMessages.isEmpty(); }, 5000));
  ASSERT_EQ(fMessages.size(), 1) << fMessages.join(u'|').toStdString();
  EXPECT_TRUE(fMessages[0].contains(QStringLiteral("b.jpg"))) << fMessages[0].toStdString();
  QFile a(Tree(QStringLiteral("a.jpg"))), b(Tree(QStringLiteral("b.jpg")));
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), "first");
  EXPECT_EQ(b.readAll(), "second");

  // A free name is taken and stays selected.
  Select(QStringLiteral("a.jpg"));
  QTest::qWait(50);  // the refused edit's editor is gone
  fForm->Rename1->trigger();
  // The editor takes the focus once the refusal's message has gone.
  ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }, 5000));
  editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("c.jpg"));
  QTest::keyClick(editor, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([this] { return QFile::exists(Tree(QStringLiteral("c.jpg"))); }, 5000));
  EXPECT_FALSE(QFile::exists(Tree(QStringLiteral("a.jpg"))));
  EXPECT_TRUE(QTest::qWaitFor([this] { return fForm->SelectedPaths() == QStringList{Tree(QStringLiteral("c.jpg"))}; }, 5000))
      << fForm->SelectedPaths().join(u',').toStdString();
}

TEST_F(ViewerMain, ShiftDeleteAsksFirstAndNoKeepsTheFile) {
  File(QStringLiteral("gone.jpg"));
  File(QStringLiteral("kept.jpg"));
  Make({Tree()});
  Select(QStringLiteral("kept.jpg"));
  fAnswer = mrNo;
  QTest::keyClick(fForm->VirtualExplorerListview1, Qt::Key_Delete, Qt::ShiftModifier);
  ASSERT_EQ(fMessages.size(), 1);
  EXPECT_TRUE(fMessages[0].contains(QStringLiteral("\"kept.jpg\" for good"))) << fMessages[0].toStdString();
  QTest::qWait(200);
  EXPECT_TRUE(QFile::exists(Tree(QStringLiteral("kept.jpg"))));

  Select(QStringLiteral("gone.jpg"));
  fAnswer = mrYes;
  QTest::keyClick(fForm->VirtualExplorerListview1, Qt::Key_Delete, Qt::ShiftModifier);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !QFile::exists(Tree(QStringLiteral("gone.jpg"))); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Rows().contains(QStringLiteral("gone.jpg")); }, 10000));
  EXPECT_TRUE(Rows().contains(QStringLiteral("kept.jpg")));
}

TEST_F(ViewerMain, OptionsGoToViewerIniOnceAtTheCloseAndComeBack) {
  File(QStringLiteral("a.jpg"));
  Make({});
  const QString ini = SettingsFile(ViewerIniName);
  EXPECT_FALSE(QFile::exists(ini));  // nothing written before the close
  auto* rating = qobject_cast<QCheckBox*>(fForm->Options()->Control(QStringLiteral("ShowRatingandColorLabels")));
  ASSERT_NE(rating, nullptr);
  EXPECT_FALSE(rating->isChecked());
  rating->click();
  fForm->BrowseTo(Tree());
  WaitListed();
  fForm->FilterEntries[21]->trigger();  // PNG
  fForm->close();
  fForm.reset();

  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));  // UTF-16 with its byte-order mark
  // iconv and Python's configparser read the file as we wrote it.
  QProcess p;
  p.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                  QStringLiteral("iconv -f UTF-16 -t UTF-8 \"$0\" | python3 -c 'import configparser,sys\n"
                                                 "c=configparser.ConfigParser(strict=False)\nc.optionxform=str\n"
                                                 "c.read_string(sys.stdin.read())\ns=c[\"ViewerOptions\"]\n"
                                                 "print(s[\"ShowRatingandColorLabels_Checked\"], s[\"FilterComboBox_ItemIndex\"])'"),
                                  ini});
  ASSERT_TRUE(p.waitForFinished(30000));
  if (p.exitCode() == 0)
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("TRUE 21"));
  else
    ADD_FAILURE() << p.readAllStandardError().toStdString();

  // The next start reads it back; the preset comes from it.
  Make({});
  rating = qobject_cast<QCheckBox*>(fForm->Options()->Control(QStringLiteral("ShowRatingandColorLabels")));
  EXPECT_TRUE(rating->isChecked());
  EXPECT_EQ(fForm->FilterComboBox1->currentIndex(), 21);
}

TEST_F(ViewerMain, DamagedSettingsGiveTheDefaultsAndAreReplacedOnlyAtTheClose) {
  QDir().mkpath(SettingsFolder());
  const QByteArray junk = Bytes("\x01\x02\x03 this is not an INI file \x00\xFF");
  for (const QString& name : {ViewerIniName, QStringLiteral("ViewerWindowColumnStates.ini"), ViewerMRUName,
                              ViewerToolBarName}) {
    QFile f(SettingsFile(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(junk);
  }
  Make({});
  EXPECT_EQ(fForm->FilterComboBox1->currentIndex(), 1);
  EXPECT_TRUE(fForm->Options()->Checked(QStringLiteral("LaunchAsMaximized")));
  {
    QFile f(SettingsFile(ViewerIniName));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);  // kept until the program saves
  }
  fForm->close();
  fForm.reset();
  QFile f(SettingsFile(ViewerIniName));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith("\xFF\xFE"));
  EXPECT_FALSE(QFile::exists(SettingsFile(ViewerIniName) + QStringLiteral(".rebuilt")));
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
}

TEST_F(ViewerMain, AFolderThatCannotBeReadKeepsTheViewsWhereTheyWere) {
  File(QStringLiteral("a.jpg"));
  QDir().mkpath(Tree(QStringLiteral("locked")));
  QFile::setPermissions(Tree(QStringLiteral("locked")), QFileDevice::WriteOwner);
  Make({Tree()});
  if (QFileInfo(Tree(QStringLiteral("locked"))).isReadable()) GTEST_SKIP() << "running as root: permissions do not hold";
  fForm->BrowseTo(Tree(QStringLiteral("locked")));
  ASSERT_EQ(fMessages.size(), 1);
  EXPECT_TRUE(fMessages[0].contains(QStringLiteral("cannot be read"))) << fMessages[0].toStdString();
  EXPECT_EQ(fForm->VirtualExplorerListview1->RootFolder(), Tree());
  QFile::setPermissions(Tree(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ViewerMain, ClearCacheRemovesOnlyTheAlbumFiles) {
  Make({});
  const QString cache = ThumbnailCacheFolder();
  QDir().mkpath(cache + QStringLiteral("/mine"));
  const QStringList gone{"0123456789abcdef-Thumbnails.album", "fedcba9876543210-ThumbnailsCache.dat"};
  const QStringList kept{"keep.txt", "Thumbnails.album", "0123456789abcdef-photo.jpg", "0123456789ABCDEF-Thumbnails.album",
                         "mine/0123456789abcdef-Thumbnails.album"};
  for (const QString& name : gone + kept) {
    QFile f(cache + u'/' + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.write("x");
  }
  auto* clear = fForm->Options()->findChild<QPushButton*>(QStringLiteral("ClearCache"));
  ASSERT_NE(clear, nullptr);
  clear->click();
  for (const QString& name : gone) EXPECT_FALSE(QFile::exists(cache + u'/' + name)) << name.toStdString();
  for (const QString& name : kept) EXPECT_TRUE(QFile::exists(cache + u'/' + name)) << name.toStdString();
  EXPECT_FALSE(clear->isEnabled());
  EXPECT_TRUE(fMessages.isEmpty());
  // The custom folder's edit shows only for a custom folder; choosing the
  // place again makes "Clear Cache" usable again.
  QWidget* edit = fForm->Options()->Control(QStringLiteral("CustomFolderCache"));
  EXPECT_TRUE(edit->isHidden());
  // A custom folder the user chose keeps everything but the albums.
  fForm->Options()->SetValue(QStringLiteral("CustomFolder"), true);
  EXPECT_FALSE(edit->isHidden());
  EXPECT_TRUE(clear->isEnabled());
  fForm->Options()->SetValue(QStringLiteral("CustomFolderCache"), cache + QStringLiteral("/mine"));
  clear->click();
  EXPECT_FALSE(QFile::exists(cache + QStringLiteral("/mine/0123456789abcdef-Thumbnails.album")));
  EXPECT_TRUE(QFileInfo(cache + QStringLiteral("/mine")).isDir());
}

TEST_F(ViewerMain, ZoomAndThumbnailSizePresets) {
  Picture(QStringLiteral("p.png"), 40, 30, "PNG");
  Make({Tree()});
  Select(QStringLiteral("p.png"));
  auto entry = [this](const QString& Name) { return fForm->findChild<QAction*>(Name); };
  // Zoom presets: the entry checked, the gauge and the zoom at its value.
  const std::pair<const char*, int> zooms[] = {{"N2001", 200}, {"N2001", 200}, {"N51", 5}, {"N16001", 1600}, {"N1003", 100}, {"N751", 75}};
  for (const auto& [name, percent] : zooms) {
    ASSERT_NE(entry(QString::fromLatin1(name)), nullptr) << name;
    entry(QString::fromLatin1(name))->trigger();
    EXPECT_TRUE(entry(QString::fromLatin1(name))->isChecked()) << name;
    EXPECT_EQ(fForm->GaugeBar1->value(), percent) << name;
    EXPECT_DOUBLE_EQ(fForm->Image1->Zoom(), percent) << name;
    EXPECT_FALSE(fForm->CustomZoom3->isChecked()) << name;
  }
  // The ends of the ladder stop the steps.
  entry(QStringLiteral("N16001"))->trigger();
  fForm->ZoomStepIn();
  EXPECT_EQ(fForm->GaugeBar1->value(), 1600);
  entry(QStringLiteral("N51"))->trigger();
  fForm->ZoomStepOut();
  EXPECT_EQ(fForm->GaugeBar1->value(), 5);
  // The gauge moved by hand checks "Custom:".
  fForm->GaugeBar1->setValue(333);
  EXPECT_TRUE(fForm->CustomZoom3->isChecked());
  EXPECT_EQ(fForm->CustomZoom3->text(), QStringLiteral("Custom: 333 %"));
  EXPECT_DOUBLE_EQ(fForm->Image1->Zoom(), 333);

  // Thumbnail sizes go to the options' track bars in tens of pixels.
  const std::tuple<const char*, int, int> sizes[] = {
      {"N60X701", 6, 7}, {"N600x6001", 60, 60}, {"N2002", 20, 60}, {"N1102", 20, 11}, {"N6003", 20, 60}};
  for (const auto& [name, w, h] : sizes) {
    ASSERT_NE(entry(QString::fromLatin1(name)), nullptr) << name;
    entry(QString::fromLatin1(name))->trigger();
    EXPECT_EQ(fForm->Options()->Value(QStringLiteral("ThumbWidth")).toInt(), w) << name;
    EXPECT_EQ(fForm->Options()->Value(QStringLiteral("ThumbHeight")).toInt(), h) << name;
  }
}

TEST_F(ViewerMain, OptionsTakeEffectAtOnce) {
  File(QStringLiteral(".hidden.jpg"));
  File(QStringLiteral("shown.jpg"));
  Make({Tree()});
  EXPECT_EQ(Rows(), (QStringList{"sub", ".hidden.jpg", "shown.jpg"}));
  TViewerOptions* options = fForm->Options();
  qobject_cast<QCheckBox*>(options->Control(QStringLiteral("HiddenObject")))->click();
  WaitListed();
  EXPECT_EQ(Rows(), (QStringList{"sub", "shown.jpg"}));
  qobject_cast<QCheckBox*>(options->Control(QStringLiteral("FolderObject")))->click();
  WaitListed();
  EXPECT_EQ(Rows(), QStringList{"shown.jpg"});
  // The font chosen in the dialog reaches the lists.
  TDialogHandler answers;
  answers.Font = [](TFont& Font) {
    Font.Name = QStringLiteral("DejaVu Serif");
    Font.SetSize(14);
    return true;
  };
  TScopedDialogHandler font(answers);
  options->findChild<QPushButton*>(QStringLiteral("SelectFontButton"))->click();
  EXPECT_EQ(options->Value(QStringLiteral("FontSize")).toString(), QStringLiteral("14"));
  EXPECT_EQ(fForm->VirtualExplorerListview1->font().family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(fForm->VirtualExplorerListview1->font().pointSize(), 14);
  // Cache on and off flips both boxes together.
  options->findChild<QPushButton*>(QStringLiteral("CacheOnOff"))->click();
  EXPECT_TRUE(options->Checked(QStringLiteral("LoadTheThumbnailCache")) && options->Checked(QStringLiteral("SaveTheThumbnailCache")));
  options->findChild<QPushButton*>(QStringLiteral("CacheOnOff"))->click();
  EXPECT_FALSE(options->Checked(QStringLiteral("LoadTheThumbnailCache")) || options->Checked(QStringLiteral("SaveTheThumbnailCache")));
}

TEST_F(ViewerMain, ThePreviewTurnsAPhotoUprightByItsExifOrientation) {
  if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty()) GTEST_SKIP() << "exiftool not installed";
  // One 40 x 20 photograph in every orientation, marked by exiftool.
  for (int o = 1; o <= 8; ++o) {
    const QString name = QStringLiteral("o%1.jpg").arg(o);
    // The stored picture's left half red, its right half blue.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
    ASSERT_TRUE(img.save(Tree(name), "JPG", 95));
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                            QStringLiteral("-Orientation#=%1").arg(o), Tree(name)});
    ASSERT_TRUE(tool.waitForFinished(30000) && tool.exitCode() == 0) << tool.readAllStandardError().toStdString();
  }
  Make({Tree()});
  fForm->Options()->SetValue(QStringLiteral("RotatebyEXIFOrientationForPreview"), true);
  for (int o = 1; o <= 8; ++o) {
    Select(QStringLiteral("o%1.jpg").arg(o));
    ASSERT_FALSE(fForm->PreviewEmpty()) << o << " " << Panel(3).toStdString();
    const bool turned = o >= 5;  // 5 to 8 swap width and height
    EXPECT_EQ(fForm->Image1->IEBitmap()->Width(), turned ? 20 : 40) << o;
    EXPECT_EQ(fForm->Image1->IEBitmap()->Height(), turned ? 40 : 20) << o;
    // 6 turns clockwise (the stored left edge on top), 8 the other way.
    if (o == 6 || o == 8) {
      const TRGB top = fForm->Image1->IEBitmap()->GetPixels_ie24RGB(10, 5);
      EXPECT_EQ(top.r > 128 && top.b < 128, o == 6) << o << " r=" << int(top.r) << " b=" << int(top.b);
    }
  }
  // Without the option the picture stays as stored.
  fForm->Options()->SetValue(QStringLiteral("RotatebyEXIFOrientationForPreview"), false);
  Select(QStringLiteral("o1.jpg"));
  Select(QStringLiteral("o6.jpg"));
  EXPECT_EQ(fForm->Image1->IEBitmap()->Width(), 40);
}

TEST_F(ViewerMain, StartLayoutExpandedViewAndTabs) {
  QDir().mkpath(SettingsFolder());
  {
    TAppIniFileStorage ini(SettingsFile(ViewerIniName));
    ini.BeginUpdate();
    ini.WriteString(ViewerOptionsSection, QStringLiteral("LaunchAsMaxiMized_Checked"), QStringLiteral("FALSE"));
    ini.WriteString(ViewerOptionsSection, QStringLiteral("RememberPreviewThumbviewSize_Checked"), QStringLiteral("TRUE"));
    ini.WriteInteger(ViewerOptionsSection, QStringLiteral("PreviewThumbviewSize_Width"), 400);
    ASSERT_TRUE(ini.EndUpdate());
  }
  Make({Tree()});
  EXPECT_FALSE(fForm->isMaximized());
  EXPECT_EQ(fForm->TabControl1->width(), 400);
  // The expanded view hides the tree and the list; leaving it gives the
  // preview its width back.
  fForm->ExpandedView1->trigger();
  EXPECT_FALSE(fForm->Panel2->isVisible());
  fForm->ExpandedView1->trigger();
  EXPECT_TRUE(fForm->Panel2->isVisible());
  QTest::qWait(20);
  EXPECT_EQ(fForm->TabControl1->width(), 400);
  // F12 switches to the thumbnails of the same folder, by the same filter,
  // the list's selection carried over.
  File(QStringLiteral("x.jpg"));
  File(QStringLiteral("y.png"));
  File(QStringLiteral("z.txt"));
  fForm->VirtualExplorerListview1->Refresh();
  WaitListed();
  Select(QStringLiteral("y.png"));
  fForm->ModeSwitch1->trigger();
  EXPECT_EQ(fForm->TabControl1->currentIndex(), 1);
  TVirtualExplorerEasyListview* thumbs = fForm->VirtualExplorerEasyListview1;
  EXPECT_TRUE(thumbs->isVisible());
  EXPECT_FALSE(fForm->VirtualExplorerListview1->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return thumbs->Model().rowCount() == Rows().size() && !thumbs->Model().Enumerating(); }, 10000));
  QStringList names;
  for (int i = 0; i < thumbs->Model().rowCount(); ++i) names << thumbs->Model().Entry(i).Name;
  EXPECT_EQ(Sorted(names), Sorted(Rows()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return thumbs->SelectedPath() == Tree(QStringLiteral("y.png")); }, 5000));
  fForm->ModeSwitch1->trigger();
  EXPECT_EQ(fForm->TabControl1->currentIndex(), 0);
  EXPECT_TRUE(fForm->VirtualExplorerListview1->isVisible());
  // The width kept at the close is the preview's.
  fForm->close();
  fForm.reset();
  TAppIniFileStorage ini(SettingsFile(ViewerIniName));
  EXPECT_EQ(ini.ReadInteger(ViewerOptionsSection, QStringLiteral("PreviewThumbviewSize_Width"), 0), 400);
}

TEST_F(ViewerMain, RatingsAndLabelsReachTheSelectedPhotos) {
  if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty()) GTEST_SKIP() << "exiftool not installed";
  Picture(QStringLiteral("a.jpg"), 16, 16, "JPG");
  Picture(QStringLiteral("b.jpg"), 16, 16, "JPG");
  Make({Tree()});
  fForm->VirtualExplorerListview1->SelectPaths({Tree(QStringLiteral("a.jpg")), Tree(QStringLiteral("b.jpg"))});
  fForm->findChild<QAction*>(QStringLiteral("N3Average1"))->trigger();
  fForm->findChild<QAction*>(QStringLiteral("Work1"))->trigger();
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  // exiftool reads back what the commands wrote.
  for (const QString& name : {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}) {
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-n"), QStringLiteral("-Rating"),
                                            QStringLiteral("-UserComment"), Tree(name)});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{"3", "Work"}))
        << name.toStdString();
  }
}

TEST_F(ViewerMain, StartedOnOneImageInFullScreenModeClosingTheFullViewEndsTheProgram) {
  Picture(QStringLiteral("a.png"), 8, 8, "PNG");
  struct TCase {
    bool File;        // started on the image, else on its folder
    bool ExitOption;  // "Full Screen and Exit Viewer"
    bool Ends;
  };
  const TCase cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.File << c.ExitOption);
    // Each case starts with the default options: the option chosen in the
    // one before would hide the window at this start.
    QFile::remove(SettingsFile(ViewerIniName));
    Make({c.File ? Tree(QStringLiteral("a.png")) : Tree()});
    // The two radio buttons of the start-with-image group.
    fForm->Options()->SetValue(c.ExitOption ? QStringLiteral("FullScreenandExitViewerWhenStartingWithImage")
                                            : QStringLiteral("MainWindowWhenStartingWithImage"),
                               true);
    ASSERT_EQ(fForm->Options()->Checked(QStringLiteral("FullScreenandExitViewerWhenStartingWithImage")), c.ExitOption);
    Select(QStringLiteral("a.png"));
    fForm->OpenFullScreen();
    ASSERT_TRUE(fForm->Companions().BigPictureShowing());
    fForm->Companions().GetBigPicture()->Close1->trigger();
    EXPECT_FALSE(fForm->Companions().BigPictureShowing());
    EXPECT_EQ(fForm->isVisible(), !c.Ends);
    fForm.reset();
  }
}

TEST_F(ViewerMain, TheMultiPageViewShowsTheFramesOfTheSelectedFile) {
  const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  const QString tiffcp = QStandardPaths::findExecutable(QStringLiteral("tiffcp"));
  if (convert.isEmpty() || tiffcp.isEmpty()) GTEST_SKIP() << "ImageMagick or tiffcp is not installed";
  for (const auto& page : {std::pair<const char*, const char*>{"p0.tif", "30x20"}, {"p1.tif", "60x40"}})
    ASSERT_EQ(QProcess::execute(convert, {QStringLiteral("-size"), QString::fromLatin1(page.second), QStringLiteral("xc:red"),
                                          fHome.filePath(QString::fromLatin1(page.first))}),
              0);
  ASSERT_EQ(QProcess::execute(tiffcp, {fHome.filePath(QStringLiteral("p0.tif")), fHome.filePath(QStringLiteral("p1.tif")),
                                       Tree(QStringLiteral("pages.tif"))}),
            0);
  Picture(QStringLiteral("one.png"), 8, 8, "PNG");
  Make({Tree()});
  Select(QStringLiteral("one.png"));
  EXPECT_FALSE(fForm->MultipageView1->isEnabled());
  Select(QStringLiteral("pages.tif"));
  ASSERT_TRUE(fForm->MultipageView1->isEnabled());
  fForm->MultipageView1->trigger();
  ASSERT_TRUE(fForm->Companions().MultipageViewShowing());
  TMultipageviewForm1* form = fForm->Companions().GetMultipageviewForm1();
  ASSERT_EQ(form->VazuzAdMView1->ImageCount(), 2);
  EXPECT_EQ(form->VazuzAdMView1->ImageInfoText(1), QStringLiteral("60 x 40"));
  // A frame chosen goes to the preview, with its own size in the status bar.
  form->NextFrameButton->click();
  EXPECT_EQ(fForm->Image1->IEBitmap()->Width(), 60);
  EXPECT_TRUE(Panel(3).startsWith(QStringLiteral("pages.tif -  (60 x 40)"))) << Panel(3).toStdString();
  // The command closes it again and is released.
  fForm->MultipageView1->trigger();
  EXPECT_FALSE(fForm->Companions().MultipageViewShowing());
  EXPECT_FALSE(fForm->MultipageView1->isChecked());
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
}

// Reads Rating and UserComment with exiftool; empty lines for tags not there.
QStringList ExifMarks(const QString& Path) {
  QProcess tool;
  tool.start(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-n"), QStringLiteral("-f"),
                                          QStringLiteral("-Rating"), QStringLiteral("-UserComment"), Path});
  if (!tool.waitForFinished(30000)) return {QStringLiteral("exiftool did not finish")};
  return QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST_F(ViewerMain, OnTheThumbviewTabTheMarksReachTheThumbnailsSelection) {
  if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty()) GTEST_SKIP() << "exiftool not installed";
  Picture(QStringLiteral("a.jpg"), 16, 16, "JPG");
  Picture(QStringLiteral("b.jpg"), 16, 16, "JPG");
  Make({Tree()});
  Select(QStringLiteral("a.jpg"));
  fForm->ModeSwitch1->trigger();
  TVirtualExplorerEasyListview* thumbs = fForm->VirtualExplorerEasyListview1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return thumbs->Model().rowCount() == Rows().size() && !thumbs->Model().Enumerating(); },
                              10000));
  // The thumbnails choose another photo than the hidden file list holds.
  ASSERT_TRUE(thumbs->SelectPath(Tree(QStringLiteral("b.jpg"))));
  ASSERT_EQ(fForm->SelectedPaths(), QStringList{Tree(QStringLiteral("a.jpg"))});
  fForm->findChild<QAction*>(QStringLiteral("N2BelowAverage1"))->trigger();
  fForm->findChild<QAction*>(QStringLiteral("ToDo1"))->trigger();
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  EXPECT_EQ(ExifMarks(Tree(QStringLiteral("b.jpg"))), (QStringList{"2", "ToDo"}));
  EXPECT_EQ(ExifMarks(Tree(QStringLiteral("a.jpg"))), (QStringList{"-", "-"}));
  // Back on the preview tab the file list's selection is the one marked.
  fForm->ModeSwitch1->trigger();
  ASSERT_EQ(fForm->TabControl1->currentIndex(), 0);
  const QStringList listed = fForm->SelectedPaths();
  ASSERT_EQ(listed.size(), 1);
  fForm->findChild<QAction*>(QStringLiteral("N5Excellent1"))->trigger();
  EXPECT_EQ(ExifMarks(listed.first()).value(0), QStringLiteral("5"));
}

TEST_F(ViewerMain, KeysInTheListLoadOnReleaseAndEnterAsksForTheFullView) {
  Picture(QStringLiteral("a.png"), 8, 8, "PNG");
  Picture(QStringLiteral("b.png"), 9, 9, "PNG");
  File(QStringLiteral("c.wmv"));
  Make({Tree()});
  fForm->FilterEntries[2]->trigger();  // images and videos
  WaitListed();
  Select(QStringLiteral("a.png"));
  ASSERT_FALSE(fForm->PreviewEmpty());
  TShellFileList* list = fForm->VirtualExplorerListview1;
  // Held down, the key only moves the selection; released, it loads.
  QTest::keyPress(list, Qt::Key_Down);
  EXPECT_TRUE(fForm->PreviewEmpty());
  EXPECT_EQ(fForm->SelectedPaths(), QStringList{Tree(QStringLiteral("b.png"))});
  QTest::keyRelease(list, Qt::Key_Down);
  EXPECT_FALSE(fForm->PreviewEmpty());
  EXPECT_TRUE(Panel(3).startsWith(QStringLiteral("b.png - "))) << Panel(3).toStdString();
  // Esc released blanks it; pressed on an empty preview it is swallowed.
  QTest::keyClick(list, Qt::Key_Escape);
  EXPECT_TRUE(fForm->PreviewEmpty());
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  ASSERT_TRUE(fForm->Companions().BigPictureShowing());
  TBigPicture* big = fForm->Companions().GetBigPicture();
  EXPECT_EQ(big->ShownPath(), Tree(QStringLiteral("b.png")));
  // Its steps move the list's selection; closing hands the last entry back.
  big->PreviousImage->trigger();
  EXPECT_EQ(big->ShownPath(), Tree(QStringLiteral("a.png")));
  EXPECT_EQ(fForm->SelectedPaths(), QStringList{Tree(QStringLiteral("a.png"))});
  big->NextImage->trigger();
  EXPECT_EQ(fForm->SelectedPaths(), QStringList{Tree(QStringLiteral("b.png"))});
  big->Close1->trigger();
  EXPECT_FALSE(fForm->Companions().BigPictureShowing());
  EXPECT_EQ(fForm->SelectedPaths(), QStringList{Tree(QStringLiteral("b.png"))});
  EXPECT_FALSE(fForm->PreviewEmpty());
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(fForm->SelectedPaths(), QStringList{Tree(QStringLiteral("c.wmv"))});
  QTest::keyClick(list, Qt::Key_Return);
  // The "video" holds one byte: the window says it cannot play it.
  ASSERT_TRUE(fForm->Companions().VideoShowing());
  TVideoForm* video = fForm->Companions().GetVideoForm();
  ASSERT_TRUE(QTest::qWaitFor([video] { return !video->ErrorText().isEmpty(); }, 10000));
  EXPECT_TRUE(video->ErrorText().startsWith(QStringLiteral("Cannot play c.wmv: "))) << video->ErrorText().toStdString();
  video->close();
  fForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fForm.get()));
  EXPECT_TRUE(fForm->Video2->isEnabled());
  EXPECT_FALSE(fForm->RenameSelected1->isEnabled());
  // Select All blanks the preview and counts everything.
  Select(QStringLiteral("a.png"));
  fForm->SelectAll1->trigger();
  EXPECT_TRUE(fForm->PreviewEmpty());
  EXPECT_TRUE(Panel(0).startsWith(QStringLiteral("Selected: 4 ("))) << Panel(0).toStdString();
  // F11 moves the focus between the list and the tree.
  list->setFocus();
  fForm->ModeSwitch2->trigger();
  EXPECT_TRUE(fForm->VirtualExplorerTreeview1->hasFocus());
  fForm->ModeSwitch2->trigger();
  EXPECT_TRUE(list->hasFocus());
}

TEST_F(ViewerMain, FolderButtonsStopAtTwentyAndRemoveByNumber) {
  for (int i = 0; i < 22; ++i) QDir().mkpath(Tree(QStringLiteral("f%1").arg(i, 2, 10, QChar(u'0'))));
  Make({Tree()});
  for (int i = 0; i < 22; ++i) {
    fForm->BrowseTo(Tree(QStringLiteral("f%1").arg(i, 2, 10, QChar(u'0'))));
    WaitListed();
    fForm->AddShellToolBarButton->trigger();
  }
  TShellToolbar* bar = fForm->VirtualShellToolbar1;
  ASSERT_EQ(bar->Count(), 20);
  EXPECT_EQ(bar->Folder(19), Tree(QStringLiteral("f19")));
  emit fForm->PopupMenu2->aboutToShow();
  EXPECT_EQ(fForm->RemoveShellButtons[2]->text(), QStringLiteral("3. ") + bar->Caption(2));
  fForm->RemoveShellButtons[2]->trigger();
  EXPECT_EQ(bar->Count(), 19);
  EXPECT_EQ(bar->Folder(2), Tree(QStringLiteral("f03")));
  EXPECT_EQ(fForm->RemoveShellButtons[2]->text(), QStringLiteral("3."));
  fForm->RemoveShellToolBarButtons->trigger();
  EXPECT_EQ(bar->Count(), 18);
  fForm->RemoveAllButtons1->trigger();
  EXPECT_EQ(bar->Count(), 0);
  // Entries beyond the buttons do nothing.
  fForm->RemoveShellButtons[6]->trigger();
  EXPECT_EQ(bar->Count(), 0);
}

TEST_F(ViewerMain, DetailedHintDescribesTheThumbnailUnderTheMouse) {
  Picture(QStringLiteral("a.png"), 40, 30, "PNG");
  Make({Tree()});
  fForm->TabControl1->setCurrentIndex(1);
  TVirtualExplorerEasyListview* thumbs = fForm->VirtualExplorerEasyListview1;
  const QString a = Tree(QStringLiteral("a.png"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return thumbs->Model().RowOf(a) >= 0; }, 10000));
  const QModelIndex index = thumbs->Model().index(thumbs->Model().RowOf(a), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    thumbs->viewport()->update();
    return thumbs->Thumbnail(a) != nullptr && thumbs->Thumbnail(a)->ImageWidth > 0;
  }, 10000));
  auto hint = [&] {
    QToolTip::hideText();
    const QPoint at = thumbs->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, thumbs->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(thumbs->viewport(), &help);
    return QToolTip::text();
  };
  // Off (the default): the plain hint.
  EXPECT_FALSE(hint().contains(QStringLiteral("Dimensions")));
  fForm->Options()->SetValue(QStringLiteral("ShowDetailedHint"), true);
  const QString detailed = hint();
  EXPECT_TRUE(detailed.startsWith(QStringLiteral("a.png\nType: PNG File\nDimensions: 40 x 30\nSize: ")))
      << detailed.toStdString();
  EXPECT_TRUE(detailed.contains(QStringLiteral("\nDate Modified: "))) << detailed.toStdString();
}

TEST_F(ViewerMain, CompareImagesShowsTheTwoSelectedFilesSideBySide) {
  Picture(QStringLiteral("a.png"), 40, 30, "PNG");
  Picture(QStringLiteral("b.png"), 20, 10, "PNG");
  File(QStringLiteral("c.jpg"));
  Make({Tree()});
  auto ctrlClick = [this](const QString& Name) {
    TShellFileList* list = fForm->VirtualExplorerListview1;
    const QRect r = list->visualRect(list->Model().index(list->Model().RowOf(Tree(Name)), 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
  };
  Select(QStringLiteral("a.png"));
  ctrlClick(QStringLiteral("b.png"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return fForm->CompareImages1->isEnabled(); }, 5000));
  fMessages.clear();
  fForm->CompareImages1->trigger();
  TCompareForm1* compare = fForm->Companions().GetCompareForm1();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(compare));
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  EXPECT_EQ(compare->CompareFile1(), Tree(QStringLiteral("a.png")));
  EXPECT_EQ(compare->CompareFile2(), Tree(QStringLiteral("b.png")));
  EXPECT_EQ(compare->windowTitle(), QStringLiteral("Compare"));
  EXPECT_TRUE(compare->StatusBar1->PanelText(0).startsWith(QStringLiteral("a.png -  (40 x 30) @ ")));
  EXPECT_TRUE(compare->StatusBar1->PanelText(1).startsWith(QStringLiteral("b.png -  (20 x 10) @ ")));
  // One colour at two sizes: the right one is measured at the left's size.
  EXPECT_EQ(compare->Label14->text(), QStringLiteral("Yes"));
  EXPECT_TRUE(compare->isModal());
  compare->CloseButton->trigger();
  EXPECT_FALSE(compare->isVisible());

  // A file that holds no picture: the window stays shut and says which.
  ctrlClick(QStringLiteral("b.png"));
  ctrlClick(QStringLiteral("c.jpg"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return fForm->CompareImages1->isEnabled(); }, 5000));
  fMessages.clear();
  fForm->CompareImages1->trigger();
  EXPECT_FALSE(compare->isVisible());
  ASSERT_EQ(fMessages.size(), 1);
  EXPECT_TRUE(fMessages[0].startsWith(QStringLiteral("\n\rCannot show c.jpg: "))) << fMessages[0].toStdString();
}

// The names `ls` gives for the folder with the given options, one a line.
QStringList ListedBy(const QString& Folder, const QStringList& Options) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral("ls"), QStringList{QStringLiteral("-1")} + Options + QStringList{Folder});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST_F(ViewerMain, StyleCommandsMoveEveryCheckAndStartAgainAsThumbnails) {
  Make({Tree()});
  fForm->ModeSwitch1->trigger();
  TVirtualExplorerEasyListview* thumbs = fForm->VirtualExplorerEasyListview1;
  EXPECT_TRUE(fForm->ChangeView1->menuAction()->isVisible());
  EXPECT_TRUE(fForm->SortAscending2->menuAction()->isVisible());
  // Each style from one of its copies: the list takes it and all three
  // menus check it alone.
  const struct {
    const char* Entry;
    TEasyListStyle Style;
  } cases[] = {{"ViewStyleReportThumb3", elsReportThumb}, {"ViewStyleIcon1", elsIcon},
               {"ViewStyleSmallIcon2", elsSmallIcon},     {"ViewStyleList3", elsList},
               {"ViewStyleReport1", elsReport},           {"ViewStyleTile2", elsTile},
               {"ViewStyleFilmStrip3", elsFilmStrip},     {"ViewStyleThumbnails2", elsThumbnail}};
  for (const auto& c : cases) {
    auto* entry = fForm->findChild<QAction*>(QString::fromLatin1(c.Entry));
    ASSERT_NE(entry, nullptr) << c.Entry;
    entry->trigger();
    EXPECT_EQ(thumbs->View(), c.Style) << c.Entry;
    EXPECT_EQ(fForm->ViewStyleComboBox1->currentIndex(), int(c.Style)) << c.Entry;
    for (int style = 0; style < 8; ++style)
      for (QAction* a : fForm->StyleEntries[style])
        EXPECT_EQ(a->isChecked(), style == int(c.Style)) << c.Entry << " " << a->objectName().toStdString();
  }
  // The style lives in the list only: a new run starts with thumbnails.
  fForm->findChild<QAction*>(QStringLiteral("ViewStyleTile1"))->trigger();
  fForm->close();
  fForm.reset();
  Make({Tree()});
  EXPECT_EQ(fForm->VirtualExplorerEasyListview1->View(), elsThumbnail);
  EXPECT_TRUE(fForm->findChild<QAction*>(QStringLiteral("ViewStyleThumbnails1"))->isChecked());
  EXPECT_FALSE(fForm->findChild<QAction*>(QStringLiteral("ViewStyleTile1"))->isChecked());
  // Off the Thumbview tab the style and sort sub-menus are hidden.
  EXPECT_FALSE(fForm->ChangeView1->menuAction()->isVisible());
  EXPECT_FALSE(fForm->SortDescending1->menuAction()->isVisible());
}

TEST_F(ViewerMain, SortCommandsOrderTheThumbnailsAsLsDoes) {
  QDir().mkpath(Tree(QStringLiteral("sized")));
  // Distinct sizes and times, against the names' own order.
  const struct {
    const char* Name;
    int Size;
    const char* Time;
  } files[] = {{"sized/cherry.jpg", 300, "2020-01-03 10:00"},
               {"sized/apple.jpg", 5000, "2020-01-01 10:00"},
               {"sized/banana.jpg", 40, "2020-01-04 10:00"},
               {"sized/damson.jpg", 1200, "2020-01-02 10:00"}};
  for (const auto& f : files) {
    File(QString::fromLatin1(f.Name), QByteArray(f.Size, 'x'));
    ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QString::fromLatin1(f.Time),
                                                          Tree(QString::fromLatin1(f.Name))}),
              0);
  }
  Make({Tree(QStringLiteral("sized"))});
  fForm->ModeSwitch1->trigger();
  TVirtualExplorerEasyListview* thumbs = fForm->VirtualExplorerEasyListview1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return thumbs->Model().rowCount() == 4 && !thumbs->Model().Enumerating(); }, 10000));
  const struct {
    const char* Entry;
    QStringList LsOptions;
    const char* Checked;  // the entries checked with it (the context copies get none)
  } cases[] = {{"SizeDescending2", {"-S"}, "SizeDescending1 SizeDescending2"},
               {"SizeAscending3", {"-S", "-r"}, "SizeAscending1 SizeAscending2"},
               {"DateModifiedAscending2", {"-t", "-r"}, "DateModifiedAscending1 DateModifiedAscending2"},
               {"DateModifiedDescending1", {"-t"}, "DateModifiedDescending1 DateModifiedDescending2"},
               {"NameDescending3", {"-r"}, "NameDescending1 NameDescending2"},
               {"NameAscending1", {}, "NameAscending1 NameAscending2"}};
  for (const auto& c : cases) {
    fForm->findChild<QAction*>(QString::fromLatin1(c.Entry))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !thumbs->Model().Enumerating(); }, 10000));
    QStringList names;
    for (int i = 0; i < thumbs->Model().rowCount(); ++i) names << thumbs->Model().Entry(i).Name;
    EXPECT_EQ(names, ListedBy(Tree(QStringLiteral("sized")), c.LsOptions)) << c.Entry;
    for (const QString& name : QString::fromLatin1(c.Checked).split(u' '))
      EXPECT_TRUE(fForm->findChild<QAction*>(name)->isChecked()) << c.Entry << " " << name.toStdString();
  }
  // The context menu's copies never carry a check.
  for (const auto& copies : fForm->SortEntries) EXPECT_FALSE(copies[2]->isChecked());
  // The tool buttons show one direction only.
  fForm->SortDescending->click();
  for (int slot = 0; slot < 6; ++slot)
    EXPECT_EQ(fForm->SortEntries[slot][0]->isVisible(), slot % 2 == 1) << slot;
  fForm->SortPopupMenu1->close();
  fForm->SortAscending->click();
  for (int slot = 0; slot < 6; ++slot)
    EXPECT_EQ(fForm->SortEntries[slot][0]->isVisible(), slot % 2 == 0) << slot;
  fForm->SortPopupMenu1->close();
  // A change in the folder takes the pop-up's checks, not the View menu's.
  fForm->VirtualExplorerEasyListview1AfterShellNotify();
  for (const auto& copies : fForm->SortEntries) EXPECT_FALSE(copies[0]->isChecked());
  EXPECT_TRUE(fForm->findChild<QAction*>(QStringLiteral("SizeDescending2"))->isChecked());
}

TEST_F(ViewerMain, ARatedPhotoGetsItsGlyphsOnItsThumbnail) {
  if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty()) GTEST_SKIP() << "exiftool not installed";
  QDir().mkpath(Tree(QStringLiteral("rated")));
  Picture(QStringLiteral("rated/plain.jpg"), 120, 90, "JPG");
  Picture(QStringLiteral("rated/rated.jpg"), 120, 90, "JPG");
  ASSERT_EQ(QProcess::execute(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                                          QStringLiteral("-EXIF:Rating=3"),
                                                          QStringLiteral("-EXIF:UserComment=Important"),
                                                          Tree(QStringLiteral("rated/rated.jpg"))}),
            0);
  Make({Tree(QStringLiteral("rated"))});
  qobject_cast<QCheckBox*>(fForm->Options()->Control(QStringLiteral("ShowRatingandColorLabels")))->setChecked(true);
  fForm->ModeSwitch1->trigger();
  TVirtualExplorerEasyListview* thumbs = fForm->VirtualExplorerEasyListview1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return thumbs->Model().rowCount() == 2 && !thumbs->Model().Enumerating(); }, 10000));
  const QString plain = Tree(QStringLiteral("rated/plain.jpg"));
  const QString rated = Tree(QStringLiteral("rated/rated.jpg"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return thumbs->Thumbnail(plain) && thumbs->Thumbnail(rated); }, 10000));
  auto cell = [&](const QString& Path) {
    thumbs->viewport()->update();
    QTest::qWait(20);
    const QImage shot = thumbs->viewport()->grab().toImage();
    return shot.copy(thumbs->visualRect(thumbs->Model().index(thumbs->Model().RowOf(Path), 0)));
  };
  // Pixels close to the glyph colours of rating 3 (pink) and "Important" (red).
  auto has = [](const QImage& Image, QColor Color) {
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x) {
        const QColor c = Image.pixelColor(x, y);
        if (std::abs(c.red() - Color.red()) + std::abs(c.green() - Color.green()) + std::abs(c.blue() - Color.blue()) < 24)
          return true;
      }
    return false;
  };
  const QColor pink(0xe0, 0x5a, 0xa5), red(0xd7, 0x26, 0x26);
  const QImage ratedCell = cell(rated), plainCell = cell(plain);
  EXPECT_TRUE(has(ratedCell, pink));
  EXPECT_TRUE(has(ratedCell, red));
  EXPECT_FALSE(has(plainCell, pink));
  EXPECT_FALSE(has(plainCell, red));
  // Painting again reads no metadata; a photo changed on disk is read anew.
  const int64_t reads = fForm->PhotoMarks().Reads();
  EXPECT_EQ(reads, 2);  // each photo once, through the cache
  for (int i = 0; i < 3; ++i) cell(rated);
  EXPECT_EQ(fForm->PhotoMarks().Reads(), reads);
  const QColor orange(0xf0, 0x8c, 0x00);
  EXPECT_FALSE(has(plainCell, orange));
  ASSERT_EQ(QProcess::execute(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                                          QStringLiteral("-EXIF:Rating=4"), plain}),
            0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return thumbs->Thumbnail(plain) && !thumbs->Model().Enumerating(); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return has(cell(plain), orange); }, 5000));
  // The option off: no glyphs on the rated one either.
  qobject_cast<QCheckBox*>(fForm->Options()->Control(QStringLiteral("ShowRatingandColorLabels")))->setChecked(false);
  const QImage offCell = cell(rated);
  EXPECT_FALSE(has(offCell, pink));
  EXPECT_FALSE(has(offCell, red));
}

// The options window's control of an option, by its control name.
template <typename T>
T* OptionControl(TMainForm1& Form, const char* Name) {
  return qobject_cast<T*>(Form.Options()->Control(QString::fromLatin1(Name)));
}

TEST_F(ViewerMain, OptionsChangedInTheOptionsWindowReachTheViews) {
  Picture(QStringLiteral("a.jpg"), 16, 16, "JPG");
  File(QStringLiteral(".hidden.jpg"));
  Make({Tree()});
  TMainForm1& form = *fForm;
  fForm->Options1Click();
  TVirtualExplorerEasyListview* thumbs = fForm->VirtualExplorerEasyListview1;
  const TThumbsManager& album = thumbs->ThumbsManager();
  const QColor red(0xff, 0, 0), blue(0, 0, 0xff);
  // A first start shows the cells of the default settings.
  EXPECT_EQ(thumbs->CellSize(elsThumbnail), QSize(120, 120));
  EXPECT_EQ(fForm->ThumbSizeButton->text(), QStringLiteral("120 X 120"));
  auto check = [&form](const char* Name) {
    auto* box = OptionControl<QCheckBox>(form, Name);
    if (box != nullptr) box->click();  // a click, as the user gives it
    return box != nullptr;
  };
  auto slide = [&form](const char* Name, int Position) {
    auto* bar = OptionControl<QSlider>(form, Name);
    if (bar != nullptr) bar->setValue(Position);
    return bar != nullptr;
  };
  auto color = [&form](const char* Name, TColor Value) {
    auto* button = OptionControl<TOfficeColorButton>(form, Name);
    if (button != nullptr) button->SetSelectedColor(Value);
    return button != nullptr;
  };
  struct Case {
    const char* What;
    std::function<bool()> Change;  // false: the control is missing
    std::function<bool()> Shown;
  };
  const Case cases[] = {
      {"width track bar at 6", [&] { return slide("ThumbWidth", 10) && slide("ThumbWidth", 6); },
       [&] {
         return thumbs->CellSize(elsThumbnail).width() == 60 && thumbs->CellSize(elsFilmStrip).width() == 60 &&
                thumbs->CellSize(elsReportThumb).width() == 60 &&
                form.ThumbSizeButton->text() == QStringLiteral("60 X %1").arg(thumbs->CellSize(elsThumbnail).height());
       }},
      {"height track bar at 20", [&] { return slide("ThumbHeight", 20); },
       [&] { return thumbs->CellSize(elsFilmStrip).height() == 200 && form.ThumbSizeButton->text() == "60 X 200"; }},
      {"border at 7", [&] { return slide("ThumbBorderSize", 7); }, [&] { return thumbs->ThumbnailBorder() == 7; }},
      {"thumbnail hot track", [&] { return check("HotTrackForThumbview"); },
       [&] { return thumbs->HotTrack && thumbs->viewport()->testAttribute(Qt::WA_Hover); }},
      {"stretch", [&] { return check("UseStretch"); }, [&] { return album.Stretch; }},
      {"hidden captions", [&] { return check("HideCaptions"); }, [&] { return album.HideCaption; }},
      {"compressed album", [&] { return check("Compressed"); }, [&] { return album.StoreCompressed; }},
      {"album loaded from disk", [&] { return check("LoadTheThumbnailCache"); }, [&] { return album.AutoLoad; }},
      {"EXIF thumbnails as the box says", [&] { return check("UseExifExtraction"); },
       [&] { return album.UseExifThumbnail == OptionControl<QCheckBox>(form, "UseExifExtraction")->isChecked(); }},
      {"and again", [&] { return check("UseExifExtraction"); },
       [&] { return album.UseExifThumbnail == OptionControl<QCheckBox>(form, "UseExifExtraction")->isChecked(); }},
      {"tree rows 30 pixels high", [&] {
         auto* spin = OptionControl<QSpinBox>(form, "FolderNodeHeightEdit");
         if (spin != nullptr) spin->setValue(30);
         return spin != nullptr;
       },
       [&] {
         TShellFolderTree* tree = form.VirtualExplorerTreeview1;
         return tree->visualRect(tree->model()->index(0, 0)).height() == 30;
       }},
      {"list rows 25 pixels high", [&] {
         auto* spin = OptionControl<QSpinBox>(form, "FileListNodeHeightEdit");
         if (spin != nullptr) spin->setValue(25);
         return spin != nullptr;
       },
       [&] {
         TShellFileList* list = form.VirtualExplorerListview1;
         return list->visualRect(list->model()->index(0, 0)).height() == 25;
       }},
      {"tree line mode normal", [&] {
         auto* normal = form.Options()->findChild<QRadioButton*>(QStringLiteral("TreeLineMode0"));
         if (normal != nullptr) normal->click();
         return normal != nullptr;
       },
       [&] { return !form.VirtualExplorerTreeview1->alternatingRowColors(); }},
      {"red background", [&] { return color("BackgroundColor", clRed); },
       [&] {
         return form.VirtualExplorerTreeview1->palette().color(QPalette::Base) == red &&
                form.VirtualExplorerListview1->palette().color(QPalette::Base) == red &&
                thumbs->palette().color(QPalette::Base) == red;
       }},
      {"blue text", [&] { return color("TextColor", clBlue); },
       [&] { return form.VirtualExplorerListview1->palette().color(QPalette::Text) == blue && thumbs->FontColor == blue; }},
      {"red highlight", [&] { return color("HighlightFillColor", clRed); },
       [&] { return thumbs->SelectionColor == red && form.VirtualExplorerTreeview1->palette().color(QPalette::Highlight) == red; }},
      {"blue preview background", [&] { return color("PreviewBackgroundColor", clBlue); },
       [&] { return form.Image1->Background() == clBlue; }},
      {"smooth scroll on", [&] { return check("SmoothScrollForPreview"); },
       [&] {
         return form.Image1->SmoothScrollValue() == 10 && (form.Image1->MouseInteract() & MouseInteractBit(miMovingScroll));
       }},
      {"smooth scroll off", [&] { return check("SmoothScrollForPreview"); },
       [&] {
         return form.Image1->SmoothScrollValue() == 0 && !(form.Image1->MouseInteract() & MouseInteractBit(miMovingScroll));
       }},
      {"selection zoom", [&] {
         auto* combo = OptionControl<QComboBox>(form, "MouseInteractForPreview");
         if (combo != nullptr) combo->setCurrentIndex(2);
         return combo != nullptr;
       },
       [&] {
         const TIEMouseInteract m = form.Image1->MouseInteract();
         return (m & MouseInteractBit(miSelectZoom)) && !(m & MouseInteractBit(miScroll));
       }},
      {"scroll again", [&] {
         auto* combo = OptionControl<QComboBox>(form, "MouseInteractForPreview");
         if (combo != nullptr) combo->setCurrentIndex(0);
         return combo != nullptr;
       },
       [&] {
         const TIEMouseInteract m = form.Image1->MouseInteract();
         return !(m & MouseInteractBit(miSelectZoom)) && (m & MouseInteractBit(miScroll));
       }},
      {"glyphs shown", [&] { return check("ShowRatingandColorLabels"); },
       [&] { return form.ShowRatingColorLabels1->isChecked(); }},
      {"colour management", [&] { return check("UseColorManagementSystem"); },
       [&] { return IEGetGlobalSettings()->EnableCMS(); }},
      {"colour management off", [&] { return check("UseColorManagementSystem"); },
       [&] { return !IEGetGlobalSettings()->EnableCMS(); }},
      {"hidden objects off", [&] { return check("HiddenObject"); },
       [&] {
         WaitListed();
         return !Rows().contains(QStringLiteral(".hidden.jpg")) && Rows().contains(QStringLiteral("a.jpg"));
       }},
      {"a font size of 14", [&] {
         form.Options()->SetValue(QStringLiteral("FontSize"), QStringLiteral("14"));
         return check("AutoScrollOnExpand");  // any change applies the font labels
       },
       [&] { return thumbs->font().pointSize() == 14 && form.VirtualExplorerListview1->font().pointSize() == 14; }},
      {"a size that is no whole number keeps it", [&] {
         form.Options()->SetValue(QStringLiteral("FontSize"), QStringLiteral("12.5"));
         return check("AutoScrollOnExpand");
       },
       [&] { return thumbs->font().pointSize() == 14; }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.Change()) << c.What << ": no such control";
    EXPECT_TRUE(c.Shown()) << c.What;
  }
  // The menu entry and the option box mirror each other.
  fForm->ShowRatingColorLabels1->trigger();
  EXPECT_FALSE(OptionControl<QCheckBox>(form, "ShowRatingandColorLabels")->isChecked());
  // "Close" writes Viewer.ini; the next start shows the same.
  fForm->Options()->CloseButton1->click();
  fForm->close();
  fForm.reset();
  Make({Tree()});
  thumbs = fForm->VirtualExplorerEasyListview1;
  EXPECT_EQ(thumbs->CellSize(elsThumbnail), QSize(60, 200));
  EXPECT_EQ(thumbs->ThumbnailBorder(), 7);
  EXPECT_EQ(fForm->VirtualExplorerTreeview1->DefaultNodeHeight(), 30);
  EXPECT_EQ(thumbs->palette().color(QPalette::Base), red);
  EXPECT_FALSE(Rows().contains(QStringLiteral(".hidden.jpg")));
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
}

TEST_F(ViewerMain, AutoFitColumnsFitsTheFileListOnlyOnThePreviewTab) {
  File(QStringLiteral("a rather long file name that needs a wide column.jpg"));
  Make({Tree()});
  QHeaderView* header = fForm->VirtualExplorerListview1->header();
  auto* fit = OptionControl<QCheckBox>(*fForm, "AutoFitColumnsForFileList");
  ASSERT_NE(fit, nullptr);
  fForm->ModeSwitch1->trigger();
  ASSERT_EQ(fForm->TabControl1->currentIndex(), 1);
  header->resizeSection(0, 40);
  fit->click();
  EXPECT_EQ(header->sectionSize(0), 40);  // the thumbnails are shown: nothing
  fForm->ModeSwitch1->trigger();
  ASSERT_EQ(fForm->TabControl1->currentIndex(), 0);
  header->resizeSection(0, 40);
  fit->click();  // clicked off, it fits all the same
  EXPECT_GT(header->sectionSize(0), 100);
  EXPECT_FALSE(fit->isChecked());
}

TEST_F(ViewerMain, AVisualStyleGivesItsColoursToTheViewsAndLocksTheColourOptions) {
  const QString savedStyle = QApplication::style()->name();
  const QPalette savedPalette = QApplication::palette();
  QDir().mkpath(SettingsFolder());
  {
    TAppIniFileStorage ini(SettingsFile(ViewerIniName));
    ini.BeginUpdate();
    ini.WriteInteger(ViewerOptionsSection, QStringLiteral("StyleComboBox_ItemIndex"), 3);  // "Windows10 Dark"
    ini.WriteString(ViewerOptionsSection, QStringLiteral("BackgroundColor_SelectedColor"), QStringLiteral("clRed"));
    ASSERT_TRUE(ini.EndUpdate());
  }
  Make({Tree()});
  const QPalette dark = TStyleManager::StylePalette(QStringLiteral("Windows10 Dark"));
  EXPECT_EQ(TStyleManager::ActiveStyleName(), QStringLiteral("Windows10 Dark"));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), dark.color(QPalette::Window));
  TVirtualExplorerEasyListview* thumbs = fForm->VirtualExplorerEasyListview1;
  EXPECT_EQ(thumbs->FontColor, dark.color(QPalette::Text));
  // The style's colours win over the colour options, which cannot be used.
  EXPECT_EQ(thumbs->palette().color(QPalette::Base), dark.color(QPalette::Base));
  EXPECT_EQ(fForm->VirtualExplorerListview1->palette().color(QPalette::Base), dark.color(QPalette::Base));
  EXPECT_EQ(TColorToQColor(fForm->Image1->Background()), dark.color(QPalette::Window));
  EXPECT_FALSE(fForm->Options()->Control(QStringLiteral("BackgroundColor"))->isEnabled());
  EXPECT_FALSE(fForm->Options()->Control(QStringLiteral("PreviewBackgroundColor"))->isEnabled());
  OptionControl<QCheckBox>(*fForm, "HotTrackForThumbview")->click();
  EXPECT_EQ(thumbs->palette().color(QPalette::Base), dark.color(QPalette::Base));
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  fForm.reset();
  TStyleManager::TrySetStyle(QStringLiteral("Windows"), false);
  QApplication::setStyle(savedStyle);
  QApplication::setPalette(savedPalette);
}

}  // namespace

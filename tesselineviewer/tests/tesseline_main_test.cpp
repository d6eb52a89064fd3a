// The list window driven as a user would, on a settings folder of its own.
#include "tesselineviewer/tesseline_main.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/controls/list_box.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/storage/app_storage.h"
#include "suite/suite_folders.h"
#include "suite/hand_over.h"
#include "tesselineviewer/image_window.h"
#include "tesselineviewer/options_form.h"
#include "tesselineviewer/placement.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

namespace {

class TesselineMain : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fHome.isValid());
    qputenv("XDG_CONFIG_HOME", fHome.filePath(QStringLiteral("config")).toLocal8Bit());
    QDir().mkpath(SettingsFolder());
    TDialogHandler answers;
    answers.Message = [this](const TMessageRequest& r) {
      fMessages << r.Text;
      return mrOk;
    };
    answers.OpenFile = [this](TFileDialogOptions&, QStringList& Files) {
      Files = fChosen;
      return !Files.isEmpty();
    };
    fHandler = std::make_unique<TScopedDialogHandler>(answers);
  }
  void TearDown() override {
    fForm.reset();
    fHandler.reset();
    qunsetenv("XDG_CONFIG_HOME");
  }
  void Make(int Monitors = 1) {
    fForm = std::make_unique<TTesselineMain>();
    fForm->ScreenSource = [Monitors] {
      TScreenLayout l;
      for (int i = 0; i < Monitors; ++i) l.Screens.push_back(QRect(i * 1280, 0, 1280, 1024));
      return l;
    };
    fForm->show();
  }
  // A PNG of the given size in the temporary folder.
  QString Png(const QString& Name, int W, int H, QColor Color) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Color);
    const QString path = fHome.filePath(Name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
  }
  // A JPEG made by cjpeg from a PPM, so the codec reads an outside encoder's file.
  QString Jpeg(const QString& Name, int W, int H) {
    const QString ppm = fHome.filePath(Name + QStringLiteral(".ppm"));
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::blue);
    EXPECT_TRUE(img.save(ppm, "PPM"));
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("cjpeg"));
    if (exe.isEmpty()) return QString();
    QProcess p;
    p.setStandardOutputFile(fHome.filePath(Name));
    p.start(exe, {QStringLiteral("-quality"), QStringLiteral("90"), ppm});
    EXPECT_TRUE(p.waitForFinished());
    return fHome.filePath(Name);
  }
  void Select(int Row) {
    fForm->JvListBox1->ClearSelection();
    fForm->JvListBox1->SetItemIndex(Row);
    fForm->JvListBox1->SetSelected(Row, true);
    fForm->JvListBox1Click();
  }
  TScreenForm* Window(int N) { return fForm->GetScreenForm(N); }

  QTemporaryDir fHome;
  std::unique_ptr<TScopedDialogHandler> fHandler;
  std::unique_ptr<TTesselineMain> fForm;
  QStringList fMessages;
  QStringList fChosen;
};

TEST_F(TesselineMain, AddedFilesAreSortedAndTheSelectedOneShowsInTheImageWindows) {
  Make(4);  // three monitors beyond the first: windows 1 to 3
  const QString jpeg = Jpeg(QStringLiteral("b.jpg"), 64, 48);
  if (jpeg.isEmpty()) GTEST_SKIP() << "cjpeg is not installed";
  const QString png = Png(QStringLiteral("A.png"), 40, 30, Qt::red);
  fChosen = {jpeg, png};
  EXPECT_FALSE(fForm->ZoomInButton->isEnabled());
  fForm->AddToFavoritesButton1->trigger();
  ASSERT_EQ(fForm->Entries(), (QStringList{png, jpeg}));
  EXPECT_TRUE(fForm->ClearAllButton1->isEnabled());

  Select(1);
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Orlenta Tesseline Viewer - 2 / 2"));
  for (int n = 1; n <= 3; ++n) {
    TScreenForm* w = Window(n);
    EXPECT_TRUE(w->isVisible()) << n;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Image Window %1").arg(n));
    EXPECT_EQ(w->Image1->IEBitmap()->Width(), 64) << n;
    EXPECT_EQ(w->Image1->IEBitmap()->Height(), 48) << n;
    EXPECT_FALSE(w->LoadErrorLabel->isVisible());
  }
  EXPECT_FALSE(Window(4)->isVisible());
  EXPECT_TRUE(fForm->ZoomInButton->isEnabled());
  EXPECT_TRUE(fForm->Search1->isEnabled());

  // Down in image window 2 steps the list and every window follows.
  QTest::keyRelease(Window(2)->Image1, Qt::Key_Up);
  EXPECT_EQ(fForm->JvListBox1->ItemIndex(), 0);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(Window(n)->Image1->IEBitmap()->Width(), 40) << n;

  // Closing one image window disables the window commands.
  Window(3)->close();
  EXPECT_FALSE(fForm->ZoomInButton->isEnabled());
  EXPECT_FALSE(fForm->RotateCWButton->isEnabled());

  // Several selected: nothing loads.
  fForm->SelectAll1Click();
  fForm->JvListBox1Click();
  EXPECT_EQ(Window(1)->Image1->IEBitmap()->Width(), 40);
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
}

TEST_F(TesselineMain, OneOrTwoMonitorsShowOnlyTheFirstWindow) {
  for (int monitors : {1, 2}) {
    Make(monitors);
    fForm->AddEntries({Png(QStringLiteral("x.png"), 10, 10, Qt::green)});
    Select(0);
    EXPECT_TRUE(Window(1)->isVisible()) << monitors;
    EXPECT_FALSE(Window(2)->isVisible()) << monitors;
    fForm.reset();
  }
}

TEST_F(TesselineMain, AFileThatFailsToLoadSaysWhyInTheWindow) {
  Make();
  const QString broken = fHome.filePath(QStringLiteral("broken.png"));
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("\x89PNG\r\n\x1a\n this is no image");
  f.close();
  const QString missing = fHome.filePath(QStringLiteral("gone.jpg"));
  // Entries carrying further fields after "|" load the path before it.
  fForm->AddEntries({broken + QStringLiteral("|12|x"), missing});
  for (int row : {0, 1}) {
    Select(row);
    TScreenForm* w = Window(1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Image1->IsEmpty());
    ASSERT_TRUE(w->LoadErrorLabel->isVisible()) << row;
    const String reason = w->Image1->IO()->LastError();
    EXPECT_FALSE(reason.isEmpty()) << row;
    EXPECT_TRUE(w->LoadErrorLabel->text().startsWith(QStringLiteral("Sorry, cannot show ")));
    EXPECT_TRUE(w->LoadErrorLabel->text().endsWith(reason)) << w->LoadErrorLabel->text().toStdString();
  }
  // A good image afterwards hides the reason again.
  fForm->AddEntries({Png(QStringLiteral("ok.png"), 8, 8, Qt::white)});
  Select(2);
  EXPECT_FALSE(Window(1)->LoadErrorLabel->isVisible());
}

TEST_F(TesselineMain, HandOverFileIsPickedUpAppendedAndDeleted) {
  const QString a = Png(QStringLiteral("a.png"), 5, 5, Qt::red);
  const QString b = Png(QStringLiteral("b.png"), 6, 6, Qt::red);
  const QString handOver = SettingsFile(TesselineViewerFilesName);
  // A writer without a byte-order mark, with an unreadable and a video line.
  {
    QFile f(handOver);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((a + QStringLiteral("\r\n/nowhere/x.jpg\r\n") + fHome.filePath(QStringLiteral("v.avi")) +
             QStringLiteral("\r\n"))
                .toUtf8());
  }
  Make();
  // Written before the program watched: taken once it has lain unchanged.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fForm->Entries().isEmpty(); }, 8000));
  EXPECT_EQ(fForm->Entries(), QStringList{a});
  EXPECT_FALSE(QFile::exists(handOver));
  // A second writer while the window runs: appended, never cleared.
  ASSERT_TRUE(WriteHandOverFile(handOver, {b}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return fForm->Entries().size() == 2; }));
  EXPECT_EQ(fForm->Entries(), (QStringList{a, b}));
  EXPECT_FALSE(QFile::exists(handOver));
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Orlenta Tesseline Viewer - 0 / 2"));
}

TEST_F(TesselineMain, FavoritesRoundTripAndVideoLinesAreDropped) {
  Make();
  const QString a = Png(QStringLiteral("a.png"), 5, 5, Qt::red);
  fForm->AddEntries({a, a + QStringLiteral("|note")});
  const QString vfl = fHome.filePath(QStringLiteral("list.VFL"));
  TDialogHandler answers;
  answers.SaveFile = [&](TFileDialogOptions& o) {
    o.FileName = vfl;
    return true;
  };
  answers.OpenFile = [&](TFileDialogOptions&, QStringList& Files) {
    Files = {vfl};
    return true;
  };
  TScopedDialogHandler scoped(answers);
  fForm->SaveFavorites1Click();
  QStringList saved;
  ASSERT_TRUE(ReadHandOverFile(vfl, saved));
  EXPECT_EQ(saved, fForm->Entries());
  ASSERT_TRUE(WriteHandOverFile(vfl, {a, QStringLiteral("/x/clip.WMV")}));
  fForm->LoadFavorites1Click();
  EXPECT_EQ(fForm->Entries(), (QStringList{a, a + QStringLiteral("|note"), a}));
  fForm->ClearAllButton1Click();
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Orlenta Tesseline Viewer"));
  EXPECT_FALSE(fForm->SaveFavorites1->isEnabled());
}

TEST_F(TesselineMain, EditorHandOverNeedsTheEditorBesideTheProgram) {
  Make();
  fForm->AddEntries({Png(QStringLiteral("a.png"), 5, 5, Qt::red)});
  Select(0);
  fForm->Editor1Click();
  ASSERT_EQ(fMessages.size(), 1);
  EXPECT_TRUE(fMessages[0].startsWith(QStringLiteral("\n\rSorry, the Editor is not installed"))) << fMessages[0].toStdString();
  EXPECT_FALSE(QFile::exists(SettingsFile(EditorFilesName)));
}

TEST_F(TesselineMain, SettingsOfOpenWithAndImageWindowBoundsSurviveARun) {
  const QString ini = SettingsFile(QStringLiteral("TesselineViewer.ini"));
  {
    TAppIniFileStorage storage(ini);
    storage.WriteString(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("OpenWithProgram3_Caption"),
                        QStringLiteral("3. gimp"));
    storage.WriteString(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("OpenWithProgram3_Enabled"),
                        QStringLiteral("TRUE"));
    storage.WriteString(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("Form1Left"),
                        QStringLiteral("1300"));
    storage.WriteString(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("Form1Top"), QStringLiteral("20"));
  }
  Make(2);
  EXPECT_TRUE(fForm->OpenWithProgram[2]->isEnabled());
  EXPECT_EQ(fForm->OpenWithProgram[2]->text(), QStringLiteral("3. gimp"));
  EXPECT_FALSE(fForm->OpenWithProgram[1]->isEnabled());

  // Saved Positions moves a showing window back to where the file says.
  fForm->AddEntries({Png(QStringLiteral("a.png"), 5, 5, Qt::red)});
  Select(0);
  fForm->RestoreSavedPositions1Click();
  EXPECT_EQ(fForm->Placement[0].Left, 1300);
  EXPECT_EQ(fForm->Placement[0].Top, 20);

  // The end writes the windows' bounds and the menu states.
  fForm->FormDestroy();
  TAppIniFileStorage storage(ini);
  EXPECT_EQ(storage.ReadString(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("OpenWithProgram3_Enabled"), {}),
            QStringLiteral("TRUE"));
  EXPECT_EQ(storage.ReadString(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("OpenWithProgram1_Enabled"), {}),
            QStringLiteral("FALSE"));
  EXPECT_EQ(storage.ReadInteger(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("Form1Width"), 0),
            Window(1)->geometry().width());
}

TEST_F(TesselineMain, FullScreenTogglesEveryShowingWindowAndTheOtherCommandsWaitForNormalView) {
  Make(3);
  fForm->AddEntries({Png(QStringLiteral("a.png"), 5, 5, Qt::red)});
  Select(0);
  TScreenForm* w = Window(1);
  w->setGeometry(1300, 50, 600, 400);
  const QRect before = w->geometry();
  // Ctrl+F in an image window acts for the main window.
  QTest::keyClick(w->Image1, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(fForm->FullScreen());
  EXPECT_TRUE(w->isFullScreen());
  EXPECT_TRUE(Window(2)->isFullScreen());
  EXPECT_EQ(fForm->Placement[0].Left, before.left());
  EXPECT_EQ(fForm->Placement[0].Width, before.width());
  EXPECT_EQ(fForm->Placement[0].State, 0);
  for (QAction* a : {fForm->ImageWindowstoFullScreen1, fForm->ImageWindowstoFullScreen2, w->ImageWindowstoFullScreen1})
    EXPECT_EQ(a->text(), QStringLiteral("Normal View"));
  // "1st Monitor" does nothing in full screen.
  fForm->RestoreDefaultPositions1Click();
  EXPECT_TRUE(w->isFullScreen());
  fForm->ImageWindowstoFullScreen2->trigger();
  EXPECT_FALSE(fForm->FullScreen());
  EXPECT_FALSE(w->isFullScreen());
  EXPECT_EQ(w->ImageWindowstoFullScreen1->text(), QStringLiteral("Full Screen"));
  fForm->RestoreDefaultPositions1Click();
  EXPECT_EQ(w->geometry(), QRect(0, 0, 800, 600));
  EXPECT_EQ(Window(2)->geometry(), QRect(0, 0, 800, 600));
}

TEST_F(TesselineMain, OptionsAreReadAtCreationAndWrittenOnClose) {
  const QString ini = SettingsFile(QStringLiteral("TesselineViewer.ini"));
  {
    TAppIniFileStorage storage(ini);
    storage.WriteString(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("StyleComboBox_ItemIndex"),
                        QStringLiteral("42"));
    storage.WriteString(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("MouseInteractForPreview_ItemIndex"),
                        QStringLiteral("1"));
  }
  TOptionsForm options;
  EXPECT_EQ(options.StyleComboBox->currentIndex(), -1);
  EXPECT_EQ(options.MouseInteractForPreview->currentIndex(), 1);
  EXPECT_FALSE(options.UseColorManagementSystem->isChecked());
  options.UseColorManagementSystem->click();
  options.FormClose();
  TAppIniFileStorage storage(ini);
  EXPECT_EQ(storage.ReadString(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("UseColorManagementSystem_Checked"), {}),
            QStringLiteral("TRUE"));
  EXPECT_EQ(storage.ReadInteger(QStringLiteral("Tesseline Viewer Options"), QStringLiteral("MouseInteractForPreview_ItemIndex"), 0), 1);
  options.UseColorManagementSystem->click();
  EXPECT_TRUE(fMessages.isEmpty());
}

}  // namespace

TEST_F(TesselineMain, BrowseAllShowsTheListAsThumbnailsAndPicksEntries) {
  Make(1);
  const QString a = Png(QStringLiteral("a.png"), 40, 30, Qt::red);
  const QString b = Png(QStringLiteral("b.png"), 60, 20, Qt::green);
  const QString c = Png(QStringLiteral("c.png"), 20, 20, Qt::blue);
  fChosen = {a, b, c};
  fForm->AddToFavoritesButton1->trigger();
  ASSERT_EQ(fForm->Entries().size(), 3);
  ASSERT_TRUE(QFile::remove(c));  // an entry whose file is gone shows nothing
  fForm->JvListBox1->ClearSelection();
  const QSize before = fForm->size();

  // Reload does nothing while Browse All is off.
  fForm->Reload1Click();
  EXPECT_FALSE(fForm->VirtualExplorerEasyListview1->isVisible());

  fForm->BrowseAll1->trigger();
  TVirtualExplorerEasyListview* v = fForm->VirtualExplorerEasyListview1;
  EXPECT_TRUE(fForm->BrowseAll1->isChecked());
  EXPECT_TRUE(fForm->Reload1->isEnabled());
  EXPECT_TRUE(v->isVisible());
  EXPECT_EQ(fForm->JvListBox1->SelCount(), 3);
  EXPECT_EQ(fForm->width(), QGuiApplication::primaryScreen()->geometry().width());
  EXPECT_EQ(v->View(), elsThumbnail);
  ASSERT_EQ(v->Model().rowCount(), 2);
  EXPECT_EQ(v->Model().Entry(0).Path, a);
  EXPECT_EQ(v->Model().Entry(1).Path, b);
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();

  // A thumbnail picked selects its entry alone and shows it.
  ASSERT_TRUE(v->SelectPath(b));
  EXPECT_EQ(fForm->JvListBox1->SelCount(), 1);
  EXPECT_EQ(fForm->JvListBox1->ItemIndex(), 1);
  EXPECT_EQ(Window(1)->Image1->IEBitmap()->Width(), 60);

  // Keys that would act on the file do nothing to it.
  v->setFocus();
  for (Qt::Key key : {Qt::Key_Delete, Qt::Key_F2, Qt::Key_Return, Qt::Key_Backspace}) {
    QTest::keyClick(v, key);
    EXPECT_TRUE(QFile::exists(b)) << key;
    EXPECT_EQ(v->Model().rowCount(), 2) << key;
    EXPECT_EQ(v->findChild<QLineEdit*>(), nullptr) << key;  // no name editor opened
  }

  // Off again: the earlier size, the view hidden, Reload off.
  fForm->BrowseAll1->trigger();
  EXPECT_FALSE(fForm->BrowseAll1->isChecked());
  EXPECT_FALSE(v->isVisible());
  EXPECT_FALSE(fForm->Reload1->isEnabled());
  EXPECT_EQ(fForm->size(), before);

  // Emptying the list while it is on turns it off.
  fForm->BrowseAll1->trigger();
  ASSERT_TRUE(v->isVisible());
  fForm->ClearAllButton1Click();
  EXPECT_FALSE(v->isVisible());
  EXPECT_EQ(fForm->size(), before);
}

// The full-screen window and the multi-page view, driven through their
// commands on a host of the test's own: a list of files, a selection and
// the options.
#include "viewer/fullscreen/big_picture.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/mio/tests/pdf_test_support.h"
#include "imaging/view/histogram_box.h"
#include "imaging/view/multi_view.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/graphics/bitmap.h"
#include "platform/widgets/controls/status_bar.h"
#include "testsupport/message_recorder.h"
#include "testsupport/outside_tools.h"
#include "testsupport/own_data_folders.h"
#include "viewer/core/photo_marks.h"
#include "viewer/fullscreen/compare_form.h"
#include "viewer/fullscreen/companion_windows.h"
#include "viewer/fullscreen/full_screen_host.h"
#include "viewer/fullscreen/multipage_view.h"
#include "viewer/fullscreen/video_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QImage>
#include <QWheelEvent>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <memory>

using namespace outside_tools;

namespace {

class TTestHost : public TFullScreenHost {
 public:
  QVariant Option(const String& Name) const override { return Options.value(Name); }
  void SetOption(const String& Name, const QVariant& Value) override { Options[Name] = Value; }
  int ActiveTab() const override { return Tab; }
  int EntryCount() const override { return int(Entries.size()); }
  TFullScreenEntry Entry(int Row) const override { return Row >= 0 && Row < EntryCount() ? Entries[size_t(Row)] : TFullScreenEntry{}; }
  int CurrentRow() const override { return Selected; }
  void SelectRow(int Row) override { Selected = Row; }
  QStringList SelectedPaths() const override {
    return Selected >= 0 ? QStringList{Entries[size_t(Selected)].Path} : QStringList{};
  }
  void SetStatusText(int Index, const String& Text) override { Status[Index] = Text; }
  void FullScreenClosed(int Row) override { ClosedOn << Row; }
  bool ExitWhenFullScreenCloses() const override { return ExitOnClose; }
  void ExitProgram() override { ++Exits; }
  void MarksWritten(const TPhotoMarkResult& Result) override { Written << Result.Changed; }
  void ShowWallpaperForm(const String&) override {}
  void ShowImageInfo() override {}
  void AddToFavorites() override {}
  void Help() override {}
  void PreviewFrame(TIEBitmap*, int Width, int Height) override { Previewed << QSize(Width, Height); }
  void MultipageViewClosed() override { ++MultipageClosed; }

  QMap<String, QVariant> Options;
  std::vector<TFullScreenEntry> Entries;
  int Tab = 0;
  int Selected = -1;
  QMap<int, String> Status;
  QList<int> ClosedOn;
  bool ExitOnClose = false;
  int Exits = 0;
  QStringList Written;
  QList<QSize> Previewed;
  int MultipageClosed = 0;
};

class FullScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    fHost.Options[QStringLiteral("JpegScaleForFullScreen")] = 1;
    fHost.Options[QStringLiteral("ShowRatingandColorLabels")] = true;
    fWindows = std::make_unique<TCompanionWindows>(&fHost);
  }
  void TearDown() override { fWindows.reset(); }
  String Path(const String& Name) const { return fDir.filePath(Name); }
  String Picture(const String& Name, int W, int H, const char* Format, QColor Color = Qt::darkGreen) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Color);
    EXPECT_TRUE(img.save(Path(Name), Format));
    return Path(Name);
  }
  void Add(const String& Path, bool Folder = false) { fHost.Entries.push_back({Path, Folder}); }
  TBigPicture* Open(int Row) {
    fHost.Selected = Row;
    TBigPicture* w = fWindows->GetBigPicture();
    EXPECT_TRUE(w->OpenFile(fHost.Entries[size_t(Row)].Path));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    return w;
  }
  // The colour of a back-buffer pixel of the view, as last painted.
  static QColor Painted(TBigPicture* W, int X, int Y) {
    W->Image1->repaint();
    TBitmap* b = W->Image1->BackBuffer();
    if (b == nullptr) return {};
    return b->AsQImage().pixelColor(X, Y);
  }

  QTemporaryDir fDir;
  TTestHost fHost;
  TMessageRecorder fMessages;
  std::unique_ptr<TCompanionWindows> fWindows;
};

TEST_F(FullScreen, StepsThroughTheListAndStaysInStepWhenALoadFails) {
  Add(Picture(QStringLiteral("a.png"), 30, 20, "PNG"));
  Add(Picture(QStringLiteral("b.png"), 40, 20, "PNG", Qt::red));
  {
    // A PNG cut after its header: the name promises a picture the bytes do not hold.
    QFile f(Path(QStringLiteral("broken.png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  }
  Add(Path(QStringLiteral("broken.png")));
  {
    QFile f(Path(QStringLiteral("clip.avi")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
  }
  Add(Path(QStringLiteral("clip.avi")));
  Add(Picture(QStringLiteral("e.png"), 50, 20, "PNG"));
  Add(Path(QStringLiteral("folder")), true);
  TBigPicture* w = Open(0);
  EXPECT_EQ(w->ShownPath(), Path(QStringLiteral("a.png")));
  // Previous on the first entry changes nothing: no list wraps around.
  w->PreviousImageExecute();
  EXPECT_EQ(fHost.Selected, 0);
  EXPECT_EQ(w->ShownPath(), Path(QStringLiteral("a.png")));

  struct TStep {
    int Row;              // the entry selected after the step
    const char* Shown;    // the file shown, empty for a blank view
    const char* Panel2;   // what status panel 2 starts with
    bool VideoMarker;
  };
  const TStep steps[] = {
      {1, "b.png", "b.png -  (40 x 20) - 1:1", false},
      {2, "", "cannot show broken.png: ", false},
      {3, "", "clip.avi", true},
      {4, "e.png", "e.png -  (50 x 20) - 1:1", false},
      // The folder is never stepped onto: e.png stays, shown again.
      {4, "e.png", "e.png -  (50 x 20) - 1:1", false},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Panel2);
    w->NextImageExecute();
    EXPECT_EQ(fHost.Selected, s.Row);
    EXPECT_EQ(w->CurrentRow(), s.Row);
    EXPECT_EQ(w->ShownPath(), *s.Shown ? Path(QString::fromLatin1(s.Shown)) : String());
    EXPECT_EQ(w->Image1->IsEmpty(), !*s.Shown);
    EXPECT_TRUE(w->StatusBar1->PanelText(2).startsWith(QString::fromLatin1(s.Panel2)))
        << w->StatusBar1->PanelText(2).toStdString();
    EXPECT_EQ(w->Video1->isEnabled(), s.VideoMarker);
    EXPECT_EQ(fHost.Status.value(3), QFileInfo(fHost.Entries[size_t(s.Row)].Path).fileName());
  }
  // Back from e.png: the step after the failed load goes on from the
  // entry the list shows, not from the one loaded last.
  w->PreviousImageExecute();
  w->PreviousImageExecute();
  EXPECT_EQ(fHost.Selected, 2);
  w->PreviousImageExecute();
  EXPECT_EQ(w->ShownPath(), Path(QStringLiteral("b.png")));
  // Closing hands the entry shown last back to the list.
  w->close();
  ASSERT_EQ(fHost.ClosedOn, QList<int>{1});
  EXPECT_TRUE(w->Image1->IsEmpty());
  EXPECT_TRUE(fMessages.Messages.isEmpty()) << fMessages.Messages.join(u'|').toStdString();
}

TEST_F(FullScreen, AFileThatCannotBeShownSaysWhyAndOpensNoWindow) {
  {
    QFile f(Path(QStringLiteral("empty.jpg")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  Add(Path(QStringLiteral("empty.jpg")));
  fHost.Selected = 0;
  TBigPicture* w = fWindows->GetBigPicture();
  EXPECT_FALSE(w->OpenFile(Path(QStringLiteral("empty.jpg"))));
  EXPECT_FALSE(w->isVisible());
  ASSERT_EQ(fMessages.Messages.size(), 1);
  EXPECT_TRUE(fMessages.Messages[0].startsWith(QStringLiteral("\n\rSorry, cannot show empty.jpg: ")))
      << fMessages.Messages[0].toStdString();
}

TEST_F(FullScreen, CtrlFTogglesFullScreenViewAndBackToTheWindowedMode) {
  Add(Picture(QStringLiteral("a.png"), 30, 20, "PNG"));
  TBigPicture* w = Open(0);
  for (QAction* mode : {w->OriginalSize, w->ShrinkToFit}) {
    mode->trigger();
    const int windowed = w->WindowMode();
    QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(w->WindowMode(), 2);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(w->ToolBar1->isVisible());
    EXPECT_FALSE(w->StatusBar1->isVisible());
    EXPECT_TRUE(w->Unhide1->isVisible());
    QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(w->WindowMode(), windowed);
    EXPECT_FALSE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->ToolBar1->isVisible());
    EXPECT_TRUE(w->StatusBar1->isVisible());
    EXPECT_FALSE(w->Unhide1->isVisible());
  }
  EXPECT_EQ(w->ChangeWindowModeButton->text(), QStringLiteral("Shrink To Fit"));
}

TEST_F(FullScreen, ZoomStepsWalkThePresetsAndStopAtTheEnds) {
  Add(Picture(QStringLiteral("a.png"), 30, 20, "PNG"));
  TBigPicture* w = Open(0);
  auto preset = [w](int Percent) {
    for (QAction* a : w->ZoomPresets)
      if (a->text() == QString::number(Percent) + QStringLiteral(" %")) return a;
    return static_cast<QAction*>(nullptr);
  };
  auto checked = [w] {
    QStringList on;
    for (QAction* a : w->ZoomPresets)
      if (a->isChecked()) on << a->text();
    if (w->CustomZoom1->isChecked()) on << w->CustomZoom1->text();
    return on.join(u',');
  };
  struct TCase {
    int Start;
    bool Up;
    int Zoom;
  };
  const TCase cases[] = {{100, true, 150}, {100, false, 75}, {1600, true, 1600}, {5, false, 5}, {800, true, 1600}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Start);
    preset(c.Start)->trigger();
    if (c.Up) w->ZoomInStep();
    else w->ZoomOutStep();
    EXPECT_DOUBLE_EQ(w->Image1->Zoom(), c.Zoom);
    EXPECT_EQ(w->GaugeBar2->value(), c.Zoom);
    EXPECT_EQ(checked(), QString::number(c.Zoom) + QStringLiteral(" %"));
    EXPECT_EQ(w->StatusBar1->PanelText(1), QStringLiteral("Zoom: %1 %").arg(c.Zoom));
  }
  // The gauge is a free zoom: "Custom:" with its value, and the steps move it by one.
  w->GaugeBar2->setValue(333);
  EXPECT_EQ(checked(), QStringLiteral("Custom: 333 %"));
  w->ZoomInStep();
  EXPECT_EQ(w->GaugeBar2->value(), 334);
  w->ZoomOutStep();
  w->ZoomOutStep();
  EXPECT_EQ(w->GaugeBar2->value(), 332);
  EXPECT_DOUBLE_EQ(w->Image1->Zoom(), 332);
  // "+" and "-" typed into the view are the same steps.
  preset(200)->trigger();
  QTest::keyClick(w->Image1, Qt::Key_Plus);
  EXPECT_EQ(checked(), QStringLiteral("300 %"));
  QTest::keyClick(w->Image1, Qt::Key_Minus);
  QTest::keyClick(w->Image1, Qt::Key_Minus);
  EXPECT_EQ(checked(), QStringLiteral("150 %"));
}

TEST_F(FullScreen, SmallImagesFitAsTheOptionSays) {
  Add(Picture(QStringLiteral("small.png"), 30, 20, "PNG"));
  Add(Picture(QStringLiteral("large.png"), 6000, 4000, "PNG"));
  struct TCase {
    int Row;
    bool AutoFit;
    int Mode;  // 0 shrink to fit, 2 full screen view
    bool Hundred;  // 100 % checked, else "Custom:"
    bool Enlarged;
  };
  const TCase cases[] = {
      {0, false, 0, true, false}, {0, true, 0, false, true}, {0, true, 2, true, true}, {1, false, 0, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Row << c.AutoFit << c.Mode);
    fHost.Options[QStringLiteral("AutoFitSmallImagesForFullScreen")] = c.AutoFit;
    TBigPicture* w = Open(c.Row);
    if (c.Mode == 2) w->FullScreenView->trigger();
    else w->ShrinkToFit->trigger();
    EXPECT_EQ(w->N1002->isChecked(), c.Hundred);
    EXPECT_EQ(w->CustomZoom1->isChecked(), !c.Hundred);
    if (c.Row == 0) {
      EXPECT_EQ(w->Image1->Zoom() > 100, c.Enlarged);
    } else {
      EXPECT_LT(w->Image1->Zoom(), 100);
    }
    if (c.Mode == 2) w->Unhide1Click();
  }
}

TEST_F(FullScreen, RotationTurnsTheImageShownNotTheFile) {
  QImage img(30, 20, QImage::Format_RGB32);
  img.fill(Qt::black);
  img.setPixelColor(0, 0, Qt::white);
  ASSERT_TRUE(img.save(Path(QStringLiteral("r.png")), "PNG"));
  const QByteArray before = [this] {
    QFile f(Path(QStringLiteral("r.png")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  Add(Path(QStringLiteral("r.png")));
  TBigPicture* w = Open(0);
  auto corner = [w](int X, int Y) {
    TRGB p = w->Image1->IEBitmap()->Pixels(X, Y);
    return p.r > 128;
  };
  w->RotateCW2->trigger();
  ASSERT_EQ(w->Image1->IEBitmap()->Width(), 20);
  ASSERT_EQ(w->Image1->IEBitmap()->Height(), 30);
  EXPECT_TRUE(corner(19, 0));  // the top-left corner went to the top-right
  w->RotateCCW2->trigger();
  w->RotateCCW2->trigger();
  EXPECT_TRUE(corner(0, 29));
  QFile f(Path(QStringLiteral("r.png")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
}

TEST_F(FullScreen, ExifOrientationTurnsTheImageOnLoad) {
  if (!ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "exiftool is not installed";
  Picture(QStringLiteral("o.jpg"), 40, 20, "JPEG");
  ASSERT_TRUE(RunTool(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                                   QStringLiteral("-Orientation#=6"), Path(QStringLiteral("o.jpg"))})
                  .Ok());
  Add(Path(QStringLiteral("o.jpg")));
  for (const bool turn : {false, true}) {
    fHost.Options[QStringLiteral("RotatebyEXIFOrientationForFullScreen")] = turn;
    TBigPicture* w = Open(0);
    EXPECT_EQ(w->Image1->IEBitmap()->Width(), turn ? 20 : 40);
    // The command turns it by the same table.
    if (!turn) {
      w->RotatebyEXIFOrientation1->trigger();
      EXPECT_EQ(w->Image1->IEBitmap()->Width(), 20);
    }
  }
}

TEST_F(FullScreen, PanelTwoNamesTheReductionTheJpegWasShownWith) {
  Picture(QStringLiteral("big.jpg"), 800, 600, "JPEG");
  Add(Path(QStringLiteral("big.jpg")));
  Add(Picture(QStringLiteral("big.png"), 800, 600, "PNG"));
  const std::pair<int, const char*> cases[] = {{1, "1:1"}, {2, "1:2"}, {3, "1:4"}, {4, "1:8"}};
  for (const auto& c : cases) {
    fHost.Options[QStringLiteral("JpegScaleForFullScreen")] = c.first;
    TBigPicture* w = Open(0);
    EXPECT_EQ(w->StatusBar1->PanelText(2), QStringLiteral("big.jpg -  (800 x 600) - ") + QString::fromLatin1(c.second));
    w = Open(1);
    // Other formats are never reduced.
    EXPECT_EQ(w->StatusBar1->PanelText(2), QStringLiteral("big.png -  (800 x 600) - 1:1"));
  }
}

TEST_F(FullScreen, RatingAndLabelMarksAreDrawnOverJpegsOnly) {
  if (!ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "exiftool is not installed";
  const String jpeg = Picture(QStringLiteral("m.jpg"), 200, 100, "JPEG", Qt::black);
  const String png = Picture(QStringLiteral("m.png"), 200, 100, "PNG", Qt::black);
  Add(jpeg);
  Add(png);
  TBigPicture* w = Open(0);
  w->OriginalSize->trigger();
  // The window's commands write the marks, read back by another program.
  w->RatingActions[2]->trigger();  // 3 - Average
  w->LabelActions[1]->trigger();   // Work
  EXPECT_EQ(fHost.Written, (QStringList{jpeg, jpeg}));
  const TToolResult read = RunTool(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-n"),
                                                                QStringLiteral("-Rating"), QStringLiteral("-UserComment"), jpeg});
  ASSERT_TRUE(read.Ok());
  EXPECT_EQ(QString::fromUtf8(read.Out).split(u'\n', Qt::SkipEmptyParts), (QStringList{"3", "Work"}));
  // The image stands in the middle; the marks sit at the view's corner.
  const QColor background = Painted(w, 40, 8);
  const QColor rating = Painted(w, 8, 3), label = Painted(w, 16 + 8, 3);
  EXPECT_NE(rating, background);
  EXPECT_NE(label, background);
  EXPECT_NE(rating, label);
  // Switched off, and on a PNG, nothing is drawn.
  w->ShowRatingColorLabels1->trigger();
  EXPECT_FALSE(fHost.Options[QStringLiteral("ShowRatingandColorLabels")].toBool());
  EXPECT_EQ(Painted(w, 8, 3), background);
  w->ShowRatingColorLabels1->trigger();
  w->NextImageExecute();
  EXPECT_EQ(Painted(w, 8, 3), background);
  // A label that differs in letter case is no label.
  ASSERT_TRUE(RunTool(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                                   QStringLiteral("-UserComment= work "), jpeg})
                  .Ok());
  w = Open(0);
  w->OriginalSize->trigger();
  EXPECT_EQ(Painted(w, 8, 3), rating);
  EXPECT_EQ(Painted(w, 16 + 8, 3), background);
}

TEST_F(FullScreen, ClosingEndsTheProgramWhenItWasStartedForThisImage) {
  Add(Picture(QStringLiteral("a.png"), 30, 20, "PNG"));
  for (const bool exitOnClose : {false, true}) {
    fHost.ExitOnClose = exitOnClose;
    fHost.ClosedOn.clear();
    TBigPicture* w = Open(0);
    w->Close1->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(fHost.Exits, exitOnClose ? 1 : 0);
    // Ending the program hands nothing back to the main window.
    EXPECT_EQ(fHost.ClosedOn.size(), exitOnClose ? 0 : 1);
  }
}

TEST_F(FullScreen, MonitorCommandsFollowTheNumberOfMonitors) {
  Add(Picture(QStringLiteral("a.png"), 30, 20, "PNG"));
  TBigPicture* w = Open(0);
  w->UpdateMonitorCommands();
  const bool two = QGuiApplication::screens().size() == 2;
  if (QGuiApplication::screens().size() <= 2) {
    EXPECT_EQ(w->GoToButton->isEnabled(), two);
  }
  // Going to the monitor the window is on, or to one that is not there, does nothing.
  const QRect before = w->geometry();
  w->GoToMonitor(0);
  w->GoToMonitor(5);
  EXPECT_EQ(w->geometry(), before);
}

// ---- Multi-page view --------------------------------------------------------------

class MultiPage : public FullScreen {
 protected:
  // A three-page TIFF of pages 30x20, 40x25 and 50x30, joined by tiffcp.
  bool ThreePages() {
    if (!ToolAvailable(QStringLiteral("tiffcp")) || !ToolAvailable(QStringLiteral("convert"))) return false;
    QStringList args;
    const char* sizes[] = {"30x20", "40x25", "50x30"};
    int i = 0;
    for (const char* s : sizes) {
      const String name = Path(QStringLiteral("p%1.tif").arg(i++));
      if (!RunTool(QStringLiteral("convert"), {QStringLiteral("-size"), QString::fromLatin1(s), QStringLiteral("xc:blue"), name}).Ok())
        return false;
      args << name;
    }
    args << Path(QStringLiteral("pages.tif"));
    return RunTool(QStringLiteral("tiffcp"), args).Ok();
  }
};

TEST_F(MultiPage, FramesOfATiffAndAGifAsTheOutsideToolsCountThem) {
  if (!ThreePages()) GTEST_SKIP() << "tiffcp or ImageMagick is not installed";
  if (!ToolAvailable(QStringLiteral("convert")) || !ToolAvailable(QStringLiteral("identify")))
    GTEST_SKIP() << "ImageMagick is not installed";
  ASSERT_TRUE(RunTool(QStringLiteral("convert"), {QStringLiteral("-delay"), QStringLiteral("7"), QStringLiteral("-size"),
                                                  QStringLiteral("24x16"), QStringLiteral("xc:red"), QStringLiteral("xc:lime"),
                                                  QStringLiteral("xc:blue"), QStringLiteral("xc:white"), Path(QStringLiteral("a.gif"))})
                  .Ok());
  TMultipageviewForm1* form = fWindows->GetMultipageviewForm1();
  for (const String& name : {QStringLiteral("pages.tif"), QStringLiteral("a.gif")}) {
    SCOPED_TRACE(name.toStdString());
    const TToolResult id = RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h\n"), Path(name)});
    ASSERT_TRUE(id.Ok());
    const QStringList sizes = QString::fromUtf8(id.Out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_TRUE(form->LoadFrames(Path(name)));
    ASSERT_EQ(form->VazuzAdMView1->ImageCount(), sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
      EXPECT_EQ(form->VazuzAdMView1->ImageTopText(i), QStringLiteral("Image %1").arg(i));
      EXPECT_EQ(form->VazuzAdMView1->ImageInfoText(i), QString(sizes[i]).replace(u'x', QStringLiteral(" x ")));
      EXPECT_EQ(form->VazuzAdMView1->ImageBottomText(i), name);
    }
  }
  // The GIF's own delay, 7 hundredths, is what the animation waits.
  EXPECT_EQ(form->VazuzAdMView1->ImageDelayTime(1), 70);
}

// A long document's pages get their texts, sizes among them, at once, and
// only the pages in sight are drawn; pdfinfo gives the page size.
TEST_F(MultiPage, ALongDocumentDrawsOnlyThePagesInSight) {
  constexpr int kPages = 60;
  const QString pdf = Path(QStringLiteral("long.pdf"));
  {
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf_test::MakePdf(std::vector<pdf_test::TPage>(kPages, pdf_test::TPage{72, 36, 0, 0, 1})));
  }
  TMultipageviewForm1* form = fWindows->GetMultipageviewForm1();
  form->resize(500, 400);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  ASSERT_TRUE(form->LoadFrames(pdf));
  TVazuzAdMView* view = form->VazuzAdMView1;
  ASSERT_EQ(view->ImageCount(), kPages);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->Frames().ImageList()->ImageCount() > 0; }));
  QTest::qWait(50);
  EXPECT_LT(view->Frames().ImageList()->ImageCount(), kPages / 2);
  // 72 x 36 points at the engine's 150 dots an inch.
  for (int i : {0, kPages - 1}) EXPECT_EQ(view->ImageInfoText(i), QStringLiteral("150 x 75")) << i;
  if (ToolAvailable(QStringLiteral("pdfinfo"))) {
    const TToolResult info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.Ok());
    EXPECT_TRUE(QString::fromUtf8(info.Out).contains(QRegularExpression(QStringLiteral("Pages:\\s+60\\n"))))
        << info.Out.toStdString();
    EXPECT_TRUE(info.Out.contains("72 x 36 pts")) << info.Out.toStdString();
  }
}

TEST_F(MultiPage, FramesShowFullScreenAndTheStepsWalkThem) {
  if (!ThreePages()) GTEST_SKIP() << "tiffcp or ImageMagick is not installed";
  Add(Path(QStringLiteral("pages.tif")));
  Add(Picture(QStringLiteral("next.png"), 30, 20, "PNG"));
  TBigPicture* w = Open(0);
  ASSERT_TRUE(w->MultipageView3->isEnabled());
  w->MultipageView3->trigger();
  ASSERT_TRUE(fWindows->MultipageViewShowing());
  TMultipageviewForm1* form = fWindows->GetMultipageviewForm1();
  EXPECT_EQ(form->VazuzAdMView1->SelectedImage(), 0);
  // Next and Previous walk the frames, not the list, and stop at the last frame.
  const int widths[] = {40, 50, 50};
  for (const int width : widths) {
    w->NextImageExecute();
    EXPECT_EQ(w->Image1->IEBitmap()->Width(), width);
    EXPECT_TRUE(w->N1002->isChecked());
  }
  EXPECT_EQ(fHost.Selected, 0);
  w->PreviousImageExecute();
  EXPECT_EQ(form->VazuzAdMView1->SelectedImage(), 1);
  // Closing the view releases the command; the steps go through the list again.
  form->CloseButton->click();
  EXPECT_FALSE(w->MultipageView3->isChecked());
  EXPECT_EQ(fHost.MultipageClosed, 1);
  EXPECT_EQ(form->VazuzAdMView1->ImageCount(), 0);
  w->NextImageExecute();
  EXPECT_EQ(w->ShownPath(), Path(QStringLiteral("next.png")));
  EXPECT_FALSE(w->MultipageView3->isEnabled());
}

TEST_F(MultiPage, WithoutTheFullScreenWindowAFrameGoesToThePreviewOfTheFileList) {
  if (!ThreePages()) GTEST_SKIP() << "tiffcp or ImageMagick is not installed";
  TMultipageviewForm1* form = fWindows->GetMultipageviewForm1();
  ASSERT_TRUE(form->LoadFrames(Path(QStringLiteral("pages.tif"))));
  form->show();
  form->NextFrameButton->click();
  fHost.Tab = 1;
  form->NextFrameButton->click();
  EXPECT_EQ(fHost.Previewed, (QList<QSize>{QSize(30, 20), QSize(40, 25)}));
}

TEST_F(MultiPage, SizesAndColumnsTakeWhatIsTyped) {
  TMultipageviewForm1* form = fWindows->GetMultipageviewForm1();
  EXPECT_EQ(form->ThumbWidthEdit->value(), 140);
  form->ThumbWidthEdit->setValue(100);
  form->ThumbHeightEdit->setValue(100);
  QTest::keyClick(form->VazuzAdMView1, Qt::Key_Minus);
  EXPECT_EQ(form->ThumbWidthEdit->value(), 100);
  QTest::keyClick(form->VazuzAdMView1, Qt::Key_Plus);
  EXPECT_EQ(form->VazuzAdMView1->ThumbWidth(), 110);
  EXPECT_EQ(form->VazuzAdMView1->ThumbHeight(), 110);
  EXPECT_FALSE(form->ColumnsEdit->isEnabled());
  form->AutoCheckBox->click();
  EXPECT_TRUE(form->ColumnsEdit->isEnabled());
  const std::pair<const char*, int> typed[] = {{"3", 3}, {"x", -1}, {"", -1}, {"2", 2}};
  for (const auto& t : typed) {
    form->ColumnsEdit->setText(QString::fromLatin1(t.first));
    EXPECT_EQ(form->VazuzAdMView1->GridWidth(), t.second) << t.first;
  }
  form->AutoCheckBox->click();
  EXPECT_EQ(form->VazuzAdMView1->GridWidth(), -1);
}

TEST_F(MultiPage, AFileWithoutFramesSaysSo) {
  {
    QFile f(Path(QStringLiteral("bad.tif")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("II*\0\x08\0\0\0\xff\xff", 10);
  }
  TMultipageviewForm1* form = fWindows->GetMultipageviewForm1();
  EXPECT_FALSE(form->LoadFrames(Path(QStringLiteral("bad.tif"))));
  ASSERT_EQ(fMessages.Messages.size(), 1);
  EXPECT_TRUE(fMessages.Messages[0].startsWith(QStringLiteral("\n\rSorry, cannot show the pages of bad.tif: ")))
      << fMessages.Messages[0].toStdString();
  EXPECT_EQ(form->VazuzAdMView1->ImageCount(), 0);
}

// ---- Video window -----------------------------------------------------------------

class Video : public FullScreen {
 protected:
  // A clip of the test pattern, Seconds long, W x H, with a tone.
  bool Clip(const String& Name, int W, int H, int Seconds) {
    if (!ToolAvailable(QStringLiteral("ffmpeg")) || !ToolAvailable(QStringLiteral("ffprobe"))) return false;
    return RunTool(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc=duration=%1:size=%2x%3:rate=25").arg(Seconds).arg(W).arg(H), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=%1").arg(Seconds),
                    QStringLiteral("-shortest"), Path(Name)})
        .Ok();
  }
  // What ffprobe says of the clip: its video size and its length in milliseconds.
  static std::pair<QSize, qint64> Probe(const String& File) {
    const TToolResult r = RunTool(QStringLiteral("ffprobe"),
                                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                   QStringLiteral("-show_entries"), QStringLiteral("stream=width,height:format=duration"),
                                   QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), File});
    QSize size;
    qint64 ms = -1;
    for (const QString& line : QString::fromUtf8(r.Out).split(u'\n', Qt::SkipEmptyParts)) {
      const QString value = line.section(u'=', 1);
      if (line.startsWith(QStringLiteral("width="))) size.setWidth(value.toInt());
      if (line.startsWith(QStringLiteral("height="))) size.setHeight(value.toInt());
      if (line.startsWith(QStringLiteral("duration="))) ms = qint64(value.toDouble() * 1000);
    }
    return {size, ms};
  }
};

TEST_F(Video, PlaysAClipAtItsOwnSizeAndStopsAtItsEnd) {
  if (!Clip(QStringLiteral("clip.avi"), 176, 144, 1)) GTEST_SKIP() << "ffmpeg is not installed";
  const auto [size, length] = Probe(Path(QStringLiteral("clip.avi")));
  ASSERT_TRUE(size.isValid());
  Add(Path(QStringLiteral("clip.avi")));
  fHost.Selected = 0;
  TVideoForm* v = fWindows->GetVideoForm();
  v->ShowFor(Path(QStringLiteral("clip.avi")));
  EXPECT_EQ(v->windowTitle(), QStringLiteral("Playing: clip.avi"));
  ASSERT_TRUE(QTest::qWaitFor([v] { return v->NativeSize().isValid() || !v->ErrorText().isEmpty(); }, 15000));
  ASSERT_TRUE(v->ErrorText().isEmpty()) << v->ErrorText().toStdString();
  EXPECT_EQ(v->NativeSize(), size);
  EXPECT_EQ(v->size(), size + QSize(70, 70));
  // The test pattern's colour bars reach the window, not a black picture.
  const QImage frame = v->Image1->Frame().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(frame.size(), size);
  int coloured = 0;
  for (int x = 0; x < frame.width(); x += 8) coloured += qGray(frame.pixel(x, frame.height() / 4)) > 40 ? 1 : 0;
  EXPECT_GT(coloured, frame.width() / 16);
  ASSERT_TRUE(QTest::qWaitFor([v] { return v->Duration() > 0; }, 15000));
  EXPECT_NEAR(double(v->Duration()), double(length), 100.0);
  // Pause keeps the file open; Play goes on from there.
  v->PauseButton->click();
  ASSERT_TRUE(QTest::qWaitFor([v] { return !v->IsPlaying(); }, 5000));
  EXPECT_TRUE(v->Connected());
  v->PlayButton->click();
  EXPECT_TRUE(v->Connected());
  // The end of the clip closes it, and the next Play opens it anew.
  ASSERT_TRUE(QTest::qWaitFor([v] { return !v->Connected(); }, 15000));
  v->PlayButton->click();
  EXPECT_TRUE(v->Connected());
  v->StopButton->click();
  EXPECT_FALSE(v->Connected());
  // After a clip, the same window tells why a damaged one does not play.
  QFile junk(Path(QStringLiteral("junk.avi")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("RIFF\x10\0\0\0AVI LIST", 16);
  junk.close();
  fHost.Entries = {{Path(QStringLiteral("junk.avi")), false}};
  v->PlayButton->click();
  ASSERT_TRUE(QTest::qWaitFor([v] { return !v->ErrorText().isEmpty(); }, 30000));
  EXPECT_TRUE(v->ErrorText().startsWith(QStringLiteral("Cannot play junk.avi: "))) << v->ErrorText().toStdString();
  v->close();
}

TEST_F(Video, AVideoThatCannotBePlayedSaysWhy) {
  struct TCase {
    const char* Name;
    QByteArray Bytes;
  };
  const TCase cases[] = {{"junk.avi", QByteArray("RIFF\x10\0\0\0AVI LIST", 16)}, {"empty.mpg", QByteArray()}};
  TVideoForm* v = fWindows->GetVideoForm();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const String path = Path(QString::fromLatin1(c.Name));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.Bytes);
    f.close();
    fHost.Entries = {{path, false}};
    fHost.Selected = 0;
    v->ShowFor(path);
    ASSERT_TRUE(QTest::qWaitFor([v] { return !v->ErrorText().isEmpty(); }, 15000));
    EXPECT_TRUE(v->ErrorText().startsWith(QStringLiteral("Cannot play ") + QString::fromLatin1(c.Name) + QStringLiteral(": ")))
        << v->ErrorText().toStdString();
    EXPECT_FALSE(v->Connected());
    v->close();
  }
  // A file gone before Play.
  fHost.Entries = {{Path(QStringLiteral("gone.avi")), false}};
  v->ShowFor(Path(QStringLiteral("gone.avi")));
  EXPECT_EQ(v->ErrorText(), QStringLiteral("Cannot play gone.avi: the file cannot be opened"));
  v->close();
}

// ---- The compare window ----------------------------------------------------------

class Compare : public FullScreen {
 protected:
  void SetUp() override {
    FullScreen::SetUp();
    // Delete moves to the trash of a home of the test's own.
    qputenv("XDG_DATA_HOME", fDir.filePath(QStringLiteral("data")).toLocal8Bit());
  }
  void TearDown() override {
    FullScreen::TearDown();
    PutBackDataFolders();
  }
  TCompareForm1* Show(const String& File1, const String& File2) {
    TCompareForm1* w = fWindows->GetCompareForm1();
    String error;
    EXPECT_TRUE(w->LoadImages(File1, File2, error)) << error.toStdString();
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    return w;
  }
  static QStringList Values(TCompareForm1* W) {
    return {W->Label4->text(), W->Label6->text(), W->Label8->text(), W->Label10->text(),
            W->Label12->text(), W->Label14->text(), W->Label16->text()};
  }
  static String Status(TCompareForm1* W, int Panel) { return W->StatusBar1->PanelText(Panel); }
};

TEST_F(Compare, MeasuresWhatDiffersChannelByChannel) {
  const String grey = Picture(QStringLiteral("grey.png"), 16, 8, "PNG", QColor(100, 100, 100));
  // Only red differs, by 10 in every pixel: the lowest measures are those
  // of green and blue (no difference, the ratio reported as 0), the
  // highest those of red.
  const String reddish = Picture(QStringLiteral("reddish.png"), 16, 8, "PNG", QColor(110, 100, 100));
  struct TCase {
    const char* Name;
    String File2;
    QStringList Expected;
  };
  const TCase cases[] = {
      {"the file with itself", grey,
       {"0.00 (min) , 0.00 (max)", "0.00 (min) , 0.00 (max)", "0.00 (min) , 0.00 (max)", "0 (min) , 0 (max)",
        "0.00 (min) , 0.00 (max)", "Yes", "100.0 %"}},
      {"red raised by 10", reddish,
       {"0.00 (min) , 28.13 (max)", "0.00 (min) , 100.00 (max)", "0.00 (min) , 10.00 (max)", "0 (min) , 10 (max)",
        "0.00 (min) , 10.00 (max)", "No", QString()}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCompareForm1* w = Show(grey, c.File2);
    const QStringList values = Values(w);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(values[i], c.Expected[i]) << i;
    if (!c.Expected[6].isEmpty()) {
      EXPECT_EQ(values[6], c.Expected[6]);
    }
    EXPECT_TRUE(values[6].endsWith(QStringLiteral(" %"))) << values[6].toStdString();
    EXPECT_EQ(w->CompareFile1(), grey);
    EXPECT_EQ(w->CompareFile2(), c.File2);
    w->close();
  }
  // ImageMagick's red-channel ratio for the same pair.
  const TToolResult im = RunInstalledTool(
      QStringLiteral("compare"), {QStringLiteral("-channel"), QStringLiteral("red"), QStringLiteral("-metric"),
                                  QStringLiteral("PSNR"), grey, reddish, QStringLiteral("null:")});
  if (!im.Finished) GTEST_SKIP() << "ImageMagick compare not installed";
  EXPECT_TRUE(QString::fromUtf8(im.Err).startsWith(QStringLiteral("28.1"))) << im.Err.toStdString();
}

TEST_F(Compare, ARightImageOfAnotherSizeIsResampledToTheLeftOne) {
  const String left = Picture(QStringLiteral("left.png"), 40, 30, "PNG");
  const String right = Picture(QStringLiteral("right.png"), 20, 10, "PNG");
  TCompareForm1* w = Show(left, right);
  EXPECT_EQ(w->VazuzAdView2->IEBitmap()->Width(), 40);
  EXPECT_EQ(w->VazuzAdView2->IEBitmap()->Height(), 30);
  // One colour at any size: the two match.
  EXPECT_EQ(w->Label14->text(), QStringLiteral("Yes"));
  // The status bar names each file with its own size.
  EXPECT_TRUE(Status(w, 0).startsWith(QStringLiteral("left.png -  (40 x 30) @ "))) << Status(w, 0).toStdString();
  EXPECT_TRUE(Status(w, 1).startsWith(QStringLiteral("right.png -  (20 x 10) @ "))) << Status(w, 1).toStdString();
}

TEST_F(Compare, ZoomMenuZoomsBothAndTheWheelOnlyTheViewUnderIt) {
  const String a = Picture(QStringLiteral("a.png"), 40, 30, "PNG");
  const String b = Picture(QStringLiteral("b.png"), 40, 30, "PNG", Qt::red);
  TCompareForm1* w = Show(a, b);
  QAction* preset = w->ZoomPopupMenu1->findChild<QAction*>(QStringLiteral("N12001"));
  ASSERT_NE(preset, nullptr);
  preset->trigger();
  EXPECT_EQ(w->GaugeBar1->value(), 1200);
  EXPECT_DOUBLE_EQ(w->VazuzAdView1->Zoom(), 1200);
  EXPECT_DOUBLE_EQ(w->VazuzAdView2->Zoom(), 1200);
  EXPECT_TRUE(Status(w, 0).endsWith(QStringLiteral("1200%"))) << Status(w, 0).toStdString();
  EXPECT_TRUE(Status(w, 1).endsWith(QStringLiteral("1200%"))) << Status(w, 1).toStdString();
  const String right = Status(w, 1);
  // The view's own wheel zoom: the wheel is inverted, so a notch towards
  // the user zooms in.
  const QPoint at = w->VazuzAdView1->rect().center();
  QWheelEvent wheel(at, w->VazuzAdView1->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w->VazuzAdView1, &wheel);
  EXPECT_NE(w->VazuzAdView1->Zoom(), 1200);
  EXPECT_FALSE(Status(w, 0).endsWith(QStringLiteral("1200%"))) << Status(w, 0).toStdString();
  EXPECT_EQ(Status(w, 1), right);
  EXPECT_EQ(w->GaugeBar1->value(), 1200);
}

TEST_F(Compare, LayoutsShowOneOrBothAndAResizeReturnsToBoth) {
  const String a = Picture(QStringLiteral("a.png"), 40, 30, "PNG");
  TCompareForm1* w = Show(a, a);
  EXPECT_TRUE(w->ViewBothImages->isChecked());
  w->ViewHistograms->trigger();
  EXPECT_TRUE(w->HistogramBox1->isVisible());
  EXPECT_TRUE(w->HistogramBox2->isVisible());
  EXPECT_GT(w->HistogramBox1->ShownMaximum(), 0);
  w->ViewImage1->trigger();
  EXPECT_TRUE(w->VazuzAdView1->isVisible());
  EXPECT_FALSE(w->VazuzAdView2->isVisible());
  EXPECT_FALSE(w->HistogramBox2->isVisible());
  w->ViewImage2->trigger();
  EXPECT_FALSE(w->VazuzAdView1->isVisible());
  EXPECT_TRUE(w->VazuzAdView2->isVisible());
  EXPECT_FALSE(w->HistogramBox1->isVisible());
  EXPECT_TRUE(w->HistogramBox2->isVisible());
  w->resize(w->width() + 40, w->height());
  ASSERT_TRUE(QTest::qWaitFor([w] { return w->ViewBothImages->isChecked(); }, 2000));
  EXPECT_TRUE(w->VazuzAdView1->isVisible());
  EXPECT_TRUE(w->VazuzAdView2->isVisible());
  // Released: the results show again.
  w->ViewHistograms->trigger();
  EXPECT_FALSE(w->HistogramBox1->isVisible());
  EXPECT_TRUE(w->Label14->isVisible());
  // The channel items: one kind, or all four again.
  w->ChannelRed1->trigger();
  EXPECT_TRUE(w->ChannelRed1->isChecked());
  EXPECT_FALSE(w->ChannelAll1->isChecked());
  EXPECT_TRUE(w->HistogramBox2->HistogramKind().Contains(hkRed));
  EXPECT_FALSE(w->HistogramBox2->HistogramKind().Contains(hkGray));
  w->ChannelAll1->trigger();
  EXPECT_TRUE(w->HistogramBox1->HistogramKind().Contains(hkGray));
  EXPECT_FALSE(w->ChannelRed1->isChecked());
  w->StyleBars1->trigger();
  EXPECT_EQ(w->HistogramBox1->HistogramStyle(), hsBars);
  EXPECT_FALSE(w->StyleLines1->isChecked());
}

TEST_F(Compare, RotationTurnsBothImagesAndKeepsTheResults) {
  const String a = Picture(QStringLiteral("a.png"), 40, 30, "PNG");
  const String b = Picture(QStringLiteral("b.png"), 40, 30, "PNG", Qt::red);
  const QByteArray before = ReadFileBytes(a);
  TCompareForm1* w = Show(a, b);
  const QStringList results = Values(w);
  w->RotateCWButton->trigger();
  for (TVazuzAdView* v : {w->VazuzAdView1, w->VazuzAdView2}) {
    EXPECT_EQ(v->IEBitmap()->Width(), 30);
    EXPECT_EQ(v->IEBitmap()->Height(), 40);
  }
  EXPECT_EQ(Values(w), results);
  EXPECT_EQ(ReadFileBytes(a), before);
}

TEST_F(Compare, FileCommandsActOnTheirSideAndLeaveTheViews) {
  QDir().mkpath(Path(QStringLiteral("copies")));
  const String a = Picture(QStringLiteral("a.png"), 40, 30, "PNG");
  const String b = Picture(QStringLiteral("b.png"), 40, 30, "PNG", Qt::red);
  TCompareForm1* w = Show(a, b);
  TModalResult answer = mrYes;
  String folder = Path(QStringLiteral("copies"));
  QStringList asked;
  TDialogHandler h;
  h.Message = [&](const TMessageRequest& r) {
    asked << r.Text;
    return answer;
  };
  h.Folder = [&](String& Folder, const String&) {
    Folder = folder;
    return !folder.isEmpty();
  };
  TScopedDialogHandler handler(h);
  auto trigger = [](QMenu* Menu, const char* Name) {
    QAction* a = Menu->findChild<QAction*>(QString::fromLatin1(Name));
    ASSERT_NE(a, nullptr) << Name;
    a->trigger();
  };
  // Each operation is let finish before the next starts: a second one
  // meanwhile is refused with a message.
  auto finished = [w] { return QTest::qWaitFor([w] { return !w->Busy(); }, 30000); };
  trigger(w->Image2PopupMenu, "CopyImage2");
  ASSERT_TRUE(finished());
  EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("copies/b.png"))));
  EXPECT_TRUE(QFileInfo::exists(b));
  // No for the question deletes nothing; Yes moves image 1 to the trash and
  // leaves it in the left view.
  answer = mrNo;
  trigger(w->Image1PopupMenu, "DeleteImage1");
  EXPECT_TRUE(QFileInfo::exists(a));
  answer = mrYes;
  trigger(w->Image1PopupMenu, "DeleteImage1");
  ASSERT_TRUE(finished());
  EXPECT_FALSE(QFileInfo::exists(a));
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0], QStringLiteral("Are you sure you want to move this file to the Recycle Bin?"));
  EXPECT_EQ(w->VazuzAdView1->IEBitmap()->Width(), 40);
  EXPECT_EQ(w->CompareFile1(), a);
  // A cancelled folder question moves nothing.
  folder.clear();
  trigger(w->Image2PopupMenu, "MoveImage2");
  QTest::qWait(100);
  EXPECT_TRUE(QFileInfo::exists(b));
}

TEST_F(Compare, AFileThatCannotBeShownIsNamedWithTheReason) {
  const String a = Picture(QStringLiteral("a.png"), 40, 30, "PNG");
  ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("junk.jpg")), QByteArray("not a picture")));
  struct TCase {
    const char* Name;
    String File1, File2;
    const char* Prefix;
  };
  const TCase cases[] = {
      {"damaged right", a, Path(QStringLiteral("junk.jpg")), "Cannot show junk.jpg: "},
      {"missing left", Path(QStringLiteral("gone.png")), a, "Cannot show gone.png: the file cannot be opened"},
      {"a folder", Path(QStringLiteral("copies")), a, "Cannot show copies: the file cannot be opened"},
  };
  QDir().mkpath(Path(QStringLiteral("copies")));
  TCompareForm1* w = fWindows->GetCompareForm1();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    String error;
    EXPECT_FALSE(w->LoadImages(c.File1, c.File2, error));
    EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.Prefix))) << error.toStdString();
    EXPECT_TRUE(w->CompareFile1().isEmpty());
  }
}

}  // namespace

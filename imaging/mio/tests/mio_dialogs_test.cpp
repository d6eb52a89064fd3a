// The multi-image component's dialogs: the open and save dialogs answered
// through the platform's dialog hook, the parameters preview of its frames
// answered in the view layer's dialog, the scanner chooser over SANE's test
// backend, and the messages when the dialogs are not there.
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/io_file_dialogs.h"
#include "imaging/io/io_params_preview.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/tests/mio_test_support.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/view/multi_view.h"
#include "imaging/view/params_preview_dialog.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/scan_source_dialog.h"
#include "testsupport/raised_message.h"
#include "testsupport/sane_test_config.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

TEST(MultiDialogs, OpenAndSaveDialogsAnswerThroughTheHook) {
  TVazuzAdMIO mio;
  std::vector<TFileDialogOptions> asked;
  QStringList answer = {QStringLiteral("/pics/a.tif"), QStringLiteral("/pics/b.gif"), QStringLiteral("/pics/c.png")};
  TDialogHandler handler;
  handler.OpenFile = [&](TFileDialogOptions& Options, QStringList& Files) {
    asked.push_back(Options);
    Files = answer;
    return !answer.isEmpty();
  };
  handler.SaveFile = [&](TFileDialogOptions& Options) {
    asked.push_back(Options);
    Options.FileName = QStringLiteral("/pics/out.tif");
    return true;
  };
  const TScopedDialogHandler scoped(handler);

  // Three files chosen: their names joined by "|".
  EXPECT_EQ(mio.ExecuteOpenDialog(QStringLiteral("/pics"), QString(), false, 0, QString(), true, QStringLiteral("Pick"),
                                  QString(), 0, 0, iesfImagesOnly),
            QStringLiteral("/pics/a.tif|/pics/b.gif|/pics/c.png"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].AllowMultiSelect);
  EXPECT_EQ(asked[0].InitialDir, QStringLiteral("/pics"));
  EXPECT_EQ(asked[0].Filter, IEFileDialogDefaultFilter(false, iesfImagesOnly, 0, 0, QString()));
  // Without MultiSelect the first name.
  EXPECT_EQ(mio.ExecuteOpenDialog(QStringLiteral("Pick"), 0, 0, false, false, iesfImagesOnly),
            QStringLiteral("/pics/a.tif"));
  EXPECT_FALSE(asked[1].AllowMultiSelect);

  // The save dialog offers the formats a multi-image saver writes.
  EXPECT_EQ(mio.ExecuteSaveDialog(QStringLiteral("Save"), 0, 0, false, false, iesfImagesOnly),
            QStringLiteral("/pics/out.tif"));
  const String multi = IEFileDialogDefaultFilter(true, iesfMultiImagesOnly, 0, 0, QString());
  EXPECT_EQ(asked[2].Filter, multi);
  EXPECT_TRUE(multi.contains(QStringLiteral("*.tif"))) << multi.toStdString();
  EXPECT_FALSE(multi.contains(QStringLiteral("*.jpg"))) << multi.toStdString();
  EXPECT_FALSE(asked[2].OverwritePrompt);
  EXPECT_EQ(mio.ExecuteSaveDialog(QString(), QString(), false, 0, QString(), QStringLiteral("Save"),
                                  QStringLiteral("Mine|*.abc"), 0, 0, true, iesfImagesAndVideos),
            QStringLiteral("/pics/out.tif"));
  EXPECT_EQ(asked[3].Filter, QStringLiteral("Mine|*.abc"));
  EXPECT_TRUE(asked[3].OverwritePrompt);

  // Cancelled: empty text.
  answer.clear();
  EXPECT_EQ(mio.ExecuteOpenDialog(QStringLiteral("Pick"), 0, 0, false, true, iesfImagesOnly), QString());

  TIEFileDialogs* installed = IESetFileDialogs(nullptr);
  EXPECT_EQ(RaisedMessage([&] { mio.ExecuteOpenDialog(QString(), 0, 0, false, false, iesfImagesOnly); }),
            QStringLiteral("File dialogs are not available"));
  EXPECT_EQ(RaisedMessage([&] { mio.ExecuteSaveDialog(QString(), 0, 0, false, true, iesfImagesOnly); }),
            QStringLiteral("File dialogs are not available"));
  IESetFileDialogs(installed);
}

// Answers the next parameters preview form: Choose sets its controls and
// tells whether to press OK. Records the pages it showed.
struct TPreviewAnswer {
  std::function<bool(TIEParamsPreviewForm&)> Choose;
  int Shown = 0;
  std::vector<QString> Tabs;

  void Arm() {
    QTimer::singleShot(0, qApp, [this] {
      auto* form = dynamic_cast<TIEParamsPreviewForm*>(QApplication::activeModalWidget());
      if (!form) return;
      ++Shown;
      Tabs.clear();
      for (int i = 0; i < form->PagesTabs->count(); ++i)
        if (form->PagesTabs->isTabVisible(i)) Tabs.push_back(form->PagesTabs->tabText(i));
      Choose(*form) ? form->accept() : form->reject();
    });
  }
};

std::unique_ptr<TIEMultiBitmap> FiveFrames() {
  auto m = std::make_unique<TIEMultiBitmap>();
  for (int i = 0; i < 5; ++i) miotest::AddFrame(*m, 24 + i, 18, i);
  for (int i = 0; i < 5; ++i) {
    m->GetParams(i)->FileType = ioJPEG;
    m->GetParams(i)->JPEG_Quality = 80;
  }
  return m;
}

TEST(MultiDialogs, PreviewsOfAllFramesGiveEveryFrameTheChoice) {
  auto frames = FiveFrames();
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(frames.get());
  TPreviewAnswer answer;
  answer.Choose = [](TIEParamsPreviewForm& F) {
    F.JpegQuality->setValue(33);
    return true;
  };
  answer.Arm();
  ASSERT_TRUE(mio->DoPreviews(-7, PreviewParamBit(ppJPEG)));
  EXPECT_EQ(answer.Shown, 1);
  EXPECT_EQ(answer.Tabs, std::vector<QString>{QStringLiteral("JPEG")});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(frames->GetParams(i)->JPEG_Quality, 33) << i;

  // Cancelled: no frame changes.
  answer.Choose = [](TIEParamsPreviewForm& F) {
    F.JpegQuality->setValue(5);
    return false;
  };
  answer.Arm();
  EXPECT_FALSE(mio->DoPreviews(-7, PreviewParamBit(ppJPEG)));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(frames->GetParams(i)->JPEG_Quality, 33) << i;

  // One frame: only its parameters, the page of its own format (ppAUTO).
  frames->GetParams(3)->FileType = ioPNG;
  answer.Choose = [](TIEParamsPreviewForm& F) {
    F.PngCompression->setValue(1);
    return true;
  };
  answer.Arm();
  ASSERT_TRUE(mio->DoPreviews(3, 0));
  EXPECT_EQ(answer.Tabs, std::vector<QString>{QStringLiteral("PNG")});
  EXPECT_EQ(frames->GetParams(3)->PNG_Compression, 1);
  EXPECT_EQ(frames->GetParams(2)->PNG_Compression, 5);
}

TEST(MultiDialogs, PreviewsThatShowNothing) {
  auto frames = FiveFrames();
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(frames.get());
  TPreviewAnswer answer;
  answer.Choose = [](TIEParamsPreviewForm&) { return true; };
  struct TCase {
    const char* What;
    std::function<void()> Prepare;
    int32_t Index;
    TPreviewParams Pages;
  };
  bool handledCalled = false;
  const TCase cases[] = {
      {"a format without a page", [&] { frames->GetParams(0)->FileType = ioDICOM; }, 0, 0},
      {"a frame out of range", [] {}, 9, PreviewParamBit(ppJPEG)},
      {"no view for the shown frame", [] {}, -9, PreviewParamBit(ppJPEG)},
      {"the handler takes it",
       [&] {
         mio->OnDoPreviews = [&](TObject*, bool& Handled) {
           handledCalled = true;
           Handled = true;
         };
       },
       0, PreviewParamBit(ppJPEG)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Prepare();
    answer.Shown = 0;
    answer.Arm();
    EXPECT_FALSE(mio->DoPreviews(c.Index, c.Pages));
    QApplication::processEvents();
    EXPECT_EQ(answer.Shown, 0);
  }
  EXPECT_TRUE(handledCalled);
  mio->OnDoPreviews = nullptr;
  // An empty container asks nothing.
  TIEMultiBitmap none;
  auto empty = TVazuzAdMIO::CreateFromIEMBitmap(&none);
  EXPECT_FALSE(empty->DoPreviews(-7, 0));
  // Without the dialog the call says so.
  TIEParamsPreviewDialog* installed = IESetParamsPreviewDialog(nullptr);
  EXPECT_EQ(RaisedMessage([&] { mio->DoPreviews(1, PreviewParamBit(ppJPEG)); }),
            QStringLiteral("The parameters preview dialog is not available"));
  IESetParamsPreviewDialog(installed);
}

// With a thumbnail view bound, -9 is the view's selected frame; a view
// without a selection gets its first frame selected.
TEST(MultiDialogs, PreviewsOfTheViewsFrame) {
  TVazuzAdMView view;
  for (int i = 0; i < 3; ++i) {
    TIEBitmap b;
    miotest::Paint(b, 20, 20, i);
    view.AppendImage(&b);
  }
  for (int i = 0; i < 3; ++i) view.Frames().GetParams(i)->FileType = ioTIFF;
  view.SetSelectedImage(-1);
  TVazuzAdMIO* mio = view.MIO();
  TPreviewAnswer answer;
  answer.Choose = [](TIEParamsPreviewForm& F) {
    F.TiffCompression->setCurrentIndex(F.TiffCompression->findData(int(ioTIFF_LZW)));
    return true;
  };
  answer.Arm();
  ASSERT_TRUE(mio->DoPreviews(-9, 0));
  EXPECT_EQ(view.SelectedImage(), 0);
  EXPECT_EQ(view.Frames().GetParams(0)->TIFF_Compression, ioTIFF_LZW);
  EXPECT_EQ(view.Frames().GetParams(1)->TIFF_Compression, ioTIFF_UNCOMPRESSED);
  view.SetSelectedImage(2);
  answer.Arm();
  ASSERT_TRUE(mio->DoPreviews(-9, 0));
  EXPECT_EQ(view.Frames().GetParams(2)->TIFF_Compression, ioTIFF_LZW);
}

TEST(MultiDialogs, TheScannerChooserListsSanesDevices) {
  // SANE reads its configuration once a process: the one of the other
  // scanner cases of this folder.
  ScopedSaneConfig config("number_of_devices 1\ntest-picture \"Grid\"\nresolution 20.0\n");
  TVazuzAdMIO mio;
  const auto answer = [](int Row) {
    QTimer::singleShot(0, qApp, [Row] {
      auto* form = dynamic_cast<TScanSourceForm*>(QApplication::activeModalWidget());
      if (!form) return;
      if (Row < 0) return form->reject();
      form->DeviceList->setCurrentRow(Row);
      form->accept();
    });
  };
  answer(0);
  ASSERT_TRUE(mio.SelectAcquireSource(1u << ieaTwain)) << mio.LastError().toStdString();
  EXPECT_EQ(mio.SelectedAcquireSource(), QStringLiteral("test:0"));
  // The chosen scanner is the one a scan reads.
  ASSERT_TRUE(mio.Acquire(true)) << mio.LastError().toStdString();
  EXPECT_EQ(mio.IEMBitmap()->Count(), 1);
  answer(-1);
  EXPECT_FALSE(mio.SelectAcquireSource(1u << ieaWIA));
  EXPECT_EQ(mio.SelectedAcquireSource(), QStringLiteral("test:0")) << "a cancelled choice changed the source";
}

}  // namespace

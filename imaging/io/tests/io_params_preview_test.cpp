// The single-image component's parameters preview: the option the user
// chooses in the dialog is the one the next save writes (ImageMagick reads
// the JPEG quality back), a cancelled dialog changes nothing, the image is
// made 24-bit first, and the message when the dialog is not there.
#include "imaging/io/io_params_preview.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "testsupport/outside_tools.h"
#include "testsupport/raised_message.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

using namespace outside_tools;

// Answers the next modal dialog: Quality set on its JPEG page (0: leave it),
// then OK or Cancel. Tells which page it showed.
struct TDialogAnswer {
  int Quality = 0;
  bool Ok = true;
  int Shown = 0;
  QString Page;

  void Arm() {
    QTimer::singleShot(0, qApp, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      ++Shown;
      if (auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("PagesTabs")))
        Page = tabs->tabText(tabs->currentIndex());
      if (Quality > 0)
        if (auto* q = dialog->findChild<QSpinBox*>(QStringLiteral("JpegQuality"))) q->setValue(Quality);
      Ok ? dialog->accept() : dialog->reject();
    });
  }
};

void Paint(TIEBitmap& B, int32_t W, int32_t H, TIEPixelFormat Format) {
  ASSERT_TRUE(B.Allocate(W, H, ie24RGB, 0.0));
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) B.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 7), uint8_t(y * 5), uint8_t(x ^ y)});
  if (Format != ie24RGB) B.SetPixelFormat(Format);
}

TEST(SinglePreviews, TheChosenQualityIsWhatTheSaveWrites) {
  if (!ToolAvailable(QStringLiteral("identify"))) GTEST_SKIP() << "ImageMagick missing";
  QTemporaryDir dir;
  TVazuzAdIO io;
  Paint(*io.IEBitmap(), 48, 32, ie8g);
  io.Params()->FileType = ioJPEG;
  io.Params()->JPEG_Quality = 90;

  TDialogAnswer answer;
  answer.Quality = 37;
  answer.Ok = false;
  answer.Arm();
  EXPECT_FALSE(io.DoPreviews());
  EXPECT_EQ(answer.Shown, 1);
  EXPECT_EQ(answer.Page, QStringLiteral("JPEG"));
  EXPECT_EQ(io.Params()->JPEG_Quality, 90) << "a cancelled dialog changed the record";
  // The dialog was shown the image as 24-bit RGB.
  EXPECT_EQ(io.IEBitmap()->PixelFormat(), ie24RGB);

  answer.Ok = true;
  answer.Arm();
  ASSERT_TRUE(io.DoPreviews(PreviewParamBit(ppJPEG) | PreviewParamBit(ppPNG)));
  EXPECT_EQ(io.Params()->JPEG_Quality, 37);
  const QString file = dir.filePath(QStringLiteral("chosen.jpg"));
  io.SaveToFile(file, ioJPEG);
  ASSERT_FALSE(io.Aborting()) << io.LastError().toStdString();
  const TToolResult q = RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%Q"), file});
  ASSERT_TRUE(q.Ok()) << q.Err.constData();
  EXPECT_EQ(QString::fromLatin1(q.Out).trimmed(), QStringLiteral("37"));
}

TEST(SinglePreviews, WithoutTheDialogOrAnImage) {
  TVazuzAdIO io;
  Paint(*io.IEBitmap(), 8, 8, ie24RGB);
  io.Params()->FileType = ioPNG;
  // A handler that takes the call: nothing shows.
  TDialogAnswer answer;
  answer.Arm();
  io.OnDoPreviews = [](TObject*, bool& Handled) { Handled = true; };
  EXPECT_TRUE(io.DoPreviews());
  QApplication::processEvents();
  EXPECT_EQ(answer.Shown, 0);
  io.OnDoPreviews = nullptr;

  // A format without an option page: refused without showing.
  io.Params()->FileType = ioDICOM;
  answer.Arm();
  EXPECT_FALSE(io.DoPreviews());
  QApplication::processEvents();
  EXPECT_EQ(answer.Shown, 0);

  TIEParamsPreviewDialog* installed = IESetParamsPreviewDialog(nullptr);
  EXPECT_EQ(RaisedMessage([&] { io.DoPreviews(); }), QStringLiteral("The parameters preview dialog is not available"));
  IESetParamsPreviewDialog(installed);

  // An image without pixels shows nothing.
  TVazuzAdIO empty;
  answer.Arm();
  EXPECT_FALSE(empty.DoPreviews());
  QApplication::processEvents();
  EXPECT_EQ(answer.Shown, 0);
}

}  // namespace

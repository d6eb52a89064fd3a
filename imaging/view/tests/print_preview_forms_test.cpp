// The forms behind the print previews, used as a user would: the contact
// sheets written as image files that ImageMagick's identify then reads, and
// what the forms say when they cannot do what was asked.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/view/print_preview_forms.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/graphics/canvas.h"
#include "platform/widgets/dialogs.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

void AddFrames(TIEMultiBitmap& Frames, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) {
    TIEBitmap b(40, 20, TColor(0x800000 | (i * 10)), 255);
    Frames.AppendImage(&b);
  }
}

// Runs Act on the save form once its modal run has begun.
void OnSaveForm(const std::function<void(TIESaveSheetsForm&)>& Act) {
  QTimer::singleShot(0, qApp, [Act] {
    if (auto* form = dynamic_cast<TIESaveSheetsForm*>(QApplication::activeModalWidget())) Act(*form);
  });
}

QString Identify(const QString& File) {
  return QString::fromUtf8(
             outside_tools::RunTool(outside_tools::FindTool(QStringLiteral("identify")),
                                    {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), File})
                 .Out)
      .trimmed();
}

TEST(SaveSheetsForm, EverySheetBecomesAFileOfTheSizeAsked) {
  if (!outside_tools::ToolAvailable(QStringLiteral("identify"))) GTEST_SKIP() << "ImageMagick is not installed";
  QTemporaryDir dir;
  TIEMultiBitmap frames;
  AddFrames(frames, 5);
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  const QString first = dir.filePath(QStringLiteral("sheet.png"));
  QString heading;
  OnSaveForm([&](TIESaveSheetsForm& Form) {
    heading = Form.HeadingEdit->text();
    Form.SheetWidthEdit->setValue(300);
    Form.SheetHeightEdit->setValue(200);
    Form.ColumnsEdit->setValue(2);
    Form.RowsEdit->setValue(2);
    Form.FileNameEdit->setText(first);
    Form.findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
  });
  ASSERT_TRUE(mio->DoSavePreviewDialog(String(), QStringLiteral("Holiday")));
  EXPECT_EQ(heading, QStringLiteral("Holiday"));
  // Five frames in cells of four: two sheets, the second named with _2.
  EXPECT_EQ(Identify(first), QStringLiteral("PNG 300x200"));
  EXPECT_EQ(Identify(dir.filePath(QStringLiteral("sheet_2.png"))), QStringLiteral("PNG 300x200"));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("sheet_3.png"))));
  EXPECT_EQ(mio->PrintPreviewParams().ContactSheetWidth, 300) << "the choices are not kept";
  EXPECT_EQ(mio->PrintPreviewParams().ThumbnailColumns, 2);
}

TEST(SaveSheetsForm, ANameMissingOrUnwritableIsToldAndTheFormStays) {
  QTemporaryDir dir;
  TIEMultiBitmap frames;
  AddFrames(frames, 2);
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  QStringList messages;
  TDialogHandler handler;
  handler.Message = [&](const TMessageRequest& R) {
    messages << R.Text;
    return mrOk;
  };
  const TScopedDialogHandler answer(handler);
  const QString nowhere = dir.filePath(QStringLiteral("no such folder/sheet.jpg"));
  bool stayed = false;
  OnSaveForm([&](TIESaveSheetsForm& Form) {
    auto* save = Form.findChild<QPushButton*>(QStringLiteral("SaveButton"));
    save->click();
    Form.FileNameEdit->setText(nowhere);
    save->click();
    stayed = Form.isVisible();
    Form.reject();
  });
  EXPECT_FALSE(mio->DoSavePreviewDialog());
  EXPECT_TRUE(stayed);
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[0], QStringLiteral("Please give the name of the first image file."));
  EXPECT_EQ(messages[1], QStringLiteral("The contact sheets could not be saved: Cannot write file \"") + nowhere +
                             QStringLiteral("\": the folder \"") + dir.filePath(QStringLiteral("no such folder")) +
                             QStringLiteral("\" does not exist"));
}

// A red picture with a blue image layer over its right third prints blue
// there only when its layers are printed, merged as the view shows them.
TEST(PrintLayers, TheMergedLayersArePrintedOnlyWhenAsked) {
  TVazuzAdView view;
  view.resize(60, 40);
  view.IEBitmap()->Assign(std::make_unique<TIEBitmap>(60, 40, TColor(0x0000FF), 255).get());
  view.Update();
  view.LayersAddEx(ielkImage, 40, 0, 0, 0, new TIEBitmap(20, 40, TColor(0xFF0000), 255), false, false, false);
  ASSERT_EQ(view.LayersCount(), 2);
  view.SetLayersCurrent(0);
  view.SetBackground(TColor(0x00FF00));
  for (const bool layers : {false, true}) {
    SCOPED_TRACE(layers ? "with layers" : "without layers");
    // 4 x 3 inches at the screen's 96 dots per inch: the picture fills the
    // width, 384 x 256 from y 16.
    QImage page(384, 288, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
      TCanvas canvas(&page);
      view.IO()->PrintImage(&canvas, 0, 0, 0, 0, ievpCenter, iehpCenter, iesFitToPage, 0, 0, 1.0, false, layers,
                            String(), 0, 0, false);
    }
    EXPECT_EQ(page.pixel(50, 144), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(350, 144), layers ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(200, 8), qRgb(255, 255, 255));
  }
  EXPECT_EQ(view.Background(), TColor(0x00FF00)) << "the view's background was not given back";
}

}  // namespace

// The parameters preview form: which pages it shows for a set and for the
// record's own format, the result of writing the image with the page's
// options and reading it back (smaller for a lower JPEG quality, the same
// pixels for PNG), the locked preview and Apply, the simplified pages, and
// the shrunk copy of a large image.
#include "imaging/view/params_preview_dialog.h"

#include "imaging/io/vazuzad_io.h"
#include "imaging/view/vazuzad_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

std::unique_ptr<TIEBitmap> Picture(int32_t W, int32_t H) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  uint32_t n = 17;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      n = n * 1664525u + 1013904223u;
      b->SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 5), uint8_t(y * 7), uint8_t(n >> 26)});
    }
  return b;
}

// The byte count the result line tells.
int64_t ShownBytes(const TIEParamsPreviewForm& F) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral(": ([0-9,. \u00a0]+) bytes")).match(F.ResultSize->text());
  EXPECT_TRUE(m.hasMatch()) << F.ResultSize->text().toStdString();
  QString digits = m.captured(1);
  digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
  return digits.toLongLong();
}

bool SamePixels(TIEBitmap& A, TIEBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int32_t y = 0; y < A.Height(); ++y)
    for (int32_t x = 0; x < A.Width(); ++x)
      if (!(A.GetPixels_ie24RGB(x, y) == B.GetPixels_ie24RGB(x, y))) return false;
  return true;
}

std::vector<QString> VisibleTabs(const TIEParamsPreviewForm& F) {
  std::vector<QString> tabs;
  for (int i = 0; i < F.PagesTabs->count(); ++i)
    if (F.PagesTabs->isTabVisible(i)) tabs.push_back(F.PagesTabs->tabText(i));
  return tabs;
}

TEST(ParamsPreviewForm, PagesForASetAndForTheRecordsFormat) {
  auto picture = Picture(40, 30);
  struct TCase {
    TIOFileType FileType;
    uint8_t Pages;
    bool Shown;
    std::vector<QString> Tabs;
    QString Current;
  };
  const uint8_t some = PreviewParamBit(ppJPEG) | PreviewParamBit(ppPNG) | PreviewParamBit(ppPDF);
  const TCase cases[] = {
      {ioJPEG, 0, true, {QStringLiteral("JPEG")}, QStringLiteral("JPEG")},
      {ioJ2K, PreviewParamBit(ppAUTO), true, {QStringLiteral("JPEG 2000")}, QStringLiteral("JPEG 2000")},
      {ioPNG, some, true, {QStringLiteral("JPEG"), QStringLiteral("PNG"), QStringLiteral("PDF")},
       QStringLiteral("PNG")},
      {ioDICOM, some, true, {QStringLiteral("JPEG"), QStringLiteral("PNG"), QStringLiteral("PDF")},
       QStringLiteral("JPEG")},
      {ioDICOM, 0, false, {}, QString()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FileType);
    TIOParams params;
    params.FileType = c.FileType;
    TIEParamsPreviewRequest request;
    request.Bitmap = picture.get();
    request.Params = &params;
    TIEParamsPreviewForm form(request);
    ASSERT_EQ(form.SetPages(c.Pages), c.Shown);
    if (!c.Shown) continue;
    EXPECT_EQ(VisibleTabs(form), c.Tabs);
    EXPECT_EQ(form.PagesTabs->tabText(form.PagesTabs->currentIndex()), c.Current);
  }
}

TEST(ParamsPreviewForm, TheResultIsTheImageWrittenAndReadBack) {
  auto picture = Picture(64, 48);
  TIOParams params;
  params.FileType = ioJPEG;
  params.JPEG_Quality = 95;
  TIEParamsPreviewRequest request;
  request.Bitmap = picture.get();
  request.Params = &params;
  TIEParamsPreviewForm form(request);
  ASSERT_TRUE(form.SetPages(PreviewParamBit(ppJPEG) | PreviewParamBit(ppPNG)));
  const int64_t fine = ShownBytes(form);
  EXPECT_FALSE(SamePixels(*form.ResultView->IEBitmap(), *picture));  // JPEG loses
  form.JpegQuality->setValue(10);
  form.RefreshPreview();
  EXPECT_LT(ShownBytes(form), fine);
  // PNG keeps every pixel.
  form.PagesTabs->setCurrentIndex(IEParamsPreviewPageOf(ioPNG));
  form.RefreshPreview();
  EXPECT_EQ(form.ShownType(), ioPNG);
  EXPECT_TRUE(SamePixels(*form.ResultView->IEBitmap(), *picture));
  // The record is changed only when asked.
  EXPECT_EQ(params.JPEG_Quality, 95);
  form.StoreOptions(params);
  EXPECT_EQ(params.JPEG_Quality, 10);
}

TEST(ParamsPreviewForm, ALockedPreviewWaitsForApply) {
  auto picture = Picture(64, 48);
  TIOParams params;
  params.FileType = ioJPEG;
  TIEParamsPreviewRequest request;
  request.Bitmap = picture.get();
  request.Params = &params;
  request.DefaultLockPreview = true;
  request.ApplyButton = true;
  TIEParamsPreviewForm form(request);
  ASSERT_TRUE(form.SetPages(0));
  form.show();
  EXPECT_TRUE(form.LockPreview->isChecked());
  EXPECT_TRUE(form.ApplyButton->isVisible());
  const QString before = form.ResultSize->text();
  form.JpegQuality->setValue(5);
  QTest::qWait(300);
  EXPECT_EQ(form.ResultSize->text(), before);
  QTest::mouseClick(form.ApplyButton, Qt::LeftButton);
  EXPECT_NE(form.ResultSize->text(), before);
  // Unlocked, a change shows after a moment.
  form.LockPreview->setChecked(false);
  const QString unlocked = form.ResultSize->text();
  form.JpegQuality->setValue(90);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.ResultSize->text() != unlocked; }, 3000));
}

TEST(ParamsPreviewForm, SimplifiedPagesAndLargeImages) {
  auto picture = Picture(1600, 900);
  TIOParams params;
  params.FileType = ioJPEG;
  for (const bool simplified : {true, false}) {
    TIEParamsPreviewRequest request;
    request.Bitmap = picture.get();
    request.Params = &params;
    request.Simplified = simplified;
    TIEParamsPreviewForm form(request);
    ASSERT_TRUE(form.SetPages(0));
    form.show();
    EXPECT_TRUE(form.JpegQuality->isVisible());
    EXPECT_EQ(form.JpegProgressive->isVisible(), !simplified);
    EXPECT_FALSE(form.ApplyButton->isVisible());
    // The result is worked out on a copy of 640 x 360.
    EXPECT_TRUE(form.ResultSize->text().contains(QStringLiteral("640 x 360"))) << form.ResultSize->text().toStdString();
    EXPECT_EQ(form.OriginalView->IEBitmap()->Width(), 640);
  }
}

}  // namespace

// The previews dialog as a user works it: its pages, the result of a moved
// control on the shrunk picture, OK and Cancel through the processing
// object's command, and the user filter files it loads and refuses.
#include "imaging/view/previews_dialog.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/processing/filter/filter_file.h"
#include "imaging/view/color_curve.h"
#include "imaging/view/vazuzad_view.h"
#include "testsupport/message_recorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

void Gradient(TIEBitmap& B, int32_t W, int32_t H) {
  ASSERT_TRUE(B.Allocate(W, H, ie24RGB));
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      B.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 7 + y), uint8_t(y * 3), uint8_t((x ^ y) & 0xFF)});
}

std::vector<uint8_t> Bytes(TIEBitmap& B) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < B.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(B.Scanline(y));
    out.insert(out.end(), row, row + B.Width() * 3);
  }
  return out;
}

struct TRequest {
  TIEBitmap Original;
  TIEImageEffect Effect;
  TIEPreviewsDialogRequest Request;
  TRequest(int32_t W, int32_t H, TPreviewEffects Effects) {
    Gradient(Original, W, H);
    Request.Effects = Effects;
    Request.Params = TPRPreviewsParams{prppShowResetButton, prppHardReset};
    Request.Original = &Original;
    Request.Effect = &Effect;
  }
};

// Acts on the modal dialog once it is shown.
void WhenShown(std::function<void(TIEPreviewsForm&)> Act) {
  QTimer::singleShot(0, [Act = std::move(Act)] {
    auto* form = dynamic_cast<TIEPreviewsForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    Act(*form);
  });
}

TEST(PreviewsDialog, PagesAndAMovedControlPreviewOnTheShrunkPicture) {
  TRequest r(960, 600, TPreviewEffects{peRGB, peContrast, peHSV});
  r.Effect.Operation = peColorCurve;  // not offered: the first page shows
  TIEPreviewsForm form(r.Request);
  ASSERT_EQ(form.PagesList->count(), 3);
  EXPECT_EQ(form.PagesList->item(0)->text(), EffectOperationName(peContrast, false));
  EXPECT_EQ(form.PagesList->item(2)->text(), EffectOperationName(peRGB, false));
  EXPECT_EQ(form.ActivePage(), peContrast);
  TIEBitmap* small = form.OriginalView->IEBitmap();
  EXPECT_EQ(small->Width(), kPreviewEdge);
  EXPECT_EQ(small->Height(), 300);

  form.SetActivePage(peRGB);
  auto* red = form.findChild<QSlider*>(QStringLiteral("RGB_R"));
  ASSERT_NE(red, nullptr);
  red->setValue(50);
  EXPECT_EQ(form.Effect().RGB_R, 50);
  EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("RGB_R_Value"))->value(), 50);
  TIEBitmap want;
  want.Assign(small);
  TVazuzAdProc::CreateFromBitmap(&want)->IntensityRGBAll(50, 0, 0);
  EXPECT_EQ(Bytes(*form.ResultView->IEBitmap()), Bytes(want));
  EXPECT_NE(Bytes(*form.ResultView->IEBitmap()), Bytes(*small));

  // Reset (hard) gives every page its defaults and the picture back.
  form.findChild<QPushButton*>(QStringLiteral("ResetButton"))->click();
  EXPECT_EQ(red->value(), 0);
  EXPECT_EQ(Bytes(*form.ResultView->IEBitmap()), Bytes(*small));

  // Every page the library applies is offered for all effects.
  TRequest all(40, 30, TPreviewEffects{});
  TIEPreviewsForm every(all.Request);
  EXPECT_EQ(every.PagesList->count(), int(IEPreviewPages(TPreviewEffects{peAll}).size()));
  EXPECT_EQ(every.OriginalView->IEBitmap()->Width(), 40);
}

TEST(PreviewsDialog, TheCurvePageKeepsItsCurvesInTheEffect) {
  TRequest r(64, 48, TPreviewEffects{peColorCurve, peRGB});
  r.Effect.Operation = peColorCurve;
  r.Effect.ColorCurve_CurvePoints = "0,0 255,255;0,0 255,255;0,0 255,255;0,40 255,255";
  r.Effect.ColorCurve_Channel = ieccBlue;
  TIEPreviewsForm form(r.Request);
  auto* curve = form.findChild<TIEColorCurve*>(QStringLiteral("ColorCurve"));
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->Channel(), ieccBlue);
  EXPECT_EQ(curve->Curves().Curves[ieccBlue].front(), (TIECurvePoint{0, 40}));
  // The end point of the blue curve up by ten: the effect and the result.
  QTest::keyClick(curve, Qt::Key_PageUp);
  EXPECT_EQ(form.Effect().ColorCurve_CurvePoints, "0,0 255,255;0,0 255,255;0,0 255,255;0,50 255,255");
  TIEBitmap want;
  want.Assign(form.OriginalView->IEBitmap());
  IEApplyColorCurves(&want, curve->Curves());
  EXPECT_EQ(Bytes(*form.ResultView->IEBitmap()), Bytes(want));
  EXPECT_EQ(form.ResultView->IEBitmap()->GetPixels_ie24RGB(0, 0).b, 50);
}

TEST(PreviewsDialog, OkThroughTheProcessingObjectChangesTheImageAndCancelDoesNot) {
  TVazuzAdView view;
  Gradient(*view.IEBitmap(), 300, 200);
  view.Update();
  TIEBitmap before;
  before.Assign(view.IEBitmap());
  TVazuzAdProc& proc = *view.Proc();

  WhenShown([](TIEPreviewsForm& f) {
    f.SetActivePage(peHSV);
    f.findChild<QSlider*>(QStringLiteral("HSV_V"))->setValue(-30);
    f.findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
  });
  EXPECT_FALSE(proc.DoPreviews(TPreviewEffects{peHSV, peRGB}));
  EXPECT_EQ(Bytes(*view.IEBitmap()), Bytes(before));
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(proc.IPDialogParams().HSV_V, 0) << "a cancelled dialog's values were kept";
  EXPECT_EQ(proc.IPDialogParams().DialogWidth, 619);
  EXPECT_EQ(proc.IPDialogParams().DialogLeft, -1) << "an unmoved dialog stored its place";

  WhenShown([](TIEPreviewsForm& f) {
    f.SetActivePage(peHSV);
    f.findChild<QSlider*>(QStringLiteral("HSV_V"))->setValue(-30);
    f.findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
  });
  ASSERT_TRUE(proc.DoPreviews(TPreviewEffects{peHSV, peRGB}));
  TIEBitmap want;
  want.Assign(&before);
  TVazuzAdProc::CreateFromBitmap(&want)->HSVvar(0, 0, -30);
  EXPECT_EQ(Bytes(*view.IEBitmap()), Bytes(want));
  ASSERT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), EffectOperationName(peHSV, false));
  EXPECT_EQ(proc.IPDialogParams().Operation, peHSV);
  EXPECT_EQ(proc.PreviewsLog().Count(), 1);
  proc.Undo();
  EXPECT_EQ(Bytes(*view.IEBitmap()), Bytes(before));
}

TEST(PreviewsDialog, FilterFilesLoadIntoThePageAndOthersAreRefusedWithAMessage) {
  QTemporaryDir dir;
  const TGraphFilter edges{{{-1, -1, -1}, {-1, 8, -1}, {-1, -1, -1}}, 1};
  const String good = dir.filePath(QStringLiteral("edges.flt"));
  IESaveFilterFile(good, edges);
  const String bad = dir.filePath(QStringLiteral("other.flt"));
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x01\x03\x05", 3) + QByteArray(40, '\x01'));
  }
  const String missing = dir.filePath(QStringLiteral("missing.flt"));

  TRequest r(64, 48, TPreviewEffects{peUserFilt});
  r.Effect.Operation = peUserFilt;
  TIEPreviewsForm form(r.Request);
  const TGraphFilter identity = form.Effect().UserFilter_Values;
  TMessageRecorder messages;
  form.LoadFilter(bad);
  form.LoadFilter(missing);
  EXPECT_EQ(form.Effect().UserFilter_Values, identity);
  ASSERT_EQ(messages.Messages.size(), 2);
  EXPECT_EQ(messages.Messages[0], bad + QStringLiteral(" is not a filter file."));
  EXPECT_TRUE(messages.Messages[1].startsWith(QStringLiteral("The filter file could not be opened: ")))
      << messages.Messages[1].toStdString();

  form.LoadFilter(good);
  EXPECT_EQ(form.Effect().UserFilter_Values, edges);
  EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("UserFilter_11"))->value(), 8);
  EXPECT_NE(Bytes(*form.ResultView->IEBitmap()), Bytes(*form.OriginalView->IEBitmap()));
  // What the page saves reads back as the kernel shown.
  form.findChild<QSpinBox*>(QStringLiteral("UserFilter_Divisor"))->setValue(3);
  const String saved = dir.filePath(QStringLiteral("saved.flt"));
  form.SaveFilter(saved);
  TGraphFilter back;
  IELoadFilterFile(back, saved);
  EXPECT_EQ(back.Divisor, 3);
  EXPECT_EQ(back.Values[1][1], 8);
  EXPECT_EQ(messages.Messages.size(), 2);
}

}  // namespace

// The previews dialog as a user works it: its pages, the result of a moved
// control on the shrunk picture, OK and Cancel through the processing
// object's command, the user filter files it loads and refuses, the
// Fourier page (judged by numpy's FFT) and the transparency page.
#include "imaging/view/previews_dialog.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/processing/engine/image_effect_apply.h"
#include "imaging/processing/filter/filter_file.h"
#include "imaging/processing/filter/fourier_image.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/view/color_curve.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/controls/color_button.h"
#include "testsupport/message_recorder.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <cstring>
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
  // Every page name shows whole, with no scroll bar under the list.
  every.show();
  QApplication::processEvents();
  for (int i = 0; i < every.PagesList->count(); ++i) {
    const QString name = every.PagesList->item(i)->text();
    EXPECT_LE(every.PagesList->fontMetrics().horizontalAdvance(name), every.PagesList->viewport()->width())
        << name.toStdString();
  }
  EXPECT_FALSE(every.PagesList->horizontalScrollBar()->isVisible());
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

// numpy's account of the Fourier page on picture B: each plane (the grey
// level, or red, green and blue) centred in the N x N square and divided by
// its largest value, transformed, the disks cleared (radii in the square's
// own coordinates, below 0 left out), transformed back, the absolute values
// stretched to 0..255 and cut back to the picture; the pixels as our
// bitmaps hold them. Empty when numpy fails.
std::vector<uint8_t> NumpyFourierPage(TIEBitmap& B, int32_t N, bool Gray, int32_t HiPass, int32_t LoPass) {
  int32_t cr = 0, cg = 0, cb = 0;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cr, cg, cb);
  const QString script = QStringLiteral(
      "import sys, numpy as np\n"
      "w, h, n, gray, hi, lo, cr, cg, cb = map(int, sys.argv[1:10])\n"
      "px = np.frombuffer(sys.stdin.buffer.read(), dtype=np.uint8).reshape(h, w, 3).astype(np.int64)\n"
      "planes = [(px[:, :, 2] * cr + px[:, :, 1] * cg + px[:, :, 0] * cb) // 100] if gray else "
      "[px[:, :, 2], px[:, :, 1], px[:, :, 0]]\n"
      "ox, oy = (n - w) // 2, (n - h) // 2\n"
      "i, j = np.indices((n, n))\n"
      "d = np.floor(np.sqrt((i - n // 2) ** 2 + (j - n // 2) ** 2))\n"
      "out = []\n"
      "for p in planes:\n"
      "    a = np.zeros((n, n))\n"
      "    a[oy:oy + h, ox:ox + w] = p\n"
      "    a /= max(a.max(), 1)\n"
      "    f = np.fft.fftshift(np.fft.fft2(a))\n"
      "    if hi >= 0: f[d <= hi] = 0\n"
      "    if lo >= 0: f[d > lo] = 0\n"
      "    r = np.abs(np.fft.ifft2(np.fft.ifftshift(f)).real)\n"
      "    span = r.max() - r.min()\n"
      "    out.append(np.trunc((r - r.min()) * (255 / span if span > 0 else 0))[oy:oy + h, ox:ox + w])\n"
      "bgr = [out[0]] * 3 if gray else [out[2], out[1], out[0]]\n"
      "sys.stdout.buffer.write(np.clip(np.stack(bgr, axis=-1), 0, 255).astype(np.uint8).tobytes())\n");
  QStringList args{QStringLiteral("-c"), script};
  for (const int32_t v : {B.Width(), B.Height(), N, int32_t(Gray), HiPass, LoPass, cr, cg, cb})
    args << QString::number(v);
  const std::vector<uint8_t> in = Bytes(B);
  const auto r = outside_tools::RunTool(outside_tools::NumpyPython(), args, outside_tools::ToByteArray(in));
  if (!r.Ok() || size_t(r.Out.size()) != in.size()) return {};
  return outside_tools::ToVector(r.Out);
}

// The largest difference of two equally long byte lists.
int LargestDifference(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
  int worst = 0;
  for (size_t i = 0; i < A.size() && i < B.size(); ++i) worst = std::max(worst, std::abs(int(A[i]) - int(B[i])));
  return worst;
}

void SetSpin(TIEPreviewsForm& Form, const char* Name, int Value) {
  auto* spin = Form.findChild<QSpinBox*>(QString::fromLatin1(Name));
  ASSERT_NE(spin, nullptr) << Name;
  spin->setValue(Value);
}

TEST(PreviewsDialog, TheFourierPageClearsDisksAndZonesAsNumpyDoes) {
  // 48 x 40 is shown whole; its frequency image, the page's coordinates,
  // has the side 128 and its transform 64: the page's radii are halved.
  TRequest r(48, 40, TPreviewEffects{peFFT, peTransparency});
  r.Effect.Operation = peFFT;
  TIEPreviewsForm form(r.Request);
  ASSERT_EQ(form.ActivePage(), peFFT);
  TIEBitmap* small = form.OriginalView->IEBitmap();
  auto* spectrum = form.findChild<TVazuzAdView*>(QStringLiteral("FFT_Spectrum"));
  ASSERT_NE(spectrum, nullptr);
  EXPECT_EQ(spectrum->IEBitmap()->Width(), 64);
  EXPECT_EQ(spectrum->IEBitmap()->Height(), 64);
  // Nothing to clear yet: the picture as it is.
  EXPECT_EQ(Bytes(*form.ResultView->IEBitmap()), Bytes(*small));
  EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("FFT_HiPass"))->maximum(), 128);

  struct Case {
    const char* what;
    bool gray;
    int32_t hiPass, loPass;  // in the page's coordinates
  };
  const Case cases[] = {
      {"grey, the mean removed", true, 0, -1},
      {"grey, high frequencies removed", true, -1, 20},
      {"colour, a wider high-pass disk", false, 6, -1},
      {"colour, a band between both disks", false, 4, 40},
  };
  const bool numpy = !outside_tools::NumpyPython().isEmpty();
  if (!numpy) std::printf("python3 with numpy is not installed: the Fourier page is not judged by numpy\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form.findChild<QCheckBox*>(QStringLiteral("FFT_GrayScale"))->setChecked(c.gray);
    SetSpin(form, "FFT_HiPass", c.hiPass);
    SetSpin(form, "FFT_LoPass", c.loPass);
    const std::vector<uint8_t> shown = Bytes(*form.ResultView->IEBitmap());
    EXPECT_NE(shown, Bytes(*small));
    // What OK does to a picture of this size is what the page shows.
    TIEBitmap applied;
    applied.Assign(small);
    ASSERT_TRUE(IEApplyImageEffect(&applied, form.Effect(), ProgressInit(nullptr, nullptr, nullptr)));
    EXPECT_EQ(Bytes(applied), shown);
    if (numpy) {
      const auto half = [](int32_t v) { return v < 0 ? v : v / 2; };
      const std::vector<uint8_t> want = NumpyFourierPage(*small, 64, c.gray, half(c.hiPass), half(c.loPass));
      ASSERT_EQ(want.size(), shown.size());
      // Single precision against double: a truncated value may fall one lower.
      EXPECT_LE(LargestDifference(shown, want), 1);
    }
  }

  // The page's values are kept in the effect and shown again by a new form.
  SetSpin(form, "FFT_Left", 60);
  SetSpin(form, "FFT_Top", 62);
  SetSpin(form, "FFT_Right", 70);
  SetSpin(form, "FFT_Bottom", 66);
  const TIEImageEffect& kept = form.Effect();
  EXPECT_EQ(kept.FFT_Left(), 60);
  EXPECT_EQ(kept.FFT_Bottom(), 66);
  TIEFtDisks disks;
  ASSERT_TRUE(IEFtDisksFromBytes(kept.FFT_Selection->Memory(), size_t(kept.FFT_Selection->Size()), disks));
  EXPECT_EQ(disks.HiPass, 4);
  EXPECT_EQ(disks.LoPass, 40);
  r.Effect.Assign(kept);
  TIEPreviewsForm again(r.Request);
  EXPECT_EQ(again.findChild<QSpinBox*>(QStringLiteral("FFT_HiPass"))->value(), 4);
  EXPECT_EQ(again.findChild<QSpinBox*>(QStringLiteral("FFT_LoPass"))->value(), 40);
  EXPECT_EQ(again.findChild<QSpinBox*>(QStringLiteral("FFT_Top"))->value(), 62);
  EXPECT_FALSE(again.findChild<QCheckBox*>(QStringLiteral("FFT_GrayScale"))->isChecked());
  EXPECT_EQ(Bytes(*again.ResultView->IEBitmap()), Bytes(*form.ResultView->IEBitmap()));

  // A selection stored in another form than ours: off on the page, the
  // picture unchanged, and OK refuses it.
  r.Effect.FFT_Selection->Clear();
  r.Effect.FFT_Selection->Write("\x01\x02\x03", 3);
  TIEPreviewsForm foreign(r.Request);
  EXPECT_EQ(foreign.findChild<QSpinBox*>(QStringLiteral("FFT_HiPass"))->value(), -1);
  EXPECT_EQ(foreign.findChild<QSpinBox*>(QStringLiteral("FFT_HiPass"))->text(), QStringLiteral("Off"));
  EXPECT_EQ(Bytes(*foreign.ResultView->IEBitmap()), Bytes(*small));
  TIEBitmap refused;
  refused.Assign(small);
  EXPECT_FALSE(IEApplyImageEffect(&refused, foreign.Effect(), ProgressInit(nullptr, nullptr, nullptr)));
}

TEST(PreviewsDialog, TheMeanRemovedFromAFlatPictureLeavesItFlat) {
  // A flat square has only its zero frequency: without it every value is
  // 0, and with a low-pass disk every value is the same; either way the
  // stretch has no range and gives black. A flat picture that does not
  // fill its square is a box on black: without its mean the box is one
  // brightest value.
  struct Case {
    int32_t w, h;
    const char* setting;
    int32_t radius;
    bool black;
  };
  const Case cases[] = {
      {32, 32, "FFT_HiPass", 0, true},
      {32, 32, "FFT_LoPass", 3, true},
      {40, 30, "FFT_HiPass", 0, false},
  };
  for (const Case& c : cases)
    for (const bool gray : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.setting << (gray ? " grey" : " colour"));
      TRequest r(c.w, c.h, TPreviewEffects{peFFT});
      r.Original.Fill(TRGBA{0x30, 0x80, 0xC0, 255});
      r.Effect.Operation = peFFT;
      r.Effect.FFT_GrayScale = gray;
      TIEPreviewsForm form(r.Request);
      SetSpin(form, c.setting, c.radius);
      const std::vector<uint8_t> shown = Bytes(*form.ResultView->IEBitmap());
      if (c.black) {
        EXPECT_EQ(shown, std::vector<uint8_t>(size_t(c.w * c.h * 3), 0));
      } else {
        EXPECT_GE(*std::min_element(shown.begin(), shown.end()), 254);
      }
    }
}

TEST(PreviewsDialog, TheTransparencyPageMakesTheChosenPixelsTransparent) {
  // 600 x 300 is previewed at 480 x 240: the point is shrunk with it.
  struct Case {
    const char* what;
    int32_t method;
    std::function<void(TVazuzAdProc&, const TRGB& Key)> direct;
  };
  const Case cases[] = {
      {"a colour", 0, [](TVazuzAdProc& p, const TRGB& Key) { p.SetTransparentColors(Key, 0, 0); }},
      {"alpha cast from a point", 1, [](TVazuzAdProc& p, const TRGB&) { p.CastAlpha(80, 40, 0, 20, 0, false); }},
      {"a chroma key", 2,
       [](TVazuzAdProc& p, const TRGB& Key) { p.RemoveChromaKey(Key, 0.21, 30, 0, 0, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRequest r(600, 300, TPreviewEffects{peTransparency, peFFT});
    r.Effect.Operation = peTransparency;
    TIEPreviewsForm form(r.Request);
    ASSERT_EQ(form.ActivePage(), peTransparency);
    TIEBitmap* small = form.OriginalView->IEBitmap();
    const TRGB key = small->GetPixels_ie24RGB(80, 40);
    auto* method = form.findChild<QComboBox*>(QStringLiteral("Transparency_Method"));
    method->setCurrentIndex(method->findData(c.method));
    form.findChild<TOfficeColorButton*>(QStringLiteral("Transparency_SourceColor"))
        ->SetSelectedColor(TColor(key.r | key.g << 8 | key.b << 16));
    form.findChild<QSlider*>(QStringLiteral("Transparency_ColorTolerance"))->setValue(c.method == 1 ? 20 : 0);
    form.findChild<QSlider*>(QStringLiteral("Transparency_OriginX"))->setValue(100);
    form.findChild<QSlider*>(QStringLiteral("Transparency_OriginY"))->setValue(50);
    EXPECT_EQ(form.Effect().Transparency_OriginX, 100) << "the effect keeps the image's measure";

    TIEBitmap* shown = form.ResultView->IEBitmap();
    ASSERT_TRUE(shown->HasAlphaChannel(false));
    EXPECT_EQ(shown->Alpha(80, 40), 0) << "the chosen colour is not transparent";
    EXPECT_EQ(shown->Alpha(0, 239), 255);
    TIEBitmap want;
    want.Assign(small);
    c.direct(*TVazuzAdProc::CreateFromBitmap(&want), key);
    EXPECT_EQ(Bytes(*shown), Bytes(want));
    std::vector<uint8_t> alphaShown, alphaWant;
    for (int32_t y = 0; y < want.Height(); ++y)
      for (int32_t x = 0; x < want.Width(); ++x) {
        alphaShown.push_back(shown->Alpha(x, y));
        alphaWant.push_back(want.Alpha(x, y));
      }
    EXPECT_EQ(alphaShown, alphaWant);
  }
}

TEST(PreviewsDialog, OkOnTheFourierPageChangesTheWholeImageInOneUndoStep) {
  TVazuzAdView view;
  // Just over the previews' size: the preview is shrunk, the transform of
  // the whole image is 512 on the side.
  Gradient(*view.IEBitmap(), 500, 300);
  view.Update();
  TIEBitmap before;
  before.Assign(view.IEBitmap());
  TVazuzAdProc& proc = *view.Proc();
  WhenShown([](TIEPreviewsForm& f) {
    f.SetActivePage(peFFT);
    f.findChild<QCheckBox*>(QStringLiteral("FFT_GrayScale"))->setChecked(false);
    f.findChild<QSpinBox*>(QStringLiteral("FFT_HiPass"))->setValue(2);
    f.findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
  });
  ASSERT_TRUE(proc.DoPreviews(TPreviewEffects{peFFT, peRGB}));
  // The disk in the coordinates of the whole image's frequency image.
  TIEBitmap want;
  want.Assign(&before);
  FTEditCore(&want, TIEFtDisks{2, -1}, 0, 0, -1, 0, false, nullptr, nullptr);
  EXPECT_EQ(Bytes(*view.IEBitmap()), Bytes(want));
  EXPECT_NE(Bytes(*view.IEBitmap()), Bytes(before));
  ASSERT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), EffectOperationName(peFFT, false));
  proc.Undo();
  EXPECT_EQ(Bytes(*view.IEBitmap()), Bytes(before));
}

}  // namespace

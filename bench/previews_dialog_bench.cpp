// The previews dialog on a 24-megapixel photograph: the time from a moved
// control to the result shown (the effect worked out on the shrunk copy and
// the view repainted), median of many moves, for the pages whose work
// differs most; then opening the dialog (the shrinking) and, for scale, the
// same effect applied to the whole image, which happens once on OK. The
// dialog's aim is under 100 ms a move.
#include "bench/bench_images.h"
#include "imaging/processing/engine/image_effect_apply.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/startup/ie_startup.h"
#include "imaging/view/previews_dialog.h"
#include "imaging/view/vazuzad_view.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

namespace {

constexpr int32_t kWidth = 6000, kHeight = 4000;
constexpr int kMoves = 21;

double Ms(const std::function<void()>& Work) {
  const auto t0 = std::chrono::steady_clock::now();
  Work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The photograph stretched to 24 megapixels, or a made picture without one.
std::unique_ptr<TIEBitmap> Picture(const char*& Source) {
  auto big = std::make_unique<TIEBitmap>();
  big->Allocate(kWidth, kHeight, ie24RGB);
  if (auto photo = BenchPhoto()) {
    IEResampleFastLinear24(photo.get(), big.get(), {}, nullptr);
    Source = "the photograph stretched to 6000 x 4000";
    return big;
  }
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      big->SetPixels_ie24RGB(x, y, TRGB{uint8_t(x / 24), uint8_t(y / 16), uint8_t((x ^ y) & 0xFF)});
  Source = "a made picture of 6000 x 4000";
  return big;
}

struct TPageMove {
  TPreviewEffect Page;
  const char* Control;
  double Low, High;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  StaticInitialization();
  const char* source = "";
  std::unique_ptr<TIEBitmap> image = Picture(source);
  std::printf("previews dialog on %s (%.1f megapixels), previews at %d pixels on the longer side\n", source,
              kWidth * double(kHeight) / 1e6, kPreviewEdge);

  TIEImageEffect effect;
  TIEPreviewsDialogRequest request;
  request.Effects = TPreviewEffects{peAll};
  request.Original = image.get();
  request.Effect = &effect;
  std::unique_ptr<TIEPreviewsForm> form;
  std::vector<double> opening;
  for (int i = 0; i < 5; ++i) {
    form.reset();
    opening.push_back(Ms([&] {
      form = std::make_unique<TIEPreviewsForm>(request);
      form->show();
      QApplication::processEvents();
    }));
  }
  std::printf("%-22s %8.2f ms\n", "opening the dialog", Median(opening));

  const TPageMove moves[] = {
      {peContrast, "Contrast_Brightness", -60, 60}, {peHSV, "HSV_S", -80, 80},
      {peRGB, "RGB_R", -100, 100},                  {peGamma, "GammaCorrection_Value", 0.5, 2.5},
      {peSharpen, "Sharpen_Sharpen", 5, 60},        {peUserFilt, "UserFilter_11", 2, 12},
      {peSmoothing, "Smooth_Strength", 1, 12},      {peOtherEffects, "Wave_Amplitude", 10, 200},
      {peFFT, "FFT_HiPass", 0, 40},                 {peTransparency, "Transparency_ColorTolerance", 5, 60},
  };
  double worst = 0;
  for (const TPageMove& m : moves) {
    form->SetActivePage(m.Page);
    QApplication::processEvents();
    QObject* control = form->findChild<QObject*>(QString::fromLatin1(m.Control));
    if (!control) {
      std::printf("%-22s no control %s\n", qPrintable(EffectOperationName(m.Page, false)), m.Control);
      continue;
    }
    std::vector<double> times;
    for (int i = 0; i < kMoves; ++i) {
      const double v = m.Low + (m.High - m.Low) * (i % 2 ? i : kMoves - i) / kMoves;
      times.push_back(Ms([&] {
        if (auto* slider = qobject_cast<QAbstractSlider*>(control))
          slider->setValue(int(v));
        else if (auto* spin = qobject_cast<QSpinBox*>(control))
          spin->setValue(int(v));
        else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(control))
          dspin->setValue(v);
        form->ResultView->repaint();
      }));
    }
    const double median = Median(times);
    worst = std::max(worst, median);
    TIEBitmap whole;
    whole.Assign(image.get());
    TIEImageEffect e;
    e.Assign(form->Effect());
    // The whole image may be refused (a Fourier transform past its largest
    // side): the move is measured all the same.
    String refused;
    const double full = Ms([&] {
      try {
        IEApplyImageEffect(&whole, e, ProgressInit(nullptr, nullptr, nullptr));
      } catch (const std::exception& x) {
        refused = QString::fromLocal8Bit(x.what());
      }
    });
    if (refused.isEmpty())
      std::printf("%-22s %8.2f ms a move (%s), %8.1f ms on the whole image\n",
                  qPrintable(EffectOperationName(m.Page, false)), median, m.Control, full);
    else
      std::printf("%-22s %8.2f ms a move (%s), the whole image refused: %s\n",
                  qPrintable(EffectOperationName(m.Page, false)), median, m.Control, qPrintable(refused));
  }
  std::printf("slowest page: %.2f ms a move (aim: under 100 ms)\n", worst);
  std::fflush(stdout);
  form.reset();
  StaticFinalization();
  return 0;
}

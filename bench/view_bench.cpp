// Painting a 24-megapixel photo (6000 x 4000) in a 1600 x 1000 image view:
// at fit zoom (nearest, and with the fast linear filter the view applies
// once zooming rests) and at 100 % while scrolling, each frame one
// synchronous repaint of the widget. Beside it the usual Qt way: a QLabel
// showing a QPixmap scaled by Qt (fast and smooth) at fit, and a QLabel in a
// QScrollArea scrolled by the same steps at 100 %. Printed: time per frame,
// ours / Qt.
#include <algorithm>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "bench/ratio_reporter.h"
#include "imaging/pixel/strip_pool.h"
#include "imaging/startup/ie_startup.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/graphics/bitmap.h"

namespace {

constexpr int32_t kSrcW = 6000, kSrcH = 4000;
constexpr int32_t kViewW = 1600, kViewH = 1000;
constexpr int32_t kScrollStep = 37;

struct Fixture {
  TVazuzAdView view;
  QPixmap pixmap;
  QLabel label;
  QScrollArea area;
  QLabel* areaLabel = new QLabel;  // owned by the area
  Fixture() {
    TIEBitmap* b = view.IEBitmap();
    b->SetMinFileSize(int64_t(1) << 40);  // memory: painting is measured, not the disk
    if (!b->Allocate(kSrcW, kSrcH, ie24RGB, -1, 255)) {
      std::fprintf(stderr, "cannot allocate %d x %d\n", kSrcW, kSrcH);
      std::exit(1);
    }
    // Smooth gradients with grain, like a photo.
    std::mt19937 gen(11);
    QImage q(kSrcW, kSrcH, QImage::Format_BGR888);
    for (int32_t y = 0; y < kSrcH; ++y) {
      auto* row = static_cast<uint8_t*>(b->GetScanline(y));
      for (int32_t x = 0; x < kSrcW; ++x) {
        row[x * 3] = uint8_t((x * 255 / kSrcW + int32_t(gen() % 16)) & 0xFF);
        row[x * 3 + 1] = uint8_t((y * 255 / kSrcH + int32_t(gen() % 16)) & 0xFF);
        row[x * 3 + 2] = uint8_t(((x + y) / 40) & 0xFF);
      }
      std::memcpy(q.scanLine(y), row, size_t(kSrcW) * 3);
    }
    pixmap = QPixmap::fromImage(q);
    view.resize(kViewW, kViewH);
    view.show();
    label.resize(kViewW, kViewH);
    label.setAlignment(Qt::AlignCenter);
    label.show();
    areaLabel->setPixmap(pixmap);
    area.setWidget(areaLabel);
    area.resize(kViewW, kViewH);
    area.show();
    QApplication::processEvents();
  }
};

Fixture* gFixture = nullptr;

void ViewFit(benchmark::State& state, TResampleFilter Filter) {
  TVazuzAdView& v = gFixture->view;
  v.SetDelayZoomFilter(false);
  v.SetZoomFilter(Filter);
  v.Fit();
  for (auto _ : state) {
    v.Update();  // the image part is drawn again, as after a load or a zoom
    v.repaint();
  }
}

void ViewScroll(benchmark::State& state) {
  TVazuzAdView& v = gFixture->view;
  v.SetZoomFilter(rfFastLinear);  // at 100 % no filter applies
  v.SetZoom(100);
  int32_t x = 0;
  for (auto _ : state) {
    x = (x + kScrollStep) % (v.MaxViewX() + 1);
    v.SetViewXY(x, x / 2);
    v.repaint();
  }
}

void LabelFit(benchmark::State& state, Qt::TransformationMode Mode) {
  Fixture& f = *gFixture;
  for (auto _ : state) {
    f.label.setPixmap(f.pixmap.scaled(kViewW, kViewH, Qt::KeepAspectRatio, Mode));
    f.label.repaint();
  }
}

void LabelScroll(benchmark::State& state) {
  Fixture& f = *gFixture;
  QScrollBar* h = f.area.horizontalScrollBar();
  QScrollBar* vbar = f.area.verticalScrollBar();
  int32_t x = 0;
  for (auto _ : state) {
    x = (x + kScrollStep) % (h->maximum() + 1);
    h->setValue(x);
    vbar->setValue(std::min(x / 2, vbar->maximum()));
    f.area.viewport()->repaint();
  }
}

// Once: the view's fit picture and Qt's fast scaling show the same image.
void CompareOnce() {
  Fixture& f = *gFixture;
  f.view.SetZoomFilter(rfNone);
  f.view.Fit();
  f.view.repaint();
  const QImage qt = f.pixmap.scaled(kViewW, kViewH, Qt::KeepAspectRatio, Qt::FastTransformation)
                        .toImage()
                        .convertToFormat(QImage::Format_BGR888);
  const TIEViewLayout l = f.view.Layout();
  double sum = 0;
  int64_t n = 0;
  for (int32_t y = 0; y < std::min(qt.height(), l.ExtentY); y += 3) {
    const auto* ours = static_cast<const uint8_t*>(f.view.BackBuffer()->ScanLine(l.ImageTop() + y));
    const uint8_t* peer = qt.constScanLine(y);
    for (int32_t x = 0; x < std::min(qt.width(), l.ExtentX) * 3; ++x, ++n)
      sum += std::abs(int(ours[(l.ImageLeft()) * 3 + x]) - int(peer[x]));
  }
  std::printf("fit picture: %d x %d at %.3f %%, mean difference to Qt's fast scaling %.2f of 255\n", l.ExtentX,
              l.ExtentY, f.view.Zoom(), n ? sum / double(n) : -1.0);
}

void Register() {
  auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  add("fit_nearest/view", [](benchmark::State& s) { ViewFit(s, rfNone); });
  add("fit_fast/qlabel", [](benchmark::State& s) { LabelFit(s, Qt::FastTransformation); });
  add("fit_filtered/view", [](benchmark::State& s) { ViewFit(s, rfFastLinear); });
  add("fit_smooth/qlabel", [](benchmark::State& s) { LabelFit(s, Qt::SmoothTransformation); });
  add("scroll_100/view", [](benchmark::State& s) { ViewScroll(s); });
  add("scroll_100/qscrollarea", [](benchmark::State& s) { LabelScroll(s); });
}

}  // namespace

// view_bench --demo <photo> <seconds>: the photo at fit (left) and at
// 100 % about its middle (right), for a look at the view on a real screen.
int Demo(const QString& Photo, int Seconds) {
  QWidget window;
  window.setWindowTitle(QStringLiteral("Image view: fit and 100 %"));
  auto* layout = new QHBoxLayout(&window);
  auto* fit = new TVazuzAdView;
  auto* actual = new TVazuzAdView;
  for (TVazuzAdView* v : {fit, actual}) {
    v->setFixedSize(640, 480);
    v->SetBackground(clBlack);
    v->SetZoomFilter(rfFastLinear);
    v->SetDelayZoomFilter(true);
    layout->addWidget(v);
    if (!v->IO()->LoadFromFile(Photo)) {
      std::fprintf(stderr, "cannot load %s\n", qPrintable(Photo));
      return 1;
    }
  }
  window.show();
  fit->Fit();
  actual->ZoomAt(320, 240, 100, true);
  actual->SetViewXY((actual->ExtentX() - 640) / 2, (actual->ExtentY() - 480) / 2);
  QTimer::singleShot(Seconds * 1000, &window, [] { QApplication::quit(); });
  return QApplication::exec();
}

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--demo") != 0)
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  StaticInitialization();
  if (argc >= 4 && std::strcmp(argv[1], "--demo") == 0) {
    const int rc = Demo(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    StaticFinalization();
    return rc;
  }
  benchmark::Initialize(&argc, argv);
  {
    Fixture fixture;
    gFixture = &fixture;
    CompareOnce();
    Register();
    // The view's render spreads its rows over the whole worker pool; Qt's
    // smooth scaling gets a thread pool of the same size.
    const int threads = IEWorkerPoolSize();
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    const char* made = "made 6000 x 4000";
    RatioReporter reporter({{"fit_nearest/view", "fit_fast/qlabel", made, threads},
                            {"fit_filtered/view", "fit_smooth/qlabel", made, threads},
                            {"scroll_100/view", "scroll_100/qscrollarea", made, threads}});
    // Five rounds, the order reversed every other round, as every benchmark here.
    std::vector<std::string> order = reporter.Names();
    for (int r = 0; r < 5; ++r) {
      reporter.RunRound(order);
      std::reverse(order.begin(), order.end());
    }
    reporter.PrintRatios();
    gFixture = nullptr;
  }
  benchmark::Shutdown();
  StaticFinalization();
  return 0;
}

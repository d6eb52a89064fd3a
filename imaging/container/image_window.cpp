#include "imaging/container/image_window.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The picture of the image window: the bitmap at the zoom the buttons set,
// fitted to the view when asked.
class TImageWindowPicture : public QLabel {
 public:
  TImageWindowPicture(QImage Image, bool AutoShrink, bool AutoStretch, QScrollArea* View)
      : fImage(std::move(Image)), fAutoShrink(AutoShrink), fAutoStretch(AutoStretch), fView(View) {
    setAlignment(Qt::AlignCenter);
    Refresh();
  }
  void Zoom(double Factor) {
    fZoom = std::clamp(fZoom * Factor, 0.01, 64.0);
    fFitted = false;
    Refresh();
  }
  void Refresh() {
    QSize size = fImage.size() * fZoom;
    const QSize room = fView->viewport()->size();
    const bool larger = size.width() > room.width() || size.height() > room.height();
    if (fFitted && ((larger && fAutoShrink) || (!larger && fAutoStretch)))
      size = fImage.size().scaled(room, Qt::KeepAspectRatio);
    setPixmap(QPixmap::fromImage(fImage.scaled(size.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                                               Qt::SmoothTransformation)));
    resize(size.expandedTo(room));
  }

 private:
  QImage fImage;
  bool fAutoShrink, fAutoStretch;
  QScrollArea* fView;
  double fZoom = 1.0;
  bool fFitted = true;  // the buttons leave the fitting
};

// The view keeps the picture fitted while the window is resized.
class TImageWindowView : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  TImageWindowPicture* Picture = nullptr;

 protected:
  void resizeEvent(QResizeEvent* Event) override {
    QScrollArea::resizeEvent(Event);
    if (Picture != nullptr) Picture->Refresh();
  }
};

// The client size of one side: Requested (<= 0: the image side and two
// borders), at least 200, at most 80% of the screen side.
int32_t ImageWindowSide(int32_t Requested, int32_t ImageSide, int32_t Border, int32_t ScreenSide) {
  const int64_t side = Requested <= 0 ? int64_t(ImageSide) + 2 * int64_t(Border) : Requested;
  if (side < 200) return 200;
  const double limit = 0.8 * ScreenSide;
  if (double(side) < limit) return int32_t(side);
  return int32_t(std::lrint(limit));
}

TIEImageWindowHook& ImageWindowHookSlot() {
  static TIEImageWindowHook hook;
  return hook;
}

}  // namespace

TIEImageWindowHook IESetImageWindowHook(TIEImageWindowHook Hook) {
  TIEImageWindowHook previous = std::move(ImageWindowHookSlot());
  ImageWindowHookSlot() = std::move(Hook);
  return previous;
}

void IEShowImageWindow(TIEBitmap* Bitmap, const String& Caption, bool AutoShrink, bool AutoStretch, int32_t Width,
                       int32_t Height, bool Maximized, bool ShowButtons) {
  if (Bitmap == nullptr) throw EIEException("Bitmap is invalid");
  const TIEImageWindowHook& hook = ImageWindowHookSlot();
  const String platform = QGuiApplication::platformName();
  const bool canBlock = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
                        platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
  if (!hook && !canBlock) return;

  // The image as the view shows it.
  TBitmap platformBitmap;
  Bitmap->CopyToTBitmap(&platformBitmap, false);
  const QImage image = platformBitmap.AsQImage().copy();

  QDialog form;
  form.setObjectName(QStringLiteral("FM1"));
  form.setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  form.setSizeGripEnabled(true);
  String caption = Caption;
  if (caption.isEmpty() && !Bitmap->Filename().isEmpty()) caption = QFileInfo(Bitmap->Filename()).fileName();
  if (caption.isEmpty()) caption = QStringLiteral("Preview");
  form.setWindowTitle(caption);

  auto* layout = new QVBoxLayout(&form);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new TImageWindowView(&form);
  view->setObjectName(QStringLiteral("IEV"));
  view->setAlignment(Qt::AlignCenter);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const TColor background = settings != nullptr ? settings->PreviewImageBackgroundColor() : TColor(0);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, QColor(int(background & 0xFF), int((background >> 8) & 0xFF),
                                            int((background >> 16) & 0xFF)));
  view->setPalette(palette);
  view->setBackgroundRole(QPalette::Window);
  auto* picture = new TImageWindowPicture(image, AutoShrink, AutoStretch, view);
  view->Picture = picture;
  view->setWidget(picture);
  layout->addWidget(view);

  if (ShowButtons && Bitmap->Width() > 200 && Bitmap->Height() > 200) {
    auto* buttons = new QHBoxLayout();
    auto* zoomIn = new QToolButton(&form);
    zoomIn->setObjectName(QStringLiteral("ZoomIn"));
    zoomIn->setText(QStringLiteral("+"));
    auto* zoomOut = new QToolButton(&form);
    zoomOut->setObjectName(QStringLiteral("ZoomOut"));
    zoomOut->setText(QStringLiteral("-"));
    QObject::connect(zoomIn, &QToolButton::clicked, picture, [picture] { picture->Zoom(1.25); });
    QObject::connect(zoomOut, &QToolButton::clicked, picture, [picture] { picture->Zoom(0.8); });
    buttons->addStretch();
    buttons->addWidget(zoomIn);
    buttons->addWidget(zoomOut);
    layout->addLayout(buttons);
  }

  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const int32_t borderX = settings != nullptr ? settings->BorderX() : 0;
  const int32_t borderY = settings != nullptr ? settings->BorderY() : 0;
  const int32_t width = ImageWindowSide(Width, Bitmap->Width(), borderX, area.width());
  const int32_t height = ImageWindowSide(Height, Bitmap->Height(), borderY, area.height());
  form.resize(width, height);
  form.move(area.center() - QPoint(width / 2, height / 2));
  if (Maximized) form.setWindowState(Qt::WindowMaximized);

  if (hook)
    hook(&form);
  else
    form.exec();
}

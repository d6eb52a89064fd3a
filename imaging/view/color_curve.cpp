#include "imaging/view/color_curve.h"

#include "imaging/processing/resample/resample.h"
#include "imaging/view/previews_dialog.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/dialogs.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr double kMargin = 6;
constexpr double kGrab = 6;  // how near the mouse must come to a point to take it

}  // namespace

TIEColorCurve::TIEColorCurve(QWidget* Parent) : QWidget(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setMinimumSize(180, 180);
}

void TIEColorCurve::AssignSource(TIEBitmap* Source, TVazuzAdView* Preview) {
  fPreview = Preview;
  fSmall.Allocate(1, 1, ie24RGB);
  if (Source && Source->Width() > 0 && Source->Height() > 0) {
    TIEBitmap rgb;
    TIEBitmap* from = Source;
    if (Source->PixelFormat() != ie24RGB) {
      rgb.Assign(Source);
      rgb.SetPixelFormat(ie24RGB);
      from = &rgb;
    }
    const double scale = std::min(1.0, double(kPreviewEdge) / std::max(from->Width(), from->Height()));
    const int32_t w = std::max(1, int32_t(std::lround(from->Width() * scale)));
    const int32_t h = std::max(1, int32_t(std::lround(from->Height() * scale)));
    if (w == from->Width() && h == from->Height()) {
      fSmall.Assign(from);
    } else {
      fSmall.Allocate(w, h, ie24RGB);
      IEResampleFastLinear24(from, &fSmall, {}, nullptr);
    }
  }
  Changed();
}

void TIEColorCurve::ApplyCurve(TIEBitmap* Bitmap) const {
  if (!Bitmap || Bitmap->Width() <= 0) return;
  if (Bitmap->PixelFormat() != ie24RGB) Bitmap->SetPixelFormat(ie24RGB);
  IEApplyColorCurves(Bitmap, fCurves);
}

bool TIEColorCurve::LoadCurveFromFile(const String& FileName) {
  try {
    IELoadCurveFile(FileName, fCurves);
  } catch (const std::exception& e) {
    MessageDlg(QStringLiteral("The curves preset ") + FileName + QStringLiteral(" could not be read: ") +
                   QString::fromLocal8Bit(e.what()),
               mtError, {mbOK});
    return false;
  }
  fCurrent = 0;
  Changed();
  return true;
}

void TIEColorCurve::ResetChannelCurve() {
  fCurves.Reset(fChannel);
  fCurrent = 0;
  Changed();
}

void TIEColorCurve::ResetAllCurves() {
  fCurves.ResetAll();
  fCurrent = 0;
  Changed();
}

void TIEColorCurve::SetChannel(TIECurveChannel Value) {
  fChannel = Value;
  fCurrent = 0;
  update();
}

void TIEColorCurve::SetCurves(const TIEColorCurves& Value) {
  fCurves = Value;
  fCurrent = 0;
  Changed();
}

void TIEColorCurve::Changed() {
  if (fPreview && fSmall.Width() > 0) {
    TIEBitmap* shown = fPreview->IEBitmap();
    shown->Assign(&fSmall);
    IEApplyColorCurves(shown, fCurves);
    fPreview->Update();
  }
  update();
  if (OnChange) OnChange();
}

QRectF TIEColorCurve::Box() const {
  const double side = std::max(10.0, std::min(width(), height()) - 2 * kMargin);
  return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

QPointF TIEColorCurve::ToScreen(const TIECurvePoint& P) const {
  const QRectF b = Box();
  return QPointF(b.left() + P.X * b.width() / 255, b.bottom() - P.Y * b.height() / 255);
}

TIECurvePoint TIEColorCurve::ToLevel(const QPointF& P) const {
  const QRectF b = Box();
  const auto level = [](double v) { return int32_t(std::clamp(std::lround(v * 255), 0L, 255L)); };
  return TIECurvePoint{level((P.x() - b.left()) / b.width()), level((b.bottom() - P.y()) / b.height())};
}

void TIEColorCurve::MovePoint(int32_t Index, int32_t X, int32_t Y) {
  TIECurve& c = Curve();
  const int32_t lo = Index > 0 ? c[size_t(Index - 1)].X + 1 : 0;
  const int32_t hi = Index + 1 < int32_t(c.size()) ? c[size_t(Index + 1)].X - 1 : 255;
  c[size_t(Index)] = TIECurvePoint{std::clamp(X, lo, hi), std::clamp(Y, 0, 255)};
}

void TIEColorCurve::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF b = Box();
  p.fillRect(rect(), palette().window());
  p.fillRect(b, Qt::white);
  p.setPen(QPen(Qt::gray, 1));
  p.drawRect(b);
  if (DisplayOptions & coGuidelines) {
    p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DotLine));
    for (int i = 1; i < 4; ++i) {
      p.drawLine(QPointF(b.left() + b.width() * i / 4, b.top()), QPointF(b.left() + b.width() * i / 4, b.bottom()));
      p.drawLine(QPointF(b.left(), b.top() + b.height() * i / 4), QPointF(b.right(), b.top() + b.height() * i / 4));
    }
    p.drawLine(b.bottomLeft(), b.topRight());
  }
  static const QColor colours[kCurveChannels] = {Qt::black, Qt::red, QColor(0, 160, 0), Qt::blue};
  const auto table = IECurveTable(fCurves.Curves[fChannel]);
  QPainterPath path;
  for (int x = 0; x < 256; ++x) {
    const QPointF at = ToScreen(TIECurvePoint{x, table[size_t(x)]});
    if (x == 0)
      path.moveTo(at);
    else
      path.lineTo(at);
  }
  p.setPen(QPen(colours[fChannel], 1.5));
  p.drawPath(path);
  const TIECurve& c = fCurves.Curves[fChannel];
  for (size_t i = 0; i < c.size(); ++i) {
    const QPointF at = ToScreen(c[i]);
    const QRectF r(at.x() - PointSize / 2.0, at.y() - PointSize / 2.0, PointSize, PointSize);
    p.setPen(QPen(int32_t(i) == fCurrent && hasFocus() ? Qt::darkBlue : colours[fChannel], 1));
    p.setBrush(PointFillColor == clNone ? QBrush(Qt::NoBrush) : QBrush(TColorToQColor(PointFillColor)));
    if (PointShape == iesEllipse)
      p.drawEllipse(r);
    else
      p.drawRect(r);
  }
  if ((DisplayOptions & coCursorSight) && b.contains(fMouse)) {
    p.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    p.drawLine(QPointF(fMouse.x(), b.top()), QPointF(fMouse.x(), b.bottom()));
    p.drawLine(QPointF(b.left(), fMouse.y()), QPointF(b.right(), fMouse.y()));
  }
}

void TIEColorCurve::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  TIECurve& c = Curve();
  const QPointF at = Event->position();
  fDragging = -1;
  for (size_t i = 0; i < c.size(); ++i) {
    const QPointF s = ToScreen(c[i]);
    if (std::abs(s.x() - at.x()) <= kGrab && std::abs(s.y() - at.y()) <= kGrab) fDragging = int32_t(i);
  }
  if (fDragging < 0 && Box().contains(at) && int32_t(c.size()) < kMaxCurvePoints) {
    const TIECurvePoint level = ToLevel(at);
    auto pos = std::find_if(c.begin(), c.end(), [&](const TIECurvePoint& p) { return p.X >= level.X; });
    if (pos == c.end() || pos->X != level.X) {
      pos = c.insert(pos, level);
      fDragging = int32_t(pos - c.begin());
      Changed();
    }
  }
  if (fDragging >= 0) fCurrent = fDragging;
  fDragOutside = false;
  update();
}

void TIEColorCurve::mouseMoveEvent(QMouseEvent* Event) {
  fMouse = Event->position();
  if (fDragging < 0) {
    if (DisplayOptions & coCursorSight) update();
    return;
  }
  TIECurve& c = Curve();
  const bool inner = fDragging > 0 && fDragging + 1 < int32_t(c.size());
  // An inner point dragged well out of the square is about to go.
  fDragOutside = inner && !Box().adjusted(-20, -20, 20, 20).contains(fMouse);
  const TIECurvePoint level = ToLevel(fMouse);
  MovePoint(fDragging, level.X, level.Y);
  Changed();
}

void TIEColorCurve::mouseReleaseEvent(QMouseEvent*) {
  if (fDragging >= 0 && fDragOutside) {
    Curve().erase(Curve().begin() + fDragging);
    fCurrent = 0;
    Changed();
  }
  fDragging = -1;
  fDragOutside = false;
}

void TIEColorCurve::keyPressEvent(QKeyEvent* Event) {
  TIECurve& c = Curve();
  const int32_t n = int32_t(c.size());
  fCurrent = std::clamp(fCurrent, 0, n - 1);
  const TIECurvePoint p = c[size_t(fCurrent)];
  switch (Event->key()) {
    case Qt::Key_Left:
      fCurrent = std::max(0, fCurrent - 1);
      update();
      return;
    case Qt::Key_Right:
      fCurrent = std::min(n - 1, fCurrent + 1);
      update();
      return;
    case Qt::Key_Up:
      MovePoint(fCurrent, p.X, p.Y + 1);
      break;
    case Qt::Key_Down:
      MovePoint(fCurrent, p.X, p.Y - 1);
      break;
    case Qt::Key_PageUp:
      MovePoint(fCurrent, p.X, p.Y + 10);
      break;
    case Qt::Key_PageDown:
      MovePoint(fCurrent, p.X, p.Y - 10);
      break;
    case Qt::Key_Delete:
      if (fCurrent == 0 || fCurrent == n - 1) return;
      c.erase(c.begin() + fCurrent);
      fCurrent -= 1;
      break;
    default:
      QWidget::keyPressEvent(Event);
      return;
  }
  Changed();
}

void TIEColorCurve::leaveEvent(QEvent*) {
  fMouse = QPointF(-1, -1);
  if (DisplayOptions & coCursorSight) update();
}

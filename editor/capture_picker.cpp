#include "editor/capture_picker.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

TCapturePicker::TCapturePicker(const QImage& Desktop, const QRect& Place, int Square, bool ShowHint,
                               const QPoint& Pointer)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint),
      fDesktop(Desktop),
      fSquare(Square),
      fShowHint(ShowHint) {
  setObjectName(QStringLiteral("CapturePicker"));
  setWindowTitle(QStringLiteral("Capture Area"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setGeometry(Place);
  setFixedSize(Place.size());
  fMouse = Pointer;
}

QRect TCapturePicker::Choose() {
  show();
  raise();
  activateWindow();
  setFocus();
  QEventLoop loop;
  fLoop = &loop;
  if (!fDone) loop.exec();
  fLoop = nullptr;
  hide();
  return fChosen;
}

QRect TCapturePicker::SquareAt(const QPoint& Centre) const {
  QRect r(Centre.x() - fSquare / 2, Centre.y() - fSquare / 2, fSquare, fSquare);
  // Kept whole inside the grab when it is large enough.
  if (r.right() > fDesktop.width() - 1) r.moveRight(fDesktop.width() - 1);
  if (r.bottom() > fDesktop.height() - 1) r.moveBottom(fDesktop.height() - 1);
  if (r.left() < 0) r.moveLeft(0);
  if (r.top() < 0) r.moveTop(0);
  return r.intersected(fDesktop.rect());
}

QRect TCapturePicker::Between(const QPoint& A, const QPoint& B) {
  return QRect(std::min(A.x(), B.x()), std::min(A.y(), B.y()), std::abs(B.x() - A.x()), std::abs(B.y() - A.y()));
}

void TCapturePicker::Finish(const QRect& Chosen) {
  if (fDone) return;
  fChosen = Chosen.intersected(fDesktop.rect());
  fDone = true;
  if (fLoop) fLoop->quit();
}

void TCapturePicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, fDesktop);
  // The desktop dimmed outside what would be taken.
  QRect keep;
  if (fSquare > 0)
    keep = SquareAt(fMouse);
  else if (fDragging)
    keep = Between(fStart, fMouse);
  QRegion dim(rect());
  if (!keep.isEmpty()) dim -= QRegion(keep);
  p.setClipRegion(dim);
  p.fillRect(rect(), QColor(0, 0, 0, 90));
  p.setClipping(false);
  if (!keep.isEmpty()) {
    p.setPen(QPen(Qt::red, 1, Qt::DashLine));
    p.drawRect(keep.adjusted(0, 0, -1, -1));
  }
  if (fShowHint) {
    const QString hint = fSquare > 0 ? QStringLiteral("Click to capture %1 x %1 pixels; Esc cancels").arg(fSquare)
                                     : QStringLiteral("Drag a rectangle to capture; Esc cancels");
    const QRect box = p.fontMetrics().boundingRect(hint).adjusted(-6, -4, 6, 4).translated(16 + 6, 16 + 16);
    p.fillRect(box, QColor(255, 255, 225));
    p.setPen(Qt::black);
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.drawText(box, Qt::AlignCenter, hint);
  }
}

void TCapturePicker::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::RightButton) {
    Finish({});
    return;
  }
  if (Event->button() != Qt::LeftButton) return;
  const QPoint at = Event->position().toPoint();
  if (fSquare > 0) {
    Finish(SquareAt(at));
    return;
  }
  fDragging = true;
  fStart = fMouse = at;
  update();
}

void TCapturePicker::mouseMoveEvent(QMouseEvent* Event) {
  fMouse = Event->position().toPoint();
  update();
}

void TCapturePicker::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton || !fDragging) return;
  fDragging = false;
  const QRect r = Between(fStart, Event->position().toPoint());
  // A click without a drag takes nothing: the user may try again.
  if (r.width() < 2 || r.height() < 2) {
    update();
    return;
  }
  Finish(r);
}

void TCapturePicker::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape) {
    Finish({});
    return;
  }
  // Without a mouse the square is taken where the pointer stands.
  if (fSquare > 0 && (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)) {
    Finish(SquareAt(fMouse));
    return;
  }
  QWidget::keyPressEvent(Event);
}

void TCapturePicker::closeEvent(QCloseEvent* Event) {
  Finish({});
  Event->accept();
}

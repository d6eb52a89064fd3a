#include "platform/widgets/base/forms.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <limits>

TWindowState WindowState(const QWidget* Form) {
  if (Form == nullptr) return wsNormal;
  if (Form->isMinimized()) return wsMinimized;
  if (Form->isMaximized() || Form->isFullScreen()) return wsMaximized;
  return wsNormal;
}

void SetWindowState(QWidget* Form, TWindowState Value) {
  if (Form == nullptr) return;
  Qt::WindowStates s = Form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
  if (Value == wsMinimized) s |= Qt::WindowMinimized;
  if (Value == wsMaximized) s |= Qt::WindowMaximized;
  Form->setWindowState(s);
}

namespace {

void ChangeFlags(QWidget* Form, Qt::WindowFlags Flags) {
  if (Form->windowFlags() == Flags) return;
  const bool shown = Form->isVisible();
  const QRect bounds = Form->geometry();
  const Qt::WindowStates state = Form->windowState();
  Form->setWindowFlags(Flags);
  if (shown) {
    Form->setGeometry(bounds);
    Form->setWindowState(state);
    Form->show();
  }
}

}  // namespace

TFormBorderStyle BorderStyle(const QWidget* Form) {
  if (Form == nullptr) return bsSizeable;
  const Qt::WindowFlags f = Form->windowFlags();
  if (f & Qt::FramelessWindowHint) return bsNone;
  if ((f & Qt::Tool) == Qt::Tool) return (f & Qt::MSWindowsFixedSizeDialogHint) ? bsToolWindow : bsSizeToolWin;
  if ((f & Qt::Dialog) == Qt::Dialog && (f & Qt::MSWindowsFixedSizeDialogHint)) return bsDialog;
  if (f & Qt::MSWindowsFixedSizeDialogHint) return bsSingle;
  return bsSizeable;
}

void SetBorderStyle(QWidget* Form, TFormBorderStyle Value) {
  if (Form == nullptr) return;
  Qt::WindowFlags f = Form->windowFlags() & ~(Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint);
  switch (Value) {
    case bsNone: f |= Qt::FramelessWindowHint; break;
    case bsSingle:
    case bsDialog:
    case bsToolWindow: f |= Qt::MSWindowsFixedSizeDialogHint; break;
    case bsSizeable:
    case bsSizeToolWin: break;
  }
  f |= Qt::Window;
  ChangeFlags(Form, f);
}

bool StaysOnTop(const QWidget* Form) { return Form != nullptr && (Form->windowFlags() & Qt::WindowStaysOnTopHint); }

void SetStaysOnTop(QWidget* Form, bool Value) {
  if (Form == nullptr) return;
  Qt::WindowFlags f = Form->windowFlags();
  f.setFlag(Qt::WindowStaysOnTopHint, Value);
  ChangeFlags(Form, f);
}

void SetBounds(QWidget* Form, int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  if (Form == nullptr) return;
  Form->move(Left, Top);
  if (Width > 0 && Height > 0) Form->resize(Width, Height);
}

int32_t MonitorCount() { return int32_t(QGuiApplication::screens().size()); }

QScreen* MonitorOf(const QWidget* Form) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) return nullptr;
  if (Form == nullptr) return QGuiApplication::primaryScreen();
  const QRect frame = Form->frameGeometry();
  QScreen* best = nullptr;
  qint64 bestArea = 0;
  for (QScreen* s : screens) {
    const QRect part = s->geometry().intersected(frame);
    const qint64 area = part.isEmpty() ? 0 : qint64(part.width()) * part.height();
    if (area > bestArea) {
      bestArea = area;
      best = s;
    }
  }
  if (best != nullptr) return best;
  // Off every monitor: the one whose area is nearest to the window's centre.
  const QPoint c = frame.center();
  qint64 nearest = std::numeric_limits<qint64>::max();
  for (QScreen* s : screens) {
    const QRect g = s->geometry();
    const qint64 dx = c.x() < g.left() ? g.left() - c.x() : c.x() > g.right() ? c.x() - g.right() : 0;
    const qint64 dy = c.y() < g.top() ? g.top() - c.y() : c.y() > g.bottom() ? c.y() - g.bottom() : 0;
    if (dx * dx + dy * dy < nearest) {
      nearest = dx * dx + dy * dy;
      best = s;
    }
  }
  return best;
}

TRect MonitorBounds(int32_t Index) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* s = Index >= 0 && Index < screens.size() ? screens[Index] : QGuiApplication::primaryScreen();
  if (s == nullptr) return TRect();
  const QRect g = s->geometry();
  return TRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

int32_t MonitorIndexOf(const QWidget* Form) {
  QScreen* s = MonitorOf(Form);
  return s == nullptr ? -1 : int32_t(QGuiApplication::screens().indexOf(s));
}

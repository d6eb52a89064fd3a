#include "velora/velora_monitors.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

bool GoToMonitor(QWidget& Window, int32_t Monitor) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (Monitor < 0 || Monitor >= screens.size()) return false;
  QScreen* target = screens[Monitor];
  QScreen* current = Window.screen();
  if (current == target) return false;
  if (Window.isMaximized()) {
    Window.showNormal();
    Window.setGeometry(target->availableGeometry());
    Window.showMaximized();
    return true;
  }
  // The same offset from the new monitor's corner, clipped to nothing: a
  // window larger than the monitor keeps its size.
  const QPoint corner = current ? current->geometry().topLeft() : QPoint();
  const QPoint offset = Window.geometry().topLeft() - corner;
  QRect bounds = Window.geometry();
  bounds.moveTopLeft(target->geometry().topLeft() + offset);
  Window.setGeometry(bounds);
  return true;
}

TVeloraTray::TVeloraTray(QWidget& Window, QMenu& Menu) : fWindow(Window), fMenu(Menu) {
  // Made at once, shown or not, so that its tip follows the slides from the
  // first one on.
  fIcon = new QSystemTrayIcon(&fWindow);
  fIcon->setObjectName(QStringLiteral("TrayIcon1"));
  fIcon->setToolTip(fWindow.windowTitle());
  fIcon->setContextMenu(&fMenu);
  QObject::connect(fIcon, &QSystemTrayIcon::activated, &fWindow, [this](QSystemTrayIcon::ActivationReason Reason) {
    if (Reason == QSystemTrayIcon::Trigger) {
      fWindow.raise();
      fWindow.activateWindow();
      fMenu.popup(QCursor::pos());
    } else if (Reason == QSystemTrayIcon::DoubleClick) {
      ShowApplication();
    }
  });
}

TVeloraTray::~TVeloraTray() { delete fIcon; }

void TVeloraTray::Attach(QCheckBox* ShowTrayIcon) {
  fOption = ShowTrayIcon;
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    fOption->setEnabled(false);
    fOption->setToolTip(NoTrayNote);
  }
}

void TVeloraTray::ShowTrayIconClick() {
  const bool on = fOption && fOption->isChecked() && fOption->isEnabled();
  if (!on) {
    fIcon->hide();
    return;
  }
  if (fIcon->icon().isNull()) {
    // An icon the tray can show even where the program has none of its own.
    QIcon icon = fWindow.windowIcon();
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_DesktopIcon);
    fIcon->setIcon(icon);
  }
  fIcon->show();
}

void TVeloraTray::ShowApplication() {
  if (!fIcon->isVisible()) return;
  if (fWindow.isMinimized()) fWindow.showNormal();
  fWindow.show();
  fWindow.raise();
  fWindow.activateWindow();
}

void TVeloraTray::SetHint(const String& Hint) { fIcon->setToolTip(Hint); }

bool TPictureDrag::Move(QWidget& Window, const QPoint& Global) {
  const QPoint delta = Global - fLast;
  if (delta.isNull()) return false;
  fLast = Global;
  Window.move(Window.pos() + delta);
  fMoved = true;
  return true;
}

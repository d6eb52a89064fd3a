#include "velora/windows/desktop_cover.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QScreen>

QList<QRect> DesktopCoverRects(const QList<QRect>& Screens, int Shown) {
  QList<QRect> rects;
  for (int i = 0; i < Screens.size(); ++i)
    if (i != Shown) rects << Screens[i];
  return rects;
}

TVeloraDesktop::TVeloraDesktop(QObject* Parent) : QObject(Parent) {}

TVeloraDesktop::~TVeloraDesktop() = default;

void TVeloraDesktop::ShowCover(QScreen* Shown) {
  CloseCover();
  const QList<QScreen*> screens = QGuiApplication::screens();
  QList<QRect> geometries;
  for (QScreen* s : screens) geometries << s->geometry();
  const QList<QRect> rects = DesktopCoverRects(geometries, int(screens.indexOf(Shown)));
  for (const QRect& r : rects) {
    auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::Tool);
    window->setObjectName(QStringLiteral("VeloraDesktop"));
    window->setWindowTitle(QStringLiteral("Velora Desktop"));
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::black);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setGeometry(r);
    window->show();
    fWindows.push_back(std::move(window));
  }
}

void TVeloraDesktop::CloseCover() { fWindows.clear(); }

std::vector<QWidget*> TVeloraDesktop::Windows() const {
  std::vector<QWidget*> out;
  for (const auto& w : fWindows) out.push_back(w.get());
  return out;
}

TVeloraDesktop* GetVeloraDesktop(QObject* Owner) {
  static QPointer<TVeloraDesktop> cover;
  if (!cover) cover = new TVeloraDesktop(Owner);
  return cover;
}

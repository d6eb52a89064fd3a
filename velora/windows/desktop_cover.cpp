#include "velora/windows/desktop_cover.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QScreen>

TVeloraDesktop::TVeloraDesktop(QObject* Parent) : QObject(Parent) {}

TVeloraDesktop::~TVeloraDesktop() = default;

void TVeloraDesktop::ShowCover(QScreen* Shown) {
  CloseCover();
  const QList<QScreen*> screens = QGuiApplication::screens();
  const int shown = int(screens.indexOf(Shown));
  for (int i = 0; i < screens.size(); ++i) {
    if (i == shown) continue;
    const QRect r = screens[i]->geometry();
    auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::Tool);
    window->setObjectName(QStringLiteral("VeloraDesktop"));
    window->setWindowTitle(QStringLiteral("Velora Desktop"));
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::black);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    // The screen first: a window is kept on the screen it belongs to.
    window->setScreen(screens[i]);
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

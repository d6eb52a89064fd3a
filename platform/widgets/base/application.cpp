// The application hooks over QCoreApplication's signals and a watcher.
#include "platform/widgets/base/application.h"

#include <QApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

// ---- TIdleFileWatch ----

TIdleFileWatch::TIdleFileWatch(const String& FileName, std::function<void()> Work, int SlowIntervalMs, QObject* Owner)
    : QObject(Owner), fFileName(FileName), fWork(std::move(Work)) {
  fTimer = new QTimer(this);
  // A zero interval would turn the backstop into a busy loop.
  fTimer->setInterval(std::max(SlowIntervalMs, 100));
  connect(fTimer, &QTimer::timeout, this, [this] { Check(); });
}

TIdleFileWatch::~TIdleFileWatch() = default;

int TIdleFileWatch::SlowIntervalMs() const { return fTimer->interval(); }

void TIdleFileWatch::Start() {
  if (fActive) return;
  fActive = true;
  fWatcher = std::make_unique<QFileSystemWatcher>();
  connect(fWatcher.get(), &QFileSystemWatcher::directoryChanged, this, [this] { Changed(); });
  connect(fWatcher.get(), &QFileSystemWatcher::fileChanged, this, [this] { Changed(); });
  Rewatch();
  fTimer->start();
  Changed();
}

void TIdleFileWatch::Stop() {
  fActive = false;
  fTimer->stop();
  fWatcher.reset();
}

void TIdleFileWatch::Rewatch() {
  if (!fWatcher) return;
  const QFileInfo info(fFileName);
  const QString folder = info.absolutePath();
  if (!fWatcher->directories().contains(folder) && QFileInfo(folder).isDir()) fWatcher->addPath(folder);
  if (info.exists() && !fWatcher->files().contains(info.absoluteFilePath())) fWatcher->addPath(info.absoluteFilePath());
}

void TIdleFileWatch::Changed() {
  // Notices come in bursts while a file is written; one queued run serves them.
  if (fQueued) return;
  fQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        fQueued = false;
        if (fActive) Check();
      },
      Qt::QueuedConnection);
}

void TIdleFileWatch::Check() {
  if (fRunning || !fWork) return;
  // The work may end the program and so free this watch: run a copy and
  // touch the watch afterwards only while it exists.
  const std::function<void()> work = fWork;
  QPointer<TIdleFileWatch> self(this);
  fRunning = true;
  try {
    work();
  } catch (...) {
    // The work reports nothing; what failed is tried again at the next change.
  }
  if (!self) return;
  fRunning = false;
  Rewatch();
}

// ---- TApplicationEvents ----

TApplicationEvents& TApplicationEvents::Instance() {
  static TApplicationEvents* instance = new TApplicationEvents;
  return *instance;
}

TApplicationEvents::TApplicationEvents() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr) return;
  setParent(app);
  fActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
  fLastActive = QApplication::activeWindow();
  connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
    const bool active = State == Qt::ApplicationActive;
    if (active == fActive) return;
    fActive = active;
    if (active && OnActivate) OnActivate(nullptr);
    if (!active && OnDeactivate) OnDeactivate(nullptr);
  });
  connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget*) {
    QWidget* now = QApplication::activeWindow();
    if (now == fLastActive.data()) return;
    fLastActive = now;
    if (OnActiveFormChange) OnActiveFormChange(nullptr);
  });
  connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow*) {
    QWidget* now = QApplication::activeWindow();
    if (now == fLastActive.data()) return;
    fLastActive = now;
    if (OnActiveFormChange) OnActiveFormChange(nullptr);
  });
}

QWidget* TApplicationEvents::ActiveForm() { return QApplication::activeWindow(); }

void ProcessMessages() {
  if (QCoreApplication::instance() == nullptr) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TerminateApplication() {
  if (QCoreApplication::instance() == nullptr) return;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

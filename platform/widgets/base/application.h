// Hooks of the application object: work that the programs did at idle time
// (run here when a watched file changes and by a slow timer, never by a
// zero-interval timer), the application's activation and deactivation, the
// change of the active window, the message pump of long loops, and ending
// the application.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QFileSystemWatcher;
class QTimer;
class QWidget;

// Runs Work when FileName appears or changes (its folder is watched, so a
// file that does not exist yet is seen when it is written) and, as a
// backstop for file systems that report nothing, every SlowIntervalMs. Work
// is never entered twice at once; an exception it raises is swallowed (the
// file stays and is looked at again next time).
class TIdleFileWatch : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDefaultSlowIntervalMs = 2000;

  TIdleFileWatch(const String& FileName, std::function<void()> Work, int SlowIntervalMs = kDefaultSlowIntervalMs,
                 QObject* Owner = nullptr);
  ~TIdleFileWatch() override;

  const String& FileName() const { return fFileName; }
  int SlowIntervalMs() const;
  // Starts watching (and runs Work once, queued, for a file already there).
  void Start();
  void Stop();
  bool Active() const { return fActive; }
  // Runs Work now, as a change would.
  void Check();

 private:
  void Rewatch();
  void Changed();

  String fFileName;
  std::function<void()> fWork;
  std::unique_ptr<QFileSystemWatcher> fWatcher;
  QTimer* fTimer = nullptr;
  bool fActive = false;
  bool fRunning = false;
  bool fQueued = false;
};

// The application-wide events of the programs. One instance, made on first
// use, which must come after the QApplication exists.
class TApplicationEvents : public QObject {
  Q_OBJECT
 public:
  static TApplicationEvents& Instance();

  // The application became active (one of its windows took the focus) or
  // lost that state.
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  // The active window changed, to another window of the application or to none.
  TNotifyEvent OnActiveFormChange;

  // The window that has the focus now; nullptr when none has.
  static QWidget* ActiveForm();

 private:
  TApplicationEvents();
  bool fActive = false;
  QPointer<QWidget> fLastActive;
};

// Lets the application handle what is waiting (input, paints, timers,
// posted calls; objects whose deletion is deferred stay until the outer
// loop deletes them, so the caller's objects survive) and returns; the pump of loops that
// must keep a Stop button alive.
void ProcessMessages();
// Ends the event loop once the current handler has returned (the
// application's main windows close through their normal close path).
void TerminateApplication();

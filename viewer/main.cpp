// The Viewer's program block: the single-instance guard, the library
// start-up, the main window (which makes the options window), the loop.
// A session that ends (the session manager's request, or SIGTERM) saves the
// window's state as a close does.
#include "imaging/startup/ie_startup.h"
#include "suite/program_start.h"
#include "suite/single_instance.h"
#include "suite/suite_folders.h"
#include "viewer/viewer_main.h"

#include <QApplication>
#include <QSessionManager>

#include <exception>
#include <memory>

int main(int argc, char** argv) {
  TProgramApplication app(argc, argv, QStringLiteral("Viewer"));
  const QStringList& arguments = app.Parameters();
  try {
    QStringList handed = AbsoluteArguments(arguments);
    if (ActivatePreviousInstance(nullptr, ViewerGuardName, 1, handed)) return 0;
  } catch (const std::exception& e) {
    return ReportStartFailure("Viewer", e);
  }
  BeginProgramRun();
  StaticInitialization();
  int result = 0;
  {
    auto form = std::make_unique<TMainForm1>(arguments);
    SetInstanceWindow(form.get());
    SetInstanceArgumentsHandler([&form](const QStringList& Handed) { form->OpenArguments(Handed); });

    auto terminate = std::make_unique<TTerminateWatch>(form.get(), [&form] {
      form->close();
      QApplication::quit();
    });
    // Logging out: the state is saved now, in case the session ends the
    // process before the window closes.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, form.get(),
                     [&form](QSessionManager&) { form->SaveState(); });
    form->show();
    result = app.exec();
    terminate.reset();
    SetInstanceArgumentsHandler(nullptr);
    form->SaveState();
  }
  ReleaseInstanceGuard();
  StaticFinalization();
  return result;
}

// The Viewer's program block: the single-instance guard, the library
// start-up, the main window (which makes the options window), the loop.
// A session that ends (the session manager's request, or SIGTERM) saves the
// window's state as a close does.
#include "imaging/startup/ie_startup.h"
#include "platform/widgets/dialogs.h"
#include "suite/program_start.h"
#include "suite/single_instance.h"
#include "suite/suite_folders.h"
#include "suite/test_driver.h"
#include "viewer/viewer_main.h"

#include <QApplication>
#include <QFileInfo>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGTERM reaches the event loop through a socket pair: a signal handler
// may only write a byte, the loop does the rest.
int gSignalPipe[2] = {-1, -1};

void OnTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[0], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  PreferX11Platform();
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Viewer"));
  QStringList arguments = app.arguments();
  arguments.removeFirst();
  try {
    QStringList handed = AbsoluteArguments(arguments);
    if (ActivatePreviousInstance(nullptr, ViewerGuardName, 1, handed)) return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Viewer: %s\n", e.what());
    MessageDlg(QStringLiteral("\n\rSorry, ") + QString::fromLocal8Bit(e.what()), mtError, {mbOK});
    return 1;
  }
  RemoveStaleSettingsCopies();
  StartTestDriver();
  StaticInitialization();
  int result = 0;
  {
    auto form = std::make_unique<TMainForm1>(arguments);
    SetInstanceWindow(form.get());
    SetInstanceArgumentsHandler([&form](const QStringList& Handed) { form->OpenArguments(Handed); });

    std::unique_ptr<QSocketNotifier> terminate;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) == 0) {
      terminate = std::make_unique<QSocketNotifier>(gSignalPipe[1], QSocketNotifier::Read);
      QObject::connect(terminate.get(), &QSocketNotifier::activated, form.get(), [&form] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(gSignalPipe[1], &byte, 1);
        form->close();
        QApplication::quit();
      });
      struct sigaction action {};
      action.sa_handler = OnTerminate;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      sigaction(SIGTERM, &action, nullptr);
    }
    // Logging out: the state is saved now, in case the session ends the
    // process before the window closes.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, form.get(),
                     [&form](QSessionManager&) { form->SaveState(); });
    form->show();
    result = app.exec();
    signal(SIGTERM, SIG_DFL);
    SetInstanceArgumentsHandler(nullptr);
    form->SaveState();
  }
  ReleaseInstanceGuard();
  StaticFinalization();
  return result;
}

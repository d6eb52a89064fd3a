// TesselineViewer's program block: the single-instance guard first, then the
// library start-up, the list window and the options window, then the loop.
#include "imaging/startup/ie_startup.h"
#include "platform/widgets/dialogs.h"
#include "suite/single_instance.h"
#include "tesselineviewer/options_form.h"
#include "tesselineviewer/tesseline_main.h"

#include <QApplication>

#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char** argv) {
  // Monitor placement and stay-on-top need X11; under Wayland go through XWayland.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("TesselineViewer"));
  try {
    if (ActivatePreviousInstance(nullptr, TesselineGuardName, 1)) return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "TesselineViewer: %s\n", e.what());
    MessageDlg(QStringLiteral("\n\rSorry, ") + QString::fromLocal8Bit(e.what()), mtError, {mbOK});
    return 1;
  }
  app.setApplicationDisplayName(TesselineTitle);
  StaticInitialization();
  int result = 0;
  {
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    auto form = std::make_unique<TTesselineMain>(arguments);
    TOptionsForm options(form.get());
    form->OptionsForm = &options;
    SetInstanceWindow(form.get());
    form->show();
    result = app.exec();
    form->OptionsForm = nullptr;
    form->FormDestroy();
  }
  ReleaseInstanceGuard();
  StaticFinalization();
  return result;
}

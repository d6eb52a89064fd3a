// Velora's program block: the single-instance guard (skipped with "/multi"),
// portable mode, the library start-up, the window, the loop.
#include "imaging/startup/ie_startup.h"
#include "suite/portable_mode.h"
#include "suite/program_start.h"
#include "suite/single_instance.h"
#include "suite/suite_folders.h"
#include "velora/velora_form.h"

#include <QApplication>

#include <exception>
#include <memory>

namespace {

const QStringList OtherPrograms{QStringLiteral("Viewer"), QStringLiteral("Editor"), QStringLiteral("Search"),
                                QStringLiteral("TesselineViewer")};

}  // namespace

int main(int argc, char** argv) {
  TProgramApplication app(argc, argv, QStringLiteral("Velora"));
  app.setApplicationDisplayName(VeloraCaption);
  const QStringList& arguments = app.Parameters();
  const bool multi = !arguments.isEmpty() && arguments[0] == QStringLiteral("/multi");
  try {
    // A second start brings the first window forward; its parameters are dropped.
    if (!multi && ActivatePreviousInstance(nullptr, VeloraGuardName, 1)) return 0;
  } catch (const std::exception& e) {
    return ReportStartFailure("Velora", e);
  }
  const bool portable = !arguments.isEmpty() && arguments[0] == QStringLiteral("/portable");
  const TPortableFolders folders = BeginPortableRun(portable, OtherPrograms);
  BeginProgramRun();
  StaticInitialization();
  int result = 0;
  {
    auto form = std::make_unique<TVeloraForm>(arguments);
    if (!multi) SetInstanceWindow(form.get());
    // Ended by the session or SIGTERM: closed as the user would close it, so
    // Velora.ini is written.
    TTerminateWatch terminate(form.get(), [&form] {
      form->close();
      QApplication::quit();
    });
    form->show();
    result = app.exec();
    if (!multi) SetInstanceWindow(nullptr);
  }
  StaticFinalization();
  EndPortableRun(folders, arguments, OtherPrograms);
  if (!multi) ReleaseInstanceGuard();
  return result;
}

// Search's program block: the single-instance guard, portable mode, the
// library start-up, the window, the loop.
#include "imaging/startup/ie_startup.h"
#include "search/search_window.h"
#include "suite/portable_mode.h"
#include "suite/program_start.h"
#include "suite/single_instance.h"
#include "suite/suite_folders.h"

#include <QApplication>

#include <exception>
#include <memory>

namespace {

// The programs that share the settings folder with Search; Search itself
// and Quobbin are not asked.
const QStringList OtherPrograms{QStringLiteral("Viewer"), QStringLiteral("Velora"), QStringLiteral("Editor"),
                                QStringLiteral("TesselineViewer")};

}  // namespace

int main(int argc, char** argv) {
  TProgramApplication app(argc, argv, QStringLiteral("Search"));
  app.setApplicationDisplayName(QStringLiteral("Orlenta Search"));
  const QStringList& arguments = app.Parameters();
  try {
    // A second start brings the first window forward; its parameters are dropped.
    if (ActivatePreviousInstance(nullptr, SearchGuardName, 1)) return 0;
  } catch (const std::exception& e) {
    return ReportStartFailure("Search", e);
  }
  const bool portable = arguments.size() == 1 && arguments[0] == QStringLiteral("/portable");
  const TPortableFolders folders = BeginPortableRun(portable, OtherPrograms);
  BeginProgramRun();
  StaticInitialization();
  int result = 0;
  {
    auto form = std::make_unique<TSearchFilesForm>(arguments);
    SetInstanceWindow(form.get());
    // Ended by the session or SIGTERM: closed as the user would close it, so
    // Search.ini is written.
    TTerminateWatch terminate(form.get(), [&form] {
      form->close();
      QApplication::quit();
    });
    form->show();
    result = app.exec();
    SetInstanceWindow(nullptr);
  }
  StaticFinalization();
  EndPortableRun(folders, arguments, OtherPrograms);
  ReleaseInstanceGuard();
  return result;
}

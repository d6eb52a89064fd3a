// Search's program block: the single-instance guard, portable mode, the
// library start-up, the window, the loop.
#include "imaging/startup/ie_startup.h"
#include "platform/widgets/dialogs.h"
#include "search/search_window.h"
#include "suite/portable_mode.h"
#include "suite/program_start.h"
#include "suite/single_instance.h"
#include "suite/suite_folders.h"
#include "suite/test_driver.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// The programs that share the settings folder with Search; Search itself
// and Quobbin are not asked.
bool OthersRunning() {
  return AnySuiteProgramRunning(
      {QStringLiteral("Viewer"), QStringLiteral("Velora"), QStringLiteral("Editor"), QStringLiteral("TesselineViewer")});
}

}  // namespace

int main(int argc, char** argv) {
  PreferX11Platform();
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Search"));
  app.setApplicationDisplayName(QStringLiteral("Orlenta Search"));
  QStringList arguments = app.arguments();
  arguments.removeFirst();
  try {
    // A second start brings the first window forward; its parameters are dropped.
    if (ActivatePreviousInstance(nullptr, SearchGuardName, 1)) return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Search: %s\n", e.what());
    MessageDlg(QStringLiteral("\n\rSorry, ") + QString::fromLocal8Bit(e.what()), mtError, {mbOK});
    return 1;
  }
  const TPortableFolders folders{ProgramFolder(), SettingsFolder()};
  const bool portable = arguments.size() == 1 && arguments[0] == QStringLiteral("/portable");
  QDir().mkpath(folders.SettingsFolder);
  {
    String error;
    if (!PortableCopyIn(folders, portable, OthersRunning(), &error) && !error.isEmpty())
      MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtWarning, {mbOK});
  }
  StartTestDriver();
  StaticInitialization();
  int result = 0;
  {
    auto form = std::make_unique<TSearchFilesForm>(arguments);
    SetInstanceWindow(form.get());
    form->show();
    result = app.exec();
    SetInstanceWindow(nullptr);
  }
  StaticFinalization();
  if (PortableCopyBackApplies(folders, arguments)) {
    String error;
    if (!PortableCopyBack(folders, OthersRunning(), &error))
      MessageDlg(QStringLiteral("\n\rSorry, failed to copy settings") + (error.isEmpty() ? String() : u' ' + error),
                 mtWarning, {mbOK});
  }
  ReleaseInstanceGuard();
  return result;
}

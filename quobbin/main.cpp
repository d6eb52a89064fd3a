// Quobbin's program block: the single-instance guard first, then the main
// window and the options window, then the event loop.
#include "quobbin/options_form.h"
#include "quobbin/quobbin_form.h"
#include "suite/program_start.h"
#include "suite/single_instance.h"
#include "suite/suite_folders.h"

#include <QApplication>

#include <exception>

int main(int argc, char** argv) {
  TProgramApplication app(argc, argv, QStringLiteral("Quobbin"));
  try {
    if (ActivatePreviousInstance(nullptr, QuobbinGuardName, 1)) return 0;
  } catch (const std::exception& e) {
    return ReportStartFailure("Quobbin", e);
  }
  BeginProgramRun();
  app.setApplicationDisplayName(QuobbinTitle);
  TQuobbinForm form;
  TOptionsForm options(&form);
  SetInstanceWindow(&form);
  form.show();
  const int result = app.exec();
  ReleaseInstanceGuard();
  return result;
}

// TesselineViewer's program block: the single-instance guard first, then the
// library start-up, the list window and the options window, then the loop.
#include "imaging/startup/ie_startup.h"
#include "platform/widgets/dialogs.h"
#include "suite/program_start.h"
#include "suite/single_instance.h"
#include "suite/suite_folders.h"
#include "suite/hand_over.h"
#include "tesselineviewer/options_form.h"
#include "tesselineviewer/tesseline_main.h"

#include <QApplication>

#include <exception>
#include <memory>

int main(int argc, char** argv) {
  TProgramApplication app(argc, argv, QStringLiteral("TesselineViewer"));
  const QStringList& arguments = app.Parameters();
  try {
    // A later start hands its files to the running instance, which adds them
    // to its list: what the user asked to open is never dropped.
    QStringList handed = AbsoluteArguments(arguments);
    bool delivered = false;
    if (ActivatePreviousInstance(nullptr, TesselineGuardName, 1, handed, &delivered)) {
      handed.removeAll(QStringLiteral("/portable"));
      if (delivered || handed.isEmpty()) return 0;
      // The running instance could not be asked: the hand-over list, which
      // it reads by itself, carries the files instead.
      CreateSettingsFolders();
      String error;
      if (!AppendToHandOverFile(SettingsFile(TesselineViewerFilesName), handed, &error)) {
        MessageDlg(QStringLiteral("\n\rSorry, Tesseline Viewer is running but could not be given the files to open: ") +
                       handed.join(QStringLiteral(", ")) + error,
                   mtError, {mbOK});
        return 1;
      }
      return 0;
    }
  } catch (const std::exception& e) {
    return ReportStartFailure("TesselineViewer", e);
  }
  BeginProgramRun();
  // No display name: Qt would append it to every caption, and the list
  // window's caption already begins with the program's title.
  StaticInitialization();
  int result = 0;
  {
    auto form = std::make_unique<TTesselineMain>(arguments);
    TOptionsForm options(form.get());
    form->OptionsForm = &options;
    SetInstanceWindow(form.get());
    SetInstanceArgumentsHandler([&form](const QStringList& Handed) { form->OpenArguments(Handed); });
    form->show();
    result = app.exec();
    SetInstanceArgumentsHandler(nullptr);
    form->OptionsForm = nullptr;
    form->FormDestroy();
  }
  ReleaseInstanceGuard();
  StaticFinalization();
  return result;
}

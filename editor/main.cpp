// The Editor's program block: the single-instance guard first, then the
// library start-up, the main window and the options window, then the loop.
#include "editor/editor_main.h"
#include "editor/options_form.h"
#include "imaging/startup/ie_startup.h"
#include "platform/widgets/dialogs.h"
#include "suite/hand_over.h"
#include "suite/program_start.h"
#include "suite/single_instance.h"
#include "suite/suite_folders.h"

#include <QApplication>
#include <QTimer>

#include <exception>
#include <memory>

namespace {
TMainForm* gMain = nullptr;
}

int main(int argc, char** argv) {
  TProgramApplication app(argc, argv, QStringLiteral("Editor"));
  const QStringList& arguments = app.Parameters();
  try {
    // A later start hands its files to the running Editor (and, with none,
    // nudges it to look for a hand-over list another program has written).
    QStringList handed = AbsoluteArguments(arguments);
    handed.removeAll(QStringLiteral("/portable"));
    bool delivered = false;
    if (ActivatePreviousInstance(nullptr, EditorGuardName, 1, handed, &delivered)) {
      if (delivered || handed.isEmpty()) return 0;
      // The running Editor could not be asked: the hand-over list, which it
      // watches, carries the files instead.
      CreateSettingsFolders();
      String error;
      if (!AppendToHandOverFile(SettingsFile(EditorFilesName), handed, &error)) {
        MessageDlg(QStringLiteral("\n\rSorry, the Editor is running but could not be given the files to open: ") +
                       handed.join(QStringLiteral(", ")) + QStringLiteral(" (") + error + QStringLiteral(")"),
                   mtError, {mbOK});
        return 1;
      }
      return 0;
    }
  } catch (const std::exception& e) {
    return ReportStartFailure("Editor", e);
  }
  BeginProgramRun();
  StaticInitialization();
  int result = 0;
  {
    TOptionsForm options;
    auto form = std::make_unique<TMainForm>(options, arguments);
    options.setParent(form.get(), options.windowFlags());
    gMain = form.get();
    options.OnStyleRead = [](int32_t Index) {
      if (gMain) gMain->SetStyle(Index);
    };
    SetInstanceWindow(form.get());
    SetInstanceArgumentsHandler([&form](const QStringList& Handed) {
      QTimer::singleShot(0, form.get(), [&form, Handed] { form->OpenArguments(Handed); });
    });
    SetInstanceRequestHandler([] {
      if (gMain) QTimer::singleShot(0, gMain, [] { gMain->OpenHandOverList(); });
    });
    TTerminateWatch terminate(form.get(), [&form] { form->close(); });
    form->show();
    result = app.exec();
    SetInstanceArgumentsHandler(nullptr);
    SetInstanceRequestHandler(nullptr);
    form->FormDestroy();
    options.setParent(nullptr);
    gMain = nullptr;
  }
  ReleaseInstanceGuard();
  StaticFinalization();
  return result;
}

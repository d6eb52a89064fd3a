// Message boxes answered without a user: while a recorder lives, every
// message box is answered with its Answer and its text kept in Messages.
#pragma once

#include "platform/widgets/dialogs.h"

#include <QStringList>

class TMessageRecorder {
 public:
  explicit TMessageRecorder(TModalResult Reply = mrOk) : Answer(Reply), fHandler(Handler(this)) {}
  TMessageRecorder(const TMessageRecorder&) = delete;
  TMessageRecorder& operator=(const TMessageRecorder&) = delete;

  QStringList Messages;
  // Read when each box opens, so a test may change it between boxes.
  TModalResult Answer;

 private:
  static TDialogHandler Handler(TMessageRecorder* Self) {
    TDialogHandler h;
    h.Message = [Self](const TMessageRequest& r) {
      Self->Messages << r.Text;
      return Self->Answer;
    };
    return h;
  }

  TScopedDialogHandler fHandler;
};

// The one way the suite shows message boxes and standard dialogs. Each call
// first asks the installed dialog handler (tests install one to answer);
// without a handler, or for a kind the handler leaves empty, Qt's dialog is
// shown. Where no dialog can be shown without blocking or failing (the
// offscreen and minimal platforms, no QApplication, a thread other than the
// GUI thread) the call gives the cancelling answer at once and says so on
// stderr.
#pragma once

#include "platform/graphics/font.h"
#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

using TModalResult = int32_t;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrClose = 8;
constexpr TModalResult mrHelp = 9;
constexpr TModalResult mrTryAgain = 10;
constexpr TModalResult mrContinue = 11;
constexpr TModalResult mrAll = 12;
constexpr TModalResult mrNoToAll = 13;
constexpr TModalResult mrYesToAll = 14;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };

class QWidget;

class TMsgDlgButtons {
 public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> Buttons) {
    for (TMsgDlgBtn b : Buttons) fBits = uint16_t(fBits | (1u << b));
  }
  constexpr bool Contains(TMsgDlgBtn b) const { return (fBits >> b) & 1u; }
  constexpr bool Empty() const { return fBits == 0; }
  constexpr uint16_t Bits() const { return fBits; }
  friend constexpr bool operator==(TMsgDlgButtons, TMsgDlgButtons) = default;

 private:
  uint16_t fBits = 0;
};

constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
constexpr TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// Flags of MessageBox: one button set, one icon, one default button.
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_DEFBUTTON1 = 0x000;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
// The answers of MessageBox are the TModalResult numbers: IDOK is mrOk and so on.
constexpr int32_t IDOK = mrOk;
constexpr int32_t IDCANCEL = mrCancel;
constexpr int32_t IDABORT = mrAbort;
constexpr int32_t IDRETRY = mrRetry;
constexpr int32_t IDIGNORE = mrIgnore;
constexpr int32_t IDYES = mrYes;
constexpr int32_t IDNO = mrNo;

// What a message box asks; the handler sees it as the user would.
struct TMessageRequest {
  String Text;
  String Caption;
  TMsgDlgType Type = mtInformation;
  TMsgDlgButtons Buttons;
  std::optional<TMsgDlgBtn> DefaultButton;
};

struct TFileDialogOptions {
  String Title;
  // The platform's form: description|patterns pairs, patterns joined by ';'
  // ("Images|*.jpg;*.png|All files|*.*").
  String Filter;
  int32_t FilterIndex = 1;  // 1-based; the chosen filter on return
  String InitialDir;
  String FileName;  // proposed name; the (first) chosen name on return
  String DefaultExt;  // "VFL", ".VFL" or "*.VFL"; added to a chosen name that has no extension
  bool AllowMultiSelect = false;
  bool OverwritePrompt = true;
};

// Answers in place of the user. Each member may be left empty.
struct TDialogHandler {
  std::function<TModalResult(const TMessageRequest& Request)> Message;
  // Color and CustomColors come in as the dialog would start; the handler
  // changes them as the user would. True means OK.
  std::function<bool(TColor& Color, String& CustomColors)> Color;
  std::function<bool(TFont& Font)> Font;
  std::function<bool(TFileDialogOptions& Options, QStringList& FileNames)> OpenFile;
  std::function<bool(TFileDialogOptions& Options)> SaveFile;
  std::function<bool(String& Folder, const String& Title)> Folder;
  // Value comes in as the edit starts; the handler changes it as the user
  // would type. True means OK.
  std::function<bool(const String& Caption, const String& Prompt, String& Value)> Input;
};

// The window the next dialog opens over, as its owner: the modal window the
// user is answering, else the active window, else the window that holds the
// focus; null when the program shows none. A dialog without an owner would
// be a window of its own that the window manager may put behind a window
// that stays on top (the Viewer's options, the favourites), leaving the
// program waiting for an answer nobody can see.
QWidget* DialogOwner();

// Installs Handler for every later dialog (process-wide); an empty handler
// restores the default behaviour. Returns the handler it replaces.
TDialogHandler SetDialogHandler(TDialogHandler Handler);

// Installs a handler for its lifetime and puts the previous one back.
class TScopedDialogHandler {
 public:
  explicit TScopedDialogHandler(TDialogHandler Handler) : fPrevious(SetDialogHandler(std::move(Handler))) {}
  ~TScopedDialogHandler() { SetDialogHandler(std::move(fPrevious)); }
  TScopedDialogHandler(const TScopedDialogHandler&) = delete;
  TScopedDialogHandler& operator=(const TScopedDialogHandler&) = delete;

 private:
  TDialogHandler fPrevious;
};

// A message box titled by its type ("Warning", "Error", "Information",
// "Confirm"; the application's name for mtCustom). The cancelling answer is
// mrCancel, else mrNo, mrClose, mrAbort, mrOk, whichever button is there.
TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx = 0);
TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx,
                        TMsgDlgBtn DefaultButton);
// A message box with its own caption and MB_ flags; the answer is an ID value.
int32_t MessageBox(const String& Text, const String& Caption, uint32_t Flags);
// An information box with the single button OK.
void ShowMessage(const String& Msg);

// The colour dialog, starting at Color with the custom colours of
// CustomColors (lines "ColorA=BBGGRR" .. "ColorP=BBGGRR", hexadecimal,
// blue first); at Position (kept on its screen) when given. On OK Color
// takes the choice and the result is true. CustomColors is written back
// in that form, CR LF between lines, whether or not the dialog was confirmed.
bool ExecuteColorDialog(TColor& Color, String& CustomColors, std::optional<TPoint> Position = std::nullopt);
// The font dialog starting at Font; on OK Font takes the chosen name,
// height and style (its colour, charset and orientation stay).
bool ExecuteFontDialog(TFont& Font, std::optional<TPoint> Position = std::nullopt);
// File dialogs: true when the user chose; FileNames holds the chosen paths.
bool ExecuteOpenDialog(TFileDialogOptions& Options, QStringList& FileNames);
// The same; Customize may add to Qt's dialog (a preview) before it shows.
// A handler answers without any dialog, as above.
class QFileDialog;
bool ExecuteOpenDialog(TFileDialogOptions& Options, QStringList& FileNames,
                       const std::function<void(QFileDialog& Dialog)>& Customize);
bool ExecuteSaveDialog(TFileDialogOptions& Options);
// A folder chooser starting at Folder; on OK Folder is the chosen one.
bool ExecuteFolderDialog(String& Folder, const String& Title);

// A one-line text question; on OK Value takes the typed text and the
// result is true. Value is unchanged on Cancel.
bool InputQuery(const String& Caption, const String& Prompt, String& Value);
// InputQuery that answers the typed text, or Default on Cancel.
String InputBox(const String& Caption, const String& Prompt, const String& Default);

// The Qt name filters ("Images (*.jpg *.png)") of a platform filter text;
// "*.*" becomes "*". A trailing description without patterns is dropped.
QStringList FilterToNameFilters(const String& Filter);

// Message boxes and standard dialogs: the handler first, Qt's dialogs
// otherwise, an immediate cancelling answer where nobody could answer.
#include "platform/widgets/dialogs.h"

#include "platform/graphics/colors.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <QRegularExpression>

#include <algorithm>
#include <mutex>

namespace {

std::mutex& HandlerLock() {
  static std::mutex lock;
  return lock;
}

TDialogHandler& InstalledHandler() {
  static TDialogHandler handler;
  return handler;
}

TDialogHandler CurrentHandler() {
  std::lock_guard<std::mutex> guard(HandlerLock());
  return InstalledHandler();
}

// Why no dialog can be shown now, or an empty text when one can.
QString WhyNoDialog() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr) return QStringLiteral("there is no QApplication");
  if (QThread::currentThread() != app->thread()) return QStringLiteral("it was asked for outside the GUI thread");
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
    return QStringLiteral("the %1 platform cannot show it").arg(platform);
  return QString();
}

// True when a dialog can be shown; otherwise says on stderr what was answered.
bool CanShow(const char* What, const QString& Detail, const char* Answer) {
  const QString why = WhyNoDialog();
  if (why.isEmpty()) return true;
  qWarning("No dialog handler answers the %s%s%s and %s: giving the %s answer", What, Detail.isEmpty() ? "" : " ",
           qPrintable(Detail), qPrintable(why), Answer);
  return false;
}

TModalResult CancellingAnswer(TMsgDlgButtons Buttons) {
  for (auto [button, result] : {std::pair{mbCancel, mrCancel}, std::pair{mbNo, mrNo}, std::pair{mbClose, mrClose},
                                std::pair{mbAbort, mrAbort}, std::pair{mbOK, mrOk}})
    if (Buttons.Contains(button)) return result;
  return mrNone;
}

struct ButtonMap {
  TMsgDlgBtn Button;
  QMessageBox::StandardButton Standard;
  TModalResult Result;
};

constexpr ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},          {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},             {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::NoButton, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrHelp},       {mbClose, QMessageBox::Close, mrClose},
};

QString TypeCaption(TMsgDlgType Type) {
  switch (Type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    default: return QCoreApplication::applicationName();
  }
}

// Gives a dialog its owner: a dialog of a window that stays on top stays on
// top too, or the window would cover it.
void OwnDialog(QWidget& Dialog, QWidget* Owner) {
  if (Owner == nullptr) return;
  Qt::WindowFlags flags = Dialog.windowFlags();
  Dialog.setParent(Owner, flags);
  if (Owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) flags |= Qt::WindowStaysOnTopHint;
  Dialog.setWindowFlags(flags);
}

TModalResult ShowMessageBox(const TMessageRequest& Request) {
  QMessageBox box;
  OwnDialog(box, DialogOwner());
  box.setWindowTitle(Request.Caption);
  box.setText(Request.Text);
  switch (Request.Type) {
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  std::vector<std::pair<QAbstractButton*, TModalResult>> shown;
  for (const ButtonMap& m : kButtons) {
    if (!Request.Buttons.Contains(m.Button)) continue;
    QAbstractButton* b = m.Standard != QMessageBox::NoButton ? box.addButton(m.Standard)
                                                              : box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole);
    shown.emplace_back(b, m.Result);
    if (Request.DefaultButton && *Request.DefaultButton == m.Button)
      if (auto* push = qobject_cast<QPushButton*>(b)) box.setDefaultButton(push);
  }
  if (shown.empty()) shown.emplace_back(box.addButton(QMessageBox::Ok), mrOk);
  box.exec();
  for (const auto& [button, result] : shown)
    if (box.clickedButton() == button) return result;
  return CancellingAnswer(Request.Buttons);
}

TModalResult AskMessage(const TMessageRequest& Request) {
  const TDialogHandler handler = CurrentHandler();
  if (handler.Message) return handler.Message(Request);
  if (!CanShow("message box", QStringLiteral("\"%1\"").arg(Request.Text.simplified()), "cancelling")) return CancellingAnswer(Request.Buttons);
  return ShowMessageBox(Request);
}

// Places a dialog at Position, moved back onto the screen it falls on.
void PlaceDialog(QWidget& Dialog, std::optional<TPoint> Position) {
  if (!Position) return;
  QPoint at(Position->X, Position->Y);
  QScreen* screen = QGuiApplication::screenAt(at);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  Dialog.adjustSize();
  if (screen != nullptr) {
    const QRect area = screen->availableGeometry();
    if (at.x() + Dialog.width() > area.right() + 1) at.setX(area.right() + 1 - Dialog.width());
    if (at.y() + Dialog.height() > area.bottom() + 1) at.setY(area.bottom() + 1 - Dialog.height());
  }
  Dialog.move(at);
}

constexpr int kCustomColorCount = 16;

void ApplyCustomColors(const String& CustomColors) {
  for (const QString& rawLine : CustomColors.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
    const QString line = rawLine.trimmed();
    // "ColorA=BBGGRR": the letter names the slot.
    if (line.size() < 8 || !line.startsWith(QStringLiteral("Color"), Qt::CaseInsensitive) || line[6] != u'=') continue;
    const int slot = line[5].toUpper().unicode() - u'A';
    if (slot < 0 || slot >= kCustomColorCount) continue;
    bool ok = false;
    const uint32_t value = line.mid(7).toUInt(&ok, 16);
    if (!ok || value > 0xFFFFFFu) continue;
    QColorDialog::setCustomColor(slot, TColorToQColor(TColor(value)));
  }
}

String CurrentCustomColors() {
  QStringList lines;
  for (int i = 0; i < kCustomColorCount; ++i) {
    const uint32_t value = uint32_t(QColorToTColor(QColorDialog::customColor(i)));
    lines << QStringLiteral("Color") + QChar(char16_t(u'A' + i)) + u'=' +
                 QStringLiteral("%1").arg(value, 6, 16, QChar(u'0')).toUpper();
  }
  return lines.join(QStringLiteral("\r\n"));
}

// A default extension as forms give it ("*.VFL", ".exe", "jpg") without
// its pattern and dot.
String BareExtension(const String& DefaultExt) {
  String ext = DefaultExt.trimmed();
  while (ext.startsWith(u'*') || ext.startsWith(u'.')) ext.remove(0, 1);
  return ext;
}

void AddDefaultExt(TFileDialogOptions& Options, QStringList& FileNames) {
  const String ext = BareExtension(Options.DefaultExt);
  if (ext.isEmpty()) return;
  for (QString& name : FileNames)
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += u'.' + ext;
}

void SetupFileDialog(QFileDialog& dialog, const TFileDialogOptions& Options, const QStringList& filters) {
  if (!Options.Title.isEmpty()) dialog.setWindowTitle(Options.Title);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = std::clamp(Options.FilterIndex, 1, int(filters.size())) - 1;
    dialog.selectNameFilter(filters[index]);
  }
  if (!Options.InitialDir.isEmpty()) dialog.setDirectory(Options.InitialDir);
  if (!Options.FileName.isEmpty()) dialog.selectFile(Options.FileName);
  if (!BareExtension(Options.DefaultExt).isEmpty()) dialog.setDefaultSuffix(BareExtension(Options.DefaultExt));
}

}  // namespace

QWidget* DialogOwner() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (QWidget* focus = QApplication::focusWidget()) return focus->window();
  return nullptr;
}

TDialogHandler SetDialogHandler(TDialogHandler Handler) {
  std::lock_guard<std::mutex> guard(HandlerLock());
  TDialogHandler previous = std::move(InstalledHandler());
  InstalledHandler() = std::move(Handler);
  return previous;
}

TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx) {
  (void)HelpCtx;
  return AskMessage(TMessageRequest{Msg, TypeCaption(DlgType), DlgType, Buttons, std::nullopt});
}

TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx,
                        TMsgDlgBtn DefaultButton) {
  (void)HelpCtx;
  return AskMessage(TMessageRequest{Msg, TypeCaption(DlgType), DlgType, Buttons, DefaultButton});
}

int32_t MessageBox(const String& Text, const String& Caption, uint32_t Flags) {
  TMessageRequest request{Text, Caption, mtCustom, {}, std::nullopt};
  std::vector<TMsgDlgBtn> order;
  switch (Flags & 0xFu) {
    case MB_OKCANCEL: order = {mbOK, mbCancel}; break;
    case MB_ABORTRETRYIGNORE: order = {mbAbort, mbRetry, mbIgnore}; break;
    case MB_YESNOCANCEL: order = {mbYes, mbNo, mbCancel}; break;
    case MB_YESNO: order = {mbYes, mbNo}; break;
    case MB_RETRYCANCEL: order = {mbRetry, mbCancel}; break;
    default: order = {mbOK}; break;
  }
  request.Buttons = [&] {
    switch (Flags & 0xFu) {
      case MB_OKCANCEL: return mbOKCancel;
      case MB_ABORTRETRYIGNORE: return mbAbortRetryIgnore;
      case MB_YESNOCANCEL: return mbYesNoCancel;
      case MB_YESNO: return mbYesNo;
      case MB_RETRYCANCEL: return TMsgDlgButtons{mbRetry, mbCancel};
      default: return TMsgDlgButtons{mbOK};
    }
  }();
  const size_t defaultIndex = (Flags >> 8) & 0xFu;
  if (defaultIndex < order.size()) request.DefaultButton = order[defaultIndex];
  switch (Flags & 0xF0u) {
    case MB_ICONERROR: request.Type = mtError; break;
    case MB_ICONQUESTION: request.Type = mtConfirmation; break;
    case MB_ICONWARNING: request.Type = mtWarning; break;
    case MB_ICONINFORMATION: request.Type = mtInformation; break;
    default: break;
  }
  return AskMessage(request);
}

void ShowMessage(const String& Msg) {
  AskMessage(TMessageRequest{Msg, QCoreApplication::applicationName(), mtCustom, TMsgDlgButtons{mbOK}, mbOK});
}

bool ExecuteColorDialog(TColor& Color, String& CustomColors, std::optional<TPoint> Position) {
  const TDialogHandler handler = CurrentHandler();
  if (handler.Color) return handler.Color(Color, CustomColors);
  if (!CanShow("colour dialog", QString(), "cancelling")) return false;
  ApplyCustomColors(CustomColors);
  QColorDialog dialog(TColorToQColor(Color));
  OwnDialog(dialog, DialogOwner());
  PlaceDialog(dialog, Position);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (accepted) Color = QColorToTColor(dialog.selectedColor());
  // Custom colours edited in a cancelled dialog are kept too.
  CustomColors = CurrentCustomColors();
  return accepted;
}

bool ExecuteFontDialog(TFont& Font, std::optional<TPoint> Position) {
  const TDialogHandler handler = CurrentHandler();
  if (handler.Font) return handler.Font(Font);
  if (!CanShow("font dialog", QString(), "cancelling")) return false;
  QFontDialog dialog(Font.ToQFont());
  OwnDialog(dialog, DialogOwner());
  PlaceDialog(dialog, Position);
  if (dialog.exec() != QDialog::Accepted) return false;
  Font.AssignQFont(dialog.selectedFont());
  return true;
}

bool ExecuteOpenDialog(TFileDialogOptions& Options, QStringList& FileNames) {
  return ExecuteOpenDialog(Options, FileNames, {});
}

bool ExecuteOpenDialog(TFileDialogOptions& Options, QStringList& FileNames,
                       const std::function<void(QFileDialog& Dialog)>& Customize) {
  FileNames.clear();
  const TDialogHandler handler = CurrentHandler();
  bool chosen = false;
  if (handler.OpenFile) {
    chosen = handler.OpenFile(Options, FileNames);
  } else {
    if (!CanShow("open dialog", Options.Title, "cancelling")) return false;
    const QStringList filters = FilterToNameFilters(Options.Filter);
    QFileDialog dialog;
    OwnDialog(dialog, DialogOwner());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(Options.AllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    SetupFileDialog(dialog, Options, filters);
    if (Customize) Customize(dialog);
    chosen = dialog.exec() == QDialog::Accepted;
    if (chosen) {
      FileNames = dialog.selectedFiles();
      const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
      if (index >= 0) Options.FilterIndex = int32_t(index + 1);
    }
  }
  if (!chosen || FileNames.isEmpty()) {
    FileNames.clear();
    return false;
  }
  if (!Options.AllowMultiSelect && FileNames.size() > 1) FileNames = QStringList{FileNames.first()};
  Options.FileName = FileNames.first();
  return true;
}

bool ExecuteSaveDialog(TFileDialogOptions& Options) {
  const TDialogHandler handler = CurrentHandler();
  QStringList names;
  if (handler.SaveFile) {
    if (!handler.SaveFile(Options) || Options.FileName.isEmpty()) return false;
    names << Options.FileName;
  } else {
    if (!CanShow("save dialog", Options.Title, "cancelling")) return false;
    const QStringList filters = FilterToNameFilters(Options.Filter);
    QFileDialog dialog;
    OwnDialog(dialog, DialogOwner());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!Options.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    SetupFileDialog(dialog, Options, filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    names << dialog.selectedFiles().first();
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    if (index >= 0) Options.FilterIndex = int32_t(index + 1);
  }
  AddDefaultExt(Options, names);
  Options.FileName = names.first();
  return true;
}

bool ExecuteFolderDialog(String& Folder, const String& Title) {
  const TDialogHandler handler = CurrentHandler();
  if (handler.Folder) return handler.Folder(Folder, Title);
  if (!CanShow("folder dialog", Title, "cancelling")) return false;
  QFileDialog dialog;
  OwnDialog(dialog, DialogOwner());
  dialog.setWindowTitle(Title);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (!Folder.isEmpty()) dialog.setDirectory(Folder);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  Folder = dialog.selectedFiles().first();
  return true;
}

bool InputQuery(const String& Caption, const String& Prompt, String& Value) {
  const TDialogHandler handler = CurrentHandler();
  if (handler.Input) return handler.Input(Caption, Prompt, Value);
  if (!CanShow("input box", QStringLiteral("\"%1\"").arg(Prompt.simplified()), "cancelling")) return false;
  QInputDialog dialog;
  OwnDialog(dialog, DialogOwner());
  dialog.setWindowTitle(Caption);
  dialog.setLabelText(Prompt);
  dialog.setTextValue(Value);
  if (dialog.exec() != QDialog::Accepted) return false;
  Value = dialog.textValue();
  return true;
}

String InputBox(const String& Caption, const String& Prompt, const String& Default) {
  String value = Default;
  return InputQuery(Caption, Prompt, value) ? value : Default;
}

QStringList FilterToNameFilters(const String& Filter) {
  QStringList result;
  const QStringList parts = Filter.split(u'|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
      const QString pattern = p.trimmed();
      if (!pattern.isEmpty()) patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    if (patterns.isEmpty()) continue;
    // A description that already ends with its own patterns in brackets
    // ("JPEG (*.jpg;*.jpeg)") shows them once, in the spaced form the
    // dialog reads its patterns from.
    String shown = description;
    if (const qsizetype open = shown.lastIndexOf(u'('); open >= 0 && shown.endsWith(u')')) {
      QStringList named = shown.mid(open + 1, shown.size() - open - 2).split(QRegularExpression(QStringLiteral("[; ]")),
                                                                               Qt::SkipEmptyParts);
      for (QString& n : named) n = n == QLatin1String("*.*") ? QStringLiteral("*") : n.trimmed();
      if (named == patterns) shown = shown.left(open).trimmed();
    }
    result << QStringLiteral("%1 (%2)").arg(shown.isEmpty() ? patterns.join(u' ') : shown, patterns.join(u' '));
  }
  return result;
}

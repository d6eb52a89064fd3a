#include "editor/capture_commands.h"

#include "editor/capture_picker.h"
#include "editor/document_caption.h"
#include "editor/editor_main.h"
#include "editor/mdi_child.h"
#include "editor/options_form.h"
#include "editor/selection_commands.h"
#include "editor/tool_bar_icons.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/processing/exchange/clipboard_exchange.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/graphics/screen_grab.h"
#include "platform/os/print_screen_keys.h"
#include "platform/widgets/base/cursors.h"
#include "platform/widgets/base/pixels.h"
#include "platform/widgets/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QEventLoop>
#include <QFormLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstring>

namespace {

const String kNoClipboardImage = QStringLiteral("There is no image in the clipboard.");

// Waits while the events go on, so that the hidden window really goes from
// the screen before it is read.
void Pause(int32_t Milliseconds) {
  if (Milliseconds <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(Milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// The grab as the picker shows it; 24-bit rows are b, g, r.
QImage ShownImage(TIEBitmap& Bitmap) {
  QImage image(Bitmap.Width(), Bitmap.Height(), QImage::Format_RGB888);
  for (int32_t y = 0; y < Bitmap.Height(); ++y) {
    const auto* in = static_cast<const uint8_t*>(Bitmap.Scanline(y));
    uchar* out = image.scanLine(y);
    for (int32_t x = 0; x < Bitmap.Width(); ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return image;
}

QMdiSubWindow* WindowOf(TMDIChild* Child) { return qobject_cast<QMdiSubWindow*>(Child->parentWidget()); }

}  // namespace

TCaptureCommands::TCaptureCommands(TMainForm& Main) : QObject(&Main), fMain(Main) {
  setObjectName(QStringLiteral("CaptureCommands"));
  QMenu* menu = Main.Capture1;
  const auto item = [&](QMenu* Menu, const char* Name, const String& Caption, std::function<void()> Slot) {
    return Main.AddItem(Menu, Name, Caption, std::move(Slot), false);
  };
  item(menu, "CaptureDesktop1", QStringLiteral("Desktop\tPrtSc"), [this] { CaptureDesktop1Click(); });
  item(menu, "CaptureSpeedCaptureDesktop1", QStringLiteral("Speed Capture Desktop"),
       [this] { CaptureSpeedCaptureDesktop1Click(); });
  item(menu, "CaptureWholeScreenDualMonitors1", QStringLiteral("Capture Whole Screen (Dual Monitors)"),
       [this] { CaptureWholeScreenDualMonitors1Click(); });
  item(menu, "CaptureWindow1", QStringLiteral("Window\tAlt+PrtSc"), [this] { CaptureWindow1Click(); });
  item(menu, "CaptureArea1", QStringLiteral("Area\tCtrl+PrtSc"), [this] { CaptureArea1Click(); });
  item(menu, "CaptureIcon1", QStringLiteral("Icon\tCtrl+Alt+PrtSc"), [this] { CaptureIcon1Click(); });

  fIconMenu = new QMenu(&Main);
  fIconMenu->setObjectName(QStringLiteral("CaptureIconPopupMenu"));
  for (const int32_t n : {16, 24, 32, 48, 64, 72, 80, 96, 128, 256}) {
    const QByteArray name = "CaptureIcon" + QByteArray::number(n) + "x" + QByteArray::number(n);
    item(fIconMenu, name.constData(), QStringLiteral("%1x%1").arg(n), [this, n] { CaptureIconSizeClick(n); });
  }

  menu->addSeparator();
  QMenu* options = menu->addMenu(QStringLiteral("Options"));
  options->setObjectName(QStringLiteral("CaptureOptions1"));
  TOptionsForm& form = Main.OptionsForm;
  // Each item checks itself; the options window's capture page shows the
  // same settings, so either side follows the other.
  const auto option = [&](const char* Name, const String& Caption, QCheckBox* Box, bool* Setting) {
    QAction* a = item(options, Name, Caption, [] {});
    a->setCheckable(true);
    a->setChecked(Box->isChecked());
    if (Setting) *Setting = Box->isChecked();
    connect(a, &QAction::toggled, Box, [Box, Setting](bool On) {
      if (Setting) *Setting = On;
      Box->setChecked(On);
    });
    connect(Box, &QCheckBox::toggled, a, &QAction::setChecked);
    return a;
  };
  fMinimize = option("CaptureOptionsMinimize1", QStringLiteral("Minimize"), form.CaptureMinimize, &Minimize);
  fAutomatic = option("CaptureOptionsAutomatic1", QStringLiteral("Automatic"), form.CaptureAutomatic, &Automatic);
  fCursor = option("CaptureOptionsIncludeCursor1", QStringLiteral("Include Cursor"), form.CaptureIncludeCursor, &ShowCursor);
  fDelayItem = option("CaptureOptionsDelay1", QStringLiteral("Delay.."), form.CaptureDelay, nullptr);
  connect(fDelayItem, &QAction::triggered, this, [this] { CaptureOptionsDelay1Click(); });
  fHint = option("CaptureOptionsShowHint1", QStringLiteral("Show Hint"), form.CaptureShowHint, &ShowHint);
  fDelay = form.CaptureDelayValue->value();
  connect(form.CaptureDelayValue, &QSpinBox::valueChanged, this, [this](int Value) { fDelay = Value; });

  // The tool button's and the tray icon's menu.
  QMenu* popup = Main.CapturePopupMenu;
  item(popup, "Desktop1", QStringLiteral("Capture Desktop      PrtSc"), [this] { CaptureDesktop1Click(); });
  item(popup, "Window2", QStringLiteral("Capture Window      Alt+PrtSc"), [this] { CaptureWindow1Click(); });
  item(popup, "Area1", QStringLiteral("Capture Area           Ctrl+PrtSc"), [this] { CaptureArea1Click(); });
  // A window object under the mouse cannot be read on its own here.
  item(popup, "Object2", QStringLiteral("Capture Object        Shift+Ctrl+PrtSc"), {})->setVisible(false);
  item(popup, "CaptureIcon2", QStringLiteral("Capture Icon            Ctrl+Alt+PrtSc"), [this] { CaptureIcon1Click(); });

  // Queued: the change is announced while the writer still holds the
  // clipboard open, and the check opens and closes it.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { CheckClipboard(); }, Qt::QueuedConnection);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
    if (State == Qt::ApplicationActive) CheckClipboard();
  });
  connect(Main.MdiArea, &QMdiArea::subWindowActivated, this, [this] { CheckClipboard(); });

  fKeys = new TPrintScreenKeys(this);
  fKeys->OnPressed = [this](int32_t Index) { HotKey(Index); };
  fKeys->Register();
  QTimer::singleShot(0, this, [this] {
    CheckClipboard();
    // The top tool bar, made after the menus, drops the capture menu down.
    if (QToolBar* bar = fMain.TopToolBar1) {
      auto* button = new QToolButton(bar);
      button->setObjectName(QStringLiteral("CaptureModeToolButton"));
      button->setText(QStringLiteral("Capture"));
      button->setIcon(EditorButtonIcon("CaptureModeToolButton"));
      button->setToolTip(QStringLiteral("Capture"));
      button->setMenu(fMain.CapturePopupMenu);
      button->setPopupMode(QToolButton::InstantPopup);
      bar->addSeparator();
      bar->addWidget(button);
    }
  });
  // The options page says when this desktop gives no Print Screen keys.
  if (auto* layout = qobject_cast<QFormLayout*>(form.CaptureSheet->layout())) {
    auto* note = new QLabel(fKeys->Unavailable().isEmpty()
                                ? QStringLiteral("Print Screen keys: ") + HotKeys().replace(u'|', QStringLiteral(", "))
                                : QStringLiteral("No Print Screen keys: ") + fKeys->Unavailable(),
                            form.CaptureSheet);
    note->setObjectName(QStringLiteral("CaptureHotKeysNote"));
    note->setWordWrap(true);
    layout->addRow(note);
  }
}

TCaptureCommands::~TCaptureCommands() = default;

QString TCaptureCommands::HotKeys() const {
  static const char* const names[] = {"PrtSc", "Alt+PrtSc", "Ctrl+PrtSc", "Ctrl+Alt+PrtSc"};
  QStringList held;
  if (!fKeys) return QStringLiteral("none");
  for (int32_t i = 0; i < 4; ++i)
    if (fKeys->Held(i)) held << QString::fromLatin1(names[i]);
  return held.isEmpty() ? QStringLiteral("none") : held.join(u'|');
}

void TCaptureCommands::HotKey(int32_t Index) {
  // A capture, a file dialog or a list being opened keeps the Capture menu
  // disabled; a modal window of the Editor keeps the keys away too.
  if (!fMain.Capture1->isEnabled() || QApplication::activeModalWidget()) return;
  switch (Index) {
    case 0: CaptureDesktop1Click(); break;
    case 1: CaptureWindow1Click(); break;
    case 2: CaptureArea1Click(); break;
    case 3: CaptureIcon1Click(); break;
    default: break;
  }
}

// ---- Captures -------------------------------------------------------------------------

void TCaptureCommands::CaptureDesktop1Click() { RunCapture(TKind::Desktop); }
void TCaptureCommands::CaptureSpeedCaptureDesktop1Click() { RunCapture(TKind::SpeedDesktop); }
void TCaptureCommands::CaptureWholeScreenDualMonitors1Click() { RunCapture(TKind::WholeScreen); }
void TCaptureCommands::CaptureWindow1Click() { RunCapture(TKind::ActiveWindow); }
void TCaptureCommands::CaptureArea1Click() { RunCapture(TKind::Area); }
void TCaptureCommands::CaptureIconSizeClick(int32_t Size) { RunCapture(TKind::Square, Size); }
void TCaptureCommands::CaptureIcon1Click() { fIconMenu->popup(QCursor::pos()); }

void TCaptureCommands::CaptureOptionsDelay1Click() {
  String answer;
  InputQuery(QStringLiteral("Screen Delay"), QStringLiteral("Enter Screen Refresh Delay(default=50):"), answer);
  bool ok = false;
  const int32_t value = answer.trimmed().toInt(&ok);
  // The options page holds the delay; its change reaches fDelay.
  fMain.OptionsForm.CaptureDelayValue->setValue(ok ? std::max(0, value) : 0);
  fDelay = fMain.OptionsForm.CaptureDelayValue->value();
}

bool TCaptureCommands::Grab(TKind Kind, int32_t Size, TMDIChild* Child, String& Error) {
  // The Editor comes back however the grab ends.
  struct TComeBack {
    TMainForm& Main;
    bool Hidden = false;
    ~TComeBack() {
      if (!Hidden) return;
      Main.show();
      Main.raise();
      Main.activateWindow();
    }
  } back{fMain};
  int32_t wait = Kind == TKind::SpeedDesktop ? 0 : fDelay;
  if (Minimize) {
    fMain.hide();
    back.Hidden = true;
    // The window manager and the windows below need a moment to repaint.
    wait = std::max(wait, 200);
  }
  Pause(wait);

  TScreenGrabber grabber;
  if (!grabber.Available()) {
    Error = grabber.Error();
    return false;
  }
  TIECSSource source = iecsScreen;
  uint64_t which = 0;
  if (Kind == TKind::Desktop || Kind == TKind::SpeedDesktop) {
    // The monitor under the mouse.
    source = iecsSpecifiedMonitor;
    const TPoint at = grabber.CursorPos();
    const std::vector<TRect> monitors = grabber.Monitors();
    for (size_t i = 0; i < monitors.size(); ++i) {
      const TRect& m = monitors[i];
      if (at.X >= m.Left && at.X < m.Right && at.Y >= m.Top && at.Y < m.Bottom) which = i;
    }
  } else if (Kind == TKind::ActiveWindow) {
    source = iecsForegroundWindow;
  }
  TVazuzAdView* view = Child->VazuzAdView1;
  view->LockPaint();
  const bool ok = view->IO()->CaptureFromScreen(source, ShowCursor ? crDefault : crNone, which);
  view->UnlockPaint();
  if (!ok) {
    Error = view->IO()->LastError();
    if (Error.isEmpty()) Error = QStringLiteral("The screen cannot be read");
    return false;
  }
  if (Kind != TKind::Area && Kind != TKind::Square) return true;

  const TRect desktop = grabber.VirtualScreen();
  TCapturePicker picker(ShownImage(*view->IEBitmap()),
                        QRect(desktop.Left, desktop.Top, desktop.Right - desktop.Left, desktop.Bottom - desktop.Top),
                        Kind == TKind::Square ? Size : 0, ShowHint,
                        QPoint(grabber.CursorPos().X - desktop.Left, grabber.CursorPos().Y - desktop.Top));
  const QRect chosen = picker.Choose();
  if (chosen.isEmpty()) return false;
  view->LockPaint();
  view->Proc()->Crop(chosen.left(), chosen.top(), chosen.right(), chosen.bottom());
  view->UnlockPaint();
  return true;
}

void TCaptureCommands::ShowNewImage(TMDIChild* Child, const String& Name) {
  TVazuzAdView* view = Child->VazuzAdView1;
  view->Update();
  const TIEBitmap* b = view->IEBitmap();
  if (QMdiSubWindow* sub = WindowOf(Child)) {
    if (sub->isMaximized()) {
      // Normal and back, so that the new size is laid out.
      sub->showNormal();
      sub->showMaximized();
    } else {
      sub->resize(ScaleForWindow(b->Width() + 12, &fMain), ScaleForWindow(b->Height() + 35, &fMain));
    }
  }
  if (Child->layout()) Child->layout()->activate();
  fMain.ApplyZoom(Child, view->width() < b->Width() || view->height() < b->Height() ? QStringLiteral("Fit")
                                                                                    : QStringLiteral("100"));
  Child->setWindowTitle(DocumentCaption(Name, b->Width(), b->Height(), view->Zoom()));
  fMain.SyncTabs();
}

bool TCaptureCommands::KeepOrDrop(TMDIChild* Child, const String& Name, bool Filled) {
  TVazuzAdView* view = Child->VazuzAdView1;
  if (Filled && !view->IsEmpty()) {
    ShowNewImage(Child, Name);
    view->Proc()->ClearAllUndo();
    view->Proc()->ClearAllRedo();
    Child->Changed = false;
    return true;
  }
  // Nothing to keep: the blank document goes without a question.
  Child->Changed = false;
  if (QMdiSubWindow* sub = WindowOf(Child)) sub->close();
  return false;
}

void TCaptureCommands::RunCapture(TKind Kind, int32_t Size) {
  // One capture at a time: the keys and the tray reach here too.
  if (fMain.fMenusDisabled || fCapturing) return;
  fCapturing = true;
  const String name = QStringLiteral("New") + QString::number(fMain.Children().size() + 1);
  QPointer<TMDIChild> child = fMain.OpenFile(name, true);
  String error;
  bool grabbed = false;
  if (child) {
    try {
      grabbed = Grab(Kind, Size, child, error);
    } catch (const std::exception& e) {
      error = QString::fromLocal8Bit(e.what());
    }
  }
  if (child) {
    TVazuzAdView* view = child->VazuzAdView1;
    if (grabbed && !view->IsEmpty() && Automatic && !view->Proc()->CopyToClipboard(iecpFullImage))
      error = QStringLiteral("the capture could not be put on the clipboard");
    KeepOrDrop(child, name, grabbed);
  }
  fMain.UpdateMenu();
  fMain.EnableMainMenu();
  fMain.ActiveFormChange();
  fCapturing = false;
  if (!error.isEmpty()) MessageDlg(QStringLiteral("The screen could not be captured: ") + error, mtError, {mbOK});
}

// ---- Clipboard --------------------------------------------------------------------------

void TCaptureCommands::CheckClipboard() {
  const bool image = IEPasteFromClipboard(nullptr, true, true);
  const bool free = !fMain.fMenusDisabled;
  if (QAction* a = fMain.findChild<QAction*>(QStringLiteral("Paste2"))) a->setEnabled(image && free && fMain.ActiveChild());
  if (QAction* a = fMain.findChild<QAction*>(QStringLiteral("PasteasNewImage1"))) a->setEnabled(image && free);
}

void TCaptureCommands::CutItemClick() {
  TMDIChild* child = fMain.ActiveChild();
  if (!child || child->VazuzAdView1->IsEmpty()) return;
  if (!child->VazuzAdView1->Selected()) {
    MessageDlg(QStringLiteral("Please select an area first"), mtInformation, {mbOK});
    return;
  }
  bool put = true;
  fMain.RunImageCommand(QStringLiteral("Cut"), [&put](TVazuzAdProc& P) { put = P.CutToClipboard(iecpSelection); });
  if (!put) MessageDlg(QStringLiteral("The selection could not be put on the clipboard."), mtError, {mbOK});
}

void TCaptureCommands::CopyItemClick() {
  TMDIChild* child = fMain.ActiveChild();
  if (!child || child->VazuzAdView1->IsEmpty()) return;
  TVazuzAdView* view = child->VazuzAdView1;
  if (!view->Proc()->CopyToClipboard(view->Selected() ? iecpSelection : iecpFullImage))
    MessageDlg(QStringLiteral("The image could not be put on the clipboard."), mtError, {mbOK});
}

bool TCaptureCommands::PastetoRect1Click() {
  TMDIChild* child = fMain.ActiveChild();
  if (!child) return false;
  TVazuzAdView* view = child->VazuzAdView1;
  if (!view->Proc()->CanPasteFromClipboard(iecpAuto)) {
    MessageDlg(kNoClipboardImage, mtInformation, {mbOK});
    return false;
  }
  const bool intoSelection = view->Selected();
  bool pasted = false;
  fMain.RunImageCommand(
      QStringLiteral("Paste"),
      [&](TVazuzAdProc& P) { pasted = P.PasteFromClipboard(intoSelection ? iecpSelection : iecpFullImage, true, true, true); },
      true);
  if (!pasted) {
    MessageDlg(QStringLiteral("The clipboard's image could not be read."), mtError, {mbOK});
    return false;
  }
  if (!intoSelection) {
    // The document is no longer the file it came from.
    const String name = QStringLiteral("New") + QString::number(fMain.Children().size());
    const TIEBitmap* b = view->IEBitmap();
    child->setWindowTitle(DocumentCaption(name, b->Width(), b->Height(), view->Zoom()));
    fMain.SyncTabs();
  } else if (QMdiSubWindow* sub = WindowOf(child); sub && sub->isMaximized()) {
    sub->showNormal();
    sub->showMaximized();
  }
  return true;
}

void TCaptureCommands::PasteasNewImage1Click() {
  if (!IEPasteFromClipboard(nullptr, true, true)) {
    MessageDlg(kNoClipboardImage, mtInformation, {mbOK});
    return;
  }
  const String name = QStringLiteral("New") + QString::number(fMain.Children().size() + 1);
  TMDIChild* child = fMain.OpenFile(name, true);
  if (child) {
    TVazuzAdView* view = child->VazuzAdView1;
    view->LockPaint();
    const bool pasted = view->Proc()->PasteFromClipboard(iecpFullImage, true, true, true);
    view->UnlockPaint();
    if (!KeepOrDrop(child, name, pasted))
      MessageDlg(QStringLiteral("The clipboard's image could not be read."), mtError, {mbOK});
  }
  fMain.UpdateMenu();
  fMain.EnableMainMenu();
  fMain.ActiveFormChange();
}

void TCaptureCommands::Crop1Click() {
  TMDIChild* child = fMain.ActiveChild();
  if (!child || child->VazuzAdView1->IsEmpty()) return;
  if (!child->VazuzAdView1->Selected()) {
    MessageDlg(QStringLiteral("Please select an area first"), mtInformation, {mbOK});
    return;
  }
  fMain.RunImageCommand(QStringLiteral("Crop"), [](TVazuzAdProc& P) { P.CropSel(); }, true);
  fMain.Selection->Unselect1Click();
}

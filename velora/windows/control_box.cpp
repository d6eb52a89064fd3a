#include "velora/windows/control_box.h"

#include "platform/rtl/sysutils.h"
#include "platform/widgets/controls/status_bar.h"
#include "platform/widgets/dialogs.h"
#include "velora/windows/velora_window_host.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

int32_t PausePromptValue(const String& Text) {
  if (Text.isEmpty()) return 5;
  Integer value = 0;
  return TryStrToInt(Text, value) ? value : 0;
}

TControlBoxForm::TControlBoxForm(TVeloraWindowHost& Host, QWidget* Parent)
    : QDialog(Parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint), fHost(Host) {
  setObjectName(QStringLiteral("ControlBoxForm"));
  setWindowTitle(QStringLiteral("Control Box"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 3, 3);
  layout->setSpacing(0);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  layout->addWidget(ToolBar1);
  // The buttons run the main window's actions and follow their enabled
  // state, but keep captions of their own: the direction marks differ from
  // the main window's tool bar.
  auto button = [this](const char* Name, QAction* Action, QMenu* DropDown) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(Action->text());
    b->setToolTip(Action->toolTip());
    b->setEnabled(Action->isEnabled());
    connect(Action, &QAction::changed, b, [b, Action] { b->setEnabled(Action->isEnabled()); });
    connect(b, &QToolButton::clicked, Action, [Action] { Action->trigger(); });
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (DropDown) {
      b->setMenu(DropDown);
      b->setPopupMode(QToolButton::MenuButtonPopup);
    }
    ToolBar1->addWidget(b);
    return b;
  };
  ToolButton1 = button("ToolButton1", Shared("ChangePreviousImage", QStringLiteral("<<")),
                       fHost.Menu(QStringLiteral("PreviousImagePopupMenu")));
  StartShow2 = button("StartShow2", Shared("StartShowAction", QStringLiteral("Start Show")), nullptr);
  StopShow2 = button("StopShow2", Shared("StopShowAction", QStringLiteral("Stop Show")), nullptr);
  ToolButton2 = button("ToolButton2", Shared("ChangeNextImage", QStringLiteral(">> *")),
                       fHost.Menu(QStringLiteral("NextImagePopupMenu")));
  SetDirectionMarks(true);
  auto* more = new QAction(QStringLiteral("More"), this);
  ToolButton4 = button("ToolButton4", more, nullptr);
  connect(more, &QAction::triggered, this, [this] { PopupMenuAt(QCursor::pos()); });

  StatusBar1 = new TStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->AddPanel(50);
  layout->addWidget(StatusBar1);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  QMenu* change = PopupMenu1->addMenu(QStringLiteral("Image Change Settings"));
  change->addAction(Shared("Auto2", QStringLiteral("Auto Change Image")));
  for (const char* name : {"TurnChangeSet2", "RandomChangeSet2", "ShuffleChangeSet2", "ReverseChangeSet2"})
    change->addAction(Shared(name, QString::fromLatin1(name).chopped(10)));
  ShowtheNextImageAfter1 = change->addAction(ShowNextImageAfterPrefix + QStringLiteral("5"));
  ShowtheNextImageAfter1->setObjectName(QStringLiteral("ShowtheNextImageAfter1"));
  connect(ShowtheNextImageAfter1, &QAction::triggered, this, [this] { ShowtheNextImageAfter1Click(); });
  PopupMenu1->addAction(Shared("MarkImage", QStringLiteral("Mark Image")));

  Rotate1 = PopupMenu1->addMenu(QStringLiteral("&Rotate"));
  Rotate1->setObjectName(QStringLiteral("Rotate1"));
  Rotate1->addAction(Shared("RotateZero", QStringLiteral("Rotate Back to Original")));
  Rotate1->addAction(Shared("RotateCW2", QStringLiteral("Rotate CW")));
  Rotate1->addAction(Shared("RotateCCW2", QStringLiteral("Rotate CCW")));
  Rotate1->addAction(Shared("RotatebyEXIFOrientation3", QStringLiteral("Rotate by EXIF Orientation")));

  Browse1 = PopupMenu1->addMenu(QStringLiteral("Browse"));
  Browse1->setObjectName(QStringLiteral("Browse1"));
  SubFolders1 = Browse1->addAction(QStringLiteral("Include Subfolders"));
  SubFolders1->setObjectName(QStringLiteral("SubFolders1"));
  SubFolders1->setCheckable(true);
  SubFolders1->setChecked(true);
  connect(SubFolders1, &QAction::triggered, this, [this](bool Checked) { fHost.SetSubFolders(Checked); });
  SelectFolder1 = Browse1->addAction(QStringLiteral("Select Folder..."));
  connect(SelectFolder1, &QAction::triggered, this, [this] { fHost.SelectFolder(); });
  ReloadFolders = Browse1->addAction(QStringLiteral("Reload"));
  connect(ReloadFolders, &QAction::triggered, this, [this] { fHost.ReloadFolders(); });
  AppendToCurrentFolders = Browse1->addAction(QStringLiteral("Enable Append"));
  AppendToCurrentFolders->setObjectName(QStringLiteral("AppendToCurrentFolders"));
  AppendToCurrentFolders->setCheckable(true);
  connect(AppendToCurrentFolders, &QAction::triggered, this,
          [this](bool Checked) { fHost.SetAppendToCurrentFolders(Checked); });

  QMenu* custom = PopupMenu1->addMenu(QStringLiteral("Custom Show"));
  LoadCustomShow1 = custom->addAction(QStringLiteral("Load Custom Show"));
  connect(LoadCustomShow1, &QAction::triggered, this, [this] { fHost.LoadCustomShow(); });
  ClearCustomShow1 = custom->addAction(QStringLiteral("Clear Custom Show"));
  ClearCustomShow1->setObjectName(QStringLiteral("ClearCustomShow1"));
  ClearCustomShow1->setEnabled(false);
  connect(ClearCustomShow1, &QAction::triggered, this, [this] { fHost.ClearCustomShow(); });

  PopupMenu1->addAction(Shared("BackToStart2", QStringLiteral("Back to Start")));
  BorderOnlyView1 = Shared("BorderOnlyView", QStringLiteral("Border Only View"));
  FullScreenView1 = Shared("FullScreenView", QStringLiteral("&Full Screen View"));
  NormalView1 = Shared("NormalView", QStringLiteral("N&ormal View"));
  ZoomView1 = Shared("ZoomView", QStringLiteral("Zoom View"));
  PopupMenu1->addActions({BorderOnlyView1, FullScreenView1, NormalView1, ZoomView1});
  QMenu* go = PopupMenu1->addMenu(QStringLiteral("&Go To"));
  go->addAction(Shared("GoTo1stMonitor1", QStringLiteral("1st Monitor")));
  go->addAction(Shared("GoTo2ndMonitor1", QStringLiteral("2nd Monitor")));

  // Hide and Show each check themselves and pass the click on.
  auto pair = [this](QMenu*& Menu, const char* Name, QAction*& Hide, QAction*& Show) {
    Menu = PopupMenu1->addMenu(QString::fromLatin1(Name));
    Menu->setObjectName(QString::fromLatin1(Name) + u'1');
    Menu->menuAction()->setVisible(false);
    auto* group = new QActionGroup(Menu);
    Hide = Menu->addAction(QStringLiteral("Hide"));
    Show = Menu->addAction(QStringLiteral("Show"));
    for (QAction* a : {Hide, Show}) {
      a->setCheckable(true);
      group->addAction(a);
    }
    Show->setChecked(true);
    Show->setEnabled(false);
  };
  pair(Cursor1, "Cursor", HideCursor1, ShowCursor1);
  pair(Desktop1, "Desktop", HideDesktop1, ShowDesktop1);
  connect(HideCursor1, &QAction::triggered, this, [this] { fHost.HideCursor(); });
  connect(ShowCursor1, &QAction::triggered, this, [this] { fHost.ShowCursor(); });
  connect(HideDesktop1, &QAction::triggered, this, [this] { fHost.HideDesktop(); });
  connect(ShowDesktop1, &QAction::triggered, this, [this] { fHost.ShowDesktop(); });

  Exit1 = PopupMenu1->addAction(QStringLiteral("E&xit"));
  Exit1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  connect(Exit1, &QAction::triggered, this, [this] { fHost.ExitProgram(); });

  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) { PopupMenuAt(mapToGlobal(At)); });
  adjustSize();
}

QAction* TControlBoxForm::Shared(const char* Name, const String& Caption) {
  if (QAction* action = fHost.Action(QString::fromLatin1(Name))) return action;
  // The main window has no such command: the item is shown but does nothing.
  auto* placeholder = new QAction(Caption, this);
  placeholder->setObjectName(QString::fromLatin1(Name));
  placeholder->setEnabled(false);
  return placeholder;
}

void TControlBoxForm::SetDirectionMarks(bool Forward) {
  ToolButton1->setText(Forward ? QStringLiteral("<<") : QStringLiteral("* <<"));
  ToolButton2->setText(Forward ? QStringLiteral(">> *") : QStringLiteral(">>"));
}

void TControlBoxForm::PopupMenuAt(const QPoint& Where) {
  if (HideCursor1->isChecked()) fHost.ShowCursor();
  emit MenuOpened(Where);
  PopupMenu1->popup(Where);
}

QPoint TControlBoxForm::KeyMenuPosition() const {
  const QPoint more = ToolButton4->mapTo(this, QPoint(0, 0));
  return QPoint(frameGeometry().left() + more.x(), frameGeometry().top() + 45);
}

void TControlBoxForm::keyReleaseEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Down && (Event->modifiers() & Qt::ControlModifier)) {
    PopupMenuAt(KeyMenuPosition());
    return;
  }
  QDialog::keyReleaseEvent(Event);
}

void TControlBoxForm::ShowtheNextImageAfter1Click() {
  String text;
  if (!InputQuery(QStringLiteral("Show the Next Image After"), QStringLiteral("(default 5):"), text)) return;
  const int32_t pause = PausePromptValue(text);
  ShowtheNextImageAfter1->setText(ShowNextImageAfterPrefix + String::number(pause) + u' ' + fHost.PauseUnit());
  fHost.SetShowPause(pause);
}

TControlBoxForm* GetControlBoxForm(TVeloraWindowHost& Host, QWidget* Owner) {
  static QPointer<TControlBoxForm> form;
  if (!form) form = new TControlBoxForm(Host, Owner);
  return form;
}

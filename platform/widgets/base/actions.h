// Actions and action lists over QAction: a command with a caption, a hint,
// one shortcut and any number of secondary shortcuts, enabled, checked
// (with automatic checking and radio groups) and visible states, and an
// execute event shared by every menu item and button that shows it.
//
// Suspending an action list takes the shortcuts off its actions (and gives
// them back when it is normal again); the actions stay enabled, so menus
// and buttons still work while the keys reach the focused control.
//
// Shortcuts on plain keys (no Ctrl, Alt or Meta: arrows, Space, Enter,
// Backspace, letters) are scoped: while an edit, a spin box or an editable
// combo box has the focus, every such key goes to that control, and while a
// list or tree has it, the keys it moves or searches with (arrows, Home,
// End, the page keys, Space, Enter, letters) do; those keys then do not
// fire the shortcut. Function keys, Esc, Delete and Backspace in a list
// always fire.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QWidget;

// A key with its modifiers, as QKeyCombination::toCombined gives it; 0 is none.
using TShortCut = int32_t;

TShortCut ShortCut(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
// "Ctrl+F", "Shift+Ctrl+N", "Alt+1", "F1", "Esc" ...; empty for 0.
String ShortCutToText(TShortCut Value);
// The reverse of ShortCutToText (Qt's portable names also work); 0 when the
// text names no key.
TShortCut TextToShortCut(const String& Text);
// A caption without its accelerator marks: "&Open" gives "Open", "A&&B" gives "A&B".
String StripHotKey(const String& Caption);
// True for a shortcut without Ctrl, Alt or Meta on a key that lists and
// edits use themselves.
bool IsPlainKeyShortCut(TShortCut Value);

class TActionList;

class TAction : public QObject, public TObject {
  Q_OBJECT
 public:
  explicit TAction(QObject* Owner = nullptr, const String& Name = String());
  ~TAction() override;

  // The QAction that menus, tool buttons and widgets show.
  QAction* Handle() const { return fAction; }
  // Adds the action to Widget so that its shortcuts work while Widget's
  // window is active.
  void AttachTo(QWidget* Widget);

  String Name() const { return objectName(); }
  String Caption() const;
  void SetCaption(const String& Value);
  String Hint() const;
  void SetHint(const String& Value);
  bool Enabled() const;
  void SetEnabled(bool Value);
  bool Visible() const;
  void SetVisible(bool Value);
  bool Checked() const;
  // Checking a member of a radio group unchecks the others of its group.
  void SetChecked(bool Value);
  bool AutoCheck() const { return fAutoCheck; }
  void SetAutoCheck(bool Value);
  // Actions of one list with the same non-zero group index form a radio group.
  int32_t GroupIndex() const { return fGroupIndex; }
  void SetGroupIndex(int32_t Value);

  TShortCut ShortCut() const { return fShortCut; }
  void SetShortCut(TShortCut Value);
  const QList<TShortCut>& SecondaryShortCuts() const { return fSecondary; }
  void SetSecondaryShortCuts(const QList<TShortCut>& Value);

  // Runs OnExecute when the action is enabled; an auto-check action toggles
  // its check first (a checked radio member stays checked). True when a
  // handler ran.
  bool Execute();
  TNotifyEvent OnExecute;

  TActionList* ActionList() const { return fList; }

 private:
  friend class TActionList;
  void ApplyShortCuts();
  void Triggered();

  QAction* fAction = nullptr;
  TActionList* fList = nullptr;
  TShortCut fShortCut = 0;
  QList<TShortCut> fSecondary;
  bool fAutoCheck = false;
  int32_t fGroupIndex = 0;
  bool fExecuting = false;
};

enum TActionListState { asNormal, asSuspended };

class TActionList : public QObject {
  Q_OBJECT
 public:
  explicit TActionList(QObject* Owner = nullptr);
  ~TActionList() override;

  // The list does not own the actions; an action leaves its list when destroyed.
  void Add(TAction* Action);
  void Remove(TAction* Action);
  int32_t Count() const { return int32_t(fActions.size()); }
  TAction* Actions(int32_t Index) const;

  TActionListState State() const { return fState; }
  void SetState(TActionListState Value);

 private:
  friend class TAction;
  void GroupChanged(TAction* Action);
  void UncheckGroup(TAction* Except);

  std::vector<TAction*> fActions;
  TActionListState fState = asNormal;
};

// Pops Menu up at the mouse cursor (the "pops up ... at the mouse
// position" of buttons that carry a menu).
class QMenu;
void PopupAtCursor(QMenu* Menu);

// Sets the check of Item and unchecks the other items of Items that share
// its group (menu items built from QActions without an action list).
void CheckRadioItem(QAction* Item, const QList<QAction*>& Group);

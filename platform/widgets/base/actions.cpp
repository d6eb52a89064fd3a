// Actions over QAction, the shortcut texts, and the filter that keeps plain
// keys with the focused list or edit.
#include "platform/widgets/base/actions.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QCursor>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace {

constexpr Qt::KeyboardModifiers kCommandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool IsPlainKey(int Key, Qt::KeyboardModifiers Modifiers) {
  if (Modifiers & kCommandModifiers) return false;
  if (Key >= Qt::Key_F1 && Key <= Qt::Key_F35) return false;
  switch (Key) {
    case Qt::Key_Escape:
    case Qt::Key_Pause:
    case Qt::Key_Print:
    case Qt::Key_unknown:
    case 0: return false;
    default: return true;
  }
}

// Keys a list or tree moves with (or searches by, for text).
bool IsViewKey(const QKeyEvent& Key) {
  switch (Key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: return true;
    default: break;
  }
  const QString text = Key.text();
  return text.size() == 1 && text[0].isPrint();
}

// Controls that use the key themselves: edits use every plain key, lists
// and trees their moving keys (Delete, Backspace and the like still reach
// the window's shortcuts from a list).
bool KeepsPlainKey(const QWidget* Widget, const QKeyEvent& Key) {
  if (Widget == nullptr) return false;
  if (qobject_cast<const QLineEdit*>(Widget) || qobject_cast<const QAbstractSpinBox*>(Widget) ||
      qobject_cast<const QTextEdit*>(Widget) || qobject_cast<const QPlainTextEdit*>(Widget))
    return true;
  if (const auto* combo = qobject_cast<const QComboBox*>(Widget)) return combo->isEditable() || IsViewKey(Key);
  if (qobject_cast<const QAbstractItemView*>(Widget)) return IsViewKey(Key);
  return false;
}

// Answers the shortcut-override question for the focused control: a plain
// key stays with a control that uses it.
class PlainKeyScope : public QObject {
 public:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(Event);
    if (!IsPlainKey(key->key(), key->modifiers())) return false;
    if (!KeepsPlainKey(qobject_cast<QWidget*>(Watched), *key)) return false;
    key->accept();
    return true;
  }
};

void InstallPlainKeyScope() {
  static PlainKeyScope* scope = nullptr;
  if (scope != nullptr || QCoreApplication::instance() == nullptr) return;
  scope = new PlainKeyScope;
  scope->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(scope);
}

}  // namespace

TShortCut ShortCut(int Key, Qt::KeyboardModifiers Modifiers) {
  if (Key == 0) return 0;
  return TShortCut(QKeyCombination(Modifiers, Qt::Key(Key)).toCombined());
}

String ShortCutToText(TShortCut Value) {
  if (Value == 0) return String();
  return QKeySequence(QKeyCombination::fromCombined(Value)).toString(QKeySequence::PortableText);
}

TShortCut TextToShortCut(const String& Text) {
  const QKeySequence sequence = QKeySequence::fromString(Text.trimmed(), QKeySequence::PortableText);
  if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown) return 0;
  return TShortCut(sequence[0].toCombined());
}

String StripHotKey(const String& Caption) {
  String result;
  result.reserve(Caption.size());
  for (qsizetype i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == u'&') {
      if (i + 1 < Caption.size() && Caption[i + 1] == u'&') {
        result += u'&';
        ++i;
      }
      continue;
    }
    result += Caption[i];
  }
  return result;
}

bool IsPlainKeyShortCut(TShortCut Value) {
  if (Value == 0) return false;
  const QKeyCombination c = QKeyCombination::fromCombined(Value);
  return IsPlainKey(c.key(), c.keyboardModifiers());
}

// ---- TAction ----

TAction::TAction(QObject* Owner, const String& Name) : QObject(Owner) {
  setObjectName(Name);
  fAction = new QAction(this);
  fAction->setObjectName(Name);
  InstallPlainKeyScope();
  connect(fAction, &QAction::triggered, this, [this] { Triggered(); });
}

TAction::~TAction() {
  if (fList != nullptr) fList->Remove(this);
}

void TAction::AttachTo(QWidget* Widget) {
  if (Widget != nullptr && !Widget->actions().contains(fAction)) Widget->addAction(fAction);
}

String TAction::Caption() const { return fAction->text(); }
void TAction::SetCaption(const String& Value) { fAction->setText(Value); }
String TAction::Hint() const { return fAction->toolTip(); }
void TAction::SetHint(const String& Value) {
  fAction->setToolTip(Value);
  fAction->setStatusTip(Value);
}
bool TAction::Enabled() const { return fAction->isEnabled(); }
void TAction::SetEnabled(bool Value) { fAction->setEnabled(Value); }
bool TAction::Visible() const { return fAction->isVisible(); }
void TAction::SetVisible(bool Value) { fAction->setVisible(Value); }
bool TAction::Checked() const { return fAction->isChecked(); }

void TAction::SetChecked(bool Value) {
  if (Value && !fAction->isCheckable()) fAction->setCheckable(true);
  fAction->setChecked(Value);
  if (Value && fGroupIndex != 0 && fList != nullptr) fList->UncheckGroup(this);
}

void TAction::SetAutoCheck(bool Value) {
  fAutoCheck = Value;
  if (Value) fAction->setCheckable(true);
}

void TAction::SetGroupIndex(int32_t Value) {
  fGroupIndex = Value;
  if (Checked() && fList != nullptr) fList->GroupChanged(this);
}

void TAction::SetShortCut(TShortCut Value) {
  fShortCut = Value;
  ApplyShortCuts();
}

void TAction::SetSecondaryShortCuts(const QList<TShortCut>& Value) {
  fSecondary = Value;
  ApplyShortCuts();
}

void TAction::ApplyShortCuts() {
  QList<QKeySequence> keys;
  if (fList == nullptr || fList->State() == asNormal) {
    if (fShortCut != 0) keys << QKeySequence(QKeyCombination::fromCombined(fShortCut));
    for (TShortCut s : fSecondary)
      if (s != 0) keys << QKeySequence(QKeyCombination::fromCombined(s));
  }
  fAction->setShortcuts(keys);
}

bool TAction::Execute() {
  if (!Enabled() || fExecuting) return false;
  // A checked member of a radio group stays checked when chosen again.
  if (fAutoCheck && !(Checked() && fGroupIndex != 0)) SetChecked(!Checked());
  if (!OnExecute) return false;
  // A handler that shows a modal loop must not run twice from one key. It
  // may also replace the handler or free the action (closing its window):
  // run a copy, and touch the action afterwards only while it exists.
  const TNotifyEvent handler = OnExecute;
  QPointer<TAction> self(this);
  fExecuting = true;
  try {
    handler(this);
  } catch (...) {
    if (self) fExecuting = false;
    throw;
  }
  if (self) fExecuting = false;
  return true;
}

void TAction::Triggered() {
  // QAction has toggled a checkable action already; the check follows our
  // own rule instead: auto-check toggles it, anything else keeps it.
  const bool now = fAction->isChecked();
  const bool before = fAction->isCheckable() ? !now : now;
  fAction->blockSignals(true);
  fAction->setChecked(before);
  fAction->blockSignals(false);
  Execute();
}

// ---- TActionList ----

TActionList::TActionList(QObject* Owner) : QObject(Owner) { InstallPlainKeyScope(); }

TActionList::~TActionList() {
  for (TAction* a : fActions) {
    a->fList = nullptr;
    a->ApplyShortCuts();
  }
}

void TActionList::Add(TAction* Action) {
  if (Action == nullptr || Action->fList == this) return;
  if (Action->fList != nullptr) Action->fList->Remove(Action);
  fActions.push_back(Action);
  Action->fList = this;
  Action->ApplyShortCuts();
  if (Action->Checked()) GroupChanged(Action);
}

void TActionList::Remove(TAction* Action) {
  auto it = std::find(fActions.begin(), fActions.end(), Action);
  if (it == fActions.end()) return;
  fActions.erase(it);
  Action->fList = nullptr;
  Action->ApplyShortCuts();
}

TAction* TActionList::Actions(int32_t Index) const {
  return Index >= 0 && Index < Count() ? fActions[size_t(Index)] : nullptr;
}

void TActionList::SetState(TActionListState Value) {
  if (fState == Value) return;
  fState = Value;
  for (TAction* a : fActions) a->ApplyShortCuts();
}

void TActionList::GroupChanged(TAction* Action) {
  if (Action->GroupIndex() != 0 && Action->Checked()) UncheckGroup(Action);
}

void TActionList::UncheckGroup(TAction* Except) {
  for (TAction* a : fActions)
    if (a != Except && a->GroupIndex() == Except->GroupIndex() && a->Checked()) a->fAction->setChecked(false);
}

void CheckRadioItem(QAction* Item, const QList<QAction*>& Group) {
  if (Item == nullptr) return;
  for (QAction* a : Group)
    if (a != Item && a->isChecked()) a->setChecked(false);
  Item->setCheckable(true);
  Item->setChecked(true);
}

void PopupAtCursor(QMenu* Menu) {
  if (Menu != nullptr) Menu->popup(QCursor::pos());
}

// Form placement and control properties through the INI storage.
#include "platform/widgets/storage/form_storage.h"

#include "platform/widgets/storage/app_storage.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QWidget>

namespace {

constexpr int kStateNormal = 0;
constexpr int kStateMaximized = 2;

enum class Kind { Bool, Int, Text, List, Float, None };

// What a property is for this control, and its value.
struct Access {
  Kind kind = Kind::None;
  std::function<QVariant()> get;
  std::function<void(const QVariant&)> set;
};

Access AccessOf(QObject* c, const String& p) {
  // A property the control declares itself comes first: our controls say
  // how they keep a value (a list box adds its lines through its add event).
  const QMetaObject* meta = c->metaObject();
  const int index = meta->indexOfProperty(p.toLatin1().constData());
  if (index >= 0) {
    const QMetaProperty prop = meta->property(index);
    Kind kind = Kind::Text;
    switch (prop.typeId()) {
      case QMetaType::Bool: kind = Kind::Bool; break;
      case QMetaType::Int:
      case QMetaType::UInt: kind = Kind::Int; break;
      case QMetaType::Double: kind = Kind::Float; break;
      case QMetaType::QStringList: kind = Kind::List; break;
      default: kind = Kind::Text; break;
    }
    return {kind, [c, prop] { return prop.read(c); }, [c, prop](const QVariant& v) { prop.write(c, v); }};
  }
  auto* w = qobject_cast<QWidget*>(c);
  auto* a = qobject_cast<QAction*>(c);
  if (p == QLatin1String("Enabled")) {
    if (w) return {Kind::Bool, [w] { return QVariant(w->isEnabled()); }, [w](const QVariant& v) { w->setEnabled(v.toBool()); }};
    if (a) return {Kind::Bool, [a] { return QVariant(a->isEnabled()); }, [a](const QVariant& v) { a->setEnabled(v.toBool()); }};
  }
  if (p == QLatin1String("Checked")) {
    if (auto* b = qobject_cast<QAbstractButton*>(c))
      return {Kind::Bool, [b] { return QVariant(b->isChecked()); }, [b](const QVariant& v) { b->setChecked(v.toBool()); }};
    if (auto* g = qobject_cast<QGroupBox*>(c))
      return {Kind::Bool, [g] { return QVariant(g->isChecked()); }, [g](const QVariant& v) { g->setChecked(v.toBool()); }};
    if (a) return {Kind::Bool, [a] { return QVariant(a->isChecked()); }, [a](const QVariant& v) { a->setChecked(v.toBool()); }};
  }
  if (p == QLatin1String("ItemIndex")) {
    if (auto* cb = qobject_cast<QComboBox*>(c))
      return {Kind::Int, [cb] { return QVariant(cb->currentIndex()); },
              [cb](const QVariant& v) {
                // An index the list does not hold selects nothing.
                const int i = v.toInt();
                cb->setCurrentIndex(i >= 0 && i < cb->count() ? i : -1);
              }};
    if (auto* lw = qobject_cast<QListWidget*>(c))
      return {Kind::Int, [lw] { return QVariant(lw->currentRow()); },
              [lw](const QVariant& v) {
                const int i = v.toInt();
                lw->setCurrentRow(i >= 0 && i < lw->count() ? i : -1);
              }};
  }
  if (p == QLatin1String("Text")) {
    if (auto* e = qobject_cast<QLineEdit*>(c))
      return {Kind::Text, [e] { return QVariant(e->text()); }, [e](const QVariant& v) { e->setText(v.toString()); }};
    if (auto* cb = qobject_cast<QComboBox*>(c))
      return {Kind::Text, [cb] { return QVariant(cb->currentText()); },
              [cb](const QVariant& v) {
                if (cb->isEditable()) cb->setEditText(v.toString());
                else cb->setCurrentIndex(cb->findText(v.toString()));
              }};
    if (auto* t = qobject_cast<QPlainTextEdit*>(c))
      return {Kind::Text, [t] { return QVariant(t->toPlainText()); }, [t](const QVariant& v) { t->setPlainText(v.toString()); }};
  }
  if (p == QLatin1String("Caption")) {
    if (auto* g = qobject_cast<QGroupBox*>(c))
      return {Kind::Text, [g] { return QVariant(g->title()); }, [g](const QVariant& v) { g->setTitle(v.toString()); }};
    if (auto* l = qobject_cast<QLabel*>(c))
      return {Kind::Text, [l] { return QVariant(l->text()); }, [l](const QVariant& v) { l->setText(v.toString()); }};
    if (auto* b = qobject_cast<QAbstractButton*>(c))
      return {Kind::Text, [b] { return QVariant(b->text()); }, [b](const QVariant& v) { b->setText(v.toString()); }};
    if (a) return {Kind::Text, [a] { return QVariant(a->text()); }, [a](const QVariant& v) { a->setText(v.toString()); }};
    if (w) return {Kind::Text, [w] { return QVariant(w->windowTitle()); }, [w](const QVariant& v) { w->setWindowTitle(v.toString()); }};
  }
  if (p == QLatin1String("Value") || p == QLatin1String("Position")) {
    if (auto* s = qobject_cast<QSpinBox*>(c))
      return {Kind::Int, [s] { return QVariant(s->value()); }, [s](const QVariant& v) { s->setValue(v.toInt()); }};
    if (auto* d = qobject_cast<QDoubleSpinBox*>(c))
      return {Kind::Float, [d] { return QVariant(d->value()); }, [d](const QVariant& v) { d->setValue(v.toDouble()); }};
    if (auto* s = qobject_cast<QAbstractSlider*>(c))
      return {Kind::Int, [s] { return QVariant(s->value()); }, [s](const QVariant& v) { s->setValue(v.toInt()); }};
  }
  if (p == QLatin1String("Items")) {
    if (auto* cb = qobject_cast<QComboBox*>(c))
      return {Kind::List,
              [cb] {
                QStringList items;
                for (int i = 0; i < cb->count(); ++i) items << cb->itemText(i);
                return QVariant(items);
              },
              [cb](const QVariant& v) {
                const int index = cb->currentIndex();
                cb->clear();
                cb->addItems(v.toStringList());
                cb->setCurrentIndex(index < cb->count() ? index : -1);
              }};
    if (auto* lw = qobject_cast<QListWidget*>(c))
      return {Kind::List,
              [lw] {
                QStringList items;
                for (int i = 0; i < lw->count(); ++i) items << lw->item(i)->text();
                return QVariant(items);
              },
              [lw](const QVariant& v) {
                lw->clear();
                lw->addItems(v.toStringList());
              }};
  }
  return {};
}

}  // namespace

TFormStorage::TFormStorage(QWidget* Form, TAppIniFileStorage* Storage, QObject* Owner)
    : QObject(Owner), fForm(Form), fStorage(Storage) {
  if (Form != nullptr) Form->installEventFilter(this);
}

TFormStorage::~TFormStorage() {
  if (fForm) fForm->removeEventFilter(this);
}

void TFormStorage::AddStoredProp(QObject* Control, const String& Property) {
  if (Control == nullptr || Control->objectName().isEmpty() || Property.isEmpty()) {
    qWarning("Form storage: a stored property needs a named control and a property name (%s_%s)",
             qPrintable(Control != nullptr ? Control->objectName() : QStringLiteral("?")), qPrintable(Property));
    return;
  }
  if (AccessOf(Control, Property).kind == Kind::None) {
    qWarning("Form storage: %s has no property %s to store", qPrintable(Control->objectName()), qPrintable(Property));
    return;
  }
  fProps.push_back({Control, Property});
}

String TFormStorage::KeyOf(const QObject* Control, const String& Property) {
  return Control->objectName() + u'_' + Property;
}

String TFormStorage::Section() const {
  return AppStoragePath.isEmpty() && fStorage != nullptr ? fStorage->DefaultSection() : AppStoragePath;
}

String TFormStorage::FormName() const {
  return fForm && !fForm->objectName().isEmpty() ? fForm->objectName() : QStringLiteral("Form");
}

void TFormStorage::SaveFormPlacement() {
  if (!fForm || fStorage == nullptr || !StorePlacement) return;
  const bool maximized = fForm->isMaximized();
  // A maximised or minimised window keeps the bounds it returns to.
  const QRect r = (maximized || fForm->isMinimized()) && fForm->normalGeometry().isValid() ? fForm->normalGeometry()
                                                                                            : fForm->geometry();
  const String name = FormName();
  fStorage->BeginUpdate();
  fStorage->WriteInteger(Section(), name + QStringLiteral("_Left"), r.x());
  fStorage->WriteInteger(Section(), name + QStringLiteral("_Top"), r.y());
  fStorage->WriteInteger(Section(), name + QStringLiteral("_Width"), r.width());
  fStorage->WriteInteger(Section(), name + QStringLiteral("_Height"), r.height());
  fStorage->WriteInteger(Section(), name + QStringLiteral("_WindowState"), maximized ? kStateMaximized : kStateNormal);
  fStorage->EndUpdate();
}

void TFormStorage::RestoreFormPlacement() {
  if (!fForm || fStorage == nullptr || !StorePlacement) return;
  const String name = FormName();
  const String section = Section();
  if (!fStorage->ValueExists(section, name + QStringLiteral("_Width"))) return;
  const QRect now = fForm->geometry();
  const int left = fStorage->ReadInteger(section, name + QStringLiteral("_Left"), now.x());
  const int top = fStorage->ReadInteger(section, name + QStringLiteral("_Top"), now.y());
  const int width = fStorage->ReadInteger(section, name + QStringLiteral("_Width"), now.width());
  const int height = fStorage->ReadInteger(section, name + QStringLiteral("_Height"), now.height());
  const int state = fStorage->ReadInteger(section, name + QStringLiteral("_WindowState"), kStateNormal);
  fForm->setWindowState(fForm->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
  // Sizes from a broken file must not make a window that cannot be seen.
  if (width > 0 && height > 0) fForm->setGeometry(left, top, width, height);
  if (state == kStateMaximized) {
    QPointer<QWidget> form = fForm;
    QMetaObject::invokeMethod(
        this,
        [form] {
          if (form) form->setWindowState(form->windowState() | Qt::WindowMaximized);
        },
        Qt::QueuedConnection);
  }
}

void TFormStorage::SaveProp(const TStoredProp& Prop) {
  if (!Prop.Control) return;
  const Access access = AccessOf(Prop.Control, Prop.Property);
  const String key = KeyOf(Prop.Control, Prop.Property);
  const QVariant value = access.get ? access.get() : QVariant();
  switch (access.kind) {
    case Kind::Bool: fStorage->WriteBoolean(Section(), key, value.toBool()); break;
    case Kind::Int: fStorage->WriteInteger(Section(), key, value.toInt()); break;
    case Kind::Float: fStorage->WriteFloat(Section(), key, value.toDouble()); break;
    case Kind::Text: fStorage->WriteString(Section(), key, value.toString()); break;
    case Kind::List: fStorage->WriteStringList(Section(), key, value.toStringList()); break;
    case Kind::None: break;
  }
}

void TFormStorage::RestoreProp(const TStoredProp& Prop) {
  if (!Prop.Control) return;
  const Access access = AccessOf(Prop.Control, Prop.Property);
  if (!access.set) return;
  const String key = KeyOf(Prop.Control, Prop.Property);
  // Every default is the control's current value.
  const QVariant current = access.get();
  switch (access.kind) {
    case Kind::Bool: access.set(fStorage->ReadBoolean(Section(), key, current.toBool())); break;
    case Kind::Int: access.set(fStorage->ReadInteger(Section(), key, current.toInt())); break;
    case Kind::Float: access.set(fStorage->ReadFloat(Section(), key, current.toDouble())); break;
    case Kind::Text: access.set(fStorage->ReadString(Section(), key, current.toString())); break;
    case Kind::List: access.set(fStorage->ReadStringList(Section(), key, current.toStringList())); break;
    case Kind::None: break;
  }
}

void TFormStorage::SaveProps() {
  if (fStorage == nullptr) return;
  fStorage->BeginUpdate();
  for (const TStoredProp& p : fProps) SaveProp(p);
  fStorage->EndUpdate();
}

void TFormStorage::RestoreProps() {
  if (fStorage == nullptr) return;
  for (const TStoredProp& p : fProps) RestoreProp(p);
}

void TFormStorage::Save() {
  if (fStorage == nullptr) return;
  fStorage->BeginUpdate();
  SaveFormPlacement();
  SaveProps();
  fStorage->EndUpdate();
}

void TFormStorage::Restore() {
  fRestored = true;
  RestoreFormPlacement();
  RestoreProps();
}

bool TFormStorage::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == fForm.data()) {
    if (Event->type() == QEvent::Show && AutoRestore && !fRestored) Restore();
    // Closing a window hides it, whichever way it closes (a dialog's OK
    // button included); a hide the window system makes (minimising) is
    // no close.
    if (Event->type() == QEvent::Hide && !Event->spontaneous() && AutoSave && fForm->isWindow()) Save();
  }
  return QObject::eventFilter(Watched, Event);
}

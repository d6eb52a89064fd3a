#include "platform/widgets/controls/list_box.h"

#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kObjectRole = Qt::UserRole + 1;

void CheckIndex(int Index, int Count) {
  if (Index < 0 || Index >= Count) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

}  // namespace

// ---- TListBoxStrings ----

int TListBoxStrings::Count() const { return fOwner->count(); }

String TListBoxStrings::Get(int Index) const {
  CheckIndex(Index, Count());
  return fOwner->item(Index)->text();
}

void TListBoxStrings::Put(int Index, const String& S) {
  CheckIndex(Index, Count());
  fOwner->item(Index)->setText(S);
}

TObject* TListBoxStrings::GetObject(int Index) const {
  CheckIndex(Index, Count());
  return reinterpret_cast<TObject*>(fOwner->item(Index)->data(kObjectRole).value<quintptr>());
}

void TListBoxStrings::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index, Count());
  fOwner->item(Index)->setData(kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(AObject)));
}

void TListBoxStrings::InsertObject(int Index, const String& S, TObject* AObject) {
  if (Index < 0 || Index > Count()) CheckIndex(Index, Count());
  fOwner->insertItem(Index, fOwner->MakeItem(S, AObject));
  // Last: the handler may remove this very line.
  if (const TAddStringEvent handler = fOwner->OnAddString) handler(fOwner, S);
}

int TListBoxStrings::AddObject(const String& S, TObject* AObject) {
  const int index = Count();
  fOwner->addItem(fOwner->MakeItem(S, AObject));
  // The handler may move or delete the line (and so free its item): follow
  // it through the model, never through the item.
  const QPersistentModelIndex line(fOwner->model()->index(index, 0));
  if (const TAddStringEvent handler = fOwner->OnAddString) handler(fOwner, S);
  return line.isValid() ? line.row() : -1;
}

void TListBoxStrings::Delete(int Index) {
  CheckIndex(Index, Count());
  delete fOwner->takeItem(Index);
}

void TListBoxStrings::Clear() { fOwner->clear(); }

void TListBoxStrings::Exchange(int Index1, int Index2) {
  CheckIndex(Index1, Count());
  CheckIndex(Index2, Count());
  if (Index1 == Index2) return;
  if (Index1 > Index2) std::swap(Index1, Index2);
  QListWidgetItem* second = fOwner->takeItem(Index2);
  QListWidgetItem* first = fOwner->takeItem(Index1);
  fOwner->insertItem(Index1, second);
  fOwner->insertItem(Index2, first);
}

void TListBoxStrings::Move(int CurIndex, int NewIndex) {
  CheckIndex(CurIndex, Count());
  CheckIndex(NewIndex, Count());
  if (CurIndex == NewIndex) return;
  QListWidgetItem* item = fOwner->takeItem(CurIndex);
  fOwner->insertItem(NewIndex, item);
}

void TListBoxStrings::SetUpdateState(bool Updating) { fOwner->SetUpdating(Updating); }

// ---- TListBox ----

TListBox::TListBox(QWidget* Parent) : QListWidget(Parent), fItems(std::make_unique<TListBoxStrings>(this)) {
  UpdateSelectionMode();
}

TListBox::~TListBox() {
  OnAddString = nullptr;
  clear();
}

QListWidgetItem* TListBox::MakeItem(const String& S, TObject* AObject) const {
  auto* item = new QListWidgetItem(S);
  item->setData(kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(AObject)));
  if (fItemHeight > 0) item->setSizeHint(QSize(0, fItemHeight));
  return item;
}

void TListBox::SetMultiSelect(bool Value) {
  fMultiSelect = Value;
  UpdateSelectionMode();
}

void TListBox::SetExtendedSelect(bool Value) {
  fExtendedSelect = Value;
  UpdateSelectionMode();
}

void TListBox::UpdateSelectionMode() {
  if (!fMultiSelect)
    setSelectionMode(QAbstractItemView::SingleSelection);
  else
    setSelectionMode(fExtendedSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::MultiSelection);
}

void TListBox::SetItemIndex(int32_t Value) {
  if (Value < -1 || Value >= count()) Value = -1;
  if (fMultiSelect)
    setCurrentRow(Value, QItemSelectionModel::NoUpdate);
  else
    setCurrentRow(Value, Value < 0 ? QItemSelectionModel::Clear : QItemSelectionModel::ClearAndSelect);
}

int32_t TListBox::SelCount() const { return int32_t(selectedItems().size()); }

bool TListBox::Selected(int32_t Index) const {
  const QListWidgetItem* i = item(Index);
  return i != nullptr && i->isSelected();
}

void TListBox::SetSelected(int32_t Index, bool Value) {
  if (QListWidgetItem* i = item(Index)) i->setSelected(Value);
}

void TListBox::SelectAll() {
  if (fMultiSelect) selectAll();
}

void TListBox::ClearSelection() { clearSelection(); }

void TListBox::DeleteSelected() {
  BeginUpdate();
  for (int i = count() - 1; i >= 0; --i)
    if (item(i)->isSelected()) delete takeItem(i);
  EndUpdate();
}

void TListBox::MoveSelectedUp() {
  QListWidgetItem* focused = currentItem();
  BeginUpdate();
  for (int i = 1; i < count(); ++i) {
    if (!item(i)->isSelected() || item(i - 1)->isSelected()) continue;
    QListWidgetItem* moved = takeItem(i);
    insertItem(i - 1, moved);
    moved->setSelected(true);
  }
  EndUpdate();
  if (focused != nullptr) setCurrentItem(focused, QItemSelectionModel::NoUpdate);
}

void TListBox::MoveSelectedDown() {
  QListWidgetItem* focused = currentItem();
  BeginUpdate();
  for (int i = count() - 2; i >= 0; --i) {
    if (!item(i)->isSelected() || item(i + 1)->isSelected()) continue;
    QListWidgetItem* moved = takeItem(i);
    insertItem(i + 1, moved);
    moved->setSelected(true);
  }
  EndUpdate();
  if (focused != nullptr) setCurrentItem(focused, QItemSelectionModel::NoUpdate);
}

int32_t TListBox::TopIndex() const {
  const QModelIndex top = indexAt(QPoint(1, 1));
  return top.isValid() ? top.row() : (count() > 0 ? 0 : -1);
}

void TListBox::SetTopIndex(int32_t Value) {
  if (QListWidgetItem* i = item(Value)) scrollToItem(i, QAbstractItemView::PositionAtTop);
}

void TListBox::SetItemHeight(int32_t Value) {
  fItemHeight = Value;
  setUniformItemSizes(Value > 0);
  for (int i = 0; i < count(); ++i) item(i)->setSizeHint(Value > 0 ? QSize(0, Value) : QSize());
}

void TListBox::SetUpdating(bool Updating) { setUpdatesEnabled(!Updating); }

QStringList TListBox::ItemsList() const { return fItems->ToStringList(); }

void TListBox::SetItemsList(const QStringList& Value) {
  fItems->BeginUpdate();
  fItems->Clear();
  fItems->AddStrings(Value);
  fItems->EndUpdate();
}

TListBox::TSelectionSnapshot TListBox::Snapshot() const {
  TSelectionSnapshot s;
  s.Current = currentRow();
  for (const QModelIndex& i : selectionModel()->selectedIndexes()) s.Rows << i.row();
  std::sort(s.Rows.begin(), s.Rows.end());
  return s;
}

void TListBox::ClickIfChanged(const TSelectionSnapshot& Before) {
  if (Snapshot() != Before && OnClick) OnClick(this);
}

void TListBox::keyPressEvent(QKeyEvent* Event) {
  int key = Event->key();
  if (OnKeyDown) {
    OnKeyDown(this, key, Event->modifiers());
    if (key == 0) {
      Event->accept();
      return;
    }
  }
  const TSelectionSnapshot before = Snapshot();
  QListWidget::keyPressEvent(Event);
  ClickIfChanged(before);
}

void TListBox::KeyDown(int Key, Qt::KeyboardModifiers Shift) {
  QKeyEvent press(QEvent::KeyPress, Key, Shift);
  keyPressEvent(&press);
}

bool TListBox::HasHorizontalScrollBar() const {
  const QScrollBar* bar = horizontalScrollBar();
  return bar != nullptr && bar->maximum() > bar->minimum() && horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void TListBox::mouseReleaseEvent(QMouseEvent* Event) {
  QListWidget::mouseReleaseEvent(Event);
  // A click on a line is a click, whether or not it changed the selection.
  if (Event->button() == Qt::LeftButton && itemAt(Event->position().toPoint()) != nullptr && OnClick) OnClick(this);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* Event) {
  QListWidget::mouseDoubleClickEvent(Event);
  if (Event->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
}

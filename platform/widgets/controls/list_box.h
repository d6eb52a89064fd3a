// TListBox: a list of texts with single, multiple or extended selection.
//
// Every line reaches the list through its Items, a TStrings: Add, Insert,
// AddStrings, Text, LoadFromFile all end in one insertion routine that
// fires OnAddString after the line is in the list. A handler may delete
// that line (or any other) at once: the insertion does not touch the row
// after the event, so the list, its selection and its view stay sound.
// Moving and replacing lines fire nothing.
//
// OnClick fires when the user changes the selection with the mouse or the
// keyboard, not when code changes it. OnKeyDown sees each key before the
// list does; setting Key to 0 swallows it.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "platform/rtl/string_list.h"

#include <QListWidget>

#include <functional>
#include <memory>

class TListBox;

using TKeyEvent = std::function<void(TObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
using TAddStringEvent = std::function<void(TObject* Sender, const String& Item)>;

class TListBoxStrings : public TStrings {
 public:
  explicit TListBoxStrings(TListBox* Owner) : fOwner(Owner) {}

  int Count() const override;
  String Get(int Index) const override;
  void Put(int Index, const String& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  void Insert(int Index, const String& S) override { InsertObject(Index, S, nullptr); }
  void InsertObject(int Index, const String& S, TObject* AObject) override;
  int Add(const String& S) override { return AddObject(S, nullptr); }
  // The index of the new line, or -1 when the add handler removed it.
  int AddObject(const String& S, TObject* AObject) override;
  void Delete(int Index) override;
  void Clear() override;
  void Exchange(int Index1, int Index2) override;
  void Move(int CurIndex, int NewIndex) override;

 protected:
  void SetUpdateState(bool Updating) override;

 private:
  TListBox* fOwner;
};

class TListBox : public QListWidget, public TObject {
  Q_OBJECT
  // What form storage keeps: the lines (through Items, so the add event
  // runs for each) and the focused line.
  Q_PROPERTY(QStringList Items READ ItemsList WRITE SetItemsList)
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
 public:
  explicit TListBox(QWidget* Parent = nullptr);
  ~TListBox() override;

  TStrings* Items() { return fItems.get(); }
  const TStrings* Items() const { return fItems.get(); }
  int32_t Count() const { return count(); }
  QStringList ItemsList() const;
  void SetItemsList(const QStringList& Value);

  bool MultiSelect() const { return fMultiSelect; }
  void SetMultiSelect(bool Value);
  bool ExtendedSelect() const { return fExtendedSelect; }
  void SetExtendedSelect(bool Value);

  // The focused line (-1 for none). Setting it in a multi-select list moves
  // the focus and leaves the selection; in a single-select list it selects.
  int32_t ItemIndex() const { return currentRow(); }
  void SetItemIndex(int32_t Value);
  int32_t SelCount() const;
  bool Selected(int32_t Index) const;
  void SetSelected(int32_t Index, bool Value);
  void SelectAll();
  void ClearSelection();
  void DeleteSelected();
  // Moves every selected line one place up (down); lines already at the
  // edge and the lines behind them stay. Selection and focus go with them.
  void MoveSelectedUp();
  void MoveSelectedDown();

  int32_t TopIndex() const;
  void SetTopIndex(int32_t Value);
  int32_t ItemHeight() const { return fItemHeight; }
  void SetItemHeight(int32_t Value);

  // Handles Key as if it were pressed in the list: OnKeyDown, then the
  // list's own move, then OnClick when the selection moved (how other
  // windows step the list).
  void KeyDown(int Key, Qt::KeyboardModifiers Shift = Qt::NoModifier);
  // Whether the list shows a horizontal scroll bar (lines wider than it).
  bool HasHorizontalScrollBar() const;

  void BeginUpdate() { fItems->BeginUpdate(); }
  void EndUpdate() { fItems->EndUpdate(); }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TKeyEvent OnKeyDown;
  TAddStringEvent OnAddString;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;

 private:
  friend class TListBoxStrings;
  QListWidgetItem* MakeItem(const String& S, TObject* AObject) const;
  void UpdateSelectionMode();
  void SetUpdating(bool Updating);
  struct TSelectionSnapshot {
    int Current = -1;
    QList<int> Rows;
    bool operator==(const TSelectionSnapshot&) const = default;
  };
  TSelectionSnapshot Snapshot() const;
  void ClickIfChanged(const TSelectionSnapshot& Before);

  std::unique_ptr<TListBoxStrings> fItems;
  bool fMultiSelect = false;
  bool fExtendedSelect = true;
  int32_t fItemHeight = 0;
};

// The edit and the drop-down list as the forms use them.
//
// TEdit fires OnChange whenever its text changes, typed or assigned (a name
// put into the edit by code enables what depends on it), and OnKeyPress for
// each typed character before it is inserted: setting the character to 0
// discards it. Pasted text does not pass OnKeyPress.
//
// TComboBox fires OnChange only when the user chooses an item or types:
// selecting an index from code (reading the settings) runs nothing, so a
// handler that asks "restart now?" is not asked at start-up. An index
// outside the list selects nothing.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>

// How a combo box's items are painted: by the widget, or by the owner at a
// fixed item height (the pickers of shapes, gradients and line ends).
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

using TKeyPressEvent = std::function<void(TObject* Sender, QChar& Key)>;

class TEdit : public QLineEdit, public TObject {
  Q_OBJECT
  Q_PROPERTY(QString Text READ Text WRITE SetText)
 public:
  explicit TEdit(QWidget* Parent = nullptr);

  String Text() const { return text(); }
  void SetText(const String& Value) { setText(Value); }
  // At most this many characters; 0 for no limit.
  int32_t MaxLength() const { return fMaxLength; }
  void SetMaxLength(int32_t Value);
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool Value) { setReadOnly(Value); }

  TNotifyEvent OnChange;
  TKeyPressEvent OnKeyPress;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  int32_t fMaxLength = 0;
};

class TComboBox : public QComboBox, public TObject {
  Q_OBJECT
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
 public:
  explicit TComboBox(QWidget* Parent = nullptr);

  int32_t ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int32_t Value);
  String Text() const { return currentText(); }
  QStringList Items() const;
  void SetItems(const QStringList& Value);
  int32_t ItemCount() const { return count(); }

  TComboBoxStyle Style() const { return fStyle; }
  void SetStyle(TComboBoxStyle Value) { fStyle = Value; }
  // The height of an owner-drawn item, in pixels.
  int32_t ItemHeight() const { return fItemHeight; }
  void SetItemHeight(int32_t Value) { fItemHeight = Value; }

  TNotifyEvent OnChange;

 private:
  TComboBoxStyle fStyle = csDropDown;
  int32_t fItemHeight = 16;
};

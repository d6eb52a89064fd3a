// Form storage: a window's placement and the chosen properties of its
// controls kept in the application's INI storage, under keys made of the
// name and the property joined by an underscore ("Style_ItemIndex",
// "SubFolders_Checked", "OpenWithProgram3_Caption"); the placement under
// the form's own name ("TesselineMain_Left" .. "TesselineMain_WindowState").
//
// Properties by name, for the Qt widgets and actions that carry them:
//   Checked       check boxes, radio and tool buttons, checkable group boxes, actions
//   ItemIndex     combo boxes, list widgets (current row)
//   Text          line edits, combo boxes (current text), plain text edits
//   Caption       group boxes (title), labels, buttons, actions
//   Enabled       any widget or action
//   Value, Position  spin boxes, sliders, scroll bars
//   Items         combo boxes and list widgets: a list section
// and any other Qt property a control declares (SelectedColor of the
// colour button, Date of the date picker).
//
// Restoring a placement saved while the window was maximised shows the
// window normal, gives it the saved normal bounds and maximises it at the
// next turn of the event loop, so that it returns to those bounds when the
// user restores it.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <vector>

class QWidget;
class TAppIniFileStorage;

class TFormStorage : public QObject, public TObject {
  Q_OBJECT
 public:
  // Storage is borrowed and must outlive this object.
  TFormStorage(QWidget* Form, TAppIniFileStorage* Storage, QObject* Owner = nullptr);
  ~TFormStorage() override;

  // The section written to (the storage's default section when empty).
  String AppStoragePath;
  // Placement is saved and restored (off for windows that store only values).
  bool StorePlacement = true;
  // Restore at the first showing of the form, save whenever it closes or
  // is hidden by code (not when it is minimised).
  bool AutoRestore = true;
  bool AutoSave = true;

  // Control (a widget or an action with an object name) and property name.
  void AddStoredProp(QObject* Control, const String& Property);
  int32_t StoredPropCount() const { return int32_t(fProps.size()); }

  void SaveFormPlacement();
  void RestoreFormPlacement();
  void SaveProps();
  void RestoreProps();
  // Placement then properties, as one write of the file.
  void Save();
  void Restore();

  // The key of a control's property ("StyleComboBox_ItemIndex").
  static String KeyOf(const QObject* Control, const String& Property);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  struct TStoredProp {
    QPointer<QObject> Control;
    String Property;
  };
  String Section() const;
  String FormName() const;
  void SaveProp(const TStoredProp& Prop);
  void RestoreProp(const TStoredProp& Prop);

  QPointer<QWidget> fForm;
  TAppIniFileStorage* fStorage;
  std::vector<TStoredProp> fProps;
  bool fRestored = false;
};

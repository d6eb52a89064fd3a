// The Viewer's options window: every preference of the program is one
// control on one of nine pages, and the control's state is the option's
// value. The window reads Viewer.ini once, when it is created, and writes it
// once, when it closes (or the main window closes), through the storage the
// main window hands it.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>
#include <QVariant>

#include <functional>

#include <vector>

class QAbstractButton;
class QTabWidget;
class QPushButton;
class TAppIniFileStorage;

inline const String ViewerOptionsSection = QStringLiteral("ViewerOptions");

enum class TOptionKind { Check, Radio, Combo, RadioGroup, Track, Spin, Edit, Label, Color };

// One option: its key in Viewer.ini, the control that holds it, where it
// sits, what the control is built with (Design) and what "Default
// Settings" gives it (Reset; an invalid QVariant keeps the value). A fresh
// install, and a key missing from Viewer.ini, take the Reset value where
// there is one.
struct TOptionDef {
  const char* Key;
  const char* Control;
  int Page;
  TOptionKind Kind;
  const char* Caption;
  QVariant Design;
  QVariant Reset;
  int Min = 0;
  int Max = 0;
  QStringList Items = {};
  int RadioGroup = 0;  // radios with the same number exclude each other
};

// Whether Name is one of the album files the thumbnail view writes for any
// of AlbumNames ("0123456789abcdef-Thumbnails.album").
bool IsAlbumCacheFileName(const String& Name, const QStringList& AlbumNames);

class TViewerOptions : public QDialog {
  Q_OBJECT
 public:
  // Storage (Viewer.ini) is borrowed. Portable: the "Association" page is
  // switched off for the whole run.
  TViewerOptions(TAppIniFileStorage* Storage, bool Portable, QWidget* Parent = nullptr);
  ~TViewerOptions() override;

  // Every option, in the order they are read and written.
  static const std::vector<TOptionDef>& Options();
  static const QStringList& PageCaptions();
  static const QStringList& StyleNames();

  // The control of an option, by its control name; null for none.
  QWidget* Control(const String& Name) const;
  // The option's current value: bool, int (colours 0x00BBGGRR) or text.
  QVariant Value(const String& Name) const;
  void SetValue(const String& Name, const QVariant& Value);
  bool Checked(const String& Name) const { return Value(Name).toBool(); }

  // Reads every option present in the storage; a key that is missing, or a
  // value that cannot be read, leaves its control as it is.
  void ReadFromAppStorage(TAppIniFileStorage* Storage, const String& BasePath);
  // Writes every option in one write of the file; false when it failed
  // (the storage's LastError says why).
  bool WriteToAppStorage(TAppIniFileStorage* Storage, const String& BasePath);
  void SetDefaultSettings();

  // Called by the main window when the style is to be applied.
  std::function<void(int Index)> OnApplyStyle;
  // "OK" on the restart question: close the program.
  std::function<void()> OnExitRequest;
  // After each write of Viewer.ini by the window itself.
  std::function<void(bool Ok, const String& Error)> OnSaved;
  // "&Ok and Save": the main window keeps its recent folders.
  std::function<void()> OnOkAndSave;

  QTabWidget* PageControl1 = nullptr;
  QPushButton* CloseButton1 = nullptr;
  QPushButton* DefaultSettings1 = nullptr;
  QPushButton* OkandSave = nullptr;
  QPushButton* ClearCache = nullptr;
  // The folder the thumbnail albums are kept in, as the cache options say.
  String AlbumCacheFolder() const;
  void ClearCacheClick();
  void SelectFontButtonClick();
  void DefaultFontButtonClick();
  void CacheOnOffClick();
  void BrowseButtonClick();
  void DefaultColorsClick();
  // The colour buttons and "Default Colors" usable or not (a visual style
  // of its own decides the colours).
  void SetBackgroundColorsEnabled(bool Enabled);
  // The association page: check or clear every box; make the Viewer open
  // the checked groups, or stop it.
  void SelectAllButtonClick();
  void DeSelectAllButtonClick();
  void RegisterButtonClick();
  void UnRegisterButtonClick();
  // After each change a user makes to an option (none while reading).
  std::function<void()> OnChanged;

  void FormClose();
  void DefaultSettings1Click();
  void StyleComboBoxChange();

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  struct TEntry {
    const TOptionDef* Def;
    QWidget* Widget;
  };
  void Build();
  void SetEntry(const TEntry& E, const QVariant& Value);
  QVariant EntryValue(const TEntry& E) const;
  const TEntry* Find(const String& Name) const;
  void FallbackSelections();
  void Changed();
  void SetAllFileTypes(bool Checked);
  void ShowCacheFolderPanel();
  void RegisterChosenFileTypes(bool Register);

  TAppIniFileStorage* fStorage;
  std::vector<TEntry> fEntries;
  bool fReading = false;
};

// The image open and save dialogs of TVazuzAdIO and loading from resources.
// The dialogs are windows that show previews, so they live in the view layer;
// the I/O component reaches them through this interface, which the start-up
// installs. Without it a dialog call raises "File dialogs are not available".
#pragma once

#include "imaging/metadata/file_dialog_filters.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <cstdint>

// What a dialog is asked to show.
struct TIEFileDialogRequest {
  bool Save = false;
  String Title;
  String Filter;  // "Description|*.a;*.b|..."; never empty
  int32_t FilterIndex = 1;
  String InitialDir;
  String FileName;
  bool MultiSelect = false;
  bool AlwaysAnimate = false;
  bool OverwritePrompt = true;
};

// What the user chose.
struct TIEFileDialogAnswer {
  QStringList FileNames;
  int32_t FilterIndex = 1;
  int32_t SelectedFrame = 0;  // the frame of a multi-frame file chosen in the open dialog
};

class TIEFileDialogs {
 public:
  virtual ~TIEFileDialogs() = default;
  // True when the user chose; Answer then holds the choice.
  virtual bool Execute(const TIEFileDialogRequest& Request, TIEFileDialogAnswer& Answer) = 0;
};

// Installs the dialogs (null removes them); returns the ones replaced.
TIEFileDialogs* IESetFileDialogs(TIEFileDialogs* Dialogs);
TIEFileDialogs* IEFileDialogs();

// The open and save dialogs of the I/O components on the installed dialogs
// (none: EIEException "File dialogs are not available"), showing Filter, or
// when it is empty the one IEFileDialogDefaultFilter builds. Empty text when
// cancelled; with MultiSelect every chosen name, joined by "|".
// SelectedFrame, when given, takes the frame picked in the dialog's preview.
String IEExecuteOpenDialog(const String& InitialDir, const String& InitialFileName, bool AlwaysAnimate,
                           int32_t FilterIndex, const String& ExtendedFilters, bool MultiSelect, const String& Title,
                           const String& Filter, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                           TIEShowFormats ShowFormats, int32_t* SelectedFrame = nullptr);
String IEExecuteSaveDialog(const String& InitialDir, const String& InitialFileName, bool AlwaysAnimate,
                           int32_t FilterIndex, const String& ExtendedFilters, const String& Title,
                           const String& Filter, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                           TIEShowFormats ShowFormats, bool OverwritePrompt);

// The filter a dialog shows when the caller gives none: one format when
// LimitToFileType is set, else the registry's formats with DefaultFileType
// first and the ExtendedFilters after them.
String IEFileDialogDefaultFilter(bool Save, TIEShowFormats ShowFormats, TIOFileType DefaultFileType,
                                 TIOFileType LimitToFileType, const String& ExtendedFilters);

// The kinds of resources, named as folders of a Qt resource tree ("BITMAP",
// "ICON", "RCDATA"...).
enum TIEResourceType : uint8_t {
  ietrAccelerator, ietrAniCursor, ietrAniIcon, ietrBitmap, ietrCursor, ietrDialog, ietrDlgInclude, ietrFont,
  ietrFontDir, ietrGroupCursor, ietrGroupIcon, ietrHTML, ietrIcon, ietrManifest, ietrMenu, ietrMessageTable,
  ietrPlugPlay, ietrRCData, ietrString, ietrVersion, ietrVXD, ietrOther,
};
String IEResourceTypeName(TIEResourceType Type);

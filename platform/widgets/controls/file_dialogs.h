// Dialog components: the folder chooser and a simple image open dialog with
// a preview of the file under the cursor and multiple selection. Both go
// through the dialog hook, so a test handler answers them.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QObject>
#include <QStringList>

class QWidget;

class TBrowseForFolderDialog : public QObject, public TObject {
  Q_OBJECT
 public:
  explicit TBrowseForFolderDialog(QObject* Owner = nullptr) : QObject(Owner) {}
  String Title;
  // Where the dialog starts; the chosen folder after Execute.
  String Directory;
  bool Execute();
};

class TOpenImageDialog : public QObject, public TObject {
  Q_OBJECT
 public:
  explicit TOpenImageDialog(QObject* Owner = nullptr) : QObject(Owner) {}

  String Title;
  // On, the dialog offers the image formats Qt reads; off, it offers Filter.
  bool AutoSetFilter = true;
  // "Label|*.a;*.b|..." pairs, used while AutoSetFilter is off (every file
  // when it is empty).
  String Filter;
  int32_t FilterIndex = 1;
  String InitialDir;
  // The proposed name; the first chosen file after Execute.
  String FileName;
  bool MultiSelect = false;
  bool ShowPreview = true;
  // The edge of the preview square in logical pixels.
  int32_t PreviewSize = 200;

  bool Execute();
  // The chosen files in the order the dialog gave them.
  const QStringList& Files() const { return fFiles; }

  // The filter of the image formats Qt can read ("All images|*.png;*.jpg;...").
  static String DefaultImageFilter();

 private:
  QStringList fFiles;
};

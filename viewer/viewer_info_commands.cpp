// The Viewer's metadata windows: the image information window on the
// selected file, the set image info and batch rename windows on the
// selection.
#include "viewer/viewer_main.h"

#include "platform/widgets/dialogs.h"
#include "viewer/core/photo_marks.h"
#include "viewer/info/image_info_form.h"
#include "viewer/info/rename_selected_form.h"
#include "viewer/info/set_image_info_form.h"

#include <QAction>

void TMainForm1::ImageInfo1Click() {
  const QStringList files = ActiveSelection();
  if (files.isEmpty()) return;
  TImageInfoForm* form = GetImageInfoForm(this);
  connect(form, &TImageInfoForm::FileWritten, this, &TMainForm1::MetadataWritten, Qt::UniqueConnection);
  String error;
  if (!form->FillFromFile(files.first(), &error)) {
    MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtWarning, {mbOK});
    return;
  }
  form->setModal(true);
  form->show();
  form->raise();
}

void TMainForm1::RenameSelected1Click() {
  const QStringList files = ActiveSelection();
  if (files.isEmpty()) return;
  TRenameSelectedForm* form = GetRenameSelectedForm(this);
  form->Prepare(files);
  form->setModal(true);
  form->show();
  form->raise();
}

void TMainForm1::SetImageInfo1Click() { ShowSetImageInfo(ActiveSelection()); }

void TMainForm1::ShowSetImageInfo(const QStringList& Files) {
  const QStringList& files = Files;
  if (files.isEmpty()) return;
  TSetImageInfoForm* form = GetSetImageInfoForm(this);
  connect(form, &TSetImageInfoForm::FileWritten, this, &TMainForm1::MetadataWritten, Qt::UniqueConnection);
  form->Prepare(files);
  form->setModal(true);
  form->show();
  form->raise();
}

void TMainForm1::MetadataWritten(const String& FileName) {
  fMarks->Forget(FileName);
  if (fPreviewPath == FileName) LoadPreview(FileName);
}

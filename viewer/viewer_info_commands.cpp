// The Viewer's metadata windows: the image information window on the
// selected file, the set image info and batch rename windows on the
// selection.
#include "viewer/viewer_main.h"

#include "imaging/metadata/format_registry.h"
#include "platform/widgets/dialogs.h"
#include "viewer/core/preview_rules.h"
#include "viewer/favourites/favorites_form.h"
#include "viewer/fullscreen/companion_windows.h"
#include "viewer/fullscreen/multipage_view.h"
#include "viewer/viewer_options.h"
#include "viewer/core/photo_marks.h"
#include "viewer/info/image_info_form.h"
#include "viewer/info/rename_selected_form.h"
#include "viewer/info/set_image_info_form.h"

#include <QAction>
#include <QDockWidget>
#include <QLayout>
#include <QToolButton>

#include <utility>

namespace {

// The width from which the main window has room for a docked panel.
constexpr int kDockableWidth = 1280;
// The width a docked image-information panel takes at first.
constexpr int kDockedInfoWidth = 545;

bool IsImage(const String& Path) { return !Path.isEmpty() && !IsVideoFile(Path) && IECanReadFile(Path, false); }

}  // namespace

TImageInfoForm* TMainForm1::InfoForm() {
  if (fInfoForm.isNull()) {
    fInfoForm = GetImageInfoForm(this);
    connect(fInfoForm, &TImageInfoForm::FileWritten, this, &TMainForm1::MetadataWritten, Qt::UniqueConnection);
    // Closed by its own button, its key or the main window.
    connect(fInfoForm, &QDialog::finished, this, [this] { ImageInfoClosed(); });
  }
  return fInfoForm.data();
}

bool TMainForm1::RoomForPanels() const { return width() >= kDockableWidth; }

bool TMainForm1::ImageInfoShowing() const { return !fInfoForm.isNull() && fInfoForm->isVisible(); }

String TMainForm1::ImageInfoSource() const {
  // With the favourites window open, its entry is the one described.
  if (TFavoritesForm1* fav = ShowingFavoritesForm1()) {
    const String path = fav->EntryPath(fav->CurrentEntryRow());
    return IsImage(path) ? path : String();
  }
  const QStringList paths = ActiveSelection();
  return !paths.isEmpty() && IsImage(paths.first()) ? paths.first() : String();
}

bool TMainForm1::LoadandShowImageInfo(String* Error) {
  const String file = ImageInfoSource();
  if (file.isEmpty()) return false;
  return InfoForm()->FillFromFile(file, Error);
}

void TMainForm1::SetImageInfoandMultipageViewDockable() {
  auto* box = fOptions->Control(QStringLiteral("ImageInfoandMultipageViewDockable"));
  if (box == nullptr) return;
  if (!RoomForPanels()) {
    // No room beside the preview: the panels open as windows of their own.
    // The choice itself is kept for a wider window.
    box->setEnabled(false);
    box->setToolTip(QStringLiteral("The main window is narrower than %1 pixels: the panels open as windows of their own.")
                        .arg(kDockableWidth));
    return;
  }
  box->setToolTip(String());
  // The mode does not change under an open panel or the expanded view.
  const bool busy = OptionChecked(QStringLiteral("StartInExpandedView")) || ExpandedView1->isChecked() ||
                    ImageInfoShowing() || (fCompanions && fCompanions->MultipageViewShowing());
  box->setEnabled(!busy);
}

void TMainForm1::CheckExpandedView() {
  const bool panel = ImageInfoShowing() || (fCompanions && fCompanions->MultipageViewShowing());
  ExpandedView1->setVisible(!panel);
  ExpandedView1->setEnabled(!panel);
}

void TMainForm1::PlaceImageInfo(bool Docked) {
  TImageInfoForm* form = InfoForm();
  if (Docked) {
    if (ImageInfoDock == nullptr) {
      ImageInfoDock = new QDockWidget(QStringLiteral("Image Info"), this);
      ImageInfoDock->setObjectName(QStringLiteral("ImageInfoDock"));
      ImageInfoDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
      // The panel closes with its own Close button.
      ImageInfoDock->setFeatures(QDockWidget::DockWidgetMovable);
      addDockWidget(Qt::RightDockWidgetArea, ImageInfoDock);
      ImageInfoDock->hide();
    }
    if (ImageInfoDock->widget() != form) {
      form->setWindowModality(Qt::NonModal);
      form->setWindowFlags(Qt::Widget);
      ImageInfoDock->setWidget(form);
    }
    if (!ImageInfoDock->isVisible()) TabWidthImageInfo = PreviewWidth();
    form->show();
    ImageInfoDock->show();
    resizeDocks({ImageInfoDock}, {kDockedInfoWidth}, Qt::Horizontal);
  } else {
    if (ImageInfoDock != nullptr && ImageInfoDock->widget() == form) {
      form->setParent(this, Qt::Dialog);
      ImageInfoDock->hide();
    }
    // Over the modal full-screen window it must be modal too, or it could
    // not be used.
    form->setWindowModality(fCompanions && fCompanions->BigPictureShowing() ? Qt::ApplicationModal : Qt::NonModal);
    form->show();
    form->raise();
    form->activateWindow();
  }
}

void TMainForm1::ImageInfoClosed() {
  if (ImageInfoDock != nullptr && ImageInfoDock->widget() == fInfoForm.data() && ImageInfoDock->isVisible()) {
    ImageInfoDock->hide();
    // The preview gets back the very width it had; laid out at once, so that
    // a close that comes with the program's end keeps that width too.
    if (layout() != nullptr) layout()->activate();
    if (TabWidthImageInfo > 0) SetPreviewWidth(std::exchange(TabWidthImageInfo, 0));
  }
  ImageInfo1->setChecked(false);
  CheckExpandedView();
}

void TMainForm1::ImageInfo1Click() {
  SetImageInfoandMultipageViewDockable();
  if (ImageInfoShowing()) {
    fInfoForm->close();
    return;
  }
  String error;
  if (!LoadandShowImageInfo(&error)) {
    ImageInfo1->setChecked(false);
    if (!error.isEmpty()) MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtWarning, {mbOK});
    return;
  }
  // Docked beside the preview when the option asks for it; a free window
  // over the full-screen window, which would cover the dock.
  PlaceImageInfo(OptionChecked(QStringLiteral("ImageInfoandMultipageViewDockable")) && RoomForPanels() &&
                 !(fCompanions && fCompanions->BigPictureShowing()));
  ImageInfo1->setChecked(true);
  CheckExpandedView();
}

bool TMainForm1::ImageInfoEdited() const {
  return !fInfoForm.isNull() && (fInfoForm->SaveEXIFinfo->isEnabled() || fInfoForm->SaveIPTCinfo->isEnabled());
}

void TMainForm1::FollowSelectionInImageInfo() {
  // Cells the user changed and has not saved keep the window on its file.
  if (!ImageInfoShowing() || ImageInfoEdited()) return;
  const String file = ImageInfoSource();
  if (file.isEmpty() || file == fInfoForm->SourceFile()) return;
  fInfoForm->FillFromFile(file);
}

void TMainForm1::RefreshImageInfo(const QStringList& Changed) {
  // Unsaved changes stay; saving them writes only the cells they touched.
  if (ImageInfoShowing() && !ImageInfoEdited() && Changed.contains(fInfoForm->SourceFile()))
    fInfoForm->FillFromFile(fInfoForm->SourceFile());
}

void TMainForm1::CloseImageInfoandMultipageView() {
  if (fCompanions && fCompanions->BigPictureShowing()) return;
  if (ImageInfoShowing()) fInfoForm->close();
  if (fCompanions && fCompanions->MultipageViewShowing()) fCompanions->GetMultipageviewForm1()->close();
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
  // The window that wrote it shows what the file holds now; so does the
  // image information of that file.
  RefreshImageInfo({FileName});
}

// The metadata, rating and colour label commands of the Editor.
#include "editor/metadata_commands.h"

#include "editor/editor_main.h"
#include "editor/lossless_transform_form.h"
#include "editor/mdi_child.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/io_file_dialogs.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/safe_save.h"
#include "platform/widgets/dialogs.h"
#include "viewer/core/photo_marks.h"

#include <QAction>
#include <QMenu>

#include <functional>
#include <memory>
#include <tuple>

namespace {

// Set on a document whose EXIF thumbnail was cleared here: its empty
// thumbnail still counts as one a picture may replace, where a photo that
// never had one has none to replace.
const char* const kThumbnailCleared = "ExifThumbnailCleared";

// The end of every command: nothing to redo after a change of the file.
void FinishCommand(TMainForm& Main, TMDIChild* Child) {
  Main.ShowProgress(-1);
  if (Child) Child->VazuzAdView1->Proc()->ClearAllRedo();
  Main.UpdateMenu();
}

void ReportFailure(const String& File, const String& Reason) {
  MessageDlg(QStringLiteral("The metadata of ") + File + QStringLiteral(" could not be changed: ") +
                 (Reason.isEmpty() ? QStringLiteral("the file is not a JPEG file that can be rewritten") : Reason),
             mtError, {mbOK});
}

// One step of a clear command on the file; false (with the reason shown)
// when the file could not be rewritten, which leaves it as it was.
bool ClearStep(TVazuzAdIO& IO, const String& File, TMetadataClear What) {
  TIOParams* params = IO.Params();
  IO.SetLastError(String());
  bool ok = false;
  switch (What) {
    case TMetadataClear::EXIF:
      params->ResetEXIF();
      ok = IO.InjectJpegEXIF(File);
      break;
    case TMetadataClear::EXIFThumbnail:
      // The record keeps an empty thumbnail, so a replacement is still taken.
      if (TIEBitmap* thumbnail = params->EXIF_Bitmap())
        thumbnail->FreeImage(true);
      else
        params->SetEXIF_Bitmap(std::make_unique<TIEBitmap>());
      ok = IO.InjectJpegEXIF(File);
      break;
    case TMetadataClear::EXIFGPS:
      // The GPS directory is written only with a version.
      params->EXIF_GPSVersionID.clear();
      ok = IO.InjectJpegEXIF(File);
      break;
    case TMetadataClear::IPTC:
      params->IPTC_Info()->Clear();
      ok = IO.InjectJpegIPTC(File);
      break;
    case TMetadataClear::XMP:
      params->SetXMP_Info(AnsiString());
      ok = IO.InjectJpegXMP(File);
      break;
    case TMetadataClear::All: {
      // The segments are taken out of the file as they are; the document's
      // image, edited or not, is not written over the photo.
      params->ResetInfo();
      bool aborted = false;
      TProgressRec progress = ProgressInitAbortOnly(aborted, true);
      ok = RemoveJPEGMetadataFile(File, progress);
      if (!ok) IO.SetLastError(LastSafeSaveFailure());
      break;
    }
    case TMetadataClear::EXIFAndIPTC:
      ok = ClearStep(IO, File, TMetadataClear::EXIF) && ClearStep(IO, File, TMetadataClear::IPTC);
      return ok;
  }
  if (!ok) ReportFailure(File, IO.LastError());
  return ok;
}

}  // namespace

void ClearDocumentMetadata(TMainForm& Main, TMetadataClear What) {
  TMDIChild* child = Main.ActiveChild();
  Main.ShowProgress(0);
  if (child) {
    Main.OpenedFileName = child->DocumentName();
    if (HasJpegExtension(Main.OpenedFileName) && ClearStep(*child->VazuzAdView1->IO(), Main.OpenedFileName, What) &&
        What == TMetadataClear::EXIFThumbnail)
      child->setProperty(kThumbnailCleared, true);
  }
  FinishCommand(Main, child);
}

void ReplaceDocumentExifThumbnail(TMainForm& Main) {
  TMDIChild* child = Main.ActiveChild();
  if (!child) return;
  TIOParams* params = child->VazuzAdView1->IO()->Params();
  const TIEBitmap* thumbnail = params->EXIF_Bitmap();
  if (!thumbnail || (thumbnail->IsEmpty() && !child->property(kThumbnailCleared).toBool())) {
    MessageDlg(QStringLiteral("Cannot replace thumbnail, image has no EXIF thumbnail."), mtInformation, {mbOK});
    return;
  }
  Main.SetCaptureMenuEnabled(false);
  TIEFileDialogs* dialogs = IEFileDialogs();
  TIEFileDialogRequest request;
  request.Title = QStringLiteral("Open");
  request.Filter = IEFileDialogDefaultFilter(false, iesfImagesOnly, 0, 0, String());
  TIEFileDialogAnswer answer;
  const bool chosen = dialogs && dialogs->Execute(request, answer) && !answer.FileNames.isEmpty();
  if (!dialogs) MessageDlg(QStringLiteral("The open dialog is not available"), mtError, {mbOK});
  if (chosen) {
    TVazuzAdView picture;
    picture.LockPaint();
    const bool loaded = picture.IO()->LoadFromFile(answer.FileNames.first(), true) && !picture.IsEmpty();
    if (loaded) picture.Proc()->Resample(160, -1, rfTriangle);
    picture.UnlockPaint();
    Main.ShowProgress(0);
    Main.OpenedFileName = child->DocumentName();
    if (!loaded) {
      MessageDlg(QStringLiteral("The picture ") + answer.FileNames.first() + QStringLiteral(" could not be read: ") +
                     picture.IO()->LastError(),
                 mtError, {mbOK});
    } else if (HasJpegExtension(Main.OpenedFileName)) {
      auto thumbnail = std::make_unique<TIEBitmap>();
      thumbnail->Assign(picture.IEBitmap());
      params->SetEXIF_Bitmap(std::move(thumbnail));
      TVazuzAdIO& io = *child->VazuzAdView1->IO();
      io.SetLastError(String());
      if (!io.InjectJpegEXIF(Main.OpenedFileName)) ReportFailure(Main.OpenedFileName, io.LastError());
    }
    FinishCommand(Main, child);
  }
  Main.SetCaptureMenuEnabled(true);
}

namespace {

void ShowMarkResult(const TPhotoMarkResult& Result) {
  for (const String& message : Result.Messages) MessageDlg(message, mtWarning, {mbOK});
}

}  // namespace

void SetDocumentRating(TMainForm& Main, int32_t Rating) {
  TMDIChild* child = Main.ActiveChild();
  if (!child) return;
  Main.OpenedFileName = child->DocumentName();
  if (!HasJpegExtension(Main.OpenedFileName)) return;
  // The Viewer's writer changes the one tag in the photo's own EXIF block.
  ShowMarkResult(SetRating({Main.OpenedFileName}, Rating));
  FinishCommand(Main, child);
}

void SetDocumentColorLabel(TMainForm& Main, const String& Label) {
  TMDIChild* child = Main.ActiveChild();
  if (!child) return;
  Main.OpenedFileName = child->DocumentName();
  if (!HasJpegExtension(Main.OpenedFileName)) return;
  ShowMarkResult(SetColorLabel({Main.OpenedFileName}, Label));
  FinishCommand(Main, child);
}

// ---- Menus ------------------------------------------------------------------

namespace {

// Gives the item Name of Menu its handler in place of the "not available" one.
void Rewire(QMenu* Menu, const char* Name, QObject* Receiver, const std::function<void()>& Slot,
            const QKeySequence& Shortcut = {}) {
  for (QAction* a : Menu->actions()) {
    if (a->objectName() != QLatin1String(Name)) continue;
    QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
    QObject::connect(a, &QAction::triggered, Receiver, [Slot] { Slot(); });
    if (!Shortcut.isEmpty()) a->setShortcut(Shortcut);
  }
}

}  // namespace

void TMainForm::BuildMetadataTools() {
  Rewire(Tools1, "LosslessTransform1", this, [this] { RunLosslessTransform(*this); },
         QKeySequence(Qt::CTRL | Qt::Key_L));
  Rewire(Tools1, "OptimizeGIFImage1", this, [this] { OptimizeGIFImage1Click(); });
  Rewire(Image1, "FrameMask1", this, [this] { FrameMask1Click(); });

  // The two sub-menus take the places of their items in the list.
  const auto submenu = [this](const char* Placeholder, const char* Name, const String& Title) {
    QMenu* menu = new QMenu(Title, this);
    menu->setObjectName(QString::fromLatin1(Name));
    for (QAction* a : Tools1->actions())
      if (a->objectName() == QLatin1String(Placeholder)) {
        Tools1->insertMenu(a, menu);
        Tools1->removeAction(a);
        std::erase(fDocumentActions, a);
        a->deleteLater();
      }
    fDocumentActions.push_back(menu->menuAction());
    return menu;
  };
  QMenu* metadata = submenu("ClearMetadata1", "Metadata1", QStringLiteral("Metadata"));
  UpdateExifThumbnail1 = AddItem(metadata, "UpdateExifThumbnail1", QStringLiteral("Update EXIF Thumbnail"), [] {});
  UpdateEXIFOrientation1 = AddItem(metadata, "UpdateEXIFOrientation1", QStringLiteral("Update EXIF Orientation"), [] {});
  for (QAction* toggle : {UpdateExifThumbnail1, UpdateEXIFOrientation1}) {
    toggle->setCheckable(true);
    toggle->setChecked(true);
  }
  AddItem(metadata, "ReplaceEXIFThumbnail1", QStringLiteral("Replace EXIF Thumbnail"),
          [this] { ReplaceDocumentExifThumbnail(*this); });
  QMenu* clear = metadata->addMenu(QStringLiteral("Clear Metadata"));
  clear->setObjectName(QStringLiteral("ClearMetadata1"));
  fDocumentActions.push_back(clear->menuAction());
  for (const TMetadataClearCommand& c : MetadataClearCommands)
    AddItem(clear, c.Name, QString::fromLatin1(c.Caption), [this, what = c.What] { ClearDocumentMetadata(*this, what); });

  QMenu* marks = submenu("RatingColorLabels1", "RatingColorLabels1", QStringLiteral("Rating && Color Labels"));
  static const std::tuple<const char*, const char*, int32_t, int> ratings[] = {
      {"N5Excellent1", "5 - Excellent", 5, Qt::Key_5}, {"N4Good1", "4 - Good", 4, Qt::Key_4},
      {"N3Average1", "3 - Average", 3, Qt::Key_3},     {"N2BelowAverage1", "2 - Below Average", 2, Qt::Key_2},
      {"N1Bad1", "1 - Bad", 1, Qt::Key_1},             {"Unrated1", "Unrated", -1, 0}};
  for (const auto& [name, caption, rating, key] : ratings)
    AddItem(marks, name, QString::fromLatin1(caption), [this, rating = rating] { SetDocumentRating(*this, rating); },
            true, key ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(key)) : QKeySequence());
  marks->addSeparator();
  static const std::tuple<const char*, const char*, int> labels[] = {
      {"Important1", "Important", Qt::Key_5}, {"Work1", "Work", Qt::Key_4},   {"Personal1", "Personal", Qt::Key_3},
      {"ToDo1", "ToDo", Qt::Key_2},           {"Later1", "Later", Qt::Key_1}, {"Uncolored1", "Uncolored", 0}};
  for (const auto& [name, caption, key] : labels) {
    const String word = key ? QString::fromLatin1(caption) : String();
    AddItem(marks, name, QString::fromLatin1(caption), [this, word] { SetDocumentColorLabel(*this, word); }, true,
            key ? QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key(key)) : QKeySequence());
  }
}

// The lossless JPEG transform window and its command.
#include "editor/lossless_transform_form.h"

#include "editor/editor_main.h"
#include "editor/mdi_child.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/jpeg/jpeg_file_transforms.h"
#include "imaging/metadata/io_params.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/sysutils.h"
#include "platform/widgets/controls/buttons.h"
#include "platform/widgets/dialogs.h"
#include "suite/suite_helpers.h"
#include "viewer/core/photo_marks.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

String LosslessTransformFileName(const String& Source) {
  return ExtractFilePath(Source) + FileNameWithoutExt(Source) + QStringLiteral("_LosslessTransform") +
         ExtractFileExt(Source);
}

uint8_t TransformForOrientation(int32_t Orientation) {
  // Orientation 1 .. 8 to the code that undoes it.
  static constexpr uint8_t codes[9] = {0, 0, 2, 7, 3, 4, 6, 5, 8};
  return Orientation >= 1 && Orientation <= 8 ? codes[Orientation] : 0;
}

namespace {

// A titled group of radio buttons named Item0, Item1, ... in Group.
QGroupBox* RadioGroup(QWidget* Parent, const char* Name, const String& Title, const QStringList& Items,
                      QButtonGroup*& Group, int Checked) {
  auto* box = new QGroupBox(Title, Parent);
  box->setObjectName(QString::fromLatin1(Name));
  Group = new QButtonGroup(box);
  auto* layout = new QVBoxLayout(box);
  for (int i = 0; i < Items.size(); ++i) {
    auto* b = new QRadioButton(Items[i], box);
    b->setObjectName(QStringLiteral("Item%1").arg(i));
    Group->addButton(b, i);
    layout->addWidget(b);
  }
  Group->button(Checked)->setChecked(true);
  return box;
}

QCheckBox* CheckBox(QWidget* Parent, const char* Name, const String& Caption, bool Checked) {
  auto* c = new QCheckBox(Caption, Parent);
  c->setObjectName(QString::fromLatin1(Name));
  c->setChecked(Checked);
  return c;
}

QPushButton* Button(QWidget* Parent, const char* Name, const String& Caption, const String& Hint = {}) {
  auto* b = new QPushButton(Caption, Parent);
  b->setObjectName(QString::fromLatin1(Name));
  if (!Hint.isEmpty()) b->setToolTip(Hint);
  return b;
}

String ZoomHint(const TVazuzAdView* View) { return String::asprintf("Zoom (%-4.2f%%)", View->Zoom()); }

}  // namespace

TLossLessTransformForm::TLossLessTransformForm(TMainForm& Main) : QDialog(&Main), fMain(Main) {
  setObjectName(QStringLiteral("LossLessTransformForm"));
  setWindowTitle(QStringLiteral("Lossless Transform"));
  auto* top = new QVBoxLayout(this);
  auto* views = new QHBoxLayout;
  for (auto [view, title] : {std::pair{&VazuzAdView1, QStringLiteral("Original")},
                             std::pair{&VazuzAdView2, QStringLiteral("Result")}}) {
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(title, this));
    *view = MakeView(view == &VazuzAdView1 ? QStringLiteral("VazuzAdView1") : QStringLiteral("VazuzAdView2"));
    column->addWidget(*view, 1);
    views->addLayout(column, 1);
  }
  top->addLayout(views, 1);

  auto* choices = new QHBoxLayout;
  TransformationRadioGroup = RadioGroup(
      this, "TransformationRadioGroup", QStringLiteral("Transformation"),
      {QStringLiteral("No transformation."), QStringLiteral("Cuts out part of the image."),
       QStringLiteral("Mirror image horizontally (left-right)."), QStringLiteral("Mirror image vertically (top-bottom)."),
       QStringLiteral("Transpose image (across UL-to-LR axis)."),
       QStringLiteral("Transverse transpose (across UR-to-LL axis)."),
       QStringLiteral("Rotate image 90 degrees clockwise."), QStringLiteral("Rotate image 180 degrees."),
       QStringLiteral("Rotate image 270 degrees clockwise (or 90 ccw)."), QStringLiteral("Rotate by EXIF orientation")},
      fTransformation, 6);
  choices->addWidget(TransformationRadioGroup);
  auto* middle = new QVBoxLayout;
  CopyMarkersRadioGroup = RadioGroup(this, "CopyMarkersRadioGroup", QStringLiteral("Copy Markers"),
                                     {QStringLiteral("Copy no extra markers from source file."),
                                      QStringLiteral("Copy only comment markers."), QStringLiteral("Copy all extra markers.")},
                                     fCopyMarkers, 2);
  middle->addWidget(CopyMarkersRadioGroup);
  ViewRadioGroup = RadioGroup(this, "ViewRadioGroup", QStringLiteral("View"),
                              {QStringLiteral("Zoom"), QStringLiteral("Auto Fit"), QStringLiteral("Zoom && Select")},
                              fView, 1);
  middle->addWidget(ViewRadioGroup);
  choices->addLayout(middle);
  auto* options = new QVBoxLayout;
  CheckBoxGrayScale = CheckBox(this, "CheckBoxGrayScale", QStringLiteral("Grayscale output"), false);
  CheckBoxUpdateEXIF = CheckBox(this, "CheckBoxUpdateEXIF", QStringLiteral("Update EXIF"), false);
  CheckBoxKeeporiginalimage = CheckBox(this, "CheckBoxKeeporiginalimage", QStringLiteral("Keep original"), true);
  CheckBoxKeepmodifieddatetime =
      CheckBox(this, "CheckBoxKeepmodifieddatetime", QStringLiteral("Keep modified date && time"), false);
  for (QWidget* w : {CheckBoxGrayScale, CheckBoxUpdateEXIF, CheckBoxKeeporiginalimage, CheckBoxKeepmodifieddatetime})
    options->addWidget(w);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setPlainText(QStringLiteral("Note! If Keep original is checked then result file is located in \n"
                                     "the source folder with \"_LosslessTransform\" appended to the filename."));
  options->addWidget(Memo1);
  choices->addLayout(options);
  top->addLayout(choices);

  auto* buttons = new QHBoxLayout;
  TransformButton = Button(this, "TransformButton", QStringLiteral("Transform"), QStringLiteral("Apply transform"));
  ResetButton = Button(this, "ResetButton", QStringLiteral("Reset"), QStringLiteral("Reset result image to original image"));
  buttons->addWidget(TransformButton);
  buttons->addWidget(ResetButton);
  buttons->addStretch(1);
  const TOkCancelButtons okCancel = AddOkCancelButtons(this, buttons, QStringLiteral("OK"), QStringLiteral("Cancel"), "OKButton");
  OKButton = okCancel.Ok;
  CancelButton = okCancel.Cancel;
  top->addLayout(buttons);

  connect(TransformButton, &QPushButton::clicked, this, [this] { TransformButtonClick(); });
  connect(ResetButton, &QPushButton::clicked, this, [this] { ResetButtonClick(); });
  connect(fTransformation, &QButtonGroup::idClicked, this, [this] { TransformationRadioGroupClick(); });
  connect(fView, &QButtonGroup::idClicked, this, [this] { ViewRadioGroupClick(); });
  resize(900, 700);
  ViewRadioGroupClick();
}

TVazuzAdView* TLossLessTransformForm::MakeView(const String& Name) {
  auto* v = new TVazuzAdView(this);
  v->setObjectName(Name);
  v->SetBackgroundStyle(iebsChessboard);
  v->SetAutoShrink(true);
  v->SetAutoStretch(true);
  v->SetCenter(true);
  v->setMinimumSize(240, 200);
  // The wheel zooms the other way round from the document windows.
  v->MouseWheelParams.Value = -v->MouseWheelParams.Value;
  v->installEventFilter(this);
  return v;
}

void TLossLessTransformForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  fTransformed = false;
  ResetButtonClick();
}

void TLossLessTransformForm::ResetButtonClick() {
  VazuzAdView2->Assign(VazuzAdView1->IEBitmap());
  VazuzAdView2->Update();
}

void TLossLessTransformForm::TransformationRadioGroupClick() {
  // The EXIF orientation must be reset once the photo is upright, or viewers turn it again.
  const bool byExif = fTransformation->checkedId() == 9;
  if (byExif) CheckBoxUpdateEXIF->setChecked(true);
  CheckBoxUpdateEXIF->setEnabled(!byExif);
}

void TLossLessTransformForm::ViewRadioGroupClick() {
  const int choice = fView->checkedId();
  const TIEMouseInteract zoomScroll = MouseInteractBit(miZoom) | MouseInteractBit(miScroll);
  const bool fit = choice == 1;
  for (TVazuzAdView* v : {VazuzAdView1, VazuzAdView2}) {
    v->SetAutoShrink(fit);
    v->SetAutoStretch(fit);
    v->SetMouseInteract(choice == 0 ? zoomScroll : choice == 1 ? MouseInteractBit(miScroll) : MouseInteractBit(miZoom));
    v->setCursor(choice == 0 ? Qt::CrossCursor : Qt::ArrowCursor);
    if (fit) v->Fit();
    v->Update();
  }
  fView->button(0)->setText(QStringLiteral("Zoom (") + String::asprintf("%-4.2f", VazuzAdView2->Zoom()) +
                            QStringLiteral("%)"));
}

bool TLossLessTransformForm::eventFilter(QObject* Watched, QEvent* Event) {
  TVazuzAdView* view = Watched == VazuzAdView1 ? VazuzAdView1 : Watched == VazuzAdView2 ? VazuzAdView2 : nullptr;
  if (!view) return QDialog::eventFilter(Watched, Event);
  const bool selecting = view == VazuzAdView1 && fView->checkedId() == 2;
  if (Event->type() == QEvent::MouseButtonPress) {
    const auto* m = static_cast<QMouseEvent*>(Event);
    const bool zoomScroll = view->MouseInteract() == (MouseInteractBit(miZoom) | MouseInteractBit(miScroll));
    view->setCursor(zoomScroll ? Qt::CrossCursor : Qt::ClosedHandCursor);
    if (selecting && m->button() == Qt::LeftButton) {
      const QPoint p = m->position().toPoint();
      fSelectFrom = QPoint(view->XScr2Bmp(p.x(), false), view->YScr2Bmp(p.y(), false));
      fSelecting = true;
      return true;
    }
  } else if (Event->type() == QEvent::MouseMove) {
    const auto* m = static_cast<QMouseEvent*>(Event);
    TVazuzAdView* other = view == VazuzAdView1 ? VazuzAdView2 : VazuzAdView1;
    // Both previews show the same scale.
    if (!other->AutoShrink()) other->SetZoom(view->Zoom());
    view->setToolTip(ZoomHint(view));
    other->setToolTip(ZoomHint(other));
    if (fSelecting) {
      const QPoint p = m->position().toPoint();
      view->Select(fSelectFrom.x(), fSelectFrom.y(), view->XScr2Bmp(p.x(), false), view->YScr2Bmp(p.y(), false));
      return true;
    }
  } else if (Event->type() == QEvent::MouseButtonRelease && fSelecting) {
    fSelecting = false;
    return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

bool TLossLessTransformForm::TransformButtonClick() {
  const String source = fMain.TransformFileName;
  const bool keep = CheckBoxKeeporiginalimage->isChecked();
  const bool keepTime = CheckBoxKeepmodifieddatetime->isChecked();
  const String destination = keep ? LosslessTransformFileName(source) : source;
  if (keepTime) Modifieddatetime = QFileInfo(source).lastModified();
  const int index = fTransformation->checkedId();
  uint8_t code = index >= 0 && index <= 8 ? uint8_t(index) : 0;
  TRect crop(0, 0, 0, 0);
  TVazuzAdView* original = VazuzAdView1;
  if (code == 1) {
    // Without a selection the crop keeps the whole picture.
    crop = original->Selected() ? TRect(original->SelX1(), original->SelY1(), original->SelX2() - 1, original->SelY2() - 1)
                                : TRect(0, 0, original->IEBitmap()->Width() - 1, original->IEBitmap()->Height() - 1);
  }
  CopyMarkers = uint8_t(std::clamp(fCopyMarkers->checkedId(), 0, 2));
  if (index == 9 && original->IO()->ParamsFromFile(source))
    code = TransformForOrientation(original->IO()->Params()->EXIF_Orientation());
  const uint8_t grey = CheckBoxGrayScale->isChecked() ? 1 : 0;
  const bool updateExif = CheckBoxUpdateEXIF->isChecked();
  const bool ok = keep ? IEJpegTransformFile(source, destination, code, grey, CopyMarkers, crop, updateExif)
                       : IEJpegTransformFileInPlace(source, code, grey, CopyMarkers, crop, updateExif, false);
  const auto setTime = [this](const String& File) {
    QFile f(File);
    if (f.open(QIODevice::ReadWrite)) f.setFileTime(Modifieddatetime, QFileDevice::FileModificationTime);
  };
  // The library writes the destination only when the transform succeeded,
  // so a failure leaves no incomplete file behind, and a result written
  // earlier under that name stays.
  const String shown = ok ? destination : source;
  VazuzAdView2->LockPaint();
  const bool loaded = VazuzAdView2->IO()->LoadFromFileAuto(shown);
  VazuzAdView2->UnlockPaint();
  if (!loaded) VazuzAdView2->Blank();
  VazuzAdView2->Update();
  if (keepTime && Modifieddatetime.isValid()) setTime(shown);
  if (ok) fTransformed = true;
  return ok;
}

void RunLosslessTransform(TMainForm& Main) {
  TMDIChild* child = Main.ActiveChild();
  if (!child) return;
  auto* form = Main.findChild<TLossLessTransformForm*>();
  if (!form) form = new TLossLessTransformForm(Main);
  form->VazuzAdView1->Assign(child->VazuzAdView1->IEBitmap());
  form->VazuzAdView1->Deselect();
  form->VazuzAdView1->Update();
  Main.TransformFileName = child->DocumentName();
  if (!HasJpegExtension(Main.TransformFileName)) {
    MessageDlg(QStringLiteral("Lossless Transform is available only for jpeg files"), mtInformation, {mbOK});
    return;
  }
  if (form->exec() != QDialog::Accepted || !form->Transformed()) return;
  // The file behind the window changed: the window goes. Unsaved edits are
  // not given up here; the close asks about them as any close does.
  for (QMdiSubWindow* w : Main.MdiArea->subWindowList())
    if (w->widget() == child) w->close();
  Main.ActiveFormChange();
  Main.UpdateMenu();
}

#include "editor/mdi_child.h"

#include "editor/capture_commands.h"
#include "editor/document_caption.h"
#include "editor/editor_main.h"
#include "editor/options_form.h"
#include "editor/selection_commands.h"
#include "editor/view_popup_menu.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/multi_view.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/widgets/dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

TMDIChild::TMDIChild(TMainForm* Main, const TOptionsForm& Options, QWidget* Parent) : QWidget(Parent), fMain(Main) {
  setObjectName(QStringLiteral("MDIChild"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("No name"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  VazuzAdMView1 = new TVazuzAdMView(this);
  VazuzAdMView1->setObjectName(QStringLiteral("VazuzAdMView1"));
  VazuzAdMView1->setFixedWidth(161);
  VazuzAdMView1->SetThumbWidth(140);
  VazuzAdMView1->SetThumbHeight(140);
  VazuzAdMView1->SetGridWidth(-1);
  VazuzAdMView1->hide();
  VazuzAdMView1->OnImageSelect = [this](TVazuzAdMView*, int32_t Index) {
    if (!fSelectingPage) VazuzAdMView1ImageSelect(Index);
  };

  layout->addWidget(VazuzAdMView1);
  VazuzAdView1 = new TVazuzAdView(this);
  layout->addWidget(VazuzAdView1, 1);
  VazuzAdView1->setObjectName(QStringLiteral("VazuzAdView1"));
  VazuzAdView1->SetBackgroundStyle(iebsChessboard);
  VazuzAdView1->SetChessboardStyle(6);
  VazuzAdView1->SetBackground(clWhite);
  VazuzAdView1->SetSelectionBase(iesbBitmap);
  VazuzAdView1->SetDisplayGridKind(iedgPixelGrid);
  VazuzAdView1->SetMouseInteract(MouseInteractBit(miScroll));
  AttachViewPopupMenu(*fMain, *this);
  VazuzAdView1->OnImageChange = [this](TObject*) { Changed = true; };
  VazuzAdView1->OnSelectionChange = [this](TObject*) { fMain->SelectionChanged(this); };
  const auto zoomed = [this](TObject*, double&) { UpdateDocumentCaption(); };
  VazuzAdView1->OnZoomIn = zoomed;
  VazuzAdView1->OnZoomOut = zoomed;
  VazuzAdView1->OnProgress = [this](TObject*, int32_t Percent) { fMain->ShowProgress(Percent); };
  // The guides are drawn in window pixels, so they stay put on the screen
  // while the image scrolls or zooms.
  VazuzAdView1->OnDrawBackBuffer = [this](TObject*) {
    TBitmap* buffer = VazuzAdView1->BackBuffer();
    if (!buffer) return;
    TCanvas* canvas = buffer->Canvas();
    canvas->Pen()->Color = clBlack;
    canvas->Pen()->Mode = pmNotXor;
    if (fMain->HorizontalGuide1->isChecked()) {
      canvas->MoveTo(0, fMain->guideposH);
      canvas->LineTo(10000, fMain->guideposH);
    }
    if (fMain->VerticalGuide1->isChecked()) {
      canvas->MoveTo(fMain->guideposV, 0);
      canvas->LineTo(fMain->guideposV, 10000);
    }
    canvas->Pen()->Mode = pmCopy;
  };

  RightPanel = new QScrollArea(this);
  RightPanel->setObjectName(QStringLiteral("RightPanel"));
  RightPanel->setFixedWidth(209);
  RightPanel->setWidgetResizable(true);
  auto* panel = new QWidget(RightPanel);
  auto* panelLayout = new QVBoxLayout(panel);
  auto* options = new QGroupBox(QStringLiteral(" Options "), panel);
  auto* optionsLayout = new QVBoxLayout(options);
  optionsLayout->addWidget(new QLabel(QStringLiteral("Frame Delay (ms)"), options));
  FrameDelayEdit = new QSpinBox(options);
  FrameDelayEdit->setObjectName(QStringLiteral("FrameDelayEdit"));
  FrameDelayEdit->setRange(0, 10000);
  FrameDelayEdit->setSingleStep(5);
  optionsLayout->addWidget(FrameDelayEdit);
  auto* frame = new QGroupBox(QStringLiteral("Visible Frame"), panel);
  auto* frameLayout = new QHBoxLayout(frame);
  PreviousFrameButton = new QPushButton(QStringLiteral("<<"), frame);
  PreviousFrameButton->setObjectName(QStringLiteral("PreviousFrameButton"));
  NextFrameButton = new QPushButton(QStringLiteral(">>"), frame);
  NextFrameButton->setObjectName(QStringLiteral("NextFrameButton"));
  frameLayout->addWidget(PreviousFrameButton);
  frameLayout->addWidget(NextFrameButton);
  PlayButton = new QPushButton(QStringLiteral("Play"), panel);
  PlayButton->setObjectName(QStringLiteral("PlayButton"));
  PlayButton->setCheckable(true);
  auto* pageBox = new QGroupBox(panel);
  pageBox->setObjectName(QStringLiteral("PageGroupBox"));
  auto* pageLayout = new QVBoxLayout(pageBox);
  const auto pageButton = [&](QPushButton*& Button, const char* Name, const char* Caption) {
    Button = new QPushButton(QString::fromLatin1(Caption), pageBox);
    Button->setObjectName(QString::fromLatin1(Name));
    pageLayout->addWidget(Button);
  };
  pageButton(UpdatePageButton, "UpdatePageButton", "Update Page");
  pageButton(AddPageButton, "AddPageButton", "Add Page");
  pageButton(DeletePageButton, "DeletePageButton", "Delete Page");
  pageButton(CopyPageButton, "CopyPageButton", "Copy Page");
  pageButton(PastePageButton, "PastePageButton", "Paste Page");
  pageButton(MoveUpButton, "MoveUpButton", "Move Up");
  pageButton(MoveDownButton, "MoveDownButton", "Move Down");
  connect(UpdatePageButton, &QPushButton::clicked, this, [this] { UpdatePageButtonClick(); });
  connect(AddPageButton, &QPushButton::clicked, this, [this] { AddPageButtonClick(); });
  connect(DeletePageButton, &QPushButton::clicked, this, [this] { DeletePageButtonClick(); });
  connect(CopyPageButton, &QPushButton::clicked, this, [this] { CopyPageButtonClick(); });
  connect(PastePageButton, &QPushButton::clicked, this, [this] { PastePageButtonClick(); });
  connect(MoveUpButton, &QPushButton::clicked, this, [this] { MovePage(-1); });
  connect(MoveDownButton, &QPushButton::clicked, this, [this] { MovePage(1); });
  panelLayout->addWidget(PlayButton);
  panelLayout->addWidget(options);
  panelLayout->addWidget(frame);
  panelLayout->addWidget(pageBox);
  panelLayout->addStretch();
  RightPanel->setWidget(panel);
  RightPanel->hide();
  layout->addWidget(RightPanel);

  connect(FrameDelayEdit, qOverload<int>(&QSpinBox::valueChanged), this, [this](int V) { FrameDelayEditChange(V); });
  const auto seek = [this](int32_t Delta) {
    VazuzAdMView1->SeekBy(Delta);
    VazuzAdMView1ImageSelect(VazuzAdMView1->SelectedImage());
  };
  connect(PreviousFrameButton, &QPushButton::clicked, this, [seek] { seek(-1); });
  connect(NextFrameButton, &QPushButton::clicked, this, [seek] { seek(1); });
  connect(PlayButton, &QPushButton::toggled, this, [this](bool Down) {
    VazuzAdMView1->SetPlaying(Down);
    for (QWidget* w : {static_cast<QWidget*>(FrameDelayEdit), static_cast<QWidget*>(PreviousFrameButton),
                       static_cast<QWidget*>(NextFrameButton), static_cast<QWidget*>(UpdatePageButton),
                       static_cast<QWidget*>(AddPageButton), static_cast<QWidget*>(DeletePageButton),
                       static_cast<QWidget*>(CopyPageButton), static_cast<QWidget*>(PastePageButton),
                       static_cast<QWidget*>(MoveUpButton), static_cast<QWidget*>(MoveDownButton)})
      w->setEnabled(!Down);
  });
  // "+" and "-" zoom whichever part of the window has the keyboard.
  VazuzAdView1->installEventFilter(this);
  VazuzAdMView1->installEventFilter(this);
  ApplyOptions(Options);
}

bool TMDIChild::eventFilter(QObject* Watched, QEvent* Event) {
  const auto typed = [Event] {
    const auto* key = static_cast<QKeyEvent*>(Event);
    if (key->key() == Qt::Key_Plus) return String(QStringLiteral("+"));
    if (key->key() == Qt::Key_Minus) return String(QStringLiteral("-"));
    return key->text();
  };
  if ((Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) && Watched == VazuzAdView1 &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Alt && !static_cast<QKeyEvent*>(Event)->isAutoRepeat()) {
    // While Alt is held the wheel does the other of zooming and scrolling.
    const bool held = Event->type() == QEvent::KeyPress;
    SetWheelZooms(fMain->OptionsForm.ZoomwithScrollWheel->isChecked() != held);
    return false;
  }
  if (Event->type() == QEvent::KeyPress && Watched == VazuzAdView1) {
    const String text = typed();
    if (text == u"+") {
      fMain->ZoomIn1Click();
      return true;
    }
    if (text == u"-") {
      fMain->ZoomOut1Click();
      return true;
    }
  }
  if (Event->type() == QEvent::KeyPress && Watched == VazuzAdMView1) {
    // In the strip the keys size the thumbnails instead, within 100..2400.
    const String text = typed();
    if (text == u"+" || text == u"-") {
      const int32_t step = text == u"+" ? 10 : -10;
      VazuzAdMView1->SetThumbWidth(std::clamp(VazuzAdMView1->ThumbWidth() + step, 100, 2400));
      VazuzAdMView1->SetThumbHeight(std::clamp(VazuzAdMView1->ThumbHeight() + step, 100, 2400));
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

TMDIChild::~TMDIChild() = default;

void TMDIChild::ApplyOptions(const TOptionsForm& Options) {
  VazuzAdView1->Proc()->SetUndoLimit(10);
  VazuzAdView1->SetZoomFilter(TResampleFilter(Options.ZoomFilterBox->currentIndex()));
  VazuzAdView1->SetDelayZoomFilter(Options.DelayedFiltering->isChecked());
  VazuzAdView1->MouseWheelParams.Variation = iemwPercentage;
  VazuzAdView1->MouseWheelParams.Value = 15;
  SetWheelZooms(Options.ZoomwithScrollWheel->isChecked());
}

void TMDIChild::SetWheelZooms(bool Zooms) {
  TIEMouseWheelParams& wheel = VazuzAdView1->MouseWheelParams;
  wheel.Action = Zooms ? iemwZoom : iemwVScroll;
  wheel.InverseDirection = Zooms;
}

bool TMDIChild::PagesShown() const { return !VazuzAdMView1->isHidden(); }

void TMDIChild::SetPagesShown(bool Shown) {
  VazuzAdMView1->setVisible(Shown);
  RightPanel->setVisible(Shown);
}

String TMDIChild::DocumentName() const { return DocumentNameOf(windowTitle()); }

void TMDIChild::UpdateDocumentCaption() {
  const TIEBitmap* b = VazuzAdView1->IEBitmap();
  setWindowTitle(RenewedCaption(windowTitle(), b ? b->Width() : 0, b ? b->Height() : 0, VazuzAdView1->Zoom()));
}

void TMDIChild::RelabelPages() {
  for (int32_t i = 0; i < VazuzAdMView1->ImageCount(); ++i) {
    VazuzAdMView1->SetImageTopText(i, QStringLiteral("Image ") + QString::number(i));
    VazuzAdMView1->SetImageInfoText(i, QString::number(VazuzAdMView1->ImageWidth(i)) + QStringLiteral(" x ") +
                                           QString::number(VazuzAdMView1->ImageHeight(i)));
  }
}

String TMDIChild::PageTexts() const {
  QStringList pages;
  for (int32_t i = 0; i < VazuzAdMView1->ImageCount(); ++i)
    pages << VazuzAdMView1->ImageTopText(i) + u' ' + VazuzAdMView1->ImageInfoText(i);
  return pages.join(u'|');
}

void TMDIChild::AddPageButtonClick() {
  const int32_t at = std::max(0, VazuzAdMView1->SelectedImage());
  // The blank page is white, as a new document is.
  TIEBitmap blank;
  blank.Allocate(800, 600, clWhite, 255);
  VazuzAdMView1->InsertImage(std::min(at, VazuzAdMView1->ImageCount()), &blank);
  RelabelPages();
  VazuzAdMView1ImageSelect(at);
  Changed = true;
}

void TMDIChild::DeletePageButtonClick() {
  const int32_t at = VazuzAdMView1->SelectedImage();
  if (at < 0 || at >= VazuzAdMView1->ImageCount()) return;
  VazuzAdMView1->DeleteFrame(at);
  Changed = true;
  RelabelPages();
  const int32_t now = VazuzAdMView1->SelectedImage();
  if (now >= 0 && now < VazuzAdMView1->ImageCount()) VazuzAdMView1ImageSelect(now);
}

void TMDIChild::UpdatePageButtonClick() {
  const int32_t at = VazuzAdMView1->SelectedImage();
  if (at < 0 || at >= VazuzAdMView1->ImageCount()) return;
  // The page takes the view's image with its layers merged in; the view
  // itself keeps its layers.
  TIEBitmap merged;
  VazuzAdView1->LayersSaveMergedTo(merged);
  VazuzAdMView1->SetIEBitmapEx(at, &merged);
  RelabelPages();
  Changed = true;
}

// Both go through the main window's commands on the active document, so
// this window is made the active one first.
bool TMDIChild::MakeActive() {
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (sub && fMain->MdiArea) fMain->MdiArea->setActiveSubWindow(sub);
  return fMain->ActiveChild() == this;
}

void TMDIChild::CopyPageButtonClick() {
  if (!MakeActive()) return;
  fMain->Selection->SelectAll1Click();
  fMain->Capture->CopyItemClick();
  fMain->Selection->Unselect1Click();
}

void TMDIChild::PastePageButtonClick() {
  // Without an image the processing object can paste, nothing happens.
  if (!VazuzAdView1->Proc()->CanPasteFromClipboard(iecpAuto) || !MakeActive()) return;
  if (fMain->Capture->PastetoRect1Click()) UpdatePageButtonClick();
}

void TMDIChild::MovePage(int32_t Delta) {
  const int32_t at = VazuzAdMView1->SelectedImage();
  const int32_t to = at + Delta;
  if (at < 0 || to < 0 || to >= VazuzAdMView1->ImageCount()) return;
  VazuzAdMView1->MoveImage(at, to);
  VazuzAdMView1->SetSelectedImage(to);
  RelabelPages();
  Changed = true;
}

void TMDIChild::VazuzAdMView1ImageSelect(int32_t Index) {
  TIEBitmap* page = VazuzAdMView1->ImageBitmap(Index);
  if (page == nullptr) return;
  fSelectingPage = true;
  VazuzAdMView1->SetSelectedImage(Index);
  fSelectingPage = false;
  const bool wasChanged = Changed;
  VazuzAdView1->Assign(page);
  VazuzAdView1->Update();
  // Showing another page is no edit of the document.
  Changed = wasChanged;
  if (FrameDelayEdit->isEnabled()) {
    const int32_t delay = VazuzAdMView1->ImageDelayTime(Index);
    CurrentFrameDelay = QString::number(delay);
    const QSignalBlocker block(FrameDelayEdit);
    FrameDelayEdit->setValue(delay);
  }
  UpdateDocumentCaption();
}

void TMDIChild::FrameDelayEditChange(int Value) {
  const int32_t i = VazuzAdMView1->SelectedImage();
  if (i < 0 || i >= VazuzAdMView1->ImageCount()) return;
  VazuzAdMView1->Frames().SetImageDelayTime(i, Value);
  if (TIOParams* params = VazuzAdMView1->Frames().Params(i)) params->GIF_DelayTime = Value / 10;
  if (Value != CurrentFrameDelay.toInt()) Changed = true;
}

void TMDIChild::keyPressEvent(QKeyEvent* Event) {
  if (Event->text() == u"+") {
    fMain->ZoomIn1Click();
    return;
  }
  if (Event->text() == u"-") {
    fMain->ZoomOut1Click();
    return;
  }
  QWidget::keyPressEvent(Event);
}

void TMDIChild::closeEvent(QCloseEvent* Event) {
  if (PlayButton->isChecked()) PlayButton->setChecked(false);
  fMain->ShowProgress(-1);
  if (Changed) {
    fMain->SetCaptureMenuEnabled(false);
    const TModalResult answer =
        MessageDlg(QStringLiteral("Save changes to ") + windowTitle() + QStringLiteral("?"), mtConfirmation, mbYesNoCancel);
    fMain->SetCaptureMenuEnabled(true);
    if (answer == mrYes) {
      // The window closes only when the document really was saved: a
      // cancelled dialog or a failed save keeps it, with its changes.
      if (!fMain->SaveDocument(this) || Changed) {
        Event->ignore();
        return;
      }
    } else if (answer == mrNo) {
      Changed = false;
    } else {
      Event->ignore();
      return;
    }
  }
  Event->accept();
}

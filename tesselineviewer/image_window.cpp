// Image window n: the view, its keys and the load of the selected entry.
#include "tesselineviewer/image_window.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/controls/list_box.h"
#include "tesselineviewer/options_form.h"
#include "tesselineviewer/placement.h"
#include "tesselineviewer/tesseline_main.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace {

constexpr QSize DesignClientSize(778, 553);

}  // namespace

TScreenForm::TScreenForm(int32_t N, TTesselineMain* Main) : QWidget(nullptr, Qt::Window), fN(N), fMain(Main) {
  setObjectName(QStringLiteral("Screen%1Form").arg(N));
  setWindowTitle(QStringLiteral("Image Window ") + QString::number(N));
  resize(DesignClientSize);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Image1 = new TVazuzAdView(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->SetBackground(TColor(0));
  Image1->SetZoomFilter(rfFastLinear);
  Image1->SetDelayZoomFilter(true);
  Image1->SetAutoShrink(true);
  Image1->SetSelectionBase(iesbBitmap);
  Image1->installEventFilter(this);
  layout->addWidget(Image1);
  LoadErrorLabel = new QLabel(Image1);
  LoadErrorLabel->setObjectName(QStringLiteral("LoadErrorLabel"));
  LoadErrorLabel->setStyleSheet(QStringLiteral("color: white; background: transparent; padding: 12px;"));
  LoadErrorLabel->setWordWrap(true);
  LoadErrorLabel->hide();
  PopupMenu1 = new QMenu(this);
  ImageWindowstoFullScreen1 = PopupMenu1->addAction(QStringLiteral("Full Screen"));
  ImageWindowstoFullScreen1->setObjectName(QStringLiteral("ImageWindowstoFullScreen1"));
  connect(ImageWindowstoFullScreen1, &QAction::triggered, this, [this] { ImageWindowstoFullScreen1Click(); });
  Image1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Image1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu1->popup(Image1->mapToGlobal(p)); });
  Image1->IEBitmap()->SetLocation(ieFile);
}

TScreenForm::~TScreenForm() = default;

bool TScreenForm::ShowFile(const String& FileName) {
  // Placed and shown first: the load-to size is the view's, and a view not
  // yet laid out is a few pixels wide, which would decode and fit the
  // picture to a stamp.
  if (!isVisible()) {
    if (!fPlaced) {
      fPlaced = true;
      // Beside the list, never over it; the user moves it to its monitor.
      // The frame is not known before the first show: the list window's
      // stands in for it.
      const QRect outer = fMain->frameGeometry(), inner = fMain->geometry();
      const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                           outer.bottom() - inner.bottom());
      const QRect placed = PlacementBeside(outer, size().grownBy(frame), fMain->Screens());
      setGeometry(placed.marginsRemoved(frame));
    }
    show();
    if (QLayout* l = layout()) l->activate();
  }
  fFileName = FileName;
  return LoadShown();
}

bool TScreenForm::LoadShown() {
  Image1->Blank();
  Image1->SetAutoShrink(true);
  // A picture smaller than the view shows at its size; a larger one is
  // shrunk to fit once loaded.
  Image1->SetZoom(100);
  TIOParams* params = Image1->IO()->Params();
  params->SetWidth(std::max(1, Image1->width()));
  params->SetHeight(std::max(1, Image1->height()));
  fLoadedFor = Image1->size();
  bool ok = false;
  Image1->LockPaint();
  try {
    ok = Image1->IO()->LoadFromFile(fFileName, true);
  } catch (const std::exception& e) {
    Image1->IO()->SetLastError(QString::fromLocal8Bit(e.what()));
  }
  // A JPEG too large to decode whole (a poster-sized progressive photo
  // outgrows the codec's working memory) is shown decoded reduced to the
  // view, as the Viewer's preview shows it.
  if ((!ok || Image1->IsEmpty()) && params->FileType == ioJPEG && params->JPEG_Scale == ioJPEG_FULLSIZE) {
    const String full = Image1->IO()->LastError();
    params->JPEG_Scale = ioJPEG_AUTOCALC;
    params->SetWidth(std::max(1, Image1->width()));
    params->SetHeight(std::max(1, Image1->height()));
    try {
      ok = Image1->IO()->LoadFromFile(fFileName, true);
    } catch (const std::exception&) {
      ok = false;
    }
    params->JPEG_Scale = ioJPEG_FULLSIZE;
    if (!ok || Image1->IsEmpty()) Image1->IO()->SetLastError(full);
  }
  Image1->UnlockPaint();
  if (ok && !Image1->IsEmpty()) {
    LoadErrorLabel->hide();
  } else {
    String reason = Image1->IO()->LastError();
    if (reason.isEmpty()) reason = QStringLiteral("the file holds no image that can be read");
    LoadErrorLabel->setText(QStringLiteral("Sorry, cannot show ") + QFileInfo(fFileName).fileName() +
                            QStringLiteral(":\n") + reason);
    LoadErrorLabel->resize(Image1->size());
    LoadErrorLabel->show();
    ok = false;
  }
  return ok;
}

// The client area on both sides, stored and restored alike: frame bounds
// given back as client bounds would grow the window by its frame each time.
QRect TScreenForm::Bounds() const { return geometry(); }

void TScreenForm::StorePlacement() {
  TImagePlacement& p = fMain->Placement[size_t(fN - 1)];
  const QRect r = Bounds();
  p.Left = r.left();
  p.Top = r.top();
  p.Width = r.width();
  p.Height = r.height();
}

void TScreenForm::Image1Click() {
  Image1->SetAutoShrink(false);
  Image1->Update();
  Image1->setFocus();
}

void TScreenForm::ImageWindowstoFullScreen1Click() {
  fMain->ImageWindowstoFullScreen1->setChecked(!fMain->ImageWindowstoFullScreen1->isChecked());
  fMain->ImageWindowstoFullScreen1Click();
}

void TScreenForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (!fMain->OptionsForm) return;
  TIEMouseInteract mi = Image1->MouseInteract();
  switch (fMain->OptionsForm->MouseInteractForPreview->currentIndex()) {
    case 0:
      mi = TIEMouseInteract((mi & ~MouseInteractBit(miSelectZoom)) | MouseInteractBit(miScroll));
      break;
    case 1:
      mi = TIEMouseInteract((mi & ~MouseInteractBit(miScroll)) | MouseInteractBit(miSelectZoom));
      break;
    default:
      break;
  }
  Image1->SetMouseInteract(mi);
}

void TScreenForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  LoadErrorLabel->resize(Image1->size());
  // A JPEG decoded reduced for a smaller view (the window going full
  // screen) is decoded again for this one.
  TIOParams* params = Image1->IO()->Params();
  const QSize now = Image1->size();
  if (!fFileName.isEmpty() && !Image1->IsEmpty() && params->FileType == ioJPEG && params->JPEG_Scale_Used > 1 &&
      (now.width() > fLoadedFor.width() || now.height() > fLoadedFor.height()) &&
      IEJpegAutoScale(params->OriginalWidth, params->OriginalHeight, now.width(), now.height()) < params->JPEG_Scale_Used) {
    LoadShown();
    return;
  }
  Image1->SetAutoShrink(true);
  // Larger than the view: shrunk to fit again; one that fits now but was
  // shrunk for a smaller view comes back to its size.
  TIEBitmap* bitmap = Image1->IEBitmap();
  if (!Image1->IsEmpty() && bitmap->Width() <= now.width() && bitmap->Height() <= now.height() && Image1->Zoom() < 100)
    Image1->SetZoom(100);
  Image1->Update();
}

bool TScreenForm::HandleKeyDown(int Key, Qt::KeyboardModifiers Shift) {
  const bool ctrlAlone = (Shift & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier;
  if (ctrlAlone && Key == Qt::Key_F) {
    ImageWindowstoFullScreen1Click();
    return true;
  }
  // A full-screen window has no frame to leave it by; Escape is the way out.
  if (Key == Qt::Key_Escape && Shift == Qt::NoModifier && fMain->FullScreen()) {
    ImageWindowstoFullScreen1Click();
    return true;
  }
  return false;
}

bool TScreenForm::HandleKeyUp(int Key) {
  TListBox* list = fMain->JvListBox1;
  if (Key == Qt::Key_Down && list->ItemIndex() + 1 != list->Count()) {
    list->KeyDown(Qt::Key_Down);
  } else if (Key == Qt::Key_Up && list->ItemIndex() != 0) {
    list->KeyDown(Qt::Key_Up);
  } else {
    return false;
  }
  Image1Click();
  return true;
}

void TScreenForm::keyPressEvent(QKeyEvent* Event) {
  if (!HandleKeyDown(Event->key(), Event->modifiers())) QWidget::keyPressEvent(Event);
}

void TScreenForm::keyReleaseEvent(QKeyEvent* Event) {
  if (!HandleKeyUp(Event->key())) QWidget::keyReleaseEvent(Event);
}

bool TScreenForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Image1) {
    if (Event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(Event);
      if (HandleKeyDown(k->key(), k->modifiers())) return true;
    } else if (Event->type() == QEvent::KeyRelease) {
      auto* k = static_cast<QKeyEvent*>(Event);
      if (!k->isAutoRepeat() && HandleKeyUp(k->key())) return true;
    } else if (Event->type() == QEvent::MouseButtonRelease) {
      auto* m = static_cast<QMouseEvent*>(Event);
      if (m->button() == Qt::LeftButton) Image1Click();
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

void TScreenForm::closeEvent(QCloseEvent* Event) {
  QWidget::closeEvent(Event);
  fMain->EnableWindowCommands(false);
}

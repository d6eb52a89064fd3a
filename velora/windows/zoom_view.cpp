#include "velora/windows/zoom_view.h"

#include "imaging/io/vazuzad_io.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/dialogs.h"
#include "velora/windows/velora_window_host.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

namespace {

// Images up to this size stay in memory; larger ones go to a mapped file.
constexpr int64_t ZoomViewMinFileSize = 268435456;

}  // namespace

TZoomViewForm::TZoomViewForm(TVeloraWindowHost& Host, QWidget* Parent)
    : QDialog(Parent, Qt::FramelessWindowHint | Qt::Window), fHost(Host) {
  setObjectName(QStringLiteral("ZoomViewForm"));
  setWindowTitle(QStringLiteral("Zoom View"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  VazuzAdView1 = new TVazuzAdView(this);
  VazuzAdView1->setObjectName(QStringLiteral("VazuzAdView1"));
  VazuzAdView1->SetBackground(clBlack);
  VazuzAdView1->SetZoomFilter(rfFastLinear);
  VazuzAdView1->SetDelayZoomFilter(true);
  VazuzAdView1->SetMouseInteract(MouseInteractBit(miScroll));
  VazuzAdView1->MouseWheelParams.InverseDirection = true;
  VazuzAdView1->setFocusPolicy(Qt::StrongFocus);
  VazuzAdView1->IO()->Params()->RAW_HalfSize = true;
  VazuzAdView1->installEventFilter(this);
  layout->addWidget(VazuzAdView1);
  IEGetGlobalSettings()->SetDefMinFileSize(ZoomViewMinFileSize);
}

bool TZoomViewForm::LoadImage(const String& FileName) {
  if (FileName == ZoomImageName && !VazuzAdView1->IsEmpty()) return true;
  if (FileName.isEmpty()) {
    MessageDlg(QStringLiteral("No image is shown yet"), mtInformation, {mbOK});
    return false;
  }
  bool loaded = false;
  String why;
  try {
    loaded = VazuzAdView1->IO()->LoadFromFile(FileName, true);
    if (!loaded) why = VazuzAdView1->IO()->LastError();
  } catch (const std::exception& e) {
    why = QString::fromUtf8(e.what());
  }
  if (!loaded) {
    if (why.isEmpty()) why = QStringLiteral("the file cannot be read");
    MessageDlg(QStringLiteral("Cannot show %1 in the zoom view: %2").arg(FileName, why), mtWarning, {mbOK});
    ZoomImageName.clear();
    return false;
  }
  VazuzAdView1->SetZoom(100);
  ZoomImageName = FileName;
  return true;
}

void TZoomViewForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  TIEMouseInteract interact = VazuzAdView1->MouseInteract();
  switch (fHost.ZoomViewMouseInteract()) {
    case 0:
      interact = TIEMouseInteract((interact & ~MouseInteractBit(miSelectZoom)) | MouseInteractBit(miScroll));
      break;
    case 1:
      interact = TIEMouseInteract((interact & ~MouseInteractBit(miScroll)) | MouseInteractBit(miSelectZoom));
      VazuzAdView1->Deselect();
      break;
    default:
      break;
  }
  VazuzAdView1->SetMouseInteract(interact);
  VazuzAdView1->setFocus();
}

bool TZoomViewForm::HandleKey(QKeyEvent* Event) {
  const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
  if (Event->key() == Qt::Key_Escape || (Event->key() == Qt::Key_L && mods == Qt::ControlModifier)) {
    close();
    return true;
  }
  if (Event->text() == u"+") {
    VazuzAdView1->ZoomIn();
    return true;
  }
  if (Event->text() == u"-") {
    VazuzAdView1->ZoomOut();
    return true;
  }
  return false;
}

bool TZoomViewForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == VazuzAdView1 && Event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(Event)))
    return true;
  return QDialog::eventFilter(Watched, Event);
}

void TZoomViewForm::keyPressEvent(QKeyEvent* Event) {
  if (!HandleKey(Event)) QDialog::keyPressEvent(Event);
}

bool PrepareZoomView(TVeloraWindowHost& Host, TZoomViewForm& Form) {
  Host.StopShow();
  if (!Form.LoadImage(Host.ShownImage())) return false;
  if (QScreen* screen = Host.MainScreen()) {
    Form.setWindowState(Qt::WindowNoState);
    Form.setGeometry(screen->geometry());
  }
  Form.setWindowState(Qt::WindowMaximized);
  return true;
}

TZoomViewForm* GetZoomViewForm(TVeloraWindowHost& Host, QWidget* Owner) {
  static QPointer<TZoomViewForm> form;
  if (!form) form = new TZoomViewForm(Host, Owner);
  return form;
}

#include "editor/ops_navigator.h"
#include "editor/editor_main.h"
#include "editor/mdi_child.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/undo_store.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

Tfnav::Tfnav(TMainForm& Main) : QWidget(&Main, Qt::Tool | Qt::WindowStaysOnTopHint), fMain(Main) {
  setObjectName(QStringLiteral("fnav"));
  setWindowTitle(QStringLiteral("Nav"));
  VazuzAdView1 = new TVazuzAdView(this);
  VazuzAdView1->setObjectName(QStringLiteral("VazuzAdView1"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(VazuzAdView1);
  resize(212, 165);
  FormCreate();
}

void Tfnav::FormCreate() {
  VazuzAdView1->SetAutoShrink(true);
  VazuzAdView1->SetAutoStretch(true);
  VazuzAdView1->SetCenter(true);
  VazuzAdView1->OnDrawBackBuffer = [this](TObject*) {
    TBitmap* buffer = VazuzAdView1->BackBuffer();
    if (!buffer || !fSource) return;
    const TRect a = VisibleArea();
    const int32_t x1 = VazuzAdView1->XBmp2Scr(a.Left), y1 = VazuzAdView1->YBmp2Scr(a.Top);
    const int32_t x2 = VazuzAdView1->XBmp2Scr(a.Right), y2 = VazuzAdView1->YBmp2Scr(a.Bottom);
    TCanvas* canvas = buffer->Canvas();
    canvas->Brush()->Style = bsClear;
    canvas->Pen()->Mode = pmCopy;
    canvas->Pen()->Color = SelectionColor1;
    canvas->Rectangle(x1, y1, x2, y2);
    canvas->Pen()->Color = SelectionColor2;
    canvas->Rectangle(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  };
  const auto move = [this](int32_t X, int32_t Y) {
    ScrollSourceTo(VazuzAdView1->XScr2Bmp(X), VazuzAdView1->YScr2Bmp(Y));
  };
  VazuzAdView1->OnMouseDown = [move](TObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
    if (Button == Qt::LeftButton) move(X, Y);
  };
  VazuzAdView1->OnMouseMove = [move](TObject*, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) move(X, Y);
  };
}

void Tfnav::Attach(TVazuzAdView* Source) {
  if (fSource) fSource->removeEventFilter(this);
  fSource = Source;
  fCopied.clear();
  if (fSource) fSource->installEventFilter(this);
  Refresh();
}

TRect Tfnav::VisibleArea() const {
  if (!fSource || fSource->IsEmpty()) return {};
  const TIEBitmap* b = fSource->IEBitmap();
  const int32_t x1 = std::clamp(fSource->XScr2Bmp(0), 0, b->Width());
  const int32_t y1 = std::clamp(fSource->YScr2Bmp(0), 0, b->Height());
  const int32_t x2 = std::clamp(fSource->XScr2Bmp(fSource->width()), 0, b->Width());
  const int32_t y2 = std::clamp(fSource->YScr2Bmp(fSource->height()), 0, b->Height());
  return TRect{x1, y1, x2, y2};
}

String Tfnav::FrameText() const {
  if (!fSource) return {};
  const TRect a = VisibleArea();
  return QStringLiteral("%1,%2,%3,%4").arg(a.Left).arg(a.Top).arg(a.Right - a.Left).arg(a.Bottom - a.Top);
}

void Tfnav::Refresh() {
  if (!fSource || fSource->IsEmpty()) {
    VazuzAdView1->IEBitmap()->Allocate(1, 1, ie24RGB);
    VazuzAdView1->Update();
    return;
  }
  // A change of the image shows as a change of its size or of its undo
  // history; copying on every repaint of the source would cost a copy of
  // the whole image per scroll step.
  TVazuzAdProc* proc = fSource->Proc();
  const TIEBitmap* b = fSource->IEBitmap();
  const String stamp = QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(b->Width())
                           .arg(b->Height())
                           .arg(proc->UndoCount())
                           .arg(proc->RedoStore().Count())
                           .arg(proc->CanUndo() ? proc->UndoCaptions(0) : String());
  const bool copy = stamp != fCopied;
  if (copy) {
    fCopied = stamp;
    VazuzAdView1->Assign(fSource->IEBitmap());
    VazuzAdView1->Fit();
  }
  const TRect area = VisibleArea();
  if (copy || area.Left != fShownArea.Left || area.Top != fShownArea.Top || area.Right != fShownArea.Right ||
      area.Bottom != fShownArea.Bottom) {
    fShownArea = area;
    VazuzAdView1->Update();
  }
}

void Tfnav::ScrollSourceTo(int32_t X, int32_t Y) {
  if (!fSource) return;
  // The clicked point comes to the middle of the document's window.
  const double z = fSource->Zoom() / 100.0;
  fSource->SetViewXY(int32_t(X * z) - fSource->width() / 2, int32_t(Y * z) - fSource->height() / 2);
  Refresh();
}

bool Tfnav::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == fSource && (Event->type() == QEvent::Paint || Event->type() == QEvent::Resize))
    QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
  return QWidget::eventFilter(Watched, Event);
}

void Tfnav::closeEvent(QCloseEvent* Event) {
  Attach(nullptr);
  if (QAction* item = fMain.findChild<QAction*>(QStringLiteral("Navigator1"))) item->setChecked(false);
  QWidget::closeEvent(Event);
}

void Tfnav::SetUpMenuItem(TMainForm& Main) {
  if (QAction* item = Main.findChild<QAction*>(QStringLiteral("Navigator1"))) {
    item->setCheckable(true);
    item->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_T));
  }
}

void Tfnav::Navigator1Click(TMainForm& Main) {
  QAction* item = Main.findChild<QAction*>(QStringLiteral("Navigator1"));
  auto* nav = Main.findChild<Tfnav*>(QStringLiteral("fnav"), Qt::FindDirectChildrenOnly);
  if (!nav) {
    nav = new Tfnav(Main);
    // A document that becomes active while the navigator shows takes it over.
    QObject::connect(Main.MdiArea, &QMdiArea::subWindowActivated, nav, [&Main, nav] {
      if (!nav->isVisible()) return;
      TMDIChild* c = Main.ActiveChild();
      nav->Attach(c && c->VazuzAdView1->LayersCount() < 2 ? c->VazuzAdView1 : nullptr);
    });
  }
  if (nav->isVisible()) {
    nav->close();
    return;
  }
  TMDIChild* child = Main.ActiveChild();
  // The navigator follows the background image only.
  if (!child || child->VazuzAdView1->LayersCount() >= 2) {
    if (item) item->setChecked(false);
    return;
  }
  nav->Attach(child->VazuzAdView1);
  if (item) item->setChecked(true);
  nav->show();
}

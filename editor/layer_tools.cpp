#include "editor/layer_tools.h"

#include "editor/editor_main.h"
#include "editor/layer_panel.h"
#include "editor/mdi_child.h"
#include "imaging/layers/angle_layer.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/polyline_layer.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/text_layer.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/graphics/font.h"
#include "platform/widgets/dialogs.h"

#include <QAction>
#include <QMouseEvent>
#include <QStatusBar>

#include <cmath>

namespace {

// A drag shorter than this (bitmap pixels) is a click: a shape or a text
// box gets its default size, a line is not made.
constexpr int32_t kClickSlack = 3;
constexpr int32_t kClickShapeW = 120, kClickShapeH = 80;
// How near the bottom right corner (screen pixels) a press resizes the layer.
constexpr int32_t kGripReach = 6;

const String kDefaultText = QStringLiteral("Double-click to edit text");

String UndoCaption(TLayerTools::TMode Mode) {
  using M = TLayerTools::TMode;
  switch (Mode) {
    case M::Polyline: return QStringLiteral("New Polyline Layer");
    case M::Line: return QStringLiteral("New Line Layer");
    case M::Rectangle: return QStringLiteral("New Rectangle Layer");
    case M::Circle: return QStringLiteral("New Circle Layer");
    case M::Text: return QStringLiteral("New Text Layer");
    case M::Angle: return QStringLiteral("New Angle Layer");
    default: return String();
  }
}

TIELayerKind KindOf(TLayerTools::TMode Mode) {
  using M = TLayerTools::TMode;
  switch (Mode) {
    case M::Polyline: return ielkPolyline;
    case M::Line: return ielkLine;
    case M::Text: return ielkText;
    case M::Angle: return ielkAngle;
    default: return ielkShape;
  }
}

}  // namespace

TLayerTools::TLayerTools(TMainForm& Main) : QObject(&Main), fMain(Main) {
  setObjectName(QStringLiteral("LayerTools"));
}

void TLayerTools::Apply(TMDIChild* Child, TMode Mode) {
  // A polyline or an angle left half made on another view or tool ends there.
  if (View() && fPolyline >= 0) FinishPolyline(*View());
  fPolyline = -1;
  fAnglePoints.clear();
  fDragging = false;
  fMode = Mode;
  fViewRaw = Child ? Child->VazuzAdView1 : nullptr;
  fViewGuard = fViewRaw;
  TVazuzAdView* view = View();
  if (!view) return;
  if (!view->property("LayerToolsWatched").toBool()) {
    view->setProperty("LayerToolsWatched", true);
    view->installEventFilter(this);
  }
  view->SetLayerEditingMode(Mode != TMode::None);
  if (Mode == TMode::Rectangle) IEGetGlobalSettings()->SetDefaultLayerShape(iesRectangle);
  if (Mode == TMode::Circle) IEGetGlobalSettings()->SetDefaultLayerShape(iesEllipse);
  Hint(Mode == TMode::Angle ? QStringLiteral("Click the end of the angle's first arm") : String());
  view->update();
}

bool TLayerTools::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                     type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
  if (!mouse || fMode == TMode::None || !fViewGuard || Watched != fViewGuard.data() || fViewRaw->IsEmpty())
    return QObject::eventFilter(Watched, Event);
  TVazuzAdView* view = fViewRaw;
  switch (type) {
    case QEvent::MouseButtonPress: return Press(*view, *static_cast<QMouseEvent*>(Event));
    case QEvent::MouseMove: return Move(*view, *static_cast<QMouseEvent*>(Event));
    case QEvent::MouseButtonRelease: return Release(*view, *static_cast<QMouseEvent*>(Event));
    case QEvent::MouseButtonDblClick: return DoubleClick(*view, *static_cast<QMouseEvent*>(Event));
    default: return QObject::eventFilter(Watched, Event);
  }
}

QPoint TLayerTools::At(const TVazuzAdView& View, const QMouseEvent& Event) {
  const QPoint p = Event.position().toPoint();
  return QPoint(View.XScr2Bmp(p.x(), false), View.YScr2Bmp(p.y(), false));
}

int32_t TLayerTools::LayerAt(const TVazuzAdView& View, const QPoint& P) {
  for (int32_t i = View.LayersCount() - 1; i > 0; --i) {
    TIELayer* l = View.GetLayer(i);
    if (!l || !l->Visible() || !l->Selectable()) continue;
    const TRect r = l->LayerRect();
    if (P.x() >= r.Left && P.x() < r.Right && P.y() >= r.Top && P.y() < r.Bottom) return i;
  }
  return -1;
}

bool TLayerTools::Press(TVazuzAdView& View, QMouseEvent& Event) {
  if (Event.button() != Qt::LeftButton) return false;
  const QPoint at = At(View, Event);
  fStart = at;
  fStepTaken = false;
  TVazuzAdProc& proc = *View.Proc();
  switch (fMode) {
    case TMode::Select: {
      const int32_t hit = LayerAt(View, at);
      const bool adding = Event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
      if (hit < 0) {
        // Nothing under the mouse: the layers are let go and the image scrolls.
        if (!adding) View.LayersSelectAll(false);
        View.Update();
        return false;
      }
      TIELayer* layer = View.GetLayer(hit);
      if (!adding && !layer->Selected()) View.LayersSelectAll(false);
      layer->SetSelected(true);
      View.SetLayersCurrent(hit);
      const TRect r = layer->LayerRect();
      const QPoint p = Event.position().toPoint();
      fResizing = std::abs(p.x() - View.XBmp2Scr(r.Right, false)) <= kGripReach &&
                  std::abs(p.y() - View.YBmp2Scr(r.Bottom, false)) <= kGripReach;
      fLayer = hit;
      fMoved.clear();
      for (int32_t i = 1; i < View.LayersCount(); ++i)
        if (TIELayer* l = View.GetLayer(i); l->Selected() && !l->Locked()) fMoved.emplace_back(i, QPoint(l->PosX(), l->PosY()));
      fDragging = true;
      View.Update();
      if (fMain.LayerPanel) fMain.LayerPanel->RefreshControls();
      return true;
    }
    case TMode::Text:
      if (const int32_t hit = LayerAt(View, at); hit > 0 && View.GetLayer(hit)->Kind() == ielkText) {
        // A press on a text box picks it, so that a double click edits
        // its text instead of drawing a second box over it.
        View.LayersSelectAll(false);
        View.GetLayer(hit)->SetSelected(true);
        View.SetLayersCurrent(hit);
        View.Update();
        if (fMain.LayerPanel) fMain.LayerPanel->RefreshControls();
        return true;
      }
      [[fallthrough]];
    case TMode::Rectangle:
    case TMode::Circle:
    case TMode::Line:
      fLayer = NewLayer(View, at.x(), at.y(), 1, 1);
      if (fMode == TMode::Line)
        if (auto* line = dynamic_cast<TIELineLayer*>(View.GetLayer(fLayer)))
          line->SetPointsD({TDPoint{double(at.x()), double(at.y())}, TDPoint{double(at.x()), double(at.y())}}, iepbBitmap);
      fDragging = fLayer > 0;
      return true;
    case TMode::Polyline: {
      if (fPolyline < 0) {
        fPolyline = NewLayer(View, at.x(), at.y(), 1, 1);
        if (auto* poly = dynamic_cast<TIEPolylineLayer*>(View.GetLayer(fPolyline))) {
          poly->ClearAllPoints();
          poly->SetAutoSize(true);
        }
      } else {
        // Each later point is part of the same step.
        proc.ClearAllRedo();
      }
      if (auto* poly = dynamic_cast<TIEPolylineLayer*>(View.GetLayer(fPolyline))) poly->AddPoint(at.x(), at.y(), iepbBitmap);
      View.Update();
      return true;
    }
    case TMode::Angle: {
      fAnglePoints.push_back(at);
      if (fAnglePoints.size() == 1) Hint(QStringLiteral("Click the vertex of the angle"));
      if (fAnglePoints.size() == 2) Hint(QStringLiteral("Click the end of the angle's second arm"));
      if (fAnglePoints.size() < 3) return true;
      int32_t x1 = at.x(), y1 = at.y(), x2 = at.x(), y2 = at.y();
      for (const QPoint& p : fAnglePoints) {
        x1 = std::min(x1, p.x()), y1 = std::min(y1, p.y());
        x2 = std::max(x2, p.x()), y2 = std::max(y2, p.y());
      }
      const int32_t index = NewLayer(View, x1, y1, std::max(1, x2 - x1), std::max(1, y2 - y1));
      if (auto* angle = dynamic_cast<TIEAngleLayer*>(View.GetLayer(index))) {
        std::vector<TPoint> points;
        for (const QPoint& p : fAnglePoints) points.emplace_back(p.x(), p.y());
        angle->SetPoints(points, iepbBitmap);
      }
      fAnglePoints.clear();
      Hint(QStringLiteral("Click the end of the angle's first arm"));
      Changed(View);
      return true;
    }
    default: return false;
  }
}

bool TLayerTools::Move(TVazuzAdView& View, QMouseEvent& Event) {
  if (!fDragging) return false;
  if (!(Event.buttons() & Qt::LeftButton)) return Release(View, Event);
  const QPoint at = At(View, Event);
  TIELayer* layer = View.GetLayer(fLayer);
  if (!layer) {
    fDragging = false;
    return true;
  }
  if (fMode == TMode::Select) {
    const QPoint delta = at - fStart;
    if (delta.isNull()) return true;
    if (!fStepTaken) {
      // One step for the whole drag, taken once something moves.
      View.Proc()->SaveUndo(fResizing ? QStringLiteral("Resize Layer") : QStringLiteral("Move Layers"), ieuLayer, true, 0);
      fStepTaken = true;
    }
    if (fResizing) {
      const QPoint origin(layer->PosX(), layer->PosY());
      layer->SetWidth(std::max(1, at.x() - origin.x()));
      layer->SetHeight(std::max(1, at.y() - origin.y()));
    } else {
      for (const auto& [index, from] : fMoved)
        if (TIELayer* l = View.GetLayer(index)) {
          l->SetPosX(from.x() + delta.x());
          l->SetPosY(from.y() + delta.y());
        }
    }
    View.Update();
    return true;
  }
  if (fMode == TMode::Line) {
    if (auto* line = dynamic_cast<TIELineLayer*>(layer))
      line->SetPointsD({TDPoint{double(fStart.x()), double(fStart.y())}, TDPoint{double(at.x()), double(at.y())}}, iepbBitmap);
  } else {
    const int32_t x1 = std::min(fStart.x(), at.x()), y1 = std::min(fStart.y(), at.y());
    layer->SetPosX(x1);
    layer->SetPosY(y1);
    layer->SetWidth(std::max(1, std::abs(at.x() - fStart.x())));
    layer->SetHeight(std::max(1, std::abs(at.y() - fStart.y())));
  }
  View.Update();
  return true;
}

bool TLayerTools::Release(TVazuzAdView& View, QMouseEvent& Event) {
  if (!fDragging) return fMode == TMode::Polyline || fMode == TMode::Angle;
  fDragging = false;
  const QPoint at = At(View, Event);
  const bool click = std::abs(at.x() - fStart.x()) < kClickSlack && std::abs(at.y() - fStart.y()) < kClickSlack;
  TIELayer* layer = View.GetLayer(fLayer);
  if (fMode == TMode::Select) {
    if (fStepTaken) Changed(View);
    return true;
  }
  if (!layer) return true;
  if (click && fMode == TMode::Line) {
    // A line needs two ends apart: the click takes its step back.
    View.Proc()->Undo();
    View.Proc()->ClearAllRedo();
    View.Update();
    fMain.UpdateMenu();
    return true;
  }
  if (click) {
    layer->SetWidth(kClickShapeW);
    layer->SetHeight(kClickShapeH);
    if (fMode == TMode::Text) static_cast<TIETextLayer*>(layer)->SizeToText(false, false);
  }
  Changed(View);
  return true;
}

bool TLayerTools::DoubleClick(TVazuzAdView& View, QMouseEvent& Event) {
  if (Event.button() != Qt::LeftButton) return false;
  if (fMode == TMode::Polyline && fPolyline >= 0) {
    FinishPolyline(View);
    return true;
  }
  const int32_t hit = LayerAt(View, At(View, Event));
  if ((fMode == TMode::Select || fMode == TMode::Text) && hit > 0 && View.GetLayer(hit)->Kind() == ielkText) {
    EditText(View, hit);
    return true;
  }
  return fMode != TMode::Select;
}

int32_t TLayerTools::NewLayer(TVazuzAdView& View, int32_t X, int32_t Y, int32_t W, int32_t H) {
  TVazuzAdProc& proc = *View.Proc();
  proc.SaveUndo(UndoCaption(fMode), ieuObjectsAndLayers, true, 0);
  View.LayersSelectAll(false);
  const int32_t index = View.LayersAdd(KindOf(fMode), X, Y, W, H);
  if (TIELayer* l = View.GetLayer(index)) {
    if (fMode == TMode::Rectangle || fMode == TMode::Circle)
      if (auto* shape = dynamic_cast<TIEShapeLayer*>(l)) shape->SetShape(fMode == TMode::Circle ? iesEllipse : iesRectangle);
    if (fMode == TMode::Text) {
      auto* text = static_cast<TIETextLayer*>(l);
      text->SetText(kDefaultText);
      // Drawn on a photo seen at a fraction of its size, the text is as
      // large on the screen as at 100 %, so that it can be read.
      if (TFont* font = text->Font(); font && font->Height() != 0 && View.Zoom() > 0 && View.Zoom() < 100)
        font->SetHeight(int32_t(std::lrint(font->Height() * 100.0 / View.Zoom())));
    }
    l->SetSelected(true);
  }
  LayerMade(View, index);
  return index;
}

void TLayerTools::LayerMade(TVazuzAdView& View, int32_t Index) {
  TIELayer* l = View.GetLayer(Index);
  if (!l) return;
  View.SetLayersCurrent(Index);
  // A layer like the one the panel showed last looks like it.
  if (fMain.LayerPanel && fMain.LayerPanel->fLastLayerKind == uint8_t(l->Kind()))
    fMain.LayerPanel->AssignControlValues(false);
  l->SetVisible(true);
  l->SetSelectable(true);
  l->SetLocked(Index <= 0);
  if (QAction* undo = fMain.findChild<QAction*>(QStringLiteral("Undo1"))) undo->setEnabled(true);
}

void TLayerTools::FinishPolyline(TVazuzAdView& View) {
  const int32_t index = fPolyline;
  fPolyline = -1;
  auto* poly = dynamic_cast<TIEPolylineLayer*>(View.GetLayer(index));
  if (!poly) return;
  if (poly->PointCount() < 2) {
    // A single point draws nothing: the step is taken back.
    View.Proc()->Undo();
    View.Proc()->ClearAllRedo();
    View.Update();
    fMain.UpdateMenu();
    return;
  }
  Changed(View);
}

void TLayerTools::EditText(TVazuzAdView& View, int32_t Index) {
  auto* text = static_cast<TIETextLayer*>(View.GetLayer(Index));
  String answer = text->Text();
  if (!InputQuery(QStringLiteral("Text Layer"), QStringLiteral("Text of the layer:"), answer) || answer == text->Text())
    return;
  View.SetLayersCurrent(Index);
  View.Proc()->SaveUndo(QStringLiteral("Edit Text"), ieuLayer, true, 0);
  text->SetText(answer);
  Changed(View);
}

void TLayerTools::Changed(TVazuzAdView& View) {
  View.Proc()->ClearAllRedo();
  View.Update();
  if (TMDIChild* child = fMain.ActiveChild(); child && child->VazuzAdView1 == &View) child->Changed = true;
  if (fMain.LayerPanel) fMain.LayerPanel->RefreshControls();
  fMain.UpdateMenu();
}

void TLayerTools::Hint(const String& Text) {
  if (Text.isEmpty())
    fMain.statusBar()->clearMessage();
  else
    fMain.statusBar()->showMessage(Text);
}

// The view's selection tools: the shapes the left button draws into the
// selection mask while the mouse moves, so the outline shows the shape as
// it grows.
#include "imaging/processing/analysis/magic_wand.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/streams.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using enum TIESelectionTool;

void TVazuzAdView::SetSelectionTool(TIESelectionTool Value) {
  fSelTool = Value;
  fSelShaping = false;
  fSelPoints.clear();
  fSelBefore.clear();
}

bool TVazuzAdView::SelectionToolEvent(QMouseEvent* Event) {
  if (fSelTool == iestNone || IsEmpty()) return false;
  const QPoint p = Event->position().toPoint();
  const TPoint at(XScr2Bmp(p.x()), YScr2Bmp(p.y()));
  switch (Event->type()) {
    case QEvent::MouseButtonPress: {
      if (Event->button() != Qt::LeftButton) return false;
      if (fSelTool == iestPolygon && fSelShaping) {
        fSelPoints.push_back(at);
        ShapeSelection(at, false);
        return true;
      }
      fSelOp = (Event->modifiers() & Qt::ShiftModifier) ? iespAdd : iespReplace;
      fSelBefore.clear();
      if (fSelOp == iespAdd && fSelected) {
        TMemoryStream record;
        SaveSelectionToStream(&record);
        fSelBefore = std::move(record.Bytes());
      }
      fSelStart = at;
      fSelPoints.assign(1, at);
      fSelShaping = true;
      if (fSelTool == iestMagicWand) {
        ShapeSelection(at, true);
        fSelShaping = false;
      }
      return true;
    }
    case QEvent::MouseMove:
      if (!fSelShaping) return false;
      if (fSelTool == iestLasso) fSelPoints.push_back(at);
      if (fSelTool != iestPolygon || fSelPoints.size() > 1) ShapeSelection(at, false);
      return true;
    case QEvent::MouseButtonRelease:
      if (Event->button() != Qt::LeftButton || !fSelShaping || fSelTool == iestPolygon) return fSelShaping;
      ShapeSelection(at, true);
      fSelShaping = false;
      return true;
    case QEvent::MouseButtonDblClick:
      // The polygon closes at the double click's point (which the press
      // before it may have added already).
      if (fSelTool != iestPolygon || !fSelShaping) return false;
      if (fSelPoints.empty() || !(fSelPoints.back() == at)) fSelPoints.push_back(at);
      ShapeSelection(at, true);
      fSelShaping = false;
      fSelPoints.clear();
      return true;
    default:
      return false;
  }
}

void TVazuzAdView::ShapeSelection(const TPoint& To, bool Finish) {
  const int32_t w = fBitmap->Width(), h = fBitmap->Height();
  // The shape joins the selection as it was when it began.
  if (!fSelBefore.empty()) {
    TReadOnlyMemoryStream stream(fSelBefore.data(), int64_t(fSelBefore.size()));
    LoadSelectionFromStream(&stream, 0);
  }
  const bool keep = fSelOp == iespAdd && fSelected && fSelMask && fSelMask->Width() == w && fSelMask->Height() == h;
  if (!keep) ResetSelectionMask(1);
  const int32_t full = fSelMask->BitsPerPixel() == 1 ? 1 : 255;
  switch (fSelTool) {
    case iestRectangle:
    case iestEllipse: {
      int32_t dx = To.X - fSelStart.X, dy = To.Y - fSelStart.Y;
      // A locked ratio sets the height from the width, towards the mouse.
      if (SelectionLockAspectRatio > 0) {
        const int32_t ly = int32_t(std::lrint(std::abs(dx) / SelectionLockAspectRatio));
        dy = dy < 0 ? -ly : ly;
      }
      const int32_t x1 = std::clamp(std::min(fSelStart.X, fSelStart.X + dx), 0, w);
      const int32_t y1 = std::clamp(std::min(fSelStart.Y, fSelStart.Y + dy), 0, h);
      const int32_t x2 = std::clamp(std::max(fSelStart.X, fSelStart.X + dx), 0, w);
      const int32_t y2 = std::clamp(std::max(fSelStart.Y, fSelStart.Y + dy), 0, h);
      if (x2 > x1 && y2 > y1) {
        if (fSelTool == iestRectangle)
          fSelMask->SetRectangle(x1, y1, x2 - 1, y2 - 1, full);
        else
          // Its half-axes keep it inside the dragged box.
          fSelMask->SetEllipse((x1 + x2) / 2, (y1 + y2) / 2, x2 - x1 - 1, y2 - y1 - 1, full);
      }
      break;
    }
    case iestPolygon:
    case iestLasso: {
      std::vector<TPoint> points = fSelPoints;
      if (!Finish || fSelTool == iestLasso) points.push_back(To);
      if (points.size() >= 3) fSelMask->DrawPolygon(full, points.data(), int32_t(points.size()));
      break;
    }
    case iestMagicWand:
      if (To.X >= 0 && To.Y >= 0 && To.X < w && To.Y < h)
        IEFloodFillMask(IEBitmap(), To.X, To.Y, false, MagicWandTolerance, fSelMask.get(), full, 1);
      break;
    default:
      break;
  }
  fSelMask->SyncRect();
  if (fSelMask->IsEmpty())
    Deselect();
  else
    SetSelectedState(true);
  if (Finish) fSelBefore.clear();
  Invalidate(false);
}

// The left tool bar's layer tools on the active document's view: Select
// Layers picks layers with a click (Shift or Ctrl adds one), moves the
// selected ones by dragging and resizes one by its bottom right corner;
// the New ... Layer tools draw a new layer with the mouse: a rectangle,
// an ellipse or a text box dragged open, a line dragged from end to end, a
// polyline clicked point by point and closed by a double click, an angle
// clicked as its first arm's end, its vertex and its second arm's end. A
// double click on a text layer asks for its text. Each new layer, move,
// resize and text is one undo step. Where a tool has nothing to do with a
// click (no layer under it), the view scrolls as usual.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <vector>

class QMouseEvent;
class TMainForm;
class TMDIChild;
class TVazuzAdView;

class TLayerTools : public QObject {
  Q_OBJECT
 public:
  enum class TMode { None, Select, Polyline, Line, Rectangle, Circle, Text, Angle };
  explicit TLayerTools(TMainForm& Main);

  // Child's view gets the mouse behaviour of Mode (None: the view's own).
  void Apply(TMDIChild* Child, TMode Mode);
  TMode Mode() const { return fMode; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool Press(TVazuzAdView& View, QMouseEvent& Event);
  bool Move(TVazuzAdView& View, QMouseEvent& Event);
  bool Release(TVazuzAdView& View, QMouseEvent& Event);
  bool DoubleClick(TVazuzAdView& View, QMouseEvent& Event);
  // The bitmap point under Event.
  static QPoint At(const TVazuzAdView& View, const QMouseEvent& Event);
  // The topmost visible, selectable layer above the background under P; -1 for none.
  static int32_t LayerAt(const TVazuzAdView& View, const QPoint& P);
  // A layer of the mode's kind at the bitmap rectangle, made current and
  // selected as one undo step; its index.
  int32_t NewLayer(TVazuzAdView& View, int32_t X, int32_t Y, int32_t W, int32_t H);
  // What the document does with a layer it gains: the panel's values when
  // it last showed a layer of that kind, the visible and selectable state,
  // the menus brought up to date.
  void LayerMade(TVazuzAdView& View, int32_t Index);
  void FinishPolyline(TVazuzAdView& View);
  void EditText(TVazuzAdView& View, int32_t Index);
  void Changed(TVazuzAdView& View);
  // What the next click of the angle tool gives, on the status bar.
  void Hint(const String& Text);

  TMainForm& fMain;
  TMode fMode = TMode::None;
  // The view the tool works on, watched as a plain object: it may be
  // part way through its destruction when its last events arrive.
  QPointer<QObject> fViewGuard;
  TVazuzAdView* fViewRaw = nullptr;
  TVazuzAdView* View() const { return fViewGuard ? fViewRaw : nullptr; }
  // The drag under way: where it began (bitmap pixels), the layer it makes
  // or resizes, and the selected layers' places when it began.
  bool fDragging = false, fResizing = false, fStepTaken = false;
  QPoint fStart;
  int32_t fLayer = -1;
  std::vector<std::pair<int32_t, QPoint>> fMoved;
  // The polyline being clicked and the angle's points so far.
  int32_t fPolyline = -1;
  std::vector<QPoint> fAnglePoints;
};

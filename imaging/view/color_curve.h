// The curve editor: the tone curve of one channel drawn over a square of
// input against output levels, its points dragged with the mouse (a click
// away from the points adds one, an inner point dragged out of the square
// goes) or moved with the keys (Left and Right choose a point, Up, Down,
// Page Up and Page Down move it, Delete removes an inner one). Bound to a
// source image and a preview view, it shows the source's shrunk copy with
// the curves applied after every change.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/shape_outlines.h"
#include "imaging/processing/color/color_curves.h"
#include "platform/graphics/colors.h"

#include <QWidget>

#include <functional>

class TVazuzAdView;

enum TIEColorCurveOption : uint8_t { coGuidelines = 1, coCursorSight = 2 };

class TIEColorCurve : public QWidget {
 public:
  explicit TIEColorCurve(QWidget* Parent = nullptr);

  // Source is copied (shrunk to the preview's size); Preview shows the
  // result and may be null.
  void AssignSource(TIEBitmap* Source, TVazuzAdView* Preview);
  // The curves on Bitmap (made ie24RGB first).
  void ApplyCurve(TIEBitmap* Bitmap) const;
  // A preset file; one that does not read is refused with a message and the
  // curves stay. True when it was read.
  bool LoadCurveFromFile(const String& FileName);
  void ResetChannelCurve();
  void ResetAllCurves();

  TIECurveChannel Channel() const { return fChannel; }
  void SetChannel(TIECurveChannel Value);
  const TIEColorCurves& Curves() const { return fCurves; }
  void SetCurves(const TIEColorCurves& Value);
  // The point of the channel the keys move.
  int32_t CurrentPoint() const { return fCurrent; }

  uint8_t DisplayOptions = coGuidelines;
  TIEShape PointShape = iesRectangle;
  int32_t PointSize = 8;
  TColor PointFillColor = clNone;
  // Called after every change of the curves.
  std::function<void()> OnChange;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

 private:
  QRectF Box() const;
  QPointF ToScreen(const TIECurvePoint& P) const;
  TIECurvePoint ToLevel(const QPointF& P) const;
  // Moves point Index of the channel, kept between its neighbours.
  void MovePoint(int32_t Index, int32_t X, int32_t Y);
  void Changed();
  TIECurve& Curve() { return fCurves.Curves[fChannel]; }

  TIEColorCurves fCurves;
  TIECurveChannel fChannel = ieccRGB;
  int32_t fCurrent = 0;
  int32_t fDragging = -1;
  bool fDragOutside = false;
  QPointF fMouse{-1, -1};
  TIEBitmap fSmall;
  TVazuzAdView* fPreview = nullptr;
};

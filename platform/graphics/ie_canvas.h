// TIECanvas: the anti-aliased drawing layer over a TCanvas. It keeps what the
// plain canvas does not: anti-aliasing, a world transform (so a caller can
// draw in another coordinate system, as a region-of-interest canvas does),
// the compositing mode and opacities. Pens, brushes and the font are the GDI
// canvas's own, so both layers draw in the same colours.
//
// Each drawing call opens its own painter on the GDI canvas's surface, so
// the pixels are there when the call returns.
#pragma once

#include "platform/graphics/canvas.h"
#include "platform/rtl/rtl_types.h"

#include <QTransform>

#include <functional>
#include <vector>

enum TIECompositingMode { ieCompositingModeSourceOver, ieCompositingModeSourceCopy };
enum TIECompositingQuality {
  ieCompositingQualityDefault,
  ieCompositingQualityHighSpeed,
  ieCompositingQualityHighQuality,
  ieCompositingQualityGammaCorrected,
  ieCompositingQualityAssumeLinear
};

class TIECanvas {
 public:
  // Canvas is borrowed and must outlive this object. Bitmap, when given, is
  // the bitmap Canvas belongs to (kept for callers that ask for it).
  explicit TIECanvas(TCanvas* Canvas, bool AntiAlias = true, bool UseGDIPlus = true, TBitmap* Bitmap = nullptr);
  // Runs OnDestroy first, so an owner can write a region back.
  ~TIECanvas();
  TIECanvas(const TIECanvas&) = delete;
  TIECanvas& operator=(const TIECanvas&) = delete;

  TCanvas* GDICanvas() const { return fCanvas; }
  TBitmap* Bitmap() const { return fBitmap; }
  bool UseGDIPlus() const { return fUseGDIPlus; }

  // The object that made this canvas and the region it draws on; neither
  // is owned by the canvas.
  TObject* Owner() const { return fOwner; }
  void SetOwner(TObject* Value) { fOwner = Value; }
  TObject* ROIBitmap() const { return fROIBitmap; }
  void SetROIBitmap(TObject* Value) { fROIBitmap = Value; }
  std::function<void(TIECanvas* Sender)> OnDestroy;

  bool AntiAlias() const { return fAntiAlias; }
  void SetAntiAlias(bool Value) { fAntiAlias = Value; }

  TIECompositingMode CompositingMode() const { return fCompositingMode; }
  TIECompositingQuality CompositingQuality() const { return fCompositingQuality; }
  void SetCompositingMode(TIECompositingMode Mode, TIECompositingQuality Quality);

  // The world transform applied to every drawing call.
  void TranslateTransform(double Dx, double Dy);
  void ResetTransform() { fTransform.reset(); }
  const QTransform& Transform() const { return fTransform; }

  // Opacities (0 .. 1) of the pen and brush colours.
  double PenOpacity() const { return fPenOpacity; }
  void SetPenOpacity(double Value);
  double BrushOpacity() const { return fBrushOpacity; }
  void SetBrushOpacity(double Value);

  // The GDI canvas's pen, brush and font.
  TPen* Pen() const { return fCanvas->Pen(); }
  TBrush* Brush() const { return fCanvas->Brush(); }
  TFont* Font() const { return fCanvas->Font(); }

  // Shapes in world coordinates; Rectangle and Ellipse fill with the brush
  // (unless bsClear) and outline with the pen (unless psClear).
  void DrawLine(double X1, double Y1, double X2, double Y2);
  void Rectangle(double X1, double Y1, double X2, double Y2);
  void Ellipse(double X1, double Y1, double X2, double Y2);
  void Polygon(const std::vector<TPoint>& Points);
  void Polyline(const std::vector<TPoint>& Points);
  void FillRect(double X1, double Y1, double X2, double Y2);
  // Text with its top-left corner at (X, Y) in the canvas font.
  void TextOut(double X, double Y, const String& Text);

  // ---- Measured and turned text ----
  // The extent of Text in the canvas font, unturned.
  TSize MeasureText(const String& Text);
  // Text in the canvas font and colour, turned by Angle degrees (positive
  // clockwise on screen) about its own top-left corner and moved so that
  // the turned text's bounding box starts at (X, Y). The Rect form also
  // clips to Rect (its left and top play X and Y).
  void DrawText(const String& Text, double X, double Y, double Angle);
  void DrawText(const String& Text, const TRect& Rect, double Angle);
  // How text is smoothed: 2 draws it without anti-aliasing, anything else
  // follows AntiAlias.
  int32_t TextRenderingHint() const { return fTextRenderingHint; }
  void SetTextRenderingHint(int32_t Value) { fTextRenderingHint = Value; }

 private:
  // Opens a painter on the surface with anti-aliasing, the compositing
  // mode and the transform set, and lets Draw paint; nothing when the
  // surface cannot be painted.
  void Paint(bool Outline, bool Filled, const std::function<void(QPainter&)>& Draw);
  void DrawTextClipped(const String& Text, double X, double Y, double Angle, const TRect* Clip);

  TCanvas* fCanvas;
  TBitmap* fBitmap;
  bool fAntiAlias;
  bool fUseGDIPlus;
  TObject* fOwner = nullptr;
  TObject* fROIBitmap = nullptr;
  TIECompositingMode fCompositingMode = ieCompositingModeSourceOver;
  TIECompositingQuality fCompositingQuality = ieCompositingQualityDefault;
  QTransform fTransform;
  double fPenOpacity = 1.0;
  double fBrushOpacity = 1.0;
  int32_t fTextRenderingHint = 0;
};

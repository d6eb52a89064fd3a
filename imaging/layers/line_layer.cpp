// The line layer: its two points and the rectangle around them, the pen
// and end shapes, the label, drawing and layout, and its record part.
#include "imaging/layers/line_layer.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/layer_bitmap.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/geometry_rounding.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/font.h"
#include "platform/graphics/ie_canvas.h"
#include "platform/rtl/exceptions.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <numbers>

using ie_geometry::RoundInt;

namespace {

[[noreturn]] void OutOfBounds(int32_t Index) {
  throw EIEException(QStringLiteral("Index out of bounds (%1)").arg(Index));
}

double Direction(const TDPoint& A, const TDPoint& B) {
  double d = std::atan2(-(B.Y - A.Y), B.X - A.X) * 180 / std::numbers::pi;
  NormalizeAngle(d);
  return d;
}

TDPoint At(const TDPoint& P, double Distance, double Angle) {
  const double a = Angle * std::numbers::pi / 180;
  return TDPoint{P.X + Distance * std::cos(a), P.Y - Distance * std::sin(a)};
}

}  // namespace

TIELineLayer::TIELineLayer(TIELayerOwner* Owner) : TIELayer(Owner, ielkLine) {
  TUpdateLock lock(*this);
  CreateFont(12);
  SetDefaults();
}

void TIELineLayer::SetKindDefaults() {
  SetDefaultFont(12);
  fLineColor = clBlack, fLineWidth = 1, fLineStyle = iegpSolid, fLineFillColor = clWhite;
  fBorderColor = clBlack, fBorderWidth = 1, fFillColor = clWhite, fFillColor2 = clNone, fFillGradient = gpgVertical;
  fLabelText.clear();
  fLabelAlignment = iejCenter, fLabelPosition = ielpAtEnd, fLabelShape = iesRectangle;
  fReadOnly = false, fTextOverflow = ieoTruncate;
  fLabelHorzMargin = fLabelVertMargin = 0;
  fStartShape = fEndShape = ieesNone;
  fShapeSize = 20, fCurve = 0;
  fOffset = TRect{};
  fUpdatePending = true;
}

void TIELineLayer::AssignKind(const TIELayer& Source) {
  if (Source.Kind() != ielkLine) return;
  const auto& s = static_cast<const TIELineLayer&>(Source);
  fLineColor = s.fLineColor, fLineWidth = s.fLineWidth, fLineStyle = s.fLineStyle, fLineFillColor = s.fLineFillColor;
  fLabelText = s.fLabelText, fLabelAlignment = s.fLabelAlignment, fLabelPosition = s.fLabelPosition;
  fLabelShape = s.fLabelShape, fReadOnly = s.fReadOnly, fTextOverflow = s.fTextOverflow;
  fLabelHorzMargin = s.fLabelHorzMargin, fLabelVertMargin = s.fLabelVertMargin;
  fStartShape = s.fStartShape, fEndShape = s.fEndShape, fShapeSize = s.fShapeSize, fCurve = s.fCurve;
  fOffset = s.fOffset, fPoints = s.fPoints;
  fUpdatePending = true;
}

void TIELineLayer::SwapKind(TIELayer& Other) {
  auto& o = static_cast<TIELineLayer&>(Other);
  std::swap(fLineColor, o.fLineColor), std::swap(fLineWidth, o.fLineWidth), std::swap(fLineStyle, o.fLineStyle);
  std::swap(fLineFillColor, o.fLineFillColor), std::swap(fLabelText, o.fLabelText);
  std::swap(fLabelAlignment, o.fLabelAlignment), std::swap(fLabelPosition, o.fLabelPosition);
  std::swap(fLabelShape, o.fLabelShape), std::swap(fReadOnly, o.fReadOnly), std::swap(fTextOverflow, o.fTextOverflow);
  std::swap(fLabelHorzMargin, o.fLabelHorzMargin), std::swap(fLabelVertMargin, o.fLabelVertMargin);
  std::swap(fStartShape, o.fStartShape), std::swap(fEndShape, o.fEndShape), std::swap(fShapeSize, o.fShapeSize);
  std::swap(fCurve, o.fCurve), std::swap(fPoints, o.fPoints), std::swap(fDrawnPoints, o.fDrawnPoints);
  std::swap(fOffset, o.fOffset);
  fUpdatePending = o.fUpdatePending = true;
}

// ---- Pen and label properties ----

void TIELineLayer::SetBorderColor(TColor V) {
  fLineColor = V, fBorderColor = V;
  LayerChanged(true, true);
}

void TIELineLayer::SetBorderWidth(int32_t V) {
  fLineWidth = V, fBorderWidth = V, fUpdatePending = true;
  LayerChanged(true, true);
}

void TIELineLayer::SetFillColor(TColor V) {
  fLineFillColor = V, fFillColor = V;
  LayerChanged(true, true);
}

void TIELineLayer::SetLabelText(const String& V) {
  if (V == fLabelText) return;
  fLabelText = V, fUpdatePending = true;
  LayerChanged(true, true);
}

void TIELineLayer::SetLabelPosition(TIELineLabelPos V) {
  if (V == fLabelPosition) return;
  fLabelPosition = V, fUpdatePending = true;
  LayerChanged(true, true);
}

void TIELineLayer::SetStartShape(TIELineEndShape V) {
  if (V == fStartShape) return;
  fStartShape = V, fUpdatePending = true;
  LayerChanged(true, true);
}

void TIELineLayer::SetEndShape(TIELineEndShape V) {
  if (V == fEndShape) return;
  fEndShape = V, fUpdatePending = true;
  LayerChanged(true, true);
}

void TIELineLayer::SetShapeSize(int32_t V) {
  if (V == fShapeSize) return;
  fShapeSize = V, fUpdatePending = true;
  LayerChanged(true, true);
}

void TIELineLayer::SetCurve(double V) {
  if (V < -10 || V > 10 || !std::isfinite(V)) V = 0;
  if (V > -0.025 && V < 0) V = -0.025;
  if (V > 0 && V < 0.025) V = 0.025;
  if (V == fCurve) return;
  fCurve = V, fUpdatePending = true;
  LayerChanged(true, true);
}

// ---- Points and geometry ----

TRect TIELineLayer::Box() const {
  return TRect{RoundInt(std::min(fPoints[0].X, fPoints[1].X)), RoundInt(std::min(fPoints[0].Y, fPoints[1].Y)),
               RoundInt(std::max(fPoints[0].X, fPoints[1].X)), RoundInt(std::max(fPoints[0].Y, fPoints[1].Y))};
}

// The pen, the end shapes and the label reach past the points by fOffset,
// which a change of them leaves to be measured again: the rectangle is
// brought up to date before it is read, so that a merge, which sizes the
// layer's picture by it before drawing, draws the whole line.
const TRect& TIELineLayer::Offset() const {
  if (fUpdatePending) const_cast<TIELineLayer*>(this)->Update(false);
  return fOffset;
}

double TIELineLayer::PosXD() const { return Box().Left - Offset().Left; }
double TIELineLayer::PosYD() const { return Box().Top - Offset().Top; }
double TIELineLayer::WidthD() const {
  const TRect b = Box();
  const TRect& o = Offset();
  return b.Right - b.Left + o.Left + o.Right;
}
double TIELineLayer::HeightD() const {
  const TRect b = Box();
  const TRect& o = Offset();
  return b.Bottom - b.Top + o.Top + o.Bottom;
}

TDPoint TIELineLayer::GetPoint(int32_t Index, TIEPointBase PointBase) const {
  if (Index < 0 || Index > 1) OutOfBounds(Index);
  TDPoint p = fPoints[size_t(Index)];
  const TRect b = Box();
  ConvertXYBase(p.X, p.Y, iepbBitmap, PointBase, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
  return p;
}

void TIELineLayer::SetPointsD(const std::vector<TDPoint>& Points, TIEPointBase PointBase) {
  if (Points.size() < 2) throw EIEException("Invalid Points array");
  const TRect b = Box();
  for (size_t i = 0; i < 2; ++i) {
    TDPoint p = Points[i];
    ConvertXYBase(p.X, p.Y, PointBase, iepbBitmap, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
    fPoints[i] = p;
  }
  fUpdatePending = true;
  LayerChanged(true, true);
}

void TIELineLayer::SetPoint(int32_t Index, double X, double Y, TIEPointBase PointBase) {
  if (Index < 0) return;
  if (Index > 1) OutOfBounds(Index);
  const TRect b = Box();
  ConvertXYBase(X, Y, PointBase, iepbBitmap, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
  fPoints[size_t(Index)] = TDPoint{X, Y};
  fUpdatePending = true;
  LayerChanged(true, true);
}

namespace {

TPoint Rounded(const TDPoint& P) { return TPoint(RoundInt(P.X), RoundInt(P.Y)); }

}  // namespace

TPoint TIELineLayer::LinePoint1() const { return Rounded(fPoints[0]); }
TPoint TIELineLayer::LinePoint2() const { return Rounded(fPoints[1]); }
TPoint TIELineLayer::GetPointR(int32_t Index) const { return Rounded(GetPoint(Index, iepbRange)); }

int32_t TIELineLayer::LineLength() const {
  return RoundInt(std::hypot(fPoints[1].X - fPoints[0].X, fPoints[1].Y - fPoints[0].Y));
}

void TIELineLayer::RotateLine(double Angle, int32_t FixedPt) {
  fRotate = Angle;
  const TDPoint s = fPoints[0], e = fPoints[1];
  const double l = std::hypot(e.X - s.X, e.Y - s.Y);
  std::vector<TDPoint> pts{s, e};
  if (FixedPt == 2) {
    pts[0] = At(e, l, Angle - 180);
  } else if (FixedPt == 1) {
    pts[1] = At(s, l, Angle);
  } else {
    const TDPoint c = At(s, l / 2, Direction(s, e));
    pts[0] = At(c, l / 2, Angle - 180);
    pts[1] = At(c, l / 2, Angle);
  }
  SetPointsD(pts, iepbBitmap);
}

void TIELineLayer::RotationSet(double Value) { RotateLine(Value, -1); }

void TIELineLayer::PositionMoved(bool, double, int32_t DX, bool, double, int32_t DY) {
  for (TDPoint& p : fPoints) p.X += DX, p.Y += DY;
  fUpdatePending = true;
}

void TIELineLayer::SizeChanged(bool SetW, bool SetH) {
  // The new size reaches the points: the larger coordinate moves.
  const TRect b = Box();
  if (SetW) {
    const double w = std::max<double>(fResizedWidth, fOffset.Left + fOffset.Right + fLineWidth);
    const double dw = w - (b.Right - b.Left + fOffset.Left + fOffset.Right);
    (fPoints[0].X >= fPoints[1].X ? fPoints[0].X : fPoints[1].X) += dw;
  }
  if (SetH) {
    const double h = std::max<double>(fResizedHeight, fOffset.Top + fOffset.Bottom + fLineWidth);
    const double dh = h - (b.Bottom - b.Top + fOffset.Top + fOffset.Bottom);
    (fPoints[0].Y >= fPoints[1].Y ? fPoints[0].Y : fPoints[1].Y) += dh;
  }
  fUpdatePending = true;
}

bool TIELineLayer::SupportsFeature(TIELayerFeatures Feature) const {
  const bool labelBox = (fRulerMode == iermLabel || !fLabelText.isEmpty()) &&
                        (fLabelPosition == ielpAtStart || fLabelPosition == ielpAtEnd);
  const bool labelDrawn = fLabelDrawRect.Left != 0 || fLabelDrawRect.Right != 0;
  auto closedEnd = [](TIELineEndShape s) {
    return s == ieesArrow || s == ieesCircle || s == ieesDiamond || s == ieesReverseArrow;
  };
  switch (Feature) {
    case ielfBorder:
    case ielfRotation:
    case ielfPointEditing:
      return true;
    case ielfFill:
      return labelBox || closedEnd(fStartShape) || closedEnd(fEndShape);
    case ielfGradient:
    case ielfShape:
      return labelBox;
    case ielfTextEditing:
      return !fReadOnly && fRulerMode != iermLabel && labelDrawn;
    case ielfFont:
      return labelDrawn;
    default:
      return false;
  }
}

// ---- Drawing ----

String TIELineLayer::ShownLabel() const {
  if (fLabelPosition == ielpHide) return String();
  if (fRulerMode == iermLabel) return FormatRulerValue(RulerValue(ierLength), false);
  return fLabelText;
}

TRect TIELineLayer::Paint(TIEBitmap* Dest, int32_t W, int32_t H) {
  const double sx = double(W) / std::max(1, Width()), sy = double(H) / std::max(1, Height());
  const TRect b = Box();
  TDPoint p[2];
  for (int i = 0; i < 2; ++i)
    p[i] = TDPoint{RoundInt(fOffset.Left + fPoints[size_t(i)].X - b.Left) * sx,
                   RoundInt(fOffset.Top + fPoints[size_t(i)].Y - b.Top) * sy};
  int32_t pen = fLineWidth;
  if (!(fScaleLocking & ieslBorder)) pen = std::max(1, RoundInt(pen * std::min(sx, sy)));
  TRect r{};
  bool any = false;
  auto grow = [&](double X1, double Y1, double X2, double Y2) {
    const TRect g{int32_t(std::floor(std::min(X1, X2))), int32_t(std::floor(std::min(Y1, Y2))),
                  int32_t(std::ceil(std::max(X1, X2))), int32_t(std::ceil(std::max(Y1, Y2)))};
    r = any ? TRect{std::min(r.Left, g.Left), std::min(r.Top, g.Top), std::max(r.Right, g.Right), std::max(r.Bottom, g.Bottom)}
            : g;
    any = true;
  };
  TIECanvas* c = Dest ? Dest->IECanvas() : nullptr;
  if (c) {
    c->SetAntiAlias(fAntiAlias);
    c->Pen()->Color = fLineColor, c->Pen()->Width = std::max(1, pen);
    c->Pen()->Style = fLineColor != clNone && pen > 0 ? psSolid : psClear;
  }
  const double half = pen / 2.0;
  grow(p[0].X - half, p[0].Y - half, p[0].X + half, p[0].Y + half);
  grow(p[1].X - half, p[1].Y - half, p[1].X + half, p[1].Y + half);
  if (c) c->DrawLine(p[0].X, p[0].Y, p[1].X, p[1].Y);
  fDrawnPoints = {p[0], p[1]};
  // End shapes, pointing away from the line.
  const double size = fShapeSize * std::min(sx, sy);
  auto endShape = [&](TIELineEndShape Shape, const TDPoint& Tip, const TDPoint& From) {
    if (Shape == ieesNone) return;
    const double dir = Direction(From, Tip);
    std::vector<TPoint> poly;
    auto pt = [](const TDPoint& q) { return TPoint{RoundInt(q.X), RoundInt(q.Y)}; };
    switch (Shape) {
      case ieesCircle:
      case ieesDot:
      case ieesDecorative:
        grow(Tip.X - size / 2, Tip.Y - size / 2, Tip.X + size / 2, Tip.Y + size / 2);
        if (c) {
          c->Brush()->Color = Shape == ieesDot ? fLineColor : fLineFillColor;
          c->Brush()->Style = bsSolid;
          c->Ellipse(Tip.X - size / 2, Tip.Y - size / 2, Tip.X + size / 2, Tip.Y + size / 2);
        }
        return;
      case ieesBar:
        poly = {pt(At(Tip, size / 2, dir + 90)), pt(At(Tip, size / 2, dir - 90))};
        break;
      case ieesReverseArrow:
        poly = {pt(Tip), pt(At(Tip, size, dir + 150 - 180)), pt(At(Tip, size, dir - 150 + 180))};
        break;
      default: {  // the arrows and the diamond
        const TDPoint l = At(Tip, size, dir + 180 - 25), rr = At(Tip, size, dir + 180 + 25);
        poly = {pt(Tip), pt(l), pt(rr)};
        if (Shape == ieesDiamond) poly = {pt(Tip), pt(l), pt(At(Tip, size * 1.8, dir + 180)), pt(rr)};
      }
    }
    for (const TPoint& q : poly) grow(q.X - half, q.Y - half, q.X + half, q.Y + half);
    if (!c) return;
    if (poly.size() == 2) {
      c->DrawLine(poly[0].X, poly[0].Y, poly[1].X, poly[1].Y);
    } else {
      c->Brush()->Color = fLineFillColor;
      c->Brush()->Style = fLineFillColor != clNone ? bsSolid : bsClear;
      c->Polygon(poly);
    }
  };
  endShape(fStartShape, p[0], p[1]);
  endShape(fEndShape, p[1], p[0]);
  // The label in its frame.
  fLabelDrawRect = TRect{};
  const String text = ShownLabel();
  if (!text.isEmpty() && fFont) {
    TFont f = *fFont;
    if (!(fScaleLocking & ieslFont)) f.SetHeight(RoundInt(f.Height() * std::min(sx, sy)));
    const QSize ts = QFontMetrics(f.ToQFont()).size(0, text);
    const double mw = fLabelHorzMargin * sx + 2, mh = fLabelVertMargin * sy + 1;
    const double w = ts.width() + 2 * mw, h = ts.height() + 2 * mh;
    TDPoint at;
    if (fLabelPosition == ielpAtStart || fLabelPosition == ielpAtEnd) {
      const TDPoint& end = fLabelPosition == ielpAtStart ? p[0] : p[1];
      const TDPoint& other = fLabelPosition == ielpAtStart ? p[1] : p[0];
      const double dir = Direction(other, end);
      const TDPoint centre = At(end, std::max(size / 2, 0.0) + std::hypot(w, h) / 2, dir);
      at = TDPoint{centre.X - w / 2, centre.Y - h / 2};
    } else {
      const TDPoint mid{(p[0].X + p[1].X) / 2, (p[0].Y + p[1].Y) / 2};
      const bool above = fLabelPosition == ielpAbove || fLabelPosition == ielpAutoAbove;
      at = TDPoint{mid.X - w / 2, above ? mid.Y - h - half : mid.Y + half};
    }
    fLabelDrawRect = TRect{RoundInt(at.X), RoundInt(at.Y), RoundInt(at.X + w), RoundInt(at.Y + h)};
    grow(at.X, at.Y, at.X + w, at.Y + h);
    if (c) {
      TIECanvas* lc = c;
      lc->Pen()->Color = fBorderColor, lc->Pen()->Width = std::max(1, fBorderWidth);
      lc->Pen()->Style = fBorderColor != clNone && fBorderWidth > 0 ? psSolid : psClear;
      lc->Brush()->Color = fFillColor;
      lc->Brush()->Style = fFillColor != clNone ? bsSolid : bsClear;
      lc->Rectangle(at.X, at.Y, at.X + w, at.Y + h);
      *lc->Font() = f;
      lc->DrawText(text, at.X + mw, at.Y + mh, 0);
    }
  }
  return r;
}

void TIELineLayer::Update(bool ForceUpdate) {
  if (ForceUpdate) fUpdatePending = true;
  if (fUpdatePending) {
    TIEBitmap none;
    RenderContent(none, 0, 0, false, false, 3);
  }
  if (ForceUpdate) LayerChanged(true, true);
}

void TIELineLayer::RenderContent(TIEBitmap& Dest, int32_t W, int32_t H, bool EnableAlpha, bool, int32_t Purpose) {
  if (fUpdatePending) {
    // Measured at the size of the points alone.
    fOffset = TRect{};
    fUpdatePending = false;
    const TRect r = Paint(nullptr, std::max(1, Width()), std::max(1, Height()));
    const TRect b = Box();
    fOffset.Left = std::max(0, -r.Left), fOffset.Top = std::max(0, -r.Top);
    fOffset.Right = std::max(0, r.Right - (b.Right - b.Left));
    fOffset.Bottom = std::max(0, r.Bottom - (b.Bottom - b.Top));
  }
  if (Purpose == 2 || Purpose == 3) return;
  if (W <= 0) W = OriginalWidth();
  if (H <= 0) H = OriginalHeight();
  IEAllocateLayerBitmap(Dest, W, H, EnableAlpha);
  IEDrawOnLayerBitmap(Dest, EnableAlpha, [&](TIECanvas*) { Paint(&Dest, W, H); });
  IEFinishLayerBitmap(Dest, EnableAlpha);
}

void TIELineLayer::CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                                bool UseDisplayAR) {
  // A copy at another size leaves the layout as it was (measured first
  // when a change left it to be).
  const TRect offset = Offset(), label = fLabelDrawRect;
  RenderContent(Dest, CreateWidth, CreateHeight, EnableAlpha, UseDisplayAR, 1);
  fLabelDrawRect = label, fOffset = offset;
}

// ---- Record part ----

void TIELineLayer::WriteKindPart(TIELayerWriter& W, int32_t V, bool, TIOFileType) {
  W.I32(int32_t(fLineColor));
  W.I32(fLineWidth);
  if (V >= 12200) W.U8(uint8_t(fLineStyle));
  W.I32(int32_t(fLineFillColor));
  IEWriteLayerFont(W, *fFont);
  W.Text(fLabelText);
  W.U8(uint8_t(fLabelAlignment));
  W.U8(uint8_t(fLabelPosition));
  W.U8(uint8_t(V < 13000 && fLabelShape >= 100 ? iesRectangle : fLabelShape));
  W.Bool(fReadOnly);
  W.I32(fShapeSize);
  W.U8(uint8_t(fStartShape)), W.U8(uint8_t(fEndShape));
  W.F64(fCurve);
  if (V <= 10100) W.Bool(fRulerMode != iermNone), W.U8(uint8_t(fRulerUnits));
  W.F64(fLabelHorzMargin), W.F64(fLabelVertMargin);
  W.U8(uint8_t(fTextOverflow));
  for (const TDPoint& p : fPoints) W.F64(p.X), W.F64(p.Y);
  W.Rect(fOffset);
}

void TIELineLayer::ReadKindPart(TIELayerReader& R, int32_t V) {
  fLineColor = TColor(R.I32());
  fLineWidth = R.I32();
  if (V >= 12200) {
    const uint8_t s = R.U8();
    fLineStyle = s <= iegpWideDash ? TIEGPPenStyle(s) : iegpSolid;
  }
  fLineFillColor = TColor(R.I32());
  IEReadLayerFont(R, *fFont);
  fLabelText = R.Text();
  const uint8_t align = R.U8(), pos = R.U8(), shape = R.U8();
  fLabelAlignment = align <= iejJustify ? TIEAlignment(align) : iejCenter;
  fLabelPosition = pos <= ielpAutoBelow ? TIELineLabelPos(pos) : ielpAtEnd;
  fLabelShape = shape < kShapeCount ? TIEShape(shape) : iesRectangle;
  fReadOnly = R.Bool();
  fShapeSize = std::clamp(R.I32(), 0, 10000);
  const uint8_t s1 = R.U8(), s2 = R.U8();
  fStartShape = s1 <= ieesDecorative ? TIELineEndShape(s1) : ieesNone;
  fEndShape = s2 <= ieesDecorative ? TIELineEndShape(s2) : ieesNone;
  if (V >= 9000) fCurve = std::clamp(R.Finite(0), -10.0, 10.0);
  if (V <= 7001) R.Skip(8);
  if (V < 9000) R.Skip(8);
  if (V >= 7001 && V <= 8999) R.Skip(1);
  if (V >= 7004 && V <= 10100) {
    fRulerMode = R.Bool() ? iermLabel : iermNone;
    const uint8_t u = R.U8();
    fRulerUnits = u < kIEUnitsCount ? TIEUnits(u) : ieuPixels;
  }
  if (V >= 8000) {
    fLabelHorzMargin = R.Finite(0), fLabelVertMargin = R.Finite(0);
    const uint8_t o = R.U8();
    fTextOverflow = o <= ieoHide ? TIETextOverflow(o) : ieoTruncate;
  }
  if (V >= 9000) {
    for (TDPoint& p : fPoints) p.X = R.Finite(0), p.Y = R.Finite(0);
    fOffset = R.Rect();
    fOffset = TRect{std::max(0, fOffset.Left), std::max(0, fOffset.Top), std::max(0, fOffset.Right), std::max(0, fOffset.Bottom)};
  } else {
    // Old records: the line through the rectangle's centre at the layer's angle.
    const TRect rect{RoundInt(fPosX), RoundInt(fPosY), RoundInt(fPosX + fResizedWidth), RoundInt(fPosY + fResizedHeight)};
    TPoint a, b;
    GetRectAngleLine(rect, RoundInt(fRotate), a, b);
    if (a.X == -1 && a.Y == -1 && b.X == -1 && b.Y == -1) {
      a = TPoint{rect.Left, rect.Top}, b = TPoint{rect.Right, rect.Bottom};
    }
    fPoints = {TDPoint{double(a.X), double(a.Y)}, TDPoint{double(b.X), double(b.Y)}};
    fOffset = TRect{};
  }
  // The record's head holds the label frame's colours in the base fields.
}

void TIELineLayer::RecordRead() {
  fUpdatePending = true;
  InvalidateCache();
}

// The angle layer: its three points and the angles they make, the layout
// that grows the layer around arms, arc and label, drawing, the label text
// and its record part.
#include "imaging/layers/angle_layer.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/layer_bitmap.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/geometry_rounding.h"
#include "imaging/pixel/number_format.h"
#include "imaging/pixel/polygons.h"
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

// Direction from A to B in degrees, counter-clockwise on screen, 0 <= d < 360.
double Direction(const TPoint& A, const TPoint& B) {
  double d = std::atan2(-double(B.Y - A.Y), double(B.X - A.X)) * 180 / std::numbers::pi;
  NormalizeAngle(d);
  return d;
}

double Distance(const TPoint& A, const TPoint& B) { return std::hypot(double(B.X - A.X), double(B.Y - A.Y)); }

[[noreturn]] void OutOfBounds(int32_t Index) {
  throw EIEException(QStringLiteral("Index out of bounds (%1)").arg(Index));
}

}  // namespace

TIEAngleLayer::TIEAngleLayer(TIELayerOwner* Owner) : TIELayer(Owner, ielkAngle) {
  TUpdateLock lock(*this);
  CreateFont(12);
  SetDefaults();
  fResizedWidth = fResizedHeight = 100;
  fRealPosX = fRealPosY = 0, fRealWidth = fRealHeight = 100;
  fLine1Len = fLine2Len = 0;
  fSweepAngle = -999;
  fTextDrawPos = TPoint{0, 0};
  fUpdatePending = true;
}

void TIEAngleLayer::SetKindDefaults() {
  SetDefaultFont(12);
  fBorderColor = clBlack;
  fBorderWidth = 1;
  fPoints = {TPoint{0, 0}, TPoint{0, 1000}, TPoint{1000, 1000}};
  fLabelText = QStringLiteral("%s\u00b0");
  fLabelDecimalPlaces = 1;
  fAngleMode = ieaNormal;
  fOffset = TRect{};
  fResizedWidth = fRealWidth, fResizedHeight = fRealHeight;
  fAspectRatioLocked = true;
  fUpdatePending = true;
  fWasRotate = 0;
}

void TIEAngleLayer::AssignKind(const TIELayer& Source) {
  if (Source.Kind() != ielkAngle) return;
  const auto& s = static_cast<const TIEAngleLayer&>(Source);
  fLabelText = s.fLabelText, fLabelDecimalPlaces = s.fLabelDecimalPlaces, fAngleMode = s.fAngleMode;
  fRealPosX = s.fRealPosX, fRealPosY = s.fRealPosY, fRealWidth = s.fRealWidth, fRealHeight = s.fRealHeight;
  fLine1Len = s.fLine1Len, fLine2Len = s.fLine2Len, fSweepAngle = s.fSweepAngle;
  fPoints = s.fPoints, fWasRotate = s.fWasRotate;
  fUpdatePending = true;
}

void TIEAngleLayer::SwapKind(TIELayer& Other) {
  auto& o = static_cast<TIEAngleLayer&>(Other);
  std::swap(fLabelText, o.fLabelText), std::swap(fLabelDecimalPlaces, o.fLabelDecimalPlaces);
  std::swap(fAngleMode, o.fAngleMode);
  std::swap(fRealPosX, o.fRealPosX), std::swap(fRealPosY, o.fRealPosY);
  std::swap(fRealWidth, o.fRealWidth), std::swap(fRealHeight, o.fRealHeight);
  std::swap(fLine1Len, o.fLine1Len), std::swap(fLine2Len, o.fLine2Len), std::swap(fSweepAngle, o.fSweepAngle);
  std::swap(fPoints, o.fPoints), std::swap(fOffset, o.fOffset);
  fUpdatePending = o.fUpdatePending = true;
}

// ---- Points ----

int32_t TIEAngleLayer::PointCount() const {
  int32_t n = 0;
  while (n < 3 && fPoints[size_t(n)].X > -999999) ++n;
  return n;
}

TDPoint TIEAngleLayer::GetPoint(int32_t Index, TIEPointBase PointBase) const {
  if (Index < 0 || Index > 2) OutOfBounds(Index);
  double x = fPoints[size_t(Index)].X, y = fPoints[size_t(Index)].Y;
  ConvertXYBase(x, y, iepbRange, PointBase, fRealPosX, fRealPosY, fRealWidth, fRealHeight);
  return TDPoint{x, y};
}

TPoint TIEAngleLayer::BitmapPoint(int32_t Index) const {
  const TDPoint p = GetPoint(Index, iepbBitmap);
  return TPoint{RoundInt(p.X), RoundInt(p.Y)};
}

void TIEAngleLayer::ResetMeasures() {
  fUpdatePending = true;
  fLine1Len = fLine2Len = 0;
  fSweepAngle = -999;
}

void TIEAngleLayer::SetPoints(const std::vector<TPoint>& Points, TIEPointBase PointBase) {
  if (Points.size() != 3) throw EIEException("Invalid Points array size");
  bool changed = false;
  for (size_t i = 0; i < 3; ++i) {
    double x = Points[i].X, y = Points[i].Y;
    ConvertXYBase(x, y, PointBase, iepbRange, fRealPosX, fRealPosY, fRealWidth, fRealHeight);
    const TPoint r{RoundInt(x), RoundInt(y)};
    if (!(r == fPoints[i])) fPoints[i] = r, changed = true;
  }
  if (changed) ResetMeasures();
  LayerChanged(true, true);
}

void TIEAngleLayer::StoreBitmapPoints(const std::array<TPoint, 3>& P) {
  const double l1 = fLine1Len, l2 = fLine2Len;
  SetPoints(std::vector<TPoint>(P.begin(), P.end()), iepbBitmap);
  fLine1Len = l1, fLine2Len = l2;  // repeated writes must not shorten the arms
}

void TIEAngleLayer::Clear() {
  fPoints.fill(TPoint{kUnset, kUnset});
  fLine1Len = fLine2Len = 0;
  fSweepAngle = -999;
}

void TIEAngleLayer::InvertAngle() {
  if (PointCount() < 3) return;
  StoreBitmapPoints({BitmapPoint(2), BitmapPoint(1), BitmapPoint(0)});
}

// ---- Angles ----

double TIEAngleLayer::StartAngle() const { return PointCount() >= 2 ? Direction(BitmapPoint(1), BitmapPoint(0)) : 0; }

double TIEAngleLayer::EndAngle() const { return PointCount() >= 3 ? Direction(BitmapPoint(1), BitmapPoint(2)) : 0; }

double TIEAngleLayer::SweepAngle() const {
  if (PointCount() < 3) return 0;
  if (fSweepAngle != -999) return fSweepAngle;
  const TPoint a = BitmapPoint(0), v = BitmapPoint(1), b = BitmapPoint(2);
  const double la = Distance(v, a), lb = Distance(v, b);
  double s = 0;
  if (la > 0 && lb > 0) {
    const double dot = double(a.X - v.X) * (b.X - v.X) + double(a.Y - v.Y) * (b.Y - v.Y);
    s = std::acos(std::clamp(dot / (la * lb), -1.0, 1.0)) * 180 / std::numbers::pi;
    // Screen y runs down: a positive cross product is a clockwise turn.
    const double cross = double(a.X - v.X) * (b.Y - v.Y) - double(a.Y - v.Y) * (b.X - v.X);
    if (cross > 0) s = 360 - s;
    if (s >= 360) s -= 360;
  }
  if (fAngleMode == ieaInverted || (fAngleMode == ieaSmallOnly && s >= 180) || (fAngleMode == ieaLargeOnly && s < 180))
    s = 360 - s;
  fSweepAngle = s;
  return s;
}

void TIEAngleLayer::SetStartAngle(double V) {
  if (PointCount() < 2) fPoints[0] = TPoint{0, 0}, fPoints[1] = TPoint{0, 1000};
  std::array<TPoint, 3> p{BitmapPoint(0), BitmapPoint(1), PointCount() >= 3 ? BitmapPoint(2) : TPoint{kUnset, kUnset}};
  if (fLine1Len == 0) fLine1Len = Distance(p[1], p[0]);
  p[0] = OffsetPointByAngle(p[1], fLine1Len, V);
  if (PointCount() < 3) p[2] = BitmapPoint(2);
  StoreBitmapPoints(p);
}

void TIEAngleLayer::SetEndAngle(double V) {
  if (PointCount() < 3) fPoints = {TPoint{0, 0}, TPoint{0, 1000}, TPoint{1000, 1000}};
  std::array<TPoint, 3> p{BitmapPoint(0), BitmapPoint(1), BitmapPoint(2)};
  if (fLine2Len == 0) fLine2Len = Distance(p[1], p[2]);
  p[2] = OffsetPointByAngle(p[1], fLine2Len, V);
  StoreBitmapPoints(p);
}

void TIEAngleLayer::SetSweepAngle(double V) {
  double a = V;
  if (fAngleMode == ieaInverted || (fAngleMode == ieaSmallOnly && V >= 180) || (fAngleMode == ieaLargeOnly && V < 180))
    a = 360 - V;
  if (PointCount() < 3) fPoints = {TPoint{0, 0}, TPoint{0, 1000}, TPoint{1000, 1000}};
  std::array<TPoint, 3> p{BitmapPoint(0), BitmapPoint(1), BitmapPoint(2)};
  if (fLine2Len == 0) fLine2Len = Distance(p[1], p[2]);
  double dir = StartAngle() + a;
  if (dir > 360) dir -= 360;
  p[2] = OffsetPointByAngle(p[1], fLine2Len, dir);
  StoreBitmapPoints(p);
  double n = V;
  NormalizeAngle(n);
  fSweepAngle = n;
}

void TIEAngleLayer::SetAngleMode(TIEAngleMode V) {
  if (V == fAngleMode) return;
  fAngleMode = V;
  fSweepAngle = -999;
  LayerChanged(true, true);
}

void TIEAngleLayer::SetLabelText(const String& V) {
  if (V == fLabelText) return;
  fLabelText = V, fUpdatePending = true;
  LayerChanged(true, true);
}

void TIEAngleLayer::SetLabelDecimalPlaces(int32_t V) {
  if (V == fLabelDecimalPlaces) return;
  fLabelDecimalPlaces = V, fUpdatePending = true;
  LayerChanged(true, true);
}

String TIEAngleLayer::ExportLabelText() const {
  String t = fLabelText;
  // Plain replacement of the first placeholder: the text may come from a
  // file and is never handed to a formatter.
  const int at = t.indexOf(QLatin1String("%s"));
  if (at >= 0) t.replace(at, 2, FloatToStrDecimals(SweepAngle(), std::clamp(fLabelDecimalPlaces, 0, 10), true));
  return t;
}

TPoint TIEAngleLayer::LabelOrigin() const {
  return {RoundInt(fRealPosX + fTextDrawPos.X), RoundInt(fRealPosY + fTextDrawPos.Y)};
}

// ---- Geometry ----

TIEAngleLayer::TBox TIEAngleLayer::LaidOut() const {
  if (fUpdatePending) const_cast<TIEAngleLayer*>(this)->Update(false);
  return TBox{fRealPosX - fOffset.Left, fRealPosY - fOffset.Top, fRealPosX + fRealWidth + fOffset.Right,
              fRealPosY + fRealHeight + fOffset.Bottom};
}

void TIEAngleLayer::PositionMoved(bool SetX, double X, int32_t, bool SetY, double Y, int32_t) {
  if (SetX) fRealPosX = X + fOffset.Left;
  if (SetY) fRealPosY = Y + fOffset.Top;
  fUpdatePending = true;
}

void TIEAngleLayer::SizeChanged(bool SetW, bool SetH) {
  const double w = fResizedWidth, h = fResizedHeight;
  Update(false);
  if (SetW) fRealWidth = std::max<double>(BorderWidth(), w - fOffset.Left - fOffset.Right);
  if (SetH) fRealHeight = std::max<double>(BorderWidth(), h - fOffset.Top - fOffset.Bottom);
  ResetMeasures();
}

void TIEAngleLayer::RotationSet(double Value) {
  const double d = Value - fWasRotate;
  fWasRotate = Value;
  if (d == 0 || PointCount() < 3) return;
  SetStartAngle(StartAngle() + d);
  SetEndAngle(EndAngle() + d);
}

void TIEAngleLayer::NormalisePoints() {
  const int32_t n = PointCount();
  if (n == 0) return;
  int32_t minX = fPoints[0].X, minY = fPoints[0].Y, maxX = minX, maxY = minY;
  for (int32_t i = 1; i < n; ++i) {
    minX = std::min(minX, fPoints[size_t(i)].X), maxX = std::max(maxX, fPoints[size_t(i)].X);
    minY = std::min(minY, fPoints[size_t(i)].Y), maxY = std::max(maxY, fPoints[size_t(i)].Y);
  }
  if (minX == 0 && minY == 0 && maxX == 1000 && maxY == 1000) return;
  const double w = std::max(1.0, fRealWidth), h = std::max(1.0, fRealHeight);
  fRealPosX += minX / 1000.0 * w, fRealPosY += minY / 1000.0 * h;
  fRealWidth = std::max(1.0, (maxX - minX) / 1000.0 * w);
  fRealHeight = std::max(1.0, (maxY - minY) / 1000.0 * h);
  ScalePointsToRect(std::span<TPoint>(fPoints.data(), size_t(n)), n, 0, 0, 1000, 1000, false);
}

TRect TIEAngleLayer::Paint(TIEBitmap* Dest, int32_t W, int32_t H, bool Draw) {
  const double sx = double(W) / std::max(1, Width()), sy = double(H) / std::max(1, Height());
  const int32_t n = PointCount();
  std::array<TPoint, 3> p{};
  for (int32_t i = 0; i < n; ++i)
    p[size_t(i)] = TPoint{RoundInt(sx * (fOffset.Left + fRealWidth * fPoints[size_t(i)].X / 1000.0)),
                          RoundInt(sy * (fOffset.Top + fRealHeight * fPoints[size_t(i)].Y / 1000.0))};
  int32_t pen = fBorderColor != clNone ? fBorderWidth : 0;
  if (pen > 0 && !(fScaleLocking & ieslBorder)) pen = std::max(1, RoundInt(pen * std::min(sx, sy)));
  TRect r{0, 0, 0, 0};
  bool any = false;
  auto grow = [&](double X1, double Y1, double X2, double Y2) {
    const TRect b{int32_t(std::floor(std::min(X1, X2))), int32_t(std::floor(std::min(Y1, Y2))),
                  int32_t(std::ceil(std::max(X1, X2))), int32_t(std::ceil(std::max(Y1, Y2)))};
    if (!any) {
      r = b, any = true;
    } else {
      r = TRect{std::min(r.Left, b.Left), std::min(r.Top, b.Top), std::max(r.Right, b.Right), std::max(r.Bottom, b.Bottom)};
    }
  };
  TIECanvas* canvas = Draw && Dest ? Dest->IECanvas() : nullptr;
  if (canvas) {
    canvas->SetAntiAlias(fAntiAlias);
    canvas->Pen()->Color = fBorderColor;
    canvas->Pen()->Width = std::max(1, pen);
    canvas->Pen()->Style = pen > 0 ? psSolid : psClear;
    canvas->Brush()->Style = bsClear;
  }
  const double half = pen / 2.0;
  fDrawnPoints.clear();
  for (int32_t i = 0; i < n; ++i) fDrawnPoints.push_back(TDPoint{double(p[size_t(i)].X), double(p[size_t(i)].Y)});
  // The arms.
  for (int32_t i = 0; i < n; i += 2) {
    if (n < 2) break;
    const TPoint& a = p[1];
    const TPoint& b = p[size_t(i)];
    grow(std::min(a.X, b.X) - half, std::min(a.Y, b.Y) - half, std::max(a.X, b.X) + half, std::max(a.Y, b.Y) + half);
    if (canvas && pen > 0) canvas->DrawLine(a.X, a.Y, b.X, b.Y);
  }
  if (n == 3) {
    // The arc: a fifth of the shorter arm, from the first arm to the second.
    const double radius = std::max(4.0, std::min(Distance(p[1], p[0]), Distance(p[1], p[2])) / 5);
    const double start = StartAngle(), sweep = SweepAngle();
    const int steps = std::max(2, int(sweep / 5));
    TDPoint prev{};
    for (int k = 0; k <= steps; ++k) {
      const double a = (start + sweep * k / steps) * std::numbers::pi / 180;
      const TDPoint q{p[1].X + radius * std::cos(a), p[1].Y - radius * std::sin(a)};
      grow(q.X - half, q.Y - half, q.X + half, q.Y + half);
      if (k > 0 && canvas && pen > 0) canvas->DrawLine(prev.X, prev.Y, q.X, q.Y);
      prev = q;
    }
    // The label beyond the arc, along the bisector.
    const String text = fRulerMode == iermHintOnly ? String() : ExportLabelText();
    if (!text.isEmpty() && fFont) {
      TFont f = *fFont;
      if (!(fScaleLocking & ieslFont)) f.SetHeight(RoundInt(f.Height() * std::min(sx, sy)));
      const QFontMetrics m(f.ToQFont());
      const QSize size = m.size(0, text);
      const double mid = (start + sweep / 2) * std::numbers::pi / 180;
      const double cx = p[1].X + (radius + 4 + size.width() / 2.0) * std::cos(mid);
      const double cy = p[1].Y - (radius + 4 + size.height() / 2.0) * std::sin(mid);
      const double lx = cx - size.width() / 2.0, ly = cy - size.height() / 2.0;
      fTextDrawPos = TPoint{RoundInt(lx / std::max(sx, 1e-9)) - fOffset.Left, RoundInt(ly / std::max(sy, 1e-9)) - fOffset.Top};
      grow(lx, ly, lx + size.width(), ly + size.height());
      if (canvas) {
        *canvas->Font() = f;
        canvas->DrawText(text, lx, ly, 0);
      }
    }
  }
  return r;
}

void TIEAngleLayer::Update(bool ForceUpdate) {
  if (ForceUpdate) fUpdatePending = true;
  if (fUpdatePending) {
    TIEBitmap none;
    RenderContent(none, RoundInt(fResizedWidth), RoundInt(fResizedHeight), false, false, 3);
  }
  if (ForceUpdate) LayerChanged(true, true);
}

void TIEAngleLayer::RenderContent(TIEBitmap& Dest, int32_t W, int32_t H, bool EnableAlpha, bool, int32_t Purpose) {
  if (fUpdatePending) {
    fUpdatePending = false;
    NormalisePoints();
    fOffset = TRect{};
    fResizedWidth = fRealWidth, fResizedHeight = fRealHeight;
    const TRect r = Paint(nullptr, std::max(1, Width()), std::max(1, Height()), false);
    fOffset.Left = std::max(0, -r.Left), fOffset.Top = std::max(0, -r.Top);
    fOffset.Right = std::max(0, RoundInt(r.Right - fRealWidth));
    fOffset.Bottom = std::max(0, RoundInt(r.Bottom - fRealHeight));
    fResizedWidth = fRealWidth + fOffset.Left + fOffset.Right;
    fResizedHeight = fRealHeight + fOffset.Top + fOffset.Bottom;
  }
  if (Purpose == 2 || Purpose == 3) return;
  if (W <= 0) W = OriginalWidth();
  if (H <= 0) H = OriginalHeight();
  IEAllocateLayerBitmap(Dest, W, H, EnableAlpha);
  IEDrawOnLayerBitmap(Dest, EnableAlpha, [&](TIECanvas*) { Paint(&Dest, W, H, true); });
  IEFinishLayerBitmap(Dest, EnableAlpha);
}

void TIEAngleLayer::CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                                 bool UseDisplayAR) {
  RenderContent(Dest, CreateWidth, CreateHeight, EnableAlpha, UseDisplayAR, 1);
}

bool TIEAngleLayer::SupportsFeature(TIELayerFeatures Feature) const {
  return Feature == ielfBorder || Feature == ielfRotation || Feature == ielfPointEditing || Feature == ielfFont;
}

String TIEAngleLayer::GetDescription() const { return ExportLabelText(); }

// ---- Record part ----

void TIEAngleLayer::WriteKindPart(TIELayerWriter& W, int32_t Version, bool, TIOFileType) {
  IEWriteLayerFont(W, *fFont);
  W.Text(fLabelText);
  W.I32(fLabelDecimalPlaces);
  W.U8(uint8_t(fAngleMode));
  for (const TPoint& p : fPoints) W.I32(p.X), W.I32(p.Y);
  W.F64(fRealPosX), W.F64(fRealPosY), W.F64(fRealWidth), W.F64(fRealHeight);
  W.F64(fWasRotate);
  W.Rect(fOffset);
  if (Version >= 10210) W.F64(fSweepAngle);
}

void TIEAngleLayer::ReadKindPart(TIELayerReader& R, int32_t Version) {
  if (Version < 8005) throw EIEException("Unexpected version");
  IEReadLayerFont(R, *fFont);
  fLabelText = R.Text();
  fLabelDecimalPlaces = std::clamp(R.I32(), 0, 10);
  const uint8_t m = R.U8();
  fAngleMode = m <= ieaLargeOnly ? TIEAngleMode(m) : ieaNormal;
  for (TPoint& p : fPoints) {
    p.X = R.I32(), p.Y = R.I32();
    if (p.X < -999999) p = TPoint{kUnset, kUnset};
  }
  fRealPosX = R.Finite(0), fRealPosY = R.Finite(0);
  fRealWidth = std::max(1.0, R.Finite(100)), fRealHeight = std::max(1.0, R.Finite(100));
  fWasRotate = R.Finite(0);
  fOffset = R.Rect();
  fOffset = TRect{std::max(0, fOffset.Left), std::max(0, fOffset.Top), std::max(0, fOffset.Right), std::max(0, fOffset.Bottom)};
  fSweepAngle = Version >= 10210 ? R.Finite(-999) : -999;
}

void TIEAngleLayer::RecordRead() {
  fUpdatePending = true;
  fLine1Len = fLine2Len = 0;
  InvalidateCache();
}

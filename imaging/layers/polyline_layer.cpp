// The polyline layer: its points and their bases, the two geometry steps,
// measuring, drawing, its record part and its properties.
#include "imaging/layers/polyline_layer.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/shape_names.h"
#include "imaging/layers/angle_layer.h"
#include "imaging/layers/jagged_edges.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/text_layer.h"
#include "imaging/layers/layer_property_text.h"
#include "imaging/layers/layer_bitmap.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/geometry_rounding.h"
#include "imaging/pixel/polygons.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/ie_canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"

#include <algorithm>
#include <cmath>
#include <span>

using ie_geometry::RoundInt;
using ie_geometry::TruncInt;

namespace {

// The most points one record may hold: far beyond real outlines, small
// enough that a forged count is refused before anything is allocated.
constexpr int64_t kMaxRecordPoints = 50'000'000;
constexpr int64_t kPointFormatSize = 48;

TIEPointFormat ReadFormat(TIELayerReader& R) {
  TIEPointFormat f;
  const uint8_t a = R.U8();
  f.Action = a <= iepaArcTo ? TIEPathAction(a) : iepaLineTo;
  f.ClosePath = R.Bool();
  R.Skip(6);
  f.CurveX1 = R.Finite(0), f.CurveY1 = R.Finite(0), f.CurveX2 = R.Finite(0), f.CurveY2 = R.Finite(0);
  f.ArcLarge = R.Bool(), f.ArcSweepCW = R.Bool();
  R.Skip(6);
  return f;
}

void WriteFormat(TIELayerWriter& W, const TIEPointFormat& F) {
  const uint8_t pad[6] = {};
  W.U8(uint8_t(F.Action)), W.Bool(F.ClosePath), W.Bytes(pad, 6);
  W.F64(F.CurveX1), W.F64(F.CurveY1), W.F64(F.CurveX2), W.F64(F.CurveY2);
  W.Bool(F.ArcLarge), W.Bool(F.ArcSweepCW), W.Bytes(pad, 6);
}

}  // namespace

TIEPolylineLayer::TIEPolylineLayer(TIELayerOwner* Owner) : TIELayer(Owner, ielkPolyline) {
  TUpdateLock lock(*this);
  SetDefaults();
  fResizedWidth = fResizedHeight = 100;
  fUpdatePending = fScalePending = false;
}

void TIEPolylineLayer::SetKindDefaults() {
  fBorderColor = clBlack;
  fBorderWidth = 1;
  fLineStyle = iegpSolid;
  fFillColor = clWhite;
  fFillColor2 = clNone;
  fFillGradient = gpgVertical;
  fPolylineClosed = false;
  fAutoSize = true;
  fPoints.clear(), fFormats.clear(), fFormatting = false;
}

void TIEPolylineLayer::AssignKind(const TIELayer& Source) {
  if (Source.Kind() == ielkShape) {
    SetPointsShape(static_cast<const TIEShapeLayer&>(Source).Shape(), true);
    return;
  }
  if (Source.Kind() == ielkAngle) {
    // The angle's two arms as an open line through its three points.
    const auto& a = static_cast<const TIEAngleLayer&>(Source);
    std::vector<TDPoint> pts;
    for (int32_t i = 0; i < a.PointCount(); ++i) pts.push_back(a.GetPoint(i, iepbBitmap));
    fPoints = pts, fFormats.clear(), fFormatting = false;
    fRotate = 0, fPolylineClosed = false;
    // The points give the rectangle: the size the copy set is not scaled to.
    SizeStep();
    fScalePending = false;
    return;
  }
  if (Source.Kind() == ielkText) {
    SetPointsShape(static_cast<const TIETextLayer&>(Source).BorderShape(), true);
    return;
  }
  if (Source.Kind() == ielkLine) {
    // The line from its start to its end, open, in its own pen style.
    const auto& l = static_cast<const TIELineLayer&>(Source);
    fPoints = {l.GetPoint(0, iepbBitmap), l.GetPoint(1, iepbBitmap)}, fFormats.clear(), fFormatting = false;
    fRotate = 0, fPolylineClosed = false, fLineStyle = l.LineStyle();
    SizeStep();
    fScalePending = false;
    return;
  }
  if (Source.Kind() != ielkPolyline) return;
  const auto& s = static_cast<const TIEPolylineLayer&>(Source);
  fPoints = s.fPoints, fFormats = s.fFormats, fFormatting = s.fFormatting;
  fPolylineClosed = s.fPolylineClosed, fAutoSize = s.fAutoSize, fLineStyle = s.fLineStyle;
}

void TIEPolylineLayer::SwapKind(TIELayer& Other) {
  auto& o = static_cast<TIEPolylineLayer&>(Other);
  std::swap(fPoints, o.fPoints), std::swap(fFormats, o.fFormats), std::swap(fFormatting, o.fFormatting);
  std::swap(fDrawnPoints, o.fDrawnPoints);
  std::swap(fPolylineClosed, o.fPolylineClosed), std::swap(fAutoSize, o.fAutoSize);
  std::swap(fLineStyle, o.fLineStyle), std::swap(fAutoCurving, o.fAutoCurving);
}

void TIEPolylineLayer::SetPointCount(int32_t Value) {
  if (Value < 0 || Value >= PointCount()) return;
  fPoints.resize(size_t(Value));
  if (fFormatting) fFormats.resize(size_t(Value));
}

void TIEPolylineLayer::SetAutoSize(bool V) {
  if (V == fAutoSize) return;
  fAutoSize = V;
  Update(false);
}

TDPoint TIEPolylineLayer::ToBitmap(TDPoint P, TIEPointBase From) const {
  if (IsDPointSeparator(P)) return P;
  ConvertXYBase(P.X, P.Y, From, iepbBitmap, fPosX, fPosY, WidthD(), HeightD());
  return P;
}

void TIEPolylineLayer::AddPoint(int32_t X, int32_t Y, TIEPointBase PointBase, bool SnapAngles) {
  TDPoint p{double(X), double(Y)};
  if (fPoints.empty() && (PointBase == iepbClientArea || PointBase == iepbBitmap) && !IsDPointSeparator(p)) {
    // The first point anchors the layer.
    p = ToBitmap(p, PointBase);
    fPosX = p.X, fPosY = p.Y;
    p = ToBitmap(TDPoint{0, 0}, iepbRange);
  } else {
    p = ToBitmap(p, PointBase);
  }
  if (SnapAngles && !fPoints.empty() && !IsDPointSeparator(p) && !IsDPointSeparator(fPoints.back()))
    SnapDPointAngle(fPoints.back(), p);
  if (!fPoints.empty() && fPoints.back() == p) {
    LayerChanged(true, true);
    return;
  }
  fPoints.push_back(p);
  if (fFormatting) fFormats.push_back(TIEPointFormat{});
  fUpdatePending = true;
  LayerChanged(true, true);
}

void TIEPolylineLayer::SetPoint(int32_t Index, double X, double Y, TIEPointBase PointBase, bool SnapAngles) {
  if (Index < 0 || Index >= PointCount()) return;
  TDPoint p = ToBitmap(TDPoint{X, Y}, PointBase);
  const TDPoint& before = fPoints[size_t(std::max(Index - 1, 0))];
  if (SnapAngles && Index > 0 && !IsDPointSeparator(p) && !IsDPointSeparator(before)) SnapDPointAngle(before, p);
  fPoints[size_t(Index)] = p;
  fUpdatePending = true;
  LayerChanged(true, true);
}

void TIEPolylineLayer::InsertPoint(int32_t AfterIndex, int32_t X, int32_t Y, TIEPointBase PointBase) {
  if (AfterIndex >= PointCount() - 1) return AddPoint(X, Y, PointBase);
  InsertPoints(AfterIndex, {TDPoint{double(X), double(Y)}}, PointBase);
}

void TIEPolylineLayer::InsertPoints(int32_t AfterIndex, const std::vector<TDPoint>& Points, TIEPointBase PointBase) {
  if (Points.empty()) return;
  size_t at = size_t(std::clamp<int64_t>(int64_t(AfterIndex) + 1, 0, PointCount()));
  size_t from = 0;
  if (fPoints.empty()) {
    // The first point anchors the layer, as AddPoint does.
    AddPoint(RoundInt(Points[0].X), RoundInt(Points[0].Y), PointBase);
    at = fPoints.size();
    from = 1;
  }
  // All converted with the reference rectangle the points had before.
  std::vector<TDPoint> converted;
  for (size_t i = from; i < Points.size(); ++i) converted.push_back(ToBitmap(Points[i], PointBase));
  fPoints.insert(fPoints.begin() + std::ptrdiff_t(at), converted.begin(), converted.end());
  if (fFormatting) fFormats.insert(fFormats.begin() + std::ptrdiff_t(at), converted.size(), TIEPointFormat{});
  fUpdatePending = true;
  LayerChanged(true, true);
}

void TIEPolylineLayer::RemovePoint(int32_t Index) { RemovePoint(Index, Index); }

void TIEPolylineLayer::RemovePoint(int32_t FromIndex, int32_t ToIndex) {
  const int32_t from = std::max(FromIndex, 0), to = std::min(ToIndex, PointCount() - 1);
  if (from > to) return;
  fPoints.erase(fPoints.begin() + from, fPoints.begin() + to + 1);
  if (fFormatting) fFormats.erase(fFormats.begin() + from, fFormats.begin() + to + 1);
  fUpdatePending = true;
  LayerChanged(true, true);
}

TPoint TIEPolylineLayer::GetPointR(int32_t Index) {
  Update(false);
  const TDPoint p = GetPoint(Index, iepbRange);
  return TPoint{RoundInt(p.X), RoundInt(p.Y)};
}

void TIEPolylineLayer::SetPointR(int32_t Index, const TPoint& Pt) { SetPoint(Index, Pt.X, Pt.Y, iepbRange, false); }

void TIEPolylineLayer::SetPoints(const std::vector<TPoint>& Points, int32_t Count, TIEPointBase PointBase) {
  const size_t n = size_t(std::clamp<int64_t>(Count, 0, int64_t(Points.size())));
  std::vector<TDPoint> kept;
  kept.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const TDPoint p{double(Points[i].X), double(Points[i].Y)};
    if (kept.empty() || !(kept.back() == p)) kept.push_back(p);
  }
  SetPointsD(kept, int32_t(kept.size()), PointBase);
}

void TIEPolylineLayer::SetPointsD(const std::vector<TDPoint>& Points, int32_t Count, TIEPointBase PointBase) {
  const size_t n = size_t(std::clamp<int64_t>(Count, 0, int64_t(Points.size())));
  std::vector<TDPoint> pts;
  pts.reserve(n);
  for (size_t i = 0; i < n; ++i) pts.push_back(PointBase == iepbBitmap ? Points[i] : ToBitmap(Points[i], PointBase));
  if (pts.size() != fPoints.size()) fFormats.clear(), fFormatting = false;
  fPoints = std::move(pts);
  fUpdatePending = true;
  LayerChanged(true, true);
}

void TIEPolylineLayer::SetPointsShape(TIEShape Shape, bool ClosePolyline) {
  TIEDPointArray pts;
  int32_t count = 0;
  GetShapePoints(pts, count, Shape, 0, 0, 1000, 1000, 0, false, 0, 1.0);
  pts.resize(size_t(std::clamp<int32_t>(count, 0, int32_t(pts.size()))));
  fPoints = std::move(pts), fFormats.clear(), fFormatting = false;
  FitStep();
  fPolylineClosed = ClosePolyline;
  fOriginalAspectRatio = ShapePreferredAspectRatio(Shape);
  fUpdatePending = true;
  LayerChanged(true, true);
}

void TIEPolylineLayer::SetPoints(const std::vector<int32_t>& XY, bool ClosePolyline, TIEPointBase PointBase) {
  if (XY.size() < 4 || XY.size() % 2 != 0) throw EIEException("Invalid point count");
  std::vector<TDPoint> pts;
  for (size_t i = 0; i + 1 < XY.size(); i += 2) pts.push_back(TDPoint{double(XY[i]), double(XY[i + 1])});
  SetPointsD(pts, int32_t(pts.size()), PointBase);
  fPolylineClosed = ClosePolyline;
}

TDPoint TIEPolylineLayer::GetPoint(int32_t Index, TIEPointBase PointBase) const {
  if (Index < 0 || Index >= PointCount()) return TDPoint{-1, -1};
  TDPoint p = fPoints[size_t(Index)];
  if (!IsDPointSeparator(p)) ConvertXYBase(p.X, p.Y, iepbBitmap, PointBase, fPosX, fPosY, WidthD(), HeightD());
  return p;
}

std::vector<TDPoint> TIEPolylineLayer::GetPoints(TIEPointBase PointBase) const {
  std::vector<TDPoint> out;
  out.reserve(fPoints.size());
  for (int32_t i = 0; i < PointCount(); ++i) out.push_back(GetPoint(i, PointBase));
  return out;
}

void TIEPolylineLayer::ClearAllPoints() {
  fPoints.clear(), fFormats.clear();
  fDrawnPoints.clear();
  fUpdatePending = false;
  LayerChanged(true, true);
}

void TIEPolylineLayer::FitStep() {
  const int32_t b = fBorderColor != clNone ? (fBorderWidth + 1) / 2 : 0;
  double l = fPosX + b, t = fPosY + b, r = fPosX + WidthD() - b, btm = fPosY + HeightD() - b;
  if (l == r) r += 1;
  if (t == btm) btm += 1;
  ScaleDPointsToRect(std::span<TDPoint>(fPoints), PointCount(), l, t, r, btm, false);
  fUpdatePending = false;
}

void TIEPolylineLayer::SizeStep() {
  bool any = false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (const TDPoint& p : fPoints) {
    if (IsDPointSeparator(p)) continue;
    if (!any) {
      minX = maxX = p.X, minY = maxY = p.Y, any = true;
    } else {
      minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
    }
  }
  fUpdatePending = false;
  if (!any) return;
  const double w = ScaledBorderWidth(1);
  fPosX = minX - w / 2, fPosY = minY - w / 2;
  fResizedWidth = maxX - minX + w, fResizedHeight = maxY - minY + w;
}

void TIEPolylineLayer::Update(bool ForceUpdate) {
  if (ForceUpdate) fUpdatePending = true;
  if (!fPoints.empty()) {
    if (fScalePending || (fUpdatePending && !fAutoSize)) {
      FitStep();
    } else if (fUpdatePending) {
      SizeStep();
    }
  }
  fUpdatePending = fScalePending = false;
  if (ForceUpdate) LayerChanged(true, true);
}

void TIEPolylineLayer::PositionMoved(bool, double, int32_t DX, bool, double, int32_t DY) {
  for (TDPoint& p : fPoints)
    if (!IsDPointSeparator(p)) p.X += DX, p.Y += DY;
}

void TIEPolylineLayer::SizeChanged(bool SetW, bool SetH) {
  if (SetW) fResizedWidth = std::max<double>(fResizedWidth, LineWidth());
  if (SetH) fResizedHeight = std::max<double>(fResizedHeight, LineWidth());
  fScalePending = true;
}

// ---- Measuring ----

namespace {
// The points without separators, scaled by the unit factors.
std::vector<TDPoint> Measured(const std::vector<TDPoint>& Points, double Fx, double Fy) {
  std::vector<TDPoint> pts;
  for (const TDPoint& p : Points)
    if (!IsDPointSeparator(p)) pts.push_back(TDPoint{p.X * Fx, p.Y * Fy});
  return pts;
}
}  // namespace

double TIEPolylineLayer::CalculateLength(TIEUnits Units) const {
  // Separator points mark sub-paths; they are not places the line passes.
  double fx = 1, fy = 1;
  if (Units != ieuPixels) {
    RulerFactors(Units, fx, fy);
  }
  const std::vector<TDPoint> pts = Measured(fPoints, fx, fy);
  if (pts.empty()) return 0;
  double len = 0;
  for (size_t i = 1; i < pts.size(); ++i) len += std::hypot(pts[i].X - pts[i - 1].X, pts[i].Y - pts[i - 1].Y);
  if (fPolylineClosed) len += std::hypot(pts.front().X - pts.back().X, pts.front().Y - pts.back().Y);
  return len;
}

double TIEPolylineLayer::CalculateArea(TIEUnits Units) const {
  double fx = 1, fy = 1;
  if (Units != ieuPixels) {
    RulerFactors(Units, fx, fy);
  }
  const std::vector<TDPoint> pts = Measured(fPoints, fx, fy);
  if (pts.size() < 3) return 0;
  double sum = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const TDPoint& a = pts[i];
    const TDPoint& b = pts[(i + 1) % pts.size()];
    sum += (a.X - b.X) * (a.Y + b.Y);
  }
  return std::fabs(sum) / 2;
}

TPoint TIEPolylineLayer::CalculateCentroid(TIEPointBase PointBase) const {
  const std::vector<TDPoint> pts = GetPoints(PointBase);
  if (pts.empty()) return TPoint{0, 0};
  const TDPoint c = PolygonCentroid(std::span<const TDPoint>(pts), int32_t(pts.size()) - 1);
  return TPoint{RoundInt(c.X), RoundInt(c.Y)};
}

bool TIEPolylineLayer::PointInPolygon(int32_t X, int32_t Y, TIEPointBase PointBase) const {
  double x = X, y = Y;
  ConvertXYBase(x, y, PointBase, iepbBitmap, fPosX, fPosY, WidthD(), HeightD());
  return PointInDPolygon(RoundInt(x), RoundInt(y), std::span<const TDPoint>(fPoints));
}

void TIEPolylineLayer::SimplifyPolygon(int32_t MaxPoints) {
  TIEArrayOfTPoint pts;
  pts.reserve(fPoints.size());
  for (const TDPoint& p : fPoints) pts.push_back(TPoint{RoundInt(p.X), RoundInt(p.Y)});
  SimplifyPolylineToCount(MaxPoints, pts);
  if (pts.size() != fPoints.size()) fFormats.clear(), fFormatting = false;
  fPoints.clear();
  for (const TPoint& p : pts) fPoints.push_back(TDPoint{double(p.X), double(p.Y)});
  fUpdatePending = true;
  LayerChanged(true, true);
}

void TIEPolylineLayer::SimplifyPolygon2(double Tolerance) {
  const TIEDPointArray out = SimplifyDPolyline(fPoints, Tolerance, fPolylineClosed);
  // Too few points to simplify gives nothing back: the outline stays.
  if (out.empty()) return;
  SetPointsD(out, int32_t(out.size()), iepbBitmap);
}

bool TIEPolylineLayer::SmoothJaggedEdges() {
  std::vector<TPoint> steps;
  steps.reserve(fPoints.size());
  for (const TDPoint& p : fPoints) steps.push_back(TPoint{TruncInt(p.X), TruncInt(p.Y)});
  std::vector<TPoint> vertices = IEPolygoniseJaggedOutline(steps, PointCount());
  const bool smoothed = vertices.size() > 2;
  if (smoothed) {
    // From 1/32 pixel back to pixels, truncated towards zero.
    for (TPoint& v : vertices) v = TPoint{v.X / 32, v.Y / 32};
    SetPoints(vertices, int32_t(vertices.size()), iepbBitmap);
  }
  Update(false);
  return smoothed;
}

// ---- Features, drawing ----

bool TIEPolylineLayer::SupportsFeature(TIELayerFeatures Feature) const {
  switch (Feature) {
    case ielfBorder:
    case ielfRotation:
    case ielfPointEditing:
      return true;
    case ielfFill:
    case ielfGradient:
      return fPolylineClosed;
    case ielfAspectRatio:
      return fOriginalAspectRatio != 0 &&
             RatioDiffers(fOriginalAspectRatio, double(OriginalWidth()) / std::max(1, OriginalHeight()));
    default:
      return false;
  }
}

String TIEPolylineLayer::GetDescription() const {
  return QStringLiteral("%1 points").arg(PointCount());
}

void TIEPolylineLayer::RenderContent(TIEBitmap& Dest, int32_t W, int32_t H, bool EnableAlpha, bool UseDisplayAR,
                                     int32_t Purpose) {
  Update(false);
  if (W <= 0) W = OriginalWidth();
  if (H <= 0) H = OriginalHeight();
  IEAllocateLayerBitmap(Dest, W, H, EnableAlpha);
  TRect box{0, 0, W, H};
  if (UseDisplayAR) box = FitRectKeepAspect(Width(), Height(), W, H, 0, 0);
  const double scale = std::min(double(W) / std::max(1, Width()), double(H) / std::max(1, Height()));
  int32_t pen = fBorderColor != clNone ? fBorderWidth : 0;
  if (pen > 0 && !(fScaleLocking & ieslBorder)) pen = std::max(1, RoundInt(pen * scale));
  // The points' range onto the box, inset by half the pen.
  std::vector<TDPoint> pts = fPoints;
  const double inset = pen / 2.0;
  ScaleDPointsToRect(std::span<TDPoint>(pts), int32_t(pts.size()), box.Left + inset, box.Top + inset,
                     box.Right - 1 - inset, box.Bottom - 1 - inset, fAspectRatioLocked);
  fDrawnPoints = pts;
  if (Purpose != 2 && Purpose != 3) {
    IEDrawOnLayerBitmap(Dest, EnableAlpha, [&](TIECanvas* canvas) {
      if (!canvas) return;
      canvas->SetAntiAlias(fAntiAlias);
      canvas->Pen()->Color = pen > 0 ? fBorderColor : clBlack;
      canvas->Pen()->Width = std::max(1, pen);
      canvas->Pen()->Style = pen > 0 ? psSolid : psClear;
      const bool fill = fPolylineClosed && fFillColor != clNone;
      canvas->Brush()->Color = fFillColor;
      canvas->Brush()->Style = fill ? bsSolid : bsClear;
      canvas->SetBrushOpacity(fFillOpacity);
      // Each sub-path (between separator points) is drawn on its own.
      std::vector<TPoint> run;
      auto flush = [&] {
        if (run.size() >= 2 && (pen > 0 || fill)) {
          if (fPolylineClosed) {
            canvas->Polygon(run);
          } else if (pen > 0) {
            canvas->Polyline(run);
          }
        }
        run.clear();
      };
      for (const TDPoint& p : pts) {
        if (IsDPointSeparator(p)) {
          flush();
        } else {
          run.push_back(TPoint{RoundInt(p.X), RoundInt(p.Y)});
        }
      }
      flush();
    });
    IEFinishLayerBitmap(Dest, EnableAlpha);
  }
}

void TIEPolylineLayer::CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                                    bool UseDisplayAR) {
  RenderContent(Dest, CreateWidth, CreateHeight, EnableAlpha, UseDisplayAR, 1);
}

// ---- Properties ----

void TIEPolylineLayer::GetKindProperties(TStrings& P) const {
  std::vector<int32_t> xy;
  for (const TDPoint& p : GetPoints(iepbRange)) {
    xy.push_back(IsDPointSeparator(p) ? int32_t(p.X) : RoundInt(p.X));
    xy.push_back(IsDPointSeparator(p) ? int32_t(p.Y) : RoundInt(p.Y));
  }
  P.Add(QStringLiteral("IELP_PolylinePoints=") + layer_text::FromPoints(xy, true));
  P.Add(QStringLiteral("IELP_PolylineClosed=") + layer_text::FromBool(fPolylineClosed));
  P.Add(QStringLiteral("IELP_LineStyle=") + layer_text::FromInt(fLineStyle));
  P.Add(QStringLiteral("IELP_AutoCurving=") + layer_text::FromInt(fAutoCurving));
}

bool TIEPolylineLayer::SetKindProperty(const String& Key, const String& Value) {
  auto is = [&](const char* n) { return Key.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
  if (is("IELP_PolylinePoints")) {
    const std::vector<int32_t> xy = layer_text::ToPoints(Value, true);
    std::vector<TDPoint> pts;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) pts.push_back(TDPoint{double(xy[i]), double(xy[i + 1])});
    SetPointsD(pts, int32_t(pts.size()), iepbRange);
    return true;
  }
  if (is("IELP_PolylineClosed")) return fPolylineClosed = layer_text::ToBool(Value), true;
  if (is("IELP_LineStyle")) {
    const int32_t s = layer_text::ToInt(Value);
    if (s < 0 || s > iegpWideDash) throw EConvertError(QStringLiteral("Bad line style"));
    fLineStyle = TIEGPPenStyle(s);
    return true;
  }
  if (is("IELP_AutoCurving")) return fAutoCurving = layer_text::ToInt(Value), true;
  return false;
}

// ---- Record part ----

void TIEPolylineLayer::WriteKindPart(TIELayerWriter& W, int32_t Version, bool, TIOFileType) {
  W.I32(TIELayerWriter::Fit32(int64_t(fPoints.size())));
  for (const TDPoint& p : fPoints) W.F64(p.X), W.F64(p.Y);
  if (Version >= 13500) {
    const bool formats = fFormatting && fFormats.size() == fPoints.size();
    W.Bool(formats);
    if (formats)
      for (const TIEPointFormat& f : fFormats) WriteFormat(W, f);
  }
  W.Bool(fPolylineClosed);
  W.Bool(fAutoSize);
  if (Version >= 12200) W.U8(uint8_t(fLineStyle));
  if (Version >= 13100) W.I32(fAutoCurving);
}

void TIEPolylineLayer::ReadKindPart(TIELayerReader& R, int32_t Version) {
  const int32_t n = R.I32();
  const int64_t each = Version >= 8006 ? 16 : 8;
  if (n < 0 || n > kMaxRecordPoints || int64_t(n) * each > R.Remaining())
    throw EIEException("Layer point count is out of range");
  std::vector<TDPoint> pts(static_cast<size_t>(n));
  for (TDPoint& p : pts) {
    if (Version >= 8006) {
      p.X = R.Finite(0), p.Y = R.Finite(0);
    } else {
      p.X = R.I32(), p.Y = R.I32();
    }
  }
  std::vector<TIEPointFormat> formats;
  bool formatting = false;
  if (Version >= 13500) {
    formatting = R.Bool();
    if (formatting) {
      if (int64_t(n) * kPointFormatSize > R.Remaining()) throw EIEException("Layer point count is out of range");
      formats.reserve(size_t(n));
      for (int32_t i = 0; i < n; ++i) formats.push_back(ReadFormat(R));
    }
  }
  fPolylineClosed = R.Bool();
  if (Version >= 8000) fAutoSize = R.Bool();
  if (Version >= 12200) {
    const uint8_t s = R.U8();
    fLineStyle = s <= iegpWideDash ? TIEGPPenStyle(s) : iegpSolid;
  }
  if (Version >= 13100) fAutoCurving = R.I32();
  // Old records hold whole points in range units of the layer box.
  if (Version < 8006)
    for (TDPoint& p : pts) p = ToBitmap(p, iepbRange);
  fPoints = std::move(pts);
  fFormats = std::move(formats);
  fFormatting = formatting;
  fUpdatePending = fScalePending = false;
}

// Layers as measuring tools: the measured value in physical units, its
// text and the hint the view shows.
#include "imaging/layers/layer.h"

#include "imaging/layers/angle_layer.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/polyline_layer.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/text_layer.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/number_format.h"
#include "imaging/settings/ie_global_settings.h"

#include <cmath>
#include <numbers>

namespace {

// How many of each unit make one inch, in the order of TIEUnits.
constexpr double kUnitsPerInch[kIEUnitsCount] = {1,    1,          0.0000254, 0.0254,     2.54,        25.4,
                                                 25400, 25400000, 1.0 / 12, 1.0 / 36, 1.0 / 63360};

}  // namespace

void TIELayer::SetRulerMode(TIERulerMode V) {
  if (V == iermLabel && (fKind == ielkImage || fKind == ielkShape || fKind == ielkPolyline)) V = iermHintOnly;
  if (V == fRulerMode) return;
  fRulerMode = V;
  // A label is plain text.
  if (V == iermLabel && fKind == ielkText) static_cast<TIETextLayer*>(this)->SetEnableFormatting(false);
  LayerChanged(true, true);
}

void TIELayer::SetRulerUnits(TIEUnits V) {
  if (V == fRulerUnits || int(V) >= kIEUnitsCount) return;
  fRulerUnits = V;
  LayerChanged(true, true);
}

void TIELayer::RulerFactors(TIEUnits Units, double& Fx, double& Fy) const {
  Fx = Fy = 1;
  if (Units == ieuPixels || !fOwner) return;
  const double dx = fOwner->MeasureDpiX(), dy = fOwner->MeasureDpiY();
  if (dx == 0 || dy == 0 || !std::isfinite(dx) || !std::isfinite(dy)) return;
  Fx = kUnitsPerInch[Units] / dx;
  Fy = kUnitsPerInch[Units] / dy;
}

double TIELayer::RulerValue(TIERulerAspect Aspect) const {
  if (fKind == ielkAngle && Aspect == ierDefault) {
    const auto* a = static_cast<const TIEAngleLayer*>(this);
    double v = a->PointCount() == 3 ? a->SweepAngle() : a->StartAngle() + 180;
    NormalizeAngle(v);
    return v;
  }
  if (Aspect == ierDefault) Aspect = fKind == ielkLine ? ierLength : ierArea;
  if (fKind == ielkPolyline) {
    const auto* p = static_cast<const TIEPolylineLayer*>(this);
    return Aspect == ierLength ? p->CalculateLength(fRulerUnits) : p->CalculateArea(fRulerUnits);
  }
  double fx, fy;
  RulerFactors(fRulerUnits, fx, fy);
  if (fKind == ielkLine && Aspect == ierLength) {
    const auto* l = static_cast<const TIELineLayer*>(this);
    const TDPoint a = l->GetPoint(0, iepbBitmap), b = l->GetPoint(1, iepbBitmap);
    return std::hypot(std::fabs(b.X - a.X) * fx, std::fabs(b.Y - a.Y) * fy);
  }
  const double w = Width() * fx, h = Height() * fy;
  const bool ellipse = (fKind == ielkShape && static_cast<const TIEShapeLayer*>(this)->Shape() == iesEllipse) ||
                       (fKind == ielkText && static_cast<const TIETextLayer*>(this)->BorderShape() == iesEllipse);
  if (Aspect == ierLength)
    return ellipse ? 2 * std::numbers::pi * std::sqrt(((w / 2) * (w / 2) + (h / 2) * (h / 2)) / 2) : 2 * (w + h);
  return ellipse ? std::numbers::pi * (w / 2) * (h / 2) : w * h;
}

String TIELayer::FormatRulerValue(double Value, bool IsArea) const {
  // Without a resolution the value stays in pixels, and says so.
  double fx, fy;
  RulerFactors(fRulerUnits, fx, fy);
  const TIEUnits shown = (fx == 1 && fy == 1) ? ieuPixels : fRulerUnits;
  String s = FloatToStrDecimals(Value, IEGetGlobalSettings()->MeasureDecimalPlaces(), true) + u' ' +
             IEGetGlobalSettings()->MeasureUnits(shown);
  if (IsArea) s += QChar(0x00B2);
  return s;
}

String TIELayer::RulerHint() const {
  auto pair = [](const char* Word, const String& Value) { return String::fromLatin1(Word) + QStringLiteral(": ") + Value; };
  switch (fKind) {
    case ielkLine:
      return FormatRulerValue(RulerValue(ierLength), false);
    case ielkPolyline: {
      String s = pair("Length", FormatRulerValue(RulerValue(ierLength), false));
      const double area = RulerValue(ierArea);
      if (area > 0) s += QStringLiteral("\r\n") + pair("Area", FormatRulerValue(area, false));
      return s;
    }
    case ielkAngle: {
      const auto* a = static_cast<const TIEAngleLayer*>(this);
      return pair("Angle", FloatToStrDecimals(RulerValue(ierDefault), a->LabelDecimalPlaces(), true) + QChar(0x00B0));
    }
    case ielkText: {
      String s = pair("Area", FormatRulerValue(RulerValue(ierArea), false));
      if (ScaledBorderWidth(1) > 0) s += QStringLiteral("\r\n") + pair("Perimeter", FormatRulerValue(RulerValue(ierLength), false));
      return s;
    }
    default:
      return pair("Area", FormatRulerValue(RulerValue(ierArea), false));
  }
}

// The shape layer: defaults, drawing through the container's shape routine,
// the hit test against the outline, its record part and its properties.
#include "imaging/layers/shape_layer.h"

#include "imaging/container/advanced_draw_shape.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/shape_names.h"
#include "imaging/layers/layer_bitmap.h"
#include "imaging/layers/layer_property_text.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/geometry_rounding.h"
#include "imaging/pixel/polygons.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/ie_canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"

#include <algorithm>
#include <span>

using ie_geometry::RoundInt;

namespace {
TIEShape ShapeOf(int32_t V) { return V >= 0 && V < kShapeCount ? TIEShape(V) : iesRectangle; }
}  // namespace

TIEShapeLayer::TIEShapeLayer(TIELayerOwner* Owner) : TIELayer(Owner, ielkShape) {
  TUpdateLock lock(*this);
  SetDefaults();
  fResizedWidth = fResizedHeight = 100;
}

void TIEShapeLayer::SetKindDefaults() {
  fShape = ShapeOf(int32_t(IEGetGlobalSettings()->DefaultLayerShape()));
  fBorderColor = clBlack;
  fBorderWidth = 1;
  fFillColor = TColor(0x0000FF);
  fFillColor2 = clNone;
  fFillGradient = gpgVertical;
  fShapeModifier = 0;
  fAutoCurving = 0;
}

void TIEShapeLayer::AssignKind(const TIELayer& Source) {
  if (Source.Kind() != ielkShape) return;
  const auto& s = static_cast<const TIEShapeLayer&>(Source);
  fShape = s.fShape, fShapeModifier = s.fShapeModifier, fAutoCurving = s.fAutoCurving;
}

void TIEShapeLayer::SwapKind(TIELayer& Other) {
  auto& o = static_cast<TIEShapeLayer&>(Other);
  std::swap(fShape, o.fShape), std::swap(fShapeModifier, o.fShapeModifier), std::swap(fAutoCurving, o.fAutoCurving);
}

bool TIEShapeLayer::SupportsFeature(TIELayerFeatures Feature) const {
  switch (Feature) {
    case ielfBorder:
    case ielfFill:
    case ielfGradient:
    case ielfRotation:
    case ielfShape:
      return true;
    case ielfAspectRatio: {
      const double now = double(OriginalWidth()) / std::max(1, OriginalHeight());
      if (fOriginalAspectRatio != 0 && RatioDiffers(fOriginalAspectRatio, now)) return true;
      const double preferred = ShapePreferredAspectRatio(fShape);
      return preferred != 0 && RatioDiffers(preferred, now);
    }
    default:
      return false;
  }
}

double TIEShapeLayer::PreferredAspectRatio() const { return ShapePreferredAspectRatio(fShape); }

String TIEShapeLayer::GetDescription() const { return ShapeToName(fShape); }

String TIEShapeLayer::DefaultNameDescription() const { return ShapeToName(fShape); }

double TIEShapeLayer::OutlineAspectRatio() const {
  if (!fAspectRatioLocked) return 0;
  return fOriginalAspectRatio != 0 ? fOriginalAspectRatio : ShapePreferredAspectRatio(fShape);
}

void TIEShapeLayer::RenderContent(TIEBitmap& Dest, int32_t W, int32_t H, bool EnableAlpha, bool UseDisplayAR,
                                  int32_t Purpose) {
  if (Purpose == 2 || Purpose == 3) return;
  if (W < 1) W = OriginalWidth();
  if (H < 1) H = OriginalHeight();
  TRect box{0, 0, W, H};
  if (UseDisplayAR) box = FitRectKeepAspect(Width(), Height(), W, H, 0, 0);
  IEAllocateLayerBitmap(Dest, W, H, EnableAlpha);
  const double sx = double(W) / std::max(1, Width()), sy = double(H) / std::max(1, Height());
  int32_t border = BorderWidth();
  if (border > 0 && !(fScaleLocking & ieslBorder)) border = std::max(1, RoundInt(border * std::min(sx, sy)));
  IEDrawOnLayerBitmap(Dest, EnableAlpha, [&](TIECanvas* canvas) {
    if (!canvas) return;
    AdvancedDrawShape(canvas, box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top, fShape, fShapeModifier,
                      RoundInt(Rotate()), fBorderColor, border, 1.0, fFillColor, fFillColor2, fFillGradient,
                      fFillOpacity, OutlineAspectRatio() != 0, fAntiAlias, false);
  });
  IEFinishLayerBitmap(Dest, EnableAlpha);
}

void TIEShapeLayer::CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                                 bool UseDisplayAR) {
  RenderContent(Dest, CreateWidth, CreateHeight, EnableAlpha, UseDisplayAR, 1);
}

bool TIEShapeLayer::PointInShape(int32_t X, int32_t Y, TIEPointBase PointBase) const {
  double x = X, y = Y;
  ConvertXYBase(x, y, PointBase, iepbBitmap, PosXD(), PosYD(), WidthD(), HeightD());
  TIEDPointArray points;
  int32_t count = 0;
  GetShapePoints(points, count, fShape, PosX(), PosY(), Width(), Height(), RoundInt(Rotate()), false, fShapeModifier,
                 double(Width()) / std::max(1, Height()));
  count = std::clamp<int32_t>(count, 0, int32_t(points.size()));
  return PointInDPolygon(RoundInt(x), RoundInt(y), std::span<const TDPoint>(points.data(), size_t(count)));
}

void TIEShapeLayer::GetKindProperties(TStrings& P) const {
  P.Add(QStringLiteral("IELP_Shape=") + layer_text::FromInt(fShape));
  P.Add(QStringLiteral("IELP_ShapeModifier=") + layer_text::FromInt(fShapeModifier));
  P.Add(QStringLiteral("IELP_AutoCurving=") + layer_text::FromInt(fAutoCurving));
}

bool TIEShapeLayer::SetKindProperty(const String& Key, const String& Value) {
  auto is = [&](const char* n) { return Key.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
  if (is("IELP_Shape")) {
    const int32_t s = layer_text::ToInt(Value);
    if (s < 0 || s >= kShapeCount) throw EConvertError(QStringLiteral("Bad shape"));
    fShape = TIEShape(s);
    return true;
  }
  if (is("IELP_ShapeModifier")) return fShapeModifier = layer_text::ToInt(Value), true;
  if (is("IELP_AutoCurving")) return fAutoCurving = layer_text::ToInt(Value), true;
  return false;
}

void TIEShapeLayer::WriteKindPart(TIELayerWriter& W, int32_t Version, bool, TIOFileType) {
  // Shapes from 100 on came with 13000; older readers get a rectangle.
  W.U8(uint8_t(Version < 13000 && fShape >= 100 ? iesRectangle : fShape));
  W.I32(fShapeModifier);
  if (Version >= 13100) W.I32(fAutoCurving);
}

void TIEShapeLayer::ReadKindPart(TIELayerReader& R, int32_t Version) {
  fShape = ShapeOf(R.U8());
  fShapeModifier = R.I32();
  if (Version >= 13100) fAutoCurving = R.I32();
}

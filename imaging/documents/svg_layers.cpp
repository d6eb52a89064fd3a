// The layers of an edited image written as SVG elements and documents.
#include "imaging/documents/svg_layers.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/svg_import.h"
#include "imaging/documents/svg_writer.h"
#include "imaging/layers/angle_layer.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/layer.h"
#include "imaging/layers/layer_owner.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/polyline_layer.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/text_layer.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/pixel/polygons.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

bool IsLabelAboveOrBelow(TIELineLabelPos P) {
  return P == ielpAbove || P == ielpBelow || P == ielpAutoAbove || P == ielpAutoBelow;
}

// A single colour needs no picture: its first pixel as a colour, or false.
bool SingleColour(TIEBitmap* Bitmap, TColor& Colour) {
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return false;
  if (Bitmap->PixelFormat() != ie24RGB) return false;
  // A see-through picture keeps its picture.
  TIEBitmap* alpha = Bitmap->AlphaChannelOpt();
  if (alpha && !alpha->SyncFull()) return false;
  if (!Bitmap->IsBlank()) return false;
  Colour = RGBToTColor(Bitmap->GetPixels_ie24RGB(0, 0));
  return true;
}

String ImageLayerSVG(TIEImageLayer& L, int32_t FileType) {
  L.WaitOwnerReady();
  TColor single = clNone;
  if (L.Rotate() == 0 && SingleColour(L.Bitmap(), single))
    return IECreateSVGShape(iesRectangle, L.PosX(), L.PosY(), L.Width(), L.Height(), 0, clNone, single, L.Rotate(),
                            L.EffectiveOpacity(), 0, L.Hint(), L.Name());
  return IECreateSVGImage(L.Bitmap(), FileType > 0 ? FileType : 8, L.PosX(), L.PosY(), L.Width(), L.Height(),
                          L.BorderWidth(), L.BorderColor(), L.Rotate(), L.EffectiveOpacity(), L.Hint(), L.Name());
}

String ShapeLayerSVG(const TIEShapeLayer& L) {
  return IECreateSVGShape(L.Shape(), L.PosX(), L.PosY(), L.Width(), L.Height(), L.BorderWidth(), L.BorderColor(),
                          L.FillColor(), L.Rotate(), L.EffectiveOpacity(), L.ShapeModifier(), L.Hint(), L.Name());
}

String LineLayerSVG(TIELineLayer& L) {
  L.Update(false);
  const TDPoint a = L.GetPoint(0, iepbBitmap), b = L.GetPoint(1, iepbBitmap);
  String out = IECreateSVGLine({int32_t(std::nearbyint(a.X)), int32_t(std::nearbyint(a.Y))},
                               {int32_t(std::nearbyint(b.X)), int32_t(std::nearbyint(b.Y))}, L.BorderWidth(),
                               L.BorderColor(), L.EffectiveOpacity(), L.Hint(), L.Name());
  const String label =
      L.RulerMode() == iermLabel ? L.FormatRulerValue(L.RulerValue(ierDefault), false) : L.LabelText();
  const TRect& r = L.LabelRect();
  if (!label.isEmpty() && L.LabelPosition() != ielpHide && (r.Left != 0 || r.Right != 0) && L.HasFont()) {
    const bool aside = IsLabelAboveOrBelow(L.LabelPosition());
    const TColor fill = aside ? clNone : L.LabelFillColor() == clNone ? clWhite : L.LabelFillColor();
    const int32_t x = L.PosX() + r.Left, y = L.PosY() + r.Top;
    out += IECreateSVGShape(L.LabelShape(), x, y, r.Right - r.Left, r.Bottom - r.Top,
                            aside ? 0 : L.LabelBorderWidth(), L.LabelBorderColor(), fill, 0, L.EffectiveOpacity(), 0,
                            L.Hint(), String());
    const int32_t inset = L.BorderColor() != clNone ? L.BorderWidth() + 3 : 0;
    out += IECreateSVGText(label, *L.Font(), TRect{x, y, x + (r.Right - r.Left), y + (r.Bottom - r.Top)},
                           aside ? iejCenter : L.LabelAlignment(), ielCenter, aside ? L.Rotate() : 0, inset,
                           L.EffectiveOpacity(), L.Hint(), String());
  }
  return out;
}

String PolylineLayerSVG(TIEPolylineLayer& L) {
  L.Update(false);
  const int32_t w = L.ScaledBorderWidth(1);
  if (L.EnableComplexPath() && !L.PointFormats().empty()) {
    return IECreateSVGPath(L.GetPoints(iepbBitmap), L.PointFormats(), w, L.LineColor(), L.FillColor(),
                           L.EffectiveOpacity(), L.Hint(), L.Name());
  }
  std::vector<TDPoint> points = L.GetPoints(iepbRange);
  ScaleDPointsToRect(std::span<TDPoint>(points), int32_t(points.size()), L.PosX() + w / 2, L.PosY() + w / 2,
                     L.PosX() + L.Width() - w, L.PosY() + L.Height() - w, L.AspectRatioLocked());
  // The rotation goes to the writer, which turns its own copy of the points.
  return IECreateSVGPolyline(std::move(points), L.PolylineClosed(), L.LineWidth(), L.LineColor(),
                             L.PolylineClosed() ? L.FillColor() : clNone, L.Rotate(),
                             {L.PosX() + L.Width() / 2, L.PosY() + L.Height() / 2}, L.EffectiveOpacity(), L.Hint(),
                             L.Name());
}

String AngleLayerSVG(TIEAngleLayer& L) {
  if (L.PointCount() < 3) return String();
  L.Update(false);
  auto at = [&](int32_t i) {
    const TDPoint p = L.GetPoint(i, iepbBitmap);
    return TPoint{int32_t(std::nearbyint(p.X)), int32_t(std::nearbyint(p.Y))};
  };
  const TPoint vertex = at(1);
  String out = IECreateSVGLine(vertex, at(0), L.BorderWidth(), L.BorderColor(), L.EffectiveOpacity(), L.Hint(),
                               String());
  out += IECreateSVGLine(vertex, at(2), L.BorderWidth(), L.BorderColor(), L.EffectiveOpacity(), L.Hint(), String());
  const String label = L.RulerMode() == iermHintOnly ? String() : L.ExportLabelText();
  if (!label.isEmpty() && L.HasFont()) {
    const TPoint o = L.LabelOrigin();
    out += IECreateSVGText(label, *L.Font(), TRect{o.X, o.Y, o.X + 200, o.Y + 100}, iejLeft, ielTop, 0, 0,
                           L.EffectiveOpacity(), L.Hint(), L.Name());
  }
  return out;
}

String TextLayerSVG(const TIETextLayer& L) {
  const int32_t inset = L.BorderColor() != clNone ? L.BorderWidth() + 3 : 0;
  double angle = L.Rotate();
  if (L.EnableFormatting()) angle = std::trunc((L.Rotate() + 45) / 90) * 90;
  const String text = L.RulerMode() == iermLabel ? L.FormatRulerValue(L.RulerValue(ierDefault), true) : L.Text();
  String out = IECreateSVGShape(L.BorderShape(), L.PosX(), L.PosY(), L.Width(), L.Height(), L.BorderWidth(),
                                L.BorderColor(), L.FillColor(), L.BorderRotate(), L.EffectiveOpacity(), 0, L.Hint(),
                                String());
  if (L.HasFont())
    out += IECreateSVGText(text, *L.Font(), TRect{L.PosX(), L.PosY(), L.PosX() + L.Width(), L.PosY() + L.Height()},
                           L.Alignment(), L.Layout(), angle, inset, L.EffectiveOpacity(), L.Hint(), L.Name());
  return out;
}

// The name of the first element of an SVG text; empty when it has none.
String FirstElementName(const String& Text) {
  qsizetype i = 0;
  while ((i = Text.indexOf(u'<', i)) >= 0) {
    ++i;
    if (i < Text.size() && (Text[i] == u'?' || Text[i] == u'!' || Text[i] == u'/')) continue;
    qsizetype end = i;
    while (end < Text.size() && (Text[end].isLetterOrNumber() || Text[end] == u':' || Text[end] == u'-' || Text[end] == u'_'))
      ++end;
    if (end > i) return Text.mid(i, end - i);
  }
  return String();
}

// The layer kind an element needs, with the message for a layer of another
// kind; false for an element no layer takes.
bool RequiredKind(const String& Element, TIELayerKind& Kind, const char*& Message) {
  struct TRule {
    const char* Names[3];
    TIELayerKind Kind;
    const char* Message;
  };
  static const TRule kRules[] = {
      {{"image"}, ielkImage, "Image tags must be assigned to a TIEImageLayer"},
      {{"path", "polyline", "polygon"}, ielkPolyline, "Path, Polygon and Polyline tags must be assigned to a TIEPolylineLayer"},
      {{"line"}, ielkLine, "Line tags must be assigned to a TIELineLayer"},
      {{"rect", "circle", "ellipse"}, ielkShape, "Rect and ellipse tags must be assigned to a TIEShapeLayer"},
      {{"text"}, ielkText, "Text tags must be assigned to a TIETextLayer"},
  };
  for (const TRule& r : kRules)
    for (const char* n : r.Names)
      if (n && Element == QLatin1String(n)) {
        Kind = r.Kind, Message = r.Message;
        return true;
      }
  return false;
}

// What the element gave the made layer passes to Layer; identity and the
// other settings stay Layer's own.
void TakeContent(TIELayer& Layer, TIELayer& Made) {
  Layer.SetBorderColor(Made.BorderColor());
  Layer.SetBorderWidth(Made.BorderWidth());
  Layer.SetFillColor(Made.FillColor());
  Layer.SetOpacity(Made.Opacity());
  switch (Layer.Kind()) {
    case ielkImage:
      static_cast<TIEImageLayer&>(Layer).SetBitmapEx(*static_cast<TIEImageLayer&>(Made).Bitmap());
      break;
    case ielkShape: static_cast<TIEShapeLayer&>(Layer).SetShape(static_cast<TIEShapeLayer&>(Made).Shape()); break;
    case ielkLine: {
      auto& m = static_cast<TIELineLayer&>(Made);
      static_cast<TIELineLayer&>(Layer).SetPointsD({m.GetPoint(0, iepbBitmap), m.GetPoint(1, iepbBitmap)}, iepbBitmap);
      return;  // the points place the line
    }
    case ielkPolyline: {
      auto& m = static_cast<TIEPolylineLayer&>(Made);
      auto& l = static_cast<TIEPolylineLayer&>(Layer);
      const std::vector<TDPoint> points = m.GetPoints(iepbBitmap);
      l.SetPointsD(points, int32_t(points.size()), iepbBitmap);
      l.SetPolylineClosed(m.PolylineClosed());
      l.Update(false);
      return;
    }
    case ielkText: {
      auto& l = static_cast<TIETextLayer&>(Layer);
      l.SetText(static_cast<TIETextLayer&>(Made).Text());
      if (l.Font() && Made.Font()) *l.Font() = *Made.Font();
      l.SetRotate(Made.Rotate());
      break;
    }
    case ielkAngle: break;
  }
  Layer.SetLayerRect(Made.LayerRect());
}

}  // namespace

void IESetLayerAsSVG(TIELayer& Layer, const String& Value) {
  if (Value.isEmpty()) return;
  const String element = FirstElementName(Value);
  if (element.isEmpty()) throw EIEException("Tag not found");
  TIELayerKind kind;
  const char* message = nullptr;
  if (!RequiredKind(element, kind, message)) throw EIEException("Cannot assign this tag type to a layer");
  if (Layer.Kind() == ielkAngle) throw EIEException("Cannot assign tags to an angle layer");
  if (Layer.Kind() != kind) throw EIEException(message);
  // The element alone in a frame of one unit: its lengths stay as written.
  const String doc = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"1\" height=\"1\">") +
                     Value + QStringLiteral("</svg>");
  TIESVGParser parser;
  std::vector<std::unique_ptr<TIELayer>> made;
  if (!parser.ParseSVGTextToLayers(doc, Layer.Owner(), made)) throw EIEException("Unable to read this SVG Tag");
  const auto found = std::find_if(made.begin(), made.end(), [&](const auto& l) { return l->Kind() == kind; });
  if (found == made.end()) throw EIEException("Unable to read this SVG Tag");
  TakeContent(Layer, **found);
}

String IELayerAsSVG(TIELayer& Layer, int32_t ImageFileType) {
  String out;
  switch (Layer.Kind()) {
    case ielkImage: out = ImageLayerSVG(static_cast<TIEImageLayer&>(Layer), ImageFileType); break;
    case ielkShape: out = ShapeLayerSVG(static_cast<const TIEShapeLayer&>(Layer)); break;
    case ielkLine: out = LineLayerSVG(static_cast<TIELineLayer&>(Layer)); break;
    case ielkPolyline: out = PolylineLayerSVG(static_cast<TIEPolylineLayer&>(Layer)); break;
    case ielkText: out = TextLayerSVG(static_cast<const TIETextLayer&>(Layer)); break;
    case ielkAngle: out = AngleLayerSVG(static_cast<TIEAngleLayer&>(Layer)); break;
  }
  if (out.isEmpty()) return out;
  return IEWrapSVGLink(out, Layer.URL());
}

void IESettleLayersGeometry(TIELayerOwner& View) {
  for (int32_t i = 0; i < View.LayersCount(); ++i) {
    TIELayer* l = View.GetLayer(i);
    if (!l) continue;
    switch (l->Kind()) {
      case ielkLine: static_cast<TIELineLayer*>(l)->Update(false); break;
      case ielkPolyline: static_cast<TIEPolylineLayer*>(l)->Update(false); break;
      case ielkAngle: static_cast<TIEAngleLayer*>(l)->Update(false); break;
      default: break;
    }
  }
}

TRect IELayersRect(const TIELayerOwner& View) {
  TRect r{0, 0, 0, 0};
  bool first = true;
  for (int32_t i = 0; i < View.LayersCount(); ++i) {
    const TIELayer* l = View.GetLayer(i);
    if (!l) continue;
    const TRect lr = l->LayerRect();
    if (first) {
      r = lr, first = false;
    } else {
      r.Left = std::min(r.Left, lr.Left), r.Top = std::min(r.Top, lr.Top);
      r.Right = std::max(r.Right, lr.Right), r.Bottom = std::max(r.Bottom, lr.Bottom);
    }
  }
  return r;
}

void IEWriteSVGLayersDocument(const String& FileName, TStream* Stream, TIELayerOwner& View, int32_t ImageFileType,
                              const String& Title, TProgressRec& Progress) {
  std::vector<String> body;
  IESettleLayersGeometry(View);
  const int32_t count = View.LayersCount();
  for (int32_t i = 0; i < count; ++i) {
    ProgressReport(Progress, int32_t(std::nearbyint(double(i) / count * 100)));
    TIELayer* l = View.GetLayer(i);
    if (!l || !l->Visible() || l->IsMask()) continue;
    if (i == 0 && l->Kind() == ielkImage) {
      TIEBitmap* b = static_cast<TIEImageLayer*>(l)->Bitmap();
      if (!b || b->Width() <= 1 || b->Height() <= 1) continue;
    }
    String svg = IELayerAsSVG(*l, ImageFileType);
    if (!svg.isEmpty()) body.push_back(std::move(svg));
  }
  IEStoreSVGDocument(FileName, Stream, body, IELayersRect(View), Title, Progress);
}

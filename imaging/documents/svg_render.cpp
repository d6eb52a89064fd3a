// The drawing walk of the SVG reader.
#include "imaging/documents/svg_render.h"

#include "imaging/documents/svg_element_sink.h"
#include "imaging/documents/svg_filter.h"
#include "imaging/documents/svg_geometry.h"
#include "imaging/documents/svg_text.h"

#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// Pixels all open layers may hold at once, and how deep layers nest: past
// either, a group is drawn straight onto what is under it (its opacity
// folded into each element, a clip path as a hard clip, a mask left out,
// an element with a filter left out) rather than the memory growing with the drawing's nesting.
constexpr int64_t kMaxLayerPixels = 48LL << 20;
constexpr int32_t kMaxLayerDepth = 24;
// A pattern tile's side in pixels at most, and the pixels of all the tiles
// one drawing makes.
constexpr int32_t kMaxPatternTile = 2048;
constexpr int64_t kMaxTilePixels = 64LL << 20;
// Patterns, masks and markers drawn inside one another at most.
constexpr int32_t kMaxPaintDepth = 4;
// Referenced paint servers followed at most (a gradient's stops from
// another gradient, and so on).
constexpr int32_t kMaxHrefChain = 8;

bool Is(const TSVGNode& N, const char* Name) { return N.Name == QLatin1String(Name); }

String Href(const TSVGNode& N) {
  String ref = N.AttrOr(QStringLiteral("xlink:href"), N.AttrOr(QStringLiteral("href"))).trimmed();
  return ref.startsWith(u'#') ? ref.mid(1) : String();
}

struct TContext {
  TSVGStyle Style;
  QTransform Transform;  // user space to canvas
  int32_t UseDepth = 0;
  bool Repeated = false;  // inside a marker, pattern or mask, drawn again for every element using it
  double Fold = 1;  // opacity of enclosing groups that got no layer of their own
};

}  // namespace

QTransform IESVGViewBoxTransform(double VbX, double VbY, double VbW, double VbH, double X, double Y, double W,
                                 double H, const String& Align) {
  QTransform t;
  if (VbW <= 0 || VbH <= 0) return t;
  const QStringList words = Align.simplified().split(u' ', Qt::SkipEmptyParts);
  String align = QStringLiteral("xMidYMid");
  bool slice = false;
  for (const String& w : words) {
    if (w == QLatin1String("slice")) slice = true;
    else if (w != QLatin1String("meet") && w != QLatin1String("defer")) align = w;
  }
  t.translate(X, Y);
  if (align == QLatin1String("none")) {
    t.scale(W / VbW, H / VbH);
  } else {
    const double s = slice ? std::max(W / VbW, H / VbH) : std::min(W / VbW, H / VbH);
    const double ax = align.startsWith(QLatin1String("xMin")) ? 0 : align.startsWith(QLatin1String("xMax")) ? 1 : 0.5;
    const double ay = align.endsWith(QLatin1String("YMin")) ? 0 : align.endsWith(QLatin1String("YMax")) ? 1 : 0.5;
    t.translate(ax * (W - VbW * s), ay * (H - VbH * s));
    t.scale(s, s);
  }
  t.translate(-VbX, -VbY);
  return t;
}

struct TSVGRenderer::TImpl {
  TImpl(const TSVGDocument& Doc, const TIESVGParams& Params, double RefW, double RefH, const TSVGStyleSheet* Sheet,
        TSVGElementSink* Sink, int32_t& Tags, String& Title)
      : fParams(Params),
        fRefW(RefW),
        fRefH(RefH),
        fSheet(Sheet),
        fSink(Sink),
        fTags(Tags),
        fTitle(Title),
        fText(Sheet, std::sqrt((RefW * RefW + RefH * RefH) / 2)) {
    Index(Doc.Root.get());
  }

  void Draw(QPainter* Painter, const QSize& Canvas, const TSVGNode& Svg, const TSVGStyle& Frame,
            const QTransform& Base) {
    fPainter = Painter;
    fCanvas = Canvas;
    fSvg = &Svg;
    fFrame = Frame;
    TContext ctx;
    ctx.Style = Frame;
    ctx.Transform = Base;
    if (fSink) {
      Walk(Svg, ctx);
      return;
    }
    Isolated(Svg, ctx, true, [&](TContext& C) { Walk(Svg, C); });
  }

  // ---- Structure ----

  void Index(const TSVGNode* N) {
    if (const String* id = N->Attr(QStringLiteral("id")))
      if (!fIds.count(*id)) fIds[*id] = N;
    for (const auto& c : N->Children)
      if (!c->Name.isEmpty()) Index(c.get());
  }

  const TSVGNode* Find(const String& Id, const char* Name = nullptr) const {
    if (Id.isEmpty()) return nullptr;
    const auto f = fIds.find(Id);
    if (f == fIds.end()) return nullptr;
    return !Name || Is(*f->second, Name) ? f->second : nullptr;
  }

  // The style an element has where it stands in the document (for the
  // content of masks, clip paths, patterns and markers, which inherit from
  // their own place rather than from what refers to them).
  const TSVGStyle& StyleAt(const TSVGNode& N) {
    const auto f = fStyles.find(&N);
    if (f != fStyles.end()) return f->second;
    TSVGStyle s = &N == fSvg || !N.Parent || N.Parent->Name.isEmpty() || Is(*N.Parent, "#document")
                      ? fFrame
                      : IESVGApplyStyle(StyleAt(*N.Parent), N, fSheet, RefDiag());
    return fStyles.emplace(&N, std::move(s)).first->second;
  }

  double RefDiag() const { return std::sqrt((fRefW * fRefW + fRefH * fRefH) / 2); }

  void Walk(const TSVGNode& N, const TContext& Parent) {
    for (const auto& child : N.Children)
      if (!child->Name.isEmpty()) Element(*child, Parent);
  }

  void CountTag(const TContext& Ctx) {
    ++fTags;
    if (fSink && fTags > fParams.MaxTagCount) IESVGFail("Max tag count exceeded");
    if (Ctx.UseDepth > 0 && ++fUseElements > kSVGMaxUseElements)
      IESVGFail(QStringLiteral("SVG use references expand to more than %1 elements").arg(kSVGMaxUseElements));
    if (Ctx.Repeated && ++fRepeatedElements > kSVGMaxUseElements)
      IESVGFail(
          QStringLiteral("SVG markers, patterns and masks repeat more than %1 elements").arg(kSVGMaxUseElements));
  }

  static bool Accepted(const TSVGNode& N) {
    if (Is(N, "foreignObject") || Is(N, "desc") || Is(N, "title") || Is(N, "metadata")) return false;
    if (const String* ext = N.Attr(QStringLiteral("requiredExtensions")); ext && !ext->trimmed().isEmpty()) return false;
    const String* lang = N.Attr(QStringLiteral("systemLanguage"));
    if (!lang) return true;
    for (const QString& l : lang->split(u',')) {
      const String t = l.trimmed().toLower();
      if (t == QLatin1String("en") || t.startsWith(QLatin1String("en-"))) return true;
    }
    return false;
  }

  static bool NotDrawn(const TSVGNode& N) {
    static const char* const kNames[] = {"defs", "symbol", "style", "linearGradient", "radialGradient", "desc",
                                         "metadata", "clipPath", "mask", "marker", "pattern", "filter", "script",
                                         "foreignObject", "font", "font-face", "cursor", "view", "animate", "set"};
    for (const char* n : kNames)
      if (Is(N, n)) return true;
    return false;
  }

  void Element(const TSVGNode& N, const TContext& Parent) {
    if (Is(N, "title")) {
      if (N.Parent && (Is(*N.Parent, "svg") || Is(*N.Parent, "g"))) fTitle = N.InnerText().trimmed();
      return;
    }
    if (NotDrawn(N)) return;
    TContext ctx = Parent;
    ctx.Style = IESVGApplyStyle(Parent.Style, N, fSheet, RefDiag());
    if (!ctx.Style.Displayed) return;
    if (const String* t = N.Attr(QStringLiteral("transform"))) ctx.Transform = IESVGTransform(*t) * Parent.Transform;
    if (Is(N, "g") || Is(N, "a")) return Isolated(N, ctx, true, [&](TContext& C) { Walk(N, C); });
    if (Is(N, "svg")) return NestedSvg(N, ctx);
    if (Is(N, "switch")) {
      return Isolated(N, ctx, true, [&](TContext& C) {
        for (const auto& child : N.Children)
          if (!child->Name.isEmpty() && Accepted(*child)) {
            Element(*child, C);
            break;
          }
      });
    }
    if (Is(N, "use")) return Use(N, ctx);
    if (Is(N, "rect") || Is(N, "circle") || Is(N, "ellipse") || Is(N, "line") || Is(N, "polyline") ||
        Is(N, "polygon") || Is(N, "path")) {
      CountTag(ctx);
      if (ctx.Style.Hidden) return;
      QPainterPath path;
      try {
        path = Shape(N);
      } catch (const TSVGError&) {
        return;  // an element that cannot be read is left out
      }
      if (path.isEmpty()) return;
      const bool fillable = !Is(N, "line");
      if (fSink) {
        fSink->Shape(N.Name, path, ctx.Transform, SinkPaint(ctx, fillable, path.boundingRect()));
        return;
      }
      const bool both = fillable && !ctx.Style.Fill.None && !ctx.Style.Stroke.None;
      Isolated(N, ctx, both, [&](TContext& C) {
        Paint(path, C, fillable);
        Markers(N, path, C);
      });
      return;
    }
    if (Is(N, "text")) {
      CountTag(ctx);
      if (fSink) return Text(N, ctx);
      return Isolated(N, ctx, false, [&](TContext& C) { Text(N, C); });
    }
    if (Is(N, "image")) {
      CountTag(ctx);
      if (ctx.Style.Hidden) return;
      if (fSink) return Image(N, ctx);
      return Isolated(N, ctx, false, [&](TContext& C) { Image(N, C); });
    }
  }

  void NestedSvg(const TSVGNode& N, TContext& Ctx) {
    const double x = IESVGLength(N.AttrOr(QStringLiteral("x")), fRefW);
    const double y = IESVGLength(N.AttrOr(QStringLiteral("y")), fRefH);
    const double w = IESVGLength(N.AttrOr(QStringLiteral("width")), fRefW, 16, fRefW);
    const double h = IESVGLength(N.AttrOr(QStringLiteral("height")), fRefH, 16, fRefH);
    const std::vector<double> vb = IESVGNumbers(N.AttrOr(QStringLiteral("viewBox")), 4);
    QTransform t = QTransform::fromTranslate(x, y);
    if (vb.size() >= 4 && vb[2] > 0 && vb[3] > 0 && w > 0 && h > 0)
      t = IESVGViewBoxTransform(vb[0], vb[1], vb[2], vb[3], x, y, w, h, N.AttrOr(QStringLiteral("preserveAspectRatio")));
    Ctx.Transform = t * Ctx.Transform;
    Isolated(N, Ctx, true, [&](TContext& C) { Walk(N, C); });
  }

  void Use(const TSVGNode& N, TContext& Ctx) {
    const TSVGNode* target = Find(Href(N));
    if (!target) return;
    // A use inside what it refers to would expand without end: a cycle is
    // cut where it closes, and the depth is bounded anyway.
    if (Ctx.UseDepth >= kSVGMaxUseDepth) IESVGFail("SVG use references nested too deeply");
    for (const TSVGNode* a = &N; a; a = a->Parent)
      if (a == target) return;
    for (const TSVGNode* open : fUseStack)
      if (open == target) return;
    CountTag(Ctx);
    const double x = IESVGLength(N.AttrOr(QStringLiteral("x")), fRefW);
    const double y = IESVGLength(N.AttrOr(QStringLiteral("y")), fRefH);
    Ctx.Transform = QTransform::fromTranslate(x, y) * Ctx.Transform;
    Ctx.UseDepth += 1;
    fUseStack.push_back(target);
    Isolated(N, Ctx, true, [&](TContext& C) {
      if (Is(*target, "symbol") || Is(*target, "svg")) {
        TContext inner = C;
        inner.Style = IESVGApplyStyle(C.Style, *target, fSheet, RefDiag());
        if (!inner.Style.Displayed) return;
        const std::vector<double> vb = IESVGNumbers(target->AttrOr(QStringLiteral("viewBox")), 4);
        const auto side = [&](const char* Key, double Ref) {
          const String* own = N.Attr(QLatin1String(Key));
          return IESVGLength(own ? *own : target->AttrOr(QLatin1String(Key)), Ref, 16, Ref);
        };
        const double w = side("width", fRefW), h = side("height", fRefH);
        if (vb.size() >= 4 && vb[2] > 0 && vb[3] > 0 && w > 0 && h > 0)
          inner.Transform = IESVGViewBoxTransform(vb[0], vb[1], vb[2], vb[3], 0, 0, w, h,
                                                  target->AttrOr(QStringLiteral("preserveAspectRatio"))) *
                            inner.Transform;
        Isolated(*target, inner, true, [&](TContext& In) { Walk(*target, In); });
      } else {
        Element(*target, C);
      }
    });
    fUseStack.pop_back();
  }

  // ---- Geometry ----

  QPainterPath Shape(const TSVGNode& N) const {
    QPainterPath path;
    auto len = [&](const char* Key, double Ref) { return IESVGLength(N.AttrOr(QLatin1String(Key)), Ref); };
    if (Is(N, "rect")) {
      const double x = len("x", fRefW), y = len("y", fRefH), w = len("width", fRefW), h = len("height", fRefH);
      if (w <= 0 || h <= 0) return path;
      double rx = len("rx", fRefW), ry = len("ry", fRefH);
      if (!N.Attr(QStringLiteral("rx"))) rx = ry;
      if (!N.Attr(QStringLiteral("ry"))) ry = rx;
      rx = std::clamp(rx, 0.0, w / 2), ry = std::clamp(ry, 0.0, h / 2);
      if (rx > 0 && ry > 0) path.addRoundedRect(QRectF(x, y, w, h), rx, ry);
      else path.addRect(QRectF(x, y, w, h));
    } else if (Is(N, "circle")) {
      const double r = IESVGLength(N.AttrOr(QStringLiteral("r")), RefDiag());
      if (r > 0) path.addEllipse(QPointF(len("cx", fRefW), len("cy", fRefH)), r, r);
    } else if (Is(N, "ellipse")) {
      const double rx = len("rx", fRefW), ry = len("ry", fRefH);
      if (rx > 0 && ry > 0) path.addEllipse(QPointF(len("cx", fRefW), len("cy", fRefH)), rx, ry);
    } else if (Is(N, "line")) {
      path.moveTo(len("x1", fRefW), len("y1", fRefH));
      path.lineTo(len("x2", fRefW), len("y2", fRefH));
    } else if (Is(N, "polyline") || Is(N, "polygon")) {
      const std::vector<double> v = IESVGNumbers(N.AttrOr(QStringLiteral("points")));
      if (int64_t(v.size() / 2) > 2 * int64_t(fParams.MaxPointCount)) IESVGFail("Maximum Point Count Exceeded!");
      for (size_t i = 0; i + 1 < v.size(); i += 2) {
        if (i == 0) path.moveTo(v[0], v[1]);
        else path.lineTo(v[i], v[i + 1]);
      }
      if (Is(N, "polygon") && v.size() >= 4) path.closeSubpath();
    } else if (Is(N, "path")) {
      path = IESVGPathData(N.AttrOr(QStringLiteral("d")), 2 * fParams.MaxPointCount);
    }
    return path;
  }

  // The bounding box of what N draws, in its own user space (after its own
  // transform); empty when it draws nothing that has one.
  QRectF BBox(const TSVGNode& N, int32_t Depth = 0) {
    if (Depth > kSVGMaxDepth) return {};
    if (Is(N, "rect") || Is(N, "circle") || Is(N, "ellipse") || Is(N, "line") || Is(N, "polyline") ||
        Is(N, "polygon") || Is(N, "path")) {
      try {
        return Shape(N).boundingRect();
      } catch (const TSVGError&) {
        return {};
      }
    }
    if (Is(N, "image")) {
      return QRectF(IESVGLength(N.AttrOr(QStringLiteral("x")), fRefW), IESVGLength(N.AttrOr(QStringLiteral("y")), fRefH),
                    IESVGLength(N.AttrOr(QStringLiteral("width")), fRefW),
                    IESVGLength(N.AttrOr(QStringLiteral("height")), fRefH));
    }
    // A text's box is that of its glyphs as laid out: anchored at its
    // middle or end it reaches left of its x.
    if (Is(N, "text")) return TextOutline(N, StyleAt(N)).boundingRect();
    if (Is(N, "use")) {
      const TSVGNode* target = Find(Href(N));
      if (!target || Depth > kSVGMaxUseDepth) return {};
      const QRectF inner = ChildBox(*target, Depth + 1);
      return inner.translated(IESVGLength(N.AttrOr(QStringLiteral("x")), fRefW),
                              IESVGLength(N.AttrOr(QStringLiteral("y")), fRefH));
    }
    QRectF box;
    for (const auto& c : N.Children)
      if (!c->Name.isEmpty() && !NotDrawn(*c)) box = Union(box, ChildBox(*c, Depth + 1));
    return box;
  }

  QRectF ChildBox(const TSVGNode& C, int32_t Depth) {
    QRectF b = BBox(C, Depth);
    if (b.isNull()) return b;
    if (const String* t = C.Attr(QStringLiteral("transform"))) b = IESVGTransform(*t).mapRect(b);
    return b;
  }

  static QRectF Union(const QRectF& A, const QRectF& B) {
    if (A.isNull()) return B;
    if (B.isNull()) return A;
    return A.united(B);
  }

  QTransform Device(const TContext& Ctx) const {
    return Ctx.Transform * QTransform::fromTranslate(-fOrigin.x(), -fOrigin.y());
  }

  // ---- Layers: opacity of groups, masks, clip paths, filters ----

  struct TLayer {
    QImage Image;
    QRect Rect;
    std::unique_ptr<QPainter> Painter;
    QPainter* SavedPainter = nullptr;
    QPoint SavedOrigin;
  };

  bool BeginLayer(const QRect& R, TLayer& L) {
    const int64_t pixels = int64_t(R.width()) * R.height();
    if (fLayerDepth >= kMaxLayerDepth || fLayerPixels + pixels > kMaxLayerPixels) return false;
    L.Image = QImage(R.size(), QImage::Format_ARGB32_Premultiplied);
    if (L.Image.isNull()) return false;
    L.Image.fill(Qt::transparent);
    L.Rect = R;
    L.Painter = std::make_unique<QPainter>(&L.Image);
    L.Painter->setRenderHint(QPainter::Antialiasing);
    L.Painter->setRenderHint(QPainter::SmoothPixmapTransform);
    L.SavedPainter = fPainter;
    L.SavedOrigin = fOrigin;
    fPainter = L.Painter.get();
    fOrigin = R.topLeft();
    fLayerPixels += pixels;
    ++fLayerDepth;
    return true;
  }

  // Stops drawing into L (its picture stays for the masks to work on).
  void LeaveLayer(TLayer& L) {
    L.Painter->end();
    fPainter = L.SavedPainter;
    fOrigin = L.SavedOrigin;
  }

  // Gives up L without drawing it.
  void DropLayer(TLayer& L) {
    fLayerPixels -= int64_t(L.Rect.width()) * L.Rect.height();
    --fLayerDepth;
  }

  void EndLayer(TLayer& L, double Opacity) {
    fPainter->save();
    fPainter->resetTransform();
    fPainter->setOpacity(std::clamp(Opacity, 0.0, 1.0));
    fPainter->drawImage(L.Rect.topLeft() - fOrigin, L.Image);
    fPainter->restore();
    DropLayer(L);
  }

  // The canvas rectangle (in canvas pixels) of a rectangle of user space.
  QRect DeviceRect(const QRectF& User, const TContext& Ctx) const {
    const QRectF r = Ctx.Transform.mapRect(User);
    return r.toAlignedRect();
  }

  // A mask's or filter's region in the user space of the element it is on.
  QRectF Region(const TSVGNode& Of, const char* Units, const QRectF& Box, bool UserDefault) {
    const String units = Of.AttrOr(QLatin1String(Units));
    const bool user = units.isEmpty() ? UserDefault : units == QLatin1String("userSpaceOnUse");
    const String* x = Of.Attr(QStringLiteral("x"));
    const String* y = Of.Attr(QStringLiteral("y"));
    const String* w = Of.Attr(QStringLiteral("width"));
    const String* h = Of.Attr(QStringLiteral("height"));
    if (user) {
      if (!x && !y && !w && !h && !Box.isNull())
        return QRectF(Box.x() - Box.width() * 0.1, Box.y() - Box.height() * 0.1, Box.width() * 1.2, Box.height() * 1.2);
      return QRectF(x ? IESVGLength(*x, fRefW) : -0.1 * fRefW, y ? IESVGLength(*y, fRefH) : -0.1 * fRefH,
                    w ? IESVGLength(*w, fRefW) : 1.2 * fRefW, h ? IESVGLength(*h, fRefH) : 1.2 * fRefH);
    }
    const double fx = IESVGFraction(x ? *x : String(), -0.1), fy = IESVGFraction(y ? *y : String(), -0.1);
    const double fw = IESVGFraction(w ? *w : String(), 1.2), fh = IESVGFraction(h ? *h : String(), 1.2);
    return QRectF(Box.x() + fx * Box.width(), Box.y() + fy * Box.height(), fw * Box.width(), fh * Box.height());
  }

  bool InPaint(const TSVGNode* N) const {
    return std::find(fPaintStack.begin(), fPaintStack.end(), N) != fPaintStack.end() ||
           int32_t(fPaintStack.size()) >= kMaxPaintDepth;
  }

  // Draws Body with N's opacity, mask, clip path and filter. Group: the
  // opacity is of everything Body draws together (a layer), not of each
  // element apart.
  template <class F>
  void Isolated(const TSVGNode& N, TContext& Ctx, bool Group, F&& Body) {
    const double opacity = Ctx.Style.Opacity;
    if (fSink) {
      Ctx.Fold *= opacity;
      Ctx.Style.Opacity = 1;
      Body(Ctx);
      return;
    }
    const TSVGNode* mask = Find(Ctx.Style.Mask, "mask");
    const TSVGNode* clip = Find(Ctx.Style.ClipPath, "clipPath");
    const TSVGNode* filter = Find(Ctx.Style.Filter, "filter");
    if (mask && InPaint(mask)) mask = nullptr;
    if (clip && InPaint(clip)) clip = nullptr;
    if (opacity <= 0) return;
    const bool opacityLayer = Group && opacity < 1;
    if (!mask && !clip && !filter && !opacityLayer) {
      Ctx.Fold *= opacity;
      Ctx.Style.Opacity = 1;
      Body(Ctx);
      return;
    }
    QRectF box;
    bool boxKnown = false;
    auto bbox = [&]() -> const QRectF& {
      if (!boxKnown) box = BBox(N), boxKnown = true;
      return box;
    };
    QRect r(QPoint(0, 0), fCanvas);
    if (clip) r &= ClipDeviceRect(*clip, Ctx, bbox());
    if (mask) r &= DeviceRect(Region(*mask, "maskUnits", bbox(), false), Ctx);
    QRectF filterRegion;
    if (filter) {
      filterRegion = Region(*filter, "filterUnits", bbox(), false);
      r &= DeviceRect(filterRegion, Ctx);
    }
    if (r.isEmpty()) return;
    TLayer layer;
    if (!BeginLayer(r, layer)) {
      // Out of room for layers: drawn straight, the clip hard, a mask left
      // out; what a filter makes of the element cannot be had, so the
      // element is left out rather than drawn as the filter's source.
      if (filter) return;
      Ctx.Fold *= opacity;
      Ctx.Style.Opacity = 1;
      fPainter->save();
      if (clip) fPainter->setClipPath(ClipPath(*clip, Ctx, bbox(), true), Qt::IntersectClip);
      Body(Ctx);
      fPainter->restore();
      return;
    }
    TContext inner = Ctx;
    inner.Fold = 1;
    inner.Style.Opacity = 1;
    Body(inner);
    LeaveLayer(layer);
    if (filter) {
      TSVGFilterSpace space;
      space.ToLayer = Ctx.Transform * QTransform::fromTranslate(-layer.Rect.x(), -layer.Rect.y());
      space.Box = bbox();
      space.Region = filterRegion;
      space.RefW = fRefW;
      space.RefH = fRefH;
      const TSVGNode* primitives = ServerContent(*filter, nullptr);
      // A filter we cannot draw leaves its element out: its source alone
      // (often a dark copy of a shape, meant as a shadow) is not the
      // picture.
      if (!IESVGApplyFilter(primitives ? *primitives : *filter, layer.Image, space,
                            [&](const TSVGNode& P) -> const TSVGStyle& { return StyleAt(P); })) {
        DropLayer(layer);
        return;
      }
    }
    if (clip) ApplyClip(layer, *clip, Ctx, bbox());
    if (mask) ApplyMask(layer, *mask, Ctx, bbox());
    EndLayer(layer, opacity * Ctx.Fold);
  }

  // The transform from a clip path's or mask's content to the canvas.
  QTransform ContentTransform(const TSVGNode& Of, const char* Units, bool ObjectDefault, const QRectF& Box,
                              const TContext& Ctx) const {
    const String units = Of.AttrOr(QLatin1String(Units));
    const bool obb = units.isEmpty() ? ObjectDefault : units == QLatin1String("objectBoundingBox");
    QTransform t;
    if (obb) t = QTransform(Box.width(), 0, 0, Box.height(), Box.x(), Box.y());
    return t * Ctx.Transform;
  }

  // The outlines a clip path lets through, each with its own rule, in
  // canvas pixels (or in the current layer's with InLayer).
  std::vector<QPainterPath> ClipPieces(const TSVGNode& Clip, const TContext& Ctx, const QRectF& Box, bool InLayer) {
    QTransform base = ContentTransform(Clip, "clipPathUnits", false, Box, Ctx);
    if (const String* t = Clip.Attr(QStringLiteral("transform"))) base = IESVGTransform(*t) * base;
    if (InLayer) base = base * QTransform::fromTranslate(-fOrigin.x(), -fOrigin.y());
    std::vector<QPainterPath> out;
    for (const auto& c : Clip.Children) {
      if (c->Name.isEmpty()) continue;
      const TSVGNode* shape = c.get();
      QTransform t = base;
      if (const String* own = c->Attr(QStringLiteral("transform"))) t = IESVGTransform(*own) * t;
      if (Is(*c, "use")) {
        shape = Find(Href(*c));
        if (!shape || Is(*shape, "use")) continue;
        t = QTransform::fromTranslate(IESVGLength(c->AttrOr(QStringLiteral("x")), fRefW),
                                      IESVGLength(c->AttrOr(QStringLiteral("y")), fRefH)) *
            t;
        if (const String* own = shape->Attr(QStringLiteral("transform"))) t = IESVGTransform(*own) * t;
      }
      const TSVGStyle& s = StyleAt(*c);
      if (!s.Displayed || s.Hidden) continue;
      QPainterPath p;
      if (Is(*shape, "text")) {
        p = TextOutline(*shape, StyleAt(*shape));
      } else {
        try {
          p = Shape(*shape);
        } catch (const TSVGError&) {
          continue;
        }
      }
      p = t.map(p);
      p.setFillRule(StyleAt(*shape).EvenOddClip ? Qt::OddEvenFill : Qt::WindingFill);
      out.push_back(std::move(p));
    }
    return out;
  }

  // The same as one outline, for a hard clip.
  QPainterPath ClipPath(const TSVGNode& Clip, const TContext& Ctx, const QRectF& Box, bool InLayer) {
    QPainterPath out;
    for (const QPainterPath& p : ClipPieces(Clip, Ctx, Box, InLayer)) out = out.united(p);
    return out;
  }

  QRect ClipDeviceRect(const TSVGNode& Clip, const TContext& Ctx, const QRectF& Box) {
    QRectF r;
    for (const QPainterPath& p : ClipPieces(Clip, Ctx, Box, false)) r = Union(r, p.boundingRect());
    return r.toAlignedRect().adjusted(-1, -1, 1, 1);
  }

  // What the clip path does not let through is cleared from the layer;
  // its pieces together (each filled with its own rule) are what it lets
  // through.
  void ApplyClip(TLayer& L, const TSVGNode& Clip, const TContext& Ctx, const QRectF& Box) {
    QImage m(L.Image.size(), QImage::Format_ARGB32_Premultiplied);
    m.fill(Qt::transparent);
    {
      QPainter p(&m);
      p.setRenderHint(QPainter::Antialiasing);
      const QPoint saved = fOrigin;
      fOrigin = L.Rect.topLeft();
      for (const QPainterPath& piece : ClipPieces(Clip, Ctx, Box, true)) p.fillPath(piece, Qt::white);
      fOrigin = saved;
    }
    QPainter p(&L.Image);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, m);
  }

  void ApplyMask(TLayer& L, const TSVGNode& Mask, const TContext& Ctx, const QRectF& Box) {
    TLayer m;
    if (!BeginLayer(L.Rect, m)) return;
    const QRectF region = Region(Mask, "maskUnits", Box, false);
    fPainter->setTransform(Device(Ctx));
    fPainter->setClipRect(region);
    fPaintStack.push_back(&Mask);
    TContext c;
    c.Repeated = true;
    c.Style = StyleAt(Mask);
    c.Transform = ContentTransform(Mask, "maskContentUnits", false, Box, Ctx);
    try {
      Walk(Mask, c);
    } catch (...) {
      fPaintStack.pop_back();
      LeaveLayer(m);
      DropLayer(m);
      throw;
    }
    fPaintStack.pop_back();
    LeaveLayer(m);
    DropLayer(m);
    const String type = Mask.AttrOr(QStringLiteral("mask-type"), Mask.AttrOr(QStringLiteral("style")));
    const bool alphaOnly = type.contains(QLatin1String("alpha"));
    // Luminance times coverage (the colours are premultiplied already).
    for (int y = 0; y < m.Image.height(); ++y) {
      auto* px = reinterpret_cast<QRgb*>(m.Image.scanLine(y));
      for (int x = 0; x < m.Image.width(); ++x) {
        const QRgb v = px[x];
        const int a = alphaOnly ? qAlpha(v)
                                : std::clamp(int(std::lround(0.2125 * qRed(v) + 0.7154 * qGreen(v) +
                                                             0.0721 * qBlue(v))),
                                             0, 255);
        px[x] = qRgba(0, 0, 0, a);
      }
    }
    QPainter p(&L.Image);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, m.Image);
  }

  // ---- Paint ----

  // A brush for a paint; nullopt when it paints nothing (none, or a paint
  // server that cannot be drawn and gives no fallback colour).
  std::optional<QBrush> Brush(const TSVGPaint& P, double Opacity, const QRectF& Box, const TContext& Ctx) {
    if (P.None && P.Url.isEmpty()) return std::nullopt;
    if (!P.Url.isEmpty()) {
      if (const TSVGNode* server = Find(P.Url)) {
        if (Is(*server, "linearGradient") || Is(*server, "radialGradient")) return Gradient(*server, Opacity, Box);
        if (Is(*server, "pattern")) {
          if (auto b = Pattern(*server, Opacity, Box, Ctx)) return b;
          return std::nullopt;
        }
      }
      // A paint we do not draw: its fallback, else nothing.
      if (!P.HasFallback || P.None) return std::nullopt;
    }
    QColor c = P.Colour;
    c.setAlphaF(float(std::clamp(c.alphaF() * Opacity, 0.0, 1.0)));
    return QBrush(c);
  }

  // The attribute Key of a paint server, or of those it refers to.
  const String* ServerAttr(const TSVGNode& S, const char* Key) const {
    const TSVGNode* at = &S;
    for (int32_t i = 0; at && i < kMaxHrefChain; ++i) {
      if (const String* v = at->Attr(QLatin1String(Key))) return v;
      at = Find(Href(*at));
    }
    return nullptr;
  }

  // The paint server whose children count: S, or the first it refers to
  // that has children named Child.
  const TSVGNode* ServerContent(const TSVGNode& S, const char* Child) const {
    const TSVGNode* at = &S;
    for (int32_t i = 0; at && i < kMaxHrefChain; ++i) {
      for (const auto& c : at->Children)
        if (!c->Name.isEmpty() && (!Child || Is(*c, Child))) return at;
      at = Find(Href(*at));
    }
    return nullptr;
  }

  std::optional<QBrush> Gradient(const TSVGNode& G, double Opacity, const QRectF& Box) {
    const bool linear = Is(G, "linearGradient");
    const TSVGNode* stopsFrom = ServerContent(G, "stop");
    if (!stopsFrom) return std::nullopt;
    QGradientStops stops;
    for (const auto& c : stopsFrom->Children) {
      if (!Is(*c, "stop")) continue;
      double o = std::clamp(IESVGFraction(c->AttrOr(QStringLiteral("offset"), QStringLiteral("0")), 0), 0.0, 1.0);
      if (!stops.isEmpty()) o = std::max(o, stops.back().first);
      const TSVGStyle& s = StyleAt(*c);
      QColor colour = s.StopColour;
      colour.setAlphaF(float(std::clamp(colour.alphaF() * s.StopOpacity * Opacity, 0.0, 1.0)));
      // Stops at one offset make a hard edge: the first gives the colour
      // before it, the last the colour after; Qt draws that only when the
      // two offsets differ a little.
      if (stops.size() >= 2 && stops[stops.size() - 2].first == o && stops.back().first == o) stops.back().second = colour;
      else stops.append({o, colour});
    }
    for (qsizetype i = 1; i < stops.size(); ++i)
      if (stops[i].first <= stops[i - 1].first) {
        if (stops[i].first >= 1) stops[i - 1].first = 1 - 1e-6;
        else stops[i].first = stops[i - 1].first + 1e-6;
      }
    if (stops.isEmpty()) return std::nullopt;
    if (stops.size() == 1) return QBrush(stops.first().second);
    const String* units = ServerAttr(G, "gradientUnits");
    const bool user = units && *units == QLatin1String("userSpaceOnUse");
    if (!user && (Box.width() <= 0 || Box.height() <= 0)) return std::nullopt;
    auto coord = [&](const char* Key, const char* Default, bool Horizontal) {
      const String* v = ServerAttr(G, Key);
      const String t = v ? *v : QLatin1String(Default);
      return user ? IESVGLength(t, Horizontal ? fRefW : fRefH, 16, IESVGFraction(t, 0) * (Horizontal ? fRefW : fRefH))
                  : IESVGFraction(t, 0);
    };
    QGradient* g;
    QLinearGradient lg;
    QRadialGradient rg;
    if (linear) {
      lg = QLinearGradient(coord("x1", "0%", true), coord("y1", "0%", false), coord("x2", "100%", true),
                           coord("y2", "0%", false));
      g = &lg;
    } else {
      const double cx = coord("cx", "50%", true), cy = coord("cy", "50%", false);
      const double r = user ? IESVGLength(ServerAttr(G, "r") ? *ServerAttr(G, "r") : QStringLiteral("50%"), RefDiag())
                            : coord("r", "50%", true);
      if (r <= 0) return QBrush(stops.last().second);
      const double fx = ServerAttr(G, "fx") ? coord("fx", "50%", true) : cx;
      const double fy = ServerAttr(G, "fy") ? coord("fy", "50%", false) : cy;
      rg = QRadialGradient(QPointF(cx, cy), r, QPointF(fx, fy));
      g = &rg;
    }
    g->setStops(stops);
    if (const String* spread = ServerAttr(G, "spreadMethod")) {
      if (*spread == QLatin1String("reflect")) g->setSpread(QGradient::ReflectSpread);
      else if (*spread == QLatin1String("repeat")) g->setSpread(QGradient::RepeatSpread);
    }
    QBrush brush(*g);
    QTransform t;
    if (const String* gt = ServerAttr(G, "gradientTransform")) t = IESVGTransform(*gt);
    if (!user) t = t * QTransform(Box.width(), 0, 0, Box.height(), Box.x(), Box.y());
    brush.setTransform(t);
    return brush;
  }

  std::optional<QBrush> Pattern(const TSVGNode& P, double Opacity, const QRectF& Box, const TContext& Ctx) {
    if (InPaint(&P)) return std::nullopt;
    const TSVGNode* content = ServerContent(P, nullptr);
    if (!content) return std::nullopt;
    const String* units = ServerAttr(P, "patternUnits");
    const bool user = units && *units == QLatin1String("userSpaceOnUse");
    auto value = [&](const char* Key, bool Horizontal) {
      const String* v = ServerAttr(P, Key);
      if (user) return v ? IESVGLength(*v, Horizontal ? fRefW : fRefH) : 0.0;
      return IESVGFraction(v ? *v : String(), 0) * (Horizontal ? Box.width() : Box.height()) +
             (std::strcmp(Key, "x") == 0 ? Box.x() : std::strcmp(Key, "y") == 0 ? Box.y() : 0);
    };
    const double x = value("x", true), y = value("y", false), w = value("width", true), h = value("height", false);
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    QTransform pt;
    if (const String* t = ServerAttr(P, "patternTransform")) pt = IESVGTransform(*t);
    const QTransform total = pt * Device(Ctx);
    const double sx = std::hypot(total.m11(), total.m12()), sy = std::hypot(total.m21(), total.m22());
    const int tw = std::clamp(int(std::ceil(w * sx)), 1, kMaxPatternTile);
    const int th = std::clamp(int(std::ceil(h * sy)), 1, kMaxPatternTile);
    QTransform inside;
    const std::vector<double> vb = ServerAttr(P, "viewBox") ? IESVGNumbers(*ServerAttr(P, "viewBox"), 4)
                                                            : std::vector<double>{};
    if (vb.size() >= 4 && vb[2] > 0 && vb[3] > 0) {
      const String* par = ServerAttr(P, "preserveAspectRatio");
      inside = IESVGViewBoxTransform(vb[0], vb[1], vb[2], vb[3], 0, 0, w, h, par ? *par : String());
    } else {
      const String* cu = ServerAttr(P, "patternContentUnits");
      if (cu && *cu == QLatin1String("objectBoundingBox")) inside = QTransform::fromScale(Box.width(), Box.height());
    }
    // Elements that share a pattern at one scale share its tile.
    const TTileKey key{&P, tw, th, inside.m11(), inside.m12(), inside.m21(), inside.m22(), inside.dx(), inside.dy(),
                       Opacity, w, h};
    if (const auto cached = fTiles.find(key); cached != fTiles.end()) {
      QBrush brush(cached->second);
      brush.setTransform(QTransform::fromScale(w / tw, h / th) * QTransform::fromTranslate(x, y) * pt);
      return brush;
    }
    fTilePixels += int64_t(tw) * th;
    if (fTilePixels > kMaxTilePixels) return std::nullopt;
    QImage tile(tw, th, QImage::Format_ARGB32_Premultiplied);
    if (tile.isNull()) return std::nullopt;
    tile.fill(Qt::transparent);
    {
      QPainter p(&tile);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      QPainter* savedPainter = fPainter;
      const QPoint savedOrigin = fOrigin;
      const QSize savedCanvas = fCanvas;
      fPainter = &p;
      fOrigin = QPoint(0, 0);
      fCanvas = tile.size();
      fPaintStack.push_back(&P);
      TContext c;
      c.Repeated = true;
      c.Style = StyleAt(*content);
      c.Transform = inside * QTransform::fromScale(tw / w, th / h);
      c.UseDepth = Ctx.UseDepth;
      auto restore = [&] {
        fPaintStack.pop_back();
        fPainter = savedPainter;
        fOrigin = savedOrigin;
        fCanvas = savedCanvas;
      };
      try {
        Walk(*content, c);
      } catch (...) {
        restore();
        throw;
      }
      restore();
      if (Opacity < 1) {
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.fillRect(tile.rect(), QColor(0, 0, 0, std::clamp(int(std::lround(Opacity * 255)), 0, 255)));
      }
    }
    fTiles.emplace(key, tile);
    QBrush brush(tile);
    brush.setTransform(QTransform::fromScale(w / tw, h / th) * QTransform::fromTranslate(x, y) * pt);
    return brush;
  }

  void Paint(const QPainterPath& Source, const TContext& Ctx, bool Fillable) {
    if (Source.isEmpty() || Ctx.Style.Hidden) return;
    QPainterPath path = Source;
    path.setFillRule(Ctx.Style.EvenOddFill ? Qt::OddEvenFill : Qt::WindingFill);
    fPainter->save();
    fPainter->setTransform(Device(Ctx));
    const QRectF box = path.boundingRect();
    const double opacity = Ctx.Style.Opacity * Ctx.Fold;
    if (Fillable)
      if (auto b = Brush(Ctx.Style.Fill, Ctx.Style.FillOpacity * opacity, box, Ctx)) fPainter->fillPath(path, *b);
    if (Ctx.Style.StrokeWidth > 0)
      if (auto b = Brush(Ctx.Style.Stroke, Ctx.Style.StrokeOpacity * opacity, box, Ctx)) {
        // The stroke's outline is built in user space and filled: a pen
        // that comes out thinner than a pixel on the canvas would have
        // its dashes measured in whole pixels, not in user units.
        QPainterPathStroker stroker;
        stroker.setWidth(Ctx.Style.StrokeWidth);
        stroker.setCapStyle(Ctx.Style.LineCap);
        stroker.setJoinStyle(Ctx.Style.LineJoin);
        stroker.setMiterLimit(Ctx.Style.MiterLimit);
        SetDashes(stroker, Ctx.Style);
        fPainter->fillPath(stroker.createStroke(path), *b);
      }
    fPainter->restore();
  }

  static void SetDashes(QPainterPathStroker& Stroker, const TSVGStyle& S) {
    if (S.Dashes.empty()) return;
    double sum = 0;
    for (double d : S.Dashes) sum += d;
    if (sum <= 0 || S.StrokeWidth <= 0) return;
    QList<qreal> pattern;
    // An odd list is read twice over.
    const int repeat = S.Dashes.size() % 2 ? 2 : 1;
    for (int r = 0; r < repeat; ++r)
      for (double d : S.Dashes) pattern.append(std::max(d / S.StrokeWidth, 1e-3));
    if (pattern.size() > 64) return;
    Stroker.setDashPattern(pattern);
    Stroker.setDashOffset(S.DashOffset / S.StrokeWidth);
  }

  // marker-start, marker-mid and marker-end of a path, polyline, polygon or
  // line: the marker's content at each vertex, turned along the path when
  // its orient is auto.
  void Markers(const TSVGNode& N, const QPainterPath& Path, const TContext& Ctx) {
    const TSVGStyle& s = Ctx.Style;
    if (s.MarkerStart.isEmpty() && s.MarkerMid.isEmpty() && s.MarkerEnd.isEmpty()) return;
    if (!(Is(N, "path") || Is(N, "line") || Is(N, "polyline") || Is(N, "polygon"))) return;
    // Each vertex with the direction the path arrives in and the one it
    // leaves in: a curve's are its tangents there (towards its nearest
    // control point that differs from the end), not the chord's.
    std::vector<QPointF> vertices;
    std::vector<std::optional<QPointF>> in, out;
    auto towards = [](const QPointF& From, std::initializer_list<QPointF> To) -> std::optional<QPointF> {
      for (const QPointF& t : To)
        if (t != From) return t - From;
      return std::nullopt;
    };
    for (int i = 0; i < Path.elementCount(); ++i) {
      const QPainterPath::Element e = Path.elementAt(i);
      const QPointF at(e.x, e.y);
      if (e.type == QPainterPath::MoveToElement || vertices.empty()) {
        vertices.push_back(at), in.emplace_back(), out.emplace_back();
        continue;
      }
      const QPointF from = vertices.back();
      if (e.type == QPainterPath::CurveToElement && i + 2 < Path.elementCount()) {
        const QPointF c1 = at, c2(Path.elementAt(i + 1).x, Path.elementAt(i + 1).y);
        const QPointF end(Path.elementAt(i + 2).x, Path.elementAt(i + 2).y);
        out.back() = towards(from, {c1, c2, end});
        vertices.push_back(end), out.emplace_back();
        const std::optional<QPointF> back = towards(end, {c2, c1, from});
        in.push_back(back ? std::optional<QPointF>(-*back) : std::nullopt);
        i += 2;
        continue;
      }
      if (e.type == QPainterPath::CurveToDataElement) continue;
      out.back() = towards(from, {at});
      vertices.push_back(at), out.emplace_back();
      in.push_back(towards(from, {at}));
    }
    if (vertices.empty()) return;
    std::vector<double> angles;
    for (size_t i = 0; i < vertices.size(); ++i) {
      auto angle = [](const QPointF& D) { return std::atan2(D.y(), D.x()); };
      double a = 0;
      if (in[i] && out[i]) {
        // Half way between the two directions.
        const double a1 = angle(*in[i]), a2 = angle(*out[i]);
        a = std::atan2(std::sin(a1) + std::sin(a2), std::cos(a1) + std::cos(a2));
      } else if (in[i]) {
        a = angle(*in[i]);
      } else if (out[i]) {
        a = angle(*out[i]);
      }
      angles.push_back(a * 180 / std::numbers::pi);
    }
    auto markerAt = [&](size_t I) {
      const String& id = I == 0 ? s.MarkerStart : I + 1 == vertices.size() ? s.MarkerEnd : s.MarkerMid;
      const TSVGNode* m = Find(id, "marker");
      return m && !InPaint(m) ? m : nullptr;
    };
    // What the markers will draw in all is known before the first: a path
    // of many points would otherwise draw a large marker thousands of
    // times before the bound stops it.
    int64_t total = fRepeatedElements;
    for (size_t i = 0; i < vertices.size(); ++i)
      if (const TSVGNode* m = markerAt(i)) total += ElementCount(*m);
    if (total > kSVGMaxUseElements)
      IESVGFail(
          QStringLiteral("SVG markers, patterns and masks repeat more than %1 elements").arg(kSVGMaxUseElements));
    for (size_t i = 0; i < vertices.size(); ++i)
      if (const TSVGNode* m = markerAt(i)) Marker(*m, vertices[i], angles[i], Ctx);
  }

  // The elements below N.
  int64_t ElementCount(const TSVGNode& N) {
    const auto f = fCounts.find(&N);
    if (f != fCounts.end()) return f->second;
    int64_t n = 0;
    for (const auto& c : N.Children)
      if (!c->Name.isEmpty()) n += 1 + ElementCount(*c);
    fCounts.emplace(&N, n);
    return n;
  }

  void Marker(const TSVGNode& M, const QPointF& At, double Angle, const TContext& Ctx) {
    const double mw = IESVGLength(M.AttrOr(QStringLiteral("markerWidth"), QStringLiteral("3")), fRefW, 16, 3);
    const double mh = IESVGLength(M.AttrOr(QStringLiteral("markerHeight"), QStringLiteral("3")), fRefH, 16, 3);
    const String orient = M.AttrOr(QStringLiteral("orient")).trimmed();
    double turn = 0;
    if (orient.startsWith(QLatin1String("auto"))) turn = Angle;
    else turn = IESVGNumbers(orient, 1).empty() ? 0 : IESVGNumbers(orient, 1)[0];
    const bool strokeUnits = M.AttrOr(QStringLiteral("markerUnits")) != QLatin1String("userSpaceOnUse");
    const double scale = strokeUnits ? Ctx.Style.StrokeWidth : 1;
    if (scale <= 0) return;
    const std::vector<double> vb = IESVGNumbers(M.AttrOr(QStringLiteral("viewBox")), 4);
    const double refX = IESVGLength(M.AttrOr(QStringLiteral("refX")), fRefW);
    const double refY = IESVGLength(M.AttrOr(QStringLiteral("refY")), fRefH);
    QTransform inside;
    if (vb.size() >= 4 && vb[2] > 0 && vb[3] > 0) {
      inside = IESVGViewBoxTransform(vb[0], vb[1], vb[2], vb[3], 0, 0, mw, mh, M.AttrOr(QStringLiteral("preserveAspectRatio")));
      const QPointF ref = inside.map(QPointF(refX, refY));
      inside = inside * QTransform::fromTranslate(-ref.x(), -ref.y());
    } else {
      inside = QTransform::fromTranslate(-refX, -refY);
    }
    QTransform place;
    place.translate(At.x(), At.y());
    place.rotate(turn);
    place.scale(scale, scale);
    TContext c;
    c.Repeated = true;
    c.Style = StyleAt(M);
    c.Transform = inside * place * Ctx.Transform;
    c.Fold = Ctx.Fold * Ctx.Style.Opacity;
    c.UseDepth = Ctx.UseDepth;
    fPaintStack.push_back(&M);
    try {
      Walk(M, c);
    } catch (...) {
      fPaintStack.pop_back();
      throw;
    }
    fPaintStack.pop_back();
  }

  // The first colour a paint shows: its own, or a gradient's first stop.
  QColor PaintColour(const TSVGPaint& P) {
    if (!P.Url.isEmpty())
      if (const TSVGNode* server = Find(P.Url))
        if (const TSVGNode* stops = ServerContent(*server, "stop"))
          for (const auto& c : stops->Children)
            if (Is(*c, "stop")) {
              const TSVGStyle& s = StyleAt(*c);
              QColor colour = s.StopColour;
              colour.setAlphaF(float(std::clamp(colour.alphaF() * s.StopOpacity, 0.0, 1.0)));
              return colour;
            }
    return P.Colour;
  }

  TSVGElementPaint SinkPaint(const TContext& Ctx, bool Fillable, const QRectF&) {
    TSVGElementPaint p;
    const bool fillDrawn = !Ctx.Style.Fill.Url.isEmpty() ? (Find(Ctx.Style.Fill.Url) || Ctx.Style.Fill.HasFallback)
                                                           : !Ctx.Style.Fill.None;
    const bool strokeDrawn = !Ctx.Style.Stroke.Url.isEmpty()
                                 ? (Find(Ctx.Style.Stroke.Url) || Ctx.Style.Stroke.HasFallback)
                                 : !Ctx.Style.Stroke.None;
    p.Filled = Fillable && fillDrawn && !(Ctx.Style.Fill.None && Ctx.Style.Fill.Url.isEmpty());
    p.Fill = PaintColour(Ctx.Style.Fill);
    p.Fill.setAlphaF(float(std::clamp(p.Fill.alphaF() * Ctx.Style.FillOpacity, 0.0, 1.0)));
    p.Stroked = strokeDrawn && Ctx.Style.StrokeWidth > 0;
    p.Stroke = PaintColour(Ctx.Style.Stroke);
    p.Stroke.setAlphaF(float(std::clamp(p.Stroke.alphaF() * Ctx.Style.StrokeOpacity, 0.0, 1.0)));
    p.StrokeWidth = Ctx.Style.StrokeWidth;
    p.Opacity = std::clamp(Ctx.Style.Opacity * Ctx.Fold, 0.0, 1.0);
    return p;
  }

  // ---- Text ----

  QPainterPath TextOutline(const TSVGNode& N, const TSVGStyle& S) const {
    QPainterPath out;
    for (const TSVGTextRun& r : fText.LayOut(N, S)) out.addPath(fText.Outline(r));
    return out;
  }

  void Text(const TSVGNode& N, const TContext& Ctx) {
    for (const TSVGTextRun& r : fText.LayOut(N, Ctx.Style)) {
      if (r.Style.Hidden) continue;
      TContext c = Ctx;
      c.Style = r.Style;
      if (fSink) {
        fSink->Text(r.Text, fText.FontOf(r.Style, 1), r.X, r.Y, QStringLiteral("start"), c.Transform,
                    SinkPaint(c, true, QRectF()));
        continue;
      }
      Paint(fText.Outline(r), c, true);
    }
  }

  // ---- Pictures ----

  void Image(const TSVGNode& N, const TContext& Ctx) {
    const String href = N.AttrOr(QStringLiteral("xlink:href"), N.AttrOr(QStringLiteral("href"))).trimmed();
    QImage picture;
    if (href.startsWith(QLatin1String("data:"))) {
      const qsizetype comma = href.indexOf(u',');
      if (comma < 0) return;
      const String head = href.mid(5, comma - 5);
      QByteArray payload = href.mid(comma + 1).toLatin1();
      payload.replace(' ', QByteArray()).replace('\n', QByteArray()).replace('\r', QByteArray());
      const QByteArray bytes = head.endsWith(QLatin1String(";base64"))
                                   ? QByteArray::fromBase64(payload, QByteArray::IgnoreBase64DecodingErrors)
                                   : QByteArray::fromPercentEncoding(payload);
      // A data URL that names no type is sniffed, as drawing programs
      // write them so.
      const String type = head.section(u';', 0, 0).trimmed();
      if (!type.isEmpty() && !type.startsWith(QLatin1String("image/"))) return;
      picture.loadFromData(bytes);
    } else {
      // Files named by the drawing are read only when the settings allow it,
      // and then only local files that hold an image; nothing is fetched.
      if (!fParams.AllowWebDownload) return;
      String path = href;
      if (path.startsWith(QLatin1String("file://"))) path = path.mid(7);
      if (path.contains(QLatin1String("://"))) return;
      QImageReader reader(path);
      if (reader.format().isEmpty()) return;
      const QSize size = reader.size();
      if (size.width() > fParams.MaxLayerSize || size.height() > fParams.MaxLayerSize) return;
      picture = reader.read();
    }
    if (picture.isNull()) return;
    const double x = IESVGLength(N.AttrOr(QStringLiteral("x")), fRefW);
    const double y = IESVGLength(N.AttrOr(QStringLiteral("y")), fRefH);
    double w = IESVGLength(N.AttrOr(QStringLiteral("width")), fRefW);
    double h = IESVGLength(N.AttrOr(QStringLiteral("height")), fRefH);
    if (w <= 0) w = picture.width();
    if (h <= 0) h = picture.height();
    const double opacity = std::clamp(Ctx.Style.Opacity * Ctx.Fold, 0.0, 1.0);
    if (fSink) {
      fSink->Image(picture, QRectF(x, y, w, h), Ctx.Transform, opacity);
      return;
    }
    // The picture keeps its proportions inside its box as the element asks.
    const QTransform fit = IESVGViewBoxTransform(0, 0, picture.width(), picture.height(), x, y, w, h,
                                                 N.AttrOr(QStringLiteral("preserveAspectRatio")));
    fPainter->save();
    fPainter->setTransform(Device(Ctx));
    fPainter->setClipRect(QRectF(x, y, w, h), Qt::IntersectClip);
    fPainter->setTransform(fit * Device(Ctx));
    fPainter->setOpacity(opacity);
    fPainter->drawImage(QPointF(0, 0), picture);
    fPainter->restore();
  }

  const TIESVGParams& fParams;
  double fRefW, fRefH;
  const TSVGStyleSheet* fSheet;
  TSVGElementSink* fSink;
  int32_t& fTags;
  String& fTitle;
  std::map<String, const TSVGNode*> fIds;
  std::map<const TSVGNode*, TSVGStyle> fStyles;
  std::map<const TSVGNode*, int64_t> fCounts;
  std::vector<const TSVGNode*> fUseStack, fPaintStack;
  TSVGTextLayout fText;
  int32_t fUseElements = 0, fRepeatedElements = 0;
  struct TTileKey {
    const TSVGNode* Pattern;
    int32_t W, H;
    double M11, M12, M21, M22, Dx, Dy, Opacity, TileW, TileH;
    auto operator<=>(const TTileKey&) const = default;
  };
  std::map<TTileKey, QImage> fTiles;
  int64_t fTilePixels = 0;
  QPainter* fPainter = nullptr;
  QPoint fOrigin;
  QSize fCanvas;
  int64_t fLayerPixels = 0;
  int32_t fLayerDepth = 0;
  const TSVGNode* fSvg = nullptr;
  TSVGStyle fFrame;
};

TSVGRenderer::TSVGRenderer(const TSVGDocument& Doc, const TIESVGParams& Params, double RefW, double RefH,
                           const TSVGStyleSheet* Sheet, TSVGElementSink* Sink)
    : fImpl(std::make_unique<TImpl>(Doc, Params, RefW, RefH, Sheet, Sink, Tags, Title)) {}

TSVGRenderer::~TSVGRenderer() = default;

void TSVGRenderer::Draw(QPainter* Painter, const QSize& Canvas, const TSVGNode& Svg, const TSVGStyle& Frame,
                        const QTransform& Base) {
  fImpl->Draw(Painter, Canvas, Svg, Frame, Base);
}

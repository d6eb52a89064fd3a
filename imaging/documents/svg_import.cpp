// The SVG reader's front: the document's frame (size, view box,
// background, title) and its three destinations, a bitmap, layers and a
// view of layers. The tag list is in svg_tags.cpp.
#include "imaging/documents/svg_import.h"

#include "imaging/documents/svg_element_sink.h"
#include "imaging/documents/svg_frame.h"
#include "imaging/documents/svg_render.h"
#include "imaging/layers/layer.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/size_and_units.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/streams.h"

#include <QImage>
#include <QPainter>
#include <QStringConverter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Bytes of SVG text read at most.
constexpr int64_t kMaxTextBytes = 64LL << 20;

const TSVGNode* FindSvg(const TSVGNode* N, int32_t Depth = 0) {
  if (N->Name == QLatin1String("svg")) return N;
  if (Depth > 2) return nullptr;
  for (const auto& c : N->Children)
    if (const TSVGNode* s = FindSvg(c.get(), Depth + 1)) return s;
  return nullptr;
}

String FirstTitle(const TSVGNode& Svg) {
  for (const auto& c : Svg.Children)
    if (c->Name == QLatin1String("title")) return c->InnerText().trimmed();
  return String();
}

TColor ToTColor(const QColor& C) {
  return TColor(uint32_t(C.red()) | uint32_t(C.green()) << 8 | uint32_t(C.blue()) << 16);
}

// The part of Canvas that differs from its background Fill.
QRect DrawnRect(const QImage& Canvas, QRgb Fill) {
  int left = Canvas.width(), right = -1, top = Canvas.height(), bottom = -1;
  for (int y = 0; y < Canvas.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(Canvas.constScanLine(y));
    for (int x = 0; x < Canvas.width(); ++x)
      if (row[x] != Fill) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

TSVGFrame IESVGReadFrame(const TSVGDocument& Doc, const TIESVGParams& Params) {
  TSVGFrame f;
  f.Svg = FindSvg(Doc.Root.get());
  if (!f.Svg) IESVGFail("No svg element");
  const TSVGNode& svg = *f.Svg;
  f.Style = IESVGApplyStyle(TSVGStyle{}, svg, nullptr, 0);
  double width = IESVGLength(svg.AttrOr(QStringLiteral("width")), 0);
  double height = IESVGLength(svg.AttrOr(QStringLiteral("height")), 0);
  f.X = IESVGLength(svg.AttrOr(QStringLiteral("x")), 0);
  f.Y = IESVGLength(svg.AttrOr(QStringLiteral("y")), 0);
  const std::vector<double> vbn = IESVGNumbers(svg.AttrOr(QStringLiteral("viewBox")), 4);
  f.VbW = std::nearbyint(width), f.VbH = std::nearbyint(height);
  f.HasViewBox = vbn.size() >= 4 && vbn[2] > 0 && vbn[3] > 0;
  if (f.HasViewBox) f.VbX = vbn[0], f.VbY = vbn[1], f.VbW = vbn[2], f.VbH = vbn[3];
  // A percentage size is of the view box.
  if (svg.AttrOr(QStringLiteral("width")).trimmed().endsWith(u'%')) width = 0;
  if (svg.AttrOr(QStringLiteral("height")).trimmed().endsWith(u'%')) height = 0;
  if (width < 1) width = f.VbW;
  if (height < 1) height = f.VbH;
  if (width < 1) width = height;
  if (width < 1) {
    f.SizeUnspecified = true;
    width = 600;
  }
  if (height < 1) height = width;
  if (!f.HasViewBox) f.VbW = width, f.VbH = height;
  f.Width = width;
  f.Height = height;
  f.Align = svg.AttrOr(QStringLiteral("preserveAspectRatio"));
  String bg = svg.AttrOr(QStringLiteral("background-color"));
  if (const String* style = svg.Attr(QStringLiteral("style")))
    for (const QString& decl : style->split(u';'))
      if (decl.trimmed().startsWith(QLatin1String("background-color"))) bg = decl.mid(decl.indexOf(u':') + 1);
  if (const auto c = IESVGColour(bg, f.Style.Colour); c && c->alpha() > 0) f.Background = ToTColor(*c);
  if (Params.ForceBackground != clNone) f.Background = Params.ForceBackground;
  f.Title = FirstTitle(svg);
  return f;
}

void IESVGTakeFrame(TIESVGParser& P, const TSVGFrame& F) {
  P.SvgX = F.X, P.SvgY = F.Y;
  P.SvgWidth = F.Width, P.SvgHeight = F.Height;
  P.SvgSizeUnspecified = F.SizeUnspecified;
  P.SvgTitle = F.Title;
  P.SvgBackground = F.Background;
  const int32_t left = int32_t(std::nearbyint(std::clamp(F.VbX, -1.0e9, 1.0e9)));
  const int32_t top = int32_t(std::nearbyint(std::clamp(F.VbY, -1.0e9, 1.0e9)));
  P.SvgViewBox = TRect{left, top, int32_t(std::nearbyint(std::clamp(left + F.VbW, -1.0e9, 1.0e9))),
                       int32_t(std::nearbyint(std::clamp(top + F.VbH, -1.0e9, 1.0e9)))};
}

void IESVGCollectDefinitions(TIESVGParser& P, const TSVGDocument& Doc, int32_t MaxCount) {
  std::vector<std::pair<const TSVGNode*, bool>> todo{{Doc.Root.get(), false}};
  while (!todo.empty() && int32_t(P.Definitions.size()) < MaxCount) {
    const auto [n, inDefs] = todo.back();
    todo.pop_back();
    const bool sheet = n->Name == QLatin1String("style");
    const bool gradient = n->Name == QLatin1String("linearGradient") || n->Name == QLatin1String("radialGradient");
    if ((P.ProcessDefines && (sheet || gradient)) || (inDefs && n->Attr(QStringLiteral("id")))) {
      P.Definitions << Doc.Text.mid(n->Begin, n->End - n->Begin).trimmed();
      continue;
    }
    // Children last to first, so that they come out in document order.
    for (auto c = n->Children.rbegin(); c != n->Children.rend(); ++c)
      if (!(*c)->Name.isEmpty()) todo.push_back({c->get(), inDefs || n->Name == QLatin1String("defs")});
  }
}

String IELoadSVGText(const QByteArray& Bytes) {
  if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
    auto decode = QStringDecoder(Bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return decode(Bytes.mid(2));
  }
  const QByteArray body = Bytes.startsWith("\xEF\xBB\xBF") ? Bytes.mid(3) : Bytes;
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const String text = utf8(body);
  if (!utf8.hasError()) return text;
  return AnsiToString(std::string(body.constData(), size_t(body.size())));
}

void TIESVGParser::Reset() {
  SvgX = SvgY = SvgWidth = SvgHeight = 0;
  SvgSizeUnspecified = false;
  SvgTagCount = 0;
  SvgTitle.clear();
  SvgViewBox = TRect{0, 0, 0, 0};
  SvgBackground = clNone;
  Definitions.clear();
  SvgRawContent.clear();
  LastError.clear();
}

std::function<bool(int32_t)> TIESVGParser::PassProgress(TIESVGLayerView* View) {
  if (!OnProgress && View == nullptr) return {};
  return [this, View](int32_t Percent) {
    if (OnProgress) OnProgress(this, Percent);
    return View == nullptr || View->SVGProgress(Percent);
  };
}

bool TIESVGParser::ReadText(const String& FileName, TStream* Stream, String& Text) {
  std::unique_ptr<TFileStream> file;
  if (!Stream) {
    file = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    Stream = file.get();
  }
  const int64_t size = Stream->Size() - Stream->Position();
  if (size > kMaxTextBytes) {
    Reset();
    LastError = QStringLiteral("SVG document too large");
    return false;
  }
  QByteArray bytes(qsizetype(std::max<int64_t>(size, 0)), '\0');
  if (size > 0) bytes.truncate(qsizetype(Stream->Read(bytes.data(), size)));
  Text = IELoadSVGText(bytes);
  return true;
}

bool TIESVGParser::ParseSVG(const String& FileName, TStream* Stream, TIEBitmap* DestBitmap, int32_t ImportWidth,
                            int32_t ImportHeight, bool MaintainAR, bool NativePixelFormat, bool ParamsOnly) {
  String text;
  if (!ReadText(FileName, Stream, text)) return false;
  return ParseSVGText(text, DestBitmap, ImportWidth, ImportHeight, MaintainAR, NativePixelFormat, ParamsOnly);
}

bool TIESVGParser::ParseSVGText(const String& Content, TIEBitmap* DestBitmap, int32_t ImportWidth,
                                int32_t ImportHeight, bool MaintainAR, bool NativePixelFormat, bool ParamsOnly) {
  Reset();
  SvgRawContent = Content;
  const TIESVGParams params = IEGetGlobalSettings()->SVGParams();
  try {
    const TSVGDocument doc = IEReadSVGTree(Content, ParamsOnly ? TSVGReadProgress() : PassProgress(nullptr));
    const TSVGFrame frame = IESVGReadFrame(doc, params);
    IESVGTakeFrame(*this, frame);
    IESVGCollectDefinitions(*this, doc, params.MaxTagCount);
    if (ParamsOnly || (!DestBitmap && !fSink)) return true;
    const TSVGStyleSheet sheet = ProcessDefines ? IESVGStyleSheets(*doc.Root) : TSVGStyleSheet();

    if (fSink) {
      // Layers take the drawing at its own size.
      TSVGRenderer renderer(doc, params, frame.VbW, frame.VbH, &sheet, fSink);
      renderer.Draw(nullptr, QSize(), *frame.Svg, frame.Style,
                    IESVGViewBoxTransform(frame.VbX, frame.VbY, frame.VbW, frame.VbH, 0, 0, frame.Width,
                                          frame.Height, frame.Align));
      SvgTagCount = renderer.Tags;
      if (!renderer.Title.isEmpty()) SvgTitle = renderer.Title;
      if (SvgTagCount == 0) IESVGFail("The SVG document has nothing to draw");
      return true;
    }

    // A size past what an int holds (or not a number) is refused below as out of range.
    const auto pixels = [](double v) { return v >= 1 && v < 2.0e9 ? int32_t(std::nearbyint(v)) : 0; };
    int32_t w = 0, h = 0;
    FitSizeToBox(pixels(frame.Width), pixels(frame.Height), ImportWidth, ImportHeight, MaintainAR, w, h);
    if (w < 1 || h < 1) IESVGFail(QStringLiteral("SVG drawing size %1 x %2 is out of range").arg(w).arg(h));
    // A drawing larger than a layer may be is drawn at half the size, and
    // again, until it fits.
    while (w > params.MaxLayerSize || h > params.MaxLayerSize) {
      if (params.MaxLayerSize < 1) IESVGFail(QStringLiteral("SVG drawing size %1 x %2 is out of range").arg(w).arg(h));
      w = std::max(1, w / 2), h = std::max(1, h / 2);
    }
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) IESVGFail("Not enough memory for the SVG drawing");
    if (SvgBackground != clNone) {
      const uint32_t c = uint32_t(SvgBackground);
      canvas.fill(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    } else {
      canvas.fill(Qt::transparent);
    }
    const QRgb paper = canvas.pixel(0, 0);
    {
      QPainter painter(&canvas);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      // The view box keeps its proportions in the bitmap, centred as the
      // drawing's preserveAspectRatio asks. A bitmap that is the drawing's
      // own size at some zoom, each side rounded to whole pixels, takes
      // the drawing whole: the rounding stretches it by less than a pixel
      // instead of leaving a sliver of a pixel empty along one side and
      // moving every edge by half of it.
      const double zLow = std::max((w - 0.5) / frame.Width, (h - 0.5) / frame.Height);
      const double zHigh = std::min((w + 0.5) / frame.Width, (h + 0.5) / frame.Height);
      const QTransform base =
          zLow <= zHigh ? IESVGViewBoxTransform(frame.VbX, frame.VbY, frame.VbW, frame.VbH, 0, 0, frame.Width,
                                                frame.Height, frame.Align) *
                              QTransform::fromScale(w / frame.Width, h / frame.Height)
                        : IESVGViewBoxTransform(frame.VbX, frame.VbY, frame.VbW, frame.VbH, 0, 0, w, h, frame.Align);
      TSVGRenderer renderer(doc, params, frame.VbW, frame.VbH, &sheet);
      renderer.Draw(&painter, canvas.size(), *frame.Svg, frame.Style, base);
      SvgTagCount = renderer.Tags;
      if (!renderer.Title.isEmpty()) SvgTitle = renderer.Title;
    }
    if (SvgTagCount == 0) IESVGFail("The SVG document has nothing to draw");
    // A drawing that gave no size is as large as what it draws.
    if (SvgSizeUnspecified && !NativePixelFormat) {
      const QRect drawn = DrawnRect(canvas, paper);
      if (!drawn.isEmpty()) canvas = canvas.copy(drawn);
      w = canvas.width(), h = canvas.height();
    }
    // The drawing's alpha goes to the bitmap's alpha channel.
    const QImage straight = canvas.convertToFormat(QImage::Format_ARGB32);
    DestBitmap->Allocate(w, h, NativePixelFormat ? ie32RGB : ie24RGB);
    TIEBitmap* alpha = NativePixelFormat ? nullptr : DestBitmap->AlphaChannel();
    for (int32_t y = 0; y < h; ++y) {
      const auto* src = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
      auto* dst = static_cast<uint8_t*>(DestBitmap->Scanline(y));
      if (NativePixelFormat) {
        for (int32_t x = 0; x < w; ++x) {
          dst[x * 4] = uint8_t(qBlue(src[x]));
          dst[x * 4 + 1] = uint8_t(qGreen(src[x]));
          dst[x * 4 + 2] = uint8_t(qRed(src[x]));
          dst[x * 4 + 3] = uint8_t(qAlpha(src[x]));
        }
      } else {
        auto* a = static_cast<uint8_t*>(alpha->Scanline(y));
        for (int32_t x = 0; x < w; ++x) {
          // Fully transparent pixels read white, as the drawing's paper.
          const bool clear = qAlpha(src[x]) == 0;
          dst[x * 3] = clear ? 255 : uint8_t(qBlue(src[x]));
          dst[x * 3 + 1] = clear ? 255 : uint8_t(qGreen(src[x]));
          dst[x * 3 + 2] = clear ? 255 : uint8_t(qRed(src[x]));
          a[x] = uint8_t(qAlpha(src[x]));
        }
      }
    }
    if (alpha) alpha->SetFull(false);
    return true;
  } catch (const TSVGError& e) {
    LastError = e.Message;
    return false;
  }
}

bool TIESVGParser::ParseSVGTextToLayers(const String& Content, TIELayerOwner* Owner,
                                        std::vector<std::unique_ptr<TIELayer>>& Layers) {
  std::vector<std::unique_ptr<TIELayer>> made;
  const TIESVGParams params = IEGetGlobalSettings()->SVGParams();
  std::unique_ptr<TSVGElementSink> sink = IENewSVGLayerBuilder(Owner, made, params.MaxLayerSize);
  fSink = sink.get();
  bool ok = false;
  try {
    ok = ParseSVGText(Content, nullptr, 0, 0, false, false, false);
  } catch (...) {
    fSink = nullptr;
    throw;
  }
  fSink = nullptr;
  // Nothing is added from a drawing that failed part-way.
  if (!ok) return false;
  for (auto& l : made) Layers.push_back(std::move(l));
  return true;
}

namespace {

// Hands each element to the layer builder and leaves out one whose layer
// cannot be made, so that the rest of the drawing still comes in.
class TForgivingSink : public TSVGElementSink {
 public:
  explicit TForgivingSink(TSVGElementSink& Inner) : fInner(Inner) {}
  void Shape(const String& Element, const QPainterPath& Path, const QTransform& Transform,
             const TSVGElementPaint& Paint) override {
    try {
      fInner.Shape(Element, Path, Transform, Paint);
    } catch (const EIEException&) {
    }
  }
  void Text(const String& Text, const QFont& Font, double X, double Y, const String& Anchor,
            const QTransform& Transform, const TSVGElementPaint& Paint) override {
    try {
      fInner.Text(Text, Font, X, Y, Anchor, Transform, Paint);
    } catch (const EIEException&) {
    }
  }
  void Image(const QImage& Picture, const QRectF& Box, const QTransform& Transform, double Opacity) override {
    try {
      fInner.Image(Picture, Box, Transform, Opacity);
    } catch (const EIEException&) {
    }
  }

 private:
  TSVGElementSink& fInner;
};

}  // namespace

int32_t TIESVGParser::ParseSVG(const String& SVGContent, TIESVGLayerView* Dest, bool Append, bool ImproveLayout) {
  Reset();
  SvgRawContent = SVGContent;
  if (!Dest) {
    LastError = QStringLiteral("Dest must be a TVazuzAdView");
    return -1;
  }
  const TIESVGParams params = IEGetGlobalSettings()->SVGParams();
  std::vector<std::unique_ptr<TIELayer>> made;
  std::unique_ptr<TSVGElementSink> builder = IENewSVGLayerBuilder(Dest->SVGLayerOwner(), made, params.MaxLayerSize);
  TForgivingSink sink(*builder);
  bool ok = true;
  Dest->SVGStartWork();
  try {
    const TSVGDocument doc = IEReadSVGTree(SVGContent, PassProgress(Dest));
    const TSVGFrame frame = IESVGReadFrame(doc, params);
    IESVGTakeFrame(*this, frame);
    IESVGCollectDefinitions(*this, doc, params.MaxTagCount);
    if (!Append) {
      Dest->SVGLayersClear();
      const int32_t w = int32_t(std::nearbyint(std::min(frame.Width, 2.0e9)));
      const int32_t h = int32_t(std::nearbyint(std::min(frame.Height, 2.0e9)));
      if (w <= params.MaxLayerSize && h <= params.MaxLayerSize) Dest->SVGSetBackground(w, h, frame.Background);
    }
    const TSVGStyleSheet sheet = ProcessDefines ? IESVGStyleSheets(*doc.Root) : TSVGStyleSheet();
    TSVGRenderer renderer(doc, params, frame.VbW, frame.VbH, &sheet, &sink);
    try {
      renderer.Draw(nullptr, QSize(), *frame.Svg, frame.Style,
                    IESVGViewBoxTransform(frame.VbX, frame.VbY, frame.VbW, frame.VbH, 0, 0, frame.Width,
                                          frame.Height, frame.Align));
    } catch (const TSVGError& e) {
      LastError = e.Message;
      ok = false;
    }
    SvgTagCount = renderer.Tags;
    if (!renderer.Title.isEmpty()) SvgTitle = renderer.Title;
    if (frame.VbW < 1 || frame.VbH < 1) ok = false;
  } catch (const TSVGError& e) {
    LastError = e.Message;
    ok = false;
  }
  // What was read before a failure stays.
  const int32_t added = int32_t(made.size());
  for (auto& l : made) Dest->SVGAddLayer(std::move(l));
  if (ImproveLayout) Dest->SVGSetLayersCropped(true);
  Dest->SVGUpdate();
  return ok ? added : -1;
}

int32_t TIESVGParser::ParseSVG(const String& FileName, TStream* Stream, TIESVGLayerView* Dest, bool Append,
                               bool ImproveLayout) {
  String text;
  if (!ReadText(FileName, Stream, text)) return -1;
  return ParseSVG(text, Dest, Append, ImproveLayout);
}

bool IEImportSVGDrawing(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, const TIEDrawingImport& Import,
                        String& Error) {
  TIESVGParser parser;
  parser.ProcessDefines = true;
  const bool ok = parser.ParseSVG(String(), Stream, Bitmap, Import.Width, Import.Height, Import.MaintainAR,
                                  Params->NativePixelFormat, Import.ParamsOnly);
  if (!ok) {
    Error = parser.LastError;
    return false;
  }
  Params->SetWidth(int32_t(std::nearbyint(parser.SvgWidth)));
  Params->SetHeight(int32_t(std::nearbyint(parser.SvgHeight)));
  Params->SVG_TagCount = parser.SvgTagCount;
  Params->SVG_Title = parser.SvgTitle;
  Params->SetImageCount(1);
  return true;
}

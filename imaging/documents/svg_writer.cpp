// The SVG element builders and the document writer.
#include "imaging/documents/svg_writer.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/shape_outlines.h"
#include "imaging/documents/text_wrap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/color_text.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/number_format.h"
#include "imaging/pixel/polygons.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kSeparator = 0xFFFFF;
constexpr int32_t kSeparatorClosed = 0xFFFEE;

// "%d" of a coordinate: rounded, halves to the even neighbour.
String I(double V) {
  if (!std::isfinite(V)) V = 0;
  V = std::clamp(V, -2147483648.0, 2147483647.0);
  return String::number(static_cast<long long>(std::nearbyint(V)));
}

String L(const char* Text) { return String::fromLatin1(Text); }

String Colour(TColor C) { return ColorToHexText(C == clNone ? clNone : TColor(uint32_t(C) & 0xFFFFFF), true); }

String IdPart(const String& Id) { return Id.isEmpty() ? String() : L(" id=\"") + IESVGEscape(Id) + L("\""); }

String TitlePart(const String& Title) {
  return Title.isEmpty() ? String() : L("<title>") + IESVGEscape(Title) + L("</title>");
}

String RotationPart(double Angle, double CX, double CY) {
  if (Angle == 0) return String();
  return L(" transform=\"rotate(") + I(-Angle) + L(" ") + I(CX) + L(" ") + I(CY) + L(")\"");
}

String OpacityPart(double Opacity) {
  if (Opacity < 10 && Opacity == 1) return String();
  return L(" opacity=\"") + IESVGOpacityText(Opacity) + L("\"");
}

String PointList(const std::vector<TDPoint>& Points) {
  String out;
  for (const TDPoint& p : Points) out += I(p.X) + L(",") + I(p.Y) + L(" ");
  return out.trimmed();
}

String PolyElement(const String& List, bool Closed, int32_t Width, TColor Stroke, TColor Fill, double Opacity,
                   const String& Title, const String& Id) {
  if (List.isEmpty()) return String();
  if (Closed)
    return L("<polygon") + IdPart(Id) + L(" points=\"") + List + L("\" stroke=\"") + Colour(Stroke) +
           L("\" stroke-width=\"") + String::number(Width) + L("px\" fill=\"") + Colour(Fill) + L("\"") +
           OpacityPart(Opacity) + L(">") + TitlePart(Title) + L("</polygon>");
  return L("<polyline") + IdPart(Id) + L(" points=\"") + List + L("\" stroke=\"") + Colour(Stroke) +
         L("\" stroke-width=\"") + String::number(Width) + L("px\" fill=\"none\"") + OpacityPart(Opacity) + L(">") +
         TitlePart(Title) + L("</polyline>");
}

// Whether XML 1.0 can hold the character at all.
bool XmlChar(char32_t C) {
  return C == 9 || C == 10 || C == 13 || (C >= 0x20 && C <= 0xD7FF) || (C >= 0xE000 && C <= 0xFFFD) ||
         (C >= 0x10000 && C <= 0x10FFFF);
}

bool HasTranslucentAlpha(TIEBitmap* Bitmap) {
  TIEBitmap* alpha = Bitmap->AlphaChannelOpt();
  return alpha && !alpha->SyncFull();
}

bool OpenShape(TIEShape S) {
  return S == iesBalloon || S == iesGladiator || S == iesLink || S == iesEarth || S == iesMagnifyingGlass ||
         S == iesZoomIn || S == iesZoomOut;
}

}  // namespace

String IESVGEscape(const String& Text) {
  String out;
  out.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i].unicode();
    char32_t code = c;
    if (QChar::isHighSurrogate(c) && i + 1 < Text.size() && QChar::isLowSurrogate(Text[i + 1].unicode())) {
      code = QChar::surrogateToUcs4(c, Text[i + 1].unicode());
      ++i;
    }
    if (!XmlChar(code)) continue;
    switch (code) {
      case '"': out += L("&quot;"); break;
      case '<': out += L("&lt;"); break;
      case '>': out += L("&gt;"); break;
      case '\'': out += L("&apos;"); break;
      case '&': out += L("&amp;"); break;
      case 176: out += L("&#176;"); break;
      default:
        if (code < 256)
          out += QChar(char16_t(code));
        else
          out += L("&#x") + String::number(uint32_t(code), 16).toUpper().rightJustified(4, QLatin1Char('0')) + L(";");
    }
  }
  return out;
}

String IESVGOpacityText(double Opacity) {
  if (Opacity >= 10) Opacity /= 255.0;
  if (!std::isfinite(Opacity)) Opacity = 1;
  // The library's number text, with "." whatever the user's separator.
  String text = FloatToStrDecimals(Opacity, 2, true);
  if (FormatSettings.DecimalSeparator != QLatin1Char('.')) text.replace(FormatSettings.DecimalSeparator, QLatin1Char('.'));
  return text;
}

String IECreateSVGLine(TPoint P1, TPoint P2, int32_t Width, TColor Colour_, double Opacity, const String& Title,
                       const String& Id) {
  return L("<line") + IdPart(Id) + L(" x1=\"") + I(P1.X) + L("\" y1=\"") + I(P1.Y) + L("\" x2=\"") + I(P2.X) +
         L("\" y2=\"") + I(P2.Y) + L("\" stroke=\"") + Colour(Colour_) + L("\" stroke-width=\"") +
         String::number(Width) + L("px\"") + OpacityPart(Opacity) + L(">") + TitlePart(Title) + L("</line>");
}

String IECreateSVGPolyline(std::vector<TDPoint> Points, bool Closed, int32_t Width, TColor StrokeColour,
                           TColor FillColour, double Angle, TPoint, double Opacity, const String& Title,
                           const String& Id) {
  const int32_t n = int32_t(Points.size());
  if (n == 0) return String();
  if (Angle != 0) {
    double l, t, r, b;
    GetDPointsBounds(Points, n, l, t, r, b);
    ScaleDPointsToRect(Points, n, 0, 0, 1000, 1000, false);
    RotateDPointsAboutCentroid(Points, n - 1, Angle);
    ScaleDPointsToRect(Points, n, l, t, r, b, false);
  }
  return PolyElement(PointList(Points), Closed, Width, StrokeColour, FillColour, Opacity, Title, Id);
}

String IECreateSVGPolygons(std::vector<TPoint> Points, bool Closed, int32_t Width, TColor StrokeColour,
                           TColor FillColour, double Angle, TPoint, double Opacity, const String& Title,
                           const String& Id) {
  const int32_t n = int32_t(Points.size());
  if (Angle != 0 && n > 0) {
    int32_t l, t, r, b;
    GetPointsBounds(Points, n, l, t, r, b);
    RotatePoints(Points, n, Angle, l + (r - l) / 2, t + (b - t) / 2);
    ScalePointsToRect(Points, n, l, t, r, b, false);
  }
  String out, run;
  for (int32_t i = 0; i < n; ++i) {
    const TPoint p = Points[size_t(i)];
    if (IsPointSeparator(p)) {
      const bool closedRun = Closed || (p.X == kSeparatorClosed && p.Y == kSeparatorClosed);
      out += PolyElement(run.trimmed(), closedRun, Width, StrokeColour, FillColour, Opacity, Title, Id);
      run.clear();
    } else {
      run += I(p.X) + L(",") + I(p.Y) + L(" ");
    }
  }
  if (n > 0 && !IsPointSeparator(Points[size_t(n - 1)]))
    out += PolyElement(run.trimmed(), Closed, Width, StrokeColour, FillColour, Opacity, Title, Id);
  return out;
}

String IECreateSVGPath(const std::vector<TDPoint>& Points, const std::vector<TIEPointFormat>& Formats, int32_t Width,
                       TColor StrokeColour, TColor FillColour, double Opacity, const String& Title, const String& Id) {
  const size_t n = std::min(Points.size(), Formats.size());
  if (n < 2) return String();
  String d;
  for (size_t i = 0; i < n; ++i) {
    const TDPoint& p = Points[i];
    const TIEPointFormat& f = Formats[i];
    const String pt = I(p.X) + L(",") + I(p.Y);
    switch (f.Action) {
      case iepaMoveTo: d += L("M ") + pt + L(" "); break;
      case iepaLineTo: d += L("L ") + pt + L(" "); break;
      case iepaBezierCurveTo:
        d += L("C ") + I(f.CurveX1) + L(",") + I(f.CurveY1) + L(" ") + I(f.CurveX2) + L(",") + I(f.CurveY2) + L(" ") +
             pt + L(" ");
        break;
      case iepaQuadraticCurveTo: d += L("Q ") + I(f.CurveX1) + L(",") + I(f.CurveY1) + L(" ") + pt + L(" "); break;
      case iepaArcTo:
        // The flags need blanks round them; the point follows the sweep flag.
        d += L("A ") + I(f.CurveX1) + L(",") + I(f.CurveY1) + L(" ") + I(f.CurveX2) + L(" ") +
             L(f.ArcLarge ? "1" : "0") + L(" ") + L(f.ArcSweepCW ? "1" : "0") + L(" ") + pt + L(" ");
        break;
    }
    if (f.ClosePath) d += L("Z ");
  }
  return L("<path") + IdPart(Id) + L(" d=\"") + d.trimmed() + L("\" stroke=\"") + Colour(StrokeColour) +
         L("\" stroke-width=\"") + String::number(Width) + L("px\" fill=\"") + Colour(FillColour) + L("\"") +
         OpacityPart(Opacity) + L(">") + TitlePart(Title) + L("</path>");
}

String IECreateSVGShape(TIEShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t BorderWidth,
                        TColor BorderColour, TColor FillColour, double Angle, double Opacity, int32_t ShapeModifier,
                        const String& Title, const String& Id) {
  if (!((BorderWidth != 0 && BorderColour != clNone) || FillColour != clNone)) return String();
  const int32_t cx = X + Width / 2, cy = Y + Height / 2;
  const String stroke = L("\" stroke=\"") + Colour(BorderColour) + L("\" stroke-width=\"") +
                        String::number(BorderWidth) + L("px\" fill=\"") + Colour(FillColour) + L("\"");
  if (Angle == 0 && Shape == iesEllipse)
    return L("<ellipse") + IdPart(Id) + L(" cx=\"") + I(cx) + L("px\" cy=\"") + I(cy) + L("px\" rx=\"") +
           I(Width / 2) + L("px\" ry=\"") + I(Height / 2) + L("px") + stroke + OpacityPart(Opacity) + L(">") +
           TitlePart(Title) + L("</ellipse>");
  if (Angle == 0 && (Shape == iesRectangle || Shape == iesRoundRect))
    return L("<rect") + IdPart(Id) + L(" x=\"") + I(X) + L("px\" y=\"") + I(Y) + L("px\" width=\"") + I(Width) +
           L("px\" height=\"") + I(Height) + L("px") + (Shape == iesRoundRect ? L("\" rx=\"20px\" ry=\"20px") : String()) +
           stroke + OpacityPart(Opacity) + L(">") + TitlePart(Title) + L("</rect>");
  TIEDPointArray points;
  int32_t count = 0;
  const double aspect = Height == 0 ? 1.0 : double(Width) / Height;
  GetShapePoints(points, count, Shape, X, Y, Width, Height, int32_t(std::nearbyint(-Angle)), false, ShapeModifier,
                 aspect);
  count = std::clamp<int32_t>(count, 0, int32_t(points.size()));
  points.resize(size_t(count));
  // Separator points of the outline end one sub-outline and start the next.
  std::vector<TPoint> ints;
  ints.reserve(points.size());
  for (const TDPoint& p : points) {
    if ((p.X == kSeparator && p.Y == kSeparator) || (p.X == kSeparatorClosed && p.Y == kSeparatorClosed))
      ints.push_back({int32_t(p.X), int32_t(p.Y)});
    else
      ints.push_back({int32_t(std::nearbyint(p.X)), int32_t(std::nearbyint(p.Y))});
  }
  const bool closed = !OpenShape(Shape);
  const bool separated = std::any_of(ints.begin(), ints.end(), [](const TPoint& p) { return IsPointSeparator(p); });
  if (separated)
    return IECreateSVGPolygons(ints, closed, BorderWidth, BorderColour, closed ? FillColour : clNone, 0, {cx, cy},
                               Opacity, Title, Id);
  return IECreateSVGPolyline(points, closed, BorderWidth, BorderColour, FillColour, 0, {cx, cy}, Opacity, Title, Id);
}

String IECreateSVGImage(TIEBitmap* Bitmap, int32_t FileType, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                        int32_t BorderWidth, TColor BorderColour, double Angle, double Opacity, const String& Title,
                        const String& Id) {
  if (!Bitmap || Bitmap->Width() <= 1 || Bitmap->Height() <= 1) return String();
  const int32_t type = FileType > 0 ? FileType : HasTranslucentAlpha(Bitmap) ? 8 : 3;
  // The encoder may convert what it writes: it works on a copy.
  TIEBitmap copy;
  copy.Assign(Bitmap);
  copy.SetFileType(type);
  const String data = String::fromLatin1(copy.AsBase64());
  String out = L("<image") + IdPart(Id) + L(" x=\"") + I(X) + L("px\" y=\"") + I(Y) + L("px\" width=\"") + I(Width) +
               L("px\" height=\"") + I(Height) + L("px\" xlink:href=\"data:") + data + L("\"") +
               RotationPart(Angle, X + Width / 2, Y + Height / 2) + OpacityPart(Opacity) + L(" alt=\"") +
               IESVGEscape(Title) + L("\">") + TitlePart(Title) + L("</image>");
  out += IECreateSVGShape(iesRectangle, X, Y, Width, Height, BorderWidth, BorderColour, clNone, Angle, Opacity, 0,
                          String(), String());
  return out;
}

namespace {

struct TTextBand {
  double X, Y, W, H;
  TIEAlignment Alignment;
  TIELayout Layout;
  int32_t Margin;
};

String TextElement(const String& Line, const TFont& Font, const TTextBand& B, double Angle, double CX, double CY,
                   double Opacity, const String& Title, const String& Id) {
  double x, y;
  const char* anchor;
  switch (B.Alignment) {
    case iejLeft: x = B.X + B.Margin, anchor = "start"; break;
    case iejRight: x = B.X + B.W - B.Margin, anchor = "end"; break;
    default: x = B.X + B.W / 2, anchor = "middle";
  }
  const char* baseline;
  switch (B.Layout) {
    case ielTop: y = B.Y + B.Margin, baseline = " dominant-baseline=\"text-before-edge\""; break;
    case ielBottom: y = B.Y + B.H - B.Margin, baseline = " dominant-baseline=\"baseline\""; break;
    default: y = B.Y + B.H / 2, baseline = " dominant-baseline=\"middle\"";
  }
  String family = Font.Name;
  if (family.contains(QLatin1Char(' '))) family = L("'") + family + L("'");
  family += L(", Arial, Helvetica");
  String style;
  if (Font.Style.Contains(fsItalic)) style += L(" font-style=\"italic\"");
  if (Font.Style.Contains(fsBold)) style += L(" font-weight=\"bold\"");
  style += RotationPart(Angle, CX, CY) + OpacityPart(Opacity);
  return L("<text") + IdPart(Id) + L(" x=\"") + I(x) + L("px\" y=\"") + I(y) + L("px\" text-anchor=\"") + L(anchor) +
         L("\"") + L(baseline) + L(" font-family=\"") + IESVGEscape(family) + L("\" font-size=\"") +
         String::number(Font.Size()) + L("pt\" fill=\"") + Colour(Font.Color) + L("\"") + style + L(">") +
         IESVGEscape(Line) + TitlePart(Title) + L("</text>");
}

}  // namespace

String IECreateSVGText(const String& Text, const TFont& Font, const TRect& Rect, TIEAlignment Alignment,
                       TIELayout Layout, double Angle, int32_t Margin, double Opacity, const String& Title,
                       const String& Id) {
  TBitmap measure(100, 100);
  measure.Canvas()->SetFont(Font);
  int32_t lineHeight = 0;
  auto width = [&](const String& S) {
    const TSize size = measure.Canvas()->TextExtent(S);
    lineHeight = size.cy;
    return size.cx;
  };
  const String whole = Text.trimmed();
  const double cx = Rect.Left + (Rect.Right - Rect.Left) / 2.0, cy = Rect.Top + (Rect.Bottom - Rect.Top) / 2.0;
  double top = Rect.Top + Margin;
  String out;
  auto emitLine = [&](const String& Line) {
    if (!whole.isEmpty()) {
      if (Line == whole) {
        out += TextElement(Line, Font,
                           {double(Rect.Left), double(Rect.Top), double(Rect.Right - Rect.Left),
                            double(Rect.Bottom - Rect.Top), Alignment, Layout, Margin},
                           Angle, cx, cy, Opacity, Title, Id);
      } else {
        out += TextElement(Line, Font,
                           {double(Rect.Left + Margin), top, double(Rect.Right - Rect.Left - 2 * Margin),
                            Rect.Bottom - top, Alignment, ielTop, 0},
                           Angle, cx, cy, Opacity, Title, Id);
      }
    }
    top += lineHeight;
  };
  IEWrapTextLines(Text, Rect.Left, Rect.Right - Margin, width, emitLine);
  return out;
}

String IEWrapSVGLink(const String& Element, const String& URL) {
  if (URL.isEmpty()) return Element;
  return L("<a href=\"") + IESVGEscape(URL) + L("\">") + Element + L("</a>");
}

QByteArray IESVGDocumentText(const std::vector<String>& Body, const TRect& Bounds, const String& Title) {
  if (Body.empty()) return QByteArray();
  const int32_t w = Bounds.Right - Bounds.Left, h = Bounds.Bottom - Bounds.Top;
  std::vector<String> lines;
  lines.push_back(L("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"));
  lines.push_back(L("<svg width=\"") + String::number(w) + L("px\" height=\"") + String::number(h) +
                  L("px\" viewBox=\"") + String::number(Bounds.Left) + L(" ") + String::number(Bounds.Top) + L(" ") +
                  String::number(w) + L(" ") + String::number(h) +
                  L("\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" "
                    "xmlns:xlink=\"http://www.w3.org/1999/xlink\">"));
  const String attribution = IEGetGlobalSettings() ? IEGetGlobalSettings()->AttributionStr() : String();
  // A comment may not hold "--".
  if (!attribution.isEmpty())
    lines.push_back(L("<!-- ") + IESVGEscape(attribution).replace(L("--"), L("- -")) + L(" -->"));
  if (!Title.isEmpty()) lines.push_back(TitlePart(Title));
  for (const String& b : Body) lines.push_back(b);
  lines.push_back(L("</svg>"));
  QByteArray out;
  for (const String& l : lines) out += l.toUtf8() + "\r\n";
  return out;
}

void IEWriteSVGDocument(const String& FileName, TStream* Stream, TIEBitmap* Bitmap, int32_t FileType,
                        const String& Title, TProgressRec& Progress) {
  std::vector<String> body;
  TRect bounds{0, 0, 0, 0};
  if (Bitmap) {
    const String image = IECreateSVGImage(Bitmap, FileType, 0, 0, Bitmap->Width(), Bitmap->Height(), 1, clNone, 0, 1,
                                          String(), String());
    if (!image.isEmpty()) body.push_back(image);
    bounds = TRect{0, 0, Bitmap->Width(), Bitmap->Height()};
  }
  IEStoreSVGDocument(FileName, Stream, body, bounds, Title, Progress);
}

void IEStoreSVGDocument(const String& FileName, TStream* Stream, const std::vector<String>& Body,
                        const TRect& Bounds, const String& Title, TProgressRec& Progress) {
  const QByteArray text = IESVGDocumentText(Body, Bounds, Title);
  if (text.isEmpty()) {
    ProgressFail(Progress, "Nothing visible to write as SVG");
    ProgressSetAbort(Progress);
    return;
  }
  if (Stream) {
    Stream->WriteBuffer(text.constData(), text.size());
    return;
  }
  SafeSaveToFileOrRaise(FileName, text.constData(), size_t(text.size()));
}

void IEWriteSVGStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  IEWriteSVGDocument(String(), Stream, Bitmap, Params->SVG_ImageCompression, Params->SVG_Title, Progress);
}

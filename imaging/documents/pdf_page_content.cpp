// The vector drawing calls of TIEPDFBuilder: text in three forms, poly-lines
// and polygons, ellipses and the shapes of the shape library. Each call
// builds one piece of content-stream text from the operator fragments below,
// wrapped in a save and restore of the graphics state, and appends it to the
// current page.
#include "imaging/documents/pdf_builder.h"

#include "imaging/container/shape_outlines.h"
#include "imaging/documents/pdf_objects.h"
#include "imaging/documents/text_wrap.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/code_page.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int32_t kSeparator = 0xFFFFF;        // between sub-paths
constexpr int32_t kSeparatorClosed = 0xFFFEE;  // after a sub-path that is closed

const char* const kStandardFonts[14] = {
    "Times-Roman", "Times-Bold",       "Times-Italic",    "Times-BoldItalic",     "Helvetica",
    "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Courier", "Courier-Bold",
    "Courier-Oblique", "Courier-BoldOblique", "Symbol", "ZapfDingbats"};

std::string F(double V) { return PDFFixed2(V); }

std::string Translate(double X, double Y) { return std::string("\n1. 0. 0. 1. ") + F(X) + " " + F(Y) + " cm"; }

std::string Rotate(double Angle) {
  if (Angle == 0) return std::string();
  const double a = Angle * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  return std::string("\n") + F(c) + " " + F(s) + " " + F(-s) + " " + F(c) + " 0 0 cm";
}

std::string Rgb(TColor Color, const char* Op) {
  const uint32_t c = uint32_t(ColorToRGB(Color));
  return std::string("\n") + F((c & 0xFF) / 255.0) + " " + F(((c >> 8) & 0xFF) / 255.0) + " " + F(((c >> 16) & 0xFF) / 255.0) +
         std::string(" ") + Op;
}

std::string PolyLine(const std::vector<TDPoint>& Points) {
  std::string out;
  for (size_t i = 0; i < Points.size(); ++i) {
    if (i == 0) out += '\n';
    out += F(Points[i].X);
    out += ' ';
    out += F(Points[i].Y);
    out += i == 0 ? " m " : " l ";
  }
  return out;
}

int32_t OpacityLevel(double Opacity) {
  const double v = std::trunc(Opacity * 255.0);
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : int32_t(v);
}

bool SameText(const String& A, const char* B) { return A.compare(String::fromLatin1(B), Qt::CaseInsensitive) == 0; }

String StyledName(bool Bold, bool Italic, const char* Both, const char* BoldOnly, const char* Plain,
                  const char* ItalicOnly) {
  return String::fromLatin1(Bold && Italic ? Both : Bold ? BoldOnly : Italic ? ItalicOnly : Plain);
}

// Splits an integer point list at its separator points into runs, each with
// whether it is closed.
template <class Draw>
void ForEachRun(const TPoint* Points, int32_t PointCount, bool Closed, Draw&& DrawRun) {
  std::vector<TDPoint> run;
  for (int32_t i = 0; i < PointCount; ++i) {
    const TPoint p = Points[i];
    const bool sep = (p.X == kSeparator && p.Y == kSeparator) || (p.X == kSeparatorClosed && p.Y == kSeparatorClosed);
    if (sep) {
      DrawRun(run, Closed || p.X == kSeparatorClosed);
      run.clear();
    } else {
      run.push_back({double(p.X), double(p.Y)});
    }
  }
  DrawRun(run, Closed);
}

}  // namespace

// ---- Opacity states and fonts ------------------------------------------------

void TIEPDFBuilder::AddExtGState(const std::string& Name, const char* Key, double Opacity) {
  auto* state = new TIEPDFDictionaryObject();
  state->Add(Key, new TIEPDFRealObject(Opacity));
  ResourceDictionary("ExtGState")->Add(Name, state);
}

std::string TIEPDFBuilder::StrokeOpacityState(double Opacity) {
  const int32_t level = OpacityLevel(Opacity);
  const std::string name = std::string("GSS") + std::to_string(level);
  if (!fUsedStrokeTransps[size_t(level)]) {
    AddExtGState(name, "CA", std::clamp(Opacity, 0.0, 1.0));
    fUsedStrokeTransps[size_t(level)] = true;
  }
  return name;
}

std::string TIEPDFBuilder::FillOpacityState(double Opacity) {
  const int32_t level = OpacityLevel(Opacity);
  const std::string name = std::string("GSF") + std::to_string(level);
  if (!fUsedFillTransps[size_t(level)]) {
    AddExtGState(name, "ca", std::clamp(Opacity, 0.0, 1.0));
    fUsedFillTransps[size_t(level)] = true;
  }
  return name;
}

int32_t TIEPDFBuilder::RegisterFont(const std::string& BaseName) {
  fFonts.push_back(BaseName);
  const int32_t number = int32_t(fFonts.size()) - 1;
  auto* font = new TIEPDFDictionaryObject();
  font->Add("Type", new TIEPDFNameObject("Font"));
  font->Add("Subtype", new TIEPDFNameObject("Type1"));
  font->Add("BaseFont", new TIEPDFNameObject(BaseName));
  font->Add("Encoding", new TIEPDFNameObject("WinAnsiEncoding"));
  std::string resource(1, 'F');
  resource += std::to_string(number);
  ResourceDictionary("Font")->Add(resource, font);
  return number;
}

String IEPDFStandardFontName(const String& Name, TFontStyles Style, bool DefaultToHelvetica) {
  if (Style.Empty())
    for (const char* f : kStandardFonts)
      if (SameText(Name, f)) return String::fromLatin1(f);
  if ((DefaultToHelvetica && SameText(Name, "Symbol")) || SameText(Name, "ZapfDingbats")) return Name;
  const bool bold = Style.Contains(fsBold), italic = Style.Contains(fsItalic);
  const String upper = Name.toUpper();
  if (upper.startsWith(QStringLiteral("TIMES")))
    return StyledName(bold, italic, "Times-BoldItalic", "Times-Bold", "Times-Roman", "Times-Italic");
  if (upper.contains(QStringLiteral("COURIER")))
    return StyledName(bold, italic, "Courier-BoldOblique", "Courier-Bold", "Courier", "Courier-Oblique");
  if (DefaultToHelvetica || SameText(Name, "Helvetica") || SameText(Name, "Arial"))
    return StyledName(bold, italic, "Helvetica-BoldOblique", "Helvetica-Bold", "Helvetica", "Helvetica-Oblique");
  return String();
}

// ---- Text ----------------------------------------------------------------------

void TIEPDFBuilder::AddText(double X, double Y, const String& Text, double FontSize, const String& FontName,
                            double Rotation, TColor FillColor, double FillOpacity, TColor BorderColor,
                            double BorderOpacity, TIEPDFRenderingMode RenderingMode, double LineWidth) {
  RequirePage();
  int32_t fontNumber = 0;
  const auto known = std::find_if(fFonts.begin(), fFonts.end(), [&](const std::string& f) {
    return SameText(FontName, f.c_str());
  });
  if (known != fFonts.end()) {
    fontNumber = int32_t(known - fFonts.begin());
  } else {
    for (const char* f : kStandardFonts)
      if (FontName == String::fromLatin1(f)) fontNumber = RegisterFont(f);
  }
  Y += FontSize;
  FlipToPageY(fPageIndex, Y);
  std::string t = "\nq";
  t += Translate(X, Y);
  t += Rotate(Rotation);
  t += Rgb(FillColor, "rg");
  t += std::string("\n/") + FillOpacityState(FillOpacity) + " gs";
  t += Rgb(BorderColor, "RG");
  t += std::string("\n/") + StrokeOpacityState(BorderOpacity) + " gs";
  t += std::string("\n") + F(LineWidth) + " w";
  t += std::string("\nBT\n/F") + std::to_string(fontNumber) + " " + F(FontSize) + " Tf\n" + std::to_string(int(RenderingMode)) +
       std::string(" Tr\n(") + EscapePDFString(StringToAnsi(Text)) + ") Tj\nET";
  t += "\nQ";
  AppendPageContent(fPageIndex, t);
}

void TIEPDFBuilder::AddText(double X, double Y, const String& Text, double FontSize, const TFont& Font,
                            double Rotation, double Opacity) {
  const String name = IEPDFStandardFontName(Font.Name, Font.Style, true);
  AddText(X, Y, Text, FontSize, name, Rotation, Font.Color, Opacity, Font.Color, Opacity, iepdfFillText, 1);
}

void TIEPDFBuilder::AddText(const TRect& Rect, const String& Text, double FontSize, const TFont& Font,
                            double Rotation, double Opacity) {
  TBitmap measure(100, 100);
  TFont f = Font;
  f.SetHeight(-int32_t(std::trunc(FontSize)));
  measure.Canvas()->SetFont(f);
  const double x = Rect.Left;
  double y = Rect.Top;
  int32_t lastHeight = 0;
  auto extent = [&](const String& S) {
    const TSize size = measure.Canvas()->TextExtent(S);
    lastHeight = size.cy;
    return size.cx;
  };
  auto emitLine = [&](const String& Line) {
    if (!Line.trimmed().isEmpty()) AddText(x, y, Line, FontSize, Font, Rotation, Opacity);
    y += lastHeight;
  };
  IEWrapTextLines(Text, Rect.Left, Rect.Right, extent, emitLine);
}

// ---- Paths -----------------------------------------------------------------------

void TIEPDFBuilder::AddLinePath(std::vector<TDPoint> Points, bool Closed, TColor LineColor, double LineWidth,
                                double LineOpacity, TIEPDFEndingCap EndingCap, bool Filled, TColor FillColor,
                                double FillOpacity) {
  RequirePage();
  for (TDPoint& p : Points) FlipToPageY(fPageIndex, p.Y);
  if (LineColor == clNone || LineWidth == 0) LineOpacity = 0;
  std::string t = "\nq";
  t += Rgb(LineColor, "RG");
  t += std::string("\n/") + StrokeOpacityState(LineOpacity) + " gs";
  t += std::string("\n") + F(LineWidth) + " w";
  t += PolyLine(Points);
  t += std::string("\n") + std::to_string(int(EndingCap)) + " J";
  if (Filled && FillColor != clNone) {
    t += Rgb(FillColor, "rg");
    t += std::string("\n/") + FillOpacityState(FillOpacity) + " gs";
    if (Closed) t += "\nh";
    t += "\nB";
  } else {
    if (Closed) t += "\nh";
    t += "\nS";
  }
  t += "\nQ";
  AppendPageContent(fPageIndex, t);
}

void TIEPDFBuilder::AddLinePath(const TPoint* Points, int32_t PointCount, bool Closed, TColor LineColor,
                                double LineWidth, double LineOpacity, TIEPDFEndingCap EndingCap, bool Filled,
                                TColor FillColor, double FillOpacity) {
  if (Points == nullptr) PointCount = 0;
  ForEachRun(Points, PointCount, Closed, [&](const std::vector<TDPoint>& Run, bool RunClosed) {
    AddLinePath(Run, RunClosed, LineColor, LineWidth, LineOpacity, EndingCap, Filled, FillColor, FillOpacity);
  });
}

void TIEPDFBuilder::AddEllipse(double X1, double Y1, double X2, double Y2, TColor LineColor, double LineWidth,
                               double LineOpacity, bool Filled, TColor FillColor, double FillOpacity) {
  RequirePage();
  FlipToPageY(fPageIndex, Y1);
  FlipToPageY(fPageIndex, Y2);
  if (LineColor == clNone || LineWidth == 0) LineOpacity = 0;
  // The control-point distance of a quarter circle drawn with one cubic curve.
  constexpr double kKappa = 0.552284749831;
  const double cx = (X1 + X2) / 2, cy = (Y1 + Y2) / 2;
  const double kx = kKappa * std::fabs(X2 - X1) / 2, ky = kKappa * std::fabs(Y2 - Y1) / 2;
  auto curve = [](double a, double b, double c, double d, double e, double f) {
    return std::string("\n") + F(a) + " " + F(b) + " " + F(c) + " " + F(d) + " " + F(e) + " " + F(f) + " c";
  };
  std::string t = "\nq";
  t += Rgb(LineColor, "RG");
  t += std::string("\n/") + StrokeOpacityState(LineOpacity) + " gs";
  t += std::string("\n") + F(LineWidth) + " w";
  t += std::string("\n") + F(X1) + " " + F(cy) + " m";
  t += curve(X1, cy + ky, cx - kx, Y1, cx, Y1);
  t += curve(cx + kx, Y1, X2, cy + ky, X2, cy);
  t += curve(X2, cy - ky, cx + kx, Y2, cx, Y2);
  t += curve(cx - kx, Y2, X1, cy - ky, X1, cy);
  if (Filled && FillColor != clNone) {
    t += Rgb(FillColor, "rg");
    t += std::string("\n/") + FillOpacityState(FillOpacity) + " gs";
    t += "\nB";
  } else {
    t += "\nh\nS";
  }
  t += "\nQ";
  AppendPageContent(fPageIndex, t);
}

void TIEPDFBuilder::AddShape(double X1, double Y1, double X2, double Y2, TIEShape Shape, int32_t Angle,
                             TColor LineColor, double LineWidth, double LineOpacity, bool Filled, TColor FillColor,
                             double FillOpacity) {
  if (Shape == iesEllipse)
    return AddEllipse(X1, Y1, X2, Y2, LineColor, LineWidth, LineOpacity, Filled, FillColor, FillOpacity);
  RequirePage();
  TIEDPointArray points;
  int32_t count = 0;
  // A box of no height has no aspect ratio; 1 stands for "width / height".
  const double height = Y2 - Y1;
  const double aspect = height == 0 ? 1.0 : std::nearbyint((X2 - X1) / height);
  GetShapePoints(points, count, Shape, int32_t(std::nearbyint(X1)), int32_t(std::nearbyint(Y1)),
                 int32_t(std::nearbyint(X2 - X1)), int32_t(height == 0 ? 0 : std::nearbyint(height)), Angle, false, 0,
                 aspect);
  const bool closed = Shape != iesBalloon && Shape != iesGladiator && Shape != iesLink && Shape != iesEarth &&
                      Shape != iesMagnifyingGlass && Shape != iesZoomIn && Shape != iesZoomOut;
  count = std::clamp<int32_t>(count, 0, int32_t(points.size()));
  std::vector<TDPoint> run;
  auto flush = [&](bool RunClosed) {
    AddLinePath(run, RunClosed, LineColor, LineWidth, LineOpacity, iepdfButtCaps, Filled, FillColor, FillOpacity);
    run.clear();
  };
  for (int32_t i = 0; i < count; ++i) {
    const TDPoint p = points[size_t(i)];
    if ((p.X == kSeparator && p.Y == kSeparator) || (p.X == kSeparatorClosed && p.Y == kSeparatorClosed)) {
      flush(closed || p.X == kSeparatorClosed);
    } else {
      run.push_back(p);
    }
  }
  flush(closed);
}

// The SVG reader: a tokenizer into a small element tree, then a walk that
// resolves styles and transforms and paints every drawable element with
// QPainter.
#include "imaging/documents/svg_import.h"

#include "imaging/documents/svg_element_sink.h"
#include "imaging/layers/layer.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/size_and_units.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/streams.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringConverter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// ---- Limits ------------------------------------------------------------------

// Deeper nesting than any drawing needs; it also bounds the recursion.
constexpr int32_t kMaxDepth = 128;
// Elements the tokenizer keeps at most, whatever the settings say.
constexpr int32_t kMaxNodes = 200000;
// Nested use elements, and the elements all use expansions may add.
constexpr int32_t kMaxUseDepth = 16;
// Characters of one text run drawn at most.
constexpr qsizetype kMaxTextRun = 4096;
// Bytes of SVG text read at most.
constexpr int64_t kMaxTextBytes = 64LL << 20;

struct TSVGError {
  String Message;
};

[[noreturn]] void Fail(const String& Message) { throw TSVGError{Message}; }
[[noreturn]] void Fail(const char* Message) { throw TSVGError{String::fromLatin1(Message)}; }

// ---- Element tree ------------------------------------------------------------

struct TNode {
  String Name;  // empty: a piece of text
  String Text;  // of a text piece
  std::vector<std::pair<String, String>> Attrs;
  std::vector<std::unique_ptr<TNode>> Children;
  TNode* Parent = nullptr;

  const String* Attr(const QString& Key) const {
    for (const auto& [k, v] : Attrs)
      if (k == Key) return &v;
    return nullptr;
  }
  String AttrOr(const QString& Key, const String& Default = String()) const {
    const String* v = Attr(Key);
    return v ? *v : Default;
  }
  // All text below, in order.
  String InnerText() const {
    String out;
    for (const auto& c : Children) out += c->Name.isEmpty() ? c->Text : c->InnerText();
    return out;
  }
};

String DecodeEntities(QStringView Text) {
  if (!Text.contains(QLatin1Char('&'))) return Text.toString();
  String out;
  out.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size(); ++i) {
    if (Text[i] != QLatin1Char('&')) {
      out += Text[i];
      continue;
    }
    const qsizetype end = Text.indexOf(QLatin1Char(';'), i);
    if (end < 0 || end - i > 12) {
      out += Text[i];
      continue;
    }
    const QStringView name = Text.mid(i + 1, end - i - 1);
    char32_t code = 0;
    if (name == u"amp") code = '&';
    else if (name == u"lt") code = '<';
    else if (name == u"gt") code = '>';
    else if (name == u"quot") code = '"';
    else if (name == u"apos") code = '\'';
    else if (name == u"nbsp") code = 0xA0;
    else if (name.startsWith(u"#x") || name.startsWith(u"#X")) {
      bool ok = false;
      code = char32_t(name.mid(2).toUInt(&ok, 16));
      if (!ok) code = 0;
    } else if (name.startsWith(u"#")) {
      bool ok = false;
      code = char32_t(name.mid(1).toUInt(&ok, 10));
      if (!ok) code = 0;
    }
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      // Not an entity we know (a document's own entities are not expanded).
      out += Text.mid(i, end - i + 1);
    } else {
      out += QString::fromUcs4(&code, 1);
    }
    i = end;
  }
  return out;
}

class TTokenizer {
 public:
  TTokenizer(const String& Text, int32_t& Nodes) : fT(Text), fNodes(Nodes) {}

  std::unique_ptr<TNode> Run() {
    auto root = std::make_unique<TNode>();
    root->Name = QStringLiteral("#document");
    std::vector<TNode*> open{root.get()};
    while (fP < fT.size()) {
      const qsizetype lt = fT.indexOf(QLatin1Char('<'), fP);
      if (lt < 0) {
        AddText(open.back(), fT.mid(fP));
        break;
      }
      if (lt > fP) AddText(open.back(), fT.mid(fP, lt - fP));
      fP = lt;
      if (Starts(u"<!--")) {
        SkipPast(u"-->");
      } else if (Starts(u"<![CDATA[")) {
        const qsizetype end = fT.indexOf(QStringLiteral("]]>"), fP);
        if (end < 0) Fail(QStringLiteral("No closure at %1").arg(fP + 1));
        AddRawText(open.back(), fT.mid(fP + 9, end - fP - 9));
        fP = end + 3;
      } else if (Starts(u"<?")) {
        SkipPast(u"?>");
      } else if (Starts(u"<!")) {
        SkipDeclaration();
      } else if (Starts(u"</")) {
        const qsizetype gt = fT.indexOf(QLatin1Char('>'), fP);
        if (gt < 0) Fail(QStringLiteral("No closure at %1").arg(fP + 1));
        const String name = fT.mid(fP + 2, gt - fP - 2).trimmed();
        if (open.size() < 2 || open.back()->Name != name)
          Fail(QStringLiteral("Unexpected tag closure at %1").arg(fP + 1));
        open.pop_back();
        fP = gt + 1;
      } else {
        bool selfClosing = false;
        auto node = ReadOpening(selfClosing);
        node->Parent = open.back();
        TNode* raw = node.get();
        open.back()->Children.push_back(std::move(node));
        if (!selfClosing) {
          if (int32_t(open.size()) > kMaxDepth) Fail("SVG elements are nested too deeply");
          open.push_back(raw);
        }
      }
    }
    return root;
  }

 private:
  bool Starts(const char16_t* S) const { return QStringView(fT).mid(fP).startsWith(QStringView(S)); }

  void SkipPast(const char16_t* Closer) {
    const qsizetype end = fT.indexOf(QStringView(Closer), fP);
    if (end < 0) Fail(QStringLiteral("No closure at %1").arg(fP + 1));
    fP = end + QStringView(Closer).size();
  }

  // <!DOCTYPE ...> with an internal subset in brackets. Entity declarations
  // in it are not expanded.
  void SkipDeclaration() {
    int32_t brackets = 0;
    for (qsizetype i = fP + 2; i < fT.size(); ++i) {
      const QChar c = fT[i];
      if (c == QLatin1Char('[')) ++brackets;
      else if (c == QLatin1Char(']')) --brackets;
      else if (c == QLatin1Char('>') && brackets <= 0) {
        fP = i + 1;
        return;
      }
    }
    Fail(QStringLiteral("No closure at %1").arg(fP + 1));
  }

  void AddText(TNode* Parent, const String& Raw) { AddRawText(Parent, DecodeEntities(Raw)); }

  void AddRawText(TNode* Parent, const String& Text) {
    if (Text.isEmpty()) return;
    auto t = std::make_unique<TNode>();
    t->Text = Text;
    t->Parent = Parent;
    Count();
    Parent->Children.push_back(std::move(t));
  }

  void Count() {
    if (++fNodes > kMaxNodes) Fail("Max tag count exceeded");
  }

  static bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

  std::unique_ptr<TNode> ReadOpening(bool& SelfClosing) {
    const qsizetype start = fP;
    qsizetype i = fP + 1;
    while (i < fT.size() && !IsSpace(fT[i]) && fT[i] != u'>' && fT[i] != u'/') ++i;
    auto node = std::make_unique<TNode>();
    node->Name = fT.mid(fP + 1, i - fP - 1);
    if (node->Name.isEmpty()) Fail(QStringLiteral("Invalid tag at %1").arg(start + 1));
    Count();
    for (;;) {
      while (i < fT.size() && IsSpace(fT[i])) ++i;
      if (i >= fT.size()) Fail(QStringLiteral("No closure at %1").arg(start + 1));
      if (fT[i] == u'>') {
        fP = i + 1;
        return node;
      }
      if (fT[i] == u'/') {
        if (i + 1 < fT.size() && fT[i + 1] == u'>') {
          SelfClosing = true;
          fP = i + 2;
          return node;
        }
        ++i;
        continue;
      }
      const qsizetype nameStart = i;
      while (i < fT.size() && !IsSpace(fT[i]) && fT[i] != u'=' && fT[i] != u'>' && fT[i] != u'/') ++i;
      const String key = fT.mid(nameStart, i - nameStart);
      while (i < fT.size() && IsSpace(fT[i])) ++i;
      String value;
      if (i < fT.size() && fT[i] == u'=') {
        ++i;
        while (i < fT.size() && IsSpace(fT[i])) ++i;
        if (i < fT.size() && (fT[i] == u'"' || fT[i] == u'\'')) {
          const QChar quote = fT[i];
          const qsizetype end = fT.indexOf(quote, i + 1);
          if (end < 0) Fail(QStringLiteral("No closure at %1").arg(start + 1));
          value = DecodeEntities(QStringView(fT).mid(i + 1, end - i - 1));
          i = end + 1;
        } else {
          const qsizetype vs = i;
          while (i < fT.size() && !IsSpace(fT[i]) && fT[i] != u'>') ++i;
          value = DecodeEntities(QStringView(fT).mid(vs, i - vs));
        }
      }
      if (!key.isEmpty()) node->Attrs.emplace_back(key, value);
    }
  }

  const String& fT;
  qsizetype fP = 0;
  int32_t& fNodes;
};

// ---- Numbers, lengths and colours --------------------------------------------

// Reads a number at Pos of Text (after blanks and commas); nullopt when none.
std::optional<double> ReadNumber(QStringView Text, qsizetype& Pos) {
  while (Pos < Text.size() && (Text[Pos].isSpace() || Text[Pos] == u',')) ++Pos;
  const qsizetype start = Pos;
  if (Pos < Text.size() && (Text[Pos] == u'-' || Text[Pos] == u'+')) ++Pos;
  bool digits = false, dot = false;
  while (Pos < Text.size()) {
    const QChar c = Text[Pos];
    if (c.isDigit()) digits = true;
    else if (c == u'.' && !dot) dot = true;
    else break;
    ++Pos;
  }
  if (digits && Pos < Text.size() && (Text[Pos] == u'e' || Text[Pos] == u'E')) {
    qsizetype e = Pos + 1;
    if (e < Text.size() && (Text[e] == u'-' || Text[e] == u'+')) ++e;
    if (e < Text.size() && Text[e].isDigit()) {
      Pos = e;
      while (Pos < Text.size() && Text[Pos].isDigit()) ++Pos;
    }
  }
  if (!digits) {
    Pos = start;
    return std::nullopt;
  }
  bool ok = false;
  const double v = Text.mid(start, Pos - start).toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::vector<double> Numbers(QStringView Text) {
  std::vector<double> out;
  qsizetype p = 0;
  while (auto v = ReadNumber(Text, p)) {
    out.push_back(*v);
    if (out.size() > 100000) break;
  }
  return out;
}

// A length in user units; Reference is what 100% stands for, FontSize what
// 1em is.
double Length(const String& Text, double Reference, double FontSize = 16, double Default = 0) {
  const QStringView t = QStringView(Text).trimmed();
  qsizetype p = 0;
  const auto v = ReadNumber(t, p);
  if (!v) return Default;
  const QStringView unit = t.mid(p).trimmed();
  double f = 1;
  if (unit == u"%") f = Reference / 100.0;
  else if (unit == u"pt") f = 96.0 / 72.0;
  else if (unit == u"pc") f = 16;
  else if (unit == u"mm") f = 96.0 / 25.4;
  else if (unit == u"cm") f = 96.0 / 2.54;
  else if (unit == u"in") f = 96;
  else if (unit == u"em") f = FontSize;
  else if (unit == u"ex") f = FontSize / 2;
  const double r = *v * f;
  return std::isfinite(r) ? r : Default;
}

std::optional<QColor> ParseColour(const String& Raw, const QColor& Current) {
  const String t = Raw.trimmed();
  if (t.isEmpty()) return std::nullopt;
  if (t.compare(QLatin1String("currentColor"), Qt::CaseInsensitive) == 0) return Current;
  if (t.startsWith(QLatin1String("rgb"), Qt::CaseInsensitive)) {
    const qsizetype open = t.indexOf(u'('), close = t.indexOf(u')');
    if (open < 0 || close < open) return std::nullopt;
    const QStringList parts = t.mid(open + 1, close - open - 1).split(u',');
    if (parts.size() < 3) return std::nullopt;
    int c[3];
    for (int i = 0; i < 3; ++i) {
      const String p = parts[i].trimmed();
      const double v = p.endsWith(u'%') ? p.chopped(1).toDouble() * 2.55 : p.toDouble();
      c[i] = std::clamp(int(std::lround(v)), 0, 255);
    }
    return QColor(c[0], c[1], c[2]);
  }
  const QColor named = QColor::fromString(t);
  if (named.isValid()) return QColor(named.red(), named.green(), named.blue());
  return std::nullopt;
}

// ---- Styles -------------------------------------------------------------------

struct TPaint {
  bool None = false;
  QColor Colour = Qt::black;
  String Url;  // a gradient's id
};

struct TStyle {
  TPaint Fill;
  TPaint Stroke{true, Qt::black, {}};
  double FillOpacity = 1, StrokeOpacity = 1, StrokeWidth = 1;
  double Opacity = 1;  // accumulated from the enclosing elements
  QColor Colour = Qt::black;
  String FontFamily = QStringLiteral("sans-serif");
  double FontSize = 16;
  bool Bold = false, Italic = false;
  String Anchor = QStringLiteral("start");
  bool Hidden = false;
  bool Displayed = true;
};

// Properties of the element: its presentation attributes, then its style
// attribute, which wins.
std::vector<std::pair<String, String>> Properties(const TNode& N) {
  static const char* const kNames[] = {"fill", "stroke", "fill-opacity", "stroke-opacity", "stroke-width",
                                       "opacity", "color", "font-family", "font-size", "font-weight",
                                       "font-style", "text-anchor", "display", "visibility"};
  std::vector<std::pair<String, String>> out;
  for (const auto& [k, v] : N.Attrs)
    for (const char* n : kNames)
      if (k == QLatin1String(n)) out.emplace_back(k, v);
  if (const String* style = N.Attr(QStringLiteral("style")))
    for (const QString& decl : style->split(u';')) {
      const qsizetype colon = decl.indexOf(u':');
      if (colon <= 0) continue;
      out.emplace_back(decl.left(colon).trimmed(), decl.mid(colon + 1).trimmed());
    }
  return out;
}

TPaint ParsePaint(const String& V, const QColor& Current, const TPaint& Inherited) {
  TPaint p;
  const String t = V.trimmed();
  if (t == QLatin1String("none")) {
    p.None = true;
    return p;
  }
  if (t == QLatin1String("inherit")) return Inherited;
  if (t.startsWith(QLatin1String("url("))) {
    const qsizetype close = t.indexOf(u')');
    String id = t.mid(4, close < 0 ? -1 : close - 4).trimmed();
    id.remove(u'\'');
    id.remove(u'"');
    if (id.startsWith(u'#')) id.remove(0, 1);
    p.Url = id;
    // A fallback colour may follow the reference.
    if (const auto c = ParseColour(close < 0 ? String() : t.mid(close + 1), Current)) p.Colour = *c;
    return p;
  }
  if (const auto c = ParseColour(t, Current)) {
    p.Colour = *c;
    return p;
  }
  return Inherited;
}

double Unit01(const String& V, double Default) {
  bool ok = false;
  double d = V.trimmed().endsWith(u'%') ? V.trimmed().chopped(1).toDouble(&ok) / 100 : V.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return Default;
  return std::clamp(d, 0.0, 1.0);
}

TStyle ApplyStyle(const TStyle& Parent, const TNode& N, double Reference) {
  TStyle s = Parent;
  s.Opacity = Parent.Opacity;
  const auto props = Properties(N);
  // color first: currentColor in the same element refers to it.
  for (const auto& [k, v] : props)
    if (k == QLatin1String("color"))
      if (const auto c = ParseColour(v, Parent.Colour)) s.Colour = *c;
  for (const auto& [k, v] : props) {
    if (k == QLatin1String("fill")) s.Fill = ParsePaint(v, s.Colour, Parent.Fill);
    else if (k == QLatin1String("stroke")) s.Stroke = ParsePaint(v, s.Colour, Parent.Stroke);
    else if (k == QLatin1String("fill-opacity")) s.FillOpacity = Unit01(v, 1);
    else if (k == QLatin1String("stroke-opacity")) s.StrokeOpacity = Unit01(v, 1);
    else if (k == QLatin1String("opacity")) s.Opacity = Parent.Opacity * Unit01(v, 1);
    else if (k == QLatin1String("stroke-width")) s.StrokeWidth = std::max(0.0, Length(v, Reference, s.FontSize, 1));
    else if (k == QLatin1String("font-family")) s.FontFamily = v.trimmed();
    else if (k == QLatin1String("font-size")) s.FontSize = std::clamp(Length(v, Parent.FontSize, Parent.FontSize, 16), 0.0, 10000.0);
    else if (k == QLatin1String("font-weight")) {
      bool numeric = false;
      const int w = v.trimmed().toInt(&numeric);
      s.Bold = numeric ? w >= 600 : (v.trimmed() == QLatin1String("bold") || v.trimmed() == QLatin1String("bolder"));
    } else if (k == QLatin1String("font-style")) s.Italic = v.trimmed() == QLatin1String("italic") || v.trimmed() == QLatin1String("oblique");
    else if (k == QLatin1String("text-anchor")) s.Anchor = v.trimmed();
    else if (k == QLatin1String("display")) s.Displayed = v.trimmed() != QLatin1String("none");
    else if (k == QLatin1String("visibility")) s.Hidden = v.trimmed() == QLatin1String("hidden") || v.trimmed() == QLatin1String("collapse");
  }
  return s;
}

// ---- Transforms ------------------------------------------------------------------

QTransform ParseTransform(const String& Text) {
  QTransform out;
  qsizetype p = 0;
  while (p < Text.size()) {
    while (p < Text.size() && (Text[p].isSpace() || Text[p] == u',')) ++p;
    const qsizetype open = Text.indexOf(u'(', p);
    const qsizetype close = Text.indexOf(u')', open);
    if (open < 0 || close < 0) break;
    const String name = Text.mid(p, open - p).trimmed();
    const std::vector<double> a = Numbers(QStringView(Text).mid(open + 1, close - open - 1));
    QTransform t;
    auto at = [&](size_t i, double d) { return i < a.size() ? a[i] : d; };
    if (name == QLatin1String("matrix") && a.size() >= 6) t = QTransform(a[0], a[1], a[2], a[3], a[4], a[5]);
    else if (name == QLatin1String("translate") && !a.empty()) t.translate(a[0], at(1, 0));
    else if (name == QLatin1String("scale") && !a.empty()) t.scale(a[0], at(1, a[0]));
    else if (name == QLatin1String("rotate") && !a.empty()) {
      t.translate(at(1, 0), at(2, 0));
      t.rotate(a[0]);
      t.translate(-at(1, 0), -at(2, 0));
    } else if (name == QLatin1String("skewX") && !a.empty()) t.shear(std::tan(a[0] * std::numbers::pi / 180), 0);
    else if (name == QLatin1String("skewY") && !a.empty()) t.shear(0, std::tan(a[0] * std::numbers::pi / 180));
    // Applied in the order written: the first is the outermost.
    out = t * out;
    p = close + 1;
  }
  return out;
}

// ---- Path data -------------------------------------------------------------------

void ArcTo(QPainterPath& Path, double X0, double Y0, double Rx, double Ry, double Rotation, bool Large, bool Sweep,
           double X, double Y) {
  if (Rx == 0 || Ry == 0 || (X0 == X && Y0 == Y)) {
    Path.lineTo(X, Y);
    return;
  }
  Rx = std::fabs(Rx), Ry = std::fabs(Ry);
  const double phi = Rotation * std::numbers::pi / 180, c = std::cos(phi), s = std::sin(phi);
  const double dx = (X0 - X) / 2, dy = (Y0 - Y) / 2;
  const double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
  const double lambda = (x1 * x1) / (Rx * Rx) + (y1 * y1) / (Ry * Ry);
  if (lambda > 1) Rx *= std::sqrt(lambda), Ry *= std::sqrt(lambda);
  const double num = Rx * Rx * Ry * Ry - Rx * Rx * y1 * y1 - Ry * Ry * x1 * x1;
  const double den = Rx * Rx * y1 * y1 + Ry * Ry * x1 * x1;
  double k = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
  if (Large == Sweep) k = -k;
  const double cx1 = k * Rx * y1 / Ry, cy1 = -k * Ry * x1 / Rx;
  const double cx = c * cx1 - s * cy1 + (X0 + X) / 2, cy = s * cx1 + c * cy1 + (Y0 + Y) / 2;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double t1 = angle(1, 0, (x1 - cx1) / Rx, (y1 - cy1) / Ry);
  double dt = angle((x1 - cx1) / Rx, (y1 - cy1) / Ry, (-x1 - cx1) / Rx, (-y1 - cy1) / Ry);
  if (!Sweep && dt > 0) dt -= 2 * std::numbers::pi;
  if (Sweep && dt < 0) dt += 2 * std::numbers::pi;
  const int segments = std::clamp(int(std::ceil(std::fabs(dt) / (std::numbers::pi / 2))), 1, 8);
  const double step = dt / segments;
  const double kappa = 4.0 / 3.0 * std::tan(step / 4);
  double t = t1;
  for (int i = 0; i < segments; ++i) {
    const double a1 = t, a2 = t + step;
    const double e1x = std::cos(a1), e1y = std::sin(a1), e2x = std::cos(a2), e2y = std::sin(a2);
    auto map = [&](double ux, double uy) {
      return QPointF(c * Rx * ux - s * Ry * uy + cx, s * Rx * ux + c * Ry * uy + cy);
    };
    Path.cubicTo(map(e1x - kappa * e1y, e1y + kappa * e1x), map(e2x + kappa * e2y, e2y - kappa * e2x), map(e2x, e2y));
    t = a2;
  }
}

QPainterPath ParsePathData(const String& D, int32_t MaxPoints) {
  QPainterPath path;
  const QStringView d(D);
  qsizetype p = 0;
  QChar cmd;
  QPointF cur, start, lastControl;
  QChar lastCmd;
  int32_t points = 0;
  auto count = [&] {
    if (++points > MaxPoints) Fail("Maximum Point Count Exceeded!");
  };
  while (p < d.size()) {
    while (p < d.size() && (d[p].isSpace() || d[p] == u',')) ++p;
    if (p >= d.size()) break;
    if (d[p].isLetter() && d[p] != u'e' && d[p] != u'E') {
      cmd = d[p++];
    } else if (cmd.isNull() || cmd.toUpper() == u'Z') {
      break;  // data must start with a command, and a close takes no numbers
    }
    const bool rel = cmd.isLower();
    const QChar c = cmd.toUpper();
    auto num = [&]() -> std::optional<double> { return ReadNumber(d, p); };
    auto pt = [&](std::optional<double> x, std::optional<double> y) {
      return rel ? QPointF(cur.x() + *x, cur.y() + *y) : QPointF(*x, *y);
    };
    if (c == u'Z') {
      path.closeSubpath();
      cur = start;
      lastCmd = c;
      continue;
    }
    const qsizetype before = p;
    if (c == u'M' || c == u'L' || c == u'T') {
      const auto x = num(), y = num();
      if (!x || !y) break;
      QPointF to = pt(x, y);
      if (c == u'M') {
        path.moveTo(to);
        start = to;
        cmd = rel ? QChar(u'l') : QChar(u'L');  // further pairs are lines
      } else if (c == u'L') {
        path.lineTo(to);
      } else {
        const QPointF ctrl = (lastCmd == u'Q' || lastCmd == u'T') ? 2 * cur - lastControl : cur;
        path.quadTo(ctrl, to);
        lastControl = ctrl;
      }
      cur = to;
    } else if (c == u'H' || c == u'V') {
      const auto v = num();
      if (!v) break;
      if (c == u'H') cur.setX(rel ? cur.x() + *v : *v);
      else cur.setY(rel ? cur.y() + *v : *v);
      path.lineTo(cur);
    } else if (c == u'C' || c == u'S') {
      QPointF c1;
      if (c == u'C') {
        const auto x1 = num(), y1 = num();
        if (!x1 || !y1) break;
        c1 = pt(x1, y1);
      } else {
        c1 = (lastCmd == u'C' || lastCmd == u'S') ? 2 * cur - lastControl : cur;
      }
      const auto x2 = num(), y2 = num(), x = num(), y = num();
      if (!x2 || !y2 || !x || !y) break;
      const QPointF c2 = pt(x2, y2), to = pt(x, y);
      path.cubicTo(c1, c2, to);
      lastControl = c2;
      cur = to;
    } else if (c == u'Q') {
      const auto x1 = num(), y1 = num(), x = num(), y = num();
      if (!x1 || !y1 || !x || !y) break;
      const QPointF c1 = pt(x1, y1), to = pt(x, y);
      path.quadTo(c1, to);
      lastControl = c1;
      cur = to;
    } else if (c == u'A') {
      const auto rx = num(), ry = num(), rot = num();
      if (!rx || !ry || !rot) break;
      // The two flags may be written without separators ("a5 5 0 011 1").
      auto flag = [&]() -> std::optional<bool> {
        while (p < d.size() && (d[p].isSpace() || d[p] == u',')) ++p;
        if (p < d.size() && (d[p] == u'0' || d[p] == u'1')) return d[p++] == u'1';
        return std::nullopt;
      };
      const auto large = flag(), sweep = flag();
      const auto x = num(), y = num();
      if (!large || !sweep || !x || !y) break;
      const QPointF to = pt(x, y);
      ArcTo(path, cur.x(), cur.y(), *rx, *ry, *rot, *large, *sweep, to.x(), to.y());
      cur = to;
    } else {
      break;  // an unknown command ends the data
    }
    if (p == before) break;
    count();
    lastCmd = c;
  }
  return path;
}

// ---- Drawing ---------------------------------------------------------------------

struct TContext {
  TStyle Style;
  QTransform Transform;
  int32_t UseDepth = 0;
};

class TRenderer {
 public:
  // Painter draws the elements; with Sink set they go to it instead.
  TRenderer(TNode& Root, QPainter* Painter, const TIESVGParams& Params, double RefW, double RefH, int32_t& Tags,
            TSVGElementSink* Sink = nullptr)
      : fPainter(Painter), fSink(Sink), fParams(Params), fRefW(RefW), fRefH(RefH), fTags(Tags) {
    Index(&Root);
  }

  void Walk(TNode& N, const TContext& Parent) {
    for (auto& child : N.Children) {
      if (child->Name.isEmpty()) continue;
      Element(*child, Parent);
    }
  }

  String Title;

 private:
  void Index(TNode* N) {
    if (const String* id = N->Attr(QStringLiteral("id")))
      if (!fIds.count(*id)) fIds[*id] = N;
    for (auto& c : N->Children) Index(c.get());
  }

  double RefDiag() const { return std::sqrt((fRefW * fRefW + fRefH * fRefH) / 2); }

  void CountTag() {
    if (++fTags > fParams.MaxTagCount) Fail("Max tag count exceeded");
  }

  static bool Accepted(const TNode& N) {
    const String* lang = N.Attr(QStringLiteral("systemLanguage"));
    if (!lang) return true;
    for (const QString& l : lang->split(u',')) {
      const String t = l.trimmed().toLower();
      if (t == QLatin1String("en") || t.startsWith(QLatin1String("en-"))) return true;
    }
    return false;
  }

  void Element(TNode& N, const TContext& Parent) {
    const String& name = N.Name;
    if (name == QLatin1String("title")) {
      if (N.Parent && (N.Parent->Name == QLatin1String("svg") || N.Parent->Name == QLatin1String("g")))
        Title = N.InnerText().trimmed();
      return;
    }
    if (name == QLatin1String("defs") || name == QLatin1String("symbol") || name == QLatin1String("style") ||
        name == QLatin1String("linearGradient") || name == QLatin1String("radialGradient") ||
        name == QLatin1String("desc") || name == QLatin1String("metadata") || name == QLatin1String("clipPath") ||
        name == QLatin1String("mask") || name == QLatin1String("marker") || name == QLatin1String("pattern"))
      return;
    TContext ctx = Parent;
    ctx.Style = ApplyStyle(Parent.Style, N, RefDiag());
    if (!ctx.Style.Displayed) return;
    if (const String* t = N.Attr(QStringLiteral("transform"))) ctx.Transform = ParseTransform(*t) * Parent.Transform;
    if (name == QLatin1String("g") || name == QLatin1String("a")) return Walk(N, ctx);
    if (name == QLatin1String("svg")) return NestedSvg(N, ctx);
    if (name == QLatin1String("switch")) {
      for (auto& child : N.Children)
        if (!child->Name.isEmpty() && Accepted(*child) && child->Name != QLatin1String("foreignObject") &&
            child->Name != QLatin1String("desc") && child->Name != QLatin1String("title")) {
          Element(*child, ctx);
          break;
        }
      return;
    }
    if (name == QLatin1String("use")) return Use(N, ctx);
    if (name == QLatin1String("rect") || name == QLatin1String("circle") || name == QLatin1String("ellipse") ||
        name == QLatin1String("line") || name == QLatin1String("polyline") || name == QLatin1String("polygon") ||
        name == QLatin1String("path")) {
      CountTag();
      if (ctx.Style.Hidden) return;
      QPainterPath path;
      try {
        path = Shape(N);
      } catch (const TSVGError&) {
        return;  // an element that cannot be read is left out
      }
      const bool open = name == QLatin1String("line") || name == QLatin1String("polyline");
      if (fSink) {
        if (!path.isEmpty()) fSink->Shape(name, path, ctx.Transform, SinkPaint(ctx, !open));
        return;
      }
      Paint(path, ctx, !open);
      return;
    }
    if (name == QLatin1String("text")) {
      CountTag();
      if (!ctx.Style.Hidden) Text(N, ctx);
      return;
    }
    if (name == QLatin1String("image")) {
      CountTag();
      if (!ctx.Style.Hidden) Image(N, ctx);
      return;
    }
  }

  void NestedSvg(TNode& N, TContext& Ctx) {
    const double x = Length(N.AttrOr(QStringLiteral("x")), fRefW), y = Length(N.AttrOr(QStringLiteral("y")), fRefH);
    QTransform t;
    t.translate(x, y);
    const std::vector<double> vb = Numbers(N.AttrOr(QStringLiteral("viewBox")));
    const double w = Length(N.AttrOr(QStringLiteral("width")), fRefW, 16, 0);
    const double h = Length(N.AttrOr(QStringLiteral("height")), fRefH, 16, 0);
    if (vb.size() >= 4 && vb[2] > 0 && vb[3] > 0 && w > 0 && h > 0) {
      t.scale(w / vb[2], h / vb[3]);
      t.translate(-vb[0], -vb[1]);
    }
    Ctx.Transform = t * Ctx.Transform;
    Walk(N, Ctx);
  }

  void Use(TNode& N, TContext& Ctx) {
    String ref = N.AttrOr(QStringLiteral("xlink:href"), N.AttrOr(QStringLiteral("href")));
    if (!ref.startsWith(u'#')) return;  // only references inside the document
    ref.remove(0, 1);
    const auto found = fIds.find(ref);
    if (found == fIds.end()) return;
    TNode* target = found->second;
    // A use inside what it refers to would expand without end: a cycle is
    // cut where it closes, and the depth is bounded anyway.
    if (Ctx.UseDepth >= kMaxUseDepth) Fail("SVG use references nested too deeply");
    for (const TNode* a = &N; a; a = a->Parent)
      if (a == target) return;
    for (TNode* open : fUseStack)
      if (open == target) return;
    CountTag();
    QTransform t;
    t.translate(Length(N.AttrOr(QStringLiteral("x")), fRefW), Length(N.AttrOr(QStringLiteral("y")), fRefH));
    Ctx.Transform = t * Ctx.Transform;
    Ctx.UseDepth += 1;
    fUseStack.push_back(target);
    if (target->Name == QLatin1String("symbol")) {
      TContext inner = Ctx;
      inner.Style = ApplyStyle(Ctx.Style, *target, RefDiag());
      const std::vector<double> vb = Numbers(target->AttrOr(QStringLiteral("viewBox")));
      const double w = Length(N.AttrOr(QStringLiteral("width")), fRefW), h = Length(N.AttrOr(QStringLiteral("height")), fRefH);
      if (vb.size() >= 4 && vb[2] > 0 && vb[3] > 0 && w > 0 && h > 0) {
        QTransform s;
        s.scale(w / vb[2], h / vb[3]);
        s.translate(-vb[0], -vb[1]);
        inner.Transform = s * inner.Transform;
      }
      Walk(*target, inner);
    } else {
      Element(*target, Ctx);
    }
    fUseStack.pop_back();
  }

  QPainterPath Shape(const TNode& N) {
    QPainterPath path;
    auto len = [&](const char* Key, double Ref) { return Length(N.AttrOr(QLatin1String(Key)), Ref); };
    const String& name = N.Name;
    if (name == QLatin1String("rect")) {
      const double x = len("x", fRefW), y = len("y", fRefH), w = len("width", fRefW), h = len("height", fRefH);
      if (w <= 0 || h <= 0) return path;
      double rx = len("rx", fRefW), ry = len("ry", fRefH);
      if (!N.Attr(QStringLiteral("rx"))) rx = ry;
      if (!N.Attr(QStringLiteral("ry"))) ry = rx;
      rx = std::clamp(rx, 0.0, w / 2), ry = std::clamp(ry, 0.0, h / 2);
      if (rx > 0 && ry > 0) path.addRoundedRect(QRectF(x, y, w, h), rx, ry);
      else path.addRect(QRectF(x, y, w, h));
    } else if (name == QLatin1String("circle")) {
      const double r = Length(N.AttrOr(QStringLiteral("r")), RefDiag());
      if (r > 0) path.addEllipse(QPointF(len("cx", fRefW), len("cy", fRefH)), r, r);
    } else if (name == QLatin1String("ellipse")) {
      const double rx = len("rx", fRefW), ry = len("ry", fRefH);
      if (rx > 0 && ry > 0) path.addEllipse(QPointF(len("cx", fRefW), len("cy", fRefH)), rx, ry);
    } else if (name == QLatin1String("line")) {
      path.moveTo(len("x1", fRefW), len("y1", fRefH));
      path.lineTo(len("x2", fRefW), len("y2", fRefH));
    } else if (name == QLatin1String("polyline") || name == QLatin1String("polygon")) {
      const std::vector<double> v = Numbers(N.AttrOr(QStringLiteral("points")));
      if (int64_t(v.size() / 2) > fParams.MaxPointCount) Fail("Maximum Point Count Exceeded!");
      for (size_t i = 0; i + 1 < v.size(); i += 2) {
        if (i == 0) path.moveTo(v[0], v[1]);
        else path.lineTo(v[i], v[i + 1]);
      }
      if (name == QLatin1String("polygon") && v.size() >= 4) path.closeSubpath();
    } else {
      path = ParsePathData(N.AttrOr(QStringLiteral("d")), fParams.MaxPointCount);
    }
    return path;
  }

  QBrush Brush(const TPaint& P, double Opacity, const QRectF& Box) {
    if (!P.Url.isEmpty()) {
      const auto found = fIds.find(P.Url);
      if (found != fIds.end()) {
        if (auto b = Gradient(*found->second, Opacity, Box)) return *b;
      }
    }
    QColor c = P.Colour;
    c.setAlphaF(float(std::clamp(c.alphaF() * Opacity, 0.0, 1.0)));
    return QBrush(c);
  }

  std::optional<QBrush> Gradient(const TNode& G, double Opacity, const QRectF& Box) {
    const bool linear = G.Name == QLatin1String("linearGradient");
    if (!linear && G.Name != QLatin1String("radialGradient")) return std::nullopt;
    // Stops may come from a referenced gradient (one level).
    const TNode* stopsFrom = &G;
    bool hasStops = false;
    for (const auto& c : G.Children) hasStops |= c->Name == QLatin1String("stop");
    if (!hasStops) {
      String ref = G.AttrOr(QStringLiteral("xlink:href"), G.AttrOr(QStringLiteral("href")));
      if (ref.startsWith(u'#')) {
        const auto f = fIds.find(ref.mid(1));
        if (f != fIds.end()) stopsFrom = f->second;
      }
    }
    QGradientStops stops;
    for (const auto& c : stopsFrom->Children) {
      if (c->Name != QLatin1String("stop")) continue;
      String off = c->AttrOr(QStringLiteral("offset"), QStringLiteral("0")).trimmed();
      double o = off.endsWith(u'%') ? off.chopped(1).toDouble() / 100 : off.toDouble();
      o = std::clamp(std::isfinite(o) ? o : 0.0, 0.0, 1.0);
      if (!stops.isEmpty()) o = std::max(o, stops.back().first);
      TStyle dummy;
      QColor colour = Qt::black;
      double stopOpacity = 1;
      for (const auto& [k, v] : Properties(*c)) (void)k, (void)v;
      String colourText = c->AttrOr(QStringLiteral("stop-color"));
      String opacityText = c->AttrOr(QStringLiteral("stop-opacity"));
      if (const String* style = c->Attr(QStringLiteral("style")))
        for (const QString& decl : style->split(u';')) {
          const qsizetype colon = decl.indexOf(u':');
          if (colon <= 0) continue;
          const String k = decl.left(colon).trimmed();
          if (k == QLatin1String("stop-color")) colourText = decl.mid(colon + 1);
          if (k == QLatin1String("stop-opacity")) opacityText = decl.mid(colon + 1);
        }
      if (const auto col = ParseColour(colourText, dummy.Colour)) colour = *col;
      if (!opacityText.isEmpty()) stopOpacity = Unit01(opacityText, 1);
      colour.setAlphaF(float(std::clamp(stopOpacity * Opacity, 0.0, 1.0)));
      stops.append({o, colour});
    }
    if (stops.isEmpty()) return std::nullopt;
    const bool user = G.AttrOr(QStringLiteral("gradientUnits")) == QLatin1String("userSpaceOnUse");
    auto coord = [&](const char* Key, double Default, bool Horizontal) {
      const String* v = G.Attr(QLatin1String(Key));
      if (!v) return user ? (Horizontal ? Box.left() + Default * Box.width() : Box.top() + Default * Box.height())
                          : Default;
      return user ? Length(*v, Horizontal ? fRefW : fRefH) : Length(*v, 1);
    };
    QGradient* g;
    QLinearGradient lg;
    QRadialGradient rg;
    if (linear) {
      lg = QLinearGradient(coord("x1", 0, true), coord("y1", 0, false), coord("x2", 1, true), coord("y2", 0, false));
      g = &lg;
    } else {
      const double cx = coord("cx", 0.5, true), cy = coord("cy", 0.5, false), r = coord("r", 0.5, true);
      rg = QRadialGradient(cx, cy, r, G.Attr(QStringLiteral("fx")) ? coord("fx", 0.5, true) : cx,
                           G.Attr(QStringLiteral("fy")) ? coord("fy", 0.5, false) : cy);
      g = &rg;
    }
    g->setStops(stops);
    if (!user) g->setCoordinateMode(QGradient::ObjectMode);
    QBrush brush(*g);
    if (const String* t = G.Attr(QStringLiteral("gradientTransform"))) brush.setTransform(ParseTransform(*t));
    return brush;
  }

  // The first colour a paint shows: its own, or a gradient's first stop.
  QColor PaintColour(const TPaint& P) {
    if (!P.Url.isEmpty()) {
      const auto found = fIds.find(P.Url);
      if (found != fIds.end())
        if (auto b = Gradient(*found->second, 1, QRectF(0, 0, 1, 1)))
          if (const QGradient* g = b->gradient(); g && !g->stops().isEmpty()) return g->stops().first().second;
    }
    return P.Colour;
  }

  TSVGElementPaint SinkPaint(const TContext& Ctx, bool Fillable) {
    TSVGElementPaint p;
    p.Filled = Fillable && !Ctx.Style.Fill.None;
    p.Fill = PaintColour(Ctx.Style.Fill);
    p.Fill.setAlphaF(float(std::clamp(p.Fill.alphaF() * Ctx.Style.FillOpacity, 0.0, 1.0)));
    p.Stroked = !Ctx.Style.Stroke.None && Ctx.Style.StrokeWidth > 0;
    p.Stroke = PaintColour(Ctx.Style.Stroke);
    p.Stroke.setAlphaF(float(std::clamp(p.Stroke.alphaF() * Ctx.Style.StrokeOpacity, 0.0, 1.0)));
    p.StrokeWidth = Ctx.Style.StrokeWidth;
    p.Opacity = std::clamp(Ctx.Style.Opacity, 0.0, 1.0);
    return p;
  }

  void Paint(const QPainterPath& Path, const TContext& Ctx, bool Fillable) {
    if (Path.isEmpty()) return;
    fPainter->save();
    fPainter->setTransform(Ctx.Transform);
    const QRectF box = Path.boundingRect();
    if (Fillable && !Ctx.Style.Fill.None) {
      fPainter->fillPath(Path, Brush(Ctx.Style.Fill, Ctx.Style.FillOpacity * Ctx.Style.Opacity, box));
    }
    if (!Ctx.Style.Stroke.None && Ctx.Style.StrokeWidth > 0) {
      QPen pen(Brush(Ctx.Style.Stroke, Ctx.Style.StrokeOpacity * Ctx.Style.Opacity, box), Ctx.Style.StrokeWidth);
      pen.setJoinStyle(Qt::MiterJoin);
      pen.setCapStyle(Qt::FlatCap);
      fPainter->strokePath(Path, pen);
    }
    fPainter->restore();
  }

  // Text pieces with their own positions (x, y, dx, dy of text and tspan).
  void Text(const TNode& N, const TContext& Ctx) {
    double x = 0, y = 0;
    TextPieces(N, Ctx, x, y);
  }

  void TextPieces(const TNode& N, const TContext& Ctx, double& X, double& Y) {
    auto first = [&](const char* Key, double Ref, double& Into, bool Add) {
      const std::vector<double> v = Numbers(N.AttrOr(QLatin1String(Key)));
      if (v.empty()) return;
      (void)Ref;
      Into = Add ? Into + v[0] : v[0];
    };
    first("x", fRefW, X, false);
    first("y", fRefH, Y, false);
    first("dx", fRefW, X, true);
    first("dy", fRefH, Y, true);
    for (const auto& c : N.Children) {
      if (c->Name.isEmpty()) {
        const String text = c->Text.simplified();
        if (text.isEmpty()) continue;
        X += DrawText(text, Ctx, X, Y);
      } else if (c->Name == QLatin1String("tspan") || c->Name == QLatin1String("textPath") ||
                 c->Name == QLatin1String("a")) {
        TContext inner = Ctx;
        inner.Style = ApplyStyle(Ctx.Style, *c, RefDiag());
        if (inner.Style.Displayed) TextPieces(*c, inner, X, Y);
      }
    }
  }

  // Draws one run at the baseline point; returns its advance.
  double DrawText(const String& Whole, const TContext& Ctx, double X, double Y) {
    if (Ctx.Style.Hidden) return 0;
    // Glyph outlines are made for every character: a run is bounded.
    const String Text = Whole.left(kMaxTextRun);
    QFont font;
    String family = Ctx.Style.FontFamily.split(u',').first().trimmed();
    family.remove(u'\'');
    family.remove(u'"');
    if (family == QLatin1String("sans-serif")) family = QStringLiteral("DejaVu Sans");
    else if (family == QLatin1String("serif")) family = QStringLiteral("DejaVu Serif");
    else if (family == QLatin1String("monospace")) family = QStringLiteral("DejaVu Sans Mono");
    font.setFamily(family);
    font.setPixelSize(std::max(1, int(std::lround(std::min(Ctx.Style.FontSize, 1000.0)))));
    font.setBold(Ctx.Style.Bold);
    font.setItalic(Ctx.Style.Italic);
    const double advance = QFontMetricsF(font).horizontalAdvance(Text);
    if (fSink) {
      fSink->Text(Text, font, X, Y, Ctx.Style.Anchor, Ctx.Transform, SinkPaint(Ctx, true));
      return advance;
    }
    QPainterPath path;
    path.addText(0, 0, font, Text);
    double dx = 0;
    if (Ctx.Style.Anchor == QLatin1String("middle")) dx = -advance / 2;
    else if (Ctx.Style.Anchor == QLatin1String("end")) dx = -advance;
    path.translate(X + dx, Y);
    TContext c = Ctx;
    Paint(path, c, true);
    return advance;
  }

  void Image(const TNode& N, const TContext& Ctx) {
    const String href = N.AttrOr(QStringLiteral("xlink:href"), N.AttrOr(QStringLiteral("href"))).trimmed();
    QImage picture;
    if (href.startsWith(QLatin1String("data:"))) {
      const qsizetype comma = href.indexOf(u',');
      if (comma < 0) return;
      const String head = href.mid(5, comma - 5);
      const QByteArray payload = href.mid(comma + 1).toLatin1();
      const QByteArray bytes = head.endsWith(QLatin1String(";base64"))
                                   ? QByteArray::fromBase64(payload, QByteArray::IgnoreBase64DecodingErrors)
                                   : QByteArray::fromPercentEncoding(payload);
      if (!head.startsWith(QLatin1String("image/"))) return;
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
    const double x = Length(N.AttrOr(QStringLiteral("x")), fRefW), y = Length(N.AttrOr(QStringLiteral("y")), fRefH);
    double w = Length(N.AttrOr(QStringLiteral("width")), fRefW), h = Length(N.AttrOr(QStringLiteral("height")), fRefH);
    if (w <= 0) w = picture.width();
    if (h <= 0) h = picture.height();
    if (fSink) {
      fSink->Image(picture, QRectF(x, y, w, h), Ctx.Transform, std::clamp(Ctx.Style.Opacity, 0.0, 1.0));
      return;
    }
    fPainter->save();
    fPainter->setTransform(Ctx.Transform);
    fPainter->setOpacity(std::clamp(Ctx.Style.Opacity, 0.0, 1.0));
    fPainter->drawImage(QRectF(x, y, w, h), picture);
    fPainter->restore();
  }

  QPainter* fPainter;
  TSVGElementSink* fSink;
  const TIESVGParams& fParams;
  double fRefW, fRefH;
  int32_t& fTags;
  std::map<String, TNode*> fIds;
  std::vector<TNode*> fUseStack;
};

TNode* FindSvg(TNode* N, int32_t Depth = 0) {
  if (N->Name == QLatin1String("svg")) return N;
  if (Depth > 2) return nullptr;
  for (auto& c : N->Children)
    if (TNode* s = FindSvg(c.get(), Depth + 1)) return s;
  return nullptr;
}

String FirstTitle(const TNode& Svg) {
  for (const auto& c : Svg.Children)
    if (c->Name == QLatin1String("title")) return c->InnerText().trimmed();
  return String();
}

}  // namespace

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
  SvgBackground = clNone;
  LastError.clear();
}

bool TIESVGParser::ParseSVG(const String& FileName, TStream* Stream, TIEBitmap* DestBitmap, int32_t ImportWidth,
                            int32_t ImportHeight, bool MaintainAR, bool NativePixelFormat, bool ParamsOnly) {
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
  return ParseSVGText(IELoadSVGText(bytes), DestBitmap, ImportWidth, ImportHeight, MaintainAR, NativePixelFormat,
                      ParamsOnly);
}

bool TIESVGParser::ParseSVGText(const String& Content, TIEBitmap* DestBitmap, int32_t ImportWidth,
                                int32_t ImportHeight, bool MaintainAR, bool NativePixelFormat, bool ParamsOnly) {
  Reset();
  const TIESVGParams params = IEGetGlobalSettings()->SVGParams();
  try {
    int32_t nodes = 0;
    std::unique_ptr<TNode> root = TTokenizer(Content, nodes).Run();
    TNode* svg = FindSvg(root.get());
    if (!svg) Fail("No svg element");
    // The frame: size, view box and background.
    const TStyle frame = ApplyStyle(TStyle{}, *svg, 0);
    double width = Length(svg->AttrOr(QStringLiteral("width")), 0);
    double height = Length(svg->AttrOr(QStringLiteral("height")), 0);
    SvgX = Length(svg->AttrOr(QStringLiteral("x")), 0);
    SvgY = Length(svg->AttrOr(QStringLiteral("y")), 0);
    const std::vector<double> vbn = Numbers(svg->AttrOr(QStringLiteral("viewBox")));
    double vbLeft = 0, vbTop = 0, vbW = std::nearbyint(width), vbH = std::nearbyint(height);
    const bool viewBox = vbn.size() >= 4 && vbn[2] > 0 && vbn[3] > 0;
    if (viewBox) vbLeft = vbn[0], vbTop = vbn[1], vbW = vbn[2], vbH = vbn[3];
    // A percentage size is of the view box.
    if (svg->AttrOr(QStringLiteral("width")).trimmed().endsWith(u'%')) width = 0;
    if (svg->AttrOr(QStringLiteral("height")).trimmed().endsWith(u'%')) height = 0;
    if (width < 1) width = vbW;
    if (height < 1) height = vbH;
    if (width < 1) width = height;
    if (width < 1) {
      SvgSizeUnspecified = true;
      width = 600;
    }
    if (height < 1) height = width;
    if (!viewBox) vbW = width, vbH = height;
    SvgWidth = width;
    SvgHeight = height;
    String bg = svg->AttrOr(QStringLiteral("background-color"));
    for (const auto& [k, v] : Properties(*svg))
      if (k == QLatin1String("background-color")) bg = v;
    if (const String* style = svg->Attr(QStringLiteral("style")))
      for (const QString& decl : style->split(u';'))
        if (decl.trimmed().startsWith(QLatin1String("background-color")))
          bg = decl.mid(decl.indexOf(u':') + 1);
    if (const auto c = ParseColour(bg, frame.Colour)) SvgBackground = TColor(c->red() | (c->green() << 8) | (c->blue() << 16));
    if (params.ForceBackground != clNone) SvgBackground = params.ForceBackground;
    SvgTitle = FirstTitle(*svg);

    if (ParamsOnly || (!DestBitmap && !fSink)) return true;

    // A size past what an int holds (or not a number) is refused below as out of range.
    const auto pixels = [](double v) { return v >= 1 && v < 2.0e9 ? int32_t(std::nearbyint(v)) : 0; };
    int32_t w = 0, h = 0;
    FitSizeToBox(pixels(width), pixels(height), ImportWidth, ImportHeight, MaintainAR, w, h);
    if (w < 1 || h < 1 || w >= params.MaxLayerSize || h >= params.MaxLayerSize)
      Fail(QStringLiteral("SVG drawing size %1 x %2 is out of range").arg(w).arg(h));
    if (fSink) {
      TContext ctx;
      ctx.Style = frame;
      ctx.Transform.scale(w / vbW, h / vbH);
      ctx.Transform.translate(-vbLeft, -vbTop);
      TRenderer renderer(*root, nullptr, params, vbW, vbH, SvgTagCount, fSink);
      renderer.Walk(*svg, ctx);
      if (!renderer.Title.isEmpty()) SvgTitle = renderer.Title;
      if (SvgTagCount == 0) Fail("The SVG document has nothing to draw");
      return true;
    }
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) Fail("Not enough memory for the SVG drawing");
    if (SvgBackground != clNone) {
      const uint32_t c = uint32_t(SvgBackground);
      canvas.fill(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    } else {
      canvas.fill(Qt::transparent);
    }
    {
      QPainter painter(&canvas);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      TContext ctx;
      ctx.Style = frame;
      ctx.Transform.scale(w / vbW, h / vbH);
      ctx.Transform.translate(-vbLeft, -vbTop);
      TRenderer renderer(*root, &painter, params, vbW, vbH, SvgTagCount);
      renderer.Walk(*svg, ctx);
      if (!renderer.Title.isEmpty()) SvgTitle = renderer.Title;
    }
    if (SvgTagCount == 0) Fail("The SVG document has nothing to draw");
    // The drawing's alpha goes to the bitmap's alpha channel.
    const QImage straight = canvas.convertToFormat(QImage::Format_ARGB32);
    DestBitmap->Allocate(w, h, NativePixelFormat ? ie32RGB : ie24RGB);
    TIEBitmap* alpha = NativePixelFormat ? nullptr : DestBitmap->AlphaChannel();
    for (int32_t y = 0; y < h; ++y) {
      const auto* src = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
      if (NativePixelFormat) {
        auto* dst = static_cast<uint8_t*>(DestBitmap->Scanline(y));
        for (int32_t x = 0; x < w; ++x) {
          dst[x * 4] = uint8_t(qBlue(src[x]));
          dst[x * 4 + 1] = uint8_t(qGreen(src[x]));
          dst[x * 4 + 2] = uint8_t(qRed(src[x]));
          dst[x * 4 + 3] = uint8_t(qAlpha(src[x]));
        }
      } else {
        auto* dst = static_cast<uint8_t*>(DestBitmap->Scanline(y));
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

// Numbers, lengths, colours, style properties and style sheets of the SVG
// reader.
#include "imaging/documents/svg_style.h"

#include "imaging/documents/svg_tree.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

std::optional<double> IESVGReadNumber(QStringView Text, qsizetype& Pos) {
  while (Pos < Text.size() && (Text[Pos].isSpace() || Text[Pos] == u',')) ++Pos;
  const qsizetype start = Pos;
  if (Pos < Text.size() && (Text[Pos] == u'-' || Text[Pos] == u'+')) ++Pos;
  bool digits = false, dot = false;
  while (Pos < Text.size()) {
    const QChar c = Text[Pos];
    if (c >= u'0' && c <= u'9') digits = true;
    else if (c == u'.' && !dot) dot = true;
    else break;
    ++Pos;
  }
  if (digits && Pos < Text.size() && (Text[Pos] == u'e' || Text[Pos] == u'E')) {
    qsizetype e = Pos + 1;
    if (e < Text.size() && (Text[e] == u'-' || Text[e] == u'+')) ++e;
    if (e < Text.size() && Text[e] >= u'0' && Text[e] <= u'9') {
      Pos = e;
      while (Pos < Text.size() && Text[Pos] >= u'0' && Text[Pos] <= u'9') ++Pos;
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

std::vector<double> IESVGNumbers(QStringView Text, size_t MaxCount) {
  std::vector<double> out;
  qsizetype p = 0;
  while (out.size() < MaxCount)
    if (auto v = IESVGReadNumber(Text, p)) out.push_back(*v);
    else break;
  return out;
}

double IESVGLength(const String& Text, double Reference, double FontSize, double Default) {
  const QStringView t = QStringView(Text).trimmed();
  qsizetype p = 0;
  const auto v = IESVGReadNumber(t, p);
  if (!v) return Default;
  const QStringView unit = t.mid(p).trimmed();
  double f = 1;
  if (unit.isEmpty() || unit == u"px") f = 1;
  else if (unit == u"%") f = Reference / 100.0;
  else if (unit == u"pt") f = 96.0 / 72.0;
  else if (unit == u"pc") f = 16;
  else if (unit == u"mm") f = 96.0 / 25.4;
  else if (unit == u"cm") f = 96.0 / 2.54;
  else if (unit == u"in") f = 96;
  else if (unit == u"em") f = FontSize;
  else if (unit == u"ex") f = FontSize / 2;
  else return Default;
  const double r = *v * f;
  return std::isfinite(r) ? r : Default;
}

namespace {

// The numbers of a functional colour notation, each with whether it was a
// percentage.
std::vector<std::pair<double, bool>> ColourArgs(QStringView Inner) {
  std::vector<std::pair<double, bool>> out;
  qsizetype p = 0;
  while (out.size() < 4) {
    while (p < Inner.size() && (Inner[p].isSpace() || Inner[p] == u',' || Inner[p] == u'/')) ++p;
    const auto v = IESVGReadNumber(Inner, p);
    if (!v) break;
    bool percent = false;
    if (p < Inner.size() && Inner[p] == u'%') percent = true, ++p;
    while (p < Inner.size() && Inner[p].isLetter()) ++p;  // deg
    out.push_back({*v, percent});
  }
  return out;
}

int Channel(std::pair<double, bool> A) {
  const double v = A.second ? A.first * 2.55 : A.first;
  return std::clamp(int(std::lround(v)), 0, 255);
}

double Alpha(std::pair<double, bool> A) { return std::clamp(A.second ? A.first / 100 : A.first, 0.0, 1.0); }

}  // namespace

std::optional<QColor> IESVGColour(const String& Raw, const QColor& Current) {
  String t = Raw.trimmed();
  if (t.isEmpty()) return std::nullopt;
  if (t.compare(QLatin1String("currentColor"), Qt::CaseInsensitive) == 0) return Current;
  const qsizetype open = t.indexOf(u'(');
  if (open > 0) {
    const String fn = t.left(open).trimmed().toLower();
    const qsizetype close = t.indexOf(u')', open);
    if (close < 0) return std::nullopt;
    const auto a = ColourArgs(QStringView(t).mid(open + 1, close - open - 1));
    if (a.size() < 3) return std::nullopt;
    QColor c;
    if (fn == QLatin1String("rgb") || fn == QLatin1String("rgba")) {
      c = QColor(Channel(a[0]), Channel(a[1]), Channel(a[2]));
    } else if (fn == QLatin1String("hsl") || fn == QLatin1String("hsla")) {
      double h = std::fmod(a[0].first, 360);
      if (h < 0) h += 360;
      c = QColor::fromHslF(float(h / 360), float(std::clamp(a[1].first / 100, 0.0, 1.0)),
                           float(std::clamp(a[2].first / 100, 0.0, 1.0)));
    } else {
      return std::nullopt;
    }
    if (a.size() > 3) c.setAlphaF(float(Alpha(a[3])));
    return c;
  }
  // "#f00 icc-color(...)": the first colour counts.
  if (const qsizetype blank = t.indexOf(u' '); blank > 0) t = t.left(blank);
  if (t.startsWith(u'#') && (t.size() == 5 || t.size() == 9)) {
    // CSS writes the alpha last, Qt first.
    bool ok = false;
    const uint32_t v = t.mid(1).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    if (t.size() == 5)
      return QColor(int((v >> 12) & 15) * 17, int((v >> 8) & 15) * 17, int((v >> 4) & 15) * 17, int(v & 15) * 17);
    return QColor(int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255));
  }
  const QColor named = QColor::fromString(t.toLower());
  if (named.isValid()) return named;
  return std::nullopt;
}

double IESVGFraction(const String& V, double Default) {
  const String t = V.trimmed();
  if (t.isEmpty()) return Default;
  bool ok = false;
  const double d = t.endsWith(u'%') ? t.chopped(1).toDouble(&ok) / 100 : t.toDouble(&ok);
  return ok && std::isfinite(d) ? d : Default;
}

String IESVGUrlId(const String& Text) {
  const String t = Text.trimmed();
  if (!t.startsWith(QLatin1String("url("))) return String();
  const qsizetype close = t.indexOf(u')');
  String id = t.mid(4, close < 0 ? -1 : close - 4).trimmed();
  id.remove(u'\'');
  id.remove(u'"');
  if (id.startsWith(u'#')) id.remove(0, 1);
  return id;
}

namespace {

TSVGPaint ParsePaint(const String& V, const QColor& Current, const TSVGPaint& Inherited) {
  TSVGPaint p;
  const String t = V.trimmed();
  if (t == QLatin1String("none")) {
    p.None = true;
    return p;
  }
  if (t == QLatin1String("inherit")) return Inherited;
  if (t.startsWith(QLatin1String("url("))) {
    p.Url = IESVGUrlId(t);
    const qsizetype close = t.indexOf(u')');
    const String fallback = close < 0 ? String() : t.mid(close + 1).trimmed();
    if (fallback == QLatin1String("none")) {
      p.HasFallback = true;
      p.None = true;
    } else if (const auto c = IESVGColour(fallback, Current)) {
      p.HasFallback = true;
      p.Colour = *c;
    }
    return p;
  }
  if (const auto c = IESVGColour(t, Current)) {
    p.Colour = *c;
    return p;
  }
  return Inherited;
}

double Unit01(const String& V, double Default) {
  bool ok = false;
  const String t = V.trimmed();
  const double d = t.endsWith(u'%') ? t.chopped(1).toDouble(&ok) / 100 : t.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return Default;
  return std::clamp(d, 0.0, 1.0);
}

double FontSize(const String& V, double Parent) {
  static const std::pair<const char*, double> kKeywords[] = {
      {"xx-small", 9}, {"x-small", 10}, {"small", 13},   {"medium", 16},
      {"large", 18},   {"x-large", 24}, {"xx-large", 32}};
  const String t = V.trimmed();
  for (const auto& [name, px] : kKeywords)
    if (t == QLatin1String(name)) return px;
  if (t == QLatin1String("larger")) return Parent * 1.2;
  if (t == QLatin1String("smaller")) return Parent / 1.2;
  return std::clamp(IESVGLength(t, Parent, Parent, Parent), 0.0, 10000.0);
}

// Whether Text is a list of font families as CSS writes them: quoted
// names, or names of words that do not start with a digit. A list that is
// not leaves the family as it was.
bool FamilyList(const String& Text) {
  for (const QString& raw : Text.split(u',')) {
    const String f = raw.trimmed();
    if (f.isEmpty()) return false;
    if (f.startsWith(u'"') || f.startsWith(u'\'')) continue;
    for (const QString& word : f.split(u' ', Qt::SkipEmptyParts)) {
      const QChar c = word[0];
      if (c.isDigit() || (c == u'-' && word.size() > 1 && word[1].isDigit())) return false;
    }
  }
  return true;
}

void ParseDeclarations(QStringView Text, std::vector<std::pair<String, String>>& Normal,
                       std::vector<std::pair<String, String>>* Important) {
  for (const QStringView decl : Text.split(u';')) {
    const qsizetype colon = decl.indexOf(u':');
    if (colon <= 0) continue;
    String value = decl.mid(colon + 1).trimmed().toString();
    const qsizetype bang = value.indexOf(QLatin1String("!important"), 0, Qt::CaseInsensitive);
    const bool important = bang >= 0;
    if (important) value = value.left(bang).trimmed();
    auto& into = important && Important ? *Important : Normal;
    into.emplace_back(decl.left(colon).trimmed().toString().toLower(), value);
  }
}

// CSS text without its comments.
String WithoutComments(const String& Css) {
  String out;
  out.reserve(Css.size());
  for (qsizetype i = 0; i < Css.size(); ++i) {
    if (Css[i] == u'/' && i + 1 < Css.size() && Css[i + 1] == u'*') {
      const qsizetype end = Css.indexOf(QLatin1String("*/"), i + 2);
      if (end < 0) break;
      i = end + 1;
      continue;
    }
    out += Css[i];
  }
  return out;
}

}  // namespace

std::optional<TSVGStyleSheet::TSelector> TSVGStyleSheet::ParseSelector(QStringView Text) {
  TSelector s;
  std::vector<TCompound> parts;
  std::vector<char> combinators;
  const QStringView t = Text.trimmed();
  qsizetype i = 0;
  char pending = 0;
  int32_t ids = 0, classes = 0, types = 0;
  while (i < t.size()) {
    if (t[i].isSpace() || t[i] == u'>') {
      while (i < t.size() && (t[i].isSpace() || t[i] == u'>')) {
        if (t[i] == u'>') pending = '>';
        else if (pending == 0) pending = ' ';
        ++i;
      }
      continue;
    }
    if (t[i] == u'+' || t[i] == u'~') return std::nullopt;  // sibling combinators: not read
    TCompound c;
    auto ident = [&] {
      const qsizetype b = i;
      while (i < t.size() && (t[i].isLetterOrNumber() || t[i] == u'-' || t[i] == u'_' || t[i] == u'\\')) ++i;
      return t.mid(b, i - b).toString();
    };
    bool any = false;
    while (i < t.size() && !t[i].isSpace() && t[i] != u'>' && t[i] != u'+' && t[i] != u'~') {
      any = true;
      if (t[i] == u'*') {
        c.Type = QStringLiteral("*");
        ++i;
      } else if (t[i] == u'.') {
        ++i;
        c.Classes.push_back(ident());
        ++classes;
      } else if (t[i] == u'#') {
        ++i;
        c.Id = ident();
        ++ids;
      } else if (t[i] == u':' || t[i] == u'[') {
        // Pseudo-classes and attribute tests are not read; a rule with one
        // is left out rather than applied too widely.
        c.Never = true;
        const QChar close = t[i] == u'[' ? u']' : u' ';
        while (i < t.size() && t[i] != close && !(close == u' ' && (t[i].isSpace() || t[i] == u'>'))) ++i;
        if (i < t.size() && t[i] == u']') ++i;
      } else if (t[i].isLetter() || t[i] == u'_') {
        c.Type = ident();
        ++types;
      } else {
        return std::nullopt;
      }
    }
    if (!any) break;
    if (!parts.empty()) combinators.push_back(pending ? pending : ' ');
    pending = 0;
    parts.push_back(std::move(c));
  }
  if (parts.empty()) return std::nullopt;
  std::reverse(parts.begin(), parts.end());
  std::reverse(combinators.begin(), combinators.end());
  s.Parts = std::move(parts);
  s.Combinators = std::move(combinators);
  s.Specificity = ids * 10000 + classes * 100 + types;
  return s;
}

void TSVGStyleSheet::Add(const String& Raw) {
  const String css = WithoutComments(Raw);
  qsizetype i = 0;
  while (i < css.size()) {
    const qsizetype open = css.indexOf(u'{', i);
    if (open < 0) break;
    const QStringView head = QStringView(css).mid(i, open - i).trimmed();
    if (head.startsWith(u'@')) {
      // At-rules (media, font faces, imports) are passed over whole,
      // nested blocks included.
      int32_t depth = 0;
      qsizetype j = open;
      for (; j < css.size(); ++j) {
        if (css[j] == u'{') ++depth;
        else if (css[j] == u'}' && --depth == 0) break;
      }
      i = j + 1;
      continue;
    }
    const qsizetype close = css.indexOf(u'}', open);
    const QStringView body = QStringView(css).mid(open + 1, (close < 0 ? css.size() : close) - open - 1);
    std::vector<std::pair<String, String>> normal, important;
    ParseDeclarations(body, normal, &important);
    for (const QStringView one : head.split(u',')) {
      if (auto sel = ParseSelector(one)) {
        TRule r;
        r.Selector = std::move(*sel);
        r.Normal = normal;
        r.Important = important;
        r.Order = int32_t(fRules.size());
        fRules.push_back(std::move(r));
      }
    }
    if (close < 0) break;
    i = close + 1;
  }
  // Lower specificity first, then document order: later declarations win.
  std::stable_sort(fRules.begin(), fRules.end(), [](const TRule& A, const TRule& B) {
    return A.Selector.Specificity != B.Selector.Specificity ? A.Selector.Specificity < B.Selector.Specificity
                                                            : A.Order < B.Order;
  });
}

bool TSVGStyleSheet::Matches(const TCompound& C, const TSVGNode& N) {
  if (C.Never || N.Name.isEmpty()) return false;
  if (!C.Type.isEmpty() && C.Type != QLatin1String("*") && C.Type != N.Name) return false;
  if (!C.Id.isEmpty() && N.AttrOr(QStringLiteral("id")) != C.Id) return false;
  if (!C.Classes.empty()) {
    const String* cls = N.Attr(QStringLiteral("class"));
    if (!cls) return false;
    const QStringList mine = cls->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const String& want : C.Classes)
      if (!mine.contains(want)) return false;
  }
  return true;
}

bool TSVGStyleSheet::Matches(const TSelector& S, const TSVGNode& N) {
  if (!Matches(S.Parts[0], N)) return false;
  const TSVGNode* at = &N;
  for (size_t k = 1; k < S.Parts.size(); ++k) {
    const char comb = S.Combinators[k - 1];
    at = at->Parent;
    if (comb == '>') {
      if (!at || !Matches(S.Parts[k], *at)) return false;
    } else {
      while (at && !Matches(S.Parts[k], *at)) at = at->Parent;
      if (!at) return false;
    }
  }
  return true;
}

void TSVGStyleSheet::Declarations(const TSVGNode& Node, bool Important,
                                  std::vector<std::pair<String, String>>& Out) const {
  for (const TRule& r : fRules) {
    const auto& decls = Important ? r.Important : r.Normal;
    if (decls.empty() || !Matches(r.Selector, Node)) continue;
    Out.insert(Out.end(), decls.begin(), decls.end());
  }
}

TSVGStyleSheet IESVGStyleSheets(const TSVGNode& Root) {
  TSVGStyleSheet sheet;
  std::vector<const TSVGNode*> todo{&Root};
  while (!todo.empty()) {
    const TSVGNode* n = todo.back();
    todo.pop_back();
    if (n->Name == QLatin1String("style")) {
      const String type = n->AttrOr(QStringLiteral("type"), QStringLiteral("text/css")).trimmed();
      if (type.isEmpty() || type == QLatin1String("text/css")) sheet.Add(n->InnerText());
      continue;
    }
    for (const auto& c : n->Children)
      if (!c->Name.isEmpty()) todo.push_back(c.get());
  }
  return sheet;
}

TSVGStyle IESVGApplyStyle(const TSVGStyle& Parent, const TSVGNode& N, const TSVGStyleSheet* Sheet,
                          double Reference) {
  TSVGStyle s = Parent;
  // What is not inherited starts afresh.
  s.Opacity = 1;
  s.Displayed = true;
  s.Mask.clear(), s.ClipPath.clear(), s.Filter.clear();
  s.StopColour = Qt::black;
  s.StopOpacity = 1;
  s.FloodColour = Qt::black;
  s.FloodOpacity = 1;
  if (const String* space = N.Attr(QStringLiteral("xml:space"))) s.PreserveSpace = *space == QLatin1String("preserve");

  std::vector<std::pair<String, String>> props;
  props.reserve(N.Attrs.size() + 8);
  for (const auto& [k, v] : N.Attrs)
    if (k != QLatin1String("style")) props.emplace_back(k, v);
  if (Sheet && !Sheet->Empty()) Sheet->Declarations(N, false, props);
  std::vector<std::pair<String, String>> important;
  if (const String* style = N.Attr(QStringLiteral("style"))) ParseDeclarations(*style, props, &important);
  if (Sheet && !Sheet->Empty()) Sheet->Declarations(N, true, props);
  props.insert(props.end(), important.begin(), important.end());

  // color first: currentColor in the same element refers to it.
  for (const auto& [k, v] : props)
    if (k == QLatin1String("color"))
      if (const auto c = IESVGColour(v, s.Colour)) s.Colour = *c;
  for (const auto& [k, v] : props) {
    const String t = v.trimmed();
    if (t == QLatin1String("inherit")) continue;
    if (k == QLatin1String("fill")) s.Fill = ParsePaint(v, s.Colour, Parent.Fill);
    else if (k == QLatin1String("stroke")) s.Stroke = ParsePaint(v, s.Colour, Parent.Stroke);
    else if (k == QLatin1String("fill-opacity")) s.FillOpacity = Unit01(v, 1);
    else if (k == QLatin1String("stroke-opacity")) s.StrokeOpacity = Unit01(v, 1);
    else if (k == QLatin1String("opacity")) s.Opacity = Unit01(v, 1);
    else if (k == QLatin1String("stroke-width")) s.StrokeWidth = std::max(0.0, IESVGLength(v, Reference, s.FontSize, 1));
    else if (k == QLatin1String("fill-rule")) s.EvenOddFill = t == QLatin1String("evenodd");
    else if (k == QLatin1String("clip-rule")) s.EvenOddClip = t == QLatin1String("evenodd");
    else if (k == QLatin1String("stroke-linecap"))
      s.LineCap = t == QLatin1String("round") ? Qt::RoundCap : t == QLatin1String("square") ? Qt::SquareCap : Qt::FlatCap;
    else if (k == QLatin1String("stroke-linejoin"))
      s.LineJoin = t == QLatin1String("round") ? Qt::RoundJoin : t == QLatin1String("bevel") ? Qt::BevelJoin : Qt::SvgMiterJoin;
    else if (k == QLatin1String("stroke-miterlimit")) {
      bool ok = false;
      const double m = t.toDouble(&ok);
      if (ok && m >= 1) s.MiterLimit = m;
    } else if (k == QLatin1String("stroke-dasharray")) {
      s.Dashes.clear();
      if (t != QLatin1String("none"))
        for (const QString& d : t.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts))
          s.Dashes.push_back(std::max(0.0, IESVGLength(d, Reference, s.FontSize, 0)));
    } else if (k == QLatin1String("stroke-dashoffset")) s.DashOffset = IESVGLength(v, Reference, s.FontSize, 0);
    else if (k == QLatin1String("font-family")) {
      if (FamilyList(t)) s.FontFamily = t;
    }
    else if (k == QLatin1String("font-size")) s.FontSize = FontSize(v, Parent.FontSize);
    else if (k == QLatin1String("font-weight")) {
      bool numeric = false;
      const int w = t.toInt(&numeric);
      if (numeric) s.FontWeight = std::clamp(w, 1, 1000);
      else if (t == QLatin1String("bold") || t == QLatin1String("bolder")) s.FontWeight = 700;
      else if (t == QLatin1String("normal")) s.FontWeight = 400;
      else if (t == QLatin1String("lighter")) s.FontWeight = 300;
    } else if (k == QLatin1String("font-style")) s.Italic = t == QLatin1String("italic") || t == QLatin1String("oblique");
    else if (k == QLatin1String("text-anchor")) s.Anchor = t;
    else if (k == QLatin1String("letter-spacing")) s.LetterSpacing = IESVGLength(t, Reference, s.FontSize, 0);
    else if (k == QLatin1String("display")) s.Displayed = t != QLatin1String("none");
    else if (k == QLatin1String("visibility"))
      s.Hidden = t == QLatin1String("hidden") || t == QLatin1String("collapse");
    else if (k == QLatin1String("mask")) s.Mask = IESVGUrlId(t);
    else if (k == QLatin1String("clip-path")) s.ClipPath = IESVGUrlId(t);
    else if (k == QLatin1String("filter")) s.Filter = IESVGUrlId(t);
    else if (k == QLatin1String("marker-start")) s.MarkerStart = IESVGUrlId(t);
    else if (k == QLatin1String("marker-mid")) s.MarkerMid = IESVGUrlId(t);
    else if (k == QLatin1String("marker-end")) s.MarkerEnd = IESVGUrlId(t);
    else if (k == QLatin1String("marker")) s.MarkerStart = s.MarkerMid = s.MarkerEnd = IESVGUrlId(t);
    else if (k == QLatin1String("stop-color")) {
      if (const auto c = IESVGColour(t, s.Colour)) s.StopColour = *c;
    } else if (k == QLatin1String("stop-opacity")) s.StopOpacity = Unit01(t, 1);
    else if (k == QLatin1String("flood-color")) {
      if (const auto c = IESVGColour(t, s.Colour)) s.FloodColour = *c;
    } else if (k == QLatin1String("flood-opacity")) s.FloodOpacity = Unit01(t, 1);
    else if (k == QLatin1String("color-interpolation-filters")) s.LinearFilters = t != QLatin1String("sRGB");
  }
  return s;
}

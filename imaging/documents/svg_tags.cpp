// The tag-list destination of the SVG reader: each element as a record of
// its kind, its text, the styles and transforms it inherits, its link and
// its title.
#include "imaging/documents/svg_frame.h"
#include "imaging/documents/svg_import.h"

#include "imaging/pixel/dot_float_text.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/exceptions.h"

#include <algorithm>
#include <cmath>

namespace {

struct TTagName {
  const char* Name;
  TIESVGTagType Type;
};
constexpr TTagName kTagNames[] = {
    {"svg", iestSVG},         {"image", iestImage},
    {"path", iestPath},       {"rect", iestRect},
    {"circle", iestCircle},   {"ellipse", iestEllipse},
    {"line", iestLine},       {"polyline", iestPolyline},
    {"polygon", iestPolygon}, {"text", iestText},
    {"marker", iestMarker},   {"desc", iestDesc},
    {"metadata", iestMetadata}, {"foreignObject", iestForeignObject},
    {"a", iestLink},          {"g", iestGroup},
    {"title", iestTitle},     {"!--", iestComment},
    {"?xml", iestHeader},     {"defs", iestDefine},
    {"style", iestStyle},     {"switch", iestSwitch},
    {"linearGradient", iestLinearGradient}, {"radialGradient", iestRadialGradient},
    {"use", iestUse},         {"symbol", iestSymbol},
};

// The eight style properties a tag carries from the elements around it.
constexpr const char* kInherited[] = {"stroke-width", "stroke",    "fill",        "opacity",
                                      "font-family",  "font-size", "font-style", "font-weight"};

String Href(const TSVGNode& N) {
  String ref = N.AttrOr(QStringLiteral("xlink:href"), N.AttrOr(QStringLiteral("href"))).trimmed();
  return ref.startsWith(u'#') ? ref.mid(1) : String();
}

bool Accepted(const TSVGNode& N) {
  const String* lang = N.Attr(QStringLiteral("systemLanguage"));
  return !lang || *lang == QLatin1String("en") || *lang == QLatin1String("en-us");
}

class TTagWalk {
 public:
  TTagWalk(TIESVGParser& P, const TSVGDocument& Doc, const TSVGFrame& Frame, const TIESVGParams& Params,
           bool ConvertTags, TIESVGTags& Tags)
      : fP(P), fDoc(Doc), fFrame(Frame), fParams(Params), fConvert(ConvertTags), fTags(Tags) {
    Index(Doc.Root.get());
  }

  void Run() {
    for (const auto& c : fDoc.Root->Children)
      if (!c->Name.isEmpty()) Element(*c);
  }

 private:
  void Index(const TSVGNode* N) {
    if (const String* id = N->Attr(QStringLiteral("id")))
      if (!fIds.count(*id)) fIds[*id] = N;
    for (const auto& c : N->Children)
      if (!c->Name.isEmpty()) Index(c.get());
  }

  String Source(const TSVGNode& N) const { return fDoc.Text.mid(N.Begin, N.End - N.Begin).trimmed(); }
  String OpeningTag(const TSVGNode& N) const {
    const String all = Source(N);
    const qsizetype gt = all.indexOf(u'>');
    return gt < 0 ? all : all.left(gt + 1);
  }

  String InheritedStyles() const {
    String values[std::size(kInherited)];
    for (const TSVGNode* n : fStack) {
      std::vector<std::pair<String, String>> props(n->Attrs.begin(), n->Attrs.end());
      if (const String* style = n->Attr(QStringLiteral("style")))
        for (const QString& decl : style->split(u';')) {
          const qsizetype colon = decl.indexOf(u':');
          if (colon > 0) props.emplace_back(decl.left(colon).trimmed(), decl.mid(colon + 1).trimmed());
        }
      for (const auto& [k, v] : props)
        for (size_t i = 0; i < std::size(kInherited); ++i)
          if (k == QLatin1String(kInherited[i]) && !v.trimmed().isEmpty()) values[i] = v.trimmed();
    }
    String out;
    for (size_t i = 0; i < std::size(kInherited); ++i)
      if (!values[i].isEmpty()) out += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(kInherited[i]), values[i]);
    return out.trimmed();
  }

  String ActiveTransforms() const {
    String out;
    const double x = -fFrame.VbX + fOffsetX, y = -fFrame.VbY + fOffsetY;
    if (x != 0 || y != 0) out = QStringLiteral("translate(%1,%2)").arg(IEFloatToDotStr(x), IEFloatToDotStr(y));
    for (const TSVGNode* n : fStack)
      if (const String* t = n->Attr(QStringLiteral("transform"))) out += QLatin1Char(' ') + *t;
    return out.trimmed();
  }

  static String ChildText(const TSVGNode& N, const char* Name) {
    for (const auto& c : N.Children)
      if (c->Name == QLatin1String(Name)) return c->InnerText().trimmed();
    return String();
  }

  void Add(TIESVGTagType Type, const String& Content, const String& Title) {
    if (int32_t(fTags.size()) >= fParams.MaxTagCount) IESVGFail("Max tag count exceeded");
    TIESVGTag t = IEMakeSVGTag(Type, Content, InheritedStyles(), ActiveTransforms(), fLink, Title);
    t.ForceWidth = fForceW;
    t.ForceHeight = fForceH;
    fTags.push_back(std::move(t));
  }

  void Children(const TSVGNode& N) {
    for (const auto& c : N.Children)
      if (!c->Name.isEmpty()) Element(*c);
  }

  void Element(const TSVGNode& N) {
    if (N.Depth > kSVGMaxDepth) return;
    const TIESVGTagType type = IESVGTagTypeFromName(N.Name);
    switch (type) {
      case iestTitle:
        if (N.Parent && (N.Parent->Name == QLatin1String("svg") || N.Parent->Name == QLatin1String("g")))
          fP.SvgTitle = N.InnerText().trimmed();
        return;
      case iestComment: {
        String text = N.InnerText();
        text = text.trimmed();
        while (text.startsWith(u'-') || text.startsWith(u'<') || text.startsWith(u'>')) text.remove(0, 1);
        while (text.endsWith(u'-') || text.endsWith(u'<') || text.endsWith(u'>')) text.chop(1);
        Add(iestComment, Source(N), text.trimmed());
        return;
      }
      case iestSVG:
        Add(iestSVG, OpeningTag(N), String());
        fStack.push_back(&N);
        Children(N);
        fStack.pop_back();
        return;
      case iestGroup:
        fStack.push_back(&N);
        Children(N);
        fStack.pop_back();
        return;
      case iestDefine:
        return;  // its elements are definitions
      case iestLink: {
        const String saved = fLink;
        fLink = N.AttrOr(QStringLiteral("href"));
        Children(N);
        fLink = saved;
        return;
      }
      case iestSwitch:
        fStack.push_back(&N);
        for (const auto& c : N.Children) {
          if (c->Name.isEmpty()) continue;
          const TIESVGTagType t = IESVGTagTypeFromName(c->Name);
          if (t == iestDesc || t == iestMetadata || t == iestForeignObject || t == iestComment || t == iestOther ||
              !Accepted(*c))
            continue;
          Element(*c);
          break;
        }
        fStack.pop_back();
        return;
      case iestStyle:
      case iestLinearGradient:
      case iestRadialGradient:
        if (fP.ProcessDefines) return;  // kept as definitions
        break;
      default:
        break;
    }
    String title = ChildText(N, "title");
    if (title.isEmpty()) title = ChildText(N, "desc");
    if (fConvert && type == iestText && HasTspan(N)) return TextPieces(N, title);
    if (fConvert && type == iestUse) return Use(N);
    Add(type, Source(N), title);
  }

  static bool HasTspan(const TSVGNode& N) {
    for (const auto& c : N.Children)
      if (c->Name == QLatin1String("tspan") || HasTspan(*c)) return true;
    return false;
  }

  // A text with tspan pieces: each piece a text tag at its place, the
  // running position advanced by the width its characters take (0.6 of the
  // font size each).
  void TextPieces(const TSVGNode& N, const String& Title) {
    fStack.push_back(&N);
    double x = -1, y = -1;
    if (const auto v = IESVGNumbers(N.AttrOr(QStringLiteral("x")), 1); !v.empty()) x = v[0];
    if (const auto v = IESVGNumbers(N.AttrOr(QStringLiteral("y")), 1); !v.empty()) y = v[0];
    double size = 16;
    for (const TSVGNode* s : fStack)
      if (const String* fs = s->Attr(QStringLiteral("font-size"))) size = IESVGLength(*fs, 16, 16, size);
    Piece(N, x, y, size, Title, 0);
    fStack.pop_back();
  }

  void Piece(const TSVGNode& N, double& X, double& Y, double Size, const String& Title, int32_t Depth) {
    if (Depth > kSVGMaxDepth) return;
    String own;
    for (const auto& c : N.Children)
      if (c->Name.isEmpty()) own += c->Text;
    own = own.simplified();
    const auto first = [&](const char* Key) {
      const auto v = IESVGNumbers(N.AttrOr(QLatin1String(Key)), 1);
      return v.empty() ? std::optional<double>() : std::optional<double>(v[0]);
    };
    if (const auto v = first("x")) X = *v;
    else if (const auto d = first("dx"); d && *d >= 0) X += *d;
    if (const auto v = first("y")) Y = *v;
    else if (const auto d = first("dy"); d && *d >= 0) Y += *d;
    if (!own.isEmpty()) {
      String attrs;
      for (const auto& [k, v] : N.Attrs)
        if (k != QLatin1String("x") && k != QLatin1String("y") && k != QLatin1String("dx") && k != QLatin1String("dy"))
          attrs += QStringLiteral(" %1=\"%2\"").arg(k, v.toHtmlEscaped());
      const String content = QStringLiteral("<text x=\"%1\" y=\"%2\"%3>%4</text>")
                                 .arg(QString::number(X, 'f', 2), QString::number(Y, 'f', 2), attrs, own.toHtmlEscaped());
      Add(iestText, content, Title);
      X += Size * double(own.size()) * 0.6;
    }
    for (const auto& c : N.Children)
      if (c->Name == QLatin1String("tspan")) Piece(*c, X, Y, Size, Title, Depth + 1);
  }

  // A use: the element it refers to, read where the use stands.
  void Use(const TSVGNode& N) {
    const auto found = fIds.find(Href(N));
    if (found == fIds.end()) return;
    const TSVGNode* target = found->second;
    for (const TSVGNode* open : fUses)
      if (open == target) return;
    if (int32_t(fUses.size()) >= kSVGMaxDepth) return;
    const double x = IESVGLength(N.AttrOr(QStringLiteral("x")), 0), y = IESVGLength(N.AttrOr(QStringLiteral("y")), 0);
    const double savedX = fOffsetX, savedY = fOffsetY, savedW = fForceW, savedH = fForceH;
    fOffsetX += x, fOffsetY += y;
    fForceW = IESVGLength(N.AttrOr(QStringLiteral("width")), 0);
    fForceH = IESVGLength(N.AttrOr(QStringLiteral("height")), 0);
    fStack.push_back(&N);
    fUses.push_back(target);
    if (target->Name == QLatin1String("symbol")) Children(*target);
    else Element(*target);
    fUses.pop_back();
    fStack.pop_back();
    fOffsetX = savedX, fOffsetY = savedY, fForceW = savedW, fForceH = savedH;
  }

  TIESVGParser& fP;
  const TSVGDocument& fDoc;
  const TSVGFrame& fFrame;
  const TIESVGParams& fParams;
  bool fConvert;
  TIESVGTags& fTags;
  std::map<String, const TSVGNode*> fIds;
  std::vector<const TSVGNode*> fStack, fUses;
  String fLink;
  double fOffsetX = 0, fOffsetY = 0, fForceW = 0, fForceH = 0;
};

}  // namespace

TIESVGTagType IESVGTagTypeFromName(const String& Name) {
  for (const TTagName& t : kTagNames)
    if (Name == QLatin1String(t.Name)) return t.Type;
  return iestOther;
}

TIESVGTagType IEGetSVGTagType(const String& Text) {
  const qsizetype lt = Text.indexOf(u'<');
  if (lt < 0) throw EIEException("Tag not found");
  if (QStringView(Text).mid(lt + 1).startsWith(u"!--")) return iestComment;
  qsizetype end = lt + 1;
  while (end < Text.size() && Text[end] != u' ' && Text[end] != u'\r' && Text[end] != u'\n' && Text[end] != u'\t' &&
         Text[end] != u'>' && Text[end] != u'/')
    ++end;
  if (end == lt + 1) throw EIEException("Tag not found");
  return IESVGTagTypeFromName(Text.mid(lt + 1, end - lt - 1));
}

TIESVGTag IEMakeSVGTag(TIESVGTagType TagType, const String& Content, const String& InheritedStyles,
                       const String& ActiveTransforms, const String& Link, const String& Title) {
  TIESVGTag t;
  t.TagType = TagType;
  t.Content = Content.trimmed();
  t.InheritedStyles = InheritedStyles;
  t.ActiveTransforms = ActiveTransforms;
  t.Link = Link;
  t.Title = Title;
  return t;
}

bool TIESVGParser::ParseSVG(const String& SVGContent, TIESVGTags& DestTags, int32_t& TagCount, bool ConvertTags) {
  Reset();
  SvgRawContent = SVGContent;
  const TIESVGParams params = IEGetGlobalSettings()->SVGParams();
  DestTags.clear();
  DestTags.reserve(100);
  bool ok = true;
  try {
    const TSVGDocument doc = IEReadSVGTree(SVGContent, PassProgress(nullptr));
    const TSVGFrame frame = IESVGReadFrame(doc, params);
    IESVGTakeFrame(*this, frame);
    IESVGCollectDefinitions(*this, doc, params.MaxTagCount);
    TTagWalk(*this, doc, frame, params, ConvertTags, DestTags).Run();
    if (frame.VbW < 1 || frame.VbH < 1) ok = false;
  } catch (const TSVGError& e) {
    LastError = e.Message;
    ok = false;
  }
  TagCount = int32_t(DestTags.size());
  SvgTagCount = TagCount;
  return ok && TagCount > 0;
}

bool TIESVGParser::ParseSVG(const String& FileName, TStream* Stream, TIESVGTags& DestTags, int32_t& TagCount,
                            bool ConvertTags) {
  String text;
  if (!ReadText(FileName, Stream, text)) {
    DestTags.clear();
    TagCount = 0;
    return false;
  }
  return ParseSVG(text, DestTags, TagCount, ConvertTags);
}

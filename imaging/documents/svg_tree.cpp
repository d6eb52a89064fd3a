// The tokenizer of the SVG reader: elements, attributes, text pieces,
// comments, CDATA, processing instructions and the document type with its
// internal entity declarations.
#include "imaging/documents/svg_tree.h"

#include <algorithm>
#include <cmath>
#include <map>

void IESVGFail(const String& Message) { throw TSVGError{Message}; }
void IESVGFail(const char* Message) { throw TSVGError{String::fromLatin1(Message)}; }

const String* TSVGNode::Attr(const QString& Key) const {
  for (const auto& [k, v] : Attrs)
    if (k == Key) return &v;
  return nullptr;
}

String TSVGNode::AttrOr(const QString& Key, const String& Default) const {
  const String* v = Attr(Key);
  return v ? *v : Default;
}

String TSVGNode::InnerText() const {
  String out;
  for (const auto& c : Children) out += c->Name.isEmpty() ? c->Text : c->InnerText();
  return out;
}

String IESVGDecodeEntities(QStringView Text) {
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
      out += Text.mid(i, end - i + 1);  // not a reference we know: kept as written
    } else {
      out += QString::fromUcs4(&code, 1);
    }
    i = end;
  }
  return out;
}

namespace {

bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsNameChar(QChar c) {
  return c.isLetterOrNumber() || c == u'_' || c == u':' || c == u'-' || c == u'.';
}

// The document's own entities: declared in the internal subset of its
// document type, expanded wherever they are referred to after it (markup
// in a value becomes markup, as an XML parser reads it). Expansion is
// bounded by kSVGMaxEntityText characters in all.
class TEntities {
 public:
  bool Empty() const { return fRaw.empty(); }

  void Declare(const String& Name, const String& Value) {
    // The first declaration of a name counts.
    fRaw.emplace(Name, Value);
  }

  // Text with every reference to a declared entity replaced, comments and
  // CDATA sections left as they are.
  String Expand(QStringView Text, int32_t Depth = 0) {
    String out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
      const QChar c = Text[i];
      if (c == u'<' && Text.mid(i).startsWith(u"<!--")) {
        const qsizetype end = Text.indexOf(u"-->", i);
        const qsizetype stop = end < 0 ? Text.size() : end + 3;
        out += Text.mid(i, stop - i);
        i = stop - 1;
        continue;
      }
      if (c == u'<' && Text.mid(i).startsWith(u"<![CDATA[")) {
        const qsizetype end = Text.indexOf(u"]]>", i);
        const qsizetype stop = end < 0 ? Text.size() : end + 3;
        out += Text.mid(i, stop - i);
        i = stop - 1;
        continue;
      }
      if (c == u'&') {
        qsizetype j = i + 1;
        while (j < Text.size() && j - i <= 64 && IsNameChar(Text[j])) ++j;
        if (j < Text.size() && Text[j] == u';' && j > i + 1) {
          const String name = Text.mid(i + 1, j - i - 1).toString();
          if (fRaw.count(name)) {
            const String& value = Value(name, Depth);
            fAdded += value.size();
            if (fAdded > kSVGMaxEntityText) TooLarge();
            out += value;
            i = j;
            continue;
          }
        }
      }
      out += c;
    }
    return out;
  }

 private:
  [[noreturn]] static void TooLarge() {
    IESVGFail(QStringLiteral("SVG entities expand to more than %1 characters").arg(kSVGMaxEntityText));
  }

  const String& Value(const String& Name, int32_t Depth) {
    const auto done = fExpanded.find(Name);
    if (done != fExpanded.end()) return done->second;
    // An entity that refers to itself, directly or through others, has no
    // value; so has one nested deeper than any document needs.
    if (fOpen.count(Name) || Depth > 32) IESVGFail(QStringLiteral("SVG entity %1 refers to itself").arg(Name));
    fOpen.insert({Name, true});
    String value = Expand(fRaw.at(Name), Depth + 1);
    fOpen.erase(Name);
    if (value.size() > kSVGMaxEntityText) TooLarge();
    return fExpanded.emplace(Name, std::move(value)).first->second;
  }

  std::map<String, String> fRaw, fExpanded;
  std::map<String, bool> fOpen;
  qsizetype fAdded = 0;
};

// Text pieces that are only white space matter inside these elements (the
// blanks between words of a text); elsewhere they are dropped, which keeps
// big drawings small in memory.
bool KeepsBlankText(const TSVGNode* Open) {
  const String& n = Open->Name;
  return n == QLatin1String("text") || n == QLatin1String("tspan") || n == QLatin1String("textPath") ||
         n == QLatin1String("a") || n == QLatin1String("title") || n == QLatin1String("desc") ||
         n == QLatin1String("style");
}

class TTokenizer {
 public:
  TTokenizer(const String& Text, const TSVGReadProgress& Progress) : fT(Text), fProgress(Progress) {}

  TSVGDocument Run() {
    auto root = std::make_unique<TSVGNode>();
    root->Name = QStringLiteral("#document");
    std::vector<TSVGNode*> open{root.get()};
    bool stopped = false;
    while (fP < fT.size()) {
      if (!Report(fP)) {
        stopped = true;
        for (size_t i = 1; i < open.size(); ++i) open[i]->End = fP;
        break;
      }
      const qsizetype lt = fT.indexOf(QLatin1Char('<'), fP);
      if (lt < 0) {
        AddText(open.back(), QStringView(fT).mid(fP));
        break;
      }
      if (lt > fP) AddText(open.back(), QStringView(fT).mid(fP, lt - fP));
      fP = lt;
      if (Starts(u"<!--")) {
        // Kept as an element of its own ("!--"), for the tag list.
        const qsizetype end = fT.indexOf(QStringLiteral("-->"), fP + 4);
        if (end < 0) Cut(fP);
        auto node = std::make_unique<TSVGNode>();
        node->Name = QStringLiteral("!--");
        node->Begin = fP;
        node->End = end + 3;
        node->Parent = open.back();
        node->Depth = int32_t(open.size());
        Count();
        AddRawText(node.get(), fT.mid(fP + 4, end - fP - 4));
        open.back()->Children.push_back(std::move(node));
        fP = end + 3;
      } else if (Starts(u"<?xml") && open.size() == 1) {
        const qsizetype begin = fP;
        SkipPast(u"?>");
        auto node = std::make_unique<TSVGNode>();
        node->Name = QStringLiteral("?xml");
        node->Begin = begin;
        node->End = fP;
        node->Parent = open.back();
        Count();
        open.back()->Children.push_back(std::move(node));
      } else if (Starts(u"<![CDATA[")) {
        const qsizetype end = fT.indexOf(QStringLiteral("]]>"), fP);
        if (end < 0) Cut(fP);
        AddRawText(open.back(), fT.mid(fP + 9, end - fP - 9));
        fP = end + 3;
      } else if (Starts(u"<?")) {
        SkipPast(u"?>");
      } else if (Starts(u"<!")) {
        Declaration();
      } else if (Starts(u"</")) {
        const qsizetype gt = fT.indexOf(QLatin1Char('>'), fP);
        if (gt < 0) Cut(fP);
        const String name = fT.mid(fP + 2, gt - fP - 2).trimmed();
        if (open.size() < 2 || open.back()->Name != name)
          IESVGFail(QStringLiteral("Unexpected tag closure at %1").arg(fP + 1));
        open.back()->End = gt + 1;
        open.pop_back();
        fP = gt + 1;
      } else {
        bool selfClosing = false;
        auto node = ReadOpening(selfClosing);
        node->Parent = open.back();
        node->Depth = int32_t(open.size());
        TSVGNode* raw = node.get();
        open.back()->Children.push_back(std::move(node));
        if (!selfClosing) {
          if (int32_t(open.size()) > kSVGMaxDepth) IESVGFail("SVG elements are nested too deeply");
          open.push_back(raw);
        }
      }
    }
    if (!stopped) {
      // Elements still open at the end: the file was cut short.
      if (open.size() > 1)
        IESVGFail(QStringLiteral("The SVG file ends early or is damaged: <%1> opened at line %2 is never closed")
                      .arg(open.back()->Name)
                      .arg(LineAt(open.back()->Begin)));
      Report(fT.size());
    }
    return TSVGDocument{std::move(root), fT};
  }

 private:
  // Tells the percentage at position At when it changed; false: stop. The
  // text may grow as entities expand, so the share is of its length now.
  bool Report(qsizetype At) {
    if (!fProgress) return true;
    const int32_t percent =
        fT.isEmpty() ? 100 : int32_t(std::nearbyint(std::min(1.0, double(At) / double(fT.size())) * 100));
    if (percent == fPercent) return true;
    fPercent = percent;
    return fProgress(percent);
  }

  qsizetype LineAt(qsizetype Pos) const { return QStringView(fT).left(Pos).count(u'\n') + 1; }

  // Something begun at Pos finds no end.
  [[noreturn]] void Cut(qsizetype Pos) const {
    IESVGFail(QStringLiteral("The SVG file ends early or is damaged at line %1").arg(LineAt(Pos)));
  }

  bool Starts(const char16_t* S) const { return QStringView(fT).mid(fP).startsWith(QStringView(S)); }

  void SkipPast(const char16_t* Closer) {
    const qsizetype end = fT.indexOf(QStringView(Closer), fP);
    if (end < 0) Cut(fP);
    fP = end + QStringView(Closer).size();
  }

  // Past a quoted text starting at I; the position after the closing quote.
  qsizetype SkipQuoted(qsizetype I) const {
    const qsizetype end = fT.indexOf(fT[I], I + 1);
    if (end < 0) Cut(fP);
    return end + 1;
  }

  // <!DOCTYPE ...> and its internal subset in brackets, whose entity
  // declarations are kept; the rest of the text is then read with them
  // expanded.
  void Declaration() {
    TEntities entities;
    int32_t brackets = 0;
    for (qsizetype i = fP + 2; i < fT.size();) {
      const QChar c = fT[i];
      if (c == u'"' || c == u'\'') {
        i = SkipQuoted(i);
      } else if (brackets > 0 && QStringView(fT).mid(i).startsWith(u"<!--")) {
        const qsizetype end = fT.indexOf(QStringLiteral("-->"), i);
        if (end < 0) Cut(fP);
        i = end + 3;
      } else if (brackets > 0 && QStringView(fT).mid(i).startsWith(u"<!ENTITY")) {
        i = EntityDeclaration(i + 8, entities);
      } else if (c == u'[') {
        ++brackets, ++i;
      } else if (c == u']') {
        --brackets, ++i;
      } else if (c == u'>' && brackets <= 0) {
        fP = i + 1;
        if (!entities.Empty()) fT = fT.left(fP) + entities.Expand(QStringView(fT).mid(fP));
        return;
      } else {
        ++i;
      }
    }
    Cut(fP);
  }

  // One <!ENTITY name "value"> from just after "<!ENTITY"; parameter and
  // outside entities are passed over (nothing is read from outside).
  qsizetype EntityDeclaration(qsizetype I, TEntities& Entities) {
    while (I < fT.size() && IsSpace(fT[I])) ++I;
    const bool parameter = I < fT.size() && fT[I] == u'%';
    const qsizetype nameStart = I;
    while (I < fT.size() && !IsSpace(fT[I]) && fT[I] != u'>') ++I;
    const String name = fT.mid(nameStart, I - nameStart);
    while (I < fT.size() && IsSpace(fT[I])) ++I;
    if (!parameter && I < fT.size() && (fT[I] == u'"' || fT[I] == u'\'')) {
      const qsizetype after = SkipQuoted(I);
      Entities.Declare(name, fT.mid(I + 1, after - I - 2));
      I = after;
    }
    while (I < fT.size() && fT[I] != u'>') I = (fT[I] == u'"' || fT[I] == u'\'') ? SkipQuoted(I) : I + 1;
    if (I >= fT.size()) Cut(fP);
    return I + 1;
  }

  void AddText(TSVGNode* Parent, QStringView Raw) {
    bool blank = true;
    for (const QChar c : Raw)
      if (!IsSpace(c)) {
        blank = false;
        break;
      }
    if (blank && !KeepsBlankText(Parent)) return;
    AddRawText(Parent, IESVGDecodeEntities(Raw));
  }

  void AddRawText(TSVGNode* Parent, const String& Text) {
    if (Text.isEmpty()) return;
    auto t = std::make_unique<TSVGNode>();
    t->Text = Text;
    t->Parent = Parent;
    Count();
    Parent->Children.push_back(std::move(t));
  }

  void Count() {
    if (++fNodes > kSVGMaxNodes) IESVGFail(QStringLiteral("SVG document has more than %1 elements").arg(kSVGMaxNodes));
  }

  std::unique_ptr<TSVGNode> ReadOpening(bool& SelfClosing) {
    const qsizetype start = fP;
    qsizetype i = fP + 1;
    while (i < fT.size() && !IsSpace(fT[i]) && fT[i] != u'>' && fT[i] != u'/') ++i;
    auto node = std::make_unique<TSVGNode>();
    node->Name = fT.mid(fP + 1, i - fP - 1);
    node->Begin = start;
    if (node->Name.isEmpty()) IESVGFail(QStringLiteral("Invalid tag at %1").arg(start + 1));
    Count();
    for (;;) {
      while (i < fT.size() && IsSpace(fT[i])) ++i;
      if (i >= fT.size()) Cut(start);
      if (fT[i] == u'>') {
        fP = i + 1;
        node->End = fP;
        return node;
      }
      if (fT[i] == u'/') {
        if (i + 1 < fT.size() && fT[i + 1] == u'>') {
          SelfClosing = true;
          fP = i + 2;
          node->End = fP;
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
          if (end < 0) Cut(start);
          value = IESVGDecodeEntities(QStringView(fT).mid(i + 1, end - i - 1));
          i = end + 1;
        } else {
          const qsizetype vs = i;
          while (i < fT.size() && !IsSpace(fT[i]) && fT[i] != u'>') ++i;
          value = IESVGDecodeEntities(QStringView(fT).mid(vs, i - vs));
        }
      }
      if (!key.isEmpty()) node->Attrs.emplace_back(key, value);
    }
  }

  String fT;
  qsizetype fP = 0;
  int32_t fNodes = 0;
  const TSVGReadProgress& fProgress;
  int32_t fPercent = -1;
};

}  // namespace

TSVGDocument IEReadSVGTree(const String& Text, const TSVGReadProgress& Progress) {
  return TTokenizer(Text, Progress).Run();
}

// Text layout of the SVG reader.
#include "imaging/documents/svg_text.h"

#include "imaging/documents/svg_tree.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTransform>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Characters of one run drawn at most: glyph outlines are made for every
// character.
constexpr qsizetype kMaxTextRun = 4096;
// Positions of one element's characters read at most.
constexpr size_t kMaxPositions = 4096;

bool Is(const TSVGNode& N, const char* Name) { return N.Name == QLatin1String(Name); }

// How much larger than asked the outlines are made.
double OutlineScale(const TSVGStyle& S) { return S.FontSize > 0 ? std::max(1.0, 64.0 / S.FontSize) : 1; }

// Text content with white space as SVG reads it by default: line breaks
// dropped, tabs as blanks, runs of blanks as one, none at the start of the
// text (and, after layout, none at its end).
String Collapse(const String& Raw, bool Preserve, bool& SpaceBefore) {
  String out;
  out.reserve(Raw.size());
  for (QChar c : Raw) {
    if (c == u'\n' || c == u'\r') {
      if (Preserve) c = u' ';
      else continue;
    }
    if (c == u'\t') c = u' ';
    if (c == u' ' && !Preserve) {
      if (SpaceBefore) continue;
      SpaceBefore = true;
    } else {
      SpaceBefore = false;
    }
    out += c;
  }
  return out;
}

}  // namespace

struct TSVGTextLayout::TState {
  double X = 0, Y = 0;
  int32_t Chunk = 0;
  bool SpaceBefore = true;  // a blank just written (or the start): the next is dropped
  std::vector<TSVGTextRun> Runs;
};

bool TSVGTextLayout::HasFace(const String& Family) const {
  const auto f = fFaces.find(Family);
  if (f != fFaces.end()) return f->second;
  if (fFallbackFace.isEmpty()) fFallbackFace = QFontInfo(QFont(QStringLiteral("\u0001 no such family"))).family();
  const String resolved = QFontInfo(QFont(Family)).family();
  // A family resolves to a face of its own, or to the fallback every
  // unknown name gets.
  const bool has = resolved != fFallbackFace || Family.compare(fFallbackFace, Qt::CaseInsensitive) == 0;
  fFaces.emplace(Family, has);
  return has;
}

// The face the system's font matching gives a family list with a slant
// and a weight, as other SVG readers on the system draw it: a later family
// of the list outranks a face that only stands in for an earlier one, and
// of a family installed from several foundries (as OpenType and as Type 1
// files, say) the one matching prefers. A Qt family name ("Family
// [Foundry]" where Qt lists the family under several foundries); empty
// when matching gives nothing.
String TSVGTextLayout::MatchedFace(const String& Families, bool Italic, int32_t Weight) const {
  const String key = Families + u'/' + QString::number(Italic) + u'/' + QString::number(Weight);
  if (const auto f = fMatched.find(key); f != fMatched.end()) return f->second;
  String face;
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
  if (pattern) {
    for (QString f : Families.split(u',')) {
      f = f.trimmed();
      f.remove(u'\'');
      f.remove(u'"');
      if (!f.isEmpty())
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(f.toUtf8().constData()));
    }
    FcPatternAddInteger(pattern.get(), FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(std::clamp(Weight, 1, 1000)));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(nullptr, pattern.get(), &result),
                                                                   &FcPatternDestroy);
    FcChar8* family = nullptr;
    if (match && FcPatternGetString(match.get(), FC_FAMILY, 0, &family) == FcResultMatch && family) {
      face = QString::fromUtf8(reinterpret_cast<const char*>(family));
      FcChar8* foundry = nullptr;
      if (FcPatternGetString(match.get(), FC_FOUNDRY, 0, &foundry) == FcResultMatch && foundry) {
        const String withFoundry = face + QLatin1String(" [") + QString::fromUtf8(reinterpret_cast<const char*>(foundry)) +
                                   u']';
        if (QFontDatabase::families().contains(withFoundry)) face = withFoundry;
      }
    }
  }
  fMatched.emplace(key, face);
  return face;
}

QFont TSVGTextLayout::FontOf(const TSVGStyle& S, double Scale) const {
  QFont font;
  // Without an answer from font matching: the first family of the list that
  // the system has a face for, under its name or an alias of it; Qt alone
  // would fall back on the first family not found.
  String chosen = MatchedFace(S.FontFamily, S.Italic, S.FontWeight);
  for (QString f : S.FontFamily.split(u',')) {
    if (!chosen.isEmpty()) break;
    f = f.trimmed();
    f.remove(u'\'');
    f.remove(u'"');
    if (f == QLatin1String("sans-serif") || f == QLatin1String("sans")) f = QStringLiteral("DejaVu Sans");
    else if (f == QLatin1String("serif")) f = QStringLiteral("DejaVu Serif");
    else if (f == QLatin1String("monospace")) f = QStringLiteral("DejaVu Sans Mono");
    if (!f.isEmpty() && HasFace(f)) {
      chosen = f;
      break;
    }
  }
  font.setFamily(chosen.isEmpty() ? QStringLiteral("DejaVu Sans") : chosen);
  font.setPixelSize(std::max(1, int(std::lround(std::min(S.FontSize * Scale, 8000.0)))));
  font.setWeight(QFont::Weight(std::clamp(S.FontWeight, 1, 1000)));
  font.setItalic(S.Italic);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(true);
  if (S.LetterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, S.LetterSpacing * Scale);
  return font;
}

double TSVGTextLayout::Advance(const String& T, const TSVGStyle& S) const {
  const double k = OutlineScale(S);
  return QFontMetricsF(FontOf(S, k)).horizontalAdvance(T) / k;
}

void TSVGTextLayout::Pieces(const TSVGNode& N, const TSVGStyle& Style, TState& St, int32_t Depth) const {
  if (Depth > kSVGMaxDepth) return;
  const std::vector<double> xs = IESVGNumbers(N.AttrOr(QStringLiteral("x")), kMaxPositions);
  const std::vector<double> ys = IESVGNumbers(N.AttrOr(QStringLiteral("y")), kMaxPositions);
  const std::vector<double> dxs = IESVGNumbers(N.AttrOr(QStringLiteral("dx")), kMaxPositions);
  const std::vector<double> dys = IESVGNumbers(N.AttrOr(QStringLiteral("dy")), kMaxPositions);
  const size_t lists = std::max({xs.size(), ys.size(), dxs.size(), dys.size()});
  size_t at = 0;  // characters of this element placed so far
  auto place = [&](size_t I) {
    bool moved = false;
    if (I < xs.size()) St.X = xs[I], moved = true;
    if (I < ys.size()) St.Y = ys[I], moved = true;
    if (I < dxs.size()) St.X += dxs[I];
    if (I < dys.size()) St.Y += dys[I];
    if (moved) ++St.Chunk;
  };
  place(0);
  for (const auto& c : N.Children) {
    if (c->Name.isEmpty()) {
      const String text = Collapse(c->Text, Style.PreserveSpace, St.SpaceBefore);
      // Characters with positions of their own are placed one by one.
      qsizetype i = 0;
      while (i < text.size()) {
        const qsizetype n = at + 1 < lists ? 1 : text.size() - i;
        if (at > 0 && at < lists) place(at);
        AddRun(text.mid(i, n), Style, St);
        at += size_t(n);
        i += n;
      }
    } else if (Is(*c, "tspan") || Is(*c, "textPath") || Is(*c, "a")) {
      const TSVGStyle inner = IESVGApplyStyle(Style, *c, fSheet, fReference);
      if (inner.Displayed) Pieces(*c, inner, St, Depth + 1);
    }
  }
}

void TSVGTextLayout::AddRun(const String& Text, const TSVGStyle& Style, TState& St) const {
  TSVGTextRun r;
  r.Text = Text.left(kMaxTextRun);
  r.Style = Style;
  r.X = St.X;
  r.Y = St.Y;
  r.Chunk = St.Chunk;
  r.Advance = Advance(r.Text, Style);
  St.X += r.Advance;
  St.Runs.push_back(std::move(r));
}

std::vector<TSVGTextRun> TSVGTextLayout::LayOut(const TSVGNode& N, const TSVGStyle& Style) const {
  TState st;
  Pieces(N, Style, st, 0);
  // No blank at the end of the text.
  while (!st.Runs.empty() && !Style.PreserveSpace) {
    TSVGTextRun& last = st.Runs.back();
    if (!last.Text.endsWith(u' ')) break;
    last.Text.chop(1);
    last.Advance = Advance(last.Text, last.Style);
    if (last.Text.isEmpty()) st.Runs.pop_back();
  }
  // Each chunk anchored as its first run asks.
  for (size_t i = 0; i < st.Runs.size();) {
    size_t j = i;
    double width = 0;
    while (j < st.Runs.size() && st.Runs[j].Chunk == st.Runs[i].Chunk) width += st.Runs[j++].Advance;
    const String& anchor = st.Runs[i].Style.Anchor;
    const double shift = anchor == QLatin1String("middle") ? -width / 2 : anchor == QLatin1String("end") ? -width : 0;
    for (size_t k = i; k < j; ++k) st.Runs[k].X += shift;
    i = j;
  }
  return std::move(st.Runs);
}

QPainterPath TSVGTextLayout::Outline(const TSVGTextRun& R) const {
  const double k = OutlineScale(R.Style);
  QPainterPath path;
  path.addText(0, 0, FontOf(R.Style, k), R.Text);
  return QTransform(1 / k, 0, 0, 1 / k, R.X, R.Y).map(path);
}

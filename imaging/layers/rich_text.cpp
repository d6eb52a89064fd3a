// RTF in and out for text layers, their hidden editor over QTextDocument,
// and the layout of a formatted text box.
#include "imaging/layers/rich_text.h"

#include "imaging/container/advanced_draw_shape.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/geometry_rounding.h"
#include "platform/graphics/ie_canvas.h"
#include "platform/rtl/code_page.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

using ie_geometry::RoundInt;

namespace {

constexpr double kDefaultPointSize = 12;
const String kDefaultFont = QStringLiteral("DejaVu Sans");

// Attributes in force inside one group.
struct TState {
  TIERichTextRun Attr;
  int32_t FontIndex = 0;
  int32_t UnicodeSkip = 1;
  bool Skip = false;  // a destination whose text is not shown
  enum { kBody, kFontTable, kColorTable } Dest = kBody;
};

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

class TRtfReader {
 public:
  explicit TRtfReader(const String& S) : fS(S) {}

  void Read(TIERichTextRuns& Runs) {
    fStack.push_back(TState{});
    fStack.back().Attr.FontName = kDefaultFont, fStack.back().Attr.PointSize = kDefaultPointSize;
    while (fPos < fS.size() && !fDone) {
      const QChar c = fS[fPos];
      if (c == u'{') {
        ++fPos, Open();
      } else if (c == u'}') {
        ++fPos, Close();
      } else if (c == u'\\') {
        ++fPos, Control();
      } else if (c == u'\r' || c == u'\n') {
        ++fPos;
      } else {
        ++fPos, Char(c);
      }
    }
    Flush();
    Runs = std::move(fRuns);
  }

 private:
  TState& St() { return fStack.back(); }

  void Open() {
    ++fDepth;
    if (fDepth < kRtfMaxGroupDepth) fStack.push_back(fStack.back());
    fGroupStart = true;
  }
  void Close() {
    if (fDepth == 1) {
      // The document's own group ends: what follows is not part of it.
      Flush();
      fDone = true;
    }
    if (fDepth < kRtfMaxGroupDepth) {
      if (St().Dest == TState::kFontTable) EndFontName();
      fStack.pop_back();
    }
    --fDepth;
  }

  // A control word's numeric parameter, clamped to what an int32 holds.
  bool Number(int64_t& N) {
    bool neg = false;
    if (fPos < fS.size() && fS[fPos] == u'-') neg = true, ++fPos;
    const int64_t start = fPos;
    N = 0;
    while (fPos < fS.size() && fS[fPos].isDigit() && fS[fPos].unicode() < 128) {
      N = std::min<int64_t>(N * 10 + (fS[fPos].unicode() - '0'), INT32_MAX);
      ++fPos;
    }
    if (neg) N = -N;
    return fPos > start;
  }

  void Control() {
    if (fPos >= fS.size()) return;
    const QChar c = fS[fPos];
    const bool groupStart = fGroupStart;
    fGroupStart = false;
    if (!(c.unicode() < 128 && c.isLetter())) {
      ++fPos;
      switch (c.unicode()) {
        case '\\': case '{': case '}': Char(c); break;
        case '~': Char(QChar(0xA0)); break;
        case '_': Char(u'-'); break;
        case '*': if (groupStart) St().Skip = true; break;
        case '\'': {
          int v = 0, n = 0;
          while (n < 2 && fPos < fS.size()) {
            const int d = HexDigit(fS[fPos]);
            if (d < 0) break;
            v = v * 16 + d, ++fPos, ++n;
          }
          if (n > 0) Byte(uint8_t(v));
          break;
        }
        case '\r': case '\n': Paragraph(); break;
        default: break;  // \- and others have no text
      }
      return;
    }
    String word;
    while (fPos < fS.size() && fS[fPos].unicode() < 128 && fS[fPos].isLetter() && word.size() < 32)
      word += fS[fPos++];
    while (fPos < fS.size() && fS[fPos].unicode() < 128 && fS[fPos].isLetter()) ++fPos;  // overlong word
    int64_t n = 0;
    const bool hasN = Number(n);
    if (fPos < fS.size() && fS[fPos] == u' ') ++fPos;
    Word(word, hasN, int32_t(n), groupStart);
  }

  void Word(const String& w, bool hasN, int32_t n, bool groupStart) {
    TState& s = St();
    TIERichTextRun& a = s.Attr;
    static const char* const kSkipped[] = {"stylesheet", "info", "pict", "object", "header", "footer", "headerl",
                                           "headerr", "footerl", "footerr", "footnote", "fldinst",
                                           "listtable", "listoverridetable", "revtbl", "rsidtbl", "generator",
                                           "xmlnstbl", "themedata", "colorschememapping", "datastore", "latentstyles"};
    for (const char* k : kSkipped)
      if (w == QLatin1String(k)) {
        s.Skip = true;
        return;
      }
    (void)groupStart;
    if (w == u"fonttbl") {
      s.Dest = TState::kFontTable, s.Skip = true;
    } else if (w == u"colortbl") {
      s.Dest = TState::kColorTable, s.Skip = true, fColors.clear(), fColor = {0, 0, 0};
    } else if (w == u"red" || w == u"green" || w == u"blue") {
      if (s.Dest == TState::kColorTable) {
        const int v = std::clamp(n, 0, 255);
        (w == u"red" ? fColor[0] : w == u"green" ? fColor[1] : fColor[2]) = v;
      }
    } else if (w == u"f") {
      if (s.Dest == TState::kFontTable) {
        EndFontName();
        fFontIndex = n, fFontName.clear(), fInFontName = true;
      } else {
        s.FontIndex = n;
        a.FontName = FontName(n);
      }
    } else if (w == u"deff") {
      fDefaultFont = n;
    } else if (w == u"fs") {
      a.PointSize = hasN && n > 0 ? std::min(n, 3276) / 2.0 : kDefaultPointSize;
    } else if (w == u"b") {
      a.Bold = !hasN || n != 0;
    } else if (w == u"i") {
      a.Italic = !hasN || n != 0;
    } else if (w == u"ul") {
      a.Underline = !hasN || n != 0;
    } else if (w == u"ulnone") {
      a.Underline = false;
    } else if (w == u"cf") {
      a.Color = ColorAt(n);
    } else if (w == u"plain") {
      const TIEAlignment al = a.Alignment;
      a = TIERichTextRun{};
      a.FontName = FontName(fDefaultFont), a.PointSize = kDefaultPointSize, a.Alignment = al;
    } else if (w == u"pard") {
      a.Alignment = iejLeft;
    } else if (w == u"ql") {
      a.Alignment = iejLeft;
    } else if (w == u"qr") {
      a.Alignment = iejRight;
    } else if (w == u"qc") {
      a.Alignment = iejCenter;
    } else if (w == u"qj") {
      a.Alignment = iejJustify;
    } else if (w == u"par" || w == u"line") {
      Paragraph();
    } else if (w == u"tab") {
      Char(u'\t');
    } else if (w == u"uc") {
      s.UnicodeSkip = std::clamp(n, 0, 8);
    } else if (w == u"u") {
      Char(QChar(char16_t(n < 0 ? n + 65536 : n)));
      SkipFallback(s.UnicodeSkip);
    } else if (w == u"emdash") {
      Char(QChar(0x2014));
    } else if (w == u"endash") {
      Char(QChar(0x2013));
    } else if (w == u"bullet") {
      Char(QChar(0x2022));
    }
  }

  // The characters that stand in for a \u character in readers without
  // Unicode: a plain character, a \'hh or a control symbol each count one.
  void SkipFallback(int32_t n) {
    while (n > 0 && fPos < fS.size()) {
      const QChar c = fS[fPos];
      if (c == u'{' || c == u'}') return;
      if (c == u'\\') {
        if (fPos + 1 < fS.size() && fS[fPos + 1] == u'\'') {
          fPos = std::min<int64_t>(fPos + 4, fS.size());
        } else {
          return;  // a control word ends the fallback
        }
      } else {
        ++fPos;
      }
      --n;
    }
  }

  String FontName(int32_t Index) const {
    for (const auto& f : fFonts)
      if (f.first == Index) return f.second;
    return kDefaultFont;
  }
  void EndFontName() {
    if (!fInFontName) return;
    fInFontName = false;
    String name = fFontName.trimmed();
    if (name.endsWith(u';')) name.chop(1);
    if (!name.isEmpty() && fFonts.size() < 4096) fFonts.emplace_back(fFontIndex, name.trimmed());
  }
  TColor ColorAt(int32_t Index) const {
    if (Index < 0 || Index >= int32_t(fColors.size())) return clBlack;
    return fColors[size_t(Index)];
  }

  void Byte(uint8_t b) { Char(QChar(AnsiCharToUnicode(b))); }

  void Char(QChar c) {
    TState& s = St();
    if (s.Dest == TState::kColorTable) {
      if (c == u';') {
        // An empty entry (usually the first) is "auto", drawn black.
        if (fColors.size() < 4096) fColors.push_back(TColor(fColor[0] | (fColor[1] << 8) | (fColor[2] << 16)));
        fColor = {0, 0, 0};
      }
      return;
    }
    if (s.Dest == TState::kFontTable) {
      if (fInFontName) {
        if (c == u';') {
          EndFontName();
        } else if (fFontName.size() < 256) {
          fFontName += c;
        }
      }
      return;
    }
    if (s.Skip) return;
    Append(s.Attr, String(c));
  }

  void Paragraph() {
    if (St().Skip || St().Dest != TState::kBody) return;
    Append(St().Attr, QStringLiteral("\n"));
    // A paragraph's alignment is only known at its end: give it to every
    // run of the paragraph just closed.
    const TIEAlignment al = St().Attr.Alignment;
    for (size_t i = fParaStart; i < fPending.size(); ++i) fPending[i].Alignment = al;
    Flush();
  }

  void Append(const TIERichTextRun& Attr, const String& T) {
    if (!fPending.empty()) {
      TIERichTextRun& last = fPending.back();
      TIERichTextRun probe = Attr;
      probe.Text = last.Text, probe.Alignment = last.Alignment;
      if (probe == last) {
        last.Text += T;
        return;
      }
    }
    TIERichTextRun r = Attr;
    r.Text = T;
    fPending.push_back(r);
  }

  // Moves the runs of closed paragraphs (and, at the end, the last one)
  // into the result, joining neighbours that became equal.
  void Flush() {
    if (!fPending.empty()) {
      const TIEAlignment al = St().Attr.Alignment;
      if (!fPending.back().Text.endsWith(u'\n'))
        for (size_t i = fParaStart; i < fPending.size(); ++i) fPending[i].Alignment = al;
    }
    for (auto& r : fPending) {
      if (!fRuns.empty()) {
        TIERichTextRun probe = r;
        probe.Text = fRuns.back().Text;
        if (probe == fRuns.back()) {
          fRuns.back().Text += r.Text;
          continue;
        }
      }
      fRuns.push_back(std::move(r));
    }
    fPending.clear();
    fParaStart = 0;
  }

  const String& fS;
  int64_t fPos = 0;
  int32_t fDepth = 0;
  bool fGroupStart = false, fDone = false;
  std::vector<TState> fStack;
  TIERichTextRuns fRuns, fPending;
  size_t fParaStart = 0;
  std::vector<std::pair<int32_t, String>> fFonts;
  int32_t fFontIndex = 0, fDefaultFont = 0;
  String fFontName;
  bool fInFontName = false;
  std::vector<TColor> fColors;
  std::array<int, 3> fColor{0, 0, 0};
};

String RtfEscape(const String& T) {
  String out;
  for (QChar c : T) {
    const char16_t u = c.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += u'\\', out += c;
    } else if (u == '\n') {
      out += QStringLiteral("\\par\n");
    } else if (u == '\t') {
      out += QStringLiteral("\\tab ");
    } else if (u >= 0x20 && u < 0x80) {
      out += c;
    } else if (u < 0x20) {
      // other control characters carry no text
    } else {
      out += QStringLiteral("\\u%1?").arg(int(int16_t(u)));
    }
  }
  return out;
}

QColor RunColor(TColor C) { return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF)); }
TColor FromQColor(const QColor& C) { return TColor(C.red() | (C.green() << 8) | (C.blue() << 16)); }

Qt::Alignment ToQt(TIEAlignment A) {
  switch (A) {
    case iejRight: return Qt::AlignRight;
    case iejCenter: return Qt::AlignHCenter;
    case iejJustify: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
  }
}
TIEAlignment FromQt(Qt::Alignment A) {
  if (A & Qt::AlignRight) return iejRight;
  if (A & Qt::AlignHCenter) return iejCenter;
  if (A & Qt::AlignJustify) return iejJustify;
  return iejLeft;
}

}  // namespace

bool IEReadRtf(const String& Rtf, TIERichTextRuns& Runs) {
  Runs.clear();
  const String lead = Rtf.left(64).trimmed();
  if (!lead.startsWith(QStringLiteral("{\\rtf"))) {
    if (!Rtf.isEmpty()) {
      TIERichTextRun r;
      r.Text = Rtf, r.FontName = kDefaultFont, r.PointSize = kDefaultPointSize;
      Runs.push_back(r);
    }
    return false;
  }
  TRtfReader(Rtf).Read(Runs);
  // The closing paragraph mark of the document ends no visible line.
  if (!Runs.empty() && Runs.back().Text.endsWith(u'\n')) {
    Runs.back().Text.chop(1);
    if (Runs.back().Text.isEmpty()) Runs.pop_back();
  }
  return true;
}

String IEWriteRtf(const TIERichTextRuns& Runs) {
  std::vector<String> fonts;
  std::vector<TColor> colors;
  auto indexOf = [](auto& list, const auto& v) {
    const auto it = std::find(list.begin(), list.end(), v);
    if (it != list.end()) return int(it - list.begin());
    list.push_back(v);
    return int(list.size() - 1);
  };
  String body;
  bool paraStart = true;
  for (const TIERichTextRun& r : Runs) {
    const int f = indexOf(fonts, r.FontName.isEmpty() ? kDefaultFont : r.FontName);
    const int c = indexOf(colors, r.Color) + 1;
    // Each line of the run starts a paragraph with the run's alignment.
    const QStringList lines = r.Text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) body += QStringLiteral("\\par\n"), paraStart = true;
      // The paragraph takes the alignment of its first text. An empty line
      // before a break still sets the run's attributes, or the break (and an
      // empty paragraph's font and alignment) would read back as the
      // previous run's.
      if (lines[i].isEmpty() && i + 1 == lines.size()) continue;
      if (paraStart) {
        static const char* const kQ[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
        body += QStringLiteral("\\pard") + QLatin1String(kQ[r.Alignment <= iejJustify ? r.Alignment : 0]);
        paraStart = false;
      }
      body += QStringLiteral("\\plain\\f%1\\fs%2").arg(f).arg(std::max(1, RoundInt(r.PointSize * 2)));
      if (r.Bold) body += QStringLiteral("\\b");
      if (r.Italic) body += QStringLiteral("\\i");
      if (r.Underline) body += QStringLiteral("\\ul");
      body += QStringLiteral("\\cf%1 ").arg(c) + RtfEscape(lines[i]);
    }
  }
  // A reader takes the document's closing paragraph mark for no line of its
  // own, so an empty last line needs a mark more.
  if (!Runs.empty() && Runs.back().Text.endsWith(u'\n')) body += QStringLiteral("\\par\n");
  String out = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl");
  for (size_t i = 0; i < fonts.size(); ++i) out += QStringLiteral("{\\f%1 %2;}").arg(i).arg(RtfEscape(fonts[i]));
  out += QStringLiteral("}{\\colortbl;");
  for (TColor c : colors)
    out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
  out += QStringLiteral("}\n") + body + QStringLiteral("}");
  return out;
}

TIERichEdit::TIERichEdit() { fDoc.setDocumentMargin(0); }

void TIERichEdit::SetRtf(const String& Rtf) {
  TIERichTextRuns runs;
  IEReadRtf(Rtf, runs);
  fDoc.clear();
  QTextCursor cur(&fDoc);
  bool first = true;
  for (const TIERichTextRun& r : runs) {
    QTextCharFormat cf;
    cf.setFontFamilies({r.FontName});
    cf.setFontPointSize(std::clamp(r.PointSize, 1.0, 1638.0));
    cf.setFontWeight(r.Bold ? QFont::Bold : QFont::Normal);
    cf.setFontItalic(r.Italic);
    cf.setFontUnderline(r.Underline);
    cf.setForeground(RunColor(r.Color));
    QTextBlockFormat bf;
    bf.setAlignment(ToQt(r.Alignment));
    const QStringList lines = r.Text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) cur.insertBlock(bf, cf);
      if (first) cur.setBlockFormat(bf), first = false;
      if (i == 0) cur.mergeBlockFormat(bf);
      cur.insertText(lines[i], cf);
    }
  }
}

TIERichTextRuns TIERichEdit::Runs() const {
  TIERichTextRuns runs;
  for (QTextBlock b = fDoc.begin(); b.isValid(); b = b.next()) {
    const TIEAlignment al = FromQt(b.blockFormat().alignment());
    if (b != fDoc.begin()) {
      if (runs.empty()) {
        TIERichTextRun r;
        r.FontName = kDefaultFont, r.PointSize = kDefaultPointSize, r.Alignment = al;
        runs.push_back(r);
      }
      runs.back().Text += u'\n';
    }
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat cf = f.charFormat();
      TIERichTextRun r;
      r.Text = f.text();
      const QStringList fam = cf.fontFamilies().toStringList();
      r.FontName = fam.isEmpty() ? kDefaultFont : fam.first();
      r.PointSize = cf.fontPointSize() > 0 ? cf.fontPointSize() : kDefaultPointSize;
      r.Bold = cf.fontWeight() >= QFont::Bold, r.Italic = cf.fontItalic(), r.Underline = cf.fontUnderline();
      r.Color = cf.foreground().style() == Qt::NoBrush ? clBlack : FromQColor(cf.foreground().color());
      r.Alignment = al;
      TIERichTextRun probe = r;
      if (!runs.empty()) probe.Text = runs.back().Text;
      if (!runs.empty() && probe == runs.back()) {
        runs.back().Text += r.Text;
      } else {
        runs.push_back(r);
      }
    }
  }
  return runs;
}

String TIERichEdit::Rtf() const { return IEWriteRtf(Runs()); }
String TIERichEdit::PlainText() const { return fDoc.toPlainText(); }

int32_t TIERichEdit::TextWidth() {
  fDoc.setTextWidth(-1);
  return int32_t(std::ceil(fDoc.idealWidth()));
}

int32_t TIERichEdit::TextHeight(int32_t WrapWidth) {
  fDoc.setTextWidth(WrapWidth > 0 ? WrapWidth : -1);
  return int32_t(std::ceil(fDoc.size().height()));
}

TSize TIERichEdit::TextSize(int32_t MaxWidth, bool WordWrap) {
  fDoc.setTextWidth(WordWrap && MaxWidth > 0 ? MaxWidth : -1);
  const int32_t w = int32_t(std::ceil(fDoc.idealWidth())), h = int32_t(std::ceil(fDoc.size().height()));
  return {MaxWidth > 0 ? std::min(w, MaxWidth) : w, h};
}

int32_t TIERichEdit::DefaultTextHeight() const { return QFontMetrics(fDoc.defaultFont()).height(); }

void TIERichEdit::Paint(QPainter& P, const TRect& R, double ScaleX, double ScaleY, bool WordWrap) {
  if (R.IsEmpty() || ScaleX <= 0 || ScaleY <= 0) return;
  const double w = R.Width() / ScaleX, h = R.Height() / ScaleY;
  fDoc.setTextWidth(WordWrap ? w : -1);
  P.save();
  P.translate(R.Left, R.Top);
  P.scale(ScaleX, ScaleY);
  fDoc.drawContents(&P, QRectF(0, 0, std::max(w, fDoc.size().width()), h));
  P.restore();
}

TSize IEDrawRichTextBox(TIECanvas* Canvas, const TIERichTextBoxParams& P, TIERichEdit& Editor, TRect& OutTextRect) {
  const bool hasBorder = P.BorderColor != clNone && P.BorderWidth > 0;
  const bool hasFrame = hasBorder || P.FillColor != clNone;
  const bool measuring = P.Purpose == 2;
  const double minScale = std::min(P.ScaleX, P.ScaleY);
  const double s = P.ScaleBorder ? minScale : 0;
  const int32_t b = hasBorder ? RoundInt((P.BorderWidth + 3) * s) : 0;
  const int32_t pad = (P.Purpose == 0 || P.Purpose == 1) && P.Alignment == iejCenter ? 0 : RoundInt(minScale * 2);
  int32_t x0 = P.TextRect.Left, y0 = P.TextRect.Top, tw = P.TextRect.Width(), th = P.TextRect.Height();
  if (P.AspectRatio != 0 && P.Alignment == iejCenter && P.Layout == ielCenter)
    FitRectInRectXYWH(RoundInt(P.AspectRatio * 1000), 1000, x0, y0, tw, th);
  int32_t mx = 0, my = 0;
  if (!measuring && hasFrame) mx = RoundInt(P.HorzMargin * tw * P.ScaleX), my = RoundInt(P.VertMargin * th * P.ScaleY);
  int32_t w, h;
  if (P.AutoSize || measuring) {
    if (P.WordWrap && P.MaxWidth > 0) {
      const TSize sz = Editor.TextSize(P.MaxWidth, true);
      w = sz.cx, h = sz.cy;
    } else {
      w = Editor.TextWidth(), h = Editor.TextHeight(0);
    }
  } else {
    w = P.Alignment == iejLeft ? tw - x0 : RoundInt(Editor.TextWidth() * P.ScaleX);
    const int32_t wrap = P.WordWrap ? RoundInt(tw / std::max(P.ScaleY, 1e-9)) - 2 * b - mx : 0;
    h = RoundInt(Editor.TextHeight(std::max(0, wrap)) * P.ScaleY);
  }
  const int32_t W = w + 2 * pad;
  int32_t R = P.Box.Right, B = P.Box.Bottom;
  if (measuring) R = P.Box.Left + W + 3 * b + 2 * mx, B = P.Box.Top + h + 2 * b + 2 * my;
  int32_t tx, ty;
  switch (P.Alignment) {
    case iejLeft: tx = P.Box.Left + b + mx; break;
    case iejRight: tx = P.Box.Left + (R - P.Box.Left - W) - b - mx; break;
    default: tx = P.Box.Left + (R - P.Box.Left - W) / 2; break;
  }
  switch (P.Layout) {
    case ielTop: ty = P.Box.Top + b + my; break;
    case ielBottom: ty = P.Box.Top + (B - P.Box.Top - h) - b - my; break;
    default: ty = P.Box.Top + (B - P.Box.Top - h) / 2; break;
  }
  int32_t ex = 0, ey = 0;
  if (measuring) {
    if (P.BorderShape != iesRectangle && P.BorderShape != iesRoundRect && Canvas) {
      const TSize wsz = Canvas->MeasureText(QStringLiteral("W"));
      ex = wsz.cx, ey = wsz.cy;
    }
    if (hasFrame) {
      ex += RoundInt(P.HorzMargin * 2 * (R + ex + 1) * s);
      ey += RoundInt(P.VertMargin * 2 * (B + ey + 1) * s);
    }
  }
  OutTextRect = TRect(tx, ty, R, B + h);
  if ((P.Purpose == 0 || P.Purpose == 1) && Canvas) {
    AdvancedDrawShape(Canvas, P.Box.Left, P.Box.Top, P.Box.Width(), P.Box.Height(), P.BorderShape, 0, 0,
                      P.BorderColor, hasBorder ? std::max(1, RoundInt(P.BorderWidth * (P.ScaleBorder ? minScale : 1)))
                                               : 0,
                      P.BorderOpacity, P.FillColor, P.FillColor2, P.FillGradient, P.FillOpacity, false, P.AntiAlias,
                      false);
    if (P.Paint && Canvas->GDICanvas()) {
      TCanvas::TPainter painter(Canvas->GDICanvas());
      if (painter.IsActive()) {
        painter->setRenderHint(QPainter::Antialiasing, P.AntiAlias);
        painter->setRenderHint(QPainter::TextAntialiasing, P.AntiAlias);
        const TRect paint(OutTextRect.Left, OutTextRect.Top, std::max(OutTextRect.Right, OutTextRect.Left + w),
                          std::max(B, OutTextRect.Top + h));
        Editor.Paint(painter.Painter(), paint, P.ScaleX, P.ScaleY, P.WordWrap);
      }
    }
  }
  return {R + ex + 1, B + ey + 1};
}

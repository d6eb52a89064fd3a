// What the SVG reader understands of styles: numbers, lengths, colours,
// the style properties it honours with their inheritance, and the
// document's style sheets (type, class, id and universal selectors,
// compounds of them, descendant and child combinators, selector lists),
// applied as CSS orders them: presentation attributes, then style-sheet
// rules by specificity and order, then the style attribute, then rules
// marked important. Used by the SVG reader only.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QColor>

#include <optional>
#include <utility>
#include <vector>

struct TSVGNode;

// A number at Pos of Text, after blanks and commas; nullopt when none.
std::optional<double> IESVGReadNumber(QStringView Text, qsizetype& Pos);
// Every number of a list, at most MaxCount.
std::vector<double> IESVGNumbers(QStringView Text, size_t MaxCount = 100000);
// A length in user units; Reference is what 100% stands for, FontSize what
// 1em is; Default when Text is no length.
double IESVGLength(const String& Text, double Reference, double FontSize = 16, double Default = 0);
// A number of a paint server, mask or filter written in bounding-box
// units: a fraction, or a percentage of the box; Default when Text is none.
double IESVGFraction(const String& Text, double Default);
// A colour (names, #rgb, #rrggbb, rgb(), rgba(), hsl(), hsla(),
// transparent); Current for currentColor; nullopt when Text is none of them.
std::optional<QColor> IESVGColour(const String& Text, const QColor& Current);

struct TSVGPaint {
  bool None = false;
  QColor Colour = Qt::black;
  String Url;                 // a paint server's id
  bool HasFallback = false;   // a colour (or none) written after the reference
};

struct TSVGStyle {
  // Inherited.
  TSVGPaint Fill;
  TSVGPaint Stroke{true, Qt::black, {}, false};
  double FillOpacity = 1, StrokeOpacity = 1, StrokeWidth = 1;
  bool EvenOddFill = false, EvenOddClip = false;
  Qt::PenCapStyle LineCap = Qt::FlatCap;
  Qt::PenJoinStyle LineJoin = Qt::SvgMiterJoin;
  double MiterLimit = 4;
  std::vector<double> Dashes;
  double DashOffset = 0;
  QColor Colour = Qt::black;
  String FontFamily = QStringLiteral("Times New Roman");
  double FontSize = 16;
  int32_t FontWeight = 400;
  bool Italic = false;
  String Anchor = QStringLiteral("start");
  double LetterSpacing = 0;
  bool Hidden = false;
  bool PreserveSpace = false;
  String MarkerStart, MarkerMid, MarkerEnd;
  bool LinearFilters = true;  // filter primitives work on linear light (color-interpolation-filters)
  // Not inherited: of this element alone.
  double Opacity = 1;
  bool Displayed = true;
  String Mask, ClipPath, Filter;  // ids
  QColor StopColour = Qt::black;
  double StopOpacity = 1;
  QColor FloodColour = Qt::black;
  double FloodOpacity = 1;
};

// The style sheets of a document.
class TSVGStyleSheet {
 public:
  // Adds the rules of one sheet's text.
  void Add(const String& Css);
  bool Empty() const { return fRules.empty(); }
  // The declarations of every rule that matches Node, in the order they
  // apply; Important ones are left out, or only they are given.
  void Declarations(const TSVGNode& Node, bool Important, std::vector<std::pair<String, String>>& Out) const;

 private:
  struct TCompound {
    String Type;  // empty or "*": any
    String Id;
    std::vector<String> Classes;
    bool Never = false;  // pseudo-classes and attribute tests: matches nothing
  };
  struct TSelector {
    std::vector<TCompound> Parts;  // right to left
    std::vector<char> Combinators;  // between Parts[i] and Parts[i + 1]: ' ' or '>'
    int32_t Specificity = 0;
  };
  struct TRule {
    TSelector Selector;
    std::vector<std::pair<String, String>> Normal, Important;
    int32_t Order = 0;
  };
  static bool Matches(const TCompound& C, const TSVGNode& N);
  static bool Matches(const TSelector& S, const TSVGNode& N);
  static std::optional<TSelector> ParseSelector(QStringView Text);
  std::vector<TRule> fRules;
};

// Every style sheet of the document below Root (style elements of type
// text/css or of no type).
TSVGStyleSheet IESVGStyleSheets(const TSVGNode& Root);

// The style of Node: Parent's inherited properties, then Node's own from
// its attributes, Sheet (when given) and style attribute. Reference is the
// length 100% stands for in stroke widths.
TSVGStyle IESVGApplyStyle(const TSVGStyle& Parent, const TSVGNode& Node, const TSVGStyleSheet* Sheet,
                          double Reference);

// The id in a url(#id) reference; empty when Text is none.
String IESVGUrlId(const String& Text);

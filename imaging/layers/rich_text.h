// Formatted text of text layers: a small RTF reader and writer for what the
// text layer stores (fonts, sizes, bold, italic, underline, colour,
// paragraph alignment, \u escapes), the hidden rich-text editor that lays
// the text out and paints it through QTextDocument, and the box routine
// that places border, fill and text of a formatted text box.
#pragma once

#include "imaging/container/shape_outlines.h"
#include "imaging/layers/line_layer.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/rtl_types.h"

#include <QTextDocument>

#include <vector>

class QPainter;
class TIECanvas;

// One stretch of text with the same attributes. Paragraph breaks are '\n'
// in Text; Alignment is that of the paragraph the run belongs to.
struct TIERichTextRun {
  String Text;
  String FontName;
  double PointSize = 12;
  bool Bold = false, Italic = false, Underline = false;
  TColor Color = clBlack;
  TIEAlignment Alignment = iejLeft;
  friend bool operator==(const TIERichTextRun&, const TIERichTextRun&) = default;
};
using TIERichTextRuns = std::vector<TIERichTextRun>;

// Groups deeper than this are read with the attributes of the deepest
// level kept, so hostile nesting costs no memory.
constexpr int kRtfMaxGroupDepth = 100;

// Reads Rtf into runs of neighbouring text with equal attributes. Text that
// does not start with "{\rtf" is taken as plain text in one run (result
// false). Destinations it does not know (pictures, objects, "\*" groups,
// document info) are skipped; control words it does not know are dropped
// and their text kept. Input cut short yields what was read.
bool IEReadRtf(const String& Rtf, TIERichTextRuns& Runs);
// RTF that IEReadRtf reads back into the same runs.
String IEWriteRtf(const TIERichTextRuns& Runs);

// The hidden rich-text editor of a text layer.
class TIERichEdit {
 public:
  TIERichEdit();
  void SetRtf(const String& Rtf);
  String Rtf() const;
  String PlainText() const;
  TIERichTextRuns Runs() const;
  // Width of the widest line without wrapping, and height of the text
  // wrapped at WrapWidth (0: no wrapping).
  int32_t TextWidth();
  int32_t TextHeight(int32_t WrapWidth);
  // Size of the text laid out for MaxWidth (wrapped or only cut by it).
  TSize TextSize(int32_t MaxWidth, bool WordWrap);
  // Height of one line of the default font.
  int32_t DefaultTextHeight() const;
  // Paints the text into Rect, scaled by ScaleX, ScaleY; wrapped at the
  // rectangle's width when WordWrap.
  void Paint(QPainter& Painter, const TRect& Rect, double ScaleX, double ScaleY, bool WordWrap);
  // The laid-out text, for an editor that shows or fills it.
  QTextDocument* Document() { return &fDoc; }

 private:
  QTextDocument fDoc;
};

struct TIERichTextBoxParams {
  TRect Box, TextRect;
  double ScaleX = 1, ScaleY = 1;
  bool Paint = true;
  TIEAlignment Alignment = iejLeft;
  TIELayout Layout = ielTop;
  bool WordWrap = true;
  TColor BorderColor = clNone;
  int32_t BorderWidth = 0;
  double BorderOpacity = 1;
  bool ScaleBorder = true;
  TColor FillColor = clNone, FillColor2 = clNone;
  TIEGDIPlusGradient FillGradient = gpgVertical;
  double FillOpacity = 1;
  double HorzMargin = 0, VertMargin = 0;
  bool AutoSize = false, AntiAlias = true;
  TIEShape BorderShape = iesRectangle;
  double AspectRatio = 0;
  int32_t Purpose = 0;  // 0 display, 1 output, 2 measure, 3 geometry
  int32_t MaxWidth = 0;
};

// Lays out a formatted text box and, for display and output, draws its
// border shape and then (with Paint) the text. Returns the size the box
// needs; OutTextRect receives where the text goes.
TSize IEDrawRichTextBox(TIECanvas* Canvas, const TIERichTextBoxParams& P, TIERichEdit& Editor, TRect& OutTextRect);

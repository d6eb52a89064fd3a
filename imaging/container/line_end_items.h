// Line-end picker items and the preparation of picker combo boxes.
#pragma once

#include "platform/graphics/canvas.h"
#include "platform/widgets/controls/edits.h"

#include <cstdint>

enum TIELineEndShape : uint8_t {
  ieesNone,
  ieesArrow,
  ieesCircle,
  ieesDiamond,
  ieesArrow2,
  ieesReverseArrow,
  ieesBar,
  ieesDot,
  ieesArrowBar,
  ieesDecorative
};
constexpr int32_t kLineEndShapeCount = 10;

// The caption of a line end in the current message language; empty for a
// value outside the list.
String LineEndCaption(TIELineEndShape LineEnd);

// Where an item of a line-end picker draws: the line runs from Start to End
// on the row Y and the line end is drawn at End, Size pixels large.
struct TIELineEndItemLayout {
  int32_t Start = 0;
  int32_t End = 0;
  int32_t Y = 0;
  int32_t Size = 0;
  TPoint Caption;
};
TIELineEndItemLayout LineEndListItemLayout(const TRect& Rect, TIELineEndShape LineEnd, bool ShowText, bool AtEnd,
                                           int32_t TextHeight);

// Draws the line end LineEnd at (X, Y), pointing away from (FromX, Y), of
// size Size, with the canvas pen and brush, anti-aliased.
void DrawLineEnd(TCanvas* Canvas, TIELineEndShape LineEnd, double FromX, double X, double Y, int32_t Size);

// One item of a line-end picker: a short line ending (AtEnd: on the right,
// otherwise on the left) in LineEnd, in LineColor filled with FillColor;
// the caption after it when ShowText; grey when not Enabled.
void DrawLineEndListItem(TCanvas* Canvas, const TRect& Rect, bool Enabled, TIELineEndShape LineEnd,
                         TColor LineColor, TColor FillColor, bool ShowText, bool AtEnd);

// Raises the item height of an owner-drawn combo box to its font's height
// plus two borders, and when Count > 0 fills it with "1" .. Count (nothing
// for a count above 65536). Raises nothing.
void InitOwnerDrawCombo(TComboBox* ComboBox, int32_t Count);
// Adds empty items until ComboBox holds at least Count; EIEException
// "Too many combo box items" for a count above 65536.
void EnsureComboItemCount(TComboBox* ComboBox, int32_t Count);

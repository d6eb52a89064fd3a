// A block of text drawn on a graphics canvas: laid out in a box (aligned,
// optionally word-wrapped and shrunk to fit), filled in one colour or a
// gradient of two with their transparencies, outlined, turned, and set on a
// frame shape filled and bordered in its own colours.
#pragma once

#include "imaging/container/shape_outlines.h"
#include "imaging/processing/drawing/fills.h"
#include "imaging/processing/drawing/text_alignment.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIECanvas;

struct TIETextBlockStyle {
  int32_t TextAngle = 0;  // degrees, counter-clockwise, about the block's centre
  TIEAlignment TextAlign = iejLeft;
  TIELayout TextLayout = ielTop;
  int32_t TextBorderWidth = 0;
  TColor TextBorderColor = 0;
  // Opacity (0 .. 255) of the font colour and of TextFillColor2.
  int32_t TextFillTransparency1 = 255;
  int32_t TextFillTransparency2 = 255;
  TColor TextFillColor2 = 255;
  TIEGDIPlusGradient TextFillGradient = gpgNone;
  TIEShape FrameShape = iesRectangle;
  int32_t FrameWidth = 0;
  TColor FrameBorderColor = 0;
  TColor FrameFillColor = clNone;
  TColor FrameFillColor2 = clNone;
  TIEGDIPlusGradient FrameFillGradient = gpgNone;
  // Pixels between the frame and the text on every side.
  double FrameMargin = 0;
  // Pixels the text moves down from its laid-out place.
  double TextVertOffset = 0;
  bool WordWrap = false;
  bool AutoShrink = false;
  bool AntiAlias = true;
};

// The block at (X, Y) in the canvas's world coordinates, in the canvas's
// font and font colour. Width or Height of 0 or less: what the text needs
// plus the margins. Returns the block's size; with CalculateOnly nothing is
// drawn.
TSize IEAdvancedDrawText(TIECanvas* Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height, const String& Text,
                         const TIETextBlockStyle& Style, bool CalculateOnly);

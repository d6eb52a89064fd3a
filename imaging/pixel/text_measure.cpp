// Text measures on a platform canvas, kept apart from the plain text helpers
// so that code using only those needs no canvas.
#include "imaging/pixel/text_helpers.h"

#include "platform/graphics/canvas.h"

int32_t TextWidthW(TCanvas* Canvas, const String& Text) { return Canvas->TextWidth(Text); }

int32_t TextHeightW(TCanvas* Canvas, const String& Text) { return Canvas->TextHeight(Text); }

String ShortenTextToWidth(const String& Text, uint8_t Mode, TCanvas* Canvas, int32_t MaxWidth) {
  return ShortenTextToWidth(
      Text, Mode, [Canvas](const String& s) { return TextWidthW(Canvas, s); }, MaxWidth);
}

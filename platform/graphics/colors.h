// Colour values of the platform: the system colours (a TColor with the top
// bit set names one by the index in its low byte), their resolution to RGB
// through the desktop's palette, and the bridge to QColor.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QColor>

// System colours: 0xFF000000 plus the system colour index.
constexpr TColor SystemColor(uint8_t Index) { return TColor(0xFF000000u | Index); }

constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

// Number of system colour indices (0 .. 30); larger indices resolve to black.
constexpr int kSystemColorCount = 31;

constexpr bool IsSystemColorValue(TColor Color) { return (uint32_t(Color) & 0x80000000u) != 0; }

// The current 0x00BBGGRR value of a system colour index; 0 for an index
// that names no colour. Safe from any thread: the GUI thread reads the
// desktop palette, other threads read the values it last saw (or the
// classic desktop defaults before it has looked).
TColor GetSysColor(int Index);

// A system colour resolved to its current 0x00BBGGRR value; every other
// value (clNone and clDefault included) is returned unchanged.
TColor ColorToRGB(TColor Color);

// Re-reads the desktop palette into the values other threads see; call on
// the GUI thread after a palette change.
void RefreshSystemColors();

// Opaque QColor of a colour (system colours resolved, top byte ignored),
// except that clNone gives white with alpha 0, the platform's "no colour".
QColor TColorToQColor(TColor Color);

// 0x00BBGGRR of a QColor (alpha dropped).
TColor QColorToTColor(const QColor& Color);

// The text of a colour as settings files keep it: the name of a standard or
// system colour ("clBlue", "clBtnFace", "clDefault"), else "$" and eight
// hexadecimal digits of the 0x00BBGGRR value ("$00123456").
String ColorToString(TColor Color);
// The inverse, names without regard to case; false (Color unchanged) for a
// text that names no colour and is no "$" or decimal number.
bool TryStringToColor(const String& Text, TColor& Color);

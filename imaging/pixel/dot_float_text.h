// Numbers as the vector formats write and read them: "." as the decimal mark
// whatever the user's locale, with a lenient reader for hand-written files
// that use either mark.
#pragma once

#include "platform/rtl/rtl_types.h"

// The value's general text with up to 15 significant digits, exponent form
// below 1E-4 and from 1E15 on ("1E20", "1.5E-7"), always with "." as decimal
// mark. NaN and infinities give "NAN", "INF" and "-INF".
String IEFloatToDotStr(double Value);

// Text read as a number with the locale's decimal mark (blanks around it
// allowed, no thousands separators). When that fails the first "," becomes
// "." (or, when there is no comma, the first "." becomes ",") and it is read
// once more. Default when both fail; never raises.
double IEStrToFloatDef(const String& Text, double Default);

// Text read as a number with "." as decimal mark; false when it is not one.
// A "," (the thousands separator of that format) is not accepted inside a
// number, so "0,5" is refused rather than read as 5. Value is set only on
// success.
bool IETryStrToFloatDot(const String& Text, double& Value);

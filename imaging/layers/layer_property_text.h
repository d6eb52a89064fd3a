// The text forms of the values in a layer's property list ("IELP_..." keys):
// shared by the base keys and each kind's own. The readers throw
// EConvertError on a value that does not convert.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <vector>

namespace layer_text {

// A point list longer than this is refused (two values a point).
constexpr int kMaxPropertyPoints = 1'000'000;

String FromInt(int64_t V);
int32_t ToInt(const String& S);
String FromBool(bool V);
// "1", "TRUE" and "T" in any case; anything else is false.
bool ToBool(const String& S);
// Up to 15 significant digits, "." as separator.
String FromFloat(double V);
// The system separator first, then with the first "," and "." exchanged.
double ToFloat(const String& S);
// A standard identifier ("clRed", "clNone") or "$" and eight hex digits.
String FromColor(TColor C);
// Identifiers, integers, "-1" a random colour, "-2" a random light one.
TColor ToColor(const String& S);
// CR LF as "/**/" and back.
String FromMultiLine(const String& S);
String ToMultiLine(const String& S);
// Integers joined by ","; with Markers the separator values are "MoveTo"
// and "Closed".
String FromPoints(const std::vector<int32_t>& Values, bool Markers);
std::vector<int32_t> ToPoints(const String& S, bool Markers);

}  // namespace layer_text

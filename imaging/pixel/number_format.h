// Numbers for dialogs, captions and stream formats: checked narrowing of
// 64-bit values, sizes and decimals in the user's number format, and the
// rational approximation used for TIFF rationals and frame rates.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "platform/rtl/sysutils.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

// High * 2^32 + Low, Low taken unsigned.
constexpr int64_t MakeInt64(int32_t High, uint32_t Low) {
  return int64_t((uint64_t(uint32_t(High)) << 32) | uint64_t(Low));
}

// The value narrowed, or EIEException "Integer out of range", "DWord out of
// range" or "Word out of range" when it does not fit.
int32_t Int64ToIntChecked(int64_t Value);
uint32_t Int64ToDWordChecked(int64_t Value);
uint16_t Int64ToWordChecked(int64_t Value);

// Value with the user's thousands separator (FormatSettings) and no
// decimals. With MaxDigits > 0, a value whose decimal text (minus sign
// included) is k characters longer than MaxDigits is first rounded to a
// multiple of 10^k, halves to even: 1234567 with MaxDigits 3 gives
// "1,230,000".
String FormatIntRounded(int64_t Value, int32_t MaxDigits);
AnsiString FormatIntRoundedAnsi(int64_t Value, int32_t MaxDigits);

// Value in the user's number format (the separators of FormatSettings) with
// Decimals (0..10) decimals. A value between -1 and 1 (exclusive) is written
// with 10 decimals and cut, without rounding, after the asked decimals plus one
// for each zero right after the separator (0.0123 with 2 gives "0.012"; a
// negative value keeps just the asked decimals). StripZeros removes trailing
// zeros and then a trailing separator.
String FloatToStrDecimals(double Value, int32_t Decimals, bool StripZeros);

// Below Limit: "<Value> bytes"; otherwise "<Value div 1024> KB", both with
// thousands separators.
String FormatBytesOrKB(int64_t Value, int64_t Limit);
// Bytes or KB below 10 MiB, then MB with two decimals below 1 GiB, then GB.
String FormatFileSize(int64_t Size);

// Approximates Value by Numerator / Denominator with continued fractions
// until the error is below Tolerance (callers pass 5e-9). An integral value
// gives n / 1; magnitudes below 1e-19 give +-1 / 999999999, above 1e19
// +-999999999 / 1; the sign goes with the numerator. Both parts always fit in
// 32 bits: integral magnitudes beyond that are clamped to 2147483647 / 1 and
// NaN gives 0 / 1.
void RationalFromFloat(double Value, int32_t& Numerator, int32_t& Denominator, double Tolerance = 5e-9);

// The platform's Format with the user's settings except "." as decimal and
// "," as thousands separator, whatever the locale: for file formats such as
// PDF that need one notation.
String FormatInvariant(const String& Pattern, std::initializer_list<TVarRec> Args);
String FormatInvariant(const String& Pattern, const std::vector<TVarRec>& Args);
// The same on 8-bit text (Windows-1252 both ways).
AnsiString FormatInvariantAnsi(const AnsiString& Pattern, std::initializer_list<TVarRec> Args);
AnsiString FormatInvariantAnsi(const AnsiString& Pattern, const std::vector<TVarRec>& Args);

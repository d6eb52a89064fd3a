// Texts the Viewer shows for stored image metadata: EXIF enumeration codes as
// fixed English phrases and the few number forms the metadata tools share.
// Every number is written with "." as the decimal separator whatever the
// user's locale. A code without a phrase gives the empty text.
#pragma once

#include <cstdint>

#include "platform/rtl/rtl_types.h"
#include "platform/rtl/sysutils.h"

String ExifOrientationText(int32_t Value);
String ExifExposureProgramText(int32_t Value);
String ExifMeteringModeText(int32_t Value);
String ExifLightSourceText(int32_t Value);
String ExifFlashText(int32_t Value);
String ExifColorSpaceText(int32_t Value);

// The shortest decimal text of Value with at most 15 significant digits and
// no trailing zeros: fixed notation while |Value| is at least 0.00001 and has
// at most 15 integer digits, scientific ("1.5E-6") otherwise; 0 gives "0".
String GeneralNumberText(double Value);
// printf's "%-W.Pf": fixed with P decimals, padded with blanks on the right
// to W characters ("%-8.2f" of 72 is "72.00" and three blanks).
String PaddedFixedText(double Value, int32_t Width, int32_t Decimals);
// The process's format settings with "." as the decimal separator; the
// process-wide ones are left as they are.
TFormatSettings MetadataNumberSettings();

// Texts the Viewer shows for stored image metadata: EXIF enumeration codes as
// fixed English phrases and the few number forms the metadata tools share.
// Every number is written with "." as the decimal separator whatever the
// user's locale. A code without a phrase gives the empty text.
#pragma once

#include <QStringList>
#include <cstdint>

#include "platform/rtl/rtl_types.h"
#include "platform/rtl/sysutils.h"

class TIOParams;

String ExifOrientationText(int32_t Value);
String ExifExposureProgramText(int32_t Value);
String ExifMeteringModeText(int32_t Value);
String ExifLightSourceText(int32_t Value);
String ExifFlashText(int32_t Value);
String ExifColorSpaceText(int32_t Value);
// Both the resolution unit and the focal-plane resolution unit.
String ExifResolutionUnitText(int32_t Value);
String ExifYCbCrPositioningText(int32_t Value);
String ExifSensingMethodText(int32_t Value);
String ExifFileSourceText(int32_t Value);
// -1 is absent; 16777216 (the four bytes 00 00 00 01 read as one number) is
// "Undefined"; any other value its digits.
String ExifSceneTypeText(int32_t Value);

// Stored EXIF texts as the rename masks and Search's metadata rules word
// them: an 8-bit text through the Windows code page, an XP text up to its
// first NUL, and a date "YYYY:MM:DD HH:MM:SS" as "YYYYMMDD HH.MM.SS" (the
// first two colons go, every further one becomes ".").
String ExifCodePageText(const AnsiString& Text);
String ExifXPText(const String& Text);
String ExifDateText(const AnsiString& Stored);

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

// The stored maximum aperture is an APEX value Av; the lens's smallest
// f-number is N = 2^(Av / 2). The text is N in the one-decimal form (Av 3
// gives "2.8 "); the absent marker -1000 gives the empty text.
String ExifMaxApertureText(double ApexValue);

// The IPTC record-2 datasets the Viewer shows and edits, in the row order of
// every IPTC grid: entry n - 1 is grid row n (rows 1 to 31 under a header).
struct TIptcField {
  int32_t Record;
  int32_t DataSet;
  const char* Label;
};
inline constexpr int IptcFieldCount = 31;
extern const TIptcField IptcFieldTable[IptcFieldCount];

// The pieces of a ";"-separated list, each trimmed; a piece between two
// ";" is kept empty, a trailing ";" adds nothing ("a;;b" gives a, "", b).
QStringList SplitSemicolonList(const String& Text);

// The 95 EXIF and GPS rows of the image-information grid, in row order
// (index 0 is row 1): their labels, and their value texts for Params.
inline constexpr int ExifGridRowCount = 95;
const QStringList& ExifGridLabels();
QStringList ExifGridTexts(const TIOParams& Params);
// The 31 IPTC rows: every item of a dataset in list order, joined by "; ".
QStringList IptcGridTexts(const TIOParams& Params);

// GPS positions of the parameter record: EXIF stores each as degrees,
// minutes and seconds with a one-letter reference ("N"/"S", "E"/"W"); the
// programs show and edit signed decimal degrees and a text such as
// 51° 30' 30" N. The record's members (EXIF_GPSLatitude, EXIF_GPSLongitude
// and their _Str forms, AdjustGPSCoordinates) work over these helpers.
#pragma once

#include "platform/rtl/rtl_types.h"

// Degrees + Minutes / 60 + Seconds / 3600, negative when Ref is exactly "S"
// or "W"; any other reference, empty included, gives the positive value.
double IEGPSToDecimal(double Degrees, double Minutes, double Seconds, const AnsiString& Ref);

// Splits a signed decimal position: Ref becomes NegativeRef ("S" or "W") for
// a value below 0, else PositiveRef ("N" or "E"); degrees and minutes are
// whole numbers and the seconds keep the rest.
void IEGPSFromDecimal(double Value, const AnsiString& PositiveRef, const AnsiString& NegativeRef, double& Degrees,
                      double& Minutes, double& Seconds, AnsiString& Ref);

// The position as text: whole degrees, "° ", whole minutes, "' ", seconds
// with up to two decimals (from the minutes' fraction when the seconds are
// 0), "\" " and the reference in upper case. Empty when the degrees are 0 and
// the reference is blank.
String IEGPSToStr(double Degrees, double Minutes, double Seconds, const AnsiString& Ref);

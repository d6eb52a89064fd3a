// Conversion of one decoded row from a file's colour space into the
// container's layout: the default routine behind the global setting
// ConvertColorFunction, which the JPEG and TIFF readers call per row.
//
// With colour management on (the global EnableCMS) and an image profile that
// holds data, has not been applied yet and fits the input layout, the row
// goes through that profile to the parameter record's output profile (sRGB
// unless changed). Otherwise a plain per-pixel conversion of the pair of
// layouts; a pair without one leaves the output as it was.
//
// Row layouts (TIECMSColorSpace): iecmsRGB 3 bytes R, G, B; iecmsBGR 3 bytes
// B, G, R; iecmsCMYK 4 bytes in the container's convention (255 = no ink);
// iecmsCMYK6 6 bytes whose first four are C, M, Y, K as ink coverage and
// whose last two are ignored; iecmsCIELab 3 bytes (TCIELab); iecmsGray8 one
// byte; iecmsGray16 one 16-bit word; iecmsRGB48 three 16-bit words R, G, B;
// iecmsRGB48_SE the same, each word big-endian; iecmsYCBCR 3 bytes Y, Cb, Cr.
// Words of iecmsGray16 and iecmsRGB48 are in the machine's byte order.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "imaging/settings/ie_settings_types.h"  // TIEConvertColorFunction

#include <cstdint>
#include <functional>

class TIEICC;
class TIOParams;


// Converts one row of ImageWidth pixels. IOParams may be null (no profile).
// Plain conversions of the pairs:
//   iecmsRGB      -> iecmsBGR    first and third byte exchanged
//   iecmsBGR      -> iecmsBGR    copied
//   iecmsBGR      -> iecmsCMYK   IERGBToCMYK
//   iecmsBGR      -> iecmsCIELab RGBToCIELab
//   iecmsBGR      -> iecmsGray8  (R cR + G cG + B cB) div 100, global grey weights
//   iecmsBGR      -> iecmsGray16 that grey shl 8
//   iecmsCMYK     -> iecmsBGR    IECMYKRowToRGB
//   iecmsCMYK6    -> iecmsBGR    the four ink bytes are replaced in the INPUT
//                                row by 255 minus themselves, then IECMYKToRGB
//   iecmsCIELab   -> iecmsBGR    CIELabToRGB
//   iecmsGray8    -> iecmsBGR    the grey in all three channels
//   iecmsGray16   -> iecmsBGR    the word's high byte in all three channels
//   iecmsRGB48    -> iecmsBGR    the high byte of each word
//   iecmsRGB48_SE -> iecmsBGR    the first byte of each word
//   iecmsYCBCR    -> iecmsBGR    YCbCrToRGB
// Results that do not fit their channel keep their low 8 or 16 bits.
// The start-up hands IEConvertColorRow down to the settings, whose
// ConvertColorFunction answers it unless a program set another.
void IEConvertColorRow(void* InputScanline, TIECMSColorSpace InputColorSpace, void* OutputScanline,
                       TIECMSColorSpace OutputColorSpace, int32_t ImageWidth, TIOParams* IOParams);

// The profiles of a parameter record that the conversion reads. The input
// and default profiles are taken as they are (null when the record has
// none); the output profile is asked for only when it is needed, since the
// record creates it (as sRGB) on first use.
struct TIEColorRowProfiles {
  TIEICC* InputICCProfile = nullptr;
  TIEICC* DefaultICCProfile = nullptr;
  std::function<TIEICC*()> OutputICCProfile;
};

// IEConvertColorRow with the profiles given directly; null means a record
// without profiles.
void IEConvertColorRowWithProfiles(void* InputScanline, TIECMSColorSpace InputColorSpace, void* OutputScanline,
                                   TIECMSColorSpace OutputColorSpace, int32_t ImageWidth,
                                   const TIEColorRowProfiles* Profiles);


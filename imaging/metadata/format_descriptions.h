// The one-line descriptions of a loaded image that the open-image dialog
// shows beside its preview: TIOParams::FileTypeStr names the format with its
// extension and main encoding detail ("TIFF Image (TIFF LZW)"), and
// TIOParams::ImageInfoStr gives the stored size and colour depth
// ("640 x 480 pixels, 16M Colors"). Both members work over these helpers;
// they read the record and the format registry and change nothing.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIOParams;

// The encoding detail of the record's format: the TIFF compression, the JPEG
// or JPEG 2000 colour space, the BMP version, "Interlaced" for GIF and PNG,
// the camera of a raw file (trimmed of blanks and control characters, and only
// when the stored name has at most 15 bytes). Empty when the format or the
// value shows none.
String IEFileTypeDetail(const TIOParams& Params);

// The colour part: "16M Colors", "256 Colors", "48 bit Colors", "RGB HDR" ...
// Depths of 32 bits and more that have no name of their own read "<n> bit
// Colors"; a record without a positive sample count and bit depth has none.
String IEColorDepthText(int32_t SamplesPerPixel, int32_t BitsPerSample);

// A colour count as the descriptions write it: "16M" for 16777216 while the
// message language is English, otherwise the count with the thousands
// separator of FormatSettings.
String IEColorCountText(int64_t Count);

// The words of the descriptions in the current message language. The word
// table has no other language on this platform, so they are the English
// "pixels" and "Colors".
String IEDescriptionWordPixels();
String IEDescriptionWordColors();

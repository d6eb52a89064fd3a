// The EXIF fields of the parameter record as people read and type them:
// dates as date-times, resolutions as "1/300", exposure times as "1/125",
// f-numbers as "f/2.8", and the APEX values (shutter speed, aperture,
// maximum aperture) turned into exposure times and f-numbers. Also the rule
// by which a record counts as carrying EXIF data and the renewal of the EXIF
// thumbnail. The record's members for these (EXIF_DateTime2,
// EXIF_ExposureTime2, CheckHasEXIFData, UpdateEXIFThumbnail, ...) work over
// the free helpers of this header.
//
// Text setters raise EConvertError "Not a fraction" or "Not a float" (and the
// platform's integer conversion error for a plain exposure time); the field
// keeps its old value then.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

// EXIF texts keep the blanks that pad them in the file (cameras pad make and
// model to a fixed width, so writing them back gives the same bytes); a
// test for "is there a value" looks past them: true for an empty text or
// one of blanks only.
bool IEExifTextIsBlank(const AnsiString& Text);

class TIOParams;
// The EXIF pixel dimensions a photo gave describe its own image: a write of
// an image of Width x Height (resized, cropped, turned) gives them the size
// it has. Dimensions the photo did not give are not added.
void IEFollowExifImageSize(TIOParams& Params, int32_t Width, int32_t Height);

// True when Size is at least 4, Block begins with "Exif" and the byte after
// it is zero (a block of exactly four bytes needs only the letters).
bool IEIsExifHeader(const void* Block, int64_t Size);

// An EXIF date "yyyy:mm:dd hh:mm:ss" as a date-time; 0 for an empty or blank
// text, for "0000:00:00 00:00:00" and for any text whose parts are not
// numbers or do not make a real date and time. Separators are not checked.
// Never raises.
TDateTime IEParseExifDate(const String& Text);
// Value as "yyyy:mm:dd hh:mm:ss" with colons whatever the locale; empty for 0.
String IEFormatExifDate(TDateTime Value);

// A decimal number typed by a person: with the locale's decimal mark, or
// failing that with "," and "." swapped once (the first "," becomes "." or,
// when there is none, the first "." becomes ","). False when neither reads
// or the number is not finite.
bool IETryReadExifDecimal(const String& Text, double& Value);

// The APEX text of Value in base Base behind Prefix: Base to the power of
// Value with one decimal at most ("f/5.7", "1/128"). Empty for -1 (absent),
// for 10000 or more and for powers that cannot be shown. With the prefix
// "1/" a power of 1 or less is a time of a second or more and reads as that
// many seconds ("4" for a value of -2).
String IEApexValueToStr(double Value, double Base, const String& Prefix);

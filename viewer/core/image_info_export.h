// The image information export: one line per selected file of its name,
// folder, size and pixel geometry, followed by the EXIF, GPS and IPTC rows
// that the image-information window shows, as tab-separated UTF-16 text.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <functional>

class TIOParams;

// The nine computed columns, then the 95 EXIF and GPS rows and the 31 IPTC rows.
inline constexpr int ImageInfoComputedColumns = 9;
inline constexpr int ImageInfoExifRows = 95;
inline constexpr int ImageInfoIptcRows = 31;
inline constexpr int ImageInfoColumns = ImageInfoComputedColumns + ImageInfoExifRows + ImageInfoIptcRows;

// The header line's texts, in column order.
const QStringList& ImageInfoHeader();

// The texts of the 126 EXIF, GPS and IPTC rows for a file whose parameters
// were read into Params, as the image-information window formats them. A
// provider that returns fewer texts leaves the remaining columns empty.
using TImageInfoRows = std::function<QStringList(const String& FileName, const TIOParams& Params)>;

// The nine computed fields of one file: name, folder (with its trailing
// separator), size with its unit, width, height, megapixels and aspect ratio
// (two decimals, "." as the separator; the ratio is empty for a height of 0),
// bits per sample and samples per pixel.
QStringList ImageInfoComputedFields(const String& FileName, const TIOParams& Params);

// The general page of the image-information window for a file whose
// parameters were read into Params, one "Label: value" line each: name,
// size, pixel width and height, the EXIF thumbnail's width and height (only
// when the file has one), megapixels and aspect ratio (only for a width and
// height of at least 1; two decimals in the user's locale), bits per
// sample, samples per pixel and the resolution.
QStringList ImageInfoGeneralLines(const String& FileName, const TIOParams& Params);

// The whole export of Files in their order: the header and one line per file,
// every line ended by CR LF. Only metadata are read; a file that does not
// read gives its computed fields from an empty record.
String ImageInfoText(const QStringList& Files, const TImageInfoRows& Rows);

// Writes the export to Target atomically as UTF-16 with a byte-order mark.
// Nothing is written for an empty selection (false, Error empty); a target
// that cannot be written gives false and a message naming it, and leaves no
// part of a file behind.
bool ExportImageInfo(const QStringList& Files, const String& Target, const TImageInfoRows& Rows,
                     String* Error = nullptr);

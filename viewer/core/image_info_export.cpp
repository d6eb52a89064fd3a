// Building and writing the image information export.
#include "viewer/core/image_info_export.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/view/hidden_view.h"
#include "platform/rtl/text_encoding.h"
#include "suite/suite_helpers.h"
#include "viewer/core/text_export.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <memory>

namespace {

const char* const kHeader[ImageInfoColumns] = {
    "File Name", "Path", "Size", "Pixel X Dimension", "Pixel Y Dimension", "Megapixels", "Aspect Ratio",
    "Bits Per Sample", "Samples Per Pixel",
    // The EXIF and GPS rows.
    "Image Description", "Make", "Model", "Orientation", "X Resolution", "Y Resolution", "Resolution Unit",
    "Software", "Date & Time", "White Point", "Primary Chromaticities", "YCbCr Coefficients", "YCbCr Positioning",
    "Reference Black & White", "Copyright", "Exposure Time", "FNumber", "Exposure Program", "ISO Speed Ratings",
    "Exif Version", "Date & Time Original", "Date & Time Digitized", "Compressed Bits Per Pixel",
    "Shutter Speed Value", "Aperture Value", "Brightness Value", "Exposure Bias Value", "Max Aperture Value",
    "Subject Distance", "Metering Mode", "Light Source", "Flash", "Focal Length", "Subsec Time",
    "Subsec Time Original", "Subsec Time Digitized", "Flash Pix Version", "Color Space", "Exif Image Width",
    "Exif Image Height", "Related Sound File", "Focal Plane X Resolution", "Focal Plane Y Resolution",
    "Focal Plane Resolution Unit", "Exposure Index", "Sensing Method", "File Source", "Scene Type", "User Comment",
    "User Comment Code", "Artist", "XP Title", "XP Comment", "XP Author", "XP Keywords", "XP Subject", "XP Rating",
    "GPS Version ID", "GPS Latitude Ref", "GPS Latitude Degrees", "GPS Latitude Minutes", "GPS Latitude Seconds",
    "GPS Longitude Ref", "GPS Longitude Degrees", "GPS Longitude Minutes", "GPS Longitude Seconds",
    "GPS Altitude Ref", "GPS Altitude", "GPS Time Stamp Hour", "GPS Time Stamp Minute", "GPS Time Stamp Second",
    "GPS Satellites", "GPS Status", "GPS MeasureMode", "GPS DOP", "GPS Speed Ref", "GPS Speed", "GPS Track Ref",
    "GPS Track", "GPS Img. Direction Ref", "GPS Img. Direction", "GPS Map Datum", "GPS Dest. Latitude Ref",
    "GPS Dest. Latitude Degrees", "GPS Dest. Latitude Minutes", "GPS Dest. Latitude Seconds",
    "GPS Dest. Longitude Ref", "GPS Dest. Longitude Degrees", "GPS Dest. Longitude Minutes",
    "GPS Dest. Longitude Seconds", "GPS Dest. Bearing Ref", "GPS Dest. Bearing", "GPS Dest. Distance Ref",
    "GPS Dest. Distance", "GPS Date Stamp",
    // The IPTC rows.
    "Object name", "Caption/Abstract", "Keywords", "Special Instructions", "Date Created (CCYYMMDD)",
    "Time Created (HHMMSS\u00B1HHMM)", "By-line", "By-line Title", "City", "Province/State",
    "Country/Primary Location Code", "Country/Primary Location Name", "Original Transmission Reference", "Credit",
    "Source", "Writer/Editor", "Edit status", "Urgency", "Category", "Supplemental Category", "Fixture Identifier",
    "Release Date (CCYYMMDD)", "Release Time (HHMMSS\u00B1HHMM)", "Reference Service", "Reference Date (CCYYMMDD)",
    "Reference Number", "Originating Program", "Program Version", "Object Cycle (a=morning, b=evening, c=both)",
    "Copyright Notice", "Image Type"};

String TwoDecimals(double Value) { return String::number(Value, 'f', 2); }

}  // namespace

const QStringList& ImageInfoHeader() {
  static const QStringList header = [] {
    QStringList h;
    for (const char* text : kHeader) h << String::fromUtf8(text);
    return h;
  }();
  return header;
}

QStringList ImageInfoComputedFields(const String& FileName, const TIOParams& Params) {
  const QFileInfo info(FileName);
  String folder = QDir::toNativeSeparators(info.absolutePath());
  if (!folder.endsWith(u'/')) folder += u'/';
  const int64_t size = GetFileSizeText(FileName).toLongLong();
  const double width = Params.Width(), height = Params.Height();
  return {info.fileName(),
          folder,
          size < 0 ? String() : FormatByteSize(size, sfAuto, 2),
          String::number(Params.Width()),
          String::number(Params.Height()),
          TwoDecimals(width * height / 1000000.0),
          // A file without a height (one no reader understands) has no ratio.
          height > 0 ? TwoDecimals(width / height) : String(),
          String::number(Params.BitsPerSample),
          String::number(Params.SamplesPerPixel)};
}

QStringList ImageInfoGeneralLines(const String& FileName, const TIOParams& Params) {
  const int64_t size = GetFileSizeText(FileName).toLongLong();
  const int32_t width = Params.Width(), height = Params.Height();
  const auto fixed2 = [](double Value) { return QLocale().toString(Value, 'f', 2); };
  QStringList lines{QStringLiteral("Name: ") + QFileInfo(FileName).fileName(),
                    QStringLiteral("Size: ") + (size < 0 ? String() : FormatByteSize(size, sfAuto, 2)),
                    QStringLiteral("Pixel X Dimension: ") + String::number(width),
                    QStringLiteral("Pixel Y Dimension: ") + String::number(height)};
  if (const TIEBitmap* thumb = Params.EXIF_Bitmap(); thumb != nullptr && !thumb->IsEmpty()) {
    lines << QStringLiteral("Pixel X Dimension (EXIF): ") + String::number(thumb->Width())
          << QStringLiteral("Pixel Y Dimension (EXIF): ") + String::number(thumb->Height());
  }
  // A file that gives no size (one no reader understands) has neither.
  if (width >= 1 && height >= 1) {
    lines << QStringLiteral("Megapixels: ") + fixed2(double(width) * double(height) / 1000000.0)
          << QStringLiteral("Aspect Ratio: ") + fixed2(double(width) / double(height));
  }
  lines << QStringLiteral("Bits Per Sample: ") + String::number(Params.BitsPerSample)
        << QStringLiteral("Samples Per Pixel: ") + String::number(Params.SamplesPerPixel)
        << QStringLiteral("DPI X: ") + String::number(Params.DpiX()) << QStringLiteral("DPI Y: ") + String::number(Params.DpiY())
        << QStringLiteral("DPI: ") + String::number(Params.Dpi());
  return lines;
}

String ImageInfoText(const QStringList& Files, const TImageInfoRows& Rows) {
  String text = SeparatedLine(ImageInfoHeader(), u'\t') + QStringLiteral("\r\n");
  for (const String& file : Files) {
    // A fresh record per file: a file that does not read shows nothing of the one before it.
    TIEHiddenView view;
    try {
      view.IO()->ParamsFromFile(file);
    } catch (const std::exception&) {
      view.IO()->GetParams()->ResetInfo();
    }
    const TIOParams& params = *view.IO()->GetParams();
    QStringList fields = ImageInfoComputedFields(file, params);
    QStringList rows = Rows ? Rows(file, params) : QStringList();
    while (rows.size() < ImageInfoExifRows + ImageInfoIptcRows) rows << String();
    fields << rows.mid(0, ImageInfoExifRows + ImageInfoIptcRows);
    text += SeparatedLine(fields, u'\t') + QStringLiteral("\r\n");
  }
  return text;
}

bool ExportImageInfo(const QStringList& Files, const String& Target, const TImageInfoRows& Rows, String* Error) {
  if (Files.isEmpty()) {
    if (Error) Error->clear();
    return false;
  }
  return WriteExportFile(Target, ImageInfoText(Files, Rows), TEncoding::Unicode, true, Error);
}

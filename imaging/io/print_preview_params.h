// TIOPrintPreviewParams, the choices the print preview forms show and keep:
// margins, position and size of one printed image, gamma, the thumbnail
// (contact sheet) layout, the size of a contact sheet saved as an image, the
// heading, and the size and state of the two preview windows. The record
// goes to a stream (132 bytes, little-endian) and back, and every field can
// be read and written by name as text so that a program keeps the choices in
// its own settings.
//
// A stream is outside input: a marker whose byte count is not 4 (or that the
// stream cannot hold) is read as the old layout without marker and version;
// a version above 81 is read as 81. Values that could not have been written
// (an enumeration out of its range, fewer than one thumbnail column or row,
// a margin, size or gamma that is not a finite number) leave the field as it
// was, so that a damaged file never feeds the page layout a zero divisor.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TStream;

// Where a printed image goes on its page, and how large it is printed.
enum TIEVerticalPos : uint8_t { ievpTop = 0, ievpCenter = 1, ievpBottom = 2 };
enum TIEHorizontalPos : uint8_t { iehpLeft = 0, iehpCenter = 1, iehpRight = 2 };
enum TIESize : uint8_t {
  iesNormal = 0, iesFitToPage, iesFitToPageStretch, iesFillPage, iesSpecifiedSize, iesMultiplePages,
};

enum TIOPrintPreviewPosition : uint8_t {
  ppTopLeft = 0, ppTop, ppTopRight, ppLeft, ppCenter, ppRight, ppBottomLeft, ppBottom, ppBottomRight,
};
enum TIOPrintPreviewSize : uint8_t {
  psNormal = 0, psFitToPage, psStretchToPage, psFillPage, psSpecifiedSize, psMultiplePages,
};
enum TIOPrintPreviewThumbnailStyle : uint8_t { ptFlat = 0, ptSoftShadow, ptBorder, ptCellBorder };

class TIOPrintPreviewParams {
 public:
  // The version SaveToStream writes.
  static constexpr int32_t kStreamVersion = 81;
  static constexpr int64_t kStreamSize = 132;

  TIOPrintPreviewParams() = default;

  void Reset();

  // Short reads are not reported: fields past the end keep their values.
  void SaveToStream(TStream* Stream) const;
  void LoadFromStream(TStream* Stream);
  // File errors raise the stream's exceptions.
  void SaveToFile(const String& FileName) const;
  void LoadFromFile(const String& FileName);

  // Names in any case, control characters ignored; an unknown name reads
  // empty and is ignored on writing.
  String GetProperty(const String& Prop) const;
  void SetProperty(const String& Prop, const String& Value);

  double MarginTop = 1.0;
  double MarginLeft = 1.0;
  double MarginRight = 1.0;
  double MarginBottom = 1.0;
  TIOPrintPreviewPosition Position = ppCenter;
  TIOPrintPreviewSize Size = psFitToPage;
  double Width = -1.0;
  double Height = -1.0;
  double Gamma = 1.0;
  bool PrintSelected = false;
  bool PrintThumbnails = false;
  int32_t ThumbnailColumns = 4;
  int32_t ThumbnailRows = 5;
  double ThumbnailSpacing = 0.1;
  TIOPrintPreviewThumbnailStyle ThumbnailStyle = ptFlat;
  bool ThumbnailShowText = true;
  int32_t ContactSheetWidth = 1200;
  int32_t ContactSheetHeight = 800;
  int32_t ContactSheetMargins = 12;
  int32_t ContactSheetSpacing = 6;
  int32_t HeadingSize = 5;
  TColor HeadingColor = 0;
  int32_t DlgWidth = 0;
  int32_t DlgHeight = 0;
  bool DlgMaximized = false;
  int32_t MaxiDlgWidth = 0;
  int32_t MaxiDlgHeight = 0;
  bool MaxiDlgMaximized = true;
};

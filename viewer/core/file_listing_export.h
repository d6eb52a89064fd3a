// The file listing export: the rows and columns the file list shows, saved
// as an HTML page, UTF-16 text, RTF, comma-separated values or plain text.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <vector>

// What the list shows: the captions of its visible columns in their order and
// the texts of its visible rows, one text per column.
struct TFileListing {
  QStringList Columns;
  std::vector<QStringList> Rows;
};

// The save dialog's filters; the dialog's index (1 to 5) selects the format.
enum class TListingFormat { Html = 1, Utf16Text = 2, Rtf = 3, Csv = 4, PlainText = 5 };
TListingFormat ListingFormatOfFilter(int FilterIndex);  // any other index: plain text
// "HTML file in UTF-8 (*.htm; *.html)|*.htm;*.html|...": the dialog's filter text.
String FileListingFilter();

// The path written for the dialog's path: HTML gets ".html" when the file
// name has no extension and keeps the one it has; the other formats get
// their own extension in place of the file name's, or added.
String ListingFileName(const String& ChosenPath, TListingFormat Format);

// The separator of the comma-separated format where the user's numbers use
// "," as the decimal point: ";". Else ",".
QChar ListSeparator();

// The document of each format (before encoding).
String ListingHtml(const TFileListing& Listing);
String ListingText(const TFileListing& Listing, QChar Separator);
String ListingRtf(const TFileListing& Listing);

// Writes the listing to ListingFileName(ChosenPath, Format): HTML and CSV as
// UTF-8 with a byte-order mark, the UTF-16 text with one, RTF as 7-bit ASCII,
// plain text as UTF-8. The file is replaced as a whole through a temporary
// file; false with a message naming the file when it cannot be written.
// Written receives the path used.
bool ExportFileListing(const TFileListing& Listing, const String& ChosenPath, TListingFormat Format,
                       QChar CsvSeparator, String* Written = nullptr, String* Error = nullptr);

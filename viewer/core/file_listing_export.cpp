// The five formats of the file listing export.
#include "viewer/core/file_listing_export.h"

#include "platform/rtl/text_encoding.h"
#include "viewer/core/text_export.h"

#include <QFileInfo>
#include <QLocale>

namespace {

const char* const kHtmlHead =
    "<!DOCTYPE HTML>\r\n"
    "<html lang=\"en\">\r\n"
    "  <head>\r\n"
    "    <meta charset=\"utf-8\">\r\n"
    "    <title>Viewer - file list export</title>\r\n"
    "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
    "  </head>\r\n"
    "<body>\r\n";

// The path with the file name's extension (after its last dot) replaced by
// Extension; a name without one gets it added. Dots in folder names count for nothing.
String ChangeExtension(const String& Path, const String& Extension) {
  const qsizetype slash = Path.lastIndexOf(u'/');
  const qsizetype dot = Path.lastIndexOf(u'.');
  // A leading dot names a hidden file, not an extension.
  if (dot > slash + 1) return Path.left(dot) + Extension;
  return Path + Extension;
}

bool NameHasExtension(const String& Path) {
  const qsizetype slash = Path.lastIndexOf(u'/');
  return Path.lastIndexOf(u'.') > slash + 1;
}

}  // namespace

TListingFormat ListingFormatOfFilter(int FilterIndex) {
  if (FilterIndex >= 1 && FilterIndex <= 4) return TListingFormat(FilterIndex);
  return TListingFormat::PlainText;
}

String FileListingFilter() {
  return QStringLiteral(
      "HTML file in UTF-8 (*.htm; *.html)|*.htm;*.html|Unicode UTF-16 text file (*.uni)|*.uni|"
      "Rich text UTF-16 file (*.rtf)|*.rtf|Comma separated values ANSI text file (*.csv)|*.csv|"
      "Plain ANSI text file (*.txt)|*.txt");
}

String ListingFileName(const String& ChosenPath, TListingFormat Format) {
  switch (Format) {
    case TListingFormat::Html: return NameHasExtension(ChosenPath) ? ChosenPath : ChosenPath + QStringLiteral(".html");
    case TListingFormat::Utf16Text: return ChangeExtension(ChosenPath, QStringLiteral(".uni"));
    case TListingFormat::Rtf: return ChangeExtension(ChosenPath, QStringLiteral(".rtf"));
    case TListingFormat::Csv: return ChangeExtension(ChosenPath, QStringLiteral(".csv"));
    case TListingFormat::PlainText: break;
  }
  return ChangeExtension(ChosenPath, QStringLiteral(".txt"));
}

QChar ListSeparator() { return QLocale().decimalPoint() == QStringLiteral(",") ? QChar(u';') : QChar(u','); }

String ListingHtml(const TFileListing& Listing) {
  String html = String::fromUtf8(kHtmlHead);
  html += QStringLiteral("<table>\r\n<tr>");
  for (const String& column : Listing.Columns) html += QStringLiteral("<th>") + HtmlEscaped(column) + QStringLiteral("</th>");
  html += QStringLiteral("</tr>\r\n");
  for (const QStringList& row : Listing.Rows) {
    html += QStringLiteral("<tr>");
    for (qsizetype c = 0; c < Listing.Columns.size(); ++c)
      html += QStringLiteral("<td>") + HtmlEscaped(c < row.size() ? row[c] : String()) + QStringLiteral("</td>");
    html += QStringLiteral("</tr>\r\n");
  }
  html += QStringLiteral("</table>\r\n</body></html>");
  return html;
}

String ListingText(const TFileListing& Listing, QChar Separator) {
  auto line = [&](const QStringList& Fields) {
    QStringList cells = Fields.mid(0, Listing.Columns.size());
    while (cells.size() < Listing.Columns.size()) cells << String();
    return SeparatedLine(cells, Separator) + QStringLiteral("\r\n");
  };
  String text = line(Listing.Columns);
  for (const QStringList& row : Listing.Rows) text += line(row);
  return text;
}

String ListingRtf(const TFileListing& Listing) {
  // Unicode escapes with one fallback character each ("\uc1").
  String rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\r\n\\f0\\fs20\r\n");
  auto line = [&](const QStringList& Fields, bool Bold) {
    if (Bold) rtf += QStringLiteral("{\\b ");
    for (qsizetype c = 0; c < Listing.Columns.size(); ++c) {
      if (c > 0) rtf += QStringLiteral("\\tab ");
      rtf += RtfEscaped(c < Fields.size() ? Fields[c] : String());
    }
    if (Bold) rtf += u'}';
    rtf += QStringLiteral("\\par\r\n");
  };
  line(Listing.Columns, true);
  for (const QStringList& row : Listing.Rows) line(row, false);
  rtf += u'}';
  return rtf;
}

bool ExportFileListing(const TFileListing& Listing, const String& ChosenPath, TListingFormat Format,
                       QChar CsvSeparator, String* Written, String* Error) {
  const String target = ListingFileName(ChosenPath, Format);
  if (Written) *Written = target;
  switch (Format) {
    case TListingFormat::Html: return WriteExportFile(target, ListingHtml(Listing), TEncoding::UTF8, true, Error);
    case TListingFormat::Utf16Text:
      return WriteExportFile(target, ListingText(Listing, u'\t'), TEncoding::Unicode, true, Error);
    case TListingFormat::Rtf: return WriteExportFile(target, ListingRtf(Listing), TEncoding::ASCII, false, Error);
    case TListingFormat::Csv:
      return WriteExportFile(target, ListingText(Listing, CsvSeparator), TEncoding::UTF8, true, Error);
    case TListingFormat::PlainText: break;
  }
  return WriteExportFile(target, ListingText(Listing, u'\t'), TEncoding::UTF8, false, Error);
}

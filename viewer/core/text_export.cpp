// Field rules of the text exports.
#include "viewer/core/text_export.h"

#include "platform/rtl/safe_save.h"

#include <QRegularExpression>

namespace {

bool LooksLikeFormula(const String& Value) {
  if (Value.isEmpty()) return false;
  const QChar first = Value[0];
  if (first != u'=' && first != u'+' && first != u'-' && first != u'@') return false;
  // A plain signed number ("-1", "+0.33") is read as a number, never as a formula.
  static const QRegularExpression number(QStringLiteral("^[+-][0-9]+([.,][0-9]+)?$"));
  return !number.match(Value).hasMatch();
}

}  // namespace

String SeparatedField(const String& Value, QChar Separator) {
  String v = LooksLikeFormula(Value) ? QStringLiteral("'") + Value : Value;
  if (v.contains(Separator) || v.contains(u'"') || v.contains(u'\r') || v.contains(u'\n')) {
    v.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    v = u'"' + v + u'"';
  }
  return v;
}

String SeparatedLine(const QStringList& Fields, QChar Separator) {
  String line;
  for (qsizetype i = 0; i < Fields.size(); ++i) {
    if (i > 0) line += Separator;
    line += SeparatedField(Fields[i], Separator);
  }
  return line;
}

String HtmlEscaped(const String& Text) {
  String out;
  out.reserve(Text.size());
  for (const QChar c : Text) {
    switch (c.unicode()) {
      case u'&': out += QStringLiteral("&amp;"); break;
      case u'<': out += QStringLiteral("&lt;"); break;
      case u'>': out += QStringLiteral("&gt;"); break;
      case u'"': out += QStringLiteral("&quot;"); break;
      case u'\'': out += QStringLiteral("&#39;"); break;
      default: out += c;
    }
  }
  return out;
}

String RtfEscaped(const String& Text) {
  String out;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i].unicode();
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += u'\\';
      out += QChar(c);
    } else if (c == u'\t') {
      out += QStringLiteral("\\tab ");
    } else if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
      out += QStringLiteral("\\line ");
    } else if (c < 0x20) {
      // Other control characters have no place in RTF text.
    } else if (c < 0x80) {
      out += QChar(c);
    } else {
      // RTF counts in signed 16-bit units; a pair of surrogates is two of
      // them. A group of its own ends the fallback's skip where it should
      // end for every reader, whatever letters follow.
      out += QStringLiteral("{\\u") + String::number(int16_t(c)) + QStringLiteral("?}");
    }
  }
  return out;
}

bool WriteExportFile(const String& FileName, const String& Text, TEncoding Encoding, bool WithPreamble,
                     String* Error) {
  const std::vector<uint8_t> bytes = EncodeText(Text, Encoding, WithPreamble);
  String why;
  if (SafeSaveToFile(FileName, bytes, &why)) return true;
  if (Error) *Error = why;  // names the file and the reason
  return false;
}

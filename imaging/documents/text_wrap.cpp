#include "imaging/documents/text_wrap.h"

void IEWrapTextLines(const String& Text, int32_t Left, int32_t Right,
                     const std::function<int32_t(const String&)>& Measure,
                     const std::function<void(const String&)>& EmitLine) {
  // A blank at the end closes the last word like any other.
  const String text = Text + QLatin1Char(' ');
  String line, word;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QChar(10) || c == QChar(13) || c == QChar(32)) {
      const String joined = line.isEmpty() ? word : word.isEmpty() ? line : line + QLatin1Char(' ') + word;
      const int32_t width = Measure(joined);
      if (c == QChar(10)) {
        EmitLine(joined);
        line.clear();
      } else if (width + Left >= Right && !line.isEmpty()) {
        EmitLine(line);
        line = word;
      } else {
        line = joined;
      }
      word.clear();
      if (i == text.size() - 1 && !line.isEmpty()) EmitLine(line);
    } else {
      if (!word.isEmpty() && Measure(word + c) + Left >= Right) {
        if (!line.isEmpty()) {
          EmitLine(line);
          line.clear();
        }
        EmitLine(word);
        word.clear();
      }
      word += c;
    }
  }
}

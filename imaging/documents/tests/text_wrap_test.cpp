#include "imaging/documents/text_wrap.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

TEST(TextWrap, BreaksAtBlanksLineFeedsAndTheBoxEdge) {
  const struct {
    const char* Name;
    const char* Text;
    int32_t Left, Right;
    QStringList Lines;
  } cases[] = {
      {"words that fit share a line", "aa bb cc", 0, 55, {"aa bb", "cc"}},
      {"the left edge counts", "aa bb", 10, 55, {"aa", "bb"}},
      {"a line feed ends a line", "a\nb", 0, 100, {"a", "b"}},
      {"empty paragraphs", "\n\n", 0, 100, {"", ""}},
      {"a word wider than the box is cut", "abcdefgh", 0, 35, {"abc", "def", "gh"}},
      {"no text, no line", "", 0, 100, {}},
  };
  // Every character is ten pixels wide.
  const auto measure = [](const String& S) { return int32_t(S.size() * 10); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QStringList lines;
    IEWrapTextLines(QString::fromLatin1(c.Text), c.Left, c.Right, measure,
                    [&](const String& Line) { lines << Line; });
    EXPECT_EQ(lines, c.Lines);
  }
}

}  // namespace

// Windows-1252: the 0x80-0x9F block, round trips of every byte, '?' for what
// the page cannot hold, and agreement with the system's iconv.
#include "platform/rtl/code_page.h"

#include <gtest/gtest.h>

#include "platform/rtl/tests/qstring_printer.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

struct THighByte {
  uint8_t Byte;
  char16_t Unicode;
};

// The block where Windows-1252 differs from Latin-1.
constexpr THighByte kHighBlock[] = {
    {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
    {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x008D},
    {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D},
    {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
    {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178},
};

TEST(CodePageTest, HighBlockBothWays) {
  for (const THighByte& c : kHighBlock) {
    EXPECT_EQ(AnsiCharToUnicode(c.Byte), c.Unicode) << std::hex << int(c.Byte);
    EXPECT_EQ(UnicodeToAnsiChar(c.Unicode), c.Byte) << std::hex << int(c.Unicode);
  }
}

TEST(CodePageTest, EveryByteSurvivesARoundTrip) {
  AnsiString all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const String text = AnsiToString(all);
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(StringToAnsi(text), all);
  EXPECT_EQ(text[0xE9], QChar(0xE9)) << "Latin-1 part is the identity";
}

TEST(CodePageTest, UnmappableCharactersBecomeOneQuestionMarkEach) {
  const String text = QString::fromUtf8("A\xC4\x80" "B\xE4\xB8\xAD" "C\xF0\x9F\x98\x80" "D\xE2\x82\xAC");  // Ā 中 😀 €
  EXPECT_EQ(StringToAnsi(text), AnsiString("A?B?C?D\x80"));
  EXPECT_EQ(UnicodeToAnsiChar(0x0100), -1);
  EXPECT_EQ(StringToAnsi(String(QChar(0xD800))), "?") << "a lone surrogate";
}

TEST(CodePageTest, AgreesWithIconv) {
  const String iconv = QStandardPaths::findExecutable("iconv");
  if (iconv.isEmpty()) GTEST_SKIP() << "iconv not installed";
  QByteArray input;
  for (int b = 0x20; b < 256; ++b) {
    // iconv leaves the five bytes undefined in Windows-1252 unconverted.
    if (b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
    input.append(static_cast<char>(b));
  }
  QProcess p;
  p.start(iconv, {"-f", "CP1252", "-t", "UTF-8"});
  ASSERT_TRUE(p.waitForStarted());
  p.write(input);
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished());
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  EXPECT_EQ(AnsiToString(input.constData(), static_cast<size_t>(input.size())), String::fromUtf8(p.readAllStandardOutput()));
}

}  // namespace

// Text encodings: detection from the first bytes, strict UTF-8, and the bytes
// written, checked against iconv.
#include "platform/rtl/text_encoding.h"

#include <gtest/gtest.h>

#include "platform/rtl/tests/qstring_printer.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

std::vector<uint8_t> Bytes(const char* Data, size_t Size) { return {Data, Data + Size}; }

struct TDetectCase {
  const char* Name;
  std::vector<uint8_t> Data;
  TEncoding Expected;
  bool HadPreamble;
  const char* Utf8Text;
};

class DetectTest : public ::testing::TestWithParam<TDetectCase> {};

TEST_P(DetectTest, DecodesAs) {
  const TDetectCase& c = GetParam();
  TEncoding used = TEncoding::Detect;
  bool bom = false;
  const String text = DecodeText(c.Data.data(), c.Data.size(), TEncoding::Detect, &used, &bom);
  EXPECT_EQ(used, c.Expected);
  EXPECT_EQ(bom, c.HadPreamble);
  EXPECT_EQ(text, String::fromUtf8(c.Utf8Text));
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, DetectTest,
    ::testing::Values(
        TDetectCase{"Utf16Le", Bytes("\xFF\xFE" "a\0\xE9\0", 6), TEncoding::Unicode, true, "a\xC3\xA9"},
        TDetectCase{"Utf16Be", Bytes("\xFE\xFF\0a\0\xE9", 6), TEncoding::BigEndianUnicode, true, "a\xC3\xA9"},
        TDetectCase{"Utf16LeOddByteDropped", Bytes("\xFF\xFE" "a\0b", 5), TEncoding::Unicode, true, "a"},
        TDetectCase{"Utf8Bom", Bytes("\xEF\xBB\xBF" "a\xC3\xA9", 6), TEncoding::UTF8, true, "a\xC3\xA9"},
        TDetectCase{"Utf8NoBom", Bytes("a\xC3\xA9", 3), TEncoding::UTF8, false, "a\xC3\xA9"},
        TDetectCase{"InvalidUtf8IsAnsi", Bytes("a\xE9\x80", 3), TEncoding::Default, false, "a\xC3\xA9\xE2\x82\xAC"},
        TDetectCase{"PlainAsciiIsAnsi", Bytes("abc", 3), TEncoding::Default, false, "abc"},
        TDetectCase{"Empty", {}, TEncoding::Default, false, ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TUtf8Case {
  const char* Name;
  std::vector<uint8_t> Data;
  bool Valid;
};

class Utf8ValidityTest : public ::testing::TestWithParam<TUtf8Case> {};

TEST_P(Utf8ValidityTest, Strict) {
  EXPECT_EQ(IsValidUtf8(GetParam().Data.data(), GetParam().Data.size()), GetParam().Valid);
}

INSTANTIATE_TEST_SUITE_P(Sequences, Utf8ValidityTest,
                         ::testing::Values(TUtf8Case{"TwoByte", Bytes("\xC3\xA9", 2), true},
                                           TUtf8Case{"FourByteMax", Bytes("\xF4\x8F\xBF\xBF", 4), true},
                                           TUtf8Case{"Overlong", Bytes("\xC0\x80", 2), false},
                                           TUtf8Case{"OverlongThree", Bytes("\xE0\x80\xAF", 3), false},
                                           TUtf8Case{"Surrogate", Bytes("\xED\xA0\x80", 3), false},
                                           TUtf8Case{"AboveMax", Bytes("\xF4\x90\x80\x80", 4), false},
                                           TUtf8Case{"Truncated", Bytes("a\xE2\x82", 3), false},
                                           TUtf8Case{"LoneContinuation", Bytes("\x80", 1), false},
                                           TUtf8Case{"FiveByteLead", Bytes("\xF8\x88\x80\x80\x80", 5), false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TextEncodingTest, GivenEncodingSkipsOnlyItsOwnMark) {
  const auto utf8 = Bytes("\xEF\xBB\xBFx", 4);
  bool bom = false;
  EXPECT_EQ(DecodeText(utf8.data(), utf8.size(), TEncoding::UTF8, nullptr, &bom), "x");
  EXPECT_TRUE(bom);
  EXPECT_EQ(DecodeText(utf8.data(), utf8.size(), TEncoding::Default, nullptr, &bom).size(), 4) << "read as three ANSI characters and x";
  EXPECT_FALSE(bom);
}

TEST(TextEncodingTest, PreamblesAndAsciiFallback) {
  EXPECT_EQ(EncodeText("a", TEncoding::Unicode, true), (std::vector<uint8_t>{0xFF, 0xFE, 'a', 0}));
  EXPECT_EQ(EncodeText("a", TEncoding::BigEndianUnicode, true), (std::vector<uint8_t>{0xFE, 0xFF, 0, 'a'}));
  EXPECT_EQ(EncodeText("a", TEncoding::UTF8, true), (std::vector<uint8_t>{0xEF, 0xBB, 0xBF, 'a'}));
  EXPECT_EQ(EncodeText("a", TEncoding::Default, true), (std::vector<uint8_t>{'a'})) << "ANSI has no mark";
  EXPECT_EQ(EncodeText(String::fromUtf8("\xC3\xA9"), TEncoding::ASCII, false), (std::vector<uint8_t>{'?'}));
}

TEST(TextEncodingTest, Utf16OutputAgreesWithIconv) {
  const String iconv = QStandardPaths::findExecutable("iconv");
  if (iconv.isEmpty()) GTEST_SKIP() << "iconv not installed";
  const String text = QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\r\n");
  for (const TEncoding e : {TEncoding::Unicode, TEncoding::BigEndianUnicode}) {
    const std::vector<uint8_t> bytes = EncodeText(text, e, true);
    QProcess p;
    p.start(iconv, {"-f", "UTF-16", "-t", "UTF-8"});  // UTF-16 with a mark: iconv reads the order from it
    ASSERT_TRUE(p.waitForStarted());
    p.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(String::fromUtf8(p.readAllStandardOutput()), text);
  }
}

}  // namespace

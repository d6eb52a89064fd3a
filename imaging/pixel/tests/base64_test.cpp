#include "imaging/pixel/base64.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>

#include <random>
#include <string>

namespace {

std::string Encode(const std::string& bytes, int32_t lineLength, int64_t startAt = 0) {
  TReadOnlyMemoryStream src(bytes.data(), int64_t(bytes.size()));
  src.SetPosition(startAt);
  TMemoryStream dst;
  Base64EncodeStream(&src, &dst, lineLength);
  EXPECT_EQ(src.Position(), int64_t(bytes.size()));
  return std::string(reinterpret_cast<const char*>(dst.Memory()), size_t(dst.Size()));
}

std::string Decode(const std::string& text, int64_t startAt = 0, int64_t* endPosition = nullptr) {
  TReadOnlyMemoryStream src(text.data(), int64_t(text.size()));
  src.SetPosition(startAt);
  TMemoryStream dst;
  Base64DecodeStream(&src, &dst);
  if (endPosition) *endPosition = src.Position();
  return std::string(reinterpret_cast<const char*>(dst.Memory()), size_t(dst.Size()));
}

std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = char(gen() & 0xFF);
  return s;
}

struct EncodeCase {
  const char* name;
  std::string input;
  int32_t lineLength;
  std::string expected;
};

class Base64Encode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Base64Encode, WritesGoldenText) { EXPECT_EQ(Encode(GetParam().input, GetParam().lineLength), GetParam().expected); }

const std::string kLine76 = std::string(76, 'A') + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Golden, Base64Encode,
    ::testing::Values(EncodeCase{"Empty", "", 76, ""}, EncodeCase{"ThreeBytes", "abc", 76, "YWJj\r\n"},
                      EncodeCase{"TwoBytes", "ab", 76, "YWI=\r\n"}, EncodeCase{"OneByte", "a", 76, "YQ==\r\n"},
                      EncodeCase{"FullLine", std::string(57, '\0'), 76, kLine76},
                      EncodeCase{"FullLinePlusOne", std::string(58, '\0'), 76, kLine76 + "AA==\r\n"},
                      EncodeCase{"LineLengthFourOrLessIsOneGroup", "abcdef", 4, "YWJj\r\nZGVm\r\n"},
                      EncodeCase{"LineLengthZero", "abcd", 0, "YWJj\r\nZA==\r\n"},
                      EncodeCase{"FractionalGroupsRoundUp", "abcdefghijkl", 9, "YWJjZGVmZ2hp\r\namts\r\n"},
                      EncodeCase{"AllBitsSet", "\xFF\xFF\xFF", 76, "////\r\n"},
                      EncodeCase{"HighBitsOfEveryByte", "\xFB\xEF\xBE", 76, "++++\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Base64EncodeStream, StartsAtTheSourcePosition) {
  EXPECT_EQ(Encode("xxabc", 76, 2), "YWJj\r\n");
  EXPECT_EQ(Encode("abc", 76, 3), "");
}

TEST(Base64EncodeStream, AppendsAtTheDestinationPosition) {
  const std::string bytes = "abc";
  TReadOnlyMemoryStream src(bytes.data(), 3);
  TMemoryStream dst;
  dst.WriteBuffer("head:", 5);
  Base64EncodeStream(&src, &dst, 76);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dst.Memory()), size_t(dst.Size())), "head:YWJj\r\n");
}

struct DecodeCase {
  const char* name;
  std::string text;
  std::string expected;
};

class Base64Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decode, YieldsGoldenBytes) { EXPECT_EQ(Decode(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Golden, Base64Decode,
    ::testing::Values(DecodeCase{"Plain", "YWJj", "abc"}, DecodeCase{"LineBreakInside", "YW\r\nJj", "abc"},
                      DecodeCase{"BlanksAndTabs", " Y W\tJ j ", "abc"},
                      DecodeCase{"OnePadStops", "YWI=YWJj", "ab"}, DecodeCase{"TwoPadsStop", "YQ==YWJj", "a"},
                      DecodeCase{"IncompleteGroupDropped", "YWJ", ""},
                      DecodeCase{"IncompleteTailDropped", "YWJjZG", "abc"},
                      DecodeCase{"Empty", "", ""},
                      DecodeCase{"DataUri", "data:image/jpeg;base64,YWJj", "abc"},
                      DecodeCase{"MarkerAtStartIsSkipped", "base64,YWJj", "abc"},
                      DecodeCase{"MarkerAfterPartialMatch", "xbbase64,YWJj", "abc"},
                      DecodeCase{"MarkerAtLastSearchOffset", std::string(59, ' ') + "base64,YWJj", "abc"},
                      // Not found: decoded from 0, the comma skipped, "Jj" incomplete.
                      DecodeCase{"MarkerBeyondSearchSpan", std::string(60, ' ') + "base64,YWJj",
                                 std::string("\x6d\xab\x1e\xeb\x86\x16")},
                      DecodeCase{"NonAlphabetBytesSkipped", "Y!W*J\x80j", "abc"},
                      DecodeCase{"MultipleLines", "YWJj\r\nZGVm\r\n", "abcdef"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Base64DecodeStream, LooksForTheMarkerOnlyAtPositionZero) {
  const std::string text = "xbase64,YWJj";
  // Read from position 1 the text is taken as it stands: "base64,YWJj"
  // decodes as data with the comma skipped.
  const std::string fromOne = Decode(text, 1);
  EXPECT_EQ(fromOne, Decode("base64YWJj", 0));
  EXPECT_NE(fromOne, "abc");
}

TEST(Base64DecodeStream, LeavesSourceRightAfterThePaddedGroup) {
  int64_t end = 0;
  EXPECT_EQ(Decode("YWI=rest of the text", 0, &end), "ab");
  EXPECT_EQ(end, 4);
  EXPECT_EQ(Decode("xxYQ==more", 2, &end), "a");
  EXPECT_EQ(end, 6);
}

TEST(Base64DecodeStream, AppendsAtTheDestinationPosition) {
  const std::string text = "YWJj";
  TReadOnlyMemoryStream src(text.data(), 4);
  TMemoryStream dst;
  dst.WriteBuffer("12", 2);
  Base64DecodeStream(&src, &dst);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dst.Memory()), size_t(dst.Size())), "12abc");
}

// Qt's coder is an independent implementation of the same alphabet.
TEST(Base64Oracle, AgreesWithQtBothWays) {
  for (size_t n : {1u, 2u, 3u, 56u, 57u, 58u, 1000u, 4097u, 20000u}) {
    const std::string bytes = RandomBytes(n, uint32_t(n));
    const std::string ours = Encode(bytes, 76);
    QByteArray qt = QByteArray(bytes.data(), qsizetype(n)).toBase64();
    std::string expected;
    for (qsizetype i = 0; i < qt.size(); i += 76) expected += qt.mid(i, 76).toStdString() + "\r\n";
    EXPECT_EQ(ours, expected) << n;
    EXPECT_EQ(Decode(ours), bytes) << n;
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(ours)).toStdString(), bytes) << n;
  }
}

// The coreutils tool wraps at 76 by default, with bare line feeds.
TEST(Base64Oracle, AgreesWithTheBase64Command) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("base64"));
  if (tool.isEmpty()) GTEST_SKIP() << "base64 command not installed";
  const std::string bytes = RandomBytes(3000, 7);
  QProcess proc;
  proc.start(tool, {QStringLiteral("-w"), QStringLiteral("76")});
  ASSERT_TRUE(proc.waitForStarted());
  proc.write(bytes.data(), qint64(bytes.size()));
  proc.closeWriteChannel();
  ASSERT_TRUE(proc.waitForFinished());
  std::string expected = proc.readAllStandardOutput().toStdString();
  std::string withCrLf;
  for (char c : expected) {
    if (c == '\n') withCrLf += '\r';
    withCrLf += c;
  }
  EXPECT_EQ(Encode(bytes, 76), withCrLf);
  EXPECT_EQ(Decode(expected), bytes);
}

}  // namespace

namespace {

// A stream whose Size promises more than it delivers.
class OverstatedStream : public TReadOnlyMemoryStream {
 public:
  using TReadOnlyMemoryStream::TReadOnlyMemoryStream;
  int64_t Size() override { return TReadOnlyMemoryStream::Size() + 1000; }
};

TEST(Base64EncodeStream, StopsWhenTheSourceDeliversNothing) {
  const std::string bytes = "abcd";
  OverstatedStream src(bytes.data(), 4);
  TMemoryStream dst;
  Base64EncodeStream(&src, &dst, 76);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dst.Memory()), size_t(dst.Size())), "YWJjZA==\r\n");
}

}  // namespace

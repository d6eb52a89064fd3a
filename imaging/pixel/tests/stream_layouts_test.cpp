#include "imaging/pixel/stream_layouts.h"

#include "platform/graphics/font.h"
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Written(TMemoryStream& s) { return Bytes(s.Memory(), s.Memory() + s.Size()); }

// A stream over fixed bytes, positioned at 0.
class ByteSource {
 public:
  explicit ByteSource(Bytes bytes) : fBytes(std::move(bytes)), fStream(fBytes.data(), int64_t(fBytes.size())) {}
  TStream* operator->() { return &fStream; }
  TStream* get() { return &fStream; }

 private:
  Bytes fBytes;
  TReadOnlyMemoryStream fStream;
};

struct AnsiLayoutCase {
  const char* name;
  AnsiString text;
  Bytes bytes;
};

class AnsiStringLayout : public ::testing::TestWithParam<AnsiLayoutCase> {};

TEST_P(AnsiStringLayout, WritesAndReadsTheBytes) {
  TMemoryStream out;
  WriteAnsiStringToStream(&out, GetParam().text);
  EXPECT_EQ(Written(out), GetParam().bytes);
  ByteSource in(GetParam().bytes);
  AnsiString back = "old";
  ReadAnsiStringFromStream(in.get(), back);
  EXPECT_EQ(back, GetParam().text);
  EXPECT_EQ(in->Position(), int64_t(GetParam().bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Golden, AnsiStringLayout,
    ::testing::Values(AnsiLayoutCase{"Empty", "", {0, 0, 0, 0}},
                      AnsiLayoutCase{"Ab", "ab", {2, 0, 0, 0, 'a', 'b'}},
                      AnsiLayoutCase{"HighBytesKept", "\xE9\x80", {2, 0, 0, 0, 0xE9, 0x80}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Utf16LayoutCase {
  const char* name;
  String text;
  Bytes bytes;
};

class Utf16StringLayout : public ::testing::TestWithParam<Utf16LayoutCase> {};

TEST_P(Utf16StringLayout, BothPairsWriteAndReadTheSameBytes) {
  TMemoryStream unicode, wide;
  WriteUnicodeStringToStream(&unicode, GetParam().text);
  WriteWideStringToStream(&wide, GetParam().text);
  EXPECT_EQ(Written(unicode), GetParam().bytes);
  EXPECT_EQ(Written(wide), GetParam().bytes);

  ByteSource a(GetParam().bytes), b(GetParam().bytes);
  String viaOut = QStringLiteral("old");
  ReadUnicodeStringFromStream(a.get(), viaOut);
  EXPECT_EQ(viaOut, GetParam().text);
  EXPECT_EQ(ReadWideStringFromStream(b.get()), GetParam().text);
  EXPECT_EQ(b->Position(), int64_t(GetParam().bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Golden, Utf16StringLayout,
    ::testing::Values(Utf16LayoutCase{"Empty", String(), {0, 0, 0, 0}},
                      Utf16LayoutCase{"Ab", QStringLiteral("ab"), {2, 0, 0, 0, 0x61, 0, 0x62, 0}},
                      // One character outside the BMP: two code units, counted as two.
                      Utf16LayoutCase{"SurrogatePair", QString::fromUtf8("\xF0\x9F\x98\x80"),
                                      {2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}},
                      Utf16LayoutCase{"Euro", QString(QChar(0x20AC)), {1, 0, 0, 0, 0xAC, 0x20}}),
    [](const auto& info) { return std::string(info.param.name); });

// Hostile or cut-off input: every reader fails with the stream's read error
// and allocates no more than the bytes that are really there.
struct BadInputCase {
  const char* name;
  Bytes bytes;
};

class StringReadersRefuse : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(StringReadersRefuse, WithReadError) {
  ByteSource a(GetParam().bytes), u(GetParam().bytes), w(GetParam().bytes), l(GetParam().bytes), f(GetParam().bytes);
  AnsiString s = "keep";
  EXPECT_THROW(ReadAnsiStringFromStream(a.get(), s), EReadError);
  EXPECT_TRUE(s.empty());
  EXPECT_THROW(ReadUnicodeStringFromStream(u.get()), EReadError);
  EXPECT_THROW(ReadWideStringFromStream(w.get()), EReadError);
  TStringList list;
  list.Add(QStringLiteral("old"));
  EXPECT_THROW(ReadStringListFromStream(l.get(), &list), EReadError);
  EXPECT_EQ(list.Count(), 0);
  TFont font;
  font.Name = QStringLiteral("Kept");
  EXPECT_THROW(LoadFontFromStream(f.get(), &font), EReadError);
  EXPECT_EQ(font.Name, QStringLiteral("Kept"));
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, StringReadersRefuse,
    ::testing::Values(BadInputCase{"NoBytes", {}}, BadInputCase{"CountCut", {5, 0}},
                      BadInputCase{"HugeCountOnTenBytes", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4, 5, 6}},
                      BadInputCase{"NegativeCount", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}},
                      BadInputCase{"DataCut", {3, 0, 0, 0, 'a'}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringListLayout, WritesCountThenCodePageItems) {
  TStringList list;
  list.Add(QStringLiteral("ab"));
  list.Add(String());
  list.Add(QString(QChar(0x20AC)));  // the euro sign is 0x80 in Windows-1252
  TMemoryStream out;
  WriteStringListToStream(&out, &list);
  EXPECT_EQ(Written(out), (Bytes{3, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 1, 0, 0, 0, 0x80}));

  out.SetPosition(0);
  TStringList back;
  back.Add(QStringLiteral("old"));
  ReadStringListFromStream(&out, &back);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back[0], QStringLiteral("ab"));
  EXPECT_EQ(back[1], String());
  EXPECT_EQ(back[2], QString(QChar(0x20AC)));
}

TEST(StringListLayout, EmptyListIsAZeroCountAndEmptiesTheTarget) {
  TStringList empty;
  TMemoryStream out;
  WriteStringListToStream(&out, &empty);
  EXPECT_EQ(Written(out), (Bytes{0, 0, 0, 0}));
  out.SetPosition(0);
  TStringList target;
  target.Add(QStringLiteral("x"));
  target.Add(QStringLiteral("y"));
  ReadStringListFromStream(&out, &target);
  EXPECT_EQ(target.Count(), 0);
}

TEST(StringListLayout, CharactersOutsideTheCodePageDoNotSurvive) {
  TStringList list;
  list.Add(QString::fromUtf8("\xD0\x96"));  // Cyrillic Zhe
  TMemoryStream out;
  WriteStringListToStream(&out, &list);
  out.SetPosition(0);
  TStringList back;
  ReadStringListFromStream(&out, &back);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back[0], QStringLiteral("?"));
}

TEST(FontLayout, RoundTripRestoresEveryField) {
  TFont font;
  font.Name = QString::fromUtf8("DejaVu Sans Mono \xC3\xA9");
  font.Charset = 238;
  font.Color = TColor(0xFF00000F);  // a system colour stays symbolic
  font.SetHeight(-17);
  font.Style = TFontStyles{fsBold, fsUnderline, fsStrikeOut};
  TMemoryStream out;
  SaveFontToStream(&out, &font);
  const qsizetype nameBytes = 4 + 2 * font.Name.size();
  ASSERT_EQ(out.Size(), nameBytes + 1 + 4 + 4 + 1);
  const Bytes bytes = Written(out);
  EXPECT_EQ(bytes[size_t(nameBytes)], 238);
  EXPECT_EQ(Bytes(bytes.begin() + nameBytes + 1, bytes.end()),
            (Bytes{0x0F, 0, 0, 0xFF, 0xEF, 0xFF, 0xFF, 0xFF, 0x0D}));

  out.SetPosition(0);
  TFont back;
  LoadFontFromStream(&out, &back);
  EXPECT_EQ(back.Name, font.Name);
  EXPECT_EQ(back.Charset, font.Charset);
  EXPECT_EQ(back.Color, font.Color);
  EXPECT_EQ(back.Height(), font.Height());
  EXPECT_EQ(back.Style, font.Style);
  EXPECT_EQ(out.Position(), out.Size());
}

}  // namespace

#include "imaging/metadata/iptc_record_list.h"

#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& s) { return {s.begin(), s.end()}; }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Dataset(uint8_t Record, uint8_t DataSet, const Bytes& Data) {
  Bytes out = {0x1C, Record, DataSet, uint8_t(Data.size() >> 8), uint8_t(Data.size())};
  out.insert(out.end(), Data.begin(), Data.end());
  return out;
}
Bytes Wrapper(uint32_t Size) {
  Bytes out = B(std::string("Photoshop 3.0\0008BIM\x04\x04\0\0", 22));
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(Size >> s));
  return out;
}

// An image resource block with an empty name: "8BIM", id, name, size, data.
Bytes Resource(uint16_t Id, const Bytes& Data) {
  Bytes out = B("8BIM");
  out.push_back(uint8_t(Id >> 8));
  out.push_back(uint8_t(Id));
  out.push_back(0);
  out.push_back(0);
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(Data.size() >> s));
  out.insert(out.end(), Data.begin(), Data.end());
  if (Data.size() % 2 != 0) out.push_back(0);
  return out;
}

Bytes Standard(const TIEIPTCInfoList& L, bool Header) {
  Bytes b;
  int32_t len = -1;
  L.SaveToStandardBuffer(b, len, Header);
  EXPECT_EQ(len, int32_t(b.size()));
  return b;
}

Bytes Item(const TIEIPTCInfoList& L, int32_t i) {
  const uint8_t* d = L.GetItemData(i);
  return d ? Bytes(d, d + L.GetItemLength(i)) : Bytes();
}

TEST(IptcRecordList, ItemsAndAccessors) {
  TIEIPTCInfoList list;
  EXPECT_EQ(list.AddStringItem(2, 5, "Title"), 0);
  const uint8_t raw[3] = {1, 0, 2};
  EXPECT_EQ(list.AddBufferItem(2, 200, raw, 3), 1);
  list.InsertStringItem(0, 2, 25, "first");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.RecordNumber(0), 2);
  EXPECT_EQ(list.DataSet(0), 25);
  EXPECT_EQ(list.IndexOf(2, 5), 1);
  EXPECT_EQ(list.IndexOf(2, 6), -1);
  EXPECT_EQ(list.GetStrings(1), QStringLiteral("Title"));
  EXPECT_EQ(Item(list, 2), Bytes({1, 0, 2}));
  list.SetDataSet(1, 105);
  list.SetRecordNumber(1, 1);
  EXPECT_EQ(list.IndexOf(1, 105), 1);
  list.DeleteItem(0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetStrings(0), QStringLiteral("Title"));
}

TEST(IptcRecordList, OutOfRangeReadsAreEmpty) {
  TIEIPTCInfoList list;
  list.AddStringItem(2, 5, "x");
  EXPECT_TRUE(list.GetStrings(-1).isEmpty());
  EXPECT_TRUE(list.GetStrings(1).isEmpty());
  EXPECT_EQ(list.GetItemLength(list.Count()), 0);
  EXPECT_EQ(list.GetItemData(list.Count()), nullptr);
  EXPECT_EQ(list.GetItemData(-1), nullptr);
  EXPECT_THROW(list.GetRecordNumber(1), EListError);
  EXPECT_THROW(list.SetDataSet(-1, 0), EListError);
  EXPECT_THROW(list.SetStrings(3, QStringLiteral("y")), EListError);
}

TEST(IptcRecordList, StringsUseTheWindows1252CodePage) {
  TIEIPTCInfoList list;
  list.AddStringItem(2, 120, "x");
  list.SetStrings(0, QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"));  // "café €"
  EXPECT_EQ(Item(list, 0), Bytes({'c', 'a', 'f', 0xE9, ' ', 0x80}));
  EXPECT_EQ(list.StringItem(0), QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
}

TEST(IptcRecordList, UserChangedFollowsTheOperations) {
  TIEIPTCInfoList list;
  EXPECT_FALSE(list.UserChanged());
  list.AddStringItem(2, 5, "a");
  EXPECT_TRUE(list.UserChanged());
  const Bytes block = Standard(list, true);
  EXPECT_TRUE(list.LoadFromStandardBuffer(block.data(), int32_t(block.size())));
  EXPECT_FALSE(list.UserChanged());
  list.SetDataSet(0, 6);
  EXPECT_TRUE(list.UserChanged());
  list.LoadFromStandardBuffer(block.data(), int32_t(block.size()));
  list.Clear();
  EXPECT_TRUE(list.UserChanged());
}

// ---- Writing standard blocks ---------------------------------------------------

struct SaveCase {
  const char* name;
  std::vector<std::pair<std::pair<int, int>, std::string>> items;
  bool header;
  Bytes expected;
};

class IptcRecordListSave : public testing::TestWithParam<SaveCase> {};

TEST_P(IptcRecordListSave, WritesTheStandardBlock) {
  TIEIPTCInfoList list;
  for (const auto& [key, value] : GetParam().items) list.AddStringItem(key.first, key.second, value);
  EXPECT_EQ(Standard(list, GetParam().header), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IptcRecordListSave,
    testing::Values(
        SaveCase{"EmptyListNoBlock", {}, true, {}},
        SaveCase{"VersionOnlyWithHeader", {{{2, 0}, "\x00\x02"}}, true, Wrapper(0)},
        SaveCase{"VersionOnlyWithoutHeader", {{{2, 0}, "\x00\x02"}}, false, {0x1C, 2, 0, 0, 2, 0, 2, 0}},
        SaveCase{"OddBlockPadded", {{{2, 5}, "Hi"}}, true, Cat({Wrapper(7), Dataset(2, 5, B("Hi")), {0}})},
        SaveCase{"EvenBlockNotPadded", {{{2, 5}, "Hi!"}}, true, Cat({Wrapper(8), Dataset(2, 5, B("Hi!"))})},
        SaveCase{"WithoutHeader",
                 {{{2, 25}, "a"}, {{2, 25}, "bc"}},
                 false,
                 Cat({{0x1C, 2, 0, 0, 2, 0, 2}, Dataset(2, 25, B("a")), Dataset(2, 25, B("bc"))})},
        SaveCase{"EmptyItemsLeftOutVersionKept", {{{2, 5}, ""}, {{2, 0}, "x"}, {{1, 90}, "ab"}}, true,
                 Cat({Wrapper(13), Dataset(2, 0, B("x")), Dataset(1, 90, B("ab")), {0}})},
        SaveCase{"OwnVersionWithoutHeader", {{{1, 90}, "ab"}, {{2, 0}, "v"}}, false,
                 Cat({Dataset(1, 90, B("ab")), Dataset(2, 0, B("v")), {0}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IptcRecordList, LongDatasetUsesTheExtendedLength) {
  Bytes caption(40000);
  for (size_t i = 0; i < caption.size(); ++i) caption[i] = uint8_t('a' + i % 26);
  TIEIPTCInfoList list;
  list.AddBufferItem(2, 120, caption.data(), int32_t(caption.size()));
  const Bytes block = Standard(list, true);
  ASSERT_EQ(block.size(), 26u + 9u + 40000u + 1u);  // padded to even
  EXPECT_EQ(Bytes(block.begin() + 26, block.begin() + 35), Bytes({0x1C, 2, 120, 0x80, 0x04, 0, 0, 0x9C, 0x40}));
  EXPECT_EQ(Bytes(block.begin() + 22, block.begin() + 26), Bytes({0, 0, 0x9C, 0x49}));  // 40009

  TIEIPTCInfoList back;
  ASSERT_TRUE(back.LoadFromStandardBuffer(block.data(), int32_t(block.size())));
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.DataSet(0), 120);
  EXPECT_EQ(Item(back, 0), caption);
}

// ---- Reading standard blocks ---------------------------------------------------

struct LoadCase {
  const char* name;
  Bytes block;
  bool result;
  std::vector<std::pair<std::pair<int, int>, std::string>> expected;
};

class IptcRecordListLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(IptcRecordListLoad, ReadsTheDatasets) {
  TIEIPTCInfoList list;
  list.AddStringItem(9, 9, "old");  // replaced by what is read
  const Bytes& b = GetParam().block;
  EXPECT_EQ(list.LoadFromStandardBuffer(b.data(), int32_t(b.size())), GetParam().result);
  ASSERT_EQ(list.Count(), int32_t(GetParam().expected.size()));
  for (int32_t i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.RecordNumber(i), GetParam().expected[i].first.first) << i;
    EXPECT_EQ(list.DataSet(i), GetParam().expected[i].first.second) << i;
    EXPECT_EQ(Item(list, i), B(GetParam().expected[i].second)) << i;
  }
  EXPECT_FALSE(list.UserChanged());
}

Bytes BlockOfSize(size_t DataBytes) {
  // One dataset whose whole size (5-byte header and data) is DataBytes.
  return Dataset(2, 120, Bytes(DataBytes - 5, 'z'));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IptcRecordListLoad,
    testing::Values(
        LoadCase{"Empty", {}, false, {}},
        LoadCase{"PlainIimFromFirstByte", Cat({Dataset(2, 5, B("T")), Dataset(2, 25, B("kw"))}), true,
                 {{{2, 5}, "T"}, {{2, 25}, "kw"}}},
        LoadCase{"LeadingJunkSkipped", Cat({{0, 7, 9}, Dataset(2, 5, B("T"))}), true, {{{2, 5}, "T"}}},
        LoadCase{"Wrapped", Cat({Wrapper(6), Dataset(2, 5, B("T")), {0}}), true, {{{2, 5}, "T"}}},
        LoadCase{"WrappedAfterOtherResources",
                 Cat({B(std::string("Photoshop 3.0\0", 14)), Resource(0x03ED, B("xy")), Resource(0x0404, Dataset(2, 5, B("T")))}),
                 true, {{{2, 5}, "T"}}},
        LoadCase{"WrappedWithResourceName",
                 Cat({B(std::string("Photoshop 3.0\0008BIM\x04\x04\x03\x1C\x1C\x1C\0\0\0\x06", 28)), Dataset(2, 5, B("T"))}),
                 true, {{{2, 5}, "T"}}},
        // Resource sizes whose bytes hold 0x1C (7168 to 7423 bytes of data).
        LoadCase{"ResourceSizeHolds1C", Cat({Wrapper(0x1C10), BlockOfSize(0x1C10)}), true,
                 {{{2, 120}, std::string(0x1C10 - 5, 'z')}}},
        LoadCase{"PhotoshopWithoutIptcResource", B(std::string("Photoshop 3.0\0008BIM\x04\x0C\0\0\0\0\0\0", 26)), false, {}},
        LoadCase{"DatasetRunsPastTheEnd", Cat({Dataset(2, 5, B("ok")), {0x1C, 2, 120, 0, 50, 'a', 'b'}}), true,
                 {{{2, 5}, "ok"}}},
        LoadCase{"HeaderCut", Cat({Dataset(2, 5, B("ok")), {0x1C, 2, 120, 0}}), true, {{{2, 5}, "ok"}}},
        LoadCase{"ExtendedHeaderCut", Cat({Dataset(2, 5, B("ok")), {0x1C, 2, 120, 0x80, 4, 0, 0}}), true,
                 {{{2, 5}, "ok"}}},
        // A negative 4-byte length counts by its absolute value.
        LoadCase{"NegativeExtendedLength", {0x1C, 2, 120, 0x80, 4, 0xFF, 0xFF, 0xFF, 0xFE, 'a', 'b'}, true,
                 {{{2, 120}, "ab"}}},
        LoadCase{"MostNegativeExtendedLength", {0x1C, 2, 120, 0x80, 4, 0x80, 0, 0, 0, 'a', 'b'}, false, {}},
        LoadCase{"StopsAtANonTagByte", Cat({Dataset(2, 5, B("a")), {0}, Dataset(2, 6, B("b"))}), true,
                 {{{2, 5}, "a"}}},
        LoadCase{"ZeroLengthDataset", Cat({Dataset(2, 5, {}), Dataset(2, 6, B("b"))}), true,
                 {{{2, 5}, ""}, {{2, 6}, "b"}}},
        LoadCase{"OnlyTagBytes", {0x1C, 0x1C, 0x1C}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IptcRecordList, StandardBlockRoundTrip) {
  TIEIPTCInfoList list;
  list.AddStringItem(1, 90, "\x1B%G");
  list.AddStringItem(2, 5, "Name");
  list.AddStringItem(2, 25, "one");
  list.AddStringItem(2, 25, "two");
  for (bool header : {true, false}) {
    const Bytes block = Standard(list, header);
    TIEIPTCInfoList back;
    ASSERT_TRUE(back.LoadFromStandardBuffer(block.data(), int32_t(block.size())));
    // Without the wrapper the block starts with the record version 2:0.
    const int32_t skip = header ? 0 : 1;
    ASSERT_EQ(back.Count(), list.Count() + skip) << header;
    if (!header) {
      EXPECT_EQ(back.RecordNumber(0), 2);
      EXPECT_EQ(back.DataSet(0), 0);
      EXPECT_EQ(Item(back, 0), Bytes({0, 2}));
    }
    for (int32_t i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(back.RecordNumber(i + skip), list.RecordNumber(i));
      EXPECT_EQ(back.DataSet(i + skip), list.DataSet(i));
      EXPECT_EQ(Item(back, i + skip), Item(list, i));
    }
  }
}

// ---- Stream form ----------------------------------------------------------------

TEST(IptcRecordListStream, LayoutAndRoundTrip) {
  TIEIPTCInfoList list;
  list.AddStringItem(2, 5, "ab");
  list.AddBufferItem(2, 7, nullptr, 0);
  TMemoryStream s;
  list.SaveToStream(&s);
  const Bytes expected = {0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 'a', 'b',
                          2, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(s.Bytes(), expected);
  s.SetPosition(0);
  TIEIPTCInfoList back;
  back.LoadFromStream(&s);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.GetStrings(0), QStringLiteral("ab"));
  EXPECT_EQ(back.DataSet(1), 7);
  EXPECT_EQ(back.GetItemLength(1), 0);
}

struct DamagedStreamCase {
  const char* name;
  Bytes bytes;
  int32_t expectedCount;
};

class IptcRecordListDamagedStream : public testing::TestWithParam<DamagedStreamCase> {};

TEST_P(IptcRecordListDamagedStream, KeepsTheItemsReadSoFar) {
  TReadOnlyMemoryStream s(GetParam().bytes.data(), int64_t(GetParam().bytes.size()));
  TIEIPTCInfoList list;
  list.LoadFromStream(&s);
  EXPECT_EQ(list.Count(), GetParam().expectedCount);
}

const Bytes kOneItem = {2, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 'x'};

INSTANTIATE_TEST_SUITE_P(
    Cases, IptcRecordListDamagedStream,
    testing::Values(DamagedStreamCase{"Empty", {}, 0},
                    DamagedStreamCase{"CountCut", {0, 0, 0, 0, 3}, 0},
                    DamagedStreamCase{"SecondItemCut", Cat({{0, 0, 0, 0, 2, 0, 0, 0}, kOneItem, {2, 0, 0}}), 1},
                    DamagedStreamCase{"HugeLength",
                                      Cat({{0, 0, 0, 0, 2, 0, 0, 0}, kOneItem, {2, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}}),
                                      1},
                    DamagedStreamCase{"NegativeLength",
                                      Cat({{0, 0, 0, 0, 2, 0, 0, 0}, kOneItem, {2, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}}),
                                      1},
                    DamagedStreamCase{"CountBeyondItems", Cat({{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, kOneItem}), 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Outside readers and writers -------------------------------------------------

// A small real JPEG, made by Qt's encoder.
QByteArray SmallJpeg() {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

// The JPEG with an APP13 segment holding Payload right after SOI.
QByteArray WithApp13(const QByteArray& Jpeg, const Bytes& Payload) {
  QByteArray segment("\xFF\xED", 2);
  const size_t len = Payload.size() + 2;
  segment.append(char(len >> 8)).append(char(len & 0xFF));
  segment.append(reinterpret_cast<const char*>(Payload.data()), qsizetype(Payload.size()));
  return Jpeg.left(2) + segment + Jpeg.mid(2);
}

// The payload of the first APP13 segment, walking the segments up to SOS.
Bytes FindApp13(const QByteArray& Jpeg) {
  const auto* p = reinterpret_cast<const uint8_t*>(Jpeg.constData());
  const size_t size = size_t(Jpeg.size());
  size_t at = 2;
  while (at + 4 <= size && p[at] == 0xFF && p[at + 1] != 0xDA) {
    const size_t len = (size_t(p[at + 2]) << 8) | p[at + 3];
    if (len < 2 || at + 2 + len > size) break;
    if (p[at + 1] == 0xED) return Bytes(p + at + 4, p + at + 2 + len);
    at += 2 + len;
  }
  return {};
}

QString Tool(const char* Name) { return outside_tools::FindTool(QLatin1String(Name)); }

QByteArray RunTool(const QString& Program, const QStringList& Args) {
  const outside_tools::TToolResult r = outside_tools::RunTool(Program, Args, {}, 120000);
  EXPECT_TRUE(r.Finished) << Program.toStdString();
  return r.Out;
}

class IptcRecordListOracle : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    fJpeg = SmallJpeg();
    ASSERT_FALSE(fJpeg.isEmpty()) << "Qt's JPEG writer is missing";
  }
  QString Write(const QByteArray& Bytes) {
    const QString path = fDir.filePath(QStringLiteral("iptc.jpg"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
    return path;
  }
  static void Fill(TIEIPTCInfoList& List) {
    List.AddStringItem(2, 5, "Sunset");
    List.AddStringItem(2, 25, "beach");
    List.AddStringItem(2, 25, "sea");
    List.AddStringItem(2, 120, "Caf\xE9 by the sea");  // Windows-1252 e acute
  }

  QTemporaryDir fDir;
  QByteArray fJpeg;
};

TEST_F(IptcRecordListOracle, ExiftoolReadsOurWrappedBlock) {
  const QString exiftool = Tool("exiftool");
  if (exiftool.isEmpty()) GTEST_SKIP() << "exiftool is not installed";
  TIEIPTCInfoList list;
  Fill(list);
  const QString path = Write(WithApp13(fJpeg, Standard(list, true)));
  const QByteArray json = RunTool(exiftool, {QStringLiteral("-j"), QStringLiteral("-IPTC:all"), path});
  const QJsonObject tags = QJsonDocument::fromJson(json).array().at(0).toObject();
  EXPECT_EQ(tags.value(QStringLiteral("ObjectName")).toString(), QStringLiteral("Sunset")) << json.toStdString();
  EXPECT_EQ(tags.value(QStringLiteral("Keywords")).toArray(),
            QJsonArray({QStringLiteral("beach"), QStringLiteral("sea")}));
  EXPECT_EQ(tags.value(QStringLiteral("Caption-Abstract")).toString(), QString::fromUtf8("Caf\xC3\xA9 by the sea"));
}

TEST_F(IptcRecordListOracle, Exiv2ReadsOurWrappedBlock) {
  const QString exiv2 = Tool("exiv2");
  if (exiv2.isEmpty()) GTEST_SKIP() << "exiv2 is not installed";
  TIEIPTCInfoList list;
  Fill(list);
  const QString path = Write(WithApp13(fJpeg, Standard(list, true)));
  const QString out = QString::fromUtf8(RunTool(exiv2, {QStringLiteral("-q"), QStringLiteral("-pi"), path}));
  EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Iptc\\.Application2\\.ObjectName\\s+String\\s+6\\s+Sunset"))))
      << out.toStdString();
  EXPECT_EQ(out.count(QStringLiteral("Iptc.Application2.Keywords")), 2) << out.toStdString();
}

TEST_F(IptcRecordListOracle, WeReadTheBlockExiftoolWrites) {
  const QString exiftool = Tool("exiftool");
  if (exiftool.isEmpty()) GTEST_SKIP() << "exiftool is not installed";
  const QString path = Write(fJpeg);
  RunTool(exiftool, {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-IPTC:ObjectName=Harbour"),
                 QStringLiteral("-IPTC:Keywords=one"), QStringLiteral("-IPTC:Keywords=two"),
                 QStringLiteral("-IPTC:Caption-Abstract=") + QString(QChar(u'x')).repeated(500), path});
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const Bytes app13 = FindApp13(file.readAll());
  ASSERT_FALSE(app13.empty());

  TIEIPTCInfoList list;
  ASSERT_TRUE(list.LoadFromStandardBuffer(app13.data(), int32_t(app13.size())));
  EXPECT_EQ(list.GetStrings(list.IndexOf(2, 5)), QStringLiteral("Harbour"));
  const int32_t first = list.IndexOf(2, 25);
  ASSERT_GE(first, 0);
  EXPECT_EQ(list.GetStrings(first), QStringLiteral("one"));
  EXPECT_EQ(list.GetStrings(first + 1), QStringLiteral("two"));
  EXPECT_EQ(list.GetItemLength(list.IndexOf(2, 120)), 500);
}

}  // namespace

#include "imaging/metadata/tiff_ifd_reader.h"

#include "imaging/pixel/temp_files.h"
#include "imaging/tiff/tests/tiff_core_test_support.h"
#include "imaging/tiff/tiff_probes.h"
#include "imaging/pixel/buffered_streams.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QFileInfo>

#include <functional>
#include <map>

using namespace tiffcore_test;

namespace {

struct TLayout {
  bool LittleEndian;
  bool Big;
  const char* Name;
};

const TLayout kLayouts[] = {
    {true, false, "ClassicII"},
    {false, false, "ClassicMM"},
    {true, true, "BigII"},
    {false, true, "BigMM"},
};

// A reader over Stream set up for the layout, as the TIFF reader sets it.
void SetupReader(TIETIFFIFDReader& r, TStream* s, const TLayout& l) {
  r.Stream = s;
  r.LittleEndian = l.LittleEndian;
  r.IsBigTIFF = l.Big;
  r.DataPosSize = l.Big ? 8 : 4;
}

class IFDReaderLayoutTest : public ::testing::TestWithParam<TLayout> {
 protected:
  // One directory holding values of every shape the typed readers meet.
  void SetUp() override {
    const TLayout l = GetParam();
    TTiffBuilder b(l.LittleEndian, l.Big);
    const uint64_t minusOneThird = uint64_t(uint32_t(-1)) | (uint64_t(3) << 32);
    const uint64_t at = b.AddIFD({
        {256, 3, {100}},
        {257, 4, {2147483648u}},
        Ascii(269, "abc") /* three letters, no NUL: in the entry */,
        Ascii(270, std::string("abc\0", 4)),
        Ascii(271, std::string("A longer text\0", 14)),
        {273, 4, {8, 1000, 70000}},
        {282, 5, {72}},                 // 72 / 0
        {283, 10, {minusOneThird}},     // -1 / 3
        {284, 3, {7, 9}},               // two SHORTs in the entry
        {40092, 1, {'H', 0, 'i', 0, 0, 0, 0, 0}},
        {50000, 12, {0x400921FB54442D18ull}},  // pi as a DOUBLE
    });
    b.SetFirst(at);
    MakeStream(Stream, b.Data());
    SetupReader(Reader, &Stream, l);
    int32_t count = -1;
    ASSERT_TRUE(Reader.ReadIFD(0, int64_t(at), count));
    EXPECT_EQ(count, 1);
    ASSERT_EQ(Reader.NumTags, 11);
    EXPECT_EQ(Reader.IFD != nullptr, !l.Big);
    EXPECT_EQ(Reader.BigIFD != nullptr, l.Big);
  }
  TMemoryStream Stream;
  TIETIFFIFDReader Reader;
};

TEST_P(IFDReaderLayoutTest, IntegersReadAlikeInBothOrders) {
  EXPECT_EQ(Reader.ReadInteger(256), 100);
  EXPECT_EQ(Reader.ReadInteger(257), 2147483648LL);
  EXPECT_EQ(Reader.ReadInteger(273, 2), 70000);
  EXPECT_EQ(Reader.ReadInteger(273, 3, -5), 0);  // beyond the values
  EXPECT_EQ(Reader.ReadInteger(999, 0, -5), -5);
  EXPECT_EQ(Reader.ReadInteger(284, 1), 9);
  std::vector<int64_t> ar;
  ASSERT_EQ(Reader.ReadArrayIntegers(ar, 273), 3);
  EXPECT_EQ(ar, (std::vector<int64_t>{8, 1000, 70000}));
  ASSERT_EQ(Reader.ReadArrayIntegers(ar, 284), 2);
  EXPECT_EQ(ar, (std::vector<int64_t>{7, 9}));
  std::vector<int64_t> untouched{42};
  EXPECT_EQ(Reader.ReadArrayIntegers(untouched, 999), 0);
  EXPECT_EQ(untouched, std::vector<int64_t>{42});
  EXPECT_EQ(uint64_t(Reader.GetItem(Reader.FindTAG(50000), 0)), 0x400921FB54442D18ull);
}

TEST_P(IFDReaderLayoutTest, Rationals) {
  EXPECT_DOUBLE_EQ(Reader.ReadRational(282), 72.0);
  EXPECT_NEAR(Reader.ReadRational(283), -1.0 / 3.0, 1e-12);
  EXPECT_EQ(Reader.ReadInteger(283), 0);
  EXPECT_EQ(Reader.ReadInteger(282), 72);
  EXPECT_DOUBLE_EQ(Reader.ReadRational(256), 100.0);  // a SHORT v reads as v / 1
  EXPECT_DOUBLE_EQ(Reader.ReadURational(283), 4294967295.0 / 3.0);
  EXPECT_DOUBLE_EQ(Reader.ReadRational(999, 0, 2.5), 2.5);
}

TEST_P(IFDReaderLayoutTest, Texts) {
  EXPECT_EQ(Reader.ReadString(269, true), "abc");
  EXPECT_EQ(Reader.ReadString(270, true), "abc");
  EXPECT_EQ(Reader.ReadString(270, false), std::string("abc\0", 4));
  EXPECT_EQ(Reader.ReadString(271, true), "A longer text");
  EXPECT_EQ(Reader.ReadString(999, true), "");
  // Two letters and four zero bytes: the final two are the terminator.
  EXPECT_EQ(Reader.ReadWideString(40092), QString::fromUtf16(u"Hi\0", 3));
  EXPECT_EQ(Reader.GetDataLengthInBytes(Reader.FindTAG(271)), 14);
  EXPECT_EQ(Reader.GetDataLengthInBytes(Reader.FindTAG(282)), 8);
}

TEST_P(IFDReaderLayoutTest, RawBlocksAndCopies) {
  EXPECT_EQ(Reader.ReadRawDataAsArrayOfByte(271).size(), 14u);
  int32_t size = -1;
  auto block = Reader.ReadRawData(271, size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 14);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.get()), 13), "A longer text");
  EXPECT_EQ(Reader.ReadRawData(999, size), nullptr);
  EXPECT_EQ(size, 0);
  auto s = Reader.ReadRawDataAsStream(271);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Size(), 14);
  EXPECT_EQ(s->Position(), 0);
  EXPECT_EQ(Reader.ReadRawDataAsStream(999), nullptr);

  TIETIFFIFDReader copy;
  copy.Assign(Reader);
  EXPECT_EQ(copy.NumTags, Reader.NumTags);
  EXPECT_EQ(copy.ReadString(271, true), "A longer text");
  Reader.Clear();
  EXPECT_EQ(Reader.FindTAG(256), -1);
  EXPECT_EQ(copy.ReadInteger(257), 2147483648LL);
}

INSTANTIATE_TEST_SUITE_P(Layouts, IFDReaderLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.Name); });

// Chains: loops, empty directories and the index asked for.
class IFDChainTest : public ::testing::TestWithParam<TLayout> {};

TEST_P(IFDChainTest, LoopEndsAfterSecondDirectory) {
  const TLayout l = GetParam();
  TTiffBuilder b(l.LittleEndian, l.Big);
  const uint64_t a = b.AddIFD({{256, 3, {1}}});
  const uint64_t bb = b.AddIFD({{256, 3, {2}}});
  b.SetFirst(a);
  b.Link(0, bb);
  b.Link(1, a);  // back to A
  TMemoryStream m;
  MakeStream(m, b.Data());
  TIETIFFIFDReader r;
  SetupReader(r, &m, l);
  int32_t count = 0;
  ASSERT_TRUE(r.ReadIFD(1, int64_t(a), count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(r.ReadInteger(256), 2);
  EXPECT_FALSE(r.ReadIFD(2, int64_t(a), count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(r.NumTags, 0);
  EXPECT_EQ(r.ReadInteger(256, 0, -1), -1);
}

// Lookups go through an index of the directory's tags: it must answer for
// the directory held now, even when the next one has as many entries and
// lands at the same address, and give the first of a repeated tag.
TEST_P(IFDChainTest, TagLookupFollowsTheDirectoryHeld) {
  const TLayout l = GetParam();
  TTiffBuilder b(l.LittleEndian, l.Big);
  const uint64_t a = b.AddIFD({{300, 3, {1}}, {256, 3, {10}}, {256, 3, {11}}});
  const uint64_t bb = b.AddIFD({{257, 3, {20}}, {300, 3, {2}}, {256, 3, {30}}});
  b.Link(0, bb);
  TMemoryStream m;
  MakeStream(m, b.Data());
  TIETIFFIFDReader r;
  SetupReader(r, &m, l);
  int32_t count = 0;
  ASSERT_TRUE(r.ReadIFD(0, int64_t(a), count));
  EXPECT_EQ(r.FindTAG(256), 1);
  EXPECT_EQ(r.ReadInteger(256), 10);
  EXPECT_EQ(r.FindTAG(257), -1);
  EXPECT_EQ(r.FindTAG(0), -1);
  EXPECT_EQ(r.FindTAG(65535), -1);
  ASSERT_TRUE(r.ReadIFD(1, int64_t(a), count));
  EXPECT_EQ(r.ReadInteger(256), 30);
  EXPECT_EQ(r.ReadInteger(257), 20);
  EXPECT_EQ(r.ReadInteger(300), 2);
  TIETIFFIFDReader copy;
  copy.Assign(r);
  EXPECT_EQ(copy.FindTAG(300), 1);
}

TEST_P(IFDChainTest, EmptyDirectoriesAreSkippedAndLoopsOfThemEnd) {
  const TLayout l = GetParam();
  TTiffBuilder b(l.LittleEndian, l.Big);
  const uint64_t e1 = b.AddIFD({});
  const uint64_t e2 = b.AddIFD({});
  b.Link(0, e2);
  b.Link(1, e1);
  TMemoryStream m;
  MakeStream(m, b.Data());
  TIETIFFIFDReader r;
  SetupReader(r, &m, l);
  int32_t count = -1;
  EXPECT_FALSE(r.ReadIFD(0, int64_t(e1), count));
  EXPECT_EQ(count, 0);

  // Full, empty, full: the empty one does not count.
  TTiffBuilder c(l.LittleEndian, l.Big);
  const uint64_t f1 = c.AddIFD({{256, 3, {1}}});
  const uint64_t em = c.AddIFD({});
  const uint64_t f2 = c.AddIFD({{256, 3, {3}}});
  c.Link(0, em);
  c.Link(1, f2);
  MakeStream(m, c.Data());
  ASSERT_TRUE(r.ReadIFD(1, int64_t(f1), count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(r.ReadInteger(256), 3);
}

TEST_P(IFDChainTest, EmptyLastDirectoryDoesNotRestartAtTheHeader) {
  const TLayout l = GetParam();
  TTiffBuilder b(l.LittleEndian, l.Big);
  const uint64_t f = b.AddIFD({{256, 3, {1}}});
  const uint64_t em = b.AddIFD({});
  b.Link(0, em);  // the empty directory's own next field stays 0
  TMemoryStream m;
  MakeStream(m, b.Data());
  TIETIFFIFDReader r;
  SetupReader(r, &m, l);
  int32_t count = 0;
  EXPECT_TRUE(r.ReadIFD(0, int64_t(f), count));
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(r.ReadIFD(1, int64_t(f), count));
}

INSTANTIATE_TEST_SUITE_P(Layouts, IFDChainTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.Name); });

// Hostile directories: every one ends in a clean answer.
struct THostileCase {
  const char* Name;
  bool Big;
  std::function<void(TTiffBuilder&, uint64_t& first)> Make;
  bool ReadOK;
  int32_t Tags;   // entries held when ReadOK
  int32_t Count;  // ImageCount
};

class IFDHostileTest : public ::testing::TestWithParam<THostileCase> {};

TEST_P(IFDHostileTest, EndsCleanly) {
  const THostileCase& c = GetParam();
  TTiffBuilder b(true, c.Big);
  uint64_t first = 0;
  c.Make(b, first);
  TMemoryStream m;
  MakeStream(m, b.Data());
  TIETIFFIFDReader r;
  SetupReader(r, &m, {true, c.Big, ""});
  int32_t count = -1;
  EXPECT_EQ(r.ReadIFD(0, int64_t(first), count), c.ReadOK);
  EXPECT_EQ(r.NumTags, c.Tags);
  EXPECT_EQ(count, c.Count);
  // Whatever is held answers without reading outside the stream.
  for (int32_t i = 0; i < r.NumTags; ++i) {
    const uint16_t tag = r.GetIdTag(i);
    r.ReadInteger(tag, 0, 0);
    r.ReadString(tag, true);
    r.ReadWideString(tag);
    std::vector<int64_t> ar;
    r.ReadArrayIntegers(ar, tag);
    r.ReadRawDataAsArrayOfByte(tag);
    int32_t size = 0;
    r.ReadRawData(tag, size);
  }
}

const THostileCase kHostile[] = {
    {"OffsetBeyondStream", false, [](TTiffBuilder& b, uint64_t& f) { b.AddIFD({{256, 3, {1}}}); f = 1u << 30; },
     false, 0, 0},
    {"NextOffsetBeyondStream", false,
     [](TTiffBuilder& b, uint64_t& f) {
       f = b.AddIFD({{256, 3, {1}}});
       b.Link(0, 0xFFFFFFF0u);
     },
     true, 1, 1},
    {"NextOffsetIntoHeader", false,
     [](TTiffBuilder& b, uint64_t& f) {
       f = b.AddIFD({{256, 3, {1}}});
       b.Link(0, 4);
     },
     true, 1, 1},
    {"SelfLoop", false,
     [](TTiffBuilder& b, uint64_t& f) {
       f = b.AddIFD({{256, 3, {1}}});
       b.Link(0, f);
     },
     true, 1, 1},
    {"CountRunsPastEnd", false,
     [](TTiffBuilder& b, uint64_t& f) {
       f = b.AddIFD({{256, 3, {1}}, {257, 3, {2}}});
       b.Put(f, 2, 60000);  // claims 60000 entries; two are there
       b.Data().resize(f + 2 + 2 * 12);
     },
     true, 2, 0},
    {"BigCountOfTwoToTheSixty", true,
     [](TTiffBuilder& b, uint64_t& f) {
       f = b.AddIFD({{256, 3, {1}}});
       b.Put(f, 8, 1ull << 60);
     },
     true, 1, 0},
    {"BigCountNegative", true,
     [](TTiffBuilder& b, uint64_t& f) {
       f = b.AddIFD({{256, 3, {1}}});
       b.Put(f, 8, ~0ull);
     },
     true, 1, 0},
    {"NextFieldCutOff", false,
     [](TTiffBuilder& b, uint64_t& f) {
       f = b.AddIFD({{256, 3, {1}}});
       b.Data().resize(b.Data().size() - 2);
     },
     true, 1, 0},
    {"ValuesOutsideStream", false,
     [](TTiffBuilder& b, uint64_t& f) {
       TEntry longs{273, 4, {1, 2, 3}};
       longs.OffsetOverride = 0xFFFFFF00u;
       TEntry text = Ascii(270, "0123456789");
       text.OffsetOverride = 0x7FFFFFF0;
       TEntry huge{279, 4, {}};
       huge.Count = 0x7FFFFFFF;  // 8 GB of LONGs claimed by a tiny file
       huge.OffsetOverride = 8;
       TEntry negative{280, 3, {}};
       negative.Count = 0x80000000;
       negative.OffsetOverride = 8;
       f = b.AddIFD({longs, text, huge, negative});
     },
     true, 4, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, IFDHostileTest, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(IFDReaderBoundsTest, ClaimedArraysTheStreamCannotHoldAreRefused) {
  TTiffBuilder b(true, false);
  TEntry huge{279, 4, {}};
  huge.Count = 0x7FFFFFFF;
  huge.OffsetOverride = 8;
  const uint64_t f = b.AddIFD({huge, {256, 3, {1}}});
  TMemoryStream m;
  MakeStream(m, b.Data());
  TIETIFFIFDReader r;
  r.Stream = &m;
  int32_t count = 0;
  ASSERT_TRUE(r.ReadIFD(0, int64_t(f), count));
  std::vector<int64_t> ar{1, 2};
  EXPECT_EQ(r.ReadArrayIntegers(ar, 279), 0);
  EXPECT_TRUE(ar.empty());
  EXPECT_TRUE(r.ReadRawDataAsArrayOfByte(279).empty());
  EXPECT_EQ(r.ReadString(279, true), "");
  EXPECT_EQ(r.GetItem(r.FindTAG(279), 1000000), 0);
  EXPECT_EQ(r.GetItem(0, -1), 0);
  EXPECT_EQ(r.GetItem(7, 0), 0);
  // DataPosSize larger than the field is held to the field.
  r.DataPosSize = 8;
  EXPECT_EQ(r.ReadInteger(256), 1);
}

TEST(IFDReaderBoundsTest, UnknownTypesHaveNoValues) {
  TTiffBuilder b(true, false);
  TEntry unknown{700, 99, {}};
  unknown.Count = 40;  // 40 values of no size: "in" the entry
  TEntry many{701, 0, {}};
  many.Count = 0x7FFFFFFF;
  const uint64_t f = b.AddIFD({unknown, many});
  b.Data().resize(200, 0);
  TMemoryStream m;
  MakeStream(m, b.Data());
  TIETIFFIFDReader r;
  r.Stream = &m;
  int32_t count = 0;
  ASSERT_TRUE(r.ReadIFD(0, int64_t(f), count));
  std::vector<int64_t> ar;
  EXPECT_EQ(r.ReadArrayIntegers(ar, 700), 0);
  EXPECT_EQ(r.ReadArrayIntegers(ar, 701), 0);
  EXPECT_EQ(r.GetDataLengthInBytes(0), 0);
  EXPECT_EQ(r.ReadString(700, true), "");
  EXPECT_EQ(r.ReadString(700, false), std::string(40, '\0'));
  EXPECT_EQ(r.ReadString(701, false), "");
  EXPECT_EQ(r.ReadWideString(700), QString(19, QChar(0)));
}

TEST(IFDReaderBaseTest, OffsetsCountFromStreamBase) {
  TTiffBuilder b(false, false);
  const uint64_t f = b.AddIFD({{256, 3, {640}}, Ascii(305, std::string("embedded\0", 9))});
  b.SetFirst(f);
  std::vector<uint8_t> bytes(100, 0xEE);
  bytes.insert(bytes.end(), b.Data().begin(), b.Data().end());
  TMemoryStream m;
  MakeStream(m, bytes);
  TIETIFFIFDReader r;
  r.Stream = &m;
  r.LittleEndian = false;
  r.StreamBase = 100;
  int32_t count = 0;
  ASSERT_TRUE(r.ReadIFD(0, int64_t(f), count));
  EXPECT_EQ(r.ReadInteger(256), 640);
  EXPECT_EQ(r.ReadString(305, true), "embedded");
}

TEST(IFDReaderRawStreamTest, LargeBlockGoesToTemporaryFile) {
  TTiffBuilder b(true, false);
  std::vector<uint8_t> block(2 * 1024 * 1024);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 7);
  const uint64_t at = b.AddBytes(block);
  TEntry icc{34675, 7, {}};
  icc.Count = int64_t(block.size());
  icc.OffsetOverride = int64_t(at);
  const uint64_t f = b.AddIFD({icc});
  TMemoryStream m;
  MakeStream(m, b.Data());
  TIETIFFIFDReader r;
  r.Stream = &m;
  int32_t count = 0;
  ASSERT_TRUE(r.ReadIFD(0, int64_t(f), count));
  auto s = r.ReadRawDataAsStream(34675);
  ASSERT_NE(s, nullptr);
  auto* temp = dynamic_cast<TIETemporaryFileStream*>(s.get());
  ASSERT_NE(temp, nullptr);
  EXPECT_TRUE(QFileInfo(temp->FileName()).fileName().startsWith("~ietrea"));
  EXPECT_EQ(s->Position(), 0);
  ASSERT_EQ(s->Size(), int64_t(block.size()));
  std::vector<uint8_t> back(block.size());
  s->ReadBuffer(back.data(), int64_t(back.size()));
  EXPECT_EQ(back, block);
  const String name = temp->FileName();
  s.reset();
  EXPECT_FALSE(QFileInfo::exists(name));
}

// The tags tiffdump lists for a real file, in each layout tiffcp makes.
struct TDumpedTag {
  uint16_t Type;
  int64_t Count;
  QString Value;  // the first value as tiffdump prints it
};

std::map<int, TDumpedTag> ParseTiffDump(const QString& Out) {
  std::map<int, TDumpedTag> tags;
  static const QRegularExpression line(R"(^\S.*\((\d+)\) \S+ \((\d+)\) (\d+)<([^>]*)>?)",
                                       QRegularExpression::MultilineOption);
  auto it = line.globalMatch(Out);
  while (it.hasNext()) {
    const auto m = it.next();
    const int tag = m.captured(1).toInt();
    if (tags.count(tag) != 0) break;  // only the first directory
    tags[tag] = {uint16_t(m.captured(2).toInt()), m.captured(3).toLongLong(), m.captured(4).split(' ').value(0)};
  }
  return tags;
}

TEST(IFDReaderOracleTest, SeesTheTagsTiffdumpLists) {
  if (!HaveTool("convert") || !HaveTool("tiffcp") || !HaveTool("tiffdump")) GTEST_SKIP() << "libtiff tools missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString base = dir.filePath("base.tif");
  ASSERT_TRUE(RunTool("convert", {"-size", "37x21", "gradient:red-blue", "-set", "comment",
                                  "a description longer than four bytes", base}));
  struct TVariant {
    const char* Name;
    QStringList Args;
    bool Big;
    bool LittleEndian;
  };
  const TVariant variants[] = {
      {"ii.tif", {"-L", "-c", "lzw", "-r", "4"}, false, true},
      {"mm.tif", {"-B", "-c", "none", "-r", "3"}, false, false},
      {"big_ii.tif", {"-8", "-L", "-c", "zip"}, true, true},
      {"big_mm.tif", {"-8", "-B", "-r", "2"}, true, false},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.Name);
    const QString out = dir.filePath(v.Name);
    ASSERT_TRUE(RunTool("tiffcp", QStringList(v.Args) << base << out));
    QString dump;
    ASSERT_TRUE(RunTool("tiffdump", {out}, &dump));
    const auto expected = ParseTiffDump(dump);
    ASSERT_GE(expected.size(), 8u) << dump.toStdString();

    TFileStream f(out, fmOpenRead);
    TIETIFFIFDReader r;
    r.Stream = &f;
    r.LittleEndian = v.LittleEndian;
    r.IsBigTIFF = v.Big;
    r.DataPosSize = v.Big ? 8 : 4;
    f.SetPosition(v.Big ? 8 : 4);
    const int64_t first = v.Big ? IEReadInt64(&f, !v.LittleEndian) : int64_t(IEReadDWord(&f, !v.LittleEndian));
    int32_t count = 0;
    ASSERT_TRUE(r.ReadIFD(0, first, count));
    EXPECT_EQ(count, 1);
    ASSERT_EQ(size_t(r.NumTags), expected.size());
    for (const auto& [tag, t] : expected) {
      const int32_t i = r.FindTAG(uint16_t(tag));
      ASSERT_GE(i, 0) << tag;
      EXPECT_EQ(r.GetDataType(i), t.Type) << tag;
      EXPECT_EQ(r.GetDataNum(i), t.Count) << tag;
      if (t.Type == 3 || t.Type == 4 || t.Type == 16) {
        EXPECT_EQ(QString::number(r.ReadInteger(uint16_t(tag))), t.Value) << tag;
      }
    }
    EXPECT_EQ(r.ReadInteger(256), 37);
    EXPECT_EQ(r.ReadString(270, true), "a description longer than four bytes");
    // The strips that tiffdump reports lie inside the file.
    std::vector<int64_t> offsets, counts;
    const int32_t n = r.ReadArrayIntegers(offsets, 273);
    ASSERT_EQ(r.ReadArrayIntegers(counts, 279), n);
    for (int32_t k = 0; k < n; ++k) EXPECT_LE(offsets[size_t(k)] + counts[size_t(k)], f.Size());
  }
}

// Real hostile and valid TIFF samples: every page and every entry answers.
TEST(IFDReaderSampleTest, HostileSamplesAnswerCleanly) {
  const QString root = QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images/");
  const QStringList files = {root + "fail/bug780269.tif", root + "fail/bug784903-overflow-dimensions.tiff",
                             root + "randomly-modified/valid.1.tiff"};
  if (!QFileInfo::exists(files.last())) GTEST_SKIP() << "gdk-pixbuf test images missing";
  for (const QString& file : files) {
    if (!QFileInfo::exists(file)) continue;
    SCOPED_TRACE(file.toStdString());
    TMemoryStream m;
    m.LoadFromFile(file);
    bool le = true, big = false;
    int32_t offsetSize = 4;
    int64_t first = 0;
    if (!ReadTIFFHeader(&m, nullptr, le, big, offsetSize, first)) continue;
    TIETIFFIFDReader r;
    r.Stream = &m;
    r.LittleEndian = le;
    r.IsBigTIFF = big;
    r.DataPosSize = offsetSize;
    int32_t count = 0;
    for (int32_t page = 0; r.ReadIFD(page, first, count) && page < 16; ++page) {
      for (int32_t i = 0; i < r.NumTags; ++i) {
        std::vector<int64_t> ar;
        r.ReadArrayIntegers(ar, r.GetIdTag(i));
        r.ReadString(r.GetIdTag(i), true);
        r.ReadRawDataAsArrayOfByte(r.GetIdTag(i));
      }
    }
    if (file.endsWith("valid.1.tiff")) {
      EXPECT_GE(count, 1);
    }
  }
}

}  // namespace

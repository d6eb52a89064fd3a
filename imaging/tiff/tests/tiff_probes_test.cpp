#include "imaging/tiff/tiff_probes.h"
#include "imaging/codecs/hdphoto_codec.h"

#include "imaging/tiff/tests/tiff_core_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

using namespace tiffcore_test;

namespace {

// A minimal page: width and height, plus whatever a case adds.
std::vector<uint8_t> Page(bool LittleEndian, bool Big, std::vector<TEntry> Entries, int PadTo = 64) {
  TTiffBuilder b(LittleEndian, Big);
  b.SetFirst(b.AddIFD(Entries));
  b.Data().resize(std::max<size_t>(b.Data().size(), size_t(PadTo)), 0);
  return b.Data();
}

struct TProbeCase {
  const char* Name;
  std::function<std::vector<uint8_t>()> Make;
  bool Tiff;
  bool RawTiff;
  bool Hdp;
};

const TEntry kW{256, 3, {640}}, kH{257, 3, {480}};
const TEntry kSmallW{256, 3, {100}}, kSmallH{257, 3, {80}};

const TProbeCase kProbeCases[] = {
    {"ClassicII", [] { return Page(true, false, {kW, kH}); }, true, false, false},
    {"ClassicMM", [] { return Page(false, false, {kW, kH}); }, true, false, false},
    {"BigII", [] { return Page(true, true, {kW, kH}); }, true, false, false},
    {"BigMM", [] { return Page(false, true, {kW, kH}); }, true, false, false},
    {"NoImageLength", [] { return Page(true, false, {kW, {258, 3, {8}}}); }, false, false, false},
    {"TwentyBytes",
     [] {
       auto d = Page(true, false, {kW, kH}, 0);
       d.resize(20);
       return d;
     },
     false, false, false},
    {"BigOffsetSizeNotEight",
     [] {
       auto d = Page(true, true, {kW, kH});
       d[4] = 4;
       return d;
     },
     false, false, false},
    {"BigReservedNotZero",
     [] {
       auto d = Page(true, true, {kW, kH});
       d[6] = 1;
       return d;
     },
     false, false, false},
    {"FirstOffsetZero",
     [] {
       auto d = Page(true, false, {kW, kH});
       d[4] = d[5] = d[6] = d[7] = 0;
       return d;
     },
     false, false, false},
    {"FirstOffsetPastEnd",
     [] {
       auto d = Page(true, false, {kW, kH});
       d[7] = 0x7F;
       return d;
     },
     false, false, false},
    {"NotTiff", [] { return std::vector<uint8_t>(100, 'x'); }, false, false, false},
    {"DngLargeMainImage", [] { return Page(true, false, {kW, kH, {50706, 1, {1, 4, 0, 0}}}); }, true, true, false},
    {"DngVersionAsShorts", [] { return Page(true, false, {kW, kH, {50706, 3, {1, 4, 0, 0}}}); }, true, false, false},
    {"ColourFilterArray", [] { return Page(false, false, {kW, kH, {262, 3, {32803}}}); }, true, true, false},
    {"LinearRaw", [] { return Page(true, false, {kW, kH, {262, 3, {34892}}}); }, true, true, false},
    {"RgbPhotometric", [] { return Page(true, false, {kW, kH, {262, 3, {2}}}); }, true, false, false},
    {"EpPreviewWithSubIFDs",
     [] { return Page(true, false, {kSmallW, kSmallH, {330, 4, {8}}, {37398, 1, {1, 0, 0, 0}}}); }, true, true, false},
    {"SubIFDsWithoutEpStandard", [] { return Page(true, false, {kSmallW, kSmallH, {330, 4, {8}}}); }, true, false,
     false},
    {"EpWithLargeMainImage", [] { return Page(true, false, {kW, {257, 3, {80}}, {330, 4, {8}}, {37398, 1, {1, 0, 0, 0}}}); },
     true, false, false},
    {"HdPhoto",
     [] {
       auto d = Page(true, false,
                     {{48129, 1, {1}}, {48256, 4, {640}}, {48257, 4, {480}}, {48320, 4, {200}}, {48321, 4, {10}}});
       d[2] = 0xBC;
       d[3] = 0x01;
       return d;
     },
     false, false, true},
    {"HdPhotoTagMissing", [] { return Page(true, false, {{48129, 1, {1}}, {48256, 4, {640}}, {48257, 4, {480}}}); },
     false, false, false},
    {"HdPhotoBigEndian",
     [] {
       return Page(false, false,
                   {{48129, 1, {1}}, {48256, 4, {640}}, {48257, 4, {480}}, {48320, 4, {200}}, {48321, 4, {10}}});
     },
     false, false, false},
};

class TIFFProbeTest : public ::testing::TestWithParam<TProbeCase> {};

TEST_P(TIFFProbeTest, AnswersAndRestoresPosition) {
  const TProbeCase& c = GetParam();
  TMemoryStream m;
  MakeStream(m, c.Make());
  m.SetPosition(0);
  EXPECT_EQ(ProbeTIFFStream(&m), c.Tiff);
  EXPECT_EQ(m.Position(), 0);
  EXPECT_EQ(ProbeRAWTIFFStream(&m), c.RawTiff);
  EXPECT_EQ(m.Position(), 0);
  EXPECT_EQ(ProbeHDPStream(&m), c.Hdp);
  EXPECT_EQ(m.Position(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TIFFProbeTest, ::testing::ValuesIn(kProbeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TIFFProbeEmptyTest, TinyStreamsAreNothing) {
  TMemoryStream m;
  EXPECT_FALSE(ProbeTIFFStream(&m));
  EXPECT_FALSE(ProbeRAWTIFFStream(&m));
  EXPECT_FALSE(ProbeHDPStream(&m));
  EXPECT_FALSE(ProbeTIFFStream(nullptr));
}

TEST(TIFFHeaderTest, ReadsClassicAndBigHeaders) {
  struct TCase {
    bool LittleEndian, Big;
  };
  for (const TCase c : {TCase{true, false}, TCase{false, false}, TCase{true, true}, TCase{false, true}}) {
    TMemoryStream m;
    MakeStream(m, Page(c.LittleEndian, c.Big, {kW, kH}));
    bool le = !c.LittleEndian, big = !c.Big;
    int32_t offsetSize = 0;
    int64_t first = 0;
    ASSERT_TRUE(ReadTIFFHeader(&m, nullptr, le, big, offsetSize, first));
    EXPECT_EQ(le, c.LittleEndian);
    EXPECT_EQ(big, c.Big);
    EXPECT_EQ(offsetSize, c.Big ? 8 : 4);
    EXPECT_EQ(first, c.Big ? 16 : 8);
  }
}

TEST(TIFFHeaderTest, SuppliedHeaderIsNotReadFromTheStream) {
  TMemoryStream m;
  MakeStream(m, std::vector<uint8_t>(64, 0));
  TTIFFHeader h;
  h.Id = 0x4D4D;
  h.Ver = 42;
  h.PosIFD = 0x10000000;  // the file's bytes 00 00 00 10 read little-endian
  bool le = true, big = true;
  int32_t offsetSize = 0;
  int64_t first = 0;
  EXPECT_TRUE(ReadTIFFHeader(&m, &h, le, big, offsetSize, first));
  EXPECT_FALSE(le);
  EXPECT_FALSE(big);
  EXPECT_EQ(offsetSize, 4);
  EXPECT_EQ(first, 16);
  EXPECT_EQ(m.Position(), 0);
  h.Id = 0x1234;
  EXPECT_FALSE(ReadTIFFHeader(&m, &h, le, big, offsetSize, first));
}

TEST(TIFFOpenDirectoryTest, OpensPagesOfAChain) {
  TTiffBuilder b(false, false);
  const uint64_t p0 = b.AddIFD({kW, kH});
  const uint64_t p1 = b.AddIFD({kSmallW, kSmallH});
  b.SetFirst(p0);
  b.Link(0, p1);
  TMemoryStream m;
  MakeStream(m, b.Data());
  TIETIFFIFDReader r;
  int32_t count = -1;
  ASSERT_TRUE(OpenTIFFDirectory(&m, count, 1, r));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(r.ReadInteger(256), 100);
  m.SetPosition(0);
  EXPECT_FALSE(OpenTIFFDirectory(&m, count, 2, r));
  EXPECT_EQ(count, 2);
  m.SetPosition(0);
  MakeStream(m, std::vector<uint8_t>(30, 'x'));
  EXPECT_FALSE(OpenTIFFDirectory(&m, count, 0, r));
  EXPECT_EQ(count, 0);
}

TEST(TIFFProbeSampleTest, RealFiles) {
  const QString dir = QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images/randomly-modified");
  if (!QFileInfo::exists(dir + "/valid.1.tiff")) GTEST_SKIP() << "gdk-pixbuf test images missing";
  TMemoryStream tiff, png;
  tiff.LoadFromFile(dir + "/valid.1.tiff");
  png.LoadFromFile(dir + "/valid.1.png");
  EXPECT_TRUE(ProbeTIFFStream(&tiff));
  EXPECT_FALSE(ProbeRAWTIFFStream(&tiff));
  EXPECT_FALSE(ProbeHDPStream(&tiff));
  EXPECT_FALSE(ProbeTIFFStream(&png));
  EXPECT_FALSE(ProbeRAWTIFFStream(&png));
  // Every hostile sample answers without a crash and leaves the position.
  for (const QString& folder : {QStringLiteral("fail"), QStringLiteral("randomly-modified")}) {
    const QDir d(QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images/") + folder);
    for (const QFileInfo& fi : d.entryInfoList(QDir::Files)) {
      TMemoryStream m;
      m.LoadFromFile(fi.filePath());
      ProbeTIFFStream(&m);
      ProbeRAWTIFFStream(&m);
      ProbeHDPStream(&m);
      EXPECT_EQ(m.Position(), 0) << fi.fileName().toStdString();
    }
  }
}

}  // namespace

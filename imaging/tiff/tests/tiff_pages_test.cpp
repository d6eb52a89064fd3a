// Page count, page deletion (stream and file), page insertion into files and
// EXIF injection, checked with tiffinfo, tiff2rgba and exiftool -v3.
#include "imaging/tiff/tests/tiff_write_test_support.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/tiff/tests/tiff_test_support.h"
#include "imaging/tiff/tiff_pages.h"
#include "imaging/tiff/tiff_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tiffwrite_test;

namespace {

void FillExif(TIOParams& P, const char* Make, bool WithGPS) {
  P.EXIF_HasEXIFData = true;
  P.EXIF_Make = Make;
  P.EXIF_Model = "Model 7";
  P.EXIF_ExifVersion = "0230";
  P.EXIF_DateTimeOriginal = "2024:05:06 07:08:09";
  P.EXIF_InteropIndex = "R98";
  P.EXIF_InteropVersion = "0100";
  P.SetEXIF_XResolution(72);
  P.SetEXIF_YResolution(72);
  if (WithGPS) {
    P.EXIF_GPSVersionID = "2.2.0.0";
    P.EXIF_GPSLatitudeRef = "N";
    P.EXIF_GPSLatitudeDegrees = 45;
    P.EXIF_GPSLatitudeMinutes = 30;
    P.EXIF_GPSLongitudeRef = "E";
    P.EXIF_GPSLongitudeDegrees = 9;
    P.EXIF_GPSLongitudeMinutes = 10;
  }
}

// Page i: a gradient of width 20 + 10 i, LZW in several strips, with EXIF
// and GPS data naming the page.
QByteArray ThreePageTIFF() {
  TMemoryStream m;
  for (int32_t i = 0; i < 3; ++i) {
    auto bmp = Gradient(20 + 10 * i, 40);
    TIOParams params;
    params.TIFF_Compression = ioTIFF_LZW;
    params.TIFF_StripCount = 4;
    FillExif(params, ("Page " + std::to_string(i)).c_str(), true);
    params.SetTIFF_ImageIndex(i);
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    m.SetPosition(0);
    SaveTIFFStream(&m, i > 0, bmp.get(), &params, progress);
    EXPECT_FALSE(aborted);
  }
  return Bytes(m);
}

TMemoryStream* StreamOf(const QByteArray& Data, TMemoryStream& M) {
  M.Clear();
  M.WriteBuffer(Data.constData(), Data.size());
  M.SetPosition(0);
  return &M;
}

// Our reader's pixels of page Index equal a fresh gradient of that width.
bool PageIsGradient(const QByteArray& Data, int32_t Index, int32_t Width) {
  TReadOnlyMemoryStream s(Data.constData(), Data.size());
  TIEBitmap bmp;
  TIOParams params;
  params.SetImageIndex(Index);
  if (!bmp.Read(&s, 1, &params) || bmp.Width() != Width) return false;
  auto want = Gradient(Width, 40);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < Width; ++x)
      if (RGBOf(bmp, x, y) != RGBOf(*want, x, y)) return false;
  return true;
}

QJsonObject ExifToolJson(const QString& Path, const QStringList& Extra = {}) {
  const ToolResult r = RunTool("exiftool", QStringList{QStringLiteral("-j"), QStringLiteral("-G1"), QStringLiteral("-a")} +
                                               Extra + QStringList{Path});
  const QJsonDocument doc = QJsonDocument::fromJson(r.Out);
  return doc.isArray() && !doc.array().isEmpty() ? doc.array().at(0).toObject() : QJsonObject();
}

QStringList ExifToolProblems(const QString& Path) {
  const ToolResult r = RunTool("exiftool", {QStringLiteral("-v3"), Path});
  QStringList problems;
  for (const QByteArray& line : (r.Out + "\n" + r.Err).split('\n'))
    if (line.contains("Warning") || line.contains("Bad ") || line.contains("Error")) problems << QString::fromUtf8(line);
  return problems;
}

// ---- Deletion ----

class TIFFDeletePages : public ::testing::Test {
 protected:
  void SetUp() override { fData = ThreePageTIFF(); }
  QByteArray fData;
  TMemoryStream fStream;
};

TEST_F(TIFFDeletePages, MiddlePageGoesAndTheOthersStayWhole) {
  EXPECT_EQ(TIFFDeletePageStream(StreamOf(fData, fStream), 1), 2);
  const QByteArray out = Bytes(fStream);
  EXPECT_EQ(PageWidths(out), (std::vector<int64_t>{20, 40}));
  EXPECT_LT(out.size(), fData.size());
  EXPECT_TRUE(PageIsGradient(out, 0, 20));
  EXPECT_TRUE(PageIsGradient(out, 1, 40));
  fStream.SetPosition(0);
  EXPECT_EQ(TIFFPageCount(&fStream), 2);
  EXPECT_EQ(fStream.Position(), 0);

  QTemporaryDir dir;
  const QString path = dir.filePath("out.tif");
  WriteFile(path, out);
  if (HaveTool("tiffinfo")) {
    EXPECT_TRUE(TiffInfoClean(path, true));
  }
  if (HaveTool("tiff2rgba")) {
    // The kept second page is the former third one, pixel for pixel.
    ASSERT_TRUE(RunTool("tiffcp", {path + ",1", dir.filePath("p1.tif")}).Ok);
    ASSERT_TRUE(RunTool("tiff2rgba", {QStringLiteral("-c"), QStringLiteral("none"), dir.filePath("p1.tif"),
                                      dir.filePath("rgba.tif")})
                    .Ok);
    const tifftest::RgbaImage img = tifftest::ReadRgbaTiff(dir.filePath("rgba.tif").toStdString());
    ASSERT_EQ(img.Width, 40);
    auto want = Gradient(40, 40);
    bool same = true;
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 40; ++x)
        for (int k = 0; k < 3; ++k) same = same && img.Pixels[(size_t(y) * 40 + x) * 4 + k] == RGBOf(*want, x, y)[k];
    EXPECT_TRUE(same);
  }
  if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  // Both kept pages keep their EXIF, GPS and interoperability directories.
  EXPECT_EQ(ExifToolProblems(path), QStringList());
  const QJsonObject v = ExifToolJson(path);
  EXPECT_EQ(v.value("IFD0:Make").toString(), "Page 0");
  EXPECT_EQ(v.value("IFD1:Make").toString(), "Page 2");
  EXPECT_EQ(v.value("ExifIFD:DateTimeOriginal").toString(), "2024:05:06 07:08:09");
  EXPECT_EQ(v.value("InteropIFD:InteropIndex").toString().left(3), "R98");
  EXPECT_TRUE(v.value("GPS:GPSLatitude").toString().startsWith("45 deg 30")) << v.value("GPS:GPSLatitude").toString().toStdString();
  const ToolResult verbose = RunTool("exiftool", {QStringLiteral("-v3"), path});
  EXPECT_EQ(verbose.Out.count("ExifIFD directory with"), 2);
  EXPECT_EQ(verbose.Out.count("GPS directory with"), 2);
}

TEST_F(TIFFDeletePages, EveryPageLeavesHeaderAndZeroLink) {
  const int32_t all[] = {0, 1, 2};
  EXPECT_EQ(TIFFDeletePagesStream(StreamOf(fData, fStream), all, 3), 0);
  EXPECT_EQ(Bytes(fStream), QByteArray("II*\0\0\0\0\0", 8));
}

TEST_F(TIFFDeletePages, UnsortedListIsTakenAsASet) {
  const int32_t pages[] = {2, 0, 2};
  EXPECT_EQ(TIFFDeletePagesStream(StreamOf(fData, fStream), pages, 3), 1);
  EXPECT_EQ(PageWidths(Bytes(fStream)), (std::vector<int64_t>{30}));
}

TEST_F(TIFFDeletePages, DirectoryLinkingToItselfEndsTheWalk) {
  auto bmp = Gradient(8, 8);
  TIOParams params;
  auto saved = Save(bmp.get(), params);
  QByteArray data = Bytes(saved->Stream);
  const int64_t dir = uint8_t(data[4]) | uint8_t(data[5]) << 8 | uint8_t(data[6]) << 16;
  const int64_t count = uint8_t(data[qsizetype(dir)]) | uint8_t(data[qsizetype(dir + 1)]) << 8;
  const int64_t link = dir + 2 + 12 * count;
  for (int k = 0; k < 4; ++k) data[qsizetype(link + k)] = char(dir >> (8 * k));
  EXPECT_EQ(TIFFDeletePageStream(StreamOf(data, fStream), 5), 1);
  EXPECT_EQ(PageWidths(Bytes(fStream)), (std::vector<int64_t>{8}));
}

TEST_F(TIFFDeletePages, NoTIFFOrBigTIFFIsLeftAlone) {
  for (const QByteArray& data : {QByteArray("GIF89a and more", 15), QByteArray("II+\0\x08\0\0\0\0\0\0\0\0\0\0\0", 16)}) {
    EXPECT_EQ(TIFFDeletePageStream(StreamOf(data, fStream), 0), 0);
    EXPECT_EQ(Bytes(fStream), data);
  }
}

TEST_F(TIFFDeletePages, DamagedStripTableRaisesAndLeavesTheStream) {
  // Rename StripByteCounts (279) of the first page to an unknown tag.
  QByteArray data = fData;
  const int64_t dir = uint8_t(data[4]) | uint8_t(data[5]) << 8 | uint8_t(data[6]) << 16;
  const int64_t count = uint8_t(data[qsizetype(dir)]) | uint8_t(data[qsizetype(dir + 1)]) << 8;
  for (int64_t i = 0; i < count; ++i) {
    const qsizetype e = qsizetype(dir + 2 + 12 * i);
    if (uint8_t(data[e]) == (279 & 0xFF) && uint8_t(data[e + 1]) == (279 >> 8)) data[e] = char(0x18);  // 280
  }
  EXPECT_THROW(TIFFDeletePageStream(StreamOf(data, fStream), 1), EIEException);
  EXPECT_EQ(Bytes(fStream), data);
}

TEST_F(TIFFDeletePages, BigEndianFileStaysBigEndian) {
  if (!HaveTool("tiffcp") || !HaveTool("tiffinfo")) GTEST_SKIP() << "libtiff-tools missing";
  QTemporaryDir dir;
  WriteFile(dir.filePath("le.tif"), fData);
  ASSERT_TRUE(RunTool("tiffcp", {QStringLiteral("-B"), dir.filePath("le.tif"), dir.filePath("be.tif")}).Ok);
  const QByteArray be = ReadFile(dir.filePath("be.tif"));
  ASSERT_EQ(be.left(2), "MM");
  EXPECT_EQ(TIFFDeletePageStream(StreamOf(be, fStream), 0), 2);
  const QByteArray out = Bytes(fStream);
  EXPECT_EQ(out.left(2), "MM");
  EXPECT_EQ(PageWidths(out), (std::vector<int64_t>{30, 40}));
  WriteFile(dir.filePath("out.tif"), out);
  EXPECT_TRUE(TiffInfoClean(dir.filePath("out.tif")));
  EXPECT_TRUE(PageIsGradient(out, 1, 40));
}

// Little-endian classic TIFF assembled entry by entry, for shapes no writer
// makes.
class TIFFBuilder {
 public:
  struct Entry {
    uint16_t Tag, Type;
    uint32_t Count, Value;
  };
  QByteArray Data{"II*\0\0\0\0\0", 8};

  uint32_t Align() {
    if (Data.size() & 1) Data.append('\0');
    return uint32_t(Data.size());
  }
  void Put16(uint16_t v) { Data.append(char(v)).append(char(v >> 8)); }
  void Put32(uint32_t v) {
    for (int k = 0; k < 4; ++k) Data.append(char(v >> (8 * k)));
  }
  void Patch32(uint32_t At, uint32_t v) {
    for (int k = 0; k < 4; ++k) Data[qsizetype(At + k)] = char(v >> (8 * k));
  }
  // Count copies of v as LONGs; returns their offset.
  uint32_t Longs(uint32_t v, int Count) {
    const uint32_t at = Align();
    for (int i = 0; i < Count; ++i) Put32(v);
    return at;
  }
  // A directory of Entries (sorted by tag); returns its offset. Link is the
  // position of its link field.
  uint32_t Directory(const std::vector<Entry>& Entries, uint32_t* Link = nullptr) {
    const uint32_t at = Align();
    Put16(uint16_t(Entries.size()));
    for (const Entry& e : Entries) Put16(e.Tag), Put16(e.Type), Put32(e.Count), Put32(e.Value);
    if (Link != nullptr) *Link = uint32_t(Data.size());
    Put32(0);
    return at;
  }
  // The entries of a one-pixel grey page whose strip is at Pixel.
  static std::vector<Entry> OnePixel(uint32_t Pixel) {
    return {{256, 3, 1, 1}, {257, 3, 1, 1}, {258, 3, 1, 8},   {259, 3, 1, 1},
            {262, 3, 1, 1}, {273, 4, 1, Pixel}, {277, 3, 1, 1}, {278, 3, 1, 1}, {279, 4, 1, 1}};
  }
};

// Pages whose EXIF, GPS and SubIFDs pointers (Fan of them) all lead to one
// directory, itself pointing Fan times at one more: copied per pointer, the
// rebuild would hold Pages x (Fan + 2) x Fan copies of the innermost one.
QByteArray SharedSubDirectoriesTIFF(int Pages, int Fan) {
  TIFFBuilder b;
  const uint32_t pixel = uint32_t(b.Data.size());
  b.Data.append(char(0x80));
  const uint32_t inner = b.Directory(TIFFBuilder::OnePixel(pixel));
  std::vector<TIFFBuilder::Entry> shared = TIFFBuilder::OnePixel(pixel);
  shared.push_back({330, 4, uint32_t(Fan), b.Longs(inner, Fan)});
  const uint32_t middle = b.Directory(shared);
  const uint32_t fan = b.Longs(middle, Fan);
  uint32_t link = 4;
  for (int p = 0; p < Pages; ++p) {
    std::vector<TIFFBuilder::Entry> page = TIFFBuilder::OnePixel(pixel);
    page.push_back({330, 4, uint32_t(Fan), fan});
    page.push_back({34665, 4, 1, middle});
    page.push_back({34853, 4, 1, middle});
    uint32_t next = 0;
    b.Patch32(link, b.Directory(page, &next));
    link = next;
  }
  return b.Data;
}

TEST_F(TIFFDeletePages, SharedSubDirectoriesAreCopiedOnce) {
  const QByteArray data = SharedSubDirectoriesTIFF(6, 40);
  EXPECT_EQ(TIFFDeletePageStream(StreamOf(data, fStream), 1), 5);
  const QByteArray out = Bytes(fStream);
  // Five pages, one shared directory and one inner one: less than the source.
  EXPECT_LE(out.size(), data.size());
  EXPECT_EQ(PageWidths(out), (std::vector<int64_t>{1, 1, 1, 1, 1}));
  if (!HaveTool("tiffinfo")) GTEST_SKIP() << "libtiff-tools missing";
  QTemporaryDir dir;
  WriteFile(dir.filePath("out.tif"), out);
  EXPECT_TRUE(TiffInfoClean(dir.filePath("out.tif"), true));
}

TEST_F(TIFFDeletePages, OverlappingBlocksStopTheRewrite) {
  // Entries whose values are the same large block shifted by a byte each:
  // no two are one block, and together they would fill far more than the
  // source holds.
  TIFFBuilder b;
  const uint32_t block = uint32_t(b.Data.size());
  b.Data.append(QByteArray(20000, 'x'));
  const uint32_t pixel = uint32_t(b.Data.size());
  b.Data.append(char(0x80));
  std::vector<TIFFBuilder::Entry> page = TIFFBuilder::OnePixel(pixel);
  for (uint16_t i = 0; i < 1000; ++i) page.push_back({uint16_t(40000 + i), 7, 10000, block + i});
  b.Patch32(4, b.Directory(page));
  EXPECT_THROW(TIFFDeletePageStream(StreamOf(b.Data, fStream), 1), EIEException);
  EXPECT_EQ(Bytes(fStream), b.Data);
}

TEST_F(TIFFDeletePages, FileIsReplacedOnlyWhenTheRewriteWorked) {
  QTemporaryDir dir;
  const QString path = dir.filePath("f.tif");
  WriteFile(path, fData);
  EXPECT_EQ(TIFFDeletePageFile(path, 0), 2);
  EXPECT_EQ(PageWidths(ReadFile(path)), (std::vector<int64_t>{30, 40}));
  // A damaged copy raises and stays byte for byte.
  QByteArray damaged = ReadFile(path);
  const int64_t d0 = uint8_t(damaged[4]) | uint8_t(damaged[5]) << 8 | uint8_t(damaged[6]) << 16;
  const int64_t count = uint8_t(damaged[qsizetype(d0)]) | uint8_t(damaged[qsizetype(d0 + 1)]) << 8;
  for (int64_t i = 0; i < count; ++i) {
    const qsizetype e = qsizetype(d0 + 2 + 12 * i);
    if (uint8_t(damaged[e]) == (279 & 0xFF) && uint8_t(damaged[e + 1]) == (279 >> 8)) damaged[e] = char(0x18);
  }
  WriteFile(path, damaged);
  EXPECT_THROW(TIFFDeletePageFile(path, 1), EIEException);
  EXPECT_EQ(ReadFile(path), damaged);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("f.tif")});
  EXPECT_EQ(TIFFDeletePageFile(dir.filePath("missing.tif"), 0), -1);
}

// ---- Insertion into a file ----

TEST(TIFFInsertPageFile, AddsThePageOrLeavesTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("f.tif");
  WriteFile(path, ThreePageTIFF());
  auto bmp = Gradient(55, 40);
  TIOParams params;
  params.SetTIFF_ImageIndex(1);
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  EXPECT_EQ(TIFFInsertPageFile(path, bmp.get(), &params, progress), 4);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(PageWidths(ReadFile(path)), (std::vector<int64_t>{20, 55, 30, 40}));

  const QByteArray notTiff("not a tiff at all", 17);
  WriteFile(path, notTiff);
  aborted = false;
  EXPECT_EQ(TIFFInsertPageFile(path, bmp.get(), &params, progress), 0);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ReadFile(path), notTiff);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("f.tif")});
}

// ---- EXIF injection ----

class TIFFInjectEXIFTest : public ::testing::Test {
 protected:
  // A plain 2-page TIFF without EXIF data.
  void SetUp() override {
    TMemoryStream m;
    for (int32_t i = 0; i < 2; ++i) {
      auto bmp = Gradient(30 + 10 * i, 40);
      TIOParams params;
      params.SetTIFF_ImageIndex(i);
      bool aborted = false;
      TProgressRec progress = ProgressInitAbortOnly(aborted, true);
      m.SetPosition(0);
      SaveTIFFStream(&m, i > 0, bmp.get(), &params, progress);
    }
    fPlain = Bytes(m);
  }
  QByteArray fPlain;
};

TEST_F(TIFFInjectEXIFTest, PageTakesTheEXIFAndKeepsItsPixels) {
  QTemporaryDir dir;
  const QString path = dir.filePath("f.tif");
  WriteFile(path, fPlain);
  TIOParams params;
  FillExif(params, "Injected", true);
  EXPECT_TRUE(TIFFInjectEXIF(nullptr, nullptr, path, path, 1, &params));
  const QByteArray out = ReadFile(path);
  EXPECT_TRUE(PageIsGradient(out, 0, 30));
  EXPECT_TRUE(PageIsGradient(out, 1, 40));
  Directory p0(out, 0), p1(out, 1);
  EXPECT_FALSE(p0.Has(34665));
  EXPECT_TRUE(p1.Has(34665));
  EXPECT_TRUE(p1.Has(34853));
  EXPECT_TRUE(p1.Has(271));
  if (HaveTool("tiffinfo")) {
    EXPECT_TRUE(TiffInfoClean(path, true));
  }
  if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  EXPECT_EQ(ExifToolProblems(path), QStringList());
  const QJsonObject v = ExifToolJson(path);
  EXPECT_EQ(v.value("IFD1:Make").toString(), "Injected");
  EXPECT_EQ(v.value("ExifIFD:DateTimeOriginal").toString(), "2024:05:06 07:08:09");
  EXPECT_TRUE(v.value("GPS:GPSLatitude").toString().startsWith("45 deg 30"));
}

TEST_F(TIFFInjectEXIFTest, BlockWithoutGPSKeepsThePagesGPS) {
  TMemoryStream s;
  StreamOf(fPlain, s);
  TIOParams first;
  FillExif(first, "First", true);
  TIFFInjectEXIF(&s, &s, String(), String(), 0, &first);
  TIOParams second;
  FillExif(second, "Second", false);
  s.SetPosition(0);
  TIFFInjectEXIF(&s, &s, String(), String(), 0, &second);
  const QByteArray out = Bytes(s);
  Directory p0(out, 0);
  EXPECT_TRUE(p0.Has(34853));
  EXPECT_EQ(p0.Reader.ReadString(271, true), "Second");
  EXPECT_TRUE(PageIsGradient(out, 0, 30));
}

TEST_F(TIFFInjectEXIFTest, BigEndianTargetIsWrittenBackWithItsOwnTags) {
  if (!HaveTool("tiffcp")) GTEST_SKIP() << "libtiff-tools missing";
  QTemporaryDir dir;
  WriteFile(dir.filePath("le.tif"), fPlain);
  ASSERT_TRUE(RunTool("tiffcp", {QStringLiteral("-B"), dir.filePath("le.tif"), dir.filePath("be.tif")}).Ok);
  TMemoryStream in, out;
  StreamOf(ReadFile(dir.filePath("be.tif")), in);
  TIOParams params;
  FillExif(params, "Ignored", true);
  EXPECT_TRUE(TIFFInjectEXIF(&in, &out, String(), String(), 0, &params));
  const QByteArray result = Bytes(out);
  EXPECT_EQ(result.left(2), "MM");
  Directory p0(result, 0);
  EXPECT_FALSE(p0.Has(271));
  EXPECT_FALSE(p0.Has(34665));
  EXPECT_EQ(PageWidths(result), (std::vector<int64_t>{30, 40}));
}

TEST_F(TIFFInjectEXIFTest, NonTIFFSourceRaisesAndTheFileStays) {
  QTemporaryDir dir;
  const QString path = dir.filePath("f.tif");
  const QByteArray junk("definitely not a TIFF file", 26);
  WriteFile(path, junk);
  TIOParams params;
  FillExif(params, "X", false);
  EXPECT_THROW(TIFFInjectEXIF(nullptr, nullptr, path, path, 0, &params), EIEException);
  EXPECT_EQ(ReadFile(path), junk);
  EXPECT_THROW(TIFFInjectEXIF(nullptr, nullptr, dir.filePath("none.tif"), path, 0, &params), EStreamError);
}

}  // namespace

namespace {

// Real hostile TIFF files and mutated copies of ours: deletion, the page
// handler and EXIF injection end in a result or an exception of their own.
TEST(TIFFPageToolsHostile, DamagedFilesEndCleanly) {
  std::vector<QByteArray> inputs;
  for (const char* folder : {"", "fail/", "randomly-modified/"}) {
    QDir d(QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images/") + QString::fromLatin1(folder));
    for (const QString& f : d.entryList({QStringLiteral("*.tif"), QStringLiteral("*.tiff")}, QDir::Files))
      inputs.push_back(ReadFile(d.filePath(f)));
  }
  const QByteArray ours = ThreePageTIFF();
  uint32_t seed = 777;
  for (int k = 0; k < 300; ++k) {
    QByteArray m = ours;
    for (int j = 0; j < 3; ++j) {
      seed = seed * 1103515245u + 12345u;
      m[qsizetype((seed >> 8) % uint32_t(m.size()))] = char(seed >> 24);
    }
    inputs.push_back(m);
  }
  for (const QByteArray& data : inputs) {
    TMemoryStream s;
    try {
      TIFFDeletePageStream(StreamOf(data, s), 1);
    } catch (const Exception&) {
      EXPECT_EQ(Bytes(s), data);  // a failed rewrite leaves the stream as it was
    }
    try {
      TIOParams params;
      FillExif(params, "Hostile", true);
      TMemoryStream out;
      TIFFInjectEXIF(StreamOf(data, s), &out, String(), String(), 0, &params);
    } catch (const Exception&) {
    }
  }
}

TEST(TIFFPageCountTest, CountsPagesAndRestoresThePosition) {
  TMemoryStream s;
  StreamOf(ThreePageTIFF(), s);
  EXPECT_EQ(TIFFPageCount(&s), 3);
  EXPECT_EQ(s.Position(), 0);
  StreamOf(QByteArray("no tiff here", 12), s);
  EXPECT_EQ(TIFFPageCount(&s), 0);
}

}  // namespace

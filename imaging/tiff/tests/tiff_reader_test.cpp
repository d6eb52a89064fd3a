// TIFF reader: pages, modes, failures, and pixels checked against libtiff's
// tools (tiffcp makes the inputs, tiff2rgba gives the oracle's pixels).
#include "imaging/tiff/tests/tiff_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <cstdlib>

using namespace tifftest;

namespace {

// Test pattern, 8-bit: different in every channel, row and column.
uint8_t Pat(int x, int y, int ch) { return uint8_t((x * (7 + ch * 5) + y * (3 + ch * 11) + ch * 60) & 255); }
// Smooth pattern for lossy coding.
uint8_t Smooth(int x, int y, int ch) { return uint8_t(40 + x * 2 + y * (ch + 1)); }
uint16_t Pat16(int x, int y, int ch) { return uint16_t(Pat(x, y, ch) * 257 + ((x + y + ch) & 0xFF)); }
bool Black(int x, int y) { return ((x / 3 + y / 2) % 3) == 0 || x == y; }

constexpr int W = 45, H = 35;

class TiffOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("tiffcp") || !HaveTool("tiff2rgba") || !HaveTool("convert")) GTEST_SKIP() << "libtiff tools missing";
    ASSERT_TRUE(dir.isValid());
  }
  std::string Path(const char* name) { return (dir.path() + "/" + name).toStdString(); }
  QString QPath(const char* name) { return dir.path() + "/" + name; }

  // A PPM (8 or 16 bits) of the pattern, then a TIFF made by ImageMagick.
  QString MakeRGB(bool Sixteen, bool BigEndian, bool SmoothPattern = false) {
    const QByteArray head = outside_tools::PnmHeader(3, W, H, Sixteen ? 65535 : 255);
    std::vector<uint8_t> ppm(head.begin(), head.end());
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        for (int c = 0; c < 3; ++c) {
          if (Sixteen) {
            const uint16_t v = Pat16(x, y, c);
            ppm.push_back(uint8_t(v >> 8));
            ppm.push_back(uint8_t(v));
          } else {
            ppm.push_back(SmoothPattern ? Smooth(x, y, c) : Pat(x, y, c));
          }
        }
    WriteFileBytes(Path("in.ppm"), ppm);
    const QString out = QPath(Sixteen ? (BigEndian ? "base16be.tif" : "base16.tif") : "base.tif");
    QStringList args{QPath("in.ppm")};
    if (Sixteen) args << "-depth" << "16";
    args << "-endian" << (BigEndian ? "MSB" : "LSB") << "-compress" << "none" << out;
    EXPECT_TRUE(RunTool("convert", args));
    return out;
  }
  QString MakeBilevel(const char* Photometric = nullptr) {
    std::string head = "P4\n" + std::to_string(W) + " " + std::to_string(H) + "\n";
    std::vector<uint8_t> pbm(head.begin(), head.end());
    for (int y = 0; y < H; ++y) {
      uint8_t b = 0;
      for (int x = 0; x < W; ++x) {
        if (Black(x, y)) b |= uint8_t(0x80 >> (x & 7));
        if ((x & 7) == 7 || x == W - 1) {
          pbm.push_back(b);
          b = 0;
        }
      }
    }
    WriteFileBytes(Path("in.pbm"), pbm);
    QStringList args{QPath("in.pbm"), "-compress", "none"};
    if (Photometric != nullptr) args << "-define" << QString("tiff:photometric=") + Photometric;
    EXPECT_TRUE(RunTool("convert", args << QPath("bw.tif")));
    return QPath("bw.tif");
  }
  std::unique_ptr<Loaded> LoadPath(const QString& p, const LoadOptions& o = {}) {
    return LoadBytes(ReadFileBytes(p.toStdString()), o);
  }
  RgbaImage Oracle(const QString& p) {
    EXPECT_TRUE(RunTool("tiff2rgba", {"-c", "none", p, QPath("oracle.tif")}));
    return ReadRgbaTiff(Path("oracle.tif"));
  }

  QTemporaryDir dir;
};

struct CompressionCase {
  const char* Name;
  QStringList TiffcpArgs;
  int Tolerance;  // 0: exact
};

const CompressionCase kRGBCases[] = {
    {"none", {"-c", "none"}, 0},
    {"lzw", {"-c", "lzw"}, 0},
    {"lzw-predictor", {"-c", "lzw:2"}, 0},
    {"deflate", {"-c", "zip"}, 0},
    {"deflate-predictor", {"-c", "zip:2"}, 0},
    {"packbits", {"-c", "packbits"}, 0},
    {"strips-of-4", {"-c", "lzw:2", "-r", "4"}, 0},
    {"planar-none", {"-c", "none", "-p", "separate"}, 0},
    {"planar-lzw", {"-c", "lzw:2", "-p", "separate", "-r", "5"}, 0},
    {"planar-deflate", {"-c", "zip", "-p", "separate"}, 0},
    {"tiles-none", {"-c", "none", "-t", "-w", "16", "-l", "16"}, 0},
    {"tiles-lzw", {"-c", "lzw:2", "-t", "-w", "16", "-l", "16"}, 0},
    {"tiles-deflate", {"-c", "zip", "-t", "-w", "32", "-l", "16"}, 0},
    {"bigtiff-lzw", {"-8", "-c", "lzw:2"}, 0},
    {"bigtiff-tiles", {"-8", "-c", "packbits", "-t", "-w", "16", "-l", "16"}, 0},
};

TEST_F(TiffOracle, RGB8MatchesPatternAndTiff2rgba) {
  const QString base = MakeRGB(false, false);
  for (const CompressionCase& cc : kRGBCases) {
    SCOPED_TRACE(cc.Name);
    const QString out = QPath("case.tif");
    QFile::remove(out);
    ASSERT_TRUE(RunTool("tiffcp", QStringList(cc.TiffcpArgs) << base << out));
    auto r = LoadPath(out);
    ASSERT_FALSE(r->Aborted);
    ASSERT_EQ(r->Bitmap->Width(), W);
    ASSERT_EQ(r->Bitmap->Height(), H);
    ASSERT_EQ(r->Bitmap->PixelFormat(), ie24RGB);
    const RgbaImage o = Oracle(out);
    ASSERT_EQ(o.Width, W);
    int bad = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const auto px = r->RGB(x, y);
        for (int c = 0; c < 3; ++c) {
          bad += px[size_t(c)] != Pat(x, y, c);
          bad += px[size_t(c)] != o.Pixels[(size_t(y) * W + x) * 4 + c];
        }
      }
    EXPECT_EQ(bad, 0);
  }
}

// 8-bit RGB pages of narrow and odd widths, with and without the
// horizontal predictor, in strips of an odd and an even number of rows and
// in tiles whose last column or rows the page cuts: every pixel as
// tiff2rgba reads it, in rows that are shorter than a vector step, end
// inside one, or span several, and rows as long as the bitmap's (widths 16
// and 100), whose Deflate strips are inflated into the bitmap itself.
TEST_F(TiffOracle, RGB8OfAnyWidthMatchesTiff2rgba) {
  constexpr int Rows = 9;
  const QStringList variants[] = {{"-c", "lzw:2"},
                                  {"-c", "zip:2"},
                                  {"-c", "lzw"},
                                  {"-c", "zip"},
                                  {"-c", "lzw:2", "-r", "2"},
                                  {"-c", "zip:2", "-r", "4"},
                                  {"-c", "zip", "-r", "4"},
                                  {"-c", "zip:2", "-t", "-w", "16", "-l", "16"}};
  for (const int width : {1, 2, 5, 6, 7, 11, 16, 17, 21, 100}) {
    const QByteArray head = outside_tools::PnmHeader(3, width, Rows, 255);
    std::vector<uint8_t> ppm(head.begin(), head.end());
    for (int y = 0; y < Rows; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) ppm.push_back(Pat(x, y, c));
    WriteFileBytes(Path("narrow.ppm"), ppm);
    ASSERT_TRUE(RunTool("convert", {QPath("narrow.ppm"), "-compress", "none", QPath("narrow.tif")}));
    for (const QStringList& v : variants) {
      SCOPED_TRACE(std::to_string(width) + " " + v.join(' ').toStdString());
      const QString out = QPath("narrow-case.tif");
      QFile::remove(out);
      ASSERT_TRUE(RunTool("tiffcp", QStringList(v) << QPath("narrow.tif") << out));
      auto r = LoadPath(out);
      ASSERT_FALSE(r->Aborted);
      ASSERT_EQ(r->Bitmap->Width(), width);
      ASSERT_EQ(r->Bitmap->Height(), Rows);
      const RgbaImage o = Oracle(out);
      ASSERT_EQ(o.Width, width);
      int bad = 0;
      for (int y = 0; y < Rows; ++y)
        for (int x = 0; x < width; ++x) {
          const auto px = r->RGB(x, y);
          for (int c = 0; c < 3; ++c) {
            bad += px[size_t(c)] != Pat(x, y, c);
            bad += px[size_t(c)] != o.Pixels[(size_t(y) * width + x) * 4 + c];
          }
        }
      EXPECT_EQ(bad, 0);
    }
  }
}

TEST_F(TiffOracle, JPEGWithinTolerance) {
  const QString base = MakeRGB(false, false, true);
  const QStringList variants[] = {{"-c", "jpeg"}, {"-c", "jpeg", "-r", "16"}, {"-c", "jpeg:r"},
                                  {"-c", "jpeg", "-t", "-w", "16", "-l", "16"}};
  for (const QStringList& v : variants) {
    SCOPED_TRACE(v.join(' ').toStdString());
    const QString out = QPath("jpeg.tif");
    QFile::remove(out);
    ASSERT_TRUE(RunTool("tiffcp", QStringList(v) << base << out));
    auto r = LoadPath(out);
    ASSERT_FALSE(r->Aborted);
    const RgbaImage o = Oracle(out);
    ASSERT_EQ(o.Width, W);
    int worst = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const auto px = r->RGB(x, y);
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(px[size_t(c)] - int(o.Pixels[(size_t(y) * W + x) * 4 + c])));
      }
    EXPECT_LE(worst, 6);
  }
}

TEST_F(TiffOracle, RGB16BothByteOrders) {
  for (bool be : {false, true}) {
    const QString base = MakeRGB(true, be);
    const QStringList variants[] = {{"-c", "none"}, {"-c", "lzw:2"}, {"-c", "zip:2"}, {"planar"}};
    for (const QStringList& v : variants) {
      SCOPED_TRACE((v.join(' ') + (be ? " MSB" : " LSB")).toStdString());
      const QString out = QPath("c16.tif");
      QFile::remove(out);
      // tiffcp keeps the input's byte order; it cannot make planar 16-bit
      // pages, ImageMagick can.
      if (v[0] == "planar")
        ASSERT_TRUE(RunTool("convert", {QPath("in.ppm"), "-depth", "16", "-endian", be ? "MSB" : "LSB", "-interlace",
                                        "plane", "-compress", "lzw", "-define", "tiff:predictor=2", out}));
      else
        ASSERT_TRUE(RunTool("tiffcp", QStringList(v) << base << out));
      auto r = LoadPath(out);
      ASSERT_FALSE(r->Aborted);
      const RgbaImage o = Oracle(out);
      auto native = LoadPath(out, LoadOptions{.Native = true});
      ASSERT_FALSE(native->Aborted);
      ASSERT_EQ(native->Bitmap->PixelFormat(), ie48RGB);
      int bad = 0;
      for (int y = 0; y < H; ++y) {
        auto* n = static_cast<uint16_t*>(native->Bitmap->Scanline(y));
        for (int x = 0; x < W; ++x)
          for (int c = 0; c < 3; ++c) {
            bad += r->RGB(x, y)[size_t(c)] != (Pat16(x, y, c) >> 8);
            // libtiff rounds 16-bit samples to 8 bits; the reader keeps the high byte.
            bad += std::abs(r->RGB(x, y)[size_t(c)] - int(o.Pixels[(size_t(y) * W + x) * 4 + c])) > 1;
            bad += n[x * 3 + c] != Pat16(x, y, c);
          }
      }
      EXPECT_EQ(bad, 0);
    }
  }
}

TEST_F(TiffOracle, FloatGreyWithFloatingPointPredictor) {
  const QByteArray head = outside_tools::PnmHeader(1, W, H);
  std::vector<uint8_t> pgm(head.begin(), head.end());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) pgm.push_back(Pat(x, y, 1));
  WriteFileBytes(Path("in.pgm"), pgm);
  ASSERT_TRUE(RunTool("convert", {QPath("in.pgm"), "-depth", "32", "-define", "quantum:format=floating-point",
                                  "-compress", "zip", QPath("float0.tif")}));
  // tiffcp writes either byte order (-L, -B). Its big-endian pages with the
  // floating-point predictor do not read back even through libtiff itself
  // (ImageMagick gets zeros), so that predictor is checked little-endian.
  const std::pair<const char*, const char*> cases[] = {
      {"-L", "zip:1"}, {"-L", "zip:3"}, {"-L", "lzw:3"}, {"-B", "zip:1"}, {"-B", "lzw:1"}, {"-B", "none"}};
  for (const auto& [order, coding] : cases) {
    {
      SCOPED_TRACE(std::string(order) + " " + coding);
      const QString out = QPath("float.tif");
      QFile::remove(out);
      ASSERT_TRUE(RunTool("tiffcp", {order, "-c", coding, QPath("float0.tif"), out}));
      auto r = LoadPath(out, LoadOptions{.Native = true});
      ASSERT_FALSE(r->Aborted);
      ASSERT_EQ(r->Bitmap->PixelFormat(), ie32f);
      int bad = 0;
      for (int y = 0; y < H; ++y) {
        auto* f = static_cast<float*>(r->Bitmap->Scanline(y));
        for (int x = 0; x < W; ++x) bad += std::abs(f[x] - Pat(x, y, 1) / 255.0f) > 1e-4f;
      }
      EXPECT_EQ(bad, 0);
    }
  }
}

TEST_F(TiffOracle, BilevelEveryCoding) {
  for (const char* photometric : {"min-is-white", "min-is-black"}) {
  const QString base = MakeBilevel(photometric);
  const QStringList variants[] = {{"-c", "none"}, {"-c", "g3"},       {"-c", "g3:2d"},   {"-c", "g4"},
                                  {"-c", "lzw"},  {"-c", "packbits"}, {"-c", "g4", "-r", "7"}};
  for (const QStringList& v : variants) {
    SCOPED_TRACE((v.join(' ') + " " + photometric).toStdString());
    const QString out = QPath("bw-case.tif");
    QFile::remove(out);
    ASSERT_TRUE(RunTool("tiffcp", QStringList(v) << base << out));
    auto r = LoadPath(out);
    ASSERT_FALSE(r->Aborted);
    ASSERT_EQ(r->Bitmap->PixelFormat(), ie1g);
    const RgbaImage o = Oracle(out);
    int bad = 0;
    for (int y = 0; y < H; ++y) {
      auto* row = static_cast<uint8_t*>(r->Bitmap->Scanline(y));
      for (int x = 0; x < W; ++x) {
        const bool white = (row[x >> 3] >> (7 - (x & 7))) & 1;
        bad += white == Black(x, y);
        bad += white != (o.Pixels[(size_t(y) * W + x) * 4] == 255);
      }
    }
    EXPECT_EQ(bad, 0);
  }
  }
}

TEST_F(TiffOracle, RGBAKeepsAlphaAsMask) {
  // A PAM with alpha: opaque and fully transparent pixels only, so that the
  // oracle's premultiplied colours match where they are visible.
  std::string head = "P7\nWIDTH " + std::to_string(W) + "\nHEIGHT " + std::to_string(H) +
                     "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::vector<uint8_t> pam(head.begin(), head.end());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      for (int c = 0; c < 3; ++c) pam.push_back(Pat(x, y, c));
      pam.push_back((x + y) % 4 == 0 ? 0 : 255);
    }
  WriteFileBytes(Path("in.pam"), pam);
  ASSERT_TRUE(RunTool("convert", {QPath("in.pam"), "-compress", "none", QPath("rgba.tif")}));
  ASSERT_TRUE(RunTool("tiffcp", {"-c", "lzw:2", QPath("rgba.tif"), QPath("rgba-lzw.tif")}));
  auto r = LoadPath(QPath("rgba-lzw.tif"));
  ASSERT_FALSE(r->Aborted);
  ASSERT_NE(r->Mask, nullptr);
  ASSERT_EQ(r->Mask->Width(), W);
  const RgbaImage o = Oracle(QPath("rgba-lzw.tif"));
  int bad = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const size_t at = (size_t(y) * W + x) * 4;
      bad += r->Alpha(x, y) != o.Pixels[at + 3];
      if (o.Pixels[at + 3] == 255)
        for (int c = 0; c < 3; ++c) bad += r->RGB(x, y)[size_t(c)] != o.Pixels[at + c];
    }
  EXPECT_EQ(bad, 0);
  // Without alpha wanted, no mask comes back.
  auto ignored = LoadPath(QPath("rgba-lzw.tif"), LoadOptions{.IgnoreAlpha = true});
  EXPECT_EQ(ignored->Mask, nullptr);
  auto params = LoadPath(QPath("rgba-lzw.tif"), LoadOptions{.ParamsOnly = true});
  EXPECT_EQ(params->Mask, nullptr);
  EXPECT_EQ(params->Params->Width(), W);
}

TEST_F(TiffOracle, PagesAndPageIndexBeyondTheEnd) {
  const QString base = MakeRGB(false, false);
  ASSERT_TRUE(RunTool("tiffcp", {"-c", "lzw", base, base, base, QPath("three.tif")}));
  auto second = LoadPath(QPath("three.tif"), LoadOptions{.Page = 2});
  EXPECT_FALSE(second->Aborted);
  EXPECT_EQ(second->Pages, 3);
  EXPECT_EQ(second->RGB(4, 5)[0], Pat(4, 5, 0));
  auto beyond = LoadPath(QPath("three.tif"), LoadOptions{.Page = 5});
  EXPECT_FALSE(beyond->Aborted);
  EXPECT_EQ(beyond->Pages, 3);
  EXPECT_EQ(beyond->Bitmap->Width(), 0);
}

TEST_F(TiffOracle, SingleTile) {
  const QString base = MakeRGB(false, false);
  ASSERT_TRUE(RunTool("tiffcp", {"-c", "lzw", "-t", "-w", "16", "-l", "16", base, QPath("t.tif")}));
  // Tiles are numbered across, then down: tile 4 is the second of row 1.
  auto r = LoadPath(QPath("t.tif"), LoadOptions{.GetTile = 4});
  ASSERT_FALSE(r->Aborted);
  ASSERT_EQ(r->Bitmap->Width(), 16);
  ASSERT_EQ(r->Bitmap->Height(), 16);
  EXPECT_EQ(r->RGB(0, 0)[1], Pat(16, 16, 1));
  EXPECT_EQ(r->RGB(15, 15)[2], Pat(31, 31, 2));
}

// ---- Hand-built pages ----

std::vector<uint8_t> GreyPage(int32_t Width, int32_t Height, const std::vector<uint8_t>& Pixels,
                              const std::vector<uint32_t>& Bits = {8}) {
  TiffBuilder b;
  const uint32_t at = b.AddData(Pixels);
  b.Long(256, {uint32_t(Width)});
  b.Long(257, {uint32_t(Height)});
  b.Short(258, Bits);
  b.Short(259, {1});
  b.Short(262, {1});
  b.Long(273, {at});
  b.Short(277, {uint32_t(Bits.size())});
  b.Long(278, {0xFFFFFFFFu});
  b.Long(279, {uint32_t(Pixels.size())});
  return b.Build();
}

TEST(TiffReader, NotATiffAborts) {
  std::vector<uint8_t> bmp = {'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  auto r = LoadBytes(bmp);
  EXPECT_TRUE(r->Aborted);
  EXPECT_EQ(r->Pages, 0);
}

TEST(TiffReader, BitsPerSampleMustAgree) {
  std::vector<uint8_t> px(2 * 2 * 3, 100);
  auto differ = LoadBytes(GreyPage(2, 2, px, {8, 8, 16}));
  EXPECT_TRUE(differ->Aborted);
  auto same = LoadBytes(GreyPage(2, 2, px, {8, 8, 8}));
  EXPECT_FALSE(same->Aborted);
  EXPECT_EQ(same->Params->BitsPerSample, 8);
}

// Float pages the pixel handlers cannot decode stop with a reason instead of
// loading as a blank picture; the layouts they decode still load.
TEST(TiffReader, FloatLayoutsWithoutADecoderAreRefused) {
  struct Case {
    const char* Name;
    uint16_t Photometric;
    std::vector<uint32_t> Bits;
    uint16_t Planar;
    bool Refused;
  } cases[] = {
      {"grey32", 1, {32}, 1, false},
      {"grey32-white-is-zero", 0, {32}, 1, true},
      {"grey16-half", 1, {16}, 1, true},
      {"grey64", 1, {64}, 1, true},
      {"grey-alpha32", 1, {32, 32}, 1, true},
      {"rgb32-planar", 2, {32, 32, 32}, 2, true},
      {"rgba32", 2, {32, 32, 32, 32}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    size_t bytes = 0;
    for (uint32_t b : c.Bits) bytes += b / 8 * 2 * 2;
    std::vector<uint8_t> px(bytes, 0);
    TiffBuilder b;
    const uint32_t at = b.AddData(px);
    b.Long(256, {2});
    b.Long(257, {2});
    b.Short(258, c.Bits);
    b.Short(259, {1});
    b.Short(262, {c.Photometric});
    b.Long(273, {at});
    b.Short(277, {uint32_t(c.Bits.size())});
    b.Long(278, {0xFFFFFFFFu});
    b.Long(279, {uint32_t(px.size())});
    b.Short(284, {c.Planar});
    b.Short(339, std::vector<uint32_t>(c.Bits.size(), 3));
    ProgressTakeFailure();
    auto r = LoadBytes(b.Build());
    EXPECT_EQ(r->Aborted, c.Refused);
    EXPECT_EQ(ProgressTakeFailure(), c.Refused ? "TIFF floating-point pixels can be read only as 32-bit grey or "
                                                 "32-bit RGB without alpha, stored pixel by pixel"
                                               : "");
  }
}

TEST(TiffReader, RowsPerStripAllOnesIsOneStrip) {
  std::vector<uint8_t> px = {10, 20, 30, 40, 50, 60};
  auto r = LoadBytes(GreyPage(2, 3, px));
  ASSERT_FALSE(r->Aborted);
  EXPECT_EQ(r->RGB(1, 2)[0], 60);
  EXPECT_EQ(r->RGB(0, 1)[1], 30);
}

// Turning a page upright reports orientation 1 only where the file stated
// one; without a readable tag (none, one of an unknown type, or a page whose
// other tags point outside the file) it still reports none (0), as for JPEG.
TEST(TiffReader, AdjustedOrientationStaysAbsentWhereTheFileGaveNone) {
  // Patches the field at Offset (2: type, 8: value) of the main directory's
  // entry Tag.
  auto patch = [](std::vector<uint8_t>& F, uint16_t Tag, size_t Offset, uint32_t Value) {
    const uint32_t dir = uint32_t(F[4] | F[5] << 8 | F[6] << 16 | uint32_t(F[7]) << 24);
    const int count = F[dir] | F[dir + 1] << 8;
    for (int i = 0; i < count; ++i) {
      const size_t e = dir + 2 + size_t(i) * 12;
      if ((F[e] | F[e + 1] << 8) != Tag) continue;
      for (size_t k = 0; k < (Offset == 2 ? 2u : 4u); ++k) F[e + Offset + k] = uint8_t(Value >> (8 * k));
      return;
    }
    ADD_FAILURE() << "no tag " << Tag;
  };
  struct TCase {
    const char* Name;
    int Orientation;  // 0: no tag
    bool OutsideTag, UnknownType;
    int32_t Exif, Width;
  };
  const TCase cases[] = {
      {"no tag", 0, false, false, 0, 2},
      {"a tag pointing outside the file", 0, true, false, 0, 2},
      {"an orientation of unknown type", 6, false, true, 0, 2},
      {"upright", 1, false, false, 1, 2},
      {"turned", 6, false, false, 1, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TiffBuilder b;
    const uint32_t at = b.AddData({1, 2, 3, 4, 5, 6});
    b.Long(256, {2});
    b.Long(257, {3});
    b.Short(258, {8});
    b.Short(259, {1});
    b.Short(262, {1});
    b.Long(273, {at});
    b.Long(279, {6});
    if (c.Orientation) b.Short(274, {uint32_t(c.Orientation)});
    if (c.OutsideTag) b.Ascii(270, "a description stored after the directory");
    std::vector<uint8_t> f = b.Build();
    if (c.OutsideTag) patch(f, 270, 8, 0x7FFFFFF0u);
    if (c.UnknownType) patch(f, 274, 2, 0x4000);
    auto r = LoadBytes(f, LoadOptions{.IgnoreAlpha = true, .AdjustOrientation = true});
    ASSERT_FALSE(r->Aborted);
    EXPECT_EQ(r->Bitmap->Width(), c.Width);
    EXPECT_EQ(r->Params->EXIF_Orientation(), c.Exif);
    EXPECT_EQ(r->Params->TIFF_Orientation(), 1);
  }
}

TEST(TiffReader, ZeroSizeAbortsOutsideThumbnailMode) {
  auto r = LoadBytes(GreyPage(0, 3, {1, 2, 3}));
  EXPECT_TRUE(r->Aborted);
}

TEST(TiffReader, ExifThumbnailSizeLimit) {
  struct Case {
    int32_t W, H;
    bool Refused;
  } cases[] = {{1025, 100, true}, {100, 1025, true}, {1024, 1024, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> px(size_t(c.W) * c.H, 7);
    LoadOptions o;
    o.ExifThumb = true;
    o.IgnoreAlpha = true;
    auto r = LoadBytes(GreyPage(c.W, c.H, px), o);
    EXPECT_EQ(r->Aborted, c.Refused) << c.W << "x" << c.H;
  }
}

TEST(TiffReader, ExifDataModeTakesMainDirectoryAsExif) {
  TiffBuilder b;
  b.Short(274, {6});
  b.Ascii(271, "Maker");
  b.Short(34855, {400});  // ISO speed, an EXIF tag in the main directory
  auto r = LoadBytes(b.Build(), LoadOptions{.ParamsOnly = true, .IgnoreAlpha = true, .ExifData = true});
  // No image size: the parameters-only pass aborts, the values are there.
  EXPECT_TRUE(r->Aborted);
  EXPECT_EQ(r->Params->EXIF_Make, "Maker");
  EXPECT_EQ(r->Pages, 1);
}

TEST(TiffReader, HostileOffsetsAndSizesFailCleanly) {
  struct Case {
    const char* Name;
    uint32_t Width, Height, Offset, Count;
    uint16_t Compression;
  } cases[] = {
      {"offset beyond the file", 4, 4, 0x7FFFFFF0u, 16, 1},
      {"count beyond the file", 4, 4, 8, 0xFFFFFFF0u, 5},
      {"huge page, tiny LZW data", 200000, 200000, 8, 4, 5},
      {"huge page, uncompressed", 60000, 60000, 8, 16, 1},
      {"huge width", 0x7FFFFFFF, 1, 8, 16, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TiffBuilder b;
    b.AddData(std::vector<uint8_t>(16, 0x80));
    b.Long(256, {c.Width});
    b.Long(257, {c.Height});
    b.Short(258, {8});
    b.Short(259, {c.Compression});
    b.Short(262, {1});
    b.Long(273, {c.Offset});
    b.Long(279, {c.Count});
    auto r = LoadBytes(b.Build());
    // Either refused or decoded as far as the data go; never a crash.
    if (!r->Aborted) {
      EXPECT_LE(int64_t(r->Bitmap->Width()) * r->Bitmap->Height(), int64_t(64) << 20);
    }
  }
}

// A strip whose codes the LZW decoder refuses stops the page with a reason;
// the rows before it stay. Chunky and planar strips alike.
TEST(TiffReader, CorruptLZWStripStopsWithItsReason) {
  // Clear, 'a', then 259 two past the next free entry (9-bit codes, most
  // significant bit first), End-of-Information.
  const std::vector<uint8_t> corrupt = {0x80, 0x18, 0x60, 0x70, 0x10};
  for (const uint32_t planar : {1u, 2u}) {
    SCOPED_TRACE(planar);
    TiffBuilder b;
    const uint32_t at = b.AddData(corrupt);
    const uint32_t strips = planar == 2 ? 3 : 1;
    b.Long(256, {4});
    b.Long(257, {1});
    b.Short(258, {8, 8, 8});
    b.Short(259, {5});
    b.Short(262, {2});
    b.Long(273, std::vector<uint32_t>(strips, at));
    b.Short(277, {3});
    b.Long(278, {1});
    b.Long(279, std::vector<uint32_t>(strips, uint32_t(corrupt.size())));
    b.Short(284, {planar});
    ProgressTakeFailure();
    auto r = LoadBytes(b.Build());
    EXPECT_TRUE(r->Aborted);
    EXPECT_EQ(ProgressTakeFailure(), "Corrupt TIFF LZW data");
  }
}

// Pages the reader cannot decode for a reason other than damage say which.
TEST(TiffReader, VariantsItCannotReadSayWhy) {
  struct Case {
    const char* Name;
    uint16_t Compression;
    bool Tiled;
    const char* Reason;
  } cases[] = {
      {"unknown compression", 40000, false, "TIFF compression the reader does not know"},
      {"tiles of separate planes", 1, true, "TIFF tiles of separate planes are not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t> px(16 * 16, 0x40);
    TiffBuilder b;
    const uint32_t at = b.AddData(px);
    b.Long(256, {16});
    b.Long(257, {16});
    b.Short(258, {8, 8, 8});
    b.Short(259, {c.Compression});
    b.Short(262, {2});
    b.Short(277, {3});
    b.Short(284, {2});
    if (c.Tiled) {
      b.Long(322, {16});
      b.Long(323, {16});
      b.Long(324, {at, at, at});
      b.Long(325, {256, 256, 256});
    } else {
      b.Long(273, {at, at, at});
      b.Long(278, {16});
      b.Long(279, {256, 256, 256});
    }
    ProgressTakeFailure();
    const std::vector<uint8_t> file = b.Build();
    TReadOnlyMemoryStream stream(file.data(), int64_t(file.size()));
    TIEBitmap bitmap;
    TIOParams params;
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    IEReadTIFFImageStream(&stream, &bitmap, &params, progress, false);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(ProgressTakeFailure(), c.Reason);
  }
}

TEST(TiffReader, StripsWithoutOffsetsAbort) {
  TiffBuilder b;
  b.Long(256, {4});
  b.Long(257, {4});
  b.Short(258, {8});
  b.Short(262, {1});
  auto r = LoadBytes(b.Build());
  EXPECT_TRUE(r->Aborted);
}

// Every TIFF of the hostile and valid sample images loads or fails cleanly.
TEST(TiffReader, SampleImagesLoadOrFailCleanly) {
  const QString root = "/usr/libexec/installed-tests/gdk-pixbuf/test-images";
  if (!QDir(root).exists()) GTEST_SKIP() << "gdk-pixbuf test images missing";
  QDirIterator it(root, {"*.tif", "*.tiff", "*.TIF", "*.TIFF"}, QDir::Files, QDirIterator::Subdirectories);
  int n = 0;
  while (it.hasNext()) {
    const QString f = it.next();
    SCOPED_TRACE(f.toStdString());
    const std::vector<uint8_t> bytes = ReadFileBytes(f.toStdString());
    for (bool native : {false, true}) {
      try {
        auto r = LoadBytes(bytes, LoadOptions{.Native = native});
        (void)r;
      } catch (const EIEException&) {
      }
    }
    ++n;
  }
  EXPECT_GT(n, 0);
}

}  // namespace

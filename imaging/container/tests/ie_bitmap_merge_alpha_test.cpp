// Merging one container onto another through alpha: the per-pixel golden
// values, the geometry of the merged area, the source and destination
// formats, and Qt's own source-over composition (QPainter on premultiplied 16-bit
// images) as an independent check of the arithmetic.
#include "imaging/container/ie_bitmap.h"

#include "container_test_support.h"
#include "placed_image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Pixel (x, y) of a coordinate image: r = x, g = y, b = 1.
TRGB Coord(int32_t x, int32_t y) { return TRGB{1, uint8_t(y), uint8_t(x)}; }

void PaintCoords(TIEBitmap& b) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) b.SetPixels(x, y, Coord(x, y));
}


// A fixed pseudo-random byte sequence.
struct Bytes {
  uint32_t State;
  uint8_t Next() {
    State = State * 1664525u + 1013904223u;
    return uint8_t(State >> 24);
  }
};

class MergeAlphaTest : public ContainerSettingsTest {};

// ---- One pixel -----------------------------------------------------------------------

struct PixelCase {
  const char* Name;
  bool InnerAlpha;  // ie32RGB with iaRGBA, else ie24RGB with an alpha channel
  uint8_t Source, SourceAlpha, Dest, DestAlpha;
  int32_t Transparency;
  double Opacity;
  uint8_t Colour, Alpha;  // every channel of the result
};

void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.Name; }

class MergePixelTest : public MergeAlphaTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(MergePixelTest, GivesTheCompositedValue) {
  const PixelCase& c = GetParam();
  TIEBitmap src, dst;
  Place(src, 1, 1, ie24RGB);
  src.SetPixels(0, 0, {c.Source, c.Source, c.Source});
  src.SetAlpha(0, 0, c.SourceAlpha);
  if (c.InnerAlpha) {
    Place(dst, 1, 1, ie32RGB);
    dst.SetAlphaLocation(iaRGBA);
    ASSERT_EQ(dst.AlphaLocation(), iaRGBA);
    dst.SetPixels_ie32RGB(0, 0, {c.Dest, c.Dest, c.Dest, c.DestAlpha});
  } else {
    Place(dst, 1, 1, ie24RGB);
    dst.SetPixels(0, 0, {c.Dest, c.Dest, c.Dest});
    dst.SetAlpha(0, 0, c.DestAlpha);
  }
  ChangeCounter changes(dst);
  dst.MergeWithAlpha(&src, 0, 0, -1, -1, c.Transparency, rfNone, ielNormal, false, 0, 0, c.Opacity);
  const TRGB colour = dst.GetPixels(0, 0);
  EXPECT_EQ(colour, (TRGB{c.Colour, c.Colour, c.Colour}));
  const uint8_t alpha = c.InnerAlpha ? dst.GetPixels_ie32RGB(0, 0).a : dst.GetAlpha(0, 0);
  EXPECT_EQ(alpha, c.Alpha);
  EXPECT_EQ(changes.Count, 1);
}

const PixelCase kPixelCases[] = {
    {"OpaqueSourceWins", false, 200, 255, 100, 17, 255, 1.0, 200, 255},
    {"OpaqueSourceWinsInner", true, 200, 255, 100, 17, 255, 1.0, 200, 255},
    {"TransparentSourceKeepsDest", false, 200, 0, 100, 90, 255, 1.0, 100, 90},
    // Nothing covers the pixel: the blended colour with alpha 0, but an
    // RGBA pixel stays as it was.
    {"BothTransparent", false, 200, 0, 100, 0, 255, 1.0, 200, 0},
    {"BothTransparentInner", true, 200, 0, 100, 0, 255, 1.0, 100, 0},
    {"HalfOverOpaque", false, 200, 128, 100, 255, 255, 1.0, 150, 255},  // Round(100 + 100 x 128/255)
    {"HalfOverOpaqueInner", true, 200, 128, 100, 255, 255, 1.0, 150, 255},
    {"TransparencyCapsTheAlpha", false, 200, 200, 100, 255, 100, 1.0, 139, 255},
    {"OpacityHalvesIt", false, 200, 200, 100, 255, 255, 0.5, 139, 255},
    {"CapOverTransparent", false, 200, 200, 100, 0, 100, 1.0, 200, 100},
    {"HalfOpacityOverOpaque", false, 200, 255, 100, 255, 255, 0.5, 150, 255},
    // Coverage adds up: 0.5 + 0.5 x 127 / 255.
    {"HalfAlphaOverHalfAlpha", false, 0, 255, 255, 127, 255, 0.5, 85, 191},
    // Out-of-range arguments are held at their ends.
    {"OpacityAboveOneIsOne", false, 200, 255, 100, 0, 255, 7.0, 200, 255},
    {"NegativeOpacityIsZero", false, 200, 255, 100, 60, 255, -1.0, 100, 60},
};

INSTANTIATE_TEST_SUITE_P(Golden, MergePixelTest, ::testing::ValuesIn(kPixelCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Geometry -------------------------------------------------------------------------

struct AreaCase {
  const char* Name;
  int32_t DstX, DstY, DstWidth, DstHeight, SrcX, SrcY;
  // Where the source lands: destination start and size, and the source start.
  int32_t ToX, ToY, Width, Height, FromX, FromY;
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.Name; }

class MergeAreaTest : public MergeAlphaTest, public ::testing::WithParamInterface<std::tuple<AreaCase, TIELocation>> {};

// An opaque 20 x 10 coordinate source over a black 16 x 12 destination.
TEST_P(MergeAreaTest, MergesExactlyTheArea) {
  const auto& [c, where] = GetParam();
  TIEBitmap src, dst;
  Place(src, 20, 10, ie24RGB, where);
  PaintCoords(src);
  Place(dst, 16, 12, ie24RGB, where);
  ChangeCounter changes(dst);
  dst.MergeWithAlpha(&src, c.DstX, c.DstY, c.DstWidth, c.DstHeight, 255, rfNone, ielNormal, false, c.SrcX, c.SrcY,
                     1.0);
  EXPECT_EQ(changes.Count, 1);
  for (int32_t y = 0; y < dst.Height(); ++y)
    for (int32_t x = 0; x < dst.Width(); ++x) {
      const bool inside = x >= c.ToX && x < c.ToX + c.Width && y >= c.ToY && y < c.ToY + c.Height;
      const TRGB expected = inside ? Coord(c.FromX + x - c.ToX, c.FromY + y - c.ToY) : TRGB{};
      ASSERT_EQ(dst.GetPixels(x, y), expected) << "at " << x << ", " << y;
    }
}

const AreaCase kAreaCases[] = {
    {"WholeSourceCutByTheDest", 0, 0, -1, -1, 0, 0, 0, 0, 16, 10, 0, 0},
    {"NegativeStartSkipsColumns", -10, 0, -1, -1, 0, 0, 0, 0, 10, 10, 10, 0},
    {"NegativeStartSkipsRows", 2, -4, 5, -1, 0, 0, 2, 0, 5, 6, 0, 4},
    {"SizedArea", 3, 2, 4, 5, 6, 1, 3, 2, 4, 5, 6, 1},
    {"StartBeyondTheDest", 16, 0, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0},
    // The area also ends where the source does: no column past it is read.
    {"CutAtTheSourcesEdge", 0, 0, -1, -1, 15, 3, 0, 0, 5, 7, 15, 3},
    {"NegativeSourceStart", 0, 0, 6, 6, -2, -3, 2, 3, 4, 3, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, MergeAreaTest,
                         ::testing::Combine(::testing::ValuesIn(kAreaCases), ::testing::Values(ieMemory, ieFile)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) == ieFile ? "InFile" : "InMemory");
                         });

TEST_F(MergeAlphaTest, ASourceWithoutAlphaGainsAnOpaqueChannel) {
  TIEBitmap src, dst;
  Place(src, 3, 3, ie24RGB, ieMemory, double(clWhite));
  Place(dst, 3, 3, ie24RGB);
  // Resample with the source's own size: the source itself is merged.
  dst.MergeWithAlpha(&src, 0, 0, 3, 3, 255, rfBicubic, ielNormal, true, 0, 0, 1.0);
  ASSERT_TRUE(src.HasAlphaChannel(false));
  EXPECT_TRUE(src.AlphaChannelOpt()->SyncFull());
  EXPECT_EQ(dst.GetPixels(2, 2), (TRGB{255, 255, 255}));
  // The destination's channel is still fully opaque, and says so.
  ASSERT_TRUE(dst.HasAlphaChannel(false));
  EXPECT_TRUE(dst.AlphaChannelOpt()->Full());
}

TEST_F(MergeAlphaTest, TransparencyClearsTheDestinationsFull) {
  TIEBitmap src, dst;
  Place(src, 2, 2, ie24RGB);
  src.AlphaChannel()->Fill(0.0);
  Place(dst, 2, 2, ie24RGB);
  dst.AlphaChannel()->Fill(0.0);
  dst.AlphaChannelOpt()->SetFull(true);  // stale
  dst.MergeWithAlpha(&src);
  EXPECT_FALSE(dst.AlphaChannelOpt()->Full());
}

TEST_F(MergeAlphaTest, OnlyRGBSourcesAreAccepted) {
  TIEBitmap grey, dst;
  Place(grey, 2, 2, ie8g);
  Place(dst, 4, 4, ie24RGB, ieMemory, double(clRed));
  try {
    dst.MergeWithAlpha(&grey);
    FAIL() << "an ie8g source was merged";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Unsupported pixel format");
  }
  EXPECT_EQ(dst.GetPixels(0, 0), (TRGB{0, 0, 255}));
  // Nothing to merge, nothing refused.
  EXPECT_NO_THROW(dst.MergeWithAlpha(&grey, 10, 10));
}

TEST_F(MergeAlphaTest, RGBASourcesGiveTheirFourthByte) {
  TIEBitmap src, dst;
  Place(src, 1, 1, ie32RGB);
  src.SetPixels_ie32RGB(0, 0, {200, 200, 200, 128});
  Place(dst, 1, 1, ie24RGB);
  dst.SetPixels(0, 0, {100, 100, 100});
  dst.MergeWithAlpha(&src);
  EXPECT_EQ(dst.GetPixels(0, 0), (TRGB{150, 150, 150}));
}

TEST_F(MergeAlphaTest, OtherDestinationsGoThroughTheirPixelAccessors) {
  TIEBitmap src, dst;
  Place(src, 2, 1, ie24RGB);
  src.SetPixels(1, 0, {10, 20, 200});
  Place(dst, 2, 1, ie48RGB);
  dst.MergeWithAlpha(&src);
  EXPECT_EQ(dst.GetPixels(1, 0), (TRGB{10, 20, 200}));
  EXPECT_EQ(dst.GetAlpha(1, 0), 255);
}

TEST_F(MergeAlphaTest, MergingOntoItselfReadsTheOriginal) {
  TIEBitmap b;
  Place(b, 6, 3, ie24RGB);
  PaintCoords(b);
  b.MergeWithAlpha(&b, 1, 0);
  for (int32_t x = 1; x < 6; ++x) EXPECT_EQ(b.GetPixels(x, 2), Coord(x - 1, 2)) << "column " << x;
}

TEST_F(MergeAlphaTest, ResamplingMergesTheScaledSource) {
  TIEBitmap src, dst;
  Place(src, 2, 2, ie24RGB);
  src.SetPixels(1, 1, {0, 0, 255});
  Place(dst, 4, 4, ie24RGB);
  try {
    dst.MergeWithAlpha(&src, 0, 0, 4, 4, 255, rfNone, ielNormal, true, 0, 0, 1.0);
  } catch (const EIEException& e) {
    // The resampler belongs to the processing engine, which may not be linked yet.
    if (std::strstr(e.what(), "yet")) GTEST_SKIP() << e.what();
    throw;
  }
  // Nearest neighbour: each source pixel covers two by two.
  EXPECT_EQ(dst.GetPixels(3, 2), (TRGB{0, 0, 255}));
  EXPECT_EQ(dst.GetPixels(1, 1), (TRGB{0, 0, 0}));
  EXPECT_EQ(src.Width(), 2);  // the source itself stays
}

// ---- Against Qt's composition ------------------------------------------------------------

struct OracleCase {
  const char* Name;
  bool InnerAlpha;
  int32_t DstX, DstY, SrcX, SrcY, Transparency;
  double Opacity;
  TIERenderOperation Operation;
  QPainter::CompositionMode Mode;
  bool OpaqueDest;  // the blend modes agree with Qt's only over opaque pixels
};

void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.Name; }

class MergeQtOracleTest : public MergeAlphaTest, public ::testing::WithParamInterface<OracleCase> {};

QImage ToQImage(TIEBitmap& b, bool inner, int32_t cap) {
  QImage q(b.Width(), b.Height(), QImage::Format_RGBA64_Premultiplied);
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const TRGB c = b.GetPixels(x, y);
      const int a = std::min<int>(inner ? b.GetPixels_ie32RGB(x, y).a : b.GetAlpha(x, y), cap);
      q.setPixelColor(x, y, QColor(c.r, c.g, c.b, a));
    }
  return q;
}

void Randomise(TIEBitmap& b, bool inner, Bytes& bytes, bool opaque) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const TRGB c{bytes.Next(), bytes.Next(), bytes.Next()};
      uint8_t a = bytes.Next();
      // Plenty of the two ends, where mistakes show first.
      if (a < 40) a = 0;
      if (a > 215 || opaque) a = 255;
      if (inner)
        b.SetPixels_ie32RGB(x, y, {c.b, c.g, c.r, a});
      else {
        b.SetPixels(x, y, c);
        b.SetAlpha(x, y, a);
      }
    }
}

TEST_P(MergeQtOracleTest, AgreesWithQPainter) {
  const OracleCase& c = GetParam();
  Bytes bytes{12345};
  TIEBitmap src, dst;
  Place(src, 13, 11, ie24RGB);
  Randomise(src, false, bytes, false);
  Place(dst, 16, 12, c.InnerAlpha ? ie32RGB : ie24RGB);
  if (c.InnerAlpha) dst.SetAlphaLocation(iaRGBA);
  Randomise(dst, c.InnerAlpha, bytes, c.OpaqueDest);

  const QImage source = ToQImage(src, false, c.Transparency);
  QImage expected = ToQImage(dst, c.InnerAlpha, 255);
  {
    QPainter p(&expected);
    p.setCompositionMode(c.Mode);
    p.setOpacity(c.Opacity);
    p.drawImage(QPoint(c.DstX, c.DstY), source, QRect(c.SrcX, c.SrcY, source.width() - c.SrcX,
                                                       source.height() - c.SrcY));
  }
  dst.MergeWithAlpha(&src, c.DstX, c.DstY, -1, -1, c.Transparency, rfNone, c.Operation, false, c.SrcX, c.SrcY,
                     c.Opacity);

  int compared = 0;
  for (int32_t y = 0; y < dst.Height(); ++y)
    for (int32_t x = 0; x < dst.Width(); ++x) {
      const QRgba64 e = expected.pixelColor(x, y).rgba64();
      const int ea = int(std::lround(e.alpha() / 257.0));
      const int a = c.InnerAlpha ? dst.GetPixels_ie32RGB(x, y).a : dst.GetAlpha(x, y);
      ASSERT_NEAR(a, ea, 1) << "alpha at " << x << ", " << y;
      // A colour means little under (almost) no coverage.
      if (ea < 8) continue;
      const TRGB got = dst.GetPixels(x, y);
      ASSERT_NEAR(got.r, std::lround(e.red() / 257.0), 1) << "red at " << x << ", " << y;
      ASSERT_NEAR(got.g, std::lround(e.green() / 257.0), 1) << "green at " << x << ", " << y;
      ASSERT_NEAR(got.b, std::lround(e.blue() / 257.0), 1) << "blue at " << x << ", " << y;
      ++compared;
    }
  EXPECT_GT(compared, 100);
}

const OracleCase kOracleCases[] = {
    {"SourceOver", false, 0, 0, 0, 0, 255, 1.0, ielNormal, QPainter::CompositionMode_SourceOver, false},
    {"SourceOverInner", true, 0, 0, 0, 0, 255, 1.0, ielNormal, QPainter::CompositionMode_SourceOver, false},
    {"Shifted", false, 4, -3, 2, 1, 255, 1.0, ielNormal, QPainter::CompositionMode_SourceOver, false},
    {"Capped", false, 0, 0, 0, 0, 120, 1.0, ielNormal, QPainter::CompositionMode_SourceOver, false},
    {"Opacity", false, -2, 2, 0, 0, 255, 0.375, ielNormal, QPainter::CompositionMode_SourceOver, false},
    {"OpacityInner", true, 1, 1, 0, 0, 200, 0.625, ielNormal, QPainter::CompositionMode_SourceOver, false},
    {"Lighten", false, 0, 0, 0, 0, 255, 0.75, ielMAX, QPainter::CompositionMode_Lighten, true},
    {"Darken", false, 0, 0, 0, 0, 255, 1.0, ielMIN, QPainter::CompositionMode_Darken, true},
};

INSTANTIATE_TEST_SUITE_P(Modes, MergeQtOracleTest, ::testing::ValuesIn(kOracleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

// Scaled rendering into a 24-bit container: argument checks, clipping, the
// update rectangle, the column and row tables, and the two sampling routes,
// checked against Qt's scaler and plain reference loops.
#include "imaging/container/ie_bitmap.h"
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

void FillRandom(TIEBitmap& b, uint32_t Seed) {
  std::mt19937 rng(Seed);
  const int64_t bytes = (int64_t(b.Width()) * b.BitCount() + 7) / 8;
  for (int32_t y = 0; y < b.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    for (int64_t i = 0; i < bytes; ++i) row[i] = uint8_t(rng());
  }
}

TRGB At(TIEBitmap& b, int32_t x, int32_t y) {
  TRGB p;
  std::memcpy(&p, static_cast<uint8_t*>(b.GetScanline(y)) + size_t(x) * 3, 3);
  return p;
}

// Every destination pixel, to tell what a call wrote.
std::vector<uint8_t> Snapshot(TIEBitmap& b) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < b.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    out.insert(out.end(), row, row + size_t(b.Width()) * 3);
  }
  return out;
}

class RenderFront : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fSrc.Allocate(37, 23, ie24RGB, 0, 255));
    FillRandom(fSrc, 1);
    ASSERT_TRUE(fDest.Allocate(50, 40, ie24RGB, 0, 255));
    std::memset(fDest.GetScanline(0), 0, 3);
    fDest.SetOnChanged([this](TObject*) { ++fChanges; });
  }
  void Render(int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc, int32_t ySrc, int32_t dxSrc,
              int32_t dySrc, TResampleFilter Filter = rfNone, const TRect* UpdRect = nullptr) {
    fSrc.RenderToTIEBitmap(&fDest, nullptr, nullptr, UpdRect, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc,
                           false, false, 255, Filter, true, ielNormal, 1.0);
  }
  TIEBitmap fSrc, fDest;
  int fChanges = 0;
};

struct EmptyCase {
  int32_t dxDst, dyDst, dxSrc, dySrc, xDst, yDst;
};

class RenderNothing : public RenderFront, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(RenderNothing, DrawsNothingAndDoesNotNotify) {
  const EmptyCase c = GetParam();
  const auto before = Snapshot(fDest);
  Render(c.xDst, c.yDst, c.dxDst, c.dyDst, 0, 0, c.dxSrc, c.dySrc);
  EXPECT_EQ(Snapshot(fDest), before);
  EXPECT_EQ(fChanges, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, RenderNothing,
                         ::testing::Values(EmptyCase{0, 10, 10, 10, 0, 0}, EmptyCase{10, -1, 10, 10, 0, 0},
                                           EmptyCase{10, 10, 0, 10, 0, 0}, EmptyCase{10, 10, 10, -5, 0, 0},
                                           EmptyCase{10, 10, 10, 10, 50, 0},   // right of the destination
                                           EmptyCase{10, 10, 10, 10, 0, 40},   // below it
                                           EmptyCase{10, 10, 10, 10, -10, 0},  // ends left of it
                                           EmptyCase{10, 10, 10, 10, -2147483647, -2147483647}));

TEST_F(RenderFront, RefusesANon24BitDestinationAndRestoresAccess) {
  TIEBitmap grey(10, 10, ie8g, 0, 255);
  fSrc.SetAccess(iedRead | iedWrite);
  try {
    fSrc.RenderToTIEBitmapEx(&grey, 0, 0, 10, 10, 0, 0, 10, 10, false);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Dest bitmap must be ie24RGB");
  }
  EXPECT_EQ(fSrc.Access(), iedRead | iedWrite);
}

struct Geometry {
  int32_t xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc;
};

class RenderNearest : public RenderFront, public ::testing::WithParamInterface<Geometry> {};

// Rectangles inside both images: destination pixel (x, y) shows source
// column Trunc((x - xDst) x dxSrc / dxDst + xSrc), row likewise.
TEST_P(RenderNearest, MatchesThePlainSamplingLoop) {
  const Geometry g = GetParam();
  const auto before = Snapshot(fDest);
  Render(g.xDst, g.yDst, g.dxDst, g.dyDst, g.xSrc, g.ySrc, g.dxSrc, g.dySrc);
  EXPECT_EQ(fChanges, 1);
  const double sx = double(g.dxSrc) / g.dxDst, sy = double(g.dySrc) / g.dyDst;
  for (int32_t y = 0; y < fDest.Height(); ++y)
    for (int32_t x = 0; x < fDest.Width(); ++x) {
      const bool inside = x >= g.xDst && x < g.xDst + g.dxDst && y >= g.yDst && y < g.yDst + g.dyDst;
      TRGB expect;
      if (inside) {
        const int32_t c = std::min(int32_t(std::trunc((x - g.xDst) * sx + g.xSrc)), fSrc.Width() - 1);
        const int32_t r = std::min(int32_t(std::trunc((y - g.yDst) * sy + g.ySrc)), fSrc.Height() - 1);
        expect = At(fSrc, c, r);
      } else {
        std::memcpy(&expect, &before[(size_t(y) * fDest.Width() + x) * 3], 3);
      }
      ASSERT_EQ(At(fDest, x, y), expect) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RenderNearest,
                         ::testing::Values(Geometry{0, 0, 37, 23, 0, 0, 37, 23},    // 1:1 row copies
                                           Geometry{5, 7, 20, 10, 3, 4, 20, 10},    // 1:1 offset
                                           Geometry{0, 0, 50, 40, 0, 0, 37, 23},    // enlarged
                                           Geometry{2, 3, 12, 9, 0, 0, 37, 23},     // reduced
                                           Geometry{1, 1, 48, 5, 10, 2, 7, 19},     // mixed
                                           Geometry{0, 0, 49, 39, 36, 22, 1, 1}));  // one pixel everywhere

TEST_F(RenderFront, IntegerEnlargementMatchesQtFastScaling) {
  TIEBitmap big(37 * 3, 23 * 3, ie24RGB, 0, 255);
  fSrc.RenderToTIEBitmapEx(&big, 0, 0, 37 * 3, 23 * 3, 0, 0, 37, 23, false);
  QImage q(37, 23, QImage::Format_BGR888);
  for (int y = 0; y < 23; ++y) std::memcpy(q.scanLine(y), fSrc.GetScanline(y), 37 * 3);
  // Format_BGR888 keeps b, g, r in memory, as our rows do.
  const QImage scaled = q.scaled(37 * 3, 23 * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  ASSERT_EQ(scaled.format(), QImage::Format_BGR888);
  for (int y = 0; y < 23 * 3; ++y)
    ASSERT_EQ(std::memcmp(scaled.constScanLine(y), big.GetScanline(y), 37 * 3 * 3), 0) << "row " << y;
}

TEST_F(RenderFront, LeftClipRemovesRoundedSourceColumns) {
  // 2:1 reduction drawn from xDst = -3: destination column 0 shows source
  // column xSrc + Round(3 x 2) = 6.
  TIEBitmap wide(40, 10, ie24RGB, 0, 255);
  FillRandom(wide, 2);
  wide.RenderToTIEBitmap(&fDest, nullptr, nullptr, nullptr, -3, 0, 20, 5, 0, 0, 40, 10, false, false, 255, rfNone,
                         true, ielNormal, 1.0);
  for (int x = 0; x < 17; ++x) EXPECT_EQ(At(fDest, x, 0), At(wide, 6 + 2 * x, 0)) << x;
}

TEST_F(RenderFront, UpdateRectangleLimitsTheWrittenPixels) {
  TIEBitmap d(100, 100, ie24RGB, 0, 255);
  TIEBitmap s(100, 100, ie24RGB, 0, 255);
  FillRandom(s, 3);
  const TRect upd{10, 10, 19, 19};
  s.RenderToTIEBitmap(&d, nullptr, nullptr, &upd, 0, 0, 100, 100, 0, 0, 100, 100, false, false, 255, rfNone, true,
                      ielNormal, 1.0);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const bool in = x >= 10 && x <= 19 && y >= 10 && y <= 19;
      ASSERT_EQ(At(d, x, y), in ? At(s, x, y) : TRGB{}) << x << "," << y;
    }
}

TEST_F(RenderFront, FilterWithEqualSizesTakesTheNearestRoute) {
  Render(0, 0, 37, 23, 0, 0, 37, 23, rfLanczos3);
  for (int y = 0; y < 23; ++y) ASSERT_EQ(std::memcmp(fDest.GetScanline(y), fSrc.GetScanline(y), 37 * 3), 0);
}

TEST_F(RenderFront, TablesHandedBackDrawTheSamePixelsAgain) {
  TIEArrayOfInteger xl, yl;
  fSrc.RenderToTIEBitmap(&fDest, &xl, &yl, nullptr, 2, 3, 45, 30, 1, 1, 30, 20, false, false, 255, rfNone, false,
                         ielNormal, 1.0);
  ASSERT_FALSE(xl.empty());
  ASSERT_FALSE(yl.empty());
  const auto first = Snapshot(fDest);
  const auto xCopy = xl, yCopy = yl;
  TIEBitmap again(50, 40, ie24RGB, 0, 255);
  fSrc.RenderToTIEBitmap(&again, &xl, &yl, nullptr, 2, 3, 45, 30, 1, 1, 30, 20, false, false, 255, rfNone, false,
                         ielNormal, 1.0);
  EXPECT_EQ(Snapshot(again), first);
  EXPECT_EQ(xl, xCopy);  // the caller's tables stay as they were
  EXPECT_EQ(yl, yCopy);
}

TEST_F(RenderFront, CallerTablesOutsideTheSourceAreNotFollowed) {
  TIEArrayOfInteger xl(50, 1000), yl(2, -5);  // far outside, and too short
  fSrc.RenderToTIEBitmap(&fDest, &xl, &yl, nullptr, 0, 0, 37, 23, 0, 0, 37, 23, false, false, 128, rfNone, true,
                         ielNormal, 1.0);
  EXPECT_EQ(fChanges, 1);  // drawn with tables of its own; nothing read outside
}

TEST_F(RenderFront, FullAlphaChannelTakesThePlainStage) {
  fSrc.AlphaChannel()->Fill(255.0);
  fSrc.AlphaChannel()->SetFull(true);
  fSrc.RenderToTIEBitmapEx(&fDest, 0, 0, 37, 23, 0, 0, 37, 23, true);
  for (int y = 0; y < 23; ++y) ASSERT_EQ(std::memcmp(fDest.GetScanline(y), fSrc.GetScanline(y), 37 * 3), 0);
}

TEST_F(RenderFront, VirtualSourceWithoutHandlerOrProviderDrawsNothing) {
  TIEBitmap v(10, 10, ie24RGB, 0, 255);
  v.SetOnRenderVirtualPixel([](TObject*, int32_t, int32_t, void* out) { std::memset(out, 9, 3); });
  ASSERT_TRUE(v.IsVirtual());
  v.RenderToTIEBitmapEx(&fDest, 0, 0, 10, 10, 0, 0, 10, 10, false);
  EXPECT_EQ(At(fDest, 3, 3), (TRGB{9, 9, 9}));
  v.SetOnRenderVirtualPixel(nullptr);
}

// Only a paint event may swallow a failure; rendering into a container is
// also a step of processing and copying, whose callers must hear of it.
TEST_F(RenderFront, FailingPixelSourceReachesTheCaller) {
  TIEBitmap v(10, 10, ie24RGB, 0, 255);
  v.SetOnRenderVirtualPixel([](TObject*, int32_t, int32_t, void*) { throw EIEException("pixel source failed"); });
  ASSERT_TRUE(v.IsVirtual());
  try {
    v.RenderToTIEBitmapEx(&fDest, 0, 0, 10, 10, 0, 0, 10, 10, false);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "pixel source failed");
  }
  v.SetOnRenderVirtualPixel(nullptr);
}

// ---- Filtered route ----

TEST(RenderFiltered, BoxReductionAveragesEachBlock) {
  TIEBitmap s(40, 30, ie24RGB, 0, 255);
  FillRandom(s, 4);
  TIEBitmap d(20, 15, ie24RGB, 0, 255);
  s.RenderToTIEBitmapEx(&d, 0, 0, 20, 15, 0, 0, 40, 30, false, 255, rfWICFant);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) {
      const uint8_t* r0 = static_cast<uint8_t*>(s.GetScanline(2 * y)) + 6 * x;
      uint8_t r0c[6];
      std::memcpy(r0c, r0, 6);
      const uint8_t* r1 = static_cast<uint8_t*>(s.GetScanline(2 * y + 1)) + 6 * x;
      const TRGB got = At(d, x, y);
      const uint8_t* g = reinterpret_cast<const uint8_t*>(&got);
      for (int c = 0; c < 3; ++c) {
        const int sum = r0c[c] + r0c[3 + c] + r1[c] + r1[3 + c];
        ASSERT_NEAR(g[c], (sum + 2) / 4, 1) << x << "," << y << " channel " << c;
      }
    }
}

// Reducing 5 columns to 2, each target pixel covers two and a half source
// pixels: the middle one counts half in each. Fast linear reduces the same
// way as the area average.
TEST(RenderFiltered, FractionalReductionWeighsEdgePixelsByCoverage) {
  TIEBitmap s(5, 1, ie8g, 0, 255);
  const uint8_t values[5] = {0, 50, 100, 150, 250};
  std::memcpy(s.GetScanline(0), values, 5);
  // The same row as 32-bit pixels, whose fourth byte shows nothing.
  TIEBitmap s32(5, 1, ie32RGB, 0, 255);
  for (int x = 0; x < 5; ++x) std::memset(static_cast<uint8_t*>(s32.GetScanline(0)) + 4 * x, values[x], 4);
  for (TIEBitmap* src : {&s, &s32})
    for (TResampleFilter filter : {rfWICFant, rfFastLinear}) {
      TIEBitmap d(2, 1, ie24RGB, 0, 255);
      src->RenderToTIEBitmapEx(&d, 0, 0, 2, 1, 0, 0, 5, 1, false, 255, filter);
      EXPECT_EQ(At(d, 0, 0), (TRGB{40, 40, 40})) << int(filter) << " " << int(src->PixelFormat());
      EXPECT_EQ(At(d, 1, 0), (TRGB{180, 180, 180})) << int(filter) << " " << int(src->PixelFormat());
    }
}

struct ReductionCase {
  int32_t SrcW, SrcH, DstW, DstH;
};

// The 32-bit area average runs its own vector steps; the 24-bit one a plain
// loop over the same fixed-point sums. The same pixels must give the same
// bytes whatever the fourth byte holds: at ratios where a target pixel
// covers 4 to 10 columns (one to three groups of four taps), a target
// large enough to be cut into strips on the pool, and a reduction of more
// than 64 rows a target row (the wide sums).
TEST(RenderFiltered, AreaAverageOf32BitPixelsMatchesThe24BitOnes) {
  for (const ReductionCase c : {ReductionCase{97, 61, 31, 20}, ReductionCase{250, 40, 33, 5},
                                ReductionCase{1203, 977, 301, 229}, ReductionCase{640, 5000, 300, 70},
                                ReductionCase{13, 9, 1, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.SrcW << "x" << c.SrcH << " to " << c.DstW << "x" << c.DstH);
    TIEBitmap s24(c.SrcW, c.SrcH, ie24RGB, 0, 255), s32(c.SrcW, c.SrcH, ie32RGB, 0, 255);
    FillRandom(s32, 11);
    for (int32_t y = 0; y < c.SrcH; ++y) {
      const auto* from = static_cast<const uint8_t*>(s32.GetScanline(y));
      auto* to = static_cast<uint8_t*>(s24.GetScanline(y));
      for (int32_t x = 0; x < c.SrcW; ++x) std::memcpy(to + 3 * x, from + 4 * x, 3);
    }
    TIEBitmap d24(c.DstW, c.DstH, ie24RGB, 0, 255), d32(c.DstW, c.DstH, ie24RGB, 0, 255);
    s24.RenderToTIEBitmapEx(&d24, 0, 0, c.DstW, c.DstH, 0, 0, c.SrcW, c.SrcH, false, 255, rfWICFant);
    s32.RenderToTIEBitmapEx(&d32, 0, 0, c.DstW, c.DstH, 0, 0, c.SrcW, c.SrcH, false, 255, rfWICFant);
    const std::vector<uint8_t> a = Snapshot(d24), b = Snapshot(d32);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
      ASSERT_EQ(int(a[i]), int(b[i])) << "pixel " << i / 3 % size_t(c.DstW) << "," << i / 3 / size_t(c.DstW);
  }
}

// What every table of filtered drawing below varies: the case's name in
// the test list, the source format and the filter.
struct FilteredCase {
  const char* Name;
  TIEPixelFormat Format;
  TResampleFilter Filter;
};

// Names a table's tests after their cases.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& i) const {
    return i.param.Name;
  }
};

struct PlacementCase : FilteredCase {
  bool PartialUpdate;
};

class RenderFilteredPlacement : public ::testing::TestWithParam<PlacementCase> {};

// A filtered rectangle drawn inside a larger target holds the same pixels
// as the same reduction drawn alone, and nothing outside it (or outside the
// update rectangle) changes.
TEST_P(RenderFilteredPlacement, RectangleLandsInPlaceAndNowhereElse) {
  const PlacementCase c = GetParam();
  TIEBitmap s(61, 43, c.Format, 0, 255);
  FillRandom(s, 21);
  TIEBitmap alone(23, 17, ie24RGB, 0, 255);
  s.RenderToTIEBitmapEx(&alone, 0, 0, 23, 17, 0, 0, 61, 43, false, 255, c.Filter);
  TIEBitmap d(40, 30, ie24RGB, 0, 255);
  for (int y = 0; y < 30; ++y) std::memset(d.GetScanline(y), 7, 40 * 3);
  const TRect upd{0, 0, 39, 12};  // the rectangle's upper rows only
  s.RenderToTIEBitmap(&d, nullptr, nullptr, c.PartialUpdate ? &upd : nullptr, 5, 3, 23, 17, 0, 0, 61, 43, false,
                      false, 255, c.Filter, true, ielNormal, 1.0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool in = x >= 5 && x < 28 && y >= 3 && y < 20 && (!c.PartialUpdate || y <= 12);
      ASSERT_EQ(At(d, x, y), in ? At(alone, x - 5, y - 3) : (TRGB{7, 7, 7})) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RenderFilteredPlacement,
    ::testing::Values(PlacementCase{{"rgb24_fant", ie24RGB, rfWICFant}, false},
                      PlacementCase{{"rgb24_fant_update", ie24RGB, rfWICFant}, true},
                      PlacementCase{{"rgb32_fant", ie32RGB, rfWICFant}, false},
                      PlacementCase{{"rgb32_fant_update", ie32RGB, rfWICFant}, true},
                      PlacementCase{{"rgb24_lanczos", ie24RGB, rfLanczos3}, false},
                      PlacementCase{{"rgb32_lanczos", ie32RGB, rfLanczos3}, false},
                      PlacementCase{{"palette_fant", ie8p, rfWICFant}, false},
                      PlacementCase{{"grey_fant", ie8g, rfWICFant}, false}),
    CaseName());

// Drawn into itself, the reduction still reads the pixels as they were
// before the call, not rows it has already overwritten.
TEST(RenderFiltered, ReductionIntoItselfReadsTheOriginalPixels) {
  TIEBitmap s(64, 48, ie24RGB, 0, 255);
  FillRandom(s, 5);
  TIEBitmap copy(64, 48, ie24RGB, 0, 255);
  for (int y = 0; y < 48; ++y) std::memcpy(copy.GetScanline(y), s.GetScanline(y), 64 * 3);
  TIEBitmap expected(64, 48, ie24RGB, 0, 255);
  for (int y = 0; y < 48; ++y) std::memcpy(expected.GetScanline(y), s.GetScanline(y), 64 * 3);
  // The target rows lie over source rows that later target rows read.
  copy.RenderToTIEBitmapEx(&expected, 30, 20, 21, 16, 0, 0, 64, 48, false, 255, rfWICFant);
  s.RenderToTIEBitmapEx(&s, 30, 20, 21, 16, 0, 0, 64, 48, false, 255, rfWICFant);
  EXPECT_EQ(Snapshot(s), Snapshot(expected));
}

struct ConstantCase : FilteredCase {
  double Fill;
  uint8_t Out;
};

class RenderFilteredConstant : public ::testing::TestWithParam<ConstantCase> {};

// Every filter's weights sum to one: a uniform image stays uniform, in any
// format, reduced or enlarged.
TEST_P(RenderFilteredConstant, UniformImageStaysUniform) {
  const ConstantCase c = GetParam();
  TIEBitmap s(31, 17, c.Format, 0, 255);
  // Every sample of every pixel holds the value.
  for (int y = 0; y < 17; ++y) {
    auto* row = static_cast<uint8_t*>(s.GetScanline(y));
    const int64_t bytes = (int64_t(31) * s.BitCount() + 7) / 8;
    if (c.Format == ie32f) {
      const float f = float(c.Fill);
      for (int64_t i = 0; i < bytes; i += 4) std::memcpy(row + i, &f, 4);
    } else if (c.Format == ie16g || c.Format == ie48RGB) {
      const uint16_t v = uint16_t(c.Fill);
      for (int64_t i = 0; i < bytes; i += 2) std::memcpy(row + i, &v, 2);
    } else {
      std::memset(row, c.Format == ie1g ? 0xFF : int(c.Fill), size_t(bytes));
    }
  }
  for (auto [w, h] : {std::pair{12, 7}, std::pair{70, 40}}) {
    TIEBitmap d(w, h, ie24RGB, 0, 255);
    s.RenderToTIEBitmapEx(&d, 0, 0, w, h, 0, 0, 31, 17, false, 255, c.Filter);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(At(d, x, y), (TRGB{c.Out, c.Out, c.Out})) << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RenderFilteredConstant,
    ::testing::Values(ConstantCase{{"rgb_tri", ie24RGB, rfTriangle}, 90, 90},
                      ConstantCase{{"rgb_lanczos", ie24RGB, rfLanczos3}, 200, 200},
                      ConstantCase{{"grey_bicubic", ie8g, rfBicubic}, 77, 77},
                      ConstantCase{{"grey_mitchell", ie8g, rfMitchell}, 33, 33},
                      ConstantCase{{"grey16_bspline", ie16g, rfBSpline}, 0x4000, 0x40},
                      ConstantCase{{"rgb48_hermite", ie48RGB, rfHermite}, 0x8000, 0x80},
                      ConstantCase{{"float_bell", ie32f, rfBell}, 0.5, 127},
                      ConstantCase{{"bit_linear", ie1g, rfLinear}, 1, 255},
                      ConstantCase{{"rgb32_fant", ie32RGB, rfWICFant}, 10, 10}),
    CaseName());

TEST(RenderFiltered, AlphaChannelIsResampledWithThePixels) {
  TIEBitmap s(20, 20, ie24RGB, 0, 255);
  for (int y = 0; y < 20; ++y) std::memset(s.GetScanline(y), 255, 60);
  s.AlphaChannel()->Fill(0.0);
  for (int y = 0; y < 20; ++y) std::memset(s.AlphaChannel()->GetScanline(y), 255, 10);  // left half opaque
  s.AlphaChannel()->SetFull(false);
  TIEBitmap d(10, 10, ie24RGB, 0, 255);
  s.RenderToTIEBitmapEx(&d, 0, 0, 10, 10, 0, 0, 20, 20, true, 255, rfWICFant);
  EXPECT_EQ(At(d, 0, 5).r, 254);
  EXPECT_EQ(At(d, 9, 5).r, 0);
  EXPECT_EQ(s.AlphaChannelOpt()->Width(), 20);  // the source's own channel is as it was
}

TEST(RenderFiltered, AdjustmentsFollowTheResampledPixels) {
  TIEBitmap s(20, 20, ie8g, 200, 255);
  s.SetBlackValue(100);
  s.SetWhiteValue(150);  // 200 is above white: 255
  TIEBitmap d(7, 7, ie24RGB, 0, 255);
  s.RenderToTIEBitmapEx(&d, 0, 0, 7, 7, 0, 0, 20, 20, false, 255, rfTriangle);
  EXPECT_EQ(At(d, 3, 3), (TRGB{255, 255, 255}));
}

}  // namespace

#include "imaging/container/virtual_bitmap.h"

#include "container_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Source pixel (x, y) of the rotation tests: b = x, g = y, r = 7.
TRGB SourceColour(int32_t x, int32_t y) { return TRGB{uint8_t(x), uint8_t(y), 7}; }

std::unique_ptr<TIEBitmap> MakeRGBSource(int32_t w, int32_t h) {
  auto b = std::make_unique<TIEBitmap>(w, h, ie24RGB);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<TRGB*>(b->GetScanline(y));
    for (int32_t x = 0; x < w; ++x) row[x] = SourceColour(x, y);
  }
  return b;
}

TRGB ViewPixel(TIEBitmap& View, int32_t x, int32_t y) {
  auto* row = static_cast<const uint8_t*>(View.GetScanline(y));
  TRGB p;
  std::memcpy(&p, row + int64_t(x) * 3, 3);
  return p;
}

// ---- Rotated view ----------------------------------------------------------------

struct RotationCase {
  double Angle;
  int32_t Width, Height;  // of the view over a 100 x 50 source
};

const RotationCase kRotations[] = {
    {0, 100, 50}, {90, 50, 100}, {180, 100, 50}, {270, 50, 100}, {-90, 50, 100}, {45, 106, 106}, {30, 112, 93},
};

class RotatedViewSize : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotatedViewSize, IsTheBoundingBoxOfTheTurnedSource) {
  auto source = MakeRGBSource(100, 50);
  TIEVirtualRotatedBitmap view(source.get(), GetParam().Angle, clBlack, false);
  EXPECT_TRUE(view.IsVirtual());
  EXPECT_EQ(view.Width(), GetParam().Width);
  EXPECT_EQ(view.Height(), GetParam().Height);
  EXPECT_EQ(view.PixelFormat(), ie24RGB);
  EXPECT_EQ(view.BitCount(), 24);
  // Rows are packed to whole bytes, not to 32 bits.
  EXPECT_EQ(view.RowLen(), int64_t(GetParam().Width) * 3);
}

INSTANTIATE_TEST_SUITE_P(Angles, RotatedViewSize, ::testing::ValuesIn(kRotations));

struct QuarterTurnCase {
  double Angle;
  // Source pixel shown at view (x, y) over a 100 x 50 source.
  TPoint (*Map)(int32_t x, int32_t y);
};

const QuarterTurnCase kQuarterTurns[] = {
    {0, [](int32_t x, int32_t y) { return TPoint(x, y); }},
    {90, [](int32_t x, int32_t y) { return TPoint(99 - y, x); }},
    {180, [](int32_t x, int32_t y) { return TPoint(99 - x, 49 - y); }},
    {270, [](int32_t x, int32_t y) { return TPoint(y, 49 - x); }},
    {-90, [](int32_t x, int32_t y) { return TPoint(y, 49 - x); }},
    {360, [](int32_t x, int32_t y) { return TPoint(x, y); }},
};

class RotatedViewQuarterTurn : public ::testing::TestWithParam<QuarterTurnCase> {};

// Each pixel rounds its source position once, so quarter turns are exact,
// even sizes included, whose centres fall between pixels (0 degrees shows
// the source unchanged).
TEST_P(RotatedViewQuarterTurn, MovesEveryPixelExactly) {
  auto source = MakeRGBSource(100, 50);
  TIEVirtualRotatedBitmap view(source.get(), GetParam().Angle, clBlack, false);
  for (int32_t y = 0; y < view.Height(); ++y)
    for (int32_t x = 0; x < view.Width(); ++x) {
      const TPoint s = GetParam().Map(x, y);
      ASSERT_EQ(ViewPixel(view, x, y), SourceColour(s.X, s.Y)) << "view " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, RotatedViewQuarterTurn, ::testing::ValuesIn(kQuarterTurns));

TEST(RotatedViewPixels, CornersAt45DegreesShowTheBackground) {
  auto source = MakeRGBSource(100, 50);
  const TColor background = TColor(0x00332211);  // r 0x11, g 0x22, b 0x33
  TIEVirtualRotatedBitmap view(source.get(), 45, background, false);
  const TRGB expected{0x33, 0x22, 0x11};
  const int32_t w = view.Width(), h = view.Height();
  for (TPoint corner : {TPoint(0, 0), TPoint(w - 1, 0), TPoint(0, h - 1), TPoint(w - 1, h - 1)})
    EXPECT_EQ(ViewPixel(view, corner.X, corner.Y), expected) << corner.X << "," << corner.Y;
  // The centre shows the source's centre.
  EXPECT_EQ(ViewPixel(view, w / 2, h / 2).r, 7);
}

TEST(RotatedViewPixels, AlphaSourceGivesAGreyViewTransparentOutside) {
  auto alpha = TIEBitmap::CreateAsAlphaChannel(100, 50, ieMemory);
  ASSERT_TRUE(alpha->IsAlpha());
  TIEVirtualRotatedBitmap view(alpha.get(), 45, TColor(0), false);
  EXPECT_TRUE(view.IsAlpha());
  EXPECT_EQ(view.PixelFormat(), ie8g);
  EXPECT_EQ(view.BitCount(), 8);
  EXPECT_EQ(view.RowLen(), view.Width());
  auto* top = static_cast<const uint8_t*>(view.GetScanline(0));
  EXPECT_EQ(top[0], 0);
  EXPECT_EQ(top[view.Width() - 1], 0);
  auto* middle = static_cast<const uint8_t*>(view.GetScanline(view.Height() / 2));
  EXPECT_EQ(middle[view.Width() / 2], 255);
}

TEST(RotatedViewPixels, PalettedSourceGivesColoursThroughThePalette) {
  TIEBitmap source(3, 2, ie8p);
  source.SetPalette(1, TRGB{10, 20, 30});
  source.SetPalette(2, TRGB{40, 50, 60});
  for (int32_t y = 0; y < 2; ++y) {
    auto* row = static_cast<uint8_t*>(source.GetScanline(y));
    for (int32_t x = 0; x < 3; ++x) row[x] = uint8_t(1 + (x + y) % 2);
  }
  TIEVirtualRotatedBitmap view(&source, 0, clBlack, false);
  ASSERT_EQ(view.PixelFormat(), ie24RGB);
  EXPECT_EQ(ViewPixel(view, 0, 0), (TRGB{10, 20, 30}));
  EXPECT_EQ(ViewPixel(view, 1, 0), (TRGB{40, 50, 60}));
  EXPECT_EQ(ViewPixel(view, 0, 1), (TRGB{40, 50, 60}));
}

TEST(RotatedViewPixels, ShowsPixelsWrittenIntoTheSourceLater) {
  auto source = MakeRGBSource(4, 4);
  TIEVirtualRotatedBitmap view(source.get(), 0, clBlack, false);
  static_cast<TRGB*>(source->GetScanline(2))[1] = TRGB{1, 2, 3};
  EXPECT_EQ(ViewPixel(view, 1, 2), (TRGB{1, 2, 3}));
}

TEST(RotatedViewPixels, PositionsOutsideTheViewShowTheBackground) {
  auto source = MakeRGBSource(10, 10);
  TIEVirtualRotatedBitmap view(source.get(), 0, TColor(0x00030201), false);
  const TRGB background{3, 2, 1};
  for (TPoint p : {TPoint(-1, 0), TPoint(0, -1), TPoint(10, 0), TPoint(0, 10), TPoint(INT32_MAX, INT32_MIN)}) {
    TRGB out;
    view.RenderVirtualPixel(&view, p.X, p.Y, &out);
    EXPECT_EQ(out, background) << p.X << "," << p.Y;
  }
}

TEST(RotatedViewPixels, RotationThatIsNotFiniteGivesAnEmptyView) {
  auto source = MakeRGBSource(10, 10);
  for (double angle : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    TIEVirtualRotatedBitmap view(source.get(), angle, clBlack, false);
    EXPECT_TRUE(view.IsEmpty()) << angle;
    EXPECT_EQ(view.GetScanline(0), nullptr);
  }
}

TEST(RotatedViewPixels, FreesItsSourceOnlyWhenItOwnsIt) {
  auto kept = MakeRGBSource(5, 5);
  { TIEVirtualRotatedBitmap view(kept.get(), 30, clBlack, false); }
  EXPECT_EQ(kept->Width(), 5);
  // Owned: LeakSanitizer reports it if the view forgets to free it.
  TIEVirtualRotatedBitmap owner(MakeRGBSource(5, 5).release(), 30, clBlack, true);
  EXPECT_EQ(owner.Source()->Width(), 5);
}

// ---- Clipped view ----------------------------------------------------------------

struct ClipCase {
  TRect Rect;
  TRect Clamped;
  int32_t Width, Height;
  int64_t RowLen;  // of an ie24RGB view
};

const ClipCase kClips[] = {
    {{10, 20, 29, 39}, {10, 20, 29, 39}, 20, 20, 60},
    {{90, 90, 150, 150}, {90, 90, 99, 99}, 10, 10, 32},
    {{-5, -5, 4, 4}, {0, 0, 4, 4}, 5, 5, 16},
    {{0, 0, 99, 99}, {0, 0, 99, 99}, 100, 100, 300},
    // Entirely outside: clamped onto the last pixel.
    {{200, 200, 300, 300}, {99, 99, 99, 99}, 1, 1, 4},
    // Left beyond Right: nothing inside.
    {{50, 50, 40, 60}, {50, 50, 40, 60}, 0, 0, 0},
};

class ClippedView : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClippedView, IsTheClampedRectangleOfTheSource) {
  auto source = MakeRGBSource(100, 100);
  TIEVirtualClippedBitmap view(source.get(), GetParam().Rect, false);
  const TRect& r = view.Rect();
  EXPECT_EQ(TRect(r.Left, r.Top, r.Right, r.Bottom), GetParam().Clamped);
  EXPECT_EQ(view.Width(), GetParam().Width);
  EXPECT_EQ(view.Height(), GetParam().Height);
  EXPECT_EQ(view.RowLen(), GetParam().RowLen);
  if (GetParam().Width == 0) {
    EXPECT_EQ(view.GetScanline(0), nullptr);
    return;
  }
  EXPECT_EQ(view.PixelFormat(), ie24RGB);
  for (int32_t y = 0; y < view.Height(); ++y) {
    auto* expected = static_cast<uint8_t*>(source->GetScanline(y + r.Top)) + 3 * r.Left;
    ASSERT_EQ(view.GetScanline(y), expected) << "row " << y;
    ASSERT_EQ(view.GetRow(y), expected) << "row " << y;
  }
  EXPECT_EQ(ViewPixel(view, 0, 0), SourceColour(r.Left, r.Top));
}

INSTANTIATE_TEST_SUITE_P(Rectangles, ClippedView, ::testing::ValuesIn(kClips));

TEST(ClippedViewRows, SegmentsAreTheSourcesShiftedByTheCorner) {
  auto source = MakeRGBSource(100, 100);
  TIEVirtualClippedBitmap view(source.get(), TRect(10, 20, 29, 39), false);
  EXPECT_EQ(view.GetSegment(3, 4, 5), source->GetSegment(23, 14, 5));
  EXPECT_EQ(view.GetPixels_ie24RGB(4, 3), SourceColour(14, 23));
}

TEST(ClippedViewRows, RequestsOutsideTheViewGiveNothing) {
  auto source = MakeRGBSource(100, 100);
  TIEVirtualClippedBitmap view(source.get(), TRect(10, 20, 29, 39), false);
  // Row 20 of the view would be source row 40, which lies outside the clip.
  for (int32_t row : {-1, 20, INT32_MAX}) {
    EXPECT_EQ(view.GetScanline(row), nullptr) << row;
    EXPECT_EQ(view.GetRow(row), nullptr) << row;
    EXPECT_EQ(view.GetSegment(row, 0, 1), nullptr) << row;
  }
  EXPECT_EQ(view.GetSegment(0, -1, 1), nullptr);
  EXPECT_EQ(view.GetSegment(0, 20, 1), nullptr);
}

TEST(ClippedViewRows, OneBitViewsDoNotShiftRowAddresses) {
  TIEBitmap source(64, 8, ie1g);
  TIEVirtualClippedBitmap view(&source, TRect(16, 2, 47, 5), false);
  EXPECT_EQ(view.PixelFormat(), ie1g);
  EXPECT_EQ(view.Width(), 32);
  // B = BitCount div 8 = 0: the row starts where the source row starts.
  EXPECT_EQ(view.GetScanline(0), source.GetScanline(2));
}

TEST(ClippedViewRows, PaletteIsTheSources) {
  TIEBitmap source(10, 10, ie8p);
  source.SetPalette(5, TRGB{1, 2, 3});
  TIEVirtualClippedBitmap view(&source, TRect(2, 2, 5, 5), false);
  EXPECT_EQ(view.GetPalette(5), (TRGB{1, 2, 3}));
  EXPECT_EQ(view.PaletteBuffer(), source.PaletteBuffer());
  EXPECT_EQ(view.PaletteLength(), source.PaletteLength());
  EXPECT_EQ(view.PaletteUsed(), source.PaletteUsed());
}

TEST(ClippedViewRows, AlphaViewIsMadeOnceOverTheSourcesAlpha) {
  auto source = MakeRGBSource(100, 100);
  TIEVirtualClippedBitmap view(source.get(), TRect(10, 20, 29, 39), false);
  EXPECT_EQ(view.AlphaChannelOpt(), nullptr);
  TIEBitmap* alpha = view.AlphaChannel();
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(view.AlphaChannel(), alpha);
  EXPECT_EQ(view.AlphaChannelOpt(), alpha);
  // Created in the source, where it was missing.
  TIEBitmap* sourceAlpha = source->AlphaChannelOpt();
  ASSERT_NE(sourceAlpha, nullptr);
  EXPECT_EQ(alpha->Width(), 20);
  EXPECT_EQ(alpha->Height(), 20);
  EXPECT_EQ(alpha->GetScanline(0), static_cast<uint8_t*>(sourceAlpha->GetScanline(20)) + 10);
  // The alpha view of an alpha channel has no alpha of its own.
  EXPECT_EQ(alpha->AlphaChannel(), nullptr);
}

class ClippedFileSource : public ContainerSettingsTest {};

// A file image lends rows taken with GetRow until FreeRow: the view forwards
// both with its row offset, so several rows can be written at once.
TEST_F(ClippedFileSource, RowsTakenThroughTheViewAreWrittenBack) {
  TIEBitmap source;
  source.SetMinFileSize(0);
  ASSERT_TRUE(source.Allocate(8, 8, ie8g, -1, 255));
  ASSERT_EQ(source.Location(), ieFile);
  TIEVirtualClippedBitmap view(&source, TRect(2, 3, 5, 6), false);
  auto* a = static_cast<uint8_t*>(view.GetRow(0));
  auto* b = static_cast<uint8_t*>(view.GetRow(1));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a[0] = 11;
  b[1] = 22;
  view.FreeRow(0);
  view.FreeRow(1);
  EXPECT_EQ(source.GetPixels_ie8(2, 3), 11);
  EXPECT_EQ(source.GetPixels_ie8(3, 4), 22);
}

TEST(ClippedViewOwnership, FreesItsSourceOnlyWhenItOwnsIt) {
  auto kept = MakeRGBSource(5, 5);
  {
    TIEVirtualClippedBitmap view(kept.get(), TRect(1, 1, 3, 3), false);
    view.AlphaChannel();
  }
  EXPECT_EQ(kept->Width(), 5);
  TIEVirtualClippedBitmap owner(MakeRGBSource(5, 5).release(), TRect(1, 1, 3, 3), true);
  EXPECT_NE(owner.AlphaChannel(), nullptr);
}

// ---- Virtual mode of the container -----------------------------------------------

// A provider that answers rows from its own buffer and notes its end.
class TestProvider : public TIEVirtualBitmapProvider {
 public:
  explicit TestProvider(bool* Destroyed) : fDestroyed(Destroyed) {}
  ~TestProvider() override {
    if (fDestroyed) *fDestroyed = true;
  }
  void Render(TIEBitmap*, TIEBitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const int32_t*,
              const int32_t*, int32_t, TIERenderOperation, double) override {}
  void* GetSegment(TIEBitmap*, int32_t Row, int32_t Col, int32_t) override {
    LastRow = Row;
    LastCol = Col;
    return fRow;
  }
  void DrawTo(TIEBitmap*) override {}

  int32_t LastRow = -1, LastCol = -1;

 private:
  bool* fDestroyed;
  uint8_t fRow[64] = {};
};

TEST(VirtualMode, ProviderWritesFollowOwnership) {
  TIEBitmap b;
  bool firstGone = false, secondGone = false;
  auto* first = new TestProvider(&firstGone);
  b.SetVirtualBitmapProvider(std::unique_ptr<TObject>(first));
  EXPECT_TRUE(b.IsVirtual());
  // The provider it already holds: kept, and not freed twice.
  b.SetVirtualBitmapProvider(std::unique_ptr<TObject>(first));
  EXPECT_FALSE(firstGone);
  EXPECT_EQ(b.VirtualBitmapProvider(), first);
  // Another one: the first goes.
  b.SetVirtualBitmapProvider(std::make_unique<TestProvider>(&secondGone));
  EXPECT_TRUE(firstGone);
  EXPECT_FALSE(secondGone);
  // Nil without a handler: no longer virtual.
  b.SetVirtualBitmapProvider(nullptr);
  EXPECT_TRUE(secondGone);
  EXPECT_FALSE(b.IsVirtual());
}

TEST(VirtualMode, HandlerAndProviderEachKeepTheContainerVirtual) {
  TIEBitmap b;
  b.SetOnRenderVirtualPixel([](TObject*, int32_t, int32_t, void*) {});
  EXPECT_TRUE(b.IsVirtual());
  b.SetVirtualBitmapProvider(std::make_unique<TestProvider>(nullptr));
  b.SetVirtualBitmapProvider(nullptr);
  EXPECT_TRUE(b.IsVirtual()) << "the handler is still assigned";
  b.SetOnRenderVirtualPixel(nullptr);
  EXPECT_FALSE(b.IsVirtual());
}

TEST(VirtualMode, RowsComeFromTheProvider) {
  TIEBitmap b;
  auto provider = std::make_unique<TestProvider>(nullptr);
  TestProvider* p = provider.get();
  b.SetVirtualBitmapProvider(std::move(provider));
  ASSERT_TRUE(b.Allocate(4, 3, ie24RGB, -1, 255));
  EXPECT_FALSE(b.FileBuffer()->IsAllocated()) << "a virtual container records size and format only";
  EXPECT_NE(b.GetScanline(1), nullptr);
  EXPECT_EQ(p->LastRow, 1);
  EXPECT_EQ(p->LastCol, 0);
}

}  // namespace

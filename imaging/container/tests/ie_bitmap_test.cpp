#include "imaging/container/ie_bitmap.h"

#include "container_test_support.h"
#include "imaging/metadata/icc_profile.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using Access = TIEBitmapStorageAccess;

class LifecycleTest : public ContainerSettingsTest {};

TEST_F(LifecycleTest, PlainConstructorDefaults) {
  TIEBitmap b;
  EXPECT_EQ(b.Origin(), ieboBOTTOMLEFT);
  EXPECT_EQ(b.Location(), ieFile);
  EXPECT_EQ(b.MemoryAllocator(), iemaAuto);
  EXPECT_TRUE(Access::FullReallocate(b));
  EXPECT_EQ(b.DefaultDitherMethod(), ieThreshold);
  EXPECT_EQ(b.BitAlignment(), 32);
  EXPECT_EQ(b.CanvasCurrentAlpha(), -1);
  EXPECT_EQ(b.Access(), iedRead | iedWrite);
  EXPECT_EQ(b.PixelFormat(), ieNull);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.AlphaLocation(), iaAlphaChannel);
  EXPECT_EQ(b.AlphaChannelOpt(), nullptr);
  EXPECT_FALSE(b.Modified());
  EXPECT_FALSE(b.IsVirtual());
  EXPECT_FALSE(b.ParamsEnabled());
  ASSERT_NE(b.ColorProfile(), nullptr);
  EXPECT_EQ(b.ColorProfile()->RawLength(), 0);
  ASSERT_NE(b.FileBuffer(), nullptr);
  EXPECT_FALSE(b.FileBuffer()->IsAllocated());
}

struct MinFileSizeCase {
  int64_t DefMinFileSize;
  uint64_t PhysicalMemory;
  int64_t Expected;
};

class MinFileSizeRule : public ::testing::TestWithParam<MinFileSizeCase> {};

TEST_P(MinFileSizeRule, FromTheGlobalDefaultOrThePhysicalMemory) {
  const MinFileSizeCase& c = GetParam();
  EXPECT_EQ(IEMinFileSizeFor(c.DefMinFileSize, c.PhysicalMemory), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, MinFileSizeRule,
                         ::testing::Values(MinFileSizeCase{-1, 17179869184ull, 15618062894},  // 16 GiB / 1.1
                                           MinFileSizeCase{-1, 0, 33554432},  // no memory size: 32 MiB
                                           MinFileSizeCase{-5, 17179869184ull, 15618062894}, MinFileSizeCase{0, 17179869184ull, 0},
                                           MinFileSizeCase{123456, 17179869184ull, 123456}));

TEST_F(LifecycleTest, NewContainersTakeTheGlobalDefault) {
  IEGetGlobalSettings()->SetDefMinFileSize(4242);
  EXPECT_EQ(TIEBitmap().MinFileSize(), 4242);
  IEGetGlobalSettings()->SetDefMinFileSize(-1);
  EXPECT_GT(TIEBitmap().MinFileSize(), 0);
}

// ---- Allocate ----------------------------------------------------------------

TEST_F(LifecycleTest, SameSizeFormatWithoutFillKeepsStorageAndPixels) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(6, 4, ie24RGB));
  WritePattern(b);
  void* row = b.GetScanline(0);
  int changes = 0;
  b.SetOnChanged([&](TObject*) { ++changes; });
  ASSERT_TRUE(b.Allocate(6, 4, ie24RGB, -1, 255));
  EXPECT_EQ(changes, 1);  // only the change mark
  EXPECT_EQ(b.GetScanline(0), row);
  EXPECT_TRUE(HasPattern(b));
}

struct ReallocCase {
  const char* Name;
  int32_t Width, Height;
  TIEPixelFormat Format;
  double Fill;
  int32_t Alpha;
};

class Reallocation : public LifecycleTest, public ::testing::WithParamInterface<ReallocCase> {};

// Any other request drops the old pixels and the old alpha channel.
TEST_P(Reallocation, OtherRequestsReallocate) {
  const ReallocCase& c = GetParam();
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(6, 4, ie24RGB));
  TIEBitmap* oldAlpha = b.AlphaChannel();
  oldAlpha->Fill(9.0);
  ASSERT_TRUE(b.Allocate(c.Width, c.Height, c.Format, c.Fill, c.Alpha));
  EXPECT_EQ(b.Width(), c.Width);
  EXPECT_EQ(b.PixelFormat(), c.Format);
  if (c.Alpha < 255) {
    ASSERT_NE(b.AlphaChannelOpt(), nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(b.AlphaChannelOpt()->GetScanline(0))[0], c.Alpha);
  } else {
    EXPECT_EQ(b.AlphaChannelOpt(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, Reallocation,
                         ::testing::Values(ReallocCase{"OtherWidth", 7, 4, ie24RGB, -1, 255},
                                           ReallocCase{"OtherFormat", 6, 4, ie8g, -1, 255},
                                           ReallocCase{"AFill", 6, 4, ie24RGB, 0, 255},
                                           ReallocCase{"AnAlpha", 6, 4, ie24RGB, -1, 128}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LifecycleTest, PendingFullReallocationReallocatesEvenTheSameRequest) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 4, ie8g, 5.0));
  TIEBitmap t;
  b.SwitchTo(&t);
  t.SwitchTo(&b);  // b's own flag is set by the first move
  ASSERT_TRUE(Access::FullReallocate(b));
  ASSERT_TRUE(b.Allocate(4, 4, ie8g, 0.0));
  EXPECT_FALSE(Access::FullReallocate(b));
  EXPECT_EQ(static_cast<uint8_t*>(b.GetScanline(0))[0], 0);
}

TEST_F(LifecycleTest, ClNoneGivesWhiteOverTransparent) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(5, 3, clNone, 255));
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  for (int32_t y = 0; y < 3; ++y) {
    auto* row = static_cast<const TRGB*>(b.GetScanline(y));
    for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(row[x], (TRGB{255, 255, 255}));
  }
  TIEBitmap* alpha = b.AlphaChannelOpt();
  ASSERT_NE(alpha, nullptr);
  EXPECT_TRUE(alpha->IsAlpha());
  EXPECT_EQ(alpha->PixelFormat(), ie8g);
  EXPECT_EQ(alpha->Width(), 5);
  for (int32_t y = 0; y < 3; ++y) {
    auto* row = static_cast<const uint8_t*>(alpha->GetScanline(y));
    for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(row[x], 0);
  }
  EXPECT_FALSE(alpha->Full());
}

TEST_F(LifecycleTest, ColourFillIsATColor) {
  TIEBitmap b(3, 2, TColor(0x0000FF), 255);  // red in the low byte
  EXPECT_EQ(*static_cast<const TRGB*>(b.GetScanline(1)), (TRGB{0, 0, 255}));
  EXPECT_FALSE(b.Modified());
}

struct InvalidCase {
  const char* Name;
  int32_t Width, Height;
  TIEPixelFormat Format;
};

class InvalidSize : public LifecycleTest, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(InvalidSize, FailsAndLeavesTheSizeZero) {
  const InvalidCase& c = GetParam();
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 4, ie24RGB));
  EXPECT_FALSE(b.Allocate(c.Width, c.Height, c.Format));
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.PixelFormat(), c.Format);
  // Not mistaken for "the same request" the next time.
  EXPECT_FALSE(b.Allocate(c.Width, c.Height, c.Format));
}

INSTANTIATE_TEST_SUITE_P(Sizes, InvalidSize,
                         ::testing::Values(InvalidCase{"ZeroWidth", 0, 5, ie24RGB},
                                           InvalidCase{"ZeroHeight", 5, 0, ie8g},
                                           InvalidCase{"NegativeWidth", -1, 5, ie24RGB},
                                           InvalidCase{"NegativeHeight", 5, -7, ie16g},
                                           InvalidCase{"NullFormat", 5, 5, ieNull}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Construction and change marks ------------------------------------------

TEST_F(LifecycleTest, ConstructorsWithArgumentsEndUnmodified) {
  TIEBitmap a(4, 3, ie8g, 10.0, 255);
  EXPECT_FALSE(a.Modified());
  EXPECT_EQ(static_cast<const uint8_t*>(a.GetScanline(2))[3], 10);
  a.Changed();
  EXPECT_TRUE(a.Modified());
  EXPECT_TRUE(a.Modified_UpdateLayer());
  a.SetModified(false);
  EXPECT_FALSE(a.Modified());
  EXPECT_TRUE(a.Modified_UpdateLayer());  // layers clear their own flag
  auto alpha = TIEBitmap::CreateAsAlphaChannel(4, 3, ieMemory);
  EXPECT_TRUE(alpha->Modified());  // the alpha channel keeps its mark
}

TEST_F(LifecycleTest, SettingModifiedFiresOnChanged) {
  TIEBitmap b;
  std::vector<TObject*> senders;
  b.SetOnChanged([&](TObject* s) { senders.push_back(s); });
  b.SetModified(true);
  ASSERT_EQ(senders.size(), 1u);
  EXPECT_EQ(senders[0], &b);
  b.SetModified(false);
  EXPECT_EQ(senders.size(), 1u);
}

class RecordingView : public TObject, public TIEBitmapOwner {
 public:
  void SetUpdateReason(TIEUpdateReason Reason) override { Calls.push_back("reason " + std::to_string(Reason)); }
  void Update() override {
    Calls.push_back("update");
    if (Fail) throw std::runtime_error("view failed");
  }
  void ImageChange(int32_t Source) override { Calls.push_back("change " + std::to_string(Source)); }
  std::vector<std::string> Calls;
  bool Fail = false;
};

TEST_F(LifecycleTest, UpdateOwnerTellsTheViewAndSwallowsItsFailures) {
  TIEBitmap b;
  b.UpdateOwner(ieurIO);  // no owner: nothing
  RecordingView view;
  b.SetOwner(&view);
  b.UpdateOwner(ieurIO);
  EXPECT_EQ(view.Calls, (std::vector<std::string>{"reason 6", "update", "change 2"}));
  view.Calls.clear();
  view.Fail = true;
  EXPECT_NO_THROW(b.UpdateOwner(ieurImageEdited));
  EXPECT_EQ(view.Calls, (std::vector<std::string>{"reason 5", "update"}));
  TObject plain;
  b.SetOwner(&plain);  // an owner that is no view
  EXPECT_NO_THROW(b.UpdateOwner(ieurIO));
}

TEST_F(LifecycleTest, FreeImageKeepsTheFormatAndSettings) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 4, ie8p));
  EXPECT_EQ(b.ChannelCount(), 1);
  b.SetMemoryAllocator(iemaSystem);
  ASSERT_TRUE(b.Allocate(4, 4, ie48RGB));
  b.AlphaChannel();
  b.FreeImage(true);
  EXPECT_EQ(b.PixelFormat(), ie48RGB);
  EXPECT_EQ(b.MemoryAllocator(), iemaSystem);
  EXPECT_EQ(b.BitCount(), 0);
  EXPECT_EQ(b.ChannelCount(), 0);
  EXPECT_EQ(b.AlphaChannelOpt(), nullptr);
}

}  // namespace

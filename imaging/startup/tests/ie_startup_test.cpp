#include "imaging/startup/ie_startup.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/pixel/blend_modes.h"
#include "imaging/pixel/system_features.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using enum TIEStartupUnit;

struct Step {
  TIEStartupUnit unit;
  bool starting;
  friend bool operator==(const Step&, const Step&) = default;
};

// The test program holds one initialisation around every test; each test here
// counts on top of it and leaves exactly that one behind, whatever it did.
class StartupCounting : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StaticInitializationCount(), 1);
    IESetStartupTrace([this](TIEStartupUnit unit, bool starting) { steps.push_back({unit, starting}); });
  }
  void TearDown() override {
    IESetStartupTrace({});
    while (StaticInitializationCount() > 1) StaticFinalization();
    if (StaticInitializationCount() == 0) StaticInitialization();
  }
  std::vector<Step> StartSteps() const { return Filter(true); }
  std::vector<Step> StopSteps() const { return Filter(false); }

  std::vector<Step> steps;

 private:
  std::vector<Step> Filter(bool starting) const {
    std::vector<Step> r;
    for (const Step& s : steps)
      if (s.starting == starting) r.push_back(s);
    return r;
  }
};

TEST_F(StartupCounting, SecondPairOnlyCounts) {
  IEGetGlobalSettings()->SetDefaultDpiX(1234);
  StaticInitialization();
  EXPECT_EQ(StaticInitializationCount(), 2);
  StaticFinalization();
  EXPECT_EQ(StaticInitializationCount(), 1);
  EXPECT_TRUE(steps.empty()) << "no unit may start or stop while the count stays above 0";
  // The settings survived: nothing was shut down.
  EXPECT_EQ(IEGetGlobalSettings()->DefaultDpiX(), 1234);
}

TEST_F(StartupCounting, LastFinalizationShutsDownAndNextStartsFresh) {
  IEGetGlobalSettings()->SetDefaultDpiX(1234);
  StaticInitialization();
  StaticFinalization();
  StaticFinalization();
  EXPECT_EQ(StaticInitializationCount(), 0);
  const std::vector<Step> stopped = StopSteps();
  const std::vector<Step> expectedStop = {
      {Gestures, false},     {Quantizer, false},      {View, false},        {Processing, false},
      {IOFrontEnd, false},   {SystemServices, false}, {Container, false},   {PixelUtilities, false},
      {Definitions, false},  {DrawingLayer, false},   {PlugIns, false},     {GlobalSettings, false},
  };
  EXPECT_EQ(stopped, expectedStop);

  StaticInitialization();
  EXPECT_EQ(StaticInitializationCount(), 1);
  const std::vector<Step> expectedStart = {
      {GlobalSettings, true}, {DrawingLayer, true}, {Definitions, true}, {PixelUtilities, true},
      {IOFrontEnd, true},     {Container, true},    {SystemServices, true}, {Processing, true},
      {View, true},           {Quantizer, true},    {Gestures, true},
  };
  EXPECT_EQ(StartSteps(), expectedStart);
  // Fresh settings with their defaults, and the units' tables rebuilt.
  EXPECT_EQ(IEGetGlobalSettings()->DefaultDpiX(), 300);
  EXPECT_EQ(InterpolationTable()[255], 128);
  EXPECT_FALSE(GestureApiAvailable());
}

TEST_F(StartupCounting, FinalizationWithoutInitializationDoesNothing) {
  StaticFinalization();  // the one of the test program: now nothing is initialised
  ASSERT_EQ(StaticInitializationCount(), 0);
  steps.clear();
  StaticFinalization();
  StaticFinalization();
  EXPECT_EQ(StaticInitializationCount(), 0);
  EXPECT_TRUE(steps.empty());
}

}  // namespace

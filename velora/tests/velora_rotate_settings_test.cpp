// Which monitor a slide goes to and the box it is fitted into there.
#include "velora/velora_rotate_settings.h"

#include <gtest/gtest.h>

namespace {

using O = TMonitorOrientation;

TEST(MonitorSwitch, TheWindowFollowsTheSlidesOrientationAndASquareStays) {
  struct TCase {
    O First;
    int32_t Width, Height, Current, Expected;
  };
  for (const TCase& c : {
           TCase{O::Portrait, 30, 60, 1, 0},   // portrait slide back to the portrait monitor
           TCase{O::Portrait, 30, 60, 0, -1},  // already there
           TCase{O::Portrait, 60, 30, 0, 1},   // landscape slide to the second monitor
           TCase{O::Portrait, 60, 30, 1, -1},
           TCase{O::Landscape, 30, 60, 0, 1},
           TCase{O::Landscape, 60, 30, 1, 0},
           TCase{O::Landscape, 60, 30, 0, -1},
           TCase{O::Portrait, 50, 50, 1, -1},  // a square moves nowhere
           TCase{O::Landscape, 50, 50, 0, -1},
       }) {
    EXPECT_EQ(MonitorForSlide(c.First, c.Width, c.Height, c.Current), c.Expected)
        << int(c.First) << ' ' << c.Width << 'x' << c.Height << " on " << c.Current;
  }
}

TEST(MonitorSwitch, TheFullScreenBoxComesFromTheMonitorTheSlideIsMeantFor) {
  const QRect wide(0, 0, 1920, 1080);
  const QRect tall(1920, 0, 1080, 1920);
  const QSize window(800, 600);
  struct TCase {
    const char* Name;
    QList<QRect> Monitors;
    bool Landscape, Switching;
    O First, Second;
    QSize Expected;
  };
  for (const TCase& c : {
           TCase{"one monitor", {tall}, true, true, O::Portrait, O::Landscape, tall.size()},
           TCase{"three monitors", {wide, tall, wide}, true, false, O::Portrait, O::Landscape, window},
           TCase{"switch: portrait to the first", {tall, wide}, false, true, O::Portrait, O::Landscape, tall.size()},
           TCase{"switch: landscape to the second", {tall, wide}, true, true, O::Portrait, O::Landscape, wide.size()},
           TCase{"switch swapped", {wide, tall}, true, true, O::Landscape, O::Portrait, wide.size()},
           TCase{"both portrait: a portrait slide takes the second",
                 {wide, tall},
                 false,
                 true,
                 O::Portrait,
                 O::Portrait,
                 tall.size()},
           TCase{"both portrait: a landscape slide keeps its box",
                 {wide, tall},
                 true,
                 true,
                 O::Portrait,
                 O::Portrait,
                 window},
           TCase{"both landscape: the first wins", {wide, tall}, true, true, O::Landscape, O::Landscape, wide.size()},
           TCase{
               "no switch: the wider for landscape", {tall, wide}, true, false, O::Portrait, O::Landscape, wide.size()},
           TCase{"no switch: the taller for portrait",
                 {wide, tall},
                 false,
                 false,
                 O::Portrait,
                 O::Landscape,
                 tall.size()},
           TCase{"no switch: a tie gives the first",
                 {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1280, 1024)},
                 true,
                 false,
                 O::Portrait,
                 O::Landscape,
                 QSize(1280, 1024)},
       }) {
    EXPECT_EQ(FullScreenBox(c.Monitors, c.Landscape, c.Switching, c.First, c.Second, window), c.Expected) << c.Name;
  }
}

}  // namespace

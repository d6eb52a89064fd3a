// Placement of the image windows against tables of screen layouts.
#include "tesselineviewer/placement.h"

#include <gtest/gtest.h>

namespace {

struct MonitorCase {
  const char* Name;
  TScreenLayout Layout;
  std::vector<QRect> Expected;
};

TEST(ImageWindowPlacement, MonitorsBeyondThePrimaryInAStableOrder) {
  const QRect a(0, 0, 1920, 1080), b(1920, 0, 1280, 1024), c(-1280, 0, 1280, 1024), d(0, 1080, 1920, 1080);
  const MonitorCase cases[] = {
      {"one monitor", {{a}, 0}, {}},
      {"second to the right", {{a, b}, 0}, {b}},
      {"listed with the primary second", {{b, a}, 1}, {b}},
      {"left and right of the primary, listed right first", {{a, b, c}, 0}, {c, b}},
      {"the same listed the other way", {{c, a, b}, 1}, {c, b}},
      {"one below the primary", {{a, d, b}, 0}, {d, b}},
      {"a primary that is not the leftmost", {{c, b, a}, 2}, {c, b}},
  };
  for (const MonitorCase& t : cases) EXPECT_EQ(ImageWindowMonitors(t.Layout), t.Expected) << t.Name;
}

TEST(ImageWindowPlacement, WindowsShownByMonitorCount) {
  const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {9, 5}};
  for (auto [monitors, shown] : cases) EXPECT_EQ(ImageWindowsShown(monitors), shown) << monitors << " monitors";
}

TEST(ImageWindowPlacement, MonitorHoldingTheLargestPart) {
  const TScreenLayout layout{{QRect(0, 0, 1000, 800), QRect(1000, 0, 1000, 800), QRect(2000, 0, 1000, 800)}, 0};
  const std::pair<QRect, int> cases[] = {
      {QRect(100, 100, 200, 200), 0},
      {QRect(900, 100, 300, 200), 1},   // 100 on the first, 200 on the second
      {QRect(1800, 0, 150, 100), 1},
      {QRect(1900, 0, 300, 100), 2},
      {QRect(5000, 0, 100, 100), -1},   // on no monitor
  };
  for (auto [rect, monitor] : cases) EXPECT_EQ(MonitorOfRect(rect, layout), monitor) << rect.x() << "," << rect.y();
}

TEST(ImageWindowPlacement, FirstPlacementIsBesideTheListWindowNeverOverIt) {
  const QSize design(778, 553);
  const TScreenLayout one{{QRect(0, 0, 1280, 1024)}, 0};
  const TScreenLayout two{{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1280, 1024)}, 0};
  struct Case {
    QRect List;
    const TScreenLayout* Layout;
    QRect Expected;
  } cases[] = {
      {QRect(0, 0, 420, 1000), &one, QRect(420, 0, 778, 553)},        // room on the right
      {QRect(800, 100, 420, 900), &one, QRect(22, 100, 778, 553)},    // more room on the left
      {QRect(300, 0, 420, 700), &one, QRect(720, 0, 560, 553)},       // shrunk to the room there
      {QRect(1300, 50, 420, 900), &two, QRect(1720, 50, 778, 553)},   // the list's monitor, not another
      {QRect(100, 0, 1000, 800), &one, QRect(502, 0, 778, 553)},      // no useful room: against the far edge
      {QRect(0, 900, 420, 300), &one, QRect(420, 471, 778, 553)},     // kept on the monitor
  };
  for (const Case& c : cases) {
    const QRect r = PlacementBeside(c.List, design, *c.Layout);
    EXPECT_EQ(r, c.Expected) << c.List.x() << "," << c.List.y();
    if (c.Expected.width() == design.width() && c.List.width() < 1000) {
      EXPECT_FALSE(r.intersects(c.List));
    }
  }
}

TEST(ImageWindowPlacement, SavedBoundsComeBackOnlyOnAScreen) {
  const TScreenLayout layout{{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}, 0};
  const QRect current(10, 10, 778, 553);
  struct Case {
    const char* Name;
    QRect Saved;
    bool Restored;
    QRect Result;
  } cases[] = {
      {"on the second monitor", QRect(2000, 50, 800, 600), true, QRect(2000, 50, 800, 600)},
      {"size unknown keeps the current size", QRect(0, 0, 0, 0), true, QRect(0, 0, 778, 553)},
      {"on a monitor that is gone", QRect(3500, 100, 800, 600), false, current},
      {"only a sliver on screen", QRect(3180, 100, 800, 600), false, current},
      {"title above every screen", QRect(100, -400, 800, 600), false, current},
      {"across two monitors", QRect(1500, 10, 800, 600), true, QRect(1500, 10, 800, 600)},
  };
  for (const Case& t : cases) {
    QRect result;
    EXPECT_EQ(RestoreSavedBounds(t.Saved, current, layout, result), t.Restored) << t.Name;
    EXPECT_EQ(result, t.Result) << t.Name;
  }
}

TEST(ImageWindowPlacement, FirstMonitorSizeScalesWithPixelsPerInch) {
  EXPECT_EQ(DefaultImageWindowSize(96), QSize(800, 600));
  EXPECT_EQ(DefaultImageWindowSize(144), QSize(1200, 900));
  EXPECT_EQ(DefaultImageWindowSize(120), QSize(1000, 750));
}

}  // namespace

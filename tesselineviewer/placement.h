// Where the image windows go on the monitors: pure arithmetic on screen
// rectangles, so that it can be checked against any layout without screens.
#pragma once

#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

constexpr int32_t ImageWindowCount = 5;

struct TScreenLayout {
  std::vector<QRect> Screens;  // available geometry of each monitor
  int32_t Primary = 0;         // index into Screens
};

// The monitors beyond the primary one, left to right and then top to bottom
// (ties broken by the screen's index), so that image window n lands on the
// same monitor whatever order the system lists them in.
std::vector<QRect> ImageWindowMonitors(const TScreenLayout& Layout);

// How many image windows a list click shows: window 1 always, window n from
// 2 to 5 only with more than n monitors.
int32_t ImageWindowsShown(int32_t MonitorCount);

// The index of the monitor holding the largest part of Rect; -1 when it
// touches none.
int32_t MonitorOfRect(const QRect& Rect, const TScreenLayout& Layout);

// Where an image window of Size first appears: beside Beside (the list
// window's frame) on the monitor holding it, on the side with more room,
// shrunk to what that side holds, so that it never hides the list; when
// neither side holds a useful width, against the monitor's far edge. Which
// monitor each image window ends on is the user's choice.
QRect PlacementBeside(const QRect& Beside, const QSize& Size, const TScreenLayout& Layout);

// Saved bounds come back only while enough of them lies on a monitor to grab
// the window (its top strip inside one); a width or height of 0 keeps the
// window's current size. Returns false, leaving Result as Current, otherwise.
bool RestoreSavedBounds(const QRect& Saved, const QRect& Current, const TScreenLayout& Layout, QRect& Result);

// The "1st Monitor" size: 800 by 600 at 96 dots per inch, scaled.
QSize DefaultImageWindowSize(int32_t PixelsPerInch);

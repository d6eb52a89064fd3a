// Placement of the image windows on the monitors.
#include "tesselineviewer/placement.h"

#include <algorithm>
#include <numeric>

namespace {

// Enough of a window to take hold of it with the mouse.
constexpr int32_t GrabStripHeight = 24;
constexpr int32_t GrabStripMinWidth = 48;
// Narrower than this, an image window beside the list would show too little.
constexpr int32_t MinBesideWidth = 320;

int64_t Area(const QRect& R) { return R.isEmpty() ? 0 : int64_t(R.width()) * R.height(); }

}  // namespace

std::vector<QRect> ImageWindowMonitors(const TScreenLayout& Layout) {
  std::vector<int32_t> order;
  for (int32_t i = 0; i < int32_t(Layout.Screens.size()); ++i)
    if (i != Layout.Primary) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    const QRect& ra = Layout.Screens[size_t(a)];
    const QRect& rb = Layout.Screens[size_t(b)];
    if (ra.left() != rb.left()) return ra.left() < rb.left();
    return ra.top() < rb.top();
  });
  std::vector<QRect> result;
  for (int32_t i : order) result.push_back(Layout.Screens[size_t(i)]);
  return result;
}

int32_t ImageWindowsShown(int32_t MonitorCount) {
  int32_t shown = 1;
  for (int32_t n = 2; n <= ImageWindowCount; ++n)
    if (MonitorCount > n) shown = n;
  return shown;
}

int32_t MonitorOfRect(const QRect& Rect, const TScreenLayout& Layout) {
  int32_t best = -1;
  int64_t bestArea = 0;
  for (int32_t i = 0; i < int32_t(Layout.Screens.size()); ++i) {
    const int64_t a = Area(Rect.intersected(Layout.Screens[size_t(i)]));
    if (a > bestArea) {
      bestArea = a;
      best = i;
    }
  }
  return best;
}

QRect PlacementBeside(const QRect& Beside, const QSize& Size, const TScreenLayout& Layout) {
  int32_t index = MonitorOfRect(Beside, Layout);
  if (index < 0) index = Layout.Primary;
  if (index < 0 || index >= int32_t(Layout.Screens.size())) return QRect(QPoint(0, 0), Size);
  const QRect monitor = Layout.Screens[size_t(index)];
  const int32_t right = monitor.right() - Beside.right();  // room right of the window
  const int32_t left = Beside.left() - monitor.left();
  const int32_t room = std::max(left, right);
  const int32_t height = std::min(Size.height(), monitor.height());
  const int32_t top = std::clamp(Beside.top(), monitor.top(), monitor.bottom() + 1 - height);
  if (room >= MinBesideWidth) {
    const int32_t width = std::min(Size.width(), room);
    const int32_t x = right >= left ? Beside.right() + 1 : Beside.left() - width;
    return QRect(x, top, width, height);
  }
  const int32_t width = std::min(Size.width(), monitor.width());
  const int32_t x = right >= left ? monitor.right() + 1 - width : monitor.left();
  return QRect(x, top, width, height);
}

bool RestoreSavedBounds(const QRect& Saved, const QRect& Current, const TScreenLayout& Layout, QRect& Result) {
  Result = Current;
  const int32_t width = Saved.width() != 0 ? Saved.width() : Current.width();
  const int32_t height = Saved.height() != 0 ? Saved.height() : Current.height();
  if (width <= 0 || height <= 0) return false;
  const QRect wanted(Saved.left(), Saved.top(), width, height);
  const QRect strip(wanted.left(), wanted.top(), wanted.width(), std::min(height, GrabStripHeight));
  for (const QRect& screen : Layout.Screens) {
    const QRect part = strip.intersected(screen);
    if (!part.isEmpty() && part.width() >= std::min(width, GrabStripMinWidth)) {
      Result = wanted;
      return true;
    }
  }
  return false;
}

QSize DefaultImageWindowSize(int32_t PixelsPerInch) {
  return QSize(int32_t(int64_t(800) * PixelsPerInch / 96), int32_t(int64_t(600) * PixelsPerInch / 96));
}

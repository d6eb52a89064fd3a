// Timer steadiness of the transition control: a show's transitions at
// Velora's 30 ms delay over 1,000 frames, the interval between frames as
// the frame thread makes them; beside it the same count of ticks of a bare
// absolute-deadline clock_nanosleep loop, the best the kernel gives on this
// machine at that moment. Printed: median and 99th percentile of both, and
// whether ours stays within 5 ms of the delay at the 99th percentile.
#include "platform/graphics/bitmap.h"
#include "transitions/transition_view.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

constexpr int kDelayMs = 30;
constexpr size_t kFrames = 1000;

using TClock = std::chrono::steady_clock;

struct TSpread {
  double Median = 0, P99 = 0;
};

TSpread SpreadOf(std::vector<double> Intervals) {
  TSpread s;
  if (Intervals.empty()) return s;
  std::sort(Intervals.begin(), Intervals.end());
  s.Median = Intervals[Intervals.size() / 2];
  s.P99 = Intervals[std::min(Intervals.size() - 1, size_t(double(Intervals.size()) * 0.99))];
  return s;
}

// The frame intervals of whole transitions until kFrames are counted; the
// pause between two transitions is not a frame interval.
std::vector<double> TransitionIntervals() {
  TTransitionView view;
  view.resize(640, 360);
  view.show();
  view.SetThreaded(true);
  view.SetManual(false);
  view.SetExactTiming(false);
  view.SetDelay(kDelayMs);
  view.SetStep(1);
  view.SetStyle(1);
  std::mutex lock;
  std::vector<double> intervals;
  TClock::time_point last{};
  bool first = true;
  view.OnAfterNewFrame = [&](TObject*, TBitmap*, TBitmap*) {
    const TClock::time_point now = TClock::now();
    std::lock_guard<std::mutex> guard(lock);
    if (!first) intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    first = false;
    last = now;
  };
  for (int32_t round = 0;; ++round) {
    {
      std::lock_guard<std::mutex> guard(lock);
      if (intervals.size() >= kFrames) break;
      first = true;
    }
    QImage picture(640, 360, QImage::Format_RGB32);
    picture.fill(round % 2 ? Qt::darkBlue : Qt::darkYellow);
    view.Picture()->Bitmap()->AssignQImage(picture);
    view.Execute();
    while (view.Busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  view.Stop();
  std::lock_guard<std::mutex> guard(lock);
  intervals.resize(std::min(intervals.size(), kFrames));
  return intervals;
}

std::vector<double> BareIntervals() {
  std::vector<double> intervals;
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  TClock::time_point last = TClock::now();
  for (size_t i = 0; i < kFrames; ++i) {
    next.tv_nsec += kDelayMs * 1000000L;
    while (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {
    }
    const TClock::time_point now = TClock::now();
    intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  }
  return intervals;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const TSpread ours = SpreadOf(TransitionIntervals());
  const TSpread bare = SpreadOf(BareIntervals());
  std::printf("frame interval at a %d ms delay over %zu frames\n", kDelayMs, kFrames);
  std::printf("  transition control: median %.2f ms, 99th percentile %.2f ms\n", ours.Median, ours.P99);
  std::printf("  bare clock_nanosleep: median %.2f ms, 99th percentile %.2f ms\n", bare.Median, bare.P99);
  std::printf("  99th percentile ours / bare: %.3f; within 5 ms of %d ms: %s\n", bare.P99 > 0 ? ours.P99 / bare.P99 : 0.0,
              kDelayMs, ours.P99 <= kDelayMs + 5 && ours.P99 >= kDelayMs - 5 ? "yes" : "no");
  return 0;
}

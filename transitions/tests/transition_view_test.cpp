// The transition control as Velora drives it: properties, the three ways
// of running a transition, the order and thread of its events, and the
// geometry of the display rectangle.
#include "transitions/transition_view.h"

#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <set>
#include <vector>

namespace {

std::unique_ptr<TBitmap> Solid(int32_t W, int32_t H, uint32_t Bgr) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) static_cast<uint32_t*>(b->ScanLine(y))[x] = Bgr;
  return b;
}

void SetPictureTo(TCustomTransitionView& View, int32_t W, int32_t H, uint32_t Bgr) {
  View.Picture()->SetGraphic(Solid(W, H, Bgr));
}

uint32_t DisplayPixel(const TCustomTransitionView& View, int32_t X, int32_t Y) {
  return static_cast<const uint32_t*>(View.Display()->ScanLine(Y))[X] & 0xFFFFFFu;
}

bool WaitFor(const std::function<bool()>& Done, int Ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!Done() && t.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return Done();
}

TEST(TransitionView, PropertiesKeepTheirRanges) {
  TTransitionView view;
  EXPECT_EQ(view.Style(), 51);
  EXPECT_EQ(view.Delay(), 40);
  struct StepCase {
    uint16_t Written, Read;
  } steps[] = {{0, 1}, {150, 99}, {100, 100}, {7, 7}};
  for (const StepCase& c : steps) {
    view.SetStep(c.Written);
    EXPECT_EQ(view.Step(), c.Read) << c.Written;
  }
  view.SetStyle(177);
  view.SetStyle(-1);
  EXPECT_EQ(view.Style(), 51);
  view.SetStyleName(QStringLiteral("custom"));
  EXPECT_EQ(view.Style(), 0);
  EXPECT_EQ(view.StyleName(), QStringLiteral("Custom"));
  view.SetStyleName(QStringLiteral("Expand from bottom"));
  EXPECT_EQ(view.Style(), 18) << "the first style of that name";
  view.SetStyleName(QStringLiteral("no such style"));
  EXPECT_EQ(view.Style(), 18);
  TStringList names;
  names.Add(QStringLiteral("kept"));
  TCustomTransitionView::GetStyleNames(&names);
  ASSERT_EQ(names.Count(), 1 + kTransitionStyleCount) << "appended, not replacing";
  EXPECT_EQ(names.Strings(1), QStringLiteral("Expand from right"));
}

TEST(TransitionView, ProportionalCentredDisplayRectangle) {
  TTransitionView view;
  view.resize(200, 200);
  view.SetProportional(true);
  SetPictureTo(view, 400, 300, 0x00FF00);
  view.SetManual(true);
  view.Execute();
  EXPECT_EQ(view.DisplayRect(), TRect(0, 0, 200, 150));
  view.SetCenter(true);
  EXPECT_EQ(view.DisplayRect(), TRect(0, 25, 200, 175));
  view.Stop();
}

// Manual: the application sets Progress, each write shows its frame and
// raises OnProgress at once; writes while idle change nothing; Clear does
// nothing while busy.
TEST(TransitionView, ManualTransitionFollowsProgressWrites) {
  TTransitionView view;
  view.SetStyle(5);  // reveal from the left
  view.SetProgress(30);
  EXPECT_EQ(view.Progress(), 0) << "no preset while idle";
  SetPictureTo(view, 100, 10, 0x0000FF);
  view.SetManual(true);
  int progressEvents = 0, starts = 0;
  view.OnProgress = [&](TObject*) { ++progressEvents; };
  view.OnStart = [&](TObject*, TBitmap*, TBitmap*) { ++starts; };
  view.Execute();
  view.Execute();
  EXPECT_EQ(starts, 1) << "a second Execute while busy does nothing";
  ASSERT_TRUE(view.Busy());
  view.SetProgress(50);
  EXPECT_EQ(progressEvents, 1);
  EXPECT_EQ(DisplayPixel(view, 49, 5), 0x0000FFu);
  EXPECT_NE(DisplayPixel(view, 50, 5), 0x0000FFu) << "the right half still shows the old picture";
  view.Clear();
  EXPECT_FALSE(view.Display()->Empty());
  int stops = 0, completes = 0;
  view.OnStop = [&](TObject*) { ++stops; };
  view.OnComplete = [&](TObject*) { ++completes; };
  view.Stop();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(completes, 0);
  EXPECT_FALSE(view.Busy());
  view.Clear();
  EXPECT_TRUE(view.Display()->Empty());
}

// Without an OnBeforeNewFrame handler the control draws a frame in one
// pass: the same frame as with a handler, which still sees the old picture
// alone first; frames taken backwards, so a pixel one pass forgot would
// keep the new picture of the frame before.
TEST(TransitionView, FramesWithoutABeforeNewFrameHandlerAreTheSame) {
  const auto gradient = [] {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    b->SetSize(90, 60);
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 90; ++x) static_cast<uint32_t*>(b->ScanLine(y))[x] = uint32_t(x * 2 << 16 | y * 4 << 8 | 77);
    return b;
  };
  // A block transfer, bars, a turning polygon and a pivot.
  for (TShowStyle style : {5, 60, 151, 121}) {
    TTransitionView plain, watched;
    int handled = 0;
    std::set<uint32_t> seen;  // the middle pixel the handler finds on the screen
    watched.OnBeforeNewFrame = [&](TObject*, TBitmap*, TBitmap* Screen) {
      ++handled;
      seen.insert(static_cast<const uint32_t*>(Screen->ScanLine(30))[45] & 0xFFFFFFu);
    };
    for (TTransitionView* view : {&plain, &watched}) {
      SetPictureTo(*view, 90, 60, 0x0000FF);
      view->Picture()->SetGraphic(gradient());
      view->SetStyle(style);
      view->SetManual(true);
      view->Execute();
      ASSERT_TRUE(view->Busy());
    }
    handled = 0;
    for (TPercent p : {80, 45, 10}) {
      plain.SetProgress(p);
      watched.SetProgress(p);
      bool same = true;
      for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 90; ++x) same = same && DisplayPixel(plain, x, y) == DisplayPixel(watched, x, y);
      EXPECT_TRUE(same) << "style " << style << " at " << p;
    }
    EXPECT_EQ(handled, 3) << "style " << style;
    EXPECT_EQ(seen.size(), 1u) << "style " << style << ": the handler sees the old picture alone every frame";
    EXPECT_EQ(seen.count(uint32_t(45 * 2 << 16 | 30 * 4 << 8 | 77)), 0u) << "not the new picture";
  }
}

// Unthreaded and threaded runs reach the new picture and end with
// OnComplete then OnStop on the GUI thread; Reverse runs down to the old
// picture. OverDraw off starts from the background colour.
TEST(TransitionView, RunsToTheEndInBothModesAndBothDirections) {
  struct Case {
    bool Threaded, Reverse;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "threaded " << c.Threaded << " reverse " << c.Reverse);
    TTransitionView view;
    view.SetColor(0x000000);
    view.SetThreaded(c.Threaded);
    view.SetDelay(2);
    view.SetStep(25);
    view.SetStyle(1);
    SetPictureTo(view, 40, 30, 0x112233);
    view.Execute();
    ASSERT_TRUE(WaitFor([&] { return !view.Busy(); }));
    view.SetReverse(c.Reverse);
    view.SetOverDraw(false);
    SetPictureTo(view, 40, 30, 0x445566);
    std::string events;
    Qt::HANDLE stopThread = nullptr;
    view.OnComplete = [&](TObject*) { events += "C"; };
    view.OnStop = [&](TObject*) {
      events += "S";
      stopThread = QThread::currentThreadId();
    };
    view.Execute();
    ASSERT_TRUE(WaitFor([&] { return !view.Busy(); }));
    EXPECT_EQ(events, "CS");
    EXPECT_EQ(stopThread, QThread::currentThreadId());
    EXPECT_EQ(view.Progress(), c.Reverse ? 0 : 100);
    EXPECT_EQ(DisplayPixel(view, 20, 15), c.Reverse ? 0x000000u : 0x445566u)
        << "reverse ends on the background, since OverDraw is off";
  }
}

// Where a transition starts from. With OverDraw the screen as it was, also
// when the new picture has another size: the old picture keeps its place
// inside the new display rectangle and the ground round it stays the
// ground. Without OverDraw the background, a background picture included.
TEST(TransitionView, StartsFromTheScreenAsItWas) {
  constexpr uint32_t Old = 0x0000FF, Ground = 0x000000, BgPicture = 0xFF0000;
  struct Probe {
    int32_t X, Y;  // in the new picture
    uint32_t Shown;
  };
  struct Case {
    const char* Name;
    bool OverDraw, WithBgPicture;
    int32_t W, H;
    std::vector<Probe> Probes;
  } cases[] = {
      // The old picture, 60 x 60, lay at (20, 20) in the 100 x 100 control.
      {"same size", true, false, 60, 60, {{0, 0, Old}, {30, 30, Old}, {59, 59, Old}}},
      // At (10, 30): its left and right ends lie beside the old picture.
      {"wider", true, false, 80, 40, {{0, 0, Ground}, {9, 20, Ground}, {10, 0, Old}, {69, 39, Old}, {79, 39, Ground}}},
      // At (30, 5): its top and bottom lie above and below it.
      {"taller", true, false, 40, 90, {{0, 0, Ground}, {20, 14, Ground}, {20, 15, Old}, {20, 74, Old}, {20, 75, Ground}}},
      {"smaller", true, false, 20, 20, {{0, 0, Old}, {19, 19, Old}}},
      // Larger than the control: centred and cropped, the part off the
      // control the ground.
      {"larger", true, false, 140, 60, {{0, 0, Ground}, {39, 30, Ground}, {40, 30, Old}, {99, 30, Old}, {100, 30, Ground}}},
      {"no overdraw", false, false, 60, 60, {{30, 30, Ground}}},
      {"no overdraw, other size", false, false, 80, 40, {{40, 20, Ground}}},
      {"no overdraw, background picture", false, true, 80, 40, {{0, 0, BgPicture}, {40, 20, BgPicture}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTransitionView view;
    view.resize(100, 100);
    view.SetCenter(true);
    view.SetColor(Ground);
    view.SetStyle(1);
    SetPictureTo(view, 60, 60, Old);
    view.SetManual(true);
    view.Execute();
    view.SetProgress(100);
    view.Stop();
    if (c.WithBgPicture) {
      view.BgPicture()->SetGraphic(Solid(10, 10, BgPicture));
      view.SetBgMode(bmStretched);
    }
    view.SetOverDraw(c.OverDraw);
    SetPictureTo(view, c.W, c.H, 0x00FF00);
    view.Execute();
    ASSERT_TRUE(view.Busy());
    ASSERT_EQ(view.Display()->Width(), c.W);
    for (const Probe& p : c.Probes)
      EXPECT_EQ(DisplayPixel(view, p.X, p.Y), p.Shown) << "at " << p.X << ", " << p.Y;
    view.Stop();
  }
}

// Where the old picture reached beyond the new one's rectangle it stays as
// the screen showed it, fades out as the new picture comes in, and is gone
// at the end; no frame cuts it away.
TEST(TransitionView, TheOldPictureBesideASmallerNewOneFadesOut) {
  TTransitionView view;
  view.resize(100, 100);
  view.SetCenter(true);
  view.SetColor(0x000000);
  view.SetStyle(1);
  SetPictureTo(view, 60, 60, 0x0000FF);  // at (20, 20)
  view.SetManual(true);
  view.Execute();
  view.SetProgress(100);
  view.Stop();
  const auto shown = [&view] { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); };
  const QImage before = shown();
  SetPictureTo(view, 20, 20, 0x00FF00);  // at (40, 40)
  view.Execute();
  EXPECT_TRUE(shown() == before) << "the first frame is the screen as it was";
  struct Step {
    TPercent Progress;
    int Blue;  // of the old picture at (25, 50), beside the new one
  } steps[] = {{25, 191}, {50, 128}, {75, 64}, {100, 0}};
  for (const Step& s : steps) {
    view.SetProgress(s.Progress);
    EXPECT_NEAR(qBlue(shown().pixel(25, 50)), s.Blue, 3) << "at " << s.Progress;
    EXPECT_EQ(qRgb(0, 0, 0), shown().pixel(10, 50)) << "the ground beside both stays the ground";
  }
  view.Stop();
  EXPECT_EQ(shown().pixel(25, 50), qRgb(0, 0, 0)) << "once the new picture is in, the old one is gone";
  EXPECT_EQ(shown().pixel(50, 50), qRgb(0, 255, 0));
}

// A frame drawn after the old picture changed under a running transition
// (the background behind the first picture laid anew) shows the changed
// old picture, and one drawn after a handler marked the frame before no
// longer shows the mark once the handler is gone.
TEST(TransitionView, AFrameShowsWhatChangedSinceTheFrameBefore) {
  TTransitionView view;
  view.resize(100, 60);
  view.SetColor(0x000000);
  view.BgPicture()->SetGraphic(Solid(8, 8, 0x00FF00));
  view.SetBgMode(bmNone);
  view.SetStyle(5);  // reveal from the left
  SetPictureTo(view, 100, 60, 0x0000FF);
  view.SetManual(true);
  view.Execute();
  ASSERT_TRUE(view.Busy());
  view.SetProgress(30);
  EXPECT_EQ(DisplayPixel(view, 80, 30), 0x000000u) << "without a background mode the old picture is the ground";
  view.SetBgMode(bmTiled);
  EXPECT_EQ(DisplayPixel(view, 80, 30), 0x00FF00u) << "the old picture is the tiled background now";
  view.SetProgress(40);
  EXPECT_EQ(DisplayPixel(view, 80, 30), 0x00FF00u);
  EXPECT_EQ(DisplayPixel(view, 20, 30), 0x0000FFu);

  view.OnAfterNewFrame = [](TObject*, TBitmap*, TBitmap* Screen) {
    static_cast<uint32_t*>(Screen->ScanLine(30))[90] = 0xABCDEF;
  };
  view.SetProgress(50);
  EXPECT_EQ(DisplayPixel(view, 90, 30), 0xABCDEFu) << "the handler's mark";
  view.OnAfterNewFrame = nullptr;
  view.SetProgress(60);
  EXPECT_EQ(DisplayPixel(view, 90, 30), 0x00FF00u) << "the mark is gone with the handler";
  view.Stop();
}

TEST(TransitionView, StopDuringAThreadedRunRaisesOnlyOnStop) {
  TTransitionView view;
  view.SetDelay(20);
  view.SetStep(1);
  SetPictureTo(view, 64, 64, 0x808080);
  int stops = 0, completes = 0;
  view.OnStop = [&](TObject*) { ++stops; };
  view.OnComplete = [&](TObject*) { ++completes; };
  view.Execute();
  ASSERT_TRUE(WaitFor([&] { return view.Progress() >= 3; }));
  view.Stop();
  WaitFor([] { return false; }, 100);  // any queued end would arrive now
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(completes, 0);
  EXPECT_FALSE(view.Busy());
}

TEST(TransitionView, TimerTakesAtLeastItsShortestPeriod) {
  TTransitionView view;
  view.SetDelay(0);
  SetPictureTo(view, 8, 8, 0x10);
  view.Execute();
  EXPECT_EQ(view.Delay(), 1);
  ASSERT_TRUE(WaitFor([&] { return !view.Busy(); }));
}

// A control destroyed while its timer runs stops it first and raises nothing.
TEST(TransitionView, DestroyedWhileRunning) {
  int events = 0;
  {
    TTransitionView view;
    view.SetDelay(5);
    view.SetStep(1);
    SetPictureTo(view, 320, 200, 0x123456);
    view.OnStop = [&](TObject*) { ++events; };
    view.OnComplete = [&](TObject*) { ++events; };
    view.Execute();
    WaitFor([&] { return view.Progress() >= 2; });
  }
  WaitFor([] { return false; }, 50);
  EXPECT_EQ(events, 0);
}

}  // namespace

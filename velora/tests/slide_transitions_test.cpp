// Every transition style from one slide to the next as the main window
// runs it: both pictures prepared from files for the view's box, handed to
// the view as the window hands them, with "Clear Previous Image" off. The
// new slide comes in over the old one: no frame on the way shows the bare
// ground, not even when the two slides differ in size.
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/outside_tools.h"
#include "velora/slide_preparation.h"
#include "velora/slide_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <string>

using outside_tools::RunTool;
using outside_tools::ToolAvailable;

namespace {

int Distance(QRgb A, QRgb B) {
  return std::max({std::abs(qRed(A) - qRed(B)), std::abs(qGreen(A) - qGreen(B)), std::abs(qBlue(A) - qBlue(B))});
}

// The frame as the view paints it on the screen, ground included.
QImage Frame(TTransitionView& View) { return View.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Every pixel is the ground colour (black), give or take a little.
bool AllGround(const QImage& Frame) {
  for (int y = 0; y < Frame.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(Frame.constScanLine(y));
    for (int x = 0; x < Frame.width(); ++x)
      if (Distance(row[x], qRgb(0, 0, 0)) > 8) return false;
  }
  return true;
}

class SlideTransitions : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolAvailable("convert")) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(fDir.isValid());
    // A wide photo larger than the box, reduced to fit, and a small
    // upright one shown at its own size: the two never share a size.
    ASSERT_TRUE(RunTool("convert", {"-size", "480x300", "gradient:#ff8020-#f0f060", Path("a.jpg")}).Ok());
    ASSERT_TRUE(RunTool("convert", {"-size", "140x230", "gradient:#3080ff-#60f0d0", Path("b.jpg")}).Ok());
    SetUpSlideView(fView);
    fView.resize(320, 240);
    // "Clear Previous Image" off.
    fView.SetOverDraw(true);
  }
  QString Path(const char* Name) const { return fDir.filePath(QString::fromLatin1(Name)); }
  TPreparedSlide Prepare(const char* Name) const {
    TSlideRequest request;
    request.Path = Path(Name);
    request.BoxWidth = fView.width();
    request.BoxHeight = fView.height();
    return PrepareSlide(request);
  }
  // The slide's transition started, its progress left to the test.
  void Bring(const TPreparedSlide& Slide, TShowStyle Style) {
    HandSlideTo(fView, Slide);
    fView.SetStyle(Style);
    fView.SetManual(true);
    fView.Execute();
  }

  QTemporaryDir fDir;
  TTransitionView fView;
};

TEST_F(SlideTransitions, EveryStyleBringsTheNextSlideInOverTheShownOne) {
  const TPreparedSlide a = Prepare("a.jpg"), b = Prepare("b.jpg");
  ASSERT_TRUE(a.Ok) << a.Error.toStdString();
  ASSERT_TRUE(b.Ok) << b.Error.toStdString();
  ASSERT_EQ(a.Image.size(), QSize(320, 200));
  ASSERT_EQ(b.Image.size(), QSize(140, 230));
  // The first slide comes in over the empty view.
  Bring(a, 1);
  fView.SetProgress(100);
  fView.Stop();
  ASSERT_FALSE(AllGround(Frame(fView)));

  // From A to B and back, each style once, so that both ways round (a
  // larger old slide and a smaller one) are taken.
  const TPreparedSlide* slides[] = {&a, &b};
  std::string groundFrames, oldLost;
  for (TShowStyle style = 1; style <= kTransitionStyleCount; ++style) {
    const TPreparedSlide& from = *slides[(style + 1) % 2];
    const TPreparedSlide& to = *slides[style % 2];
    const QImage before = Frame(fView);
    Bring(to, style);
    ASSERT_TRUE(fView.Busy()) << style;
    // The first frame is the screen as it was, pixel for pixel: the old
    // slide stays where it stood, inside the new one's place and beside
    // it, until the style moves over it.
    const QImage first = Frame(fView);
    const QRgb middle = from.Image.pixel(from.Image.width() / 2, from.Image.height() / 2);
    if (first != before || Distance(first.pixel(160, 120), middle) > 12) oldLost += " " + std::to_string(style);
    // Velora's 8 points a frame.
    for (TPercent p = 0; p <= 104; p += 8) {
      fView.SetProgress(std::min<TPercent>(p, 100));
      if (AllGround(Frame(fView))) groundFrames += " " + std::to_string(style) + "@" + std::to_string(p);
    }
    fView.Stop();
    const QImage last = Frame(fView);
    EXPECT_LE(Distance(last.pixel(160, 120), to.Image.pixel(to.Image.width() / 2, to.Image.height() / 2)), 12)
        << "style " << style << " ends on the new slide";
  }
  EXPECT_EQ(groundFrames, "") << "styles and progress whose frame shows nothing but the ground";
  EXPECT_EQ(oldLost, "") << "styles whose first frame is not the old slide";
}

}  // namespace

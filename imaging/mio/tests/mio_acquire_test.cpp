// Scanned pages as frames, from SANE's test backend: where they go, what an
// acquisition handler may do, and the message when no scanner is there.
#include "imaging/mio/tests/mio_test_support.h"
#include "testsupport/sane_test_config.h"

#include <gtest/gtest.h>

namespace {

// SANE reads its configuration once a process: one for every case here.
const QByteArray kTestConf = "number_of_devices 1\ntest-picture \"Grid\"\nresolution 20.0\n";

TEST(MultiAcquire, PagesGoBeforeTheSelectedFrameOrAtTheEnd) {
  ScopedSaneConfig config(kTestConf);
  struct Case {
    const char* Name;
    bool AppendAtEnd;
    int32_t Selected;
    int32_t ScanAt;
  };
  const Case cases[] = {
      {"before the selected frame", false, 1, 1},
      {"appended though a frame is selected", true, 1, 3},
      {"appended without a selection", false, -1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    miotest::TRecordingMView view;
    TVazuzAdMIO mio;
    mio.SetAttachedMView(&view);
    for (int i = 0; i < 3; ++i) {
      TIEBitmap b;
      miotest::Paint(b, 10 + i, 10, i);
      view.Frames.AppendImage(&b);
    }
    view.Selected = c.Selected;
    std::vector<int32_t> after;
    mio.OnAfterAcquireBitmap = [&](TObject*, int32_t Index) { after.push_back(Index); };
    ASSERT_TRUE(mio.Acquire(c.AppendAtEnd)) << mio.LastError().toStdString();
    EXPECT_FALSE(mio.Aborting());
    ASSERT_EQ(view.Frames.Count(), 4);
    EXPECT_EQ(after, std::vector<int32_t>{c.ScanAt});
    // The painted frames keep their order around the scan (widths 10, 11, 12).
    int32_t painted = 10;
    for (int32_t i = 0; i < 4; ++i) {
      if (i == c.ScanAt) {
        EXPECT_GT(view.Frames.ImageWidth(i), 20) << "frame " << i << " is not the scan";
        TIEBitmap* scan = view.Frames.GetTIEBitmap(i);
        EXPECT_EQ(scan->PixelFormat(), ie8g);
        view.Frames.ReleaseBitmap(i, false);
      } else {
        EXPECT_EQ(view.Frames.ImageWidth(i), painted++) << "frame " << i;
      }
    }
  }
}

TEST(MultiAcquire, AHandlerThatTakesThePageKeepsItOutOfTheFrames) {
  ScopedSaneConfig config(kTestConf);
  TVazuzAdMIO mio;
  int32_t taken = 0, after = 0;
  mio.OnAcquireBitmap = [&](TObject*, TIEBitmap* Page, int32_t, int32_t, bool& Handled) {
    taken += Page->Width() > 0;
    Handled = true;
  };
  mio.OnAfterAcquireBitmap = [&](TObject*, int32_t) { ++after; };
  ASSERT_TRUE(mio.Acquire(true)) << mio.LastError().toStdString();
  EXPECT_EQ(taken, 1) << "a flatbed gives one page";
  EXPECT_EQ(after, 0);
  EXPECT_EQ(mio.IEMBitmap()->Count(), 0);
  EXPECT_FALSE(mio.SetAcquireSource(ieaTwain, QStringLiteral("test:7")));
  EXPECT_EQ(mio.LastError(), QStringLiteral("There is no scanner \"test:7\""));
}

}  // namespace

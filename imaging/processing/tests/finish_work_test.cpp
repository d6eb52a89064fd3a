// The end of every operation (progress 100, then the finish event, then no
// task), the task the view is told about, the resolution for the clipboard
// and the text form of a 3 x 3 filter.
#include "imaging/container/image_effect.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

namespace {

// A view that records the tasks it is told about and has an image of its own
// resolution.
class TTaskView : public TFakeView {
 public:
  std::vector<TIETask> Tasks;
  bool HasIO = true;
  void SetProgressTask(TIETask Task) override { Tasks.push_back(Task); }
  bool ImageDpi(int32_t& DpiX, int32_t& DpiY) override {
    if (!HasIO) return false;
    DpiX = 72;
    DpiY = 144;
    return true;
  }
};

TEST(FinishWork, ProgressReaches100BeforeTheFinishEventAndTheTaskIsCleared) {
  TTaskView view;
  proc_test::FillPattern(view.Image, 8, 6);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.SetUndoLocation(ieMemory);
  std::vector<std::string> events;
  proc.OnProgress = [&](TObject* Sender, int32_t per) {
    EXPECT_EQ(Sender, &proc);
    if (per == 100) events.push_back("100");
  };
  proc.OnFinishWork = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &proc);
    // The task is cleared only after the event.
    events.push_back("finish " + std::to_string(int(proc.ProgressTask())));
  };
  proc.AutoVazuzAdhance3(0.35, 80);
  EXPECT_EQ(events, (std::vector<std::string>{"100", "finish " + std::to_string(int(ietProcessing))}));
  EXPECT_EQ(proc.ProgressTask(), ietUnknown);
  // The view is told of the processing task and then of none.
  EXPECT_EQ(view.Tasks, (std::vector<TIETask>{ietProcessing, ietUnknown}));

  view.Tasks.clear();
  events.clear();
  ASSERT_TRUE(proc.SeparateObjects(1, false, 1).has_value());
  EXPECT_EQ(view.Tasks, (std::vector<TIETask>{ietAnalysis, ietUnknown}));
  EXPECT_EQ(events, (std::vector<std::string>{"100", "finish " + std::to_string(int(ietAnalysis))}));

  // Without handlers the task is cleared all the same.
  TVazuzAdProc bare;
  bare.SetAttachedVazuzAd(&view);
  bare.PerspectiveDraw(&view.Image, 0, 0, 4, 0, 4, 4, 0, 4);
  EXPECT_EQ(bare.ProgressTask(), ietUnknown);
  bare.SetProgressTask(ietLayers);
  EXPECT_EQ(bare.ProgressTask(), ietLayers);
  EXPECT_EQ(view.Tasks.back(), ietLayers);
}

TEST(Resolution, TheViewsImageOrTheGlobalDefault) {
  TVazuzAdProc alone;
  EXPECT_EQ(alone.GetDpiX(), IEGetGlobalSettings()->DefaultDpiX());
  EXPECT_EQ(alone.GetDpiY(), IEGetGlobalSettings()->DefaultDpiY());
  EXPECT_EQ(alone.GetDpiX(), 300);
  TTaskView view;
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  EXPECT_EQ(proc.GetDpiX(), 72);
  EXPECT_EQ(proc.GetDpiY(), 144);
  view.HasIO = false;
  EXPECT_EQ(proc.GetDpiX(), 300);
}

TEST(GraphFilterText, WeightsAndDivisorsRunTogether) {
  struct {
    TGraphFilter Filter;
    const char* Text;
  } cases[] = {
      {{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 9}, "1/91/91/91/91/91/91/91/91/9"},
      {{{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, 1}, "0/10/10/10/11/10/10/10/10/1"},
      {{{{-1, -1, -1}, {-1, 9, -1}, {-1, -1, -1}}, 1}, "-1/1-1/1-1/1-1/19/1-1/1-1/1-1/1-1/1"},
      {{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, -2}, "1/-22/-23/-24/-25/-26/-27/-28/-29/-2"},
  };
  for (const auto& c : cases) EXPECT_EQ(GraphFilterToText(c.Filter), QString::fromLatin1(c.Text));
}

}  // namespace

// The processing object: its bracket (format check, selection copy, merge
// through the mask), automatic undo only for operations that run, undo and
// redo between the stores, and where image snapshots are kept.
#include "imaging/processing/engine/vazuzad_proc.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace {

using proc_test::AllBytes;
using proc_test::FillPattern;

TRGB Px(TIEBitmap& b, int32_t x, int32_t y) { return b.GetPixels_ie24RGB(x, y); }

struct TStacks {
  int32_t Undo, Redo;
  TObject* NewestUndo;
};
TStacks StacksOf(TVazuzAdProc& p) {
  return {p.UndoCount(), p.RedoCount(), p.UndoStore().UndoObjects(p.UndoCount() - 1)};
}

// ---- Undo only for operations that run ----

struct TRefusal {
  const char* Name;
  std::function<void(TVazuzAdProc&)> Run;
};

class RefusedOperation : public ::testing::TestWithParam<TRefusal> {};

TEST_P(RefusedOperation, LeavesBothStacksAsTheyWere) {
  for (int32_t limit : {1, 3}) {
    SCOPED_TRACE(limit);
    TIEBitmap image;
    FillPattern(image, 16, 12);
    TVazuzAdProc proc;
    proc.SetAttachedIEBitmap(&image);
    proc.SetUndoLimit(limit);
    proc.SetUndoLocation(ieMemory);
    proc.Negative();
    proc.Negative();
    if (limit > 1) proc.Undo(true);  // an entry in each store
    const TStacks before = StacksOf(proc);
    ASSERT_GT(before.Undo, 0);
    const std::vector<uint8_t> pixels = AllBytes(image);
    GetParam().Run(proc);
    const TStacks after = StacksOf(proc);
    EXPECT_EQ(after.Undo, before.Undo);
    EXPECT_EQ(after.Redo, before.Redo);
    EXPECT_EQ(after.NewestUndo, before.NewestUndo);  // the old entry was not dropped for a new one
    EXPECT_EQ(AllBytes(image), pixels);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOperation,
    ::testing::Values(
        TRefusal{"FormatNotAllowed",
                 [](TVazuzAdProc& p) {
                   p.SetAutoConvertFormat(false);
                   p.IEBitmap()->SetPixelFormat(ie48RGB);
                   const std::vector<uint8_t> wide = AllBytes(*p.IEBitmap());
                   p.Blur(2);  // allows ie8g and ie24RGB only
                   EXPECT_EQ(AllBytes(*p.IEBitmap()), wide);
                   p.IEBitmap()->SetPixelFormat(ie24RGB);
                 }},
        TRefusal{"ScaleByZero", [](TVazuzAdProc& p) { p.Resample(0.0, rfTriangle); }},
        TRefusal{"ScaleByNegative", [](TVazuzAdProc& p) { p.Resample(-2.0, rfTriangle); }},
        TRefusal{"SameSize", [](TVazuzAdProc& p) { p.Resample(16, 12, rfLanczos3); }},
        TRefusal{"BothSidesNegative", [](TVazuzAdProc& p) { p.Resample(-5, -7, rfLanczos3); }},
        TRefusal{"BlurRadiusZero", [](TVazuzAdProc& p) { p.Blur(0); }},
        TRefusal{"RotateByZero", [](TVazuzAdProc& p) { p.Rotate(0.0, ierBilinear); }},
        TRefusal{"FlipNone", [](TVazuzAdProc& p) { p.Flip(fdNone); }},
        TRefusal{"CanvasToSameSize", [](TVazuzAdProc& p) { p.ImageResize(16, 12); }},
        TRefusal{"NoMargins", [](TVazuzAdProc& p) { p.ImageResize(0, 0, 0, 0, 255, TColor(-1)); }},
        TRefusal{"ClearSelectionWithoutOne", [](TVazuzAdProc& p) { p.ClearSel(); }},
        TRefusal{"MeasureOnly",
                 [](TVazuzAdProc& p) {
                   int32_t x1, y1, x2, y2;
                   TIEBitmap* b = nullptr;
                   TIEMask* m = nullptr;
                   ASSERT_TRUE(p.BeginImageAnalysis(TIEPixelFormats(), x1, y1, x2, y2, b, m));
                   p.EndImageAnalysis(b);
                 }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ProcessingObject, AnOperationThatRunsTakesOneEntryAndClearsRedo) {
  TIEBitmap image;
  FillPattern(image, 10, 10);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  proc.SetUndoLimit(5);
  proc.Negative();
  proc.Negative();
  proc.Undo(true);
  ASSERT_EQ(proc.RedoCount(), 1);
  proc.Flip(fdHorizontal);
  EXPECT_EQ(proc.UndoCount(), 2);
  EXPECT_EQ(proc.RedoCount(), 0);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Flip Horizontal"));
  TIEUndoSource source;
  int32_t op, index;
  String caption;
  proc.GetUndoInfo(0, source, op, caption, index);
  EXPECT_EQ(source, ieuImage);
  EXPECT_EQ(op, kOpFlipHorizontal);
}

TEST(ProcessingObject, ObjectsMadeForABitmapTakeNoAutomaticSnapshots) {
  TIEBitmap image;
  FillPattern(image, 8, 8);
  auto proc = TVazuzAdProc::CreateFromBitmap(&image);
  EXPECT_FALSE(proc->AutoUndo());
  proc->Negative();
  EXPECT_EQ(proc->UndoCount(), 0);
}

TEST(ProcessingObject, ConvertsTheFormatAndUndoBringsTheOriginalBack) {
  TIEBitmap image;
  FillPattern(image, 8, 8);
  image.SetPixelFormat(ie48RGB);
  const std::vector<uint8_t> original = AllBytes(image);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  proc.Blur(1.5);
  EXPECT_EQ(image.PixelFormat(), ie24RGB);
  proc.Undo();
  EXPECT_EQ(image.PixelFormat(), ie48RGB);
  EXPECT_EQ(AllBytes(image), original);
}

TEST(ProcessingObject, NoBitmapInTheViewRaisesItsMessage) {
  struct TEmptyView : TFakeView {
    bool IsIEBitmapValid() override { return false; }
  } view;
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  try {
    proc.Negative();
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Active layer does not contain bitmap"));
  }
  EXPECT_EQ(proc.UndoCount(), 0);
}

// ---- Undo and redo ----

// Five images told apart by their first pixel.
uint8_t Mark(TIEBitmap& b) { return b.GetPixels_ie24RGB(0, 0).r; }
void Paint(TVazuzAdProc& p, uint8_t v) {
  p.SaveUndo(String::fromLatin1("op %1").arg(v), ieuImage, true, 0);
  p.IEBitmap()->SetPixels_ie24RGB(0, 0, TRGB{0, 0, v});
}

// A small image under a processing object, to be painted with marks.
class UndoSteps : public ::testing::Test {
 protected:
  void SetUp() override { proc.SetAttachedIEBitmap(&image); }
  // Success when the image shows Mark and the stores hold Undo and Redo entries.
  ::testing::AssertionResult State(uint8_t Want, int32_t Undo, int32_t Redo) {
    if (Mark(image) == Want && proc.UndoCount() == Undo && proc.RedoCount() == Redo)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "mark " << int(Mark(image)) << ", undo " << proc.UndoCount() << ", redo "
                                         << proc.RedoCount();
  }
  TIEBitmap image{4, 4, ie24RGB, 0.0};
  TVazuzAdProc proc;
};

TEST_F(UndoSteps, LimitOneKeepsOneStepEachWay) {
  for (uint8_t v : {1, 2, 3}) Paint(proc, v);
  EXPECT_EQ(proc.UndoCount(), 1);
  proc.Undo(true);
  EXPECT_TRUE(State(2, 0, 1));
  proc.Redo(true);
  EXPECT_TRUE(State(3, 1, 0));
}

TEST_F(UndoSteps, SeveralStepsAtOnceMoveTheSnapshotsOver) {
  proc.SetUndoLimit(10);
  for (uint8_t v : {1, 2, 3, 4, 5}) Paint(proc, v);  // snapshots hold 0, 1, 2, 3, 4
  proc.UndoAt(2, true);
  EXPECT_TRUE(State(2, 2, 3));  // the state before the third-newest operation
  EXPECT_EQ(proc.RedoCaptions(0), QStringLiteral("op 3"));
  for (uint8_t v : {3, 4, 5}) {
    proc.Redo(true);
    EXPECT_EQ(Mark(image), v);
  }
  EXPECT_EQ(proc.UndoCount(), 5);
  EXPECT_EQ(proc.RedoCount(), 0);
}

TEST_F(UndoSteps, LimitThreeKeepsTheThreeNewest) {
  proc.SetUndoLimit(3);
  for (uint8_t v : {1, 2, 3, 4, 5}) Paint(proc, v);
  EXPECT_EQ(proc.UndoCount(), 3);
  EXPECT_EQ(proc.UndoCaptions(2), QStringLiteral("op 3"));
}

TEST_F(UndoSteps, WithoutAutomaticMovesTheEntryStays) {
  Paint(proc, 7);
  proc.Undo(false);
  EXPECT_EQ(Mark(image), 0);
  image.SetPixels_ie24RGB(0, 0, TRGB{0, 0, 9});
  proc.Undo(false);
  EXPECT_TRUE(State(0, 1, 0));
}

TEST_F(UndoSteps, AHandlerThatTakesOverStillMovesTheEntries) {
  Paint(proc, 7);
  bool called = false;
  proc.OnUndoRedo = [&](TObject*, bool isUndo, TIEUndoSource source, TObject* obj, int32_t, bool& handled) {
    called = isUndo && source == ieuImage && obj != nullptr;
    handled = true;
  };
  proc.Undo(true);
  EXPECT_TRUE(called);
  EXPECT_TRUE(State(7, 0, 1));  // not restored
}

TEST(UndoRedo, UndoRectRestoresOnlyTheRectangleGivenInEitherOrder) {
  TIEBitmap image(6, 6, ie24RGB, 0.0);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  proc.SaveUndo(ieuImage, true);
  image.Fill(double(clWhite));
  proc.UndoRect(3, 4, 1, 2);  // corners inclusive, any order
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x)
      EXPECT_EQ(Px(image, x, y).r, (x >= 1 && x <= 3 && y >= 2 && y <= 4) ? 0 : 255) << x << "," << y;
  EXPECT_EQ(proc.UndoCount(), 1);
  proc.UndoRect(-100, -100, 100, 100);  // limited to the image
}

TEST(UndoRedo, TinyImagesAndLimitZeroKeepNothing) {
  TIEBitmap tiny(1, 5, ie24RGB, 0.0);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&tiny);
  EXPECT_FALSE(proc.SaveUndo(ieuImage, true));
  TIEBitmap image(4, 4, ie24RGB, 0.0);
  proc.SetAttachedIEBitmap(&image);
  int events = 0;
  proc.OnSaveUndo = [&](TObject*, TIEUndoSource) { ++events; };
  proc.SetUndoLimit(0);
  EXPECT_FALSE(proc.SaveUndo(ieuImage, true));
  proc.SetUndoLimit(-4);
  EXPECT_FALSE(proc.SaveUndo(ieuImage, true));
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(events, 0);
}

TEST_F(UndoSteps, ChangingTheLocationDropsTheNewestEntryOnly) {
  proc.SetUndoLimit(4);
  for (uint8_t v : {1, 2, 3}) Paint(proc, v);
  proc.SetUndoLocation(ieMemory);
  EXPECT_EQ(proc.UndoCount(), 2);
  proc.SetUndoLocation(ieMemory);
  EXPECT_EQ(proc.UndoCount(), 2);
}

TEST(UndoRedo, SnapshotsOfAViewRecordItsLayerAndClearByLayer) {
  TFakeView view;
  view.Image.Allocate(4, 4, ie24RGB, 0.0);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.SetUndoLimit(5);
  view.Layer = 1;
  proc.SaveUndo(ieuImage, true);
  view.Layer = 2;
  proc.SaveUndo(ieuImage, true);
  TIEUndoSource source;
  int32_t op, index;
  String caption;
  proc.GetUndoInfo(0, source, op, caption, index);
  EXPECT_EQ(index, 2);
  proc.ClearUndoOfLayer(1);
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoStore().LayerIndexes(0), 2);
}

// ---- Where snapshots are kept ----

// Open descriptors of this process that lead into Folder: the target and
// the permission bits of each.
std::vector<std::pair<QString, mode_t>> OpenFilesIn(const QString& Folder) {
  std::vector<std::pair<QString, mode_t>> found;
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
    const QString link = fds.filePath(fd);
    const QString target = QFileInfo(link).symLinkTarget();
    if (!target.startsWith(Folder + QLatin1Char('/'))) continue;
    struct stat st {};
    if (::stat(QFile::encodeName(link).constData(), &st) == 0) found.emplace_back(target, st.st_mode & 0777);
  }
  return found;
}

TEST(UndoFiles, SnapshotsLiveInPrivateFilesOfTheConfiguredFolderAndGoWithTheirEntry) {
  QTemporaryDir dir;
  const QString folder = QFileInfo(dir.path()).canonicalFilePath();
  TIEGlobalSettings* s = IEGetGlobalSettings();
  const String oldTemp = s->TempPath();
  s->SetTempPath(folder);
  {
    TIEBitmap image;
    FillPattern(image, 64, 64);
    TVazuzAdProc proc;
    proc.SetAttachedIEBitmap(&image);
    proc.SetUndoLimit(3);
    ASSERT_EQ(proc.UndoLocation(), ieFile);
    proc.Negative();
    proc.Negative();
    const auto open = OpenFilesIn(folder);
    ASSERT_EQ(open.size(), 2u);
    for (const auto& [name, mode] : open) EXPECT_EQ(mode, mode_t(0600)) << name.toStdString();
    // No name is left in the folder for anyone to find or to outlive a crash.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    proc.ClearUndo();
    EXPECT_EQ(OpenFilesIn(folder).size(), 1u);
    proc.Undo(true);  // the present state goes to a snapshot of the redo store
    EXPECT_EQ(OpenFilesIn(folder).size(), 1u);
  }
  EXPECT_TRUE(OpenFilesIn(folder).empty());
  s->SetTempPath(oldTemp);
}

// ---- Selections ----

TEST(Selection, AnOperationChangesOnlyThePixelsInsideTheMask) {
  struct TCase {
    const char* Name;
    std::function<void(TVazuzAdProc&)> Run;
  } cases[] = {
      {"Negative", [](TVazuzAdProc& p) { p.Negative(); }},
      {"Blur", [](TVazuzAdProc& p) { p.Blur(3); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSelectedPart s(40, 30, 5, 7, 24, 19);
    c.Run(s.proc);
    ASSERT_TRUE(s.OutsideUnchanged());
    EXPECT_GT(s.ChangedInside(), 150);
    EXPECT_EQ(s.view.Changes, std::vector<int32_t>{1});
  }
}

TEST(Selection, PixelsOfTheBoundingBoxOutsideAnIrregularMaskStayIdentical) {
  const std::function<void(TVazuzAdProc&)> ops[] = {
      [](TVazuzAdProc& p) { p.Negative(); },
      [](TVazuzAdProc& p) { p.Blur(2); },
      [](TVazuzAdProc& p) { p.ApplyFilterPreset(4); },
      [](TVazuzAdProc& p) { p.Contrast(30); },
  };
  for (int32_t bits : {1, 8}) {
    for (const auto& op : ops) {
      TFakeView view;
      FillPattern(view.Image, 30, 30);
      TIEBitmap before(&view.Image);
      // A triangle: inside its bounding box half the pixels are not selected.
      view.Mask.AllocateBits(30, 30, bits, 0, true);
      for (int32_t y = 5; y < 25; ++y)
        for (int32_t x = 5; x <= y; ++x) view.Mask.SetPixel(x, y, 255);
      view.Mask.SyncRect();
      view.HasSelection = true;
      TVazuzAdProc proc;
      proc.SetAttachedVazuzAd(&view);
      op(proc);
      for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 30; ++x)
          if (!(y >= 5 && y < 25 && x >= 5 && x <= y)) {
            ASSERT_EQ(Px(view.Image, x, y), Px(before, x, y)) << bits << ": " << x << "," << y;
          }
      EXPECT_FALSE(Px(view.Image, 10, 20) == Px(before, 10, 20));
    }
  }
}

TEST(Selection, ASoftMaskEndsBetweenTheOldAndTheNewValue) {
  TFakeView view;
  view.Image.Allocate(10, 10, ie24RGB, 0.0);
  view.Select(2, 2, 5, 5, 8, 128);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.Negative();
  const TRGB mid = Px(view.Image, 3, 3);
  EXPECT_GT(mid.r, 100);
  EXPECT_LT(mid.r, 155);
  EXPECT_EQ(Px(view.Image, 7, 7).r, 0);
}

TEST(Selection, WithoutAViewTheSelectedRectangleIsClampedToTheImage) {
  TIEBitmap image(20, 20, ie24RGB, 0.0);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  proc.SetSelected(true);
  proc.SetSelectedRect(TRect(-5, -5, 10, 10));
  EXPECT_EQ(proc.SelectedRect(), TRect(0, 0, 10, 10));
  proc.Negative();
  EXPECT_EQ(Px(image, 9, 9).r, 255);
  EXPECT_EQ(Px(image, 10, 9).r, 0);
  proc.SetSelectedRect(TRect(3, 3, 0, 8));  // a Right of 0: the whole image
  proc.Negative();
  EXPECT_EQ(Px(image, 19, 19).r, 255);
}

TEST(Selection, CropToASelectionKeepsItsSizeWithoutAlpha) {
  TSelectedPart s(30, 20, 4, 5, 13, 11);
  s.proc.CropSel();
  ASSERT_EQ(s.view.Image.Width(), 10);
  ASSERT_EQ(s.view.Image.Height(), 7);
  EXPECT_FALSE(s.view.Image.HasAlphaChannel(true));
  EXPECT_EQ(Px(s.view.Image, 0, 0), Px(s.before, 4, 5));
  EXPECT_FALSE(s.view.HasSelection);
}

TEST(Selection, ClearingASelectionFillsItWithTheBackground) {
  TFakeView view;
  FillPattern(view.Image, 12, 12);
  view.Back = TColor(0x0000FF);  // red
  view.Select(2, 2, 4, 4);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.ClearSel(true, 0);
  EXPECT_EQ(Px(view.Image, 3, 3), (TRGB{0, 0, 255}));
  EXPECT_EQ(view.Image.GetAlpha(3, 3), 0);
  EXPECT_EQ(view.Image.GetAlpha(8, 8), 255);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Clear Selection"));
}

// ---- Attachment ----

TEST(Attachment, AViewThatGoesAwayLeavesAnEmptyBitmapOfItsOwn) {
  TVazuzAdProc proc;
  {
    TFakeView view;
    view.Image.Allocate(3, 3, ie24RGB, 0.0);
    proc.SetAttachedVazuzAd(&view);
    EXPECT_EQ(proc.IEBitmap(), &view.Image);
    TIEBitmap other;
    proc.SetAttachedIEBitmap(nullptr);  // ignored while a view is attached
    EXPECT_EQ(proc.IEBitmap(), &view.Image);
  }
  EXPECT_EQ(proc.AttachedVazuzAd(), nullptr);
  ASSERT_NE(proc.IEBitmap(), nullptr);
  EXPECT_TRUE(proc.IEBitmap()->IsEmpty());
}

TEST(Attachment, APlatformBitmapKeepsNoAlphaAfterAnOperation) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(8, 8);
  TVazuzAdProc proc;
  proc.SetAttachedBitmap(&bmp);
  proc.IEBitmap()->AlphaChannel();
  proc.Negative();
  EXPECT_FALSE(proc.IEBitmap()->HasAlphaChannel(false));
  EXPECT_TRUE(bmp.Modified());
}

// ---- Progress ----

TEST(Progress, ThreadedWorkReportsOnTheCallingThreadOnly) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  const int64_t oldMin = s->ImageProcThreadsMinSize();
  const int32_t oldMax = s->ImageProcMaxThreads();
  s->SetImageProcThreadsMinSize(1);
  s->SetImageProcMaxThreads(8);
  TIEBitmap image;
  image.SetLocation(ieMemory);
  FillPattern(image, 600, 500);
  image.SetLocation(ieMemory);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  const std::thread::id caller = std::this_thread::get_id();
  int reports = 0, offThread = 0, lastValue = -1;
  bool rising = true;
  proc.OnProgress = [&](TObject* sender, int32_t per) {
    ++reports;
    if (std::this_thread::get_id() != caller) ++offThread;
    if (per < lastValue) rising = false;
    lastValue = per;
    EXPECT_EQ(sender, &proc);
  };
  proc.Resample(1300, 900, rfLanczos3);
  EXPECT_GT(reports, 2);
  EXPECT_EQ(offThread, 0);
  EXPECT_EQ(lastValue, 100);
  EXPECT_TRUE(rising);
  s->SetImageProcThreadsMinSize(oldMin);
  s->SetImageProcMaxThreads(oldMax);
}

}  // namespace

// A processing object attached to a real image view: edits under the view's
// selection, automatic undo of them, the view refreshed and told of the
// change, undo entries of the selection itself, the selection record and the
// two objects going away in either order.
#include "imaging/view/vazuzad_view.h"

#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/container/effects_chain.h"
#include "imaging/container/image_effect.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

bool SameImage(TIEBitmap& A, TIEBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int32_t y = 0; y < A.Height(); ++y)
    if (std::memcmp(A.GetScanline(y), B.GetScanline(y), size_t(A.Width()) * 3) != 0) return false;
  return true;
}

struct ViewWithProc {
  TVazuzAdView view;
  TVazuzAdProc proc{true};
  TIEBitmap before;
  int32_t changes = 0;

  explicit ViewWithProc(int32_t W = 40, int32_t H = 30) {
    proc_test::FillPattern(*view.IEBitmap(), W, H);
    view.Update();
    before.Assign(view.IEBitmap());
    view.OnImageChange = [this](TObject*) { ++changes; };
    proc.SetAttachedVazuzAd(&view);
  }
};

std::string SelectionOf(TVazuzAdView& V) {
  if (!V.Selected()) return "none";
  return std::to_string(V.SelX1()) + "," + std::to_string(V.SelY1()) + "-" + std::to_string(V.SelX2()) + "," +
         std::to_string(V.SelY2());
}

}  // namespace

TEST(ViewProcessing, EditUnderSelectionChangesOnlyItAndUndoRestoresTheImage) {
  ViewWithProc t;
  ASSERT_EQ(t.proc.IEBitmap(), t.view.IEBitmap());
  t.view.Select(5, 4, 16, 12);
  EXPECT_TRUE(t.proc.Selected());
  // Right and bottom exclusive, as the view gives them.
  EXPECT_EQ(t.proc.SelectedRect(), TRect(5, 4, 16, 12));

  t.proc.Negative();

  TIEBitmap* img = t.view.IEBitmap();
  for (int32_t y = 0; y < img->Height(); ++y)
    for (int32_t x = 0; x < img->Width(); ++x) {
      const TRGB was = t.before.GetPixels_ie24RGB(x, y), now = img->GetPixels_ie24RGB(x, y);
      const bool inside = x >= 5 && x < 16 && y >= 4 && y < 12;
      const TRGB want = inside ? TRGB{uint8_t(255 - was.b), uint8_t(255 - was.g), uint8_t(255 - was.r)} : was;
      ASSERT_TRUE(now == want) << x << "," << y;
    }
  // The view heard of the edit and the entry was taken automatically.
  EXPECT_GE(t.changes, 1);
  EXPECT_EQ(t.view.UpdateReason(), ieurImageEdited);
  ASSERT_EQ(t.proc.UndoCount(), 1);

  TIEBitmap edited;
  edited.Assign(img);
  t.proc.Undo(true);
  EXPECT_TRUE(SameImage(*img, t.before));
  EXPECT_EQ(t.proc.UndoCount(), 0);
  ASSERT_EQ(t.proc.RedoCount(), 1);
  t.proc.Redo(true);
  EXPECT_TRUE(SameImage(*img, edited));
  // The selection was not touched by either.
  EXPECT_EQ(SelectionOf(t.view), "5,4-16,12");
}

TEST(ViewProcessing, WithoutSelectionTheWholeImageIsProcessedAndTheOutlineIsDrawn) {
  ViewWithProc t(20, 20);
  t.proc.Negative();
  EXPECT_EQ(t.view.IEBitmap()->GetPixels_ie24RGB(0, 0).r, 255 - t.before.GetPixels_ie24RGB(0, 0).r);
  EXPECT_EQ(t.view.IEBitmap()->GetPixels_ie24RGB(19, 19).g, 255 - t.before.GetPixels_ie24RGB(19, 19).g);

  // The selection shows on the screen: the painted picture changes.
  t.view.resize(60, 60);
  t.view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.view));
  auto picture = [&] {
    t.view.repaint();
    const TBitmap* b = t.view.BackBuffer();
    std::vector<uint8_t> px;
    for (int32_t y = 0; y < b->Height(); ++y) {
      const auto* row = static_cast<const uint8_t*>(const_cast<TBitmap*>(b)->ScanLine(y));
      px.insert(px.end(), row, row + b->Width() * 3);
    }
    return px;
  };
  const std::vector<uint8_t> plain = picture();
  t.view.Select(2, 2, 10, 10);
  EXPECT_NE(picture(), plain);
  t.view.Deselect();
  EXPECT_EQ(picture(), plain);
}

TEST(ViewProcessing, SelectionsAddUpInvertAndStayInsideTheImage) {
  ViewWithProc t(20, 10);
  TIEMask* mask = t.view.SelectionMask();
  t.view.Select(2, 2, 5, 5);
  t.view.Select(10, 1, 12, 3, iespAdd);
  EXPECT_EQ(SelectionOf(t.view), "2,1-12,5");
  EXPECT_NE(mask->GetPixel(11, 2), 0);
  EXPECT_EQ(mask->GetPixel(7, 3), 0);
  t.view.InvertSelection();
  EXPECT_EQ(mask->GetPixel(11, 2), 0);
  EXPECT_NE(mask->GetPixel(7, 3), 0);
  EXPECT_EQ(SelectionOf(t.view), "0,0-20,10");
  // Corners in either order, limited to the image; one outside selects nothing.
  t.view.Select(25, 12, 15, 8);
  EXPECT_EQ(SelectionOf(t.view), "15,8-20,10");
  t.view.Select(30, 30, 40, 40);
  EXPECT_EQ(SelectionOf(t.view), "none");
  // Inverting everything leaves nothing selected.
  t.view.SelectAll();
  t.view.InvertSelection();
  EXPECT_EQ(SelectionOf(t.view), "none");
}

TEST(ViewProcessing, SelectionUndoEntriesBringBackTheSelection) {
  ViewWithProc t;
  t.proc.SetUndoLimit(5);
  t.view.Select(1, 2, 11, 12);
  ASSERT_TRUE(t.proc.SaveUndo(ieuSelection, true));
  t.view.Select(20, 20, 30, 25);
  ASSERT_TRUE(t.proc.SaveUndo(ieuSelection, true));
  t.view.Deselect();
  ASSERT_EQ(t.proc.UndoCount(), 2);

  t.proc.Undo(true);
  EXPECT_EQ(SelectionOf(t.view), "20,20-30,25");
  t.proc.Undo(true);
  EXPECT_EQ(SelectionOf(t.view), "1,2-11,12");
  EXPECT_EQ(t.proc.UndoCount(), 0);
  ASSERT_EQ(t.proc.RedoCount(), 2);
  t.proc.Redo(true);
  EXPECT_EQ(SelectionOf(t.view), "20,20-30,25");
  t.proc.Redo(true);
  EXPECT_EQ(SelectionOf(t.view), "none");
  // The image was never part of it.
  EXPECT_TRUE(SameImage(*t.view.IEBitmap(), t.before));

  // Without a view there is no selection to keep.
  TIEBitmap own;
  proc_test::FillPattern(own, 8, 8);
  auto bare = TVazuzAdProc::CreateFromBitmap(&own);
  EXPECT_FALSE(bare->SaveUndo(ieuSelection, true));
  EXPECT_EQ(bare->UndoCount(), 0);
}

TEST(ViewProcessing, SelectionRecordKeepsASoftMaskAndMovesToAdaptToASmallerImage) {
  ViewWithProc t;
  TIEMask* mask = t.view.SelectionMask();
  t.view.Select(30, 20, 40, 30);
  // A soft 8-bit selection with a hole, as the feathering tools leave.
  mask->SetBitsPerPixel(8);
  mask->SetPixel(35, 25, 100);
  mask->SetPixel(36, 25, 0);
  TMemoryStream record;
  t.view.SaveSelectionToStream(&record);

  t.view.Deselect();
  record.SetPosition(0);
  t.view.LoadSelectionFromStream(&record, 0);
  EXPECT_EQ(SelectionOf(t.view), "30,20-40,30");
  EXPECT_EQ(mask->BitsPerPixel(), 8);
  EXPECT_EQ(mask->GetPixel(35, 25), 100);
  EXPECT_EQ(mask->GetPixel(36, 25), 0);
  EXPECT_EQ(mask->GetPixel(30, 20), 255);

  // On a 25 x 15 image the selection moves back inside, keeping its shape.
  proc_test::FillPattern(*t.view.IEBitmap(), 25, 15);
  t.view.Update();
  EXPECT_FALSE(t.view.Selected());
  record.SetPosition(0);
  t.view.LoadSelectionFromStream(&record, RestoreSelectionBit(iersMoveToAdapt));
  EXPECT_EQ(SelectionOf(t.view), "15,5-25,15");
  EXPECT_EQ(mask->Width(), 25);
  EXPECT_EQ(mask->GetPixel(20, 10), 100);
  EXPECT_EQ(mask->GetPixel(21, 10), 0);
  // Without the option what falls outside is cut off.
  record.SetPosition(0);
  t.view.LoadSelectionFromStream(&record, 0);
  EXPECT_EQ(SelectionOf(t.view), "none");
}

TEST(ViewProcessing, SavedSelectionsComeBackLastFirstAndLeaveTheStore) {
  ViewWithProc t;
  EXPECT_FALSE(t.view.RestoreSelection(0)) << "an empty store restored something";
  t.view.Select(1, 1, 5, 5);
  t.view.SaveSelection();
  t.view.Deselect();
  t.view.SaveSelection();  // nothing selected is a selection too
  t.view.Select(10, 10, 20, 20);
  EXPECT_EQ(t.view.SavedSelectionsCount(), 2u);
  ASSERT_TRUE(t.view.RestoreSelection(0));
  EXPECT_EQ(SelectionOf(t.view), "none");
  ASSERT_TRUE(t.view.RestoreSelection(0));
  EXPECT_EQ(SelectionOf(t.view), "1,1-5,5");
  EXPECT_EQ(t.view.SavedSelectionsCount(), 0u);
  EXPECT_FALSE(t.view.RestoreSelection(0));
  EXPECT_EQ(SelectionOf(t.view), "1,1-5,5");
}

TEST(ViewProcessing, DamagedSelectionRecordsAreRefusedAndTheSelectionStays) {
  ViewWithProc t;
  t.view.Select(3, 3, 9, 9);
  TMemoryStream good;
  t.view.SaveSelectionToStream(&good);
  std::vector<uint8_t> bytes(size_t(good.Size()));
  good.SetPosition(0);
  good.ReadBuffer(bytes.data(), good.Size());

  auto put32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"other magic", put32(bytes, 0, 0x4C534549u ^ 0xFF)},
      {"other version", put32(bytes, 4, 7)},
      {"only the head", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20)},
      {"pixels cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)},
      {"huge mask", put32(put32(bytes, 9, 0x7FFFFFFF), 13, 0x7FFFFFFF)},
      {"rectangle outside the mask", put32(bytes, 31, 40)},
      {"depth 4", [&] {
         auto b = bytes;
         b[17] = 4;
         return b;
       }()},
  };
  t.view.Select(1, 1, 5, 5);
  for (const Case& c : cases) {
    TMemoryStream s;
    s.WriteBuffer(c.bytes.data(), int64_t(c.bytes.size()));
    s.SetPosition(0);
    try {
      t.view.LoadSelectionFromStream(&s, RestoreSelectionBit(iersMoveToAdapt));
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), "The selection record is damaged") << c.name;
    }
    EXPECT_EQ(SelectionOf(t.view), "1,1-5,5") << c.name;
  }
}

TEST(ViewProcessing, AStoredEffectGoesToTheViewItIsGiven) {
  ViewWithProc t(12, 10);
  TIEImageEffect negative;
  negative.Operation = peOtherColor;
  negative.OtherColor_Method = 3;
  EXPECT_EQ(t.proc.ApplyPreviews(&t.view, &negative), "Negative");
  TIEBitmap* img = t.view.IEBitmap();
  EXPECT_EQ(img->GetPixels_ie24RGB(11, 9).b, 255 - t.before.GetPixels_ie24RGB(11, 9).b);
  EXPECT_GE(t.changes, 1);
  ASSERT_EQ(t.proc.UndoCount(), 1);
  EXPECT_EQ(t.proc.UndoCaptions(0), "Negative");
  t.proc.Undo(true);
  EXPECT_TRUE(SameImage(*img, t.before));
}

TEST(ViewProcessing, AnEditMakesTheEditedImageTheEffectsChainsStart) {
  ViewWithProc t(8, 6);
  TIEImageEffectsList* chain = t.view.IEBitmap()->EffectsChain();
  chain->SetEnabled(true);
  chain->Add("HSV/1/4/5/6");
  t.proc.Negative();
  EXPECT_TRUE(chain->Enabled());
  EXPECT_EQ(chain->Count(), 0);
  EXPECT_TRUE(SameImage(*chain->OriginalBitmap(), *t.view.IEBitmap()));
  EXPECT_FALSE(SameImage(*chain->OriginalBitmap(), t.before));
}

TEST(ViewProcessing, TheChainOfAViewsImageReportsToTheViewsProcessingObject) {
  TVazuzAdView view;
  proc_test::FillPattern(*view.IEBitmap(), 8, 6);
  std::vector<int32_t> progress;
  int32_t finished = 0;
  view.Proc()->OnProgress = [&](TObject*, int32_t per) { progress.push_back(per); };
  view.Proc()->OnFinishWork = [&](TObject*) { ++finished; };
  TIEImageEffectsList* chain = view.IEBitmap()->EffectsChain();
  chain->SetEnabled(true);
  chain->Add("HSV/1/4/5/6");
  chain->Add("HSV/1/7/8/9");
  chain->Update(true);
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 50, 100}));
  EXPECT_EQ(finished, 1);
}

TEST(ViewProcessing, ApplyingTheEffectsOfTheViewsImageCanBeUndone) {
  // With the view's processing object taking undo steps and without.
  for (const bool autoUndo : {true, false}) {
    SCOPED_TRACE(autoUndo);
    TVazuzAdView view;
    proc_test::FillPattern(*view.IEBitmap(), 8, 6);
    TIEBitmap before;
    before.Assign(view.IEBitmap());
    TVazuzAdProc* proc = view.Proc();
    proc->SetAutoUndo(autoUndo);
    TIEImageEffectsList* chain = view.IEBitmap()->EffectsChain();
    chain->SetEnabled(true);
    chain->Add("HSV/1/4/5/6");
    chain->Update(true);
    chain->Apply();
    EXPECT_FALSE(SameImage(*view.IEBitmap(), before));
    EXPECT_EQ(chain->Count(), 0);
    if (!autoUndo) {
      EXPECT_EQ(proc->UndoCount(), 0);
      continue;
    }
    ASSERT_EQ(proc->UndoCount(), 1);
    TIEUndoSource source;
    int32_t operation = 0, index = 0;
    String caption;
    proc->GetUndoInfo(0, source, operation, caption, index);
    EXPECT_EQ(caption, QStringLiteral("Apply Effects"));
    EXPECT_EQ(source, ieuImage);
    EXPECT_EQ(operation, 136);
    TIEBitmap applied;
    applied.Assign(view.IEBitmap());
    proc->Undo(true);
    EXPECT_TRUE(SameImage(*view.IEBitmap(), before));
    proc->Redo(true);
    EXPECT_TRUE(SameImage(*view.IEBitmap(), applied));
  }
}

TEST(ViewProcessing, ViewAndProcessingObjectMayGoInEitherOrder) {
  {
    auto proc = std::make_unique<TVazuzAdProc>(true);
    {
      TVazuzAdView view;
      proc_test::FillPattern(*view.IEBitmap(), 10, 10);
      proc->SetAttachedVazuzAd(&view);
    }
    // The view is gone: the object works on an empty bitmap of its own.
    EXPECT_EQ(proc->AttachedVazuzAd(), nullptr);
    ASSERT_NE(proc->IEBitmap(), nullptr);
    proc->Negative();
  }
  {
    // The view's own processing object goes with the view.
    TVazuzAdView view;
    proc_test::FillPattern(*view.IEBitmap(), 10, 10);
    TVazuzAdProc* own = view.Proc();
    EXPECT_EQ(own, view.Proc());
    EXPECT_EQ(own->AttachedVazuzAd(), &view);
    EXPECT_TRUE(own->AutoUndo());
    own->Negative();
    EXPECT_EQ(own->UndoCount(), 1);
  }
  {
    TVazuzAdView view;
    proc_test::FillPattern(*view.IEBitmap(), 10, 10);
    {
      TVazuzAdProc proc(true);
      proc.SetAttachedVazuzAd(&view);
    }
    // A processing object that went first is no longer told of anything.
    view.CallBitmapChangeEvents();
  }
}
